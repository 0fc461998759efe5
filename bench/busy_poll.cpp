// The benchmark's busy-poll reference: the waiting loop read literally. It
// redraws the two clock lines and asks whether a key is waiting, again and
// again with no pause, and echoes a key as "<k>" on the prompt row. It ends
// on 'q' or when the benchmark signals it.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

int main() {
    termios saved{};
    bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (;;) {
        std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        char lines[160];
        int n = std::snprintf(lines, sizeof lines, "\x1b[2;1H\x1b[37;44mDate: %s - %d/%02d/%02d\x1b[3;1HTime: %d:%02d:%02d",
                              days[t.tm_wday], t.tm_mon + 1, t.tm_mday, t.tm_year, t.tm_hour, t.tm_min, t.tm_sec);
        if (write(STDOUT_FILENO, lines, static_cast<std::size_t>(n)) < 0) break;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        unsigned char key = 0;
        if (poll(&input, 1, 0) > 0 && read(STDIN_FILENO, &key, 1) == 1) {
            if (key == 'q') break;
            char echo[16];
            int m = std::snprintf(echo, sizeof echo, "\x1b[11;54H<%c>", key);
            if (write(STDOUT_FILENO, echo, static_cast<std::size_t>(m)) < 0) break;
        }
    }
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return 0;
}
