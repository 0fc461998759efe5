// What the tests of the calling script share: a modem stand-in on the far
// end of a pseudo-terminal pair that socat makes, the script's launch, and
// dial files whose slot is the stand-in's board.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "dial_fixture.h"
#include "pty_harness.h"

using Lines = std::vector<std::string>;

// A modem on a pseudo-terminal: socat runs the stand-in on the master side and
// links the slave, the modem's device, into the folder as ttyS0.
struct ModemLine {
    std::string device;
    std::string log;
    pid_t socat = -1;

    // answers: the stand-in's answers to the dials in turn, separated by
    // slashes (socat takes commas for its own); options: its other
    // options, blank-separated.
    ModemLine(const TempDir& dir, const std::string& answers, const std::string& options = "");
    ~ModemLine();
    ModemLine(const ModemLine&) = delete;
    ModemLine& operator=(const ModemLine&) = delete;

    // What the stand-in has logged so far, a line each.
    Lines logged() const;

    // Waits until the log holds exactly these lines; a wrong line fails at the deadline.
    testing::AssertionResult wait_logged(const Lines& wanted) const;
};

// The lines of a text file.
Lines file_lines(const std::string& path);

// The calling script started with the arguments in the folder, with the
// programs of this build on the PATH, after the folders given first.
PtyLaunch script_launch(const std::vector<std::string>& arguments, const std::string& directory,
                        Lines environment = {}, const std::string& path_first = "");

// Pumps until some row of the screen holds the text.
testing::AssertionResult wait_shown(PtySession& session, const std::string& text, int timeout_ms);

// A directory whose one entry in use, entry 2, is the board with this number
// and script name, after an old dial slot.
Bytes board_directory(const DialLayout& layout, const std::string& number, const std::string& script);

// A chat script that logs in to the stand-in's board and waits for its prompt.
Bytes login_script();

// How long a run from the Dial line to the hang-up may take, with a call time
// a few seconds ahead.
constexpr int call_deadline_ms = 30000;
