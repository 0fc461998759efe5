// The calling script's own steps, from the end of the wait to the hang-up:
// the redial, the modem's answers, the hang-up, the session after CONNECT and
// its limit, the hook, the record of calls, the locks and the refusals of
// hostile input. The program is a stand-in that says to call at once (the
// dial slot is already in the file), so each run takes a second or two; the
// tests of calling_script_test.cpp and the fetch below run the real ones.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <utility>

#include "call_fixture.h"
#include "editions.h"

namespace {

constexpr const char* board = "Harbour Lights BBS";

// A login to the stand-in's board that gives up at once on a prompt it never gets.
const char* const failing_login = "TIMEOUT 1\nogin: guest\nxyz: no\n";

void write_text(const std::string& path, const std::string& text, mode_t mode = 0644) {
    write_file(path, Bytes(text.begin(), text.end()));
    chmod(path.c_str(), mode);
}

std::string read_text(const std::string& path) {
    Bytes bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// A dial file whose slot, entry 0, is the board with this number and script name.
Bytes slot_file(const std::string& number, const std::string& script) {
    Bytes directory = blank_directory(release20);
    put_entry(directory, release20, 0, board, number, script);
    return directory;
}

// A call on boards/BOARDS.DIR in a folder of its own, with stand-ins of both
// programs (which note that they ran) and of logger (which keeps its lines)
// first on the PATH, and HOME in the folder.
struct QuickCall {
    TempDir dir;
    std::string bin = dir.file("bin");

    explicit QuickCall(const std::string& number = "555-0101", const std::string& script = "") {
        mkdir(bin.c_str(), 0755);
        mkdir(dir.file("boards").c_str(), 0755);
        for (const char* program : {"ringwait20", "ringwait11"})
            write_text(bin + "/" + program, "#!/bin/sh\necho \"$@\" >>\"$0.ran\"\n", 0755);
        write_text(bin + "/logger", "#!/bin/sh\nshift 3\nprintf '%s\\n' \"$*\" >>\"$0.lines\"\n", 0755);
        write_file(dir.file("boards/BOARDS.DIR"), slot_file(number, script));
    }

    // Puts a file beside the dial file.
    void add(const std::string& name, const std::string& text) const { write_text(dir.file("boards/" + name), text); }

    PtyLaunch launch(const std::string& device, Lines options = {}, Lines environment = {},
                     const std::string& dial_file = "boards/BOARDS.DIR") const {
        options.push_back(dial_file);
        options.push_back(device);
        return script_launch(options, dir.path, std::move(environment), bin + ":");
    }

    // The launch as nobody, for what a normal user may not open. The calling
    // script and ringwait-slot run from copies here: the tree may lie in a
    // home folder closed to other users, as root's is.
    PtyLaunch as_nobody(PtyLaunch launch) const {
        const std::string script = bin + "/ringwait-call", slot = bin + "/ringwait-slot";
        write_file(script, read_file(launch.command.front()));
        write_file(slot, read_file(PROGRAMS_DIR "/ringwait-slot"));
        chmod(script.c_str(), 0755);
        chmod(slot.c_str(), 0755);
        launch.command.front() = script;
        launch.command.insert(launch.command.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        return launch;
    }

    bool program_ran() const { return access((bin + "/ringwait20.ran").c_str(), F_OK) == 0; }
    std::string log_path() const { return dir.file(".local/state/ringwait/calls.log"); }
};

// Runs the launch to its end: its status, everything it wrote, and whether
// the terminal was left as it came.
struct Finished {
    int status = -1;
    std::string output;
    testing::AssertionResult terminal_back = testing::AssertionFailure();
};

Finished run_to_end(const PtyLaunch& launch, int timeout_ms = call_deadline_ms) {
    PtySession session(launch);
    Finished finished;
    if (!wait_exit(session, timeout_ms)) {
        ADD_FAILURE() << "the script did not end:\n" << session.output;
        return finished;
    }
    finished.status = WIFEXITED(session.wait_status) ? WEXITSTATUS(session.wait_status) : -1;
    finished.output = session.output;
    finished.terminal_back = terminal_given_back(session);
    return finished;
}

testing::AssertionResult said(const Finished& finished, const std::string& text) {
    if (finished.output.find(text) != std::string::npos) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no \"" << text << "\" in:\n" << finished.output;
}

// What the stand-in logs for the modem's set-up and one dial.
Lines dial_of(const std::string& number) { return {"command ATZ", "command ATQ0V1", "dial ATDT" + number}; }

Lines operator+(Lines lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

const Lines dialled = dial_of("5550101");
const Lines logged_in = {"login guest", "password secret"};
const Lines escaped = {"escape +++", "hangup ATH0"};

struct Attempts {
    const char* what;
    const char* answers;    // the stand-in's answers to the dials in turn
    const char* login;      // LOGIN.chat, when not null
    Lines options;
    Lines environment;
    int status;
    Lines shown;            // each somewhere in the output
    Lines logged;           // all the stand-in was sent
};

// A busy line, no carrier, no answer and no CONNECT in time are dialled again
// after the pause, with the modem set up before each dial, on the line kept
// open; what another try would not mend is not tried again. The run's status
// and last line are the last attempt's.
TEST(UnattendedCall, DialsAgainAfterEachAnswerThatAnotherTryMayMend) {
    const Lines cancelled = {"cancelled by a byte", "command ATH0"};
    const Attempts cases[] = {
        {"busy, then CONNECT", "busy/connect", "ogin: guest\nssword: secret\n'> '\n", {"--pause", "0"}, {}, 0,
         {"attempt 1 of 3: calling Harbour Lights BBS at 5550101",
          "attempt 1 of 3: the line is busy (BUSY); dialling again in 0 s", "attempt 2 of 3: calling",
          "call made: Harbour Lights BBS at 5550101, LOGIN.chat ran to its end; hung up"},
         dialled + dialled + logged_in + escaped},
        {"busy at every try", "busy", nullptr, {"--tries", "2", "--pause", "0"}, {}, 1,
         {"the call failed: the line is busy (BUSY), at attempt 2 of 2"}, dialled + dialled},
        {"no carrier, no answer, then nothing in time", "no-carrier/no-answer/silent", nullptr,
         {"--pause", "0"}, {"RINGWAIT_ANSWER_TIMEOUT=1"}, 1,
         {"attempt 1 of 3: no carrier (NO CARRIER)", "attempt 2 of 3: no answer (NO ANSWER)",
          "the call failed: no answer within 1 s, at attempt 3 of 3"},
         dialled + dialled + dialled + cancelled},
        {"no dial tone", "no-dialtone", nullptr, {"--pause", "0"}, {}, 1,
         {"the call failed: no dial tone (NO DIALTONE)"}, dialled},
        {"ERROR to the dial", "error", nullptr, {"--pause", "0"}, {}, 1,
         {"the call failed: the modem answered ERROR to ATDT5550101"}, dialled},
        {"a login that fails", "connect", failing_login, {"--pause", "0"}, {}, 1,
         {"the call failed: LOGIN.chat stopped: no 'xyz:' within 1 s; hung up"},
         dialled + Lines{"login guest"} + escaped},
        {"a login that the board's text stops", "connect", "ABORT Password\nogin: guest\nssword: secret\n",
         {"--pause", "0"}, {}, 1, {"the call failed: LOGIN.chat stopped: the board sent 'Password'; hung up"},
         dialled + Lines{"login guest"} + escaped},
    };
    for (const Attempts& attempts : cases) {
        SCOPED_TRACE(attempts.what);
        QuickCall call("555-0101", attempts.login ? "Login" : "");
        if (attempts.login) call.add("LOGIN.chat", attempts.login);
        ModemLine modem(call.dir, attempts.answers);
        Finished finished = run_to_end(call.launch(modem.device, attempts.options, attempts.environment));
        EXPECT_EQ(finished.status, attempts.status) << finished.output;
        for (const std::string& text : attempts.shown) EXPECT_TRUE(said(finished, text));
        EXPECT_TRUE(modem.wait_logged(attempts.logged));
    }
}

struct HangUp {
    const char* what;
    const char* modem_options;
    Lines environment;
    const char* last_line;
    Lines logged;
};

// The hang-up is the escape between a second of silence on each side, then
// ATH0; "hung up" only when the modem says OK to it. A modem that ignores the
// escape (and, as every stand-in on a pseudo-terminal, DTR) is said not to
// have confirmed it. An init that turns numeric results on is followed by
// ATQ0V1, so that the results read are still words.
TEST(UnattendedCall, HangsUpWithTheEscapeAndATH0AndSaysWhetherTheModemConfirmedIt) {
    const HangUp cases[] = {
        {"a modem that takes the escape", "", {}, "LOGIN.chat ran to its end; hung up",
         dialled + logged_in + escaped},
        {"a modem deaf to the escape", "--deaf", {},
         "LOGIN.chat ran to its end; DTR dropped, but the modem did not confirm the hang-up",
         dialled + logged_in + Lines{"line +++ATH0"}},
        {"numeric results after the init", "", {"RINGWAIT_MODEM_INIT=ATZ V0"}, "LOGIN.chat ran to its end; hung up",
         Lines{"command ATZ V0", "command ATQ0V1", "command ATQ0V1", "dial ATDT5550101"} + logged_in + escaped},
    };
    for (const HangUp& hang_up : cases) {
        SCOPED_TRACE(hang_up.what);
        QuickCall call("555-0101", "LOGIN");
        call.add("LOGIN.chat", "ogin: guest\nssword: secret\n'> '\n");
        ModemLine modem(call.dir, "connect", hang_up.modem_options);
        Finished finished = run_to_end(call.launch(modem.device, {}, hang_up.environment));
        EXPECT_EQ(finished.status, 0) << finished.output;
        EXPECT_TRUE(said(finished, hang_up.last_line));
        EXPECT_TRUE(modem.wait_logged(hang_up.logged));
    }
}

struct Session {
    const char* what;
    const char* hook;  // NEWS.sh, when not null
    const char* modem_options;
    Lines options;
    int status;
    const char* last_line;
};

// The time connected is bounded whatever runs on the line: a hook cut short
// is a failed call, a terminal session ended by the limit a call made, and
// the terminal is handed back. A line that drops is told as such, without
// socat's own complaints.
TEST(UnattendedCall, EndsTheSessionAtTheLimitAndTellsALineThatDropped) {
    const Session cases[] = {
        {"the terminal at the limit", nullptr, "", {"--limit", "2"}, 0,
         "call made: Harbour Lights BBS at 5550101; the time limit of 2 s was reached; hung up"},
        {"a hook at the limit", "sleep 30\n", "", {"--limit", "2"}, 1,
         "the call failed: NEWS.sh was cut short: the time limit of 2 s was reached; hung up"},
        {"the terminal on a line that drops", nullptr, "--drop-after 1000", {}, 0,
         "call made: Harbour Lights BBS at 5550101; the line dropped after "},
    };
    for (const Session& session : cases) {
        SCOPED_TRACE(session.what);
        QuickCall call("555-0101", "NEWS");
        if (session.hook) call.add("NEWS.sh", session.hook);
        ModemLine modem(call.dir, "connect", session.modem_options);
        Finished finished = run_to_end(call.launch(modem.device, session.options));
        EXPECT_EQ(finished.status, session.status) << finished.output;
        EXPECT_TRUE(said(finished, session.last_line));
        EXPECT_EQ(finished.output.find("socat["), std::string::npos) << finished.output;
        EXPECT_TRUE(finished.terminal_back);
        if (!session.hook) {
            EXPECT_TRUE(said(finished, "no login script for NEWS: the line will be handed to this terminal after "
                                       "CONNECT\r\nringwait-call: attempt 1 of 3"));
        }
    }
}

// The hook of the script name, found in any case, runs after the login script
// in the dial file's folder with the line as its input and output and the
// call in its environment; its status is the call's, named.
TEST(UnattendedCall, RunsTheHookOnTheLineAfterTheLoginScript) {
    QuickCall call("555-0101", "Mail");
    call.add("MAIL.chat", "ogin: guest\nssword: secret\n'> '\n");
    call.add("mail.SH",
             "printf '%s|%s|%s|%s\\n' \"$RINGWAIT_WHO\" \"$RINGWAIT_NUMBER\" \"$RINGWAIT_SCRIPT\" \"$PWD\" >env.txt\n"
             "printf 'hello\\r'\n"
             "while IFS= read -r reply; do\n"
             "    case $reply in *'You said hello'*) exit 3 ;; esac\n"
             "done\n"
             "exit 9\n");
    ModemLine modem(call.dir, "connect");
    Finished finished = run_to_end(call.launch(modem.device));

    EXPECT_EQ(finished.status, 1) << finished.output;
    EXPECT_TRUE(said(finished, "the call failed: mail.SH ended with status 3; hung up"));
    EXPECT_EQ(read_text(call.dir.file("boards/env.txt")),
              std::string(board) + "|5550101|Mail|" + call.dir.file("boards") + "\n");
    EXPECT_TRUE(modem.wait_logged(dialled + logged_in + Lines{"line hello"} + escaped));
}

// The sample dial file's FETCH entry through a timed call of the real
// program: the sample FETCH.chat logs in and asks for the packet, the board
// sends it with sz, and the sample FETCH.sh receives it with rz into inbound/
// beside the dial file, byte for byte.
TEST(UnattendedCall, FetchesThePacketByZmodemThroughATimedCall) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("boards").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("board").c_str(), 0755), 0);
    for (const char* sample : {"sample-r20.dir", "FETCH.chat", "FETCH.sh"})
        write_file(dir.file("boards/") + sample, read_file(std::string(EXAMPLES_DIR "/") + sample));
    Bytes packet;
    unsigned value = 1;
    for (int i = 0; i < 40000; ++i) {
        value = value * 1103515245 + 12345;
        packet.push_back(static_cast<unsigned char>(value >> 16));
    }
    write_file(dir.file("board/QUARRY.QWK"), packet);
    ModemLine modem(dir, "connect", "--offer " + dir.file("board/QUARRY.QWK"));
    PtySession session(script_launch({"--pause", "1", "boards/sample-r20.dir", modem.device}, dir.path));

    for (const char* entry : {"Harbour Lights BBS", "Modem Club", "Northgate Weather Line"}) {
        ASSERT_TRUE(wait_row_contains(session, 4, entry));
        send_keys(session, "n");
    }
    ASSERT_NO_FATAL_FAILURE(
        take_entry_without_script(session, edition20, "WHO='Quarry Road Archive' @(1-555-0163,,22) ASP(FETCH)"));
    send_keys(session, time_of_day_in(3) + "\r");
    ASSERT_TRUE(wait_exit(session, call_deadline_ms + 30000));

    EXPECT_TRUE(exited_with(session, 0));
    EXPECT_TRUE(wait_shown(session, "FETCH.sh ended well; hung up", 0));
    EXPECT_EQ(read_file(dir.file("boards/inbound/QUARRY.QWK")), packet);
    EXPECT_TRUE(modem.wait_logged(dial_of("15550163,,22") + logged_in +
                                  Lines{"line download", "sent QUARRY.QWK"} + escaped));
    Lines log = file_lines(dir.file(".local/state/ringwait/calls.log"));
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& line) { return line.ends_with(" FETCH.sh ended with status 0"); }),
              log.end());
}

