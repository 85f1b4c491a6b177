#pragma once

#include <QList>
#include <QString>

// GCC 12 destroys a temporary built inside a co_await expression twice (a lambda, a list, a
// string put together, a default argument's value, the object a call is made on). The rule
// for files that keep clear of it: whatever a co_await calls is called on a name, and its
// arguments are names too (locals, members, parameters), never anything built on the spot.
struct AwaitTemporary
{
    int line = 0;
    QString expression; // the awaited expression, as written
};

// Every co_await in the C++ text whose expression builds a temporary, in line order.
QList<AwaitTemporary> awaitTemporaries(const QString &source);

// The coroutines the C++ text declares: each function whose return type is a QCoro::Task, by
// name, in order and without repeats.
QStringList coroutinesDeclared(const QString &source);

// Whether the C++ text calls (or names a specialisation of) any of `functions`, comments and
// literals aside.
bool callsAnyOf(const QString &source, const QStringList &functions);
