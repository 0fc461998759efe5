// The width probe: its bytes, its timing and the answer's meaning.
#include "width_probe.h"

#include "clock.h"
#include "cp437.h"

namespace {

// How long after the probe has gone out to the terminal its answer is
// awaited: a later one is taken as a report the program never asked for.
constexpr long answer_patience_ns = second_ns;

// Where the probe stands.
enum Stage : int {
    not_wanted,  // never sent, or nothing more to do
    wanted,      // to go out after the next frame
    on_its_way,  // sent, not yet taken by the terminal
    gone_out,    // taken by the terminal at gone_out_ns: the answer is awaited
    answered,
};

Stage stage = not_wanted;
long gone_out_ns = 0;
bool wide = false;
long long request_end = 0;  // output bytes up to and with the request

}  // namespace

void WidthProbe::start(bool wanted_now) {
    stage = wanted_now ? wanted : not_wanted;
    wide = false;
}

// The glyph and the request, then the covered cells forgotten (made unlike
// what now has), so that the rendering after it sends them again.
void WidthProbe::append(ShownTerminal& terminal, const ScreenCells& now, std::string& out, long long output_before) {
    if (stage != wanted) return;
    stage = not_wanted;
    if (terminal.size.rows < probe_at.row || terminal.size.columns < probe_at.column + 2) return;
    out += "\x1b[" + std::to_string(probe_at.row) + ";" + std::to_string(probe_at.column) + "H";
    out += cp437_glyph(205);  // the double line of the title bar
    out += "\x1b[6n";
    request_end = output_before + static_cast<long long>(out.size());
    for (int covered = probe_at.column; covered <= probe_at.column + 1; ++covered) {
        Cell& shown = terminal.cells.cells[probe_at.row - 1][covered - 1];
        shown.attribute = static_cast<unsigned char>(~now.cells[probe_at.row - 1][covered - 1].attribute);
    }
    render_changes(terminal, now, out);
    stage = on_its_way;
}

void WidthProbe::note_output_taken(long long taken) {
    if (stage != on_its_way || taken < request_end) return;
    gone_out_ns = monotonic_ns();
    stage = gone_out;
}

void WidthProbe::note_output_dropped() {
    if (stage == on_its_way) stage = not_wanted;
}

bool WidthProbe::waits_to_go_out() { return stage == on_its_way; }

long WidthProbe::answer_awaited_until_ns() {
    const long until = gone_out_ns + answer_patience_ns;
    return stage == gone_out && monotonic_ns() <= until ? until : 0;
}

bool WidthProbe::answer_awaited() { return stage == on_its_way || answer_awaited_until_ns() != 0; }

// The answer has the cursor one column on from the glyph when the terminal
// drew it one cell wide, two columns on when two. An answer that comes while
// the probe seems still on its way shows that it has gone out after all.
void WidthProbe::take_report(CursorReport report) {
    if (!answer_awaited() || report.row != probe_at.row) return;
    stage = answered;
    if (report.column == probe_at.column + 2) wide = true;
}

bool WidthProbe::found_wide() { return wide; }
