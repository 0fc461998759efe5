// The choice of the entry to dial: the entries in use among 1 to 98, one at a
// time, as a yes-or-no question on row 4.
#pragma once

#include "dial_directory.h"

constexpr int no_choice = -1;
// What select_entry gives when the input ended before a choice; the text
// position is then at the start of row 4.
constexpr int choice_input_ended = -2;

constexpr int first_offered_entry = 1;
constexpr int last_offered_entry = 98;

// True when at least one entry among 1 to 98 is in use.
bool any_entry_to_offer(const DialDirectory& directory);

// The index of the chosen entry (1 to 98), no_choice after ESC, or
// choice_input_ended.
int select_entry(const DialDirectory& directory);
