#include "call_fixture.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

ModemLine::ModemLine(const TempDir& dir, const std::string& answers, const std::string& options)
    : device(dir.file("ttyS0")), log(dir.file("modem.log")) {
    std::string near_end = "PTY,link=" + device + ",rawer";
    // socat splits this command at spaces and runs it without a shell, so options may hold several
    // arguments but the log path must hold no space.
    std::string far_end =
        "EXEC:" MODEM_STAND_IN_PATH " " + log + " --answers " + answers + (options.empty() ? "" : " " + options);
    socat = fork();
    if (socat == 0) {
        execl(SOCAT_PATH, "socat", near_end.c_str(), far_end.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit keeps the child from running the test process's
        // exit handlers.
        _exit(127);
    }
    // The link appears once the terminal pair is made.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(default_deadline_ms);
    struct stat seen {};
    while (lstat(device.c_str(), &seen) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (lstat(device.c_str(), &seen) != 0) ADD_FAILURE() << "socat made no terminal at " << device;
}

ModemLine::~ModemLine() {
    // After a failed fork socat is -1, and kill(-1, ...) would signal every process this user may
    // signal.
    if (socat <= 0) return;
    kill(socat, SIGTERM);
    waitpid(socat, nullptr, 0);
}

Lines file_lines(const std::string& path) {
    std::ifstream in(path);
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Lines ModemLine::logged() const { return file_lines(log); }

testing::AssertionResult ModemLine::wait_logged(const Lines& wanted) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(default_deadline_ms);
    Lines lines = logged();
    // The whole log must match, so an extra line fails, and an empty wanted list succeeds at once
    // while nothing is logged.
    while (lines != wanted && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lines = logged();
    }
    if (lines == wanted) return testing::AssertionSuccess();
    testing::AssertionResult failed = testing::AssertionFailure();
    failed << "the modem was sent:\n";
    for (const std::string& line : lines) failed << "  " << line << "\n";
    return failed;
}

PtyLaunch script_launch(const std::vector<std::string>& arguments, const std::string& directory,
                        Lines environment, const std::string& path_first) {
    PtyLaunch launch = program_launch(CALLING_SCRIPT_PATH, arguments, directory);
    environment.insert(environment.begin(), "HOME=" + directory);
    // path_first is joined on directly, so it must be empty or end in a colon: "/tmp/x:" puts
    // /tmp/x ahead of PROGRAMS_DIR.
    environment.insert(environment.begin(), "PATH=" + path_first + PROGRAMS_DIR ":/usr/bin:/bin");
    launch.environment = environment;
    return launch;
}

testing::AssertionResult wait_shown(PtySession& session, const std::string& text, int timeout_ms) {
    return wait_until(
        session, "a row with \"" + text + "\"",
        [&](const VtermScreen& screen) {
            // Rows are searched one by one, so text that wraps onto the next row is not found.
            for (int row = 1; row <= screen.rows; ++row)
                if (screen.row_text(row).find(text) != std::string::npos) return true;
            return false;
        },
        timeout_ms);
}

Bytes board_directory(const DialLayout& layout, const std::string& number, const std::string& script) {
    Bytes directory = blank_directory(layout);
    put_entry(directory, layout, 0, "Old Slot", "555-0000", "OLDSCRPT");
    put_entry(directory, layout, 2, "Harbour Lights BBS", number, script);
    return directory;
}

Bytes login_script() {
    std::string text = "# Log in, then wait for the board's prompt.\nogin: guest\nssword: secret\n'> '\n";
    return Bytes(text.begin(), text.end());
}