// Every event of a call is one line of the record, after its local time in
// ISO 8601, the same lines go to the system log, and the capture holds what
// the board sent.
TEST(UnattendedCall, RecordsEachEventOfTheCallAndCapturesTheLine) {
    QuickCall call("(555) 0101", "LOGIN");
    call.add("LOGIN.chat", "ogin: guest\nssword: secret\n'> '\n");
    ModemLine modem(call.dir, "busy/connect");
    Finished finished =
        run_to_end(call.launch(modem.device, {"--tries", "2", "--pause", "0", "--capture", "capture.bin"}));
    ASSERT_EQ(finished.status, 0) << finished.output;

    struct stat folder {};
    ASSERT_EQ(stat(call.dir.file(".local/state/ringwait").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    std::string calling = std::string("calling ") + board + " at 5550101 on " + modem.device;
    Lines events = {
        "start: ringwait20 on " + call.dir.file("boards/BOARDS.DIR"),
        std::string("who: ") + board + "; number: (555) 0101; dialled as 5550101",
        "attempt 1 of 2: " + calling,
        "attempt 1 of 2: the line is busy (BUSY); dialling again in 0 s",
        "attempt 2 of 2: " + calling,
        "CONNECT 2400",
        "connected; running LOGIN.chat",
        "LOGIN.chat ran to its end",
        "hang-up: hung up",
        std::string("call made: ") + board + " at 5550101, LOGIN.chat ran to its end; hung up (status 0)",
    };
    if (access("/var/lock", W_OK) == 0) {
        char real[PATH_MAX];
        ASSERT_NE(realpath(modem.device.c_str(), real), nullptr);
        std::string name = std::string(real).substr(5);
        std::replace(name.begin(), name.end(), '/', '_');
        events.insert(events.begin() + 2, "locked " + modem.device + " (/var/lock/LCK.." + name + ")");
    }
    const std::regex stamped(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d) (.*))");
    Lines logged;
    for (const std::string& line : file_lines(call.log_path())) {
        std::smatch parts;
        EXPECT_TRUE(std::regex_match(line, parts, stamped)) << line;
        logged.push_back(parts.size() == 3 ? parts[2].str() : line);
    }
    EXPECT_EQ(logged, events);
    EXPECT_EQ(file_lines(call.bin + "/logger.lines"), events);
    std::string captured = read_text(call.dir.file("capture.bin"));
    EXPECT_NE(captured.find("Harbour Lights BBS\r\nlogin: "), std::string::npos) << captured;
    EXPECT_NE(captured.find("Welcome, caller!"), std::string::npos) << captured;
}

// A process that lives until the test ends it.
struct Sleeper {
    pid_t pid = fork();
    Sleeper() {
        if (pid == 0) {
            execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Sleeper() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;
};

// The UUCP lock file of the device, as the script names it.
std::string lock_file_of(const std::string& device) {
    char real[PATH_MAX];
    if (realpath(device.c_str(), real) == nullptr) return "";
    std::string name = std::string(real).substr(5);
    std::replace(name.begin(), name.end(), '/', '_');
    return "/var/lock/LCK.." + name;
}

std::string pid_line(pid_t pid) {
    char line[16];
    std::snprintf(line, sizeof line, "%10d\n", static_cast<int>(pid));
    return line;
}

// A device held by another program fails the call at once, before the wait,
// naming the holder when its lock file does; a lock file whose process is
// gone is taken over, and removed at the end.
TEST(UnattendedCall, RefusesADeviceAnotherProgramHolds) {
    {
        SCOPED_TRACE("an flock on the device");
        QuickCall call;
        ModemLine modem(call.dir, "connect");
        int held = open(modem.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        Finished finished = run_to_end(call.launch(modem.device));
        close(held);
        EXPECT_EQ(finished.status, 1);
        EXPECT_TRUE(said(finished, "is in use by another program, which holds a lock on it"));
        EXPECT_FALSE(call.program_ran());
        EXPECT_TRUE(modem.logged().empty());
    }
    if (access("/var/lock", W_OK) != 0) GTEST_SKIP() << "/var/lock is not writable here: the lock file is not used";
    {
        SCOPED_TRACE("a lock file of a live process");
        QuickCall call;
        ModemLine modem(call.dir, "connect");
        Sleeper holder;
        std::string lock = lock_file_of(modem.device);
        write_text(lock, pid_line(holder.pid));
        Finished finished = run_to_end(call.launch(modem.device));
        unlink(lock.c_str());
        EXPECT_EQ(finished.status, 1);
        EXPECT_TRUE(said(finished, "the call failed: the device '" + modem.device + "' is in use by process " +
                                       std::to_string(holder.pid) + " (sleep) (its lock file is " + lock + ")"));
        EXPECT_FALSE(call.program_ran());
        EXPECT_TRUE(modem.logged().empty());
    }
    {
        SCOPED_TRACE("a stale lock file");
        QuickCall call("555-0101", "NEWS");
        call.add("NEWS.sh", "exit 0\n");
        ModemLine modem(call.dir, "connect");
        pid_t gone = fork();
        if (gone == 0) _exit(0);
        waitpid(gone, nullptr, 0);
        std::string lock = lock_file_of(modem.device);
        write_text(lock, pid_line(gone));
        Finished finished = run_to_end(call.launch(modem.device));
        EXPECT_EQ(finished.status, 0) << finished.output;
        EXPECT_NE(access(lock.c_str(), F_OK), 0) << "the lock file was left behind";
        unlink(lock.c_str());
    }
}

// A second run on the device that a call holds fails at once, naming the
// first run; SIGTERM then ends the first one, which hangs up.
TEST(UnattendedCall, FailsASecondRunOnTheLineACallHolds) {
    QuickCall call("555-0101", "NEWS");
    call.add("NEWS.sh", "sleep 60\n");
    ModemLine modem(call.dir, "connect");
    PtySession first(call.launch(modem.device));
    ASSERT_TRUE(wait_shown(first, "ringwait-call: running NEWS.sh", call_deadline_ms));

    Finished second = run_to_end(call.launch(modem.device));
    EXPECT_EQ(second.status, 1);
    if (access("/var/lock", W_OK) == 0)
        EXPECT_TRUE(said(second, "is in use by process " + std::to_string(first.program)));
    else
        EXPECT_TRUE(said(second, "is in use by another program"));

    kill(first.program, SIGTERM);
    ASSERT_TRUE(wait_exit(first, call_deadline_ms));
    EXPECT_TRUE(exited_with(first, 143));
    EXPECT_TRUE(wait_shown(first, "ringwait-call: interrupted by SIGTERM: hung up", 0));
    EXPECT_TRUE(modem.wait_logged(dialled + escaped));
}

// Ctrl-C in the pause between attempts hangs up the modem too, and ends the
// run with the status of SIGINT.
TEST(UnattendedCall, HangsUpAtCtrlCInThePause) {
    QuickCall call;
    ModemLine modem(call.dir, "busy");
    PtySession session(call.launch(modem.device, {"--pause", "60"}));
    ASSERT_TRUE(wait_shown(session, "dialling again in 60 s", call_deadline_ms));
    send_keys(session, "\x03");
    ASSERT_TRUE(wait_exit(session, call_deadline_ms));
    EXPECT_TRUE(exited_with(session, 130));
    EXPECT_TRUE(wait_shown(session, "ringwait-call: interrupted by SIGINT: hung up", 0));
    EXPECT_TRUE(modem.wait_logged(dialled + Lines{"command ATH0"}));
}

// A terminal that goes away (its window closed, an ssh link dropped) while a
// hook works on the line ends the run by SIGHUP, with the call hung up and the
// end in the record.
TEST(UnattendedCall, HangsUpWhenTheTerminalGoesAway) {
    QuickCall call("555-0101", "NEWS");
    call.add("NEWS.sh", "sleep 60\n");
    ModemLine modem(call.dir, "connect");
    PtySession session(call.launch(modem.device));
    ASSERT_TRUE(wait_shown(session, "ringwait-call: running NEWS.sh", call_deadline_ms));
    hang_up(session);
    ASSERT_TRUE(wait_exit(session, call_deadline_ms));
    EXPECT_TRUE(exited_with(session, 129));
    EXPECT_TRUE(modem.wait_logged(dialled + escaped));
    Lines log = file_lines(call.log_path());
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.back().ends_with(" interrupted by SIGHUP: hung up (status 129)")) << log.back();
}

struct Membership {
    const char* what;
    const char* members;  // of the device's group, as the group file lists them
    const char* hint;
};

// A user who may not open the device is told about its group; one whom the
// group file lists, but whose login is older than that, to log in again.
TEST(UnattendedCall, TellsAUserWhoseLoginPredatesTheGroupToLogInAgain) {
    if (geteuid() != 0) GTEST_SKIP() << "the script is run as another user, which only root can do here";
    const Membership cases[] = {
        {"in the group file", "nobody", "(nobody is in the group %s, but this login is not yet: log out and in again)"},
        {"not in it", "", "(is nobody in the group %s? sudo adduser nobody %s, then log in again)"},
    };
    for (const Membership& membership : cases) {
        SCOPED_TRACE(membership.what);
        QuickCall call;
        ModemLine modem(call.dir, "connect");
        struct stat device {};
        ASSERT_EQ(stat(modem.device.c_str(), &device), 0);
        const group* owner = getgrgid(device.st_gid);
        ASSERT_NE(owner, nullptr);
        ASSERT_EQ(device.st_mode & S_IWOTH, 0u) << "anyone may write the pseudo-terminal";
        std::string group = owner->gr_name;
        write_text(call.bin + "/getent",
                   "#!/bin/sh\necho '" + group + ":x:" + std::to_string(device.st_gid) + ":" + membership.members + "'\n",
                   0755);
        chmod(call.dir.path.c_str(), 0755);
        Finished finished = run_to_end(call.as_nobody(call.launch(modem.device, {"--log", "/dev/null"})));
        char hint[200];
        std::snprintf(hint, sizeof hint, membership.hint, group.c_str(), group.c_str());
        EXPECT_EQ(finished.status, 1) << finished.output;
        EXPECT_TRUE(said(finished, "Permission denied " + std::string(hint)));
    }
}

struct Dialling {
    const char* what;
    const char* number;
    int status;
    const char* shown;
    Lines logged;
};

// Only the digits, * # A-D and the dial modifiers are dialled; how a number is
// written (blanks, dashes, brackets, dots, slashes) is left out, and a number
// holding other letters is not dialled at all. The record says which.
TEST(UnattendedCall, DialsOnlyWhatEveryModemDials) {
    const Dialling cases[] = {
        {"written with blanks, brackets, dots, slashes and dashes", "+1 (555) 01.99/22-3", 1,
         "calling Harbour Lights BBS at 15550199223", dial_of("15550199223")},
        {"with the dial modifiers", "9w555,,0101#*A!@", 1, "calling Harbour Lights BBS at 9w555,,0101#*A!@",
         dial_of("9w555,,0101#*A!@")},
        {"a vanity number", "1-800-FLOWERS", 2,
         "the number '1-800-FLOWERS' holds letters a modem cannot dial (FLOERS): store it in digits", {}},
    };
    for (const Dialling& dialling : cases) {
        SCOPED_TRACE(dialling.what);
        QuickCall call(dialling.number);
        ModemLine modem(call.dir, "busy");
        Finished finished = run_to_end(call.launch(modem.device, {"--tries", "1"}));
        EXPECT_EQ(finished.status, dialling.status) << finished.output;
        EXPECT_TRUE(said(finished, dialling.shown));
        EXPECT_TRUE(modem.wait_logged(dialling.logged));
        Lines log = file_lines(call.log_path());
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(dialling.shown) != std::string::npos;
        })) << "not in the record of calls";
    }
}

