// The terminal side of the stand-ins: presenting the screen does nothing; the
// character set is the locale's as it is when asked; and the sleep the
// countdown takes once the input has ended moves the clock on, as a wait of a
// second does (by the next tick step while there are steps left), or by the
// seconds set for it.
#include "charset.h"
#include "display.h"
#include "fakes.h"
#include "wait.h"

namespace {
long sleep_seconds = 1;
long sleeps = 0;
}  // namespace

void fake_terminal_sleep_seconds(long seconds) {
    sleep_seconds = seconds;
    sleeps = 0;
}

long fake_terminal_sleeps() { return sleeps; }

void Display::present() {}

const Charset& Display::charset() {
    static Charset charset;
    charset = charset_of_locale();
    return charset;
}

// The front end's waits for keys are the keyboard's.
void Wait::sleep_until(long) {
    ++sleeps;
    fake_clock_tick(sleep_seconds);
}
