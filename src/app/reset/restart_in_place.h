#pragma once

#include <QString>

// The program started again after a factory reset, in the process that ran it: once the old
// instance has quit and torn everything down, the process replaces its image with the program's
// own, with no arguments, as a fresh start. Whatever waits on the process (`scripts/run`, which
// stops the stand-in and the session bus when it ends; a desktop's launcher) goes on waiting for
// the new instance, which keeps the environment the old one ran in.
namespace RestartInPlace {

// After the program's run ended with `code`: when a relaunch was asked for, becomes `program`
// and never returns; otherwise, or when that fails (said on standard error, 1), the code the
// process exits with.
int afterRun(int code, const QString &program);

} // namespace RestartInPlace
