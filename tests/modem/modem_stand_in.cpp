// A Hayes-compatible modem with a bulletin board behind it, for the tests of
// the calling script. It talks on its standard input and output, which socat
// joins to the far end of a pseudo-terminal, and writes one line to its log
// for everything the caller sends, before it answers, so that a test reading
// the log after an answer finds the line that caused it.
//
//   modem_stand_in LOG [--answers A/B/...] [--guard MS] [--deaf] [--offer FILE]
//                      [--drop-after MS]
//
// In command mode each command line ends at its carriage return and is
// echoed while E1 is on (ATE0 and ATE1 set it). Results are words (V1) or
// numbers (V0), or nothing at all (Q1); ATZ and AT&F give back E1 V1 Q0. Each
// dial is answered with the next of the answers (the last one again when they
// run out): connect, busy, no-carrier, no-dialtone, no-answer, error, or
// silent, which answers nothing until a byte comes, which cancels the dial
// (NO CARRIER) as on a real modem. A dial string holding anything but digits,
// * # A-D, the modifiers , W P T ! @ ; and blanks and dashes is answered
// ERROR, as some modems answer brackets.
//
// After CONNECT the board asks for a login name and a password, then answers
// every line with its text; the line "download" sends the offered file with
// sz(1). The escape +++ with a guard of silence on each side (--guard, 1000
// ms unless given; a tenth less is still taken) returns to command mode with
// the call still up, and ATH hangs up. The stand-in never sees DTR, as a
// modem set to ignore it (&D0): only the escape and ATH hang it up, and the
// end of its input while connected is logged as such (socat's pseudo-terminal
// may not pass the caller's close on). --deaf ignores the escape;
// --drop-after ends the call from the board's side after that long, as a lost
// carrier does. The log reads
//
//   command ATZ
//   dial ATDT555-0101
//   login guest
//   password secret
//   line download
//   sent QUARRY.QWK
//   escape +++
//   hangup ATH0
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What the caller chose on the command line.
struct Options {
    std::vector<std::string> answers{"connect"};
    int guard_ms = 1000;
    bool deaf = false;
    std::string offer;
    int drop_after_ms = -1;
};

// The modem's settings and the state of the call.
struct Modem {
    bool echo = true;
    bool verbose = true;
    bool quiet = false;
    std::size_t dials = 0;
    bool connected = false;
    Clock::time_point connected_at;
    Clock::time_point last_byte;
};

// What reading from the caller while the call is up came to.
enum class Online { byte, escape, dropped, ended };

FILE* log_file = nullptr;
Options options;
Modem modem;

// Writes all of text to the caller.
void send(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Appends one line to the log at once.
void log_line(std::string_view what, std::string_view text) {
    std::fprintf(log_file, "%.*s %.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(log_file);
}

// Sends a result code as the settings have it: a word, a number, or nothing.
void result(std::string_view word, int number) {
    if (modem.quiet) return;
    if (modem.verbose)
        send("\r\n" + std::string(word) + "\r\n");
    else
        send(std::to_string(number) + "\r");
}

// Reads one byte, waiting at most timeout_ms (-1: for ever). 1 for a byte,
// 0 when the time ran out, -1 at the end of input.
int read_byte(char& byte, int timeout_ms) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&in, 1, timeout_ms);
    if (ready == 0) return 0;
    if (ready < 0 || read(STDIN_FILENO, &byte, 1) != 1) return -1;
    modem.last_byte = Clock::now();
    return 1;
}

// Milliseconds from then to now.
long since_ms(Clock::time_point then) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count());
}

// How long a read while connected may wait before the board drops the call.
int drop_wait_ms() {
    if (options.drop_after_ms < 0) return -1;
    long left = options.drop_after_ms - since_ms(modem.connected_at);
    return left > 0 ? static_cast<int>(left) : 0;
}

// Bytes taken for the escape that turned out to be data, handed out first.
std::string held_back;

