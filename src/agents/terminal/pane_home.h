#pragma once

// The home of a pane's processes: the pseudo-terminal's child becomes a subreaper (Linux's
// PR_SET_CHILD_SUBREAPER) and starts the pane's program as its own child, so whatever the
// program starts stays below it, whether it leaves the session (setsid), ignores the hang-up
// (nohup) or is orphaned by a double fork: an orphan comes back to the home, never to init. The
// home passes the signals a pane's end sends (SIGHUP, SIGTERM, SIGINT, SIGQUIT) on to the
// program and waits for it, however long it takes; once it has ended, the home ends every
// process left in it (SIGTERM for `termWait`, then SIGKILL, round after round as orphans come
// back) and exits as the program did (its code, or its signal). `endNowSignal` ends the program
// and everything left by SIGKILL at once: what the pane sends where it would kill the child.
// `run` runs in the child of a threaded process, before any exec: only async-signal-safe calls, no
// allocation.
namespace PaneHome {

inline constexpr int termWaitMs = 1000;
inline constexpr int endNowSignal = 10; // SIGUSR1

// `startProgram` execs the pane's program (it does not return); started in the home's child.
[[noreturn]] void run(void (*startProgram)(const void *context), const void *context);

// The same home around the rest of this process's own run, for a program whose every end must
// end what it started (a crash, a failed check, SIGTERM from a time limit, SIGKILL): the call
// forks, and returns true in the child, which goes on as the program with its signals' actions
// as they were; this process stays its home, passes it the same signals and, once it has ended,
// ends what is left and exits as it did (it never returns). Called before any thread starts.
// False, in the one process going on as before, where there is no home (an old kernel, no fork).
bool homeTheRest();

} // namespace PaneHome
