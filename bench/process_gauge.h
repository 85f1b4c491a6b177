#pragma once

#include <QDir>
#include <QFile>
#include <QList>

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

// The program's proportional set size now (each shared page counted in part), in KiB; 0 when it
// cannot be read.
inline double proportionalKiB(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

// The program's children that lead a session on a terminal of their own: the homes of its panes.
inline QList<qint64> paneHomes(qint64 pid)
{
    QList<qint64> homes;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().split(' ')) {
            const qint64 id = child.trimmed().toLongLong();
            QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
            if (id <= 0 || !stat.open(QIODevice::ReadOnly))
                continue;
            // After the name's closing parenthesis: state, ppid, pgrp, session, tty_nr.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 4 && fields[3].toLongLong() == id && fields[4].toLongLong() != 0)
                homes.append(id);
        }
    }
    return homes;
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
