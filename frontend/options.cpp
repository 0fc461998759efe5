// The usage and the version, printed before anything touches the terminal,
// so that `ringwait20 --help | less` and a script asking for the version see
// plain text and a terminal left as it was.
#include "options.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "exits.h"
#include "write_out.h"

namespace {

// The usage of one edition: what it does, its argument, its exit statuses
// and its manual.
std::string usage_text(const char* program, const DirectoryLayout& layout) {
    const std::string name = program;
    return "Usage: " + name + " DIAL-FILE\n" +
           "Prepares and times one unattended modem call from the PROCOMM Release " + layout.release_name +
           "\ndial file DIAL-FILE: pick an entry, which is copied over entry 0 (the dial\n"
           "slot), optionally give it the name of a " + layout.script_pattern +
           " file of the current directory,\n"
           "type the time of day of the call, and watch the countdown to it.\n"
           "\n"
           "Exit status: 0 call now (the time has come, or an empty time was typed);\n"
           "4 give up (the dial file could not be used, ESC, a key in the countdown, or\n"
           "the input ended before the countdown).\n"
           "\n"
           "  --help     print this help\n"
           "  --version  print the version\n"
           "Only these exact words are options: a dial file named --help is ./--help.\n"
           "The manual: man " + name + "\n";
}

// Ends the program once the text is written.
[[noreturn]] void print_and_end(const std::string& text) {
    std::exit(write_out(STDOUT_FILENO, text.data(), text.size()).error == 0 ? call_now_status : error_status);
}

}  // namespace

void answer_options(int argc, char** argv, const char* program, const DirectoryLayout& layout) {
    if (argc < 2) return;
    if (std::strcmp(argv[1], "--help") == 0) print_and_end(usage_text(program, layout));
    if (std::strcmp(argv[1], "--version") == 0)
        print_and_end(std::string(program) + " " RINGWAIT_VERSION "\n");
}