struct Hostile {
    const char* what;
    std::function<void(const QuickCall&)> prepare;
    const char* dial_file;  // null: the call's own
    Lines options;
    const char* speed;      // null: none given
    Lines environment;
    const char* line;       // after "ringwait-call: "
};

// Hostile input ends the run with status 2 and one line before any program
// starts or anything reaches the modem.
TEST(UnattendedCall, RefusesHostileInputWithOneLineBeforeAnyProgramStarts) {
    auto nothing = [](const QuickCall&) {};
    const Hostile cases[] = {
        {"a dial file that does not exist", nothing, "boards/NONE.DIR", {}, nullptr, {},
         "the dial file 'boards/NONE.DIR' does not exist"},
        {"a FIFO", [](const QuickCall& call) { mkfifo(call.dir.file("boards/FIFO.DIR").c_str(), 0644); },
         "boards/FIFO.DIR", {}, nullptr, {}, "the dial file 'boards/FIFO.DIR' is not a regular file"},
        {"a device", nothing, "/dev/zero", {}, nullptr, {}, "the dial file '/dev/zero' is not a regular file"},
        {"a file too short for a dial file", [](const QuickCall& call) { touch(call.dir.file("boards/EMPTY.DIR")); },
         "boards/EMPTY.DIR", {}, nullptr, {}, "'./EMPTY.DIR' is too short for a dial file: 0 bytes"},
        {"two speeds", nothing, nullptr, {}, "1200 2400", {}, "the speed must be one of"},
        {"no answer timeout", nothing, nullptr, {}, nullptr, {"RINGWAIT_ANSWER_TIMEOUT=0"},
         "RINGWAIT_ANSWER_TIMEOUT must be a number of seconds from 1 to 3600, not '0'"},
        {"an answer timeout beyond chat's", nothing, nullptr, {}, nullptr,
         {"RINGWAIT_ANSWER_TIMEOUT=4294967297"},
         "RINGWAIT_ANSWER_TIMEOUT must be a number of seconds from 1 to 3600, not '4294967297'"},
        {"an init that chat takes as a file", nothing, nullptr, {}, nullptr,
         {"RINGWAIT_MODEM_INIT=@/etc/passwd"},
         "RINGWAIT_MODEM_INIT must be an AT command, not '@/etc/passwd'"},
        {"an init with chat's escapes", nothing, nullptr, {}, nullptr, {"RINGWAIT_MODEM_INIT=ATZ\\c^M"},
         "RINGWAIT_MODEM_INIT may hold only letters, digits, blanks and"},
        {"no tries", nothing, nullptr, {"--tries", "0"}, nullptr, {},
         "--tries takes a number of attempts from 1 to 100, not '0'"},
        {"an unknown option", nothing, nullptr, {"--speed", "2400"}, nullptr, {}, "unknown option '--speed'"},
        {"a record of calls that cannot be written", nothing, nullptr, {"--log", "/proc/calls.log"}, nullptr,
         {}, "cannot write the record of calls '/proc/calls.log'"},
    };
    for (const Hostile& hostile : cases) {
        SCOPED_TRACE(hostile.what);
        QuickCall call;
        hostile.prepare(call);
        ModemLine modem(call.dir, "connect");
        PtyLaunch launch = call.launch(modem.device, hostile.options, hostile.environment,
                                       hostile.dial_file ? hostile.dial_file : "boards/BOARDS.DIR");
        if (hostile.speed) launch.command.push_back(hostile.speed);
        Finished finished = run_to_end(launch);
        EXPECT_EQ(finished.status, 2);
        EXPECT_TRUE(said(finished, std::string("ringwait-call: ") + hostile.line));
        EXPECT_EQ(std::count(finished.output.begin(), finished.output.end(), '\n'), 1) << finished.output;
        EXPECT_FALSE(call.program_ran());
        EXPECT_TRUE(modem.logged().empty());
    }
}

