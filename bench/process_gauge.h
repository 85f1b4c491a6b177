#pragma once

#include <QDir>
#include <QFile>
// What the long-run benchmarks read of a running program, from /proc.
namespace ProcessGauge {

// The program's resident memory now, in KiB; 0 when it cannot be read.
inline double residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

inline double openFiles(qint64 pid)
{
    return double(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                      .size());
}

inline double threads(qint64 pid)
{
    return double(QDir(QStringLiteral("/proc/%1/task").arg(pid))
                      .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                      .size());
}

} // namespace ProcessGauge
