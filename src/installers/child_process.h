#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// One run of a program in a process group of its own, waited for with a bound. At the limit the
// group gets SIGTERM, and SIGKILL after the grace; when the program ends, what it left running
// in its group is killed too, so no process outlives the run. Blocking; any thread.
struct ChildRun
{
    QString program;
    QStringList arguments;
    // "NAME=value" entries; none: this process's environment.
    std::optional<QList<QByteArray>> environment;
    // Written to standard input, which is then closed; none: the null device.
    std::optional<QByteArray> input;
    // Collect standard output and error; otherwise both go to the null device.
    bool captureOutput = false;
    std::chrono::milliseconds limit {10000};
    std::chrono::milliseconds killGrace {0};
};

struct ChildExit
{
    int startError = 0; // the system's error number when the program could not start
    bool timedOut = false;
    bool signaled = false;
    int status = 0; // the exit status, or the number of the signal that ended it
    QByteArray output;
    QByteArray errorOutput;

    bool started() const { return startError == 0; }
};

ChildExit runChild(const ChildRun &run);

// This process's environment as "NAME=value" entries.
QList<QByteArray> processEnvironment();
