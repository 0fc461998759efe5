// The run of the program, from the command line to the exit status: the frame
// is drawn, the dial file opened and checked, and then the phases run in turn.
// The driver holds the run's state (the image, the open dial file, the chosen
// entry). A failure is told on the screen and the run ends through error_exit;
// a run whose file could not be written back never reaches the time entry, so
// it can never tell the caller to dial.
#include "driver.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "call_time.h"
#include "charset.h"
#include "clock_panel.h"
#include "countdown.h"
#include "dial_file.h"
#include "dial_file_check.h"
#include "display.h"
#include "exits.h"
#include "screen.h"
#include "script_dialogue.h"
#include "select_entry.h"

namespace {

constexpr unsigned char double_line = 205;
constexpr int title_run = 29;  // line characters on each side of the title
// What every cause of a failed open tells, the path in place of the %s.
constexpr const char* missing_format = "Input PROCOMM dial file '%s' does not exist.";

// The dial file while it is open, with what it was when it was opened.
struct OpenDialFile {
    const char* path;
    int fd;
    DialFile::Identity opened;
};

// Writes a message at the text position, the path in place of its first %s
// with its characters read as the keyboard reads typed ones and every other
// byte shown as its glyph, so that no line end in a path can move the text,
// and detail in place of a second.
void write_message(const char* format, const char* path, const char* detail) {
    std::string_view text = format;
    std::size_t at = path == nullptr ? std::string_view::npos : text.find("%s");
    Screen::write(std::string(text.substr(0, at)).c_str());
    if (at == std::string_view::npos) return;
    Screen::write_glyphs(screen_codes(path, Display::charset()).c_str());
    std::string rest(text.substr(at + 2));
    if (std::size_t second = rest.find("%s"); second != std::string::npos) rest.replace(second, 2, detail);
    Screen::write(rest.c_str());
}

// Tells what is wrong with the dial file at the given row and ends the run.
[[noreturn]] void refuse(int row, const char* format, const char* path = nullptr, const char* detail = "") {
    Screen::move_to(row, 1);
    write_message(format, path, detail);
    Screen::write("\nPlease correct this problem, and restart the program.");
    error_exit();
}

// Row 1: the title between two runs of the double line, red on light grey.
void draw_title_bar(const DirectoryLayout& layout) {
    char line[screen_columns + 1];
    std::memset(line, double_line, screen_columns);
    std::memcpy(line + title_run, layout.title_text, std::strlen(layout.title_text));
    line[screen_columns] = '\0';
    Screen::move_to(1, 1);
    Screen::set_foreground(red);
    Screen::set_background(light_grey);
    Screen::write(line);
}

// The screen every run starts from: blue, the title bar, the clock panel, the
// cursor shown and the text position at (4, 1), where the messages and the
// Dial line go.
void draw_frame(const DirectoryLayout& layout) {
    Screen::set_background(blue);
    Screen::clear(0);
    draw_title_bar(layout);
    draw_clock_panel(2, light_grey, blue);
    Screen::set_cursor_visible(1);
    Screen::move_to(4, 1);
}

// True when the file's size is that of the edition's release.
bool size_fits(const DialFile::Identity& identity, const DirectoryLayout& layout) {
    return layout_for_size(static_cast<std::size_t>(identity.size)) == &layout;
}

// Closes the file, which is then released whatever the result: on Linux even
// a close that a signal interrupted has released the descriptor, so it is not
// tried again. 0 or an errno value.
int close_file(const OpenDialFile& file) {
    if (DialFile::close(file.fd) == 0 || errno == EINTR) return 0;
    return errno;
}

// Closes the open file, then tells what is wrong with it and ends the run.
[[noreturn]] void close_and_refuse(const OpenDialFile& file, int row, const char* format, const char* detail = "") {
    close_file(file);
    refuse(row, format, file.path, detail);
}

// Opens the dial file for reading and writing and reads the image. Anything
// but a writable regular file (a folder, a FIFO, a device, a read-only file)
// counts as missing, and no device is ever opened. A file of the wrong size,
// one that cannot be read and one with no entry to offer are refused.
OpenDialFile open_and_load(const char* path, DialDirectory& directory) {
    const DirectoryLayout& layout = *directory.layout;
    if (path == nullptr) refuse(4, "Input PROCOMM dial file cannot be NULL.");
    CheckedDialFile checked = open_dial_file(path, DialFile::Access::read_write);
    if (checked.fault != DialFileFault::none) refuse(4, missing_format, path);
    OpenDialFile file{path, checked.fd, checked.opened};
    if (!size_fits(file.opened, layout))
        close_and_refuse(file, 4, "Input PROCOMM dial file '%s' is not a Release %s dial file.", layout.release_name);
    if (int error = directory.load(file.fd); error != 0)
        close_and_refuse(file, 4, "Cannot read PROCOMM dial file '%s': %s.", dial_file_error_text(error));
    if (!any_entry_to_offer(directory)) close_and_refuse(file, 4, "No entry to dial in PROCOMM dial file '%s'.");
    return file;
}

// The row below whatever the dialogues have written: the script question is on row 5.
int row_below_dialogues() {
    int row = Screen::position().row + 1;
    return row < 6 ? 6 : row;
}

// True when the path still names the file that was opened, and it is still a
// regular file whose size fits the edition, as at the open: another program
// may have replaced it (as editors save, by a rename over the path), cut it
// short or grown it to another release's size meanwhile.
bool still_the_file_read(const OpenDialFile& file, const DirectoryLayout& layout) {
    DialFile::Identity now{};
    if (retry_interrupted([&] { return DialFile::identify_path(file.path, now); }) != 0) return false;
    return now.device == file.opened.device && now.inode == file.opened.inode && now.regular &&
           size_fits(now, layout);
}

// Writes the dial slot back, unless the file has changed under the program,
// and closes the file; any failure ends the run.
void write_back(const OpenDialFile& file, DialDirectory& directory) {
    if (!still_the_file_read(file, *directory.layout))
        close_and_refuse(file, row_below_dialogues(),
                         "PROCOMM dial file '%s' was replaced or changed size while the program ran.");
    if (int error = directory.store(file.fd); error != 0)
        close_and_refuse(file, row_below_dialogues(), "Cannot write PROCOMM dial file '%s': %s.", dial_file_error_text(error));
    if (int error = close_file(file); error != 0)
        refuse(row_below_dialogues(), "Cannot close PROCOMM dial file '%s': %s.", file.path, dial_file_error_text(error));
}

// The phases after the file is read, in turn; each tells how it ended, and
// the run ends here. ESC in the choice ends it with the file untouched; the
// end of input in a dialogue ends it with nothing more written, and the exit
// closes the file.
[[noreturn]] void run_phases(const OpenDialFile& file, DialDirectory& directory) {
    int chosen = select_entry(directory);
    if (chosen == choice_input_ended) error_exit();
    if (chosen == no_choice) {
        close_file(file);
        error_exit();
    }
    directory.promote(chosen);
    if (attach_script(*directory.layout, directory.slot_script()) == ScriptDialogueEnd::input_ended) error_exit();
    write_back(file, directory);
    TimeEntry entry = enter_call_time();
    if (entry.end == TimeEntryEnd::call_now) call_now_exit();
    if (entry.end != TimeEntryEnd::time_given) error_exit();
    if (run_countdown(entry.time)) call_now_exit();
    error_exit();
}

}  // namespace

void run_driver(int argc, char** argv, const DirectoryLayout& layout) {
    DialDirectory& directory = DialDirectory::obtain(layout);
    draw_frame(layout);
    OpenDialFile file = open_and_load(argc > 1 ? argv[1] : nullptr, directory);
    run_phases(file, directory);
}
