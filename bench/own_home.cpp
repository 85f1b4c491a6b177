// Every benchmark program runs in a home of its own (PaneHome::homeTheRest), whatever its main:
// the stand-ins, programs and shells it starts, and what they start, end when it ends, however it
// ends (a crash, a failed run, SIGTERM from scripts/bench-smoke's time limit, SIGKILL). Taken
// before the other constructors, while the process has one thread.
#include "agents/terminal/pane_home.h"

namespace {

[[gnu::constructor(101)]] void runInOwnHome()
{
    PaneHome::homeTheRest();
}

} // namespace