// Counts the escape's pluses after a guard of silence; true when three came
// and the guard of silence after them too, else what came is held back as data.
bool take_escape() {
    std::string taken = "+";
    char byte;
    while (taken.size() < 3) {
        int got = read_byte(byte, options.guard_ms);
        if (got == 1) taken += byte;
        if (got != 1 || byte != '+') {
            held_back += taken;
            return false;
        }
    }
    int got = read_byte(byte, options.guard_ms);
    if (got == 0) return true;
    held_back += taken;
    if (got == 1) held_back += byte;
    return false;
}

// Reads one byte while the call is up, telling the escape and the board's own
// drop apart from data.
Online read_online(char& byte) {
    if (!held_back.empty()) {
        byte = held_back.front();
        held_back.erase(0, 1);
        return Online::byte;
    }
    Clock::time_point before = modem.last_byte;
    int got = read_byte(byte, drop_wait_ms());
    if (got == 0) return Online::dropped;
    if (got < 0) return Online::ended;
    // A tenth of the guard is allowed for the scheduling of both ends.
    bool silence_before = modem.last_byte - before >= std::chrono::milliseconds(options.guard_ms * 9 / 10);
    if (byte == '+' && silence_before && !options.deaf && take_escape()) return Online::escape;
    if (!held_back.empty()) return read_online(byte);
    return Online::byte;
}

// Reads one line of the board's up to its carriage return, without line
// feeds; echoes it when asked to.
Online board_line(std::string& line, bool echo) {
    line.clear();
    char byte;
    for (;;) {
        Online got = read_online(byte);
        if (got != Online::byte) return got;
        if (echo) send(std::string_view(&byte, 1));
        if (byte == '\r') return Online::byte;
        if (byte != '\n') line += byte;
    }
}

// Sends the offered file with sz on the line, and logs how that went.
void send_offer() {
    std::string name = options.offer.substr(options.offer.rfind('/') + 1);
    send("\r\nSending " + name + " by ZMODEM\r\n");
    pid_t sender = fork();
    if (sender == 0) {
        execlp("sz", "sz", "--binary", "--quiet", options.offer.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(sender, &status, 0);
    log_line(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "sent" : "not-sent", name);
    modem.last_byte = Clock::now();
}

// The board's answer to one line after the login.
void board_answer(const std::string& line) {
    if (line == "download" && !options.offer.empty())
        send_offer();
    else if (line == "download")
        send("\r\nNothing to download");
    else
        send("\r\nYou said " + line);
    send("\r\n> ");
}

// The board after CONNECT: the login, then every line answered. Ends at the
// escape, at the board's drop or at the end of input.
Online board() {
    std::string line;
    send("\r\nHarbour Lights BBS\r\nlogin: ");
    Online got = board_line(line, true);
    if (got != Online::byte) return got;
    log_line("login", line);
    send("\r\nPassword: ");
    if ((got = board_line(line, false)) != Online::byte) return got;
    log_line("password", line);
    send("\r\nWelcome, caller!\r\n> ");
    while ((got = board_line(line, true)) == Online::byte) {
        log_line("line", line);
        board_answer(line);
    }
    return got;
}

// Reads one command line up to its carriage return, echoed while E1 is on.
// False at the end of input.
bool command_line(std::string& line) {
    line.clear();
    char byte;
    for (;;) {
        if (read_byte(byte, -1) < 0) return false;
        if (modem.echo) send(std::string_view(&byte, 1));
        if (byte == '\r') return true;
        if (byte != '\n') line += byte;
    }
}

// True when every character of the dial string is one this modem dials.
bool dialable(std::string_view number) {
    for (char c : number)
        if (!std::strchr("0123456789*#ABCDabcd,WwPpTt!@; -", c)) return false;
    return true;
}

// The call is up: CONNECT, then the board until the caller or the board ends it.
void connect() {
    result("CONNECT 2400", 10);
    modem.connected = true;
    modem.connected_at = Clock::now();
    modem.last_byte = modem.connected_at;
    Online got = board();
    if (got == Online::escape) {
        log_line("escape", "+++");
        result("OK", 0);
    } else if (got == Online::dropped) {
        log_line("dropped", "by the board");
        result("NO CARRIER", 3);
        std::exit(0);
    } else {
        log_line("closed", "while connected");
        std::exit(0);
    }
}

// Answers one dial with the answer its turn gives.
void dial(std::string_view number) {
    const std::vector<std::string>& answers = options.answers;
    const std::string& answer = answers[std::min(modem.dials++, answers.size() - 1)];
    char byte;
    if (!dialable(number) || answer == "error") return result("ERROR", 4);
    if (answer == "connect") return connect();
    if (answer == "busy") return result("BUSY", 7);
    if (answer == "no-carrier") return result("NO CARRIER", 3);
    if (answer == "no-dialtone") return result("NO DIALTONE", 6);
    if (answer == "no-answer") return result("NO ANSWER", 8);
    if (read_byte(byte, -1) == 1) log_line("cancelled", "by a byte");
    result("NO CARRIER", 3);
}

// Acts on the settings of one command line (after its AT): E, V and Q with
// their digit, Z and &F.
void set_up(std::string_view commands) {
    for (std::size_t i = 0; i < commands.size(); ++i) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(commands[i])));
        char digit = i + 1 < commands.size() ? commands[i + 1] : '0';
        if (c == 'E') modem.echo = digit == '1';
        if (c == 'V') modem.verbose = digit == '1';
        if (c == 'Q') modem.quiet = digit == '1';
        if (c == 'Z' || (c == 'F' && i > 0 && commands[i - 1] == '&')) modem.echo = modem.verbose = true;
        if (c == 'Z' || (c == 'F' && i > 0 && commands[i - 1] == '&')) modem.quiet = false;
    }
}

