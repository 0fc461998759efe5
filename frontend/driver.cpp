// The run of the program, from the command line to the exit status. The driver
// holds the run's state (the image, the open dial file, the chosen entry) and
// calls each phase in turn. A failure is told on the screen and the run ends
// through error_exit; a run whose file could not be written back never reaches
// the time entry, so it can never tell the caller to dial.
#include "driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "call_time.h"
#include "clock_panel.h"
#include "countdown.h"
#include "program.h"
#include "screen.h"
#include "script_dialogue.h"
#include "select_entry.h"

namespace {

constexpr unsigned char double_line = 205;
constexpr int title_run = 29;  // line characters on each side of the title

// Formats a message that holds a path: it is written whole, however long.
std::string format_with_path(const char* format, const char* path, const char* detail = "") {
    int length = std::snprintf(nullptr, 0, format, path, detail);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, path, detail);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Tells what is wrong with the dial file at the given row and ends the run.
[[noreturn]] void refuse(int row, const std::string& message) {
    Screen::move_to(row, 1);
    Screen::write(message.c_str());
    Screen::write("\nPlease correct this problem, and restart the program.");
    error_exit();
}

void draw_title_bar(const DirectoryLayout& layout) {
    char line[screen_columns + 1];
    std::size_t title_length = std::strlen(layout.title_text);
    std::memset(line, double_line, screen_columns);
    std::memcpy(line + title_run, layout.title_text, title_length);
    line[screen_columns] = '\0';
    Screen::write(line);
}

// True for a regular file that has a write permission bit. A file without one
// is read-only, and is refused even for a user whose rights would let the
// open through.
bool usable_dial_file(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & 0222) != 0; }

// Opens the dial file for reading and writing, as raw bytes, never creating
// it. Anything but a writable regular file (a folder, a FIFO, a device, a
// read-only file) counts as missing. The kind is looked at before the open, so
// no device is opened, and again after it, in case the path changed between.
int open_dial_file(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0 || !usable_dial_file(info)) return -1;
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0 || !usable_dial_file(info)) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// True when the file's size fits the edition: at least the image, and for an
// edition that has a later release after it, shorter than that release's files.
bool size_fits(int fd, const DirectoryLayout& layout) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    auto size = static_cast<std::size_t>(info.st_size);
    return size >= layout.image_size && (layout.too_large_size == 0 || size < layout.too_large_size);
}

// The row below whatever the dialogues have written: the script question is on row 5.
int row_below_dialogues() {
    int row = Screen::position().row + 1;
    return row < 6 ? 6 : row;
}

const char* reason(int error) { return error < 0 ? "the file ended early" : std::strerror(error); }

}  // namespace

void run_driver(int argc, char** argv, const DirectoryLayout& layout) {
    DialDirectory directory = DialDirectory::obtain(layout);

    Screen::set_background(1);
    Screen::clear(0);
    Screen::move_to(1, 1);
    Screen::set_foreground(4);
    Screen::set_background(7);
    draw_title_bar(layout);
    draw_clock_panel(2, 7, 1);
    Screen::set_cursor_visible(1);
    Screen::move_to(4, 1);

    const char* path = argc > 1 ? argv[1] : nullptr;
    if (path == nullptr) refuse(4, "Input PROCOMM dial file cannot be NULL.");
    int fd = open_dial_file(path);
    if (fd < 0) refuse(4, format_with_path("Input PROCOMM dial file '%s' does not exist.", path));
    if (!size_fits(fd, layout)) {
        close(fd);
        std::string format = std::string("Input PROCOMM dial file '%s' is not a Release ") + layout.release_name +
                             " dial file.";
        refuse(4, format_with_path(format.c_str(), path));
    }
    if (int error = directory.load(fd); error != 0) {
        close(fd);
        refuse(4, format_with_path("Cannot read PROCOMM dial file '%s': %s.", path, reason(error)));
    }
    if (!any_entry_to_offer(directory)) {
        close(fd);
        refuse(4, format_with_path("No entry to dial in PROCOMM dial file '%s'.", path));
    }

    int chosen = select_entry(directory);
    if (chosen != no_choice) {
        directory.promote(chosen);
        attach_script(layout, directory.slot_script());
        if (int error = directory.store(fd); error != 0) {
            close(fd);
            refuse(row_below_dialogues(),
                   format_with_path("Cannot write PROCOMM dial file '%s': %s.", path, reason(error)));
        }
    }
    if (close(fd) != 0 && chosen != no_choice)
        refuse(row_below_dialogues(), format_with_path("Cannot close PROCOMM dial file '%s': %s.", path, reason(errno)));
    if (chosen == no_choice) error_exit();

    CallTime target = enter_call_time();
    run_countdown(target);
}

void error_exit() {
    Screen::write("\r\nError exit (ERRORLEVEL=4)\r\n\n");
    Program::end(error_status);
}

void call_now_exit() { Program::end(call_now_status); }
