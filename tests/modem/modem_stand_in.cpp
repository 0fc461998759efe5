// A Hayes-compatible modem with a bulletin board behind it, for the tests of
// the calling script. It talks on its standard input and output, which socat
// joins to the far end of a pseudo-terminal, and writes one line to its log
// for everything the caller sends, before it answers, so that a test reading
// the log after an answer finds the line that caused it.
//
//   modem_stand_in LOG ANSWER
//
// In command mode every byte is echoed, as a modem with E1 does, and each
// command line ends at its carriage return: "AT..." is answered OK, and
// "ATD..." with ANSWER: connect, busy, no-carrier, no-dialtone or silent
// (nothing at all). After CONNECT the board asks for a login name and a
// password, then answers every line with its text; the log reads
//
//   command ATZ
//   dial ATDT555-0101
//   login guest
//   password secret
//   line hello
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

FILE* log_file = nullptr;

// Writes all of text to the caller.
void send(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Appends one line to the log at once.
void log_line(std::string_view what, const std::string& text) {
    std::fprintf(log_file, "%.*s %s\n", static_cast<int>(what.size()), what.data(), text.c_str());
    std::fflush(log_file);
}

// Reads one line up to its carriage return, without the line feeds a caller
// may send after it; echoes what it reads when asked to. False at the end of input.
bool read_line(std::string& line, bool echo) {
    line.clear();
    char byte;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n <= 0) return false;
        if (echo) send(std::string_view(&byte, 1));
        if (byte == '\r') return true;
        if (byte != '\n') line += byte;
    }
}

// True when the command line is a dial command (ATD, in either case).
bool is_dial(const std::string& line) {
    return line.size() >= 3 && (line[2] == 'D' || line[2] == 'd');
}

// The board after CONNECT: the login, then every line answered with its text.
void board() {
    std::string line;
    send("\r\nHarbour Lights BBS\r\nlogin: ");
    if (!read_line(line, true)) return;
    log_line("login", line);
    send("\r\nPassword: ");
    if (!read_line(line, false)) return;
    log_line("password", line);
    send("\r\nWelcome, caller!\r\n> ");
    while (read_line(line, true)) {
        log_line("line", line);
        send("\r\nYou said " + line + "\r\n> ");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: modem_stand_in LOG ANSWER\n");
        return 2;
    }
    log_file = std::fopen(argv[1], "a");
    if (log_file == nullptr) return 2;
    const std::string answer = argv[2];
    std::string line;
    while (read_line(line, true)) {
        std::size_t start = line.find_first_not_of(' ');
        line = start == std::string::npos ? "" : line.substr(start);
        if (line.size() < 2 || strncasecmp(line.c_str(), "AT", 2) != 0) continue;
        if (!is_dial(line)) {
            log_line("command", line);
            send("\r\nOK\r\n");
            continue;
        }
        log_line("dial", line);
        if (answer == "connect") {
            send("\r\nCONNECT 2400\r\n");
            board();
            return 0;
        }
        if (answer == "busy") send("\r\nBUSY\r\n");
        if (answer == "no-carrier") send("\r\nNO CARRIER\r\n");
        if (answer == "no-dialtone") send("\r\nNO DIALTONE\r\n");
    }
    return 0;
}
