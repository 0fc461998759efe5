// The texts of the program's ways out, and the check that a run was refused,
// shared by the front-end tests (on the screen model) and the end-to-end tests
// (on a terminal emulator). Each side fills an EndedRun from what it has.
#pragma once

#include <string>
#include <vector>

inline const std::string please_correct = "Please correct this problem, and restart the program.";
inline const std::string error_exit_text = "Error exit (ERRORLEVEL=4)";
inline const std::string time_prompt = "Please enter the time you wish to call (HH:MM:SS) ==>";

// A cell's colours as palette numbers: foreground 0 to 15, background 0 to 7.
struct ShownColours {
    int foreground;
    int background;
};

// What a run left when it ended: its exit status and its 80x25 screen.
struct EndedRun {
    int status;                                     // -1 when it did not end by exit
    std::vector<std::string> rows;                  // [row - 1], each of the 80 columns
    std::vector<std::vector<ShownColours>> colours;  // [row - 1][column - 1]
};

// Checks that the run ended with status 4 after a refusal told from row on:
// the message, whole however long, in light grey on blue, then the request to
// correct the problem and the error exit's text on the rows below it.
void expect_refused(const EndedRun& run, const std::string& message, int row = 4);