// A dial file this user may not read is refused the same way; as root, the
// script runs as nobody, whom the mode does bind.
TEST(UnattendedCall, RefusesADialFileItCannotRead) {
    QuickCall call;
    ModemLine modem(call.dir, "connect");
    chmod(call.dir.path.c_str(), 0755);
    chmod(call.dir.file("boards/BOARDS.DIR").c_str(), 0200);
    PtyLaunch launch = call.launch(modem.device, {"--log", "/dev/null"});
    if (geteuid() == 0) launch = call.as_nobody(launch);
    Finished finished = run_to_end(launch);
    EXPECT_EQ(finished.status, 2);
    EXPECT_TRUE(said(finished, "ringwait-call: the dial file 'boards/BOARDS.DIR' cannot be read\r\n"));
    EXPECT_EQ(std::count(finished.output.begin(), finished.output.end(), '\n'), 1) << finished.output;
    EXPECT_FALSE(call.program_ran());
}

struct Misled {
    const char* what;
    const char* dial_file;
    Lines environment;
};

// A folder or a name that ends in a newline, and an exported CDPATH, lead to
// the dial file named and no other: a look-alike with another number waits
// where a stripped newline or CDPATH would lead.
TEST(UnattendedCall, UsesTheDialFileNamedAndNoLookAlike) {
    const Misled cases[] = {
        {"a folder ending in a newline", "boards\n/BOARDS.DIR", {}},
        {"a name ending in a newline", "boards/BOARDS.DIR\n", {}},
        {"an exported CDPATH", "boards/BOARDS.DIR", {"CDPATH=decoy"}},
    };
    for (const Misled& misled : cases) {
        SCOPED_TRACE(misled.what);
        QuickCall call("555-0666");
        for (const char* folder : {"boards\n", "decoy", "decoy/boards"}) mkdir(call.dir.file(folder).c_str(), 0755);
        write_file(call.dir.file("decoy/boards/BOARDS.DIR"), slot_file("555-0666", ""));
        write_file(call.dir.file(misled.dial_file), slot_file("555-0101", ""));
        ModemLine modem(call.dir, "busy");
        Finished finished =
            run_to_end(call.launch(modem.device, {"--tries", "1"}, misled.environment, misled.dial_file));
        EXPECT_EQ(finished.status, 1) << finished.output;
        EXPECT_TRUE(modem.wait_logged(dialled));
    }
}

