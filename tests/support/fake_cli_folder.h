#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace TestSupport {

// The fake agent CLI installed for one test: a bin folder holding it under every CLI's name (or
// only those of `installed`), put on PATH (also for login shells, through the test home's
// .profile), scenario files and the logs the fake writes.
class FakeCliFolder
{
public:
    explicit FakeCliFolder(const QStringList &installed = personas());

    static const QStringList &personas(); // claude, codex, cursor-agent, agy, ollama

    QString binDir() const { return m_bin; }
    QString programPath(const QString &persona) const;
    // Replaces the persona's scenario ("key = value" lines).
    void setScenario(const QString &persona, const QString &scenario) const;

    struct LogEntry
    {
        qint64 atMs = 0;
        QString kind; // argv, cwd, env, in, submit, empty-enter, event
        QByteArray payload;
    };
    QList<LogEntry> log(const QString &persona) const;
    // Every byte the persona received, in order.
    QByteArray received(const QString &persona) const;
    // Bytes received after the first event whose payload starts with `event`.
    QByteArray receivedAfterEvent(const QString &persona, const QByteArray &event) const;
    bool hasEvent(const QString &persona, const QByteArray &event) const;
    // Enter keys the persona received after its first submission (a working turn reads keys
    // without logging them as Enters of their own).
    qsizetype entersAfterSubmission(const QString &persona) const;

private:
    QString m_root;
    QString m_bin;
};

} // namespace TestSupport
