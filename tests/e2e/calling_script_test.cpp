// The calling script of examples/ end to end: the real script, the real
// programs in a pseudo-terminal and the real dialler, with only the modem
// made up: a stand-in on the far end of a pseudo-terminal pair that socat
// makes, which logs what it is sent. Each run goes from the Dial line to the
// script's last line, and the stand-in's log tells what reached the modem.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dial_fixture.h"
#include "editions.h"
#include "pty_harness.h"

namespace {

using Lines = std::vector<std::string>;

// A modem on a pseudo-terminal: socat runs the stand-in on the master side and
// links the slave, the modem's device, into the folder.
struct ModemLine {
    std::string device;
    std::string log;
    pid_t socat = -1;

    ModemLine(const TempDir& dir, const std::string& answers, const std::string& options = "")
        : device(dir.file("ttyS0")), log(dir.file("modem.log")) {
        std::string near_end = "PTY,link=" + device + ",rawer";
        std::string far_end = "EXEC:" MODEM_STAND_IN_PATH " " + log + " --answers " + answers + (options.empty() ? "" : " " + options);
        socat = fork();
        if (socat == 0) {
            execl(SOCAT_PATH, "socat", near_end.c_str(), far_end.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The link appears once the terminal pair is made.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(default_deadline_ms);
        struct stat seen {};
        while (lstat(device.c_str(), &seen) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (lstat(device.c_str(), &seen) != 0) ADD_FAILURE() << "socat made no terminal at " << device;
    }

    ~ModemLine() {
        if (socat <= 0) return;
        kill(socat, SIGTERM);
        waitpid(socat, nullptr, 0);
    }

    ModemLine(const ModemLine&) = delete;
    ModemLine& operator=(const ModemLine&) = delete;

    // What the stand-in has logged so far, a line each.
    Lines logged() const {
        std::ifstream in(log);
        Lines lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Waits until the log holds exactly these lines; a wrong line fails at the deadline.
    testing::AssertionResult wait_logged(const Lines& wanted) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(default_deadline_ms);
        Lines lines = logged();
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
};

// The calling script started on the dial file with the device, from another
// folder, with the programs on the PATH and the system's folders after them.
PtyLaunch script_launch(const std::string& dial_file, const std::string& device,
                        const std::string& directory, Lines environment = {}) {
    PtyLaunch launch = program_launch(CALLING_SCRIPT_PATH, {dial_file, device, "2400"}, directory);
    environment.push_back("PATH=" PROGRAMS_DIR ":/usr/bin:/bin");
    launch.environment = environment;
    return launch;
}

// Pumps until some row of the screen holds the text.
testing::AssertionResult wait_shown(PtySession& session, const std::string& text, int timeout_ms) {
    return wait_until(
        session, "a row with \"" + text + "\"",
        [&](const VtermScreen& screen) {
            for (int row = 1; row <= screen.rows; ++row)
                if (screen.row_text(row).find(text) != std::string::npos) return true;
            return false;
        },
        timeout_ms);
}

// A directory whose one entry in use, entry 2, is the board with this number
// and script name.
Bytes board_directory(const DialLayout& layout, const std::string& number, const std::string& script) {
    Bytes directory = blank_directory(layout);
    put_entry(directory, layout, 0, "Old Slot", "555-0000", "OLDSCRPT");
    put_entry(directory, layout, 2, "Harbour Lights BBS", number, script);
    return directory;
}

// The board's login, as a chat script: wait for each prompt, send the answer.
const Bytes login_script = [] {
    std::string text = "# Log in, then wait for the board's prompt.\nogin: guest\nssword: secret\n'> '\n";
    return Bytes(text.begin(), text.end());
}();

// How long a run from the Dial line to the hang-up may take, with a call time
// a few seconds ahead.
constexpr int call_deadline_ms = 30000;

// ringwait20 from the dial file's folder, whose script file is offered and
// taken; at the time typed the slot's number is dialled as stored, and the
// login script of the script name taken runs against the board's prompts.
TEST(CallingScript, DialsTheSlotAtTheTimeAndRunsTheLoginScript) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("boards").c_str(), 0755), 0);
    write_file(dir.file("boards/BOARDS.DIR"), board_directory(release20, "1-555-0142", "OTHER"));
    touch(dir.file("boards/LOGIN.ASP"));
    write_file(dir.file("boards/Login.chat"), login_script);
    ModemLine modem(dir, "connect");
    PtySession session(script_launch(dir.file("boards/BOARDS.DIR"), modem.device, dir.path));

    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Harbour Lights BBS' @(1-555-0142) ASP(OTHER)"));
    send_keys(session, "y");
    ASSERT_TRUE(wait_row_contains(session, 5, edition20.script_question));
    send_keys(session, "y");
    ASSERT_TRUE(wait_row_contains(session, 5, "Select this command [yn] ==> LOGIN"));
    send_keys(session, "y");
    ASSERT_TRUE(wait_row_contains(session, 11, time_prompt));
    send_keys(session, time_of_day_in(4) + "\r");
    ASSERT_TRUE(wait_row_contains(session, 14, "Time left in seconds: "));
    EXPECT_TRUE(modem.logged().empty()) << "dialled before the time";

    ASSERT_TRUE(wait_exit(session, call_deadline_ms));
    EXPECT_TRUE(exited_with(session, 0));
    EXPECT_TRUE(modem.wait_logged({"command ATZ", "dial ATDT15550142", "login guest", "password secret"}));
    EXPECT_TRUE(wait_shown(session, "ringwait-call: call made: Harbour Lights BBS at 15550142", 0));
}

// ringwait11 on a Release 1.1 file, whose entry has no login script: after
// CONNECT the board's prompt shows on the terminal, what the user types
// reaches it, and Ctrl-] hangs up and gives the terminal back. The modem's
// set-up command is the one the environment gives, and what a modem cannot
// dial is left out of the number.
TEST(CallingScript, HandsTheLineToTheTerminalWithoutALoginScript) {
    TempDir dir;
    write_file(dir.file("OLD.DIR"), board_directory(release11, "+1 (555) 0199;x", "NOLOGIN"));
    ModemLine modem(dir, "connect");
    PtySession session(script_launch("OLD.DIR", modem.device, dir.path, {"RINGWAIT_MODEM_INIT=AT&F E1"}));

    ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Harbour Lights BBS' @(+1 (555) 0199;x) CMD(NOLOGIN)"));
    send_keys(session, "y");
    ASSERT_TRUE(wait_row_contains(session, 5, edition11.script_question));
    send_keys(session, "n");
    ASSERT_TRUE(wait_row_contains(session, 11, time_prompt));
    send_keys(session, time_of_day_in(4) + "\r");

    ASSERT_TRUE(wait_shown(session, "login: ", call_deadline_ms));
    send_keys(session, "guest\r");
    ASSERT_TRUE(wait_shown(session, "Password: ", default_deadline_ms));
    send_keys(session, "\x1d");
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(terminal_given_back(session));
    EXPECT_TRUE(exited_with(session, 0));
    EXPECT_TRUE(modem.wait_logged({"command AT&F E1", "dial ATDT15550199", "login guest"}));
    EXPECT_TRUE(wait_shown(session, "ringwait-call: call made: Harbour Lights BBS at 15550199", 0));
}

struct Outcome {
    const char* what;
    const char* answer;        // the stand-in's answer to the dial
    const char* keys;          // from the Dial line on; Enter at the time prompt calls now
    bool device_missing;
    Lines environment;
    int status;
    const char* last_line;     // after "ringwait-call: "
    Lines logged;
};

// Every way a run ends without a call, each with its status and its line.
TEST(CallingScript, EndsEachFailedOrAbandonedCallWithItsStatusAndLine) {
    const Lines dialled = {"command ATZ", "dial ATDT5550101"};
    const Outcome outcomes[] = {
        {"ESC at the Dial line", "connect", "\x1b", false, {}, 4,
         "no call made: ringwait20 gave up (status 4)", {}},
        {"busy", "busy", "yn\r", false, {}, 1, "the call failed: the line is busy (BUSY)", dialled},
        {"no carrier", "no-carrier", "yn\r", false, {}, 1, "the call failed: no carrier (NO CARRIER)", dialled},
        {"no dial tone", "no-dialtone", "yn\r", false, {}, 1, "the call failed: no dial tone (NO DIALTONE)",
         dialled},
        {"no answer", "silent", "yn\r", false, {"RINGWAIT_ANSWER_TIMEOUT=1"}, 1,
         "the call failed: no answer within 1 s", dialled},
        {"a missing device", "connect", "", true, {}, 1, "the call failed: cannot open the device", {}},
    };
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(outcome.what);
        TempDir dir;
        write_file(dir.file("BOARDS.DIR"), board_directory(release20, "555-0101", ""));
        ModemLine modem(dir, outcome.answer);
        std::string device = outcome.device_missing ? dir.file("ttyUSB7") : modem.device;
        PtySession session(script_launch("BOARDS.DIR", device, dir.path, outcome.environment));

        if (!outcome.device_missing) {
            ASSERT_TRUE(wait_row_contains(session, 4, "WHO='Harbour Lights BBS'"));
            send_keys(session, outcome.keys);
        }
        ASSERT_TRUE(wait_exit(session, call_deadline_ms));
        EXPECT_TRUE(exited_with(session, outcome.status));
        EXPECT_TRUE(wait_shown(session, std::string("ringwait-call: ") + outcome.last_line, 0));
        EXPECT_TRUE(modem.wait_logged(outcome.logged));
        if (outcome.device_missing) {
            EXPECT_EQ(rows_joined(session.screen, 1, 25).find("RINGWAIT"), std::string::npos)
                << "the program ran";
        }
    }
}

}  // namespace