// From the first dial to the hang-up the line is one open of the device, kept
// across the attempts, the login script and the escape: a pseudo-terminal
// cannot show a close, so the opens of the device are counted.
TEST(UnattendedCall, OpensTheDeviceOnceFromTheDialToTheHangUp) {
    if (std::system(STRACE_PATH " -o /dev/null /bin/true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace here (ptrace is not permitted)";
    QuickCall call("555-0101", "LOGIN");
    call.add("LOGIN.chat", "ogin: guest\nssword: secret\n'> '\n");
    ModemLine modem(call.dir, "busy/connect");
    PtyLaunch launch = call.launch(modem.device, {"--pause", "0"});
    std::string trace = call.dir.file("trace");
    launch.command.insert(launch.command.begin(), {STRACE_PATH, "-f", "-e", "trace=openat", "-o", trace});
    Finished finished = run_to_end(launch);
    ASSERT_EQ(finished.status, 0) << finished.output;

    char real[PATH_MAX];
    ASSERT_NE(realpath(modem.device.c_str(), real), nullptr);
    // Before the dial the device may be looked at (stty, the lock's check);
    // from the open of the line on, nothing opens it again, in any mode.
    int line_opens = 0;
    for (const std::string& line : file_lines(trace)) {
        bool device = line.find("\"" + modem.device + "\"") != std::string::npos ||
                      line.find("\"" + std::string(real) + "\"") != std::string::npos;
        if (!device) continue;
        if (line_opens > 0) ADD_FAILURE() << "opened again: " << line;
        if (line.find("O_RDWR") != std::string::npos) ++line_opens;
        EXPECT_EQ(line.find("O_WRONLY"), std::string::npos) << line;
    }
    EXPECT_EQ(line_opens, 1);
    EXPECT_TRUE(modem.wait_logged(dialled + dialled + logged_in + escaped));
}

}  // namespace