// The first command letter of the line after its AT, in upper case.
char first_command(std::string_view commands) {
    std::size_t at = commands.find_first_not_of(' ');
    return at == std::string_view::npos ? '\0'
                                        : static_cast<char>(std::toupper(static_cast<unsigned char>(commands[at])));
}

// Answers one command line.
void command(const std::string& line) {
    std::string_view commands = std::string_view(line).substr(2);
    char first = first_command(commands);
    if (first == 'D') {
        log_line("dial", line);
        std::size_t at = commands.find_first_of("Dd");
        std::string_view number = commands.substr(at + 1);
        if (!number.empty() && std::strchr("TtPp", number.front())) number.remove_prefix(1);
        return dial(number);
    }
    if (modem.connected && first == 'H') {
        log_line("hangup", line);
        modem.connected = false;
        return result("OK", 0);
    }
    log_line("command", line);
    set_up(commands);
    result("OK", 0);
}

// Reads the options after the log's name; false on one it does not know.
bool read_options(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        std::string_view option = argv[i];
        bool valued = i + 1 < argc;
        if (option == "--deaf") {
            options.deaf = true;
        } else if (option == "--answers" && valued) {
            options.answers.clear();
            std::string list = argv[++i];
            for (std::size_t start = 0, comma; start <= list.size(); start = comma + 1) {
                comma = std::min(list.find('/', start), list.size());
                options.answers.push_back(list.substr(start, comma - start));
            }
        } else if (option == "--guard" && valued) {
            options.guard_ms = std::atoi(argv[++i]);
        } else if (option == "--offer" && valued) {
            options.offer = argv[++i];
        } else if (option == "--drop-after" && valued) {
            options.drop_after_ms = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !read_options(argc, argv)) {
        std::fprintf(stderr,
                     "usage: modem_stand_in LOG [--answers A/B/...] [--guard MS] [--deaf] [--offer FILE] "
                     "[--drop-after MS]\n");
        return 2;
    }
    log_file = std::fopen(argv[1], "a");
    if (log_file == nullptr) return 2;
    modem.last_byte = Clock::now();
    std::string line;
    while (command_line(line)) {
        std::size_t start = line.find_first_not_of(' ');
        line = start == std::string::npos ? "" : line.substr(start);
        if (line.size() >= 2 && strncasecmp(line.c_str(), "AT", 2) == 0) command(line);
    }
    if (modem.connected) log_line("closed", "while connected");
    return 0;
}
