// The width probe. Some terminals draw the glyphs of East Asian ambiguous
// width (the box lines, many accented letters) two cells wide, which would
// push the rest of a row out of place. Right after the first frame a UTF-8
// terminal is asked how wide it draws one: a box line is written on row 2 and
// the cursor's position requested. The answer comes with the keys; a terminal
// that drew it two cells wide gets one-cell look-alikes for the rest of the
// run. A terminal that does not answer within a second of the probe having
// gone out to it keeps the usual glyphs, and a later answer, or a report
// nobody asked for, changes nothing.
//
// The probe's state is this module's own: the terminal tells it what goes out
// and when the terminal has taken it, the keyboard what reports came back.
#pragma once

#include <string>

#include "key_decoder.h"
#include "terminal_output.h"

namespace WidthProbe {

// Where the probe writes its glyph: on row 2, so that the answer, ESC [ 2 ;
// column R, is never taken for F3 with a modifier (ESC [ 1 ; 2 R is Shift-F3).
constexpr ScreenPosition probe_at{2, 1};

// Readies the probe for the run: wanted tells whether the terminal is to be
// asked at all (a UTF-8 terminal whose answers come back as input).
void start(bool wanted);

// Appends the probe to out after the frame just rendered there, once, when it
// is wanted: the glyph, the request, then the cells the glyph covered sent
// again as now has them (the terminal must be showing now), so the probe
// leaves no trace. output_before is how many bytes of output went before out,
// so that the probe can be told apart from them as they go. Nothing is
// appended when the terminal is too narrow or too short to tell one cell from
// two; then no probe is sent at all.
void append(ShownTerminal& terminal, const ScreenCells& now, std::string& out, long long output_before);

// Notes how many bytes of output the terminal has taken in all so far: the
// probe has gone out once it has taken those up to the request.
void note_output_taken(long long taken);

// Notes that output the terminal had not taken was dropped: a probe among it
// never goes out, and no answer is awaited.
void note_output_dropped();

// True while the probe is sent to the terminal but has not gone out to it yet.
bool waits_to_go_out();

// True while an answer is awaited: the probe is on its way, or went out less
// than a second ago, and no answer has come.
bool answer_awaited();

// The monotonic time until which an answer is awaited, once the probe has
// gone out; 0 when none is (not gone out yet, answered, or never sent).
long answer_awaited_until_ns();

// Takes a report of the cursor's position that came with the keys. The first
// on the probe's row while an answer is awaited answers it.
void take_report(CursorReport report);

// True once the terminal has answered that it draws the glyphs of ambiguous
// width two cells wide.
bool found_wide();

}  // namespace WidthProbe
