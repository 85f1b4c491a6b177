#pragma once

#include "tallowin_kit/clock.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Where the keys of cancelled calls wait for the agent's next runtime (its session restarted
// between a cancelled write and the agent's retry): a file of the runtime folder, owner only,
// named after the workspace and the agent. It holds each call's digest, its key and when it was
// cancelled, never the call's arguments.
class RetryKeyFile
{
public:
    struct Entry
    {
        QString call; // the call's digest
        QString key;
        qint64 cancelledAtMs = 0; // wall time
    };
    explicit RetryKeyFile(QString path)
        : m_path(std::move(path))
    { }
    // The file for one agent of one workspace on one server.
    static RetryKeyFile forAgent(const QString &server, const QString &workspaceId,
                                 const QString &agentId);
    QList<Entry> read() const;
    void write(const QList<Entry> &entries) const;
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// The idempotency keys of the calls that write (a card, its moves, an event). A call the agent
// cancelled after its request had left may have acted in the workspace, and the agent, never
// answered, will likely send it again as a new request of its own: a call of the same tool with the
// same arguments within `window` of that cancellation takes the cancelled call's key, so the
// workspace answers what it did the first time instead of doing it twice. Every other call has a
// key of its own, and a call that is answered ends its key's reuse: the agent knows what it did,
// and a repeat is meant. Bounded to `kept` cancelled calls, the oldest forgotten first. With a
// file, the cancelled calls outlive this runtime: the agent's next one reads them (within the
// window, on the wall clock).
class RetryKeys
{
public:
    static constexpr std::chrono::minutes window {10};
    static constexpr int kept = 64;

    explicit RetryKeys(const TallowinKit::Clock &clock,
                       std::function<QString()> newKey = defaultNewKey,
                       std::optional<RetryKeyFile> file = std::nullopt);

    // The key of a call of `tool` with `arguments` now beginning.
    QString begin(const QString &tool, const QJsonObject &arguments);
    // The call under `key` was cancelled after its request had left: a retry takes its key.
    void cancelledAfterSending(const QString &key);
    // The call under `key` ended; `answered`: its answer went to the agent.
    void ended(const QString &key, bool answered);

    // A fresh random key.
    static QString defaultNewKey();

private:
    struct Cancelled
    {
        QString call; // the digest of the tool and its arguments as one text
        QString key;
        TallowinKit::Milliseconds at {0};
        qint64 wallAtMs = 0;
    };

    static QString callDigest(const QString &tool, const QJsonObject &arguments);
    void forgetExpired();
    void remember();

    const TallowinKit::Clock &m_clock;
    std::function<QString()> m_newKey;
    std::optional<RetryKeyFile> m_file;
    // The calls out, by key, and how many of them share it.
    QHash<QString, QString> m_out;
    QHash<QString, int> m_outCount;
    // Oldest first.
    QList<Cancelled> m_cancelled;
};
