#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/types.h>

namespace TestSupport {

// Gone, or a zombie no one has reaped yet. A process sent SIGKILL is not gone at once: a test
// that signalled it waits for this (waitUntil) rather than reading it straight away.
inline bool processEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName >= 0 && line.mid(afterName + 2, 1) == "Z";
}

// How many other processes than this one have `entry` ("NAME=value") in the environment they
// started with (a zombie has none left): what a process started with a mark of its own started in
// turn. A process that is execing reads as none for that moment, so a test waits for the count it
// expects (waitUntil) rather than reading it once.
inline int processesWith(const QByteArray &entry)
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    int count = 0;
    for (const QString &pid :
         QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
        if (pid != self && file.open(QIODevice::ReadOnly)
            && file.readAll().split('\0').contains(entry))
            ++count;
    }
    return count;
}

// How many other processes run with this test's fake CLI home in their environment: the fake
// tools and the login shells that start them.
inline int fakeCliProcesses()
{
    return processesWith("FAKE_CLI_HOME=" + qgetenv("FAKE_CLI_HOME"));
}

} // namespace TestSupport
