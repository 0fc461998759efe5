// ringwait-slot: prints the dial slot of a PROCOMM dial file (or another entry,
// or every entry in use) for the shell script that makes the call after
// ringwait20 or ringwait11, and names the program that takes the file. The
// file is opened read only, and only when it is
// a regular file, so neither a dial file nor a device is ever changed or
// opened by it. Exit status 0 when it printed, 1 when the entry asked for is
// not in use, 2 for a bad argument, a file it cannot use, or output it could
// not write.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dial_directory.h"
#include "dial_file.h"
#include "dial_file_check.h"
#include "quoted_name.h"
#include "slot_text.h"
#include "write_out.h"

namespace {

// The character set of the texts printed, and the locale whose characters the
// messages show names in; both the environment's, set first thing in main.
Charset output_charset{};
locale_t message_locale{};


constexpr int printed_status = 0;
constexpr int empty_status = 1;
constexpr int refused_status = 2;
constexpr int slot_index = 0;

const char* const usage_text =
    "Usage: ringwait-slot [--release 2.0|1.1] [--entry N | --list] FILE\n"
    "  or:  ringwait-slot --program FILE\n"
    "Prints the dial slot (entry 0) of the PROCOMM dial file FILE as the shell\n"
    "assignments who='...', number='...' and script='...'. A script takes them with\n"
    "    slot=$(ringwait-slot FILE) && eval \"$slot\"\n"
    "which fails, setting nothing, when ringwait-slot fails.\n"
    "Each byte of the texts is shown as its code-page-437 glyph. FILE is only read.\n"
    "\n"
    "  --entry N      print entry N instead of the dial slot\n"
    "  --list         print every entry in use, one a line: index, who, number and\n"
    "                 script, separated by tabs\n"
    "  --program      print the program that takes FILE, ringwait20 or ringwait11,\n"
    "                 as the file's size tells\n"
    "  --release R    read FILE as a Release R dial file (2.0 or 1.1); by default\n"
    "                 the release is told by the file's size\n"
    "  --help         print this help\n"
    "  --version      print the version\n"
    "\n"
    "Exit status: 0 printed, 1 the entry is not in use, 2 a bad argument, a file\n"
    "that cannot be used, or output that could not be written.\n";

// What the command line asks for.
struct SlotRequest {
    const char* path = nullptr;
    const DirectoryLayout* layout = nullptr;  // forced by --release; nullptr: told by size
    int entry = slot_index;
    bool list = false;
    bool program = false;  // name the program instead of printing an entry
};

// Writes all of text to the descriptor. Returns 0 or an errno value.
int write_all(int fd, std::string_view text) { return write_out(fd, text.data(), text.size()).error; }

// A path or an argument as typed, quoted in the locale's characters, with no
// control code (C0, or C1 as in U+009B, a CSI) for the terminal that shows the
// message, in any locale.
std::string quoted(std::string_view text) { return quoted_name(text, message_locale); }

// Writes "ringwait-slot: " and the message to stderr and ends with the status.
[[noreturn]] void fail(int status, const std::string& message) {
    write_all(STDERR_FILENO, "ringwait-slot: " + message + "\n");
    std::exit(status);
}

// Writes the text on standard output and closes it, and ends with status 0;
// when the text could not be written whole, or the close reports that it
// did not reach the file (a full disk, /dev/full), says so and ends with 2.
[[noreturn]] void print_and_end(std::string_view text) {
    int error = write_all(STDOUT_FILENO, text);
    if (error == 0 && close(STDOUT_FILENO) != 0 && errno != EINTR) error = errno;
    if (error != 0) fail(refused_status, std::string("cannot write the output: ") + std::strerror(error) + ".");
    std::exit(printed_status);
}

// The message text: before, the path in quotes, after.
std::string about_file(std::string_view before, const char* path, std::string_view after) {
    return std::string(before) + quoted(path) + std::string(after);
}

// Refuses the file, naming what could not be done and why (-1: the file ended first).
[[noreturn]] void file_failure(const char* doing, const char* path, int error) {
    fail(refused_status,
         about_file(std::string(doing) + " ", path, std::string(": ") + dial_file_error_text(error) + "."));
}

// Refuses a bad argument.
[[noreturn]] void bad_argument(const std::string& message) {
    fail(refused_status, message + " (see 'ringwait-slot --help').");
}

// The entry number of --entry: decimal digits only.
int parse_entry(const char* text) {
    std::string_view digits(text);
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        bad_argument("--entry takes an entry number from 0, not " + quoted(text));
    return std::atoi(text);
}

// The layout of --release.
const DirectoryLayout* parse_release(const char* text) {
    for (const DirectoryLayout* layout : {&layout_r20, &layout_r11})
        if (std::strcmp(text, layout->release_name) == 0) return layout;
    bad_argument("--release takes 2.0 or 1.1, not " + quoted(text));
}

// The unknown option getopt_long has just met, as typed: a long one is the
// whole argument it stepped over; a short one is named by its letter, since
// getopt stays on an argument such as -x.dir while it reads its letters.
std::string unknown_option(char** argv) {
    if (optopt != 0) return std::string("-") + static_cast<char>(optopt);
    return argv[optind - 1];
}

// Refuses a second option of those that cannot go together (--entry, --list,
// --program, and --release with --program), naming both in the order given.
void check_together(const char*& first, const char* option_name) {
    if (first != nullptr && std::strcmp(first, option_name) != 0)
        bad_argument(std::string(first) + " and " + option_name + " cannot be used together");
    first = option_name;
}

// Reads the options and the one file; --help and --version print and end here.
SlotRequest parse_arguments(int argc, char** argv) {
    enum {
        entry_option = 'e',
        list_option = 'l',
        program_option = 'p',
        release_option = 'r',
        help_option = 'h',
        version_option = 'v'
    };
    static const option options[] = {
        {"entry", required_argument, nullptr, entry_option},
        {"list", no_argument, nullptr, list_option},
        {"program", no_argument, nullptr, program_option},
        {"release", required_argument, nullptr, release_option},
        {"help", no_argument, nullptr, help_option},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    };
    SlotRequest request;
    const char* mode = nullptr;     // --entry, --list or --program, the first one given
    const char* release = nullptr;  // --release or --program, the first one given
    opterr = 0;
    int code;
    while ((code = getopt_long(argc, argv, ":", options, nullptr)) != -1) {
        switch (code) {
        case entry_option:
            check_together(mode, "--entry");
            request.entry = parse_entry(optarg);
            break;
        case list_option:
            check_together(mode, "--list");
            request.list = true;
            break;
        case program_option:
            check_together(mode, "--program");
            check_together(release, "--program");
            request.program = true;
            break;
        case release_option:
            check_together(release, "--release");
            request.layout = parse_release(optarg);
            break;
        case help_option: print_and_end(usage_text);
        case version_option: print_and_end("ringwait-slot " RINGWAIT_VERSION "\n");
        // The option as typed, which getopt matched to a name of the table: ASCII.
        case ':': bad_argument(std::string(argv[optind - 1]) + " needs a value");
        default: bad_argument("unknown option " + quoted(unknown_option(argv)));
        }
    }
    if (optind == argc) bad_argument("no dial file given");
    if (argc - optind > 1) bad_argument("give one dial file only");
    request.path = argv[optind];
    return request;
}

// Opens the dial file read only; anything but a regular file is refused, and
// never opened.
CheckedDialFile open_for_reading(const char* path) {
    CheckedDialFile file = open_dial_file(path, DialFile::Access::read_only);
    if (file.fault == DialFileFault::unreachable) file_failure("cannot open", path, file.error);
    if (file.fault != DialFileFault::none) fail(refused_status, about_file("", path, " is not a regular file."));
    return file;
}

// The layout to read the open file with: the one forced, or the one its size
// tells. A file too short for it is refused.
const DirectoryLayout& layout_of_file(const CheckedDialFile& file, const SlotRequest& request) {
    auto size = static_cast<std::size_t>(file.opened.size);
    std::string size_text = std::to_string(size) + " bytes";
    if (request.layout == nullptr) {
        const DirectoryLayout* layout = layout_for_size(size);
        if (layout == nullptr)
            fail(refused_status,
                 about_file("", request.path,
                            " is too short for a dial file: " + size_text + ", a Release " + layout_r11.release_name +
                                " dial file has " + std::to_string(layout_r11.image_size) + "."));
        return *layout;
    }
    if (size < request.layout->image_size)
        fail(refused_status, about_file("", request.path,
                                        std::string(" is too short for a Release ") + request.layout->release_name +
                                            " dial file: " + size_text + ", it needs " +
                                            std::to_string(request.layout->image_size) + "."));
    return *request.layout;
}

// What the request prints from the directory; an entry not in use ends the run.
std::string requested_text(const DialDirectory& directory, const SlotRequest& request) {
    if (request.program) return std::string(directory.layout->program_name) + "\n";
    int count = static_cast<int>(directory.layout->entry_count);
    if (request.list) {
        std::string out;
        for (int index = 0; index < count; ++index)
            if (!directory.is_empty(index)) out += entry_list_line(index, directory.entry(index), output_charset);
        if (out.empty()) fail(empty_status, about_file("no entry of ", request.path, " is in use."));
        return out;
    }
    if (request.entry >= count)
        fail(refused_status, about_file("", request.path,
                                        std::string(" is a Release ") + directory.layout->release_name +
                                            " dial file, with entries 0 to " + std::to_string(count - 1) +
                                            "; there is no entry " + std::to_string(request.entry) + "."));
    if (directory.is_empty(request.entry)) {
        if (request.entry == slot_index) fail(empty_status, about_file("the dial slot of ", request.path, " is empty."));
        fail(empty_status, about_file("entry " + std::to_string(request.entry) + " of ", request.path, " is empty."));
    }
    return entry_assignments(directory.entry(request.entry), output_charset);
}

// The character classes of the locale the environment chooses, or of the C
// locale when that one cannot be loaded, as setlocale would leave it.
locale_t environment_locale() {
    locale_t chosen = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    return chosen != static_cast<locale_t>(0) ? chosen : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
}

}  // namespace

int main(int argc, char** argv) {
    output_charset = charset_of_locale();
    message_locale = environment_locale();
    SlotRequest request = parse_arguments(argc, argv);
    CheckedDialFile file = open_for_reading(request.path);
    const DirectoryLayout& layout = layout_of_file(file, request);
    DialDirectory& directory = DialDirectory::obtain(layout);
    if (int error = directory.load(file.fd); error != 0) file_failure("cannot read", request.path, error);
    DialFile::close(file.fd);
    print_and_end(requested_text(directory, request));
}
