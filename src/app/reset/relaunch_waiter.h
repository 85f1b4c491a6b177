#pragma once

#include "installed_tree.h"

#include <QString>
#include <QStringList>

// The waiter that starts the program again once this process has exited: a program of its own,
// handed the process id and the program's path as arguments (never a shell text).
namespace RelaunchWaiter {
// The waiter's file name, installed beside the program.
inline constexpr const char *programName = InstalledTree::relaunchProgram;

// The arguments that make the waiter wait for `processId`, then start `program`.
QStringList arguments(qint64 processId, const QString &program);

// Starts the waiter detached; false when it could not be started.
bool start(const QString &waiterPath, qint64 processId, const QString &program);
// Starts the waiter installed beside the running program, for this process and that program.
bool startForThisProcess();

// The waiter's own body over its arguments (without the waiter's name): waits until the process
// has exited, then replaces itself with the program. Answers an exit status only when that
// fails (2 for arguments it does not take, 1 when the program cannot be started).
int run(const QStringList &arguments);
} // namespace RelaunchWaiter
