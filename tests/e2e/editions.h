// The two programs under test and what tells them apart on the screen.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "dial_fixture.h"
#include "pty_harness.h"

struct Edition {
    const char* program;
    const DialLayout* layout;
    const char* release;          // as the title and the refusal name it
    const char* extension;        // of the files the script search offers, lower case
    const char* other_extension;  // of the other edition's files, never offered
    const char* script_tag;       // what the Dial line calls the script
    const char* script_question;  // without its leading line break
};

inline const Edition edition20{RINGWAIT20_PATH, &release20, "2.0", "asp", "cmd", "ASP",
                               "Do you want to add a script file? [Yn]"};
inline const Edition edition11{RINGWAIT11_PATH, &release11, "1.1", "cmd", "asp", "CMD",
                               "Do you want to add a command file? [Yn]"};

// Row 1: the edition's title between two runs of the double horizontal line.
inline std::string title_bar(const Edition& edition) {
    return repeated("\u2550", 29) + " RINGWAIT Release " + edition.release + " " +
           repeated("\u2550", 29);
}

// Waits for the Dial line to show entry (its WHO='…' text, or more), takes it,
// declines a script and waits for the time prompt.
inline void take_entry_without_script(PtySession& session, const Edition& edition, const std::string& entry) {
    ASSERT_TRUE(wait_row_contains(session, 4, entry));
    send_keys(session, "y");
    ASSERT_TRUE(wait_row_contains(session, 5, edition.script_question));
    send_keys(session, "n");
    ASSERT_TRUE(wait_row_is(session, 11, time_prompt));
}
