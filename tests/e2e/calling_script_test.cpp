// The calling script of examples/ end to end: the real script, the real
// programs in a pseudo-terminal and the real dialler, with only the modem
// made up: a stand-in on the far end of a pseudo-terminal pair that socat
// makes, which logs what it is sent. Each run goes from the Dial line to the
// script's last line, and the stand-in's log tells what reached the modem.
#include <sys/stat.h>

#include <string>
#include <utility>

#include "call_fixture.h"
#include "editions.h"

namespace {

// The script on the dial file and the device, from the folder.
PtyLaunch dial_launch(const std::string& dial_file, const std::string& device, const std::string& directory,
                      Lines environment = {}) {
    return script_launch({dial_file, device, "2400"}, directory, std::move(environment));
}

// ringwait20 from the dial file's folder, whose script file is offered and
// taken; at the time typed the slot's number is dialled as stored, and the
// login script of the script name taken runs against the board's prompts.
TEST(CallingScript, DialsTheSlotAtTheTimeAndRunsTheLoginScript) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("boards").c_str(), 0755), 0);
    write_file(dir.file("boards/BOARDS.DIR"), board_directory(release20, "1-555-0142", "OTHER"));
    touch(dir.file("boards/LOGIN.ASP"));
    write_file(dir.file("boards/Login.chat"), login_script());
    ModemLine modem(dir, "connect");
    PtySession session(dial_launch(dir.file("boards/BOARDS.DIR"), modem.device, dir.path));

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
    EXPECT_TRUE(modem.wait_logged({"command ATZ", "command ATQ0V1", "dial ATDT15550142", "login guest",
                                   "password secret", "escape +++", "hangup ATH0"}));
    EXPECT_TRUE(wait_shown(session, "ringwait-call: call made: Harbour Lights BBS at 15550142, Login.chat ran", 0));
}

// ringwait11 on a Release 1.1 file, whose entry has no login script: after
// CONNECT the board's prompt shows on the terminal, what the user types
// reaches it, and Ctrl-] hangs up and gives the terminal back; the hand-over
// is told before the dial. The modem's set-up command is the one the
// environment gives, and what a modem cannot dial (the stand-in answers ERROR
// to brackets) is left out of the number.
TEST(CallingScript, HandsTheLineToTheTerminalWithoutALoginScript) {
    TempDir dir;
    write_file(dir.file("OLD.DIR"), board_directory(release11, "+1 (555) 0199;", "NOLOGIN"));
    ModemLine modem(dir, "connect");
    PtySession session(dial_launch("OLD.DIR", modem.device, dir.path, {"RINGWAIT_MODEM_INIT=AT&F E1"}));

    ASSERT_NO_FATAL_FAILURE(
        take_entry_without_script(session, edition11, "WHO='Harbour Lights BBS' @(+1 (555) 0199;) CMD(NOLOGIN)"));
    send_keys(session, time_of_day_in(4) + "\r");

    ASSERT_TRUE(wait_shown(session, "login: ", call_deadline_ms));
    EXPECT_TRUE(wait_shown(session, "no login script for NOLOGIN: the line will be handed", 0));
    send_keys(session, "guest\r");
    ASSERT_TRUE(wait_shown(session, "Password: ", default_deadline_ms));
    send_keys(session, "\x1d");
    ASSERT_TRUE(wait_exit(session));
    EXPECT_TRUE(terminal_given_back(session));
    EXPECT_TRUE(exited_with(session, 0));
    EXPECT_TRUE(modem.wait_logged(
        {"command AT&F E1", "command ATQ0V1", "dial ATDT15550199", "login guest", "escape +++", "hangup ATH0"}));
    EXPECT_TRUE(wait_shown(session, "ringwait-call: call made: Harbour Lights BBS at 15550199; hung up", 0));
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

// The ways a run ends without a call that the program and the device decide,
// each with its status and its line (the modem's answers are tried in
// unattended_call_test.cpp).
TEST(CallingScript, EndsEachFailedOrAbandonedCallWithItsStatusAndLine) {
    const Lines dialled = {"command ATZ", "command ATQ0V1", "dial ATDT5550101"};
    const Outcome outcomes[] = {
        {"ESC at the Dial line", "connect", "\x1b", false, {}, 4,
         "no call made: ringwait20 gave up (status 4)", {}},
        {"no dial tone", "no-dialtone", "yn\r", false, {}, 1, "the call failed: no dial tone (NO DIALTONE)",
         dialled},
        {"a missing device", "connect", "", true, {}, 1, "the call failed: cannot open the device", {}},
    };
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(outcome.what);
        TempDir dir;
        write_file(dir.file("BOARDS.DIR"), board_directory(release20, "555-0101", ""));
        ModemLine modem(dir, outcome.answer);
        std::string device = outcome.device_missing ? dir.file("ttyUSB7") : modem.device;
        PtySession session(dial_launch("BOARDS.DIR", device, dir.path, outcome.environment));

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
