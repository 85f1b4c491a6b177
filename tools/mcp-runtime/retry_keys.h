#pragma once

#include "tallowin_kit/clock.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

// The idempotency keys of the calls that create (a card, an event). A call the agent cancelled
// after its request had left may have acted in the workspace, and the agent, never answered, will
// likely send it again as a new request of its own: a call of the same tool with the same arguments
// within `window` of that cancellation takes the cancelled call's key, so the workspace answers
// what it did the first time instead of doing it twice. Every other call has a key of its own, and
// a call that is answered ends its key's reuse: the agent knows what it did, and a repeat is meant.
// Bounded to `kept` cancelled calls, the oldest forgotten first.
class RetryKeys
{
public:
    static constexpr std::chrono::minutes window {10};
    static constexpr int kept = 64;

    explicit RetryKeys(const TallowinKit::Clock &clock,
                       std::function<QString()> newKey = defaultNewKey);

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
        QString call; // the tool and its arguments as one text
        QString key;
        TallowinKit::Milliseconds at {0};
    };

    static QString callText(const QString &tool, const QJsonObject &arguments);
    void forgetExpired();

    const TallowinKit::Clock &m_clock;
    std::function<QString()> m_newKey;
    // The calls out, by key, and how many of them share it.
    QHash<QString, QString> m_out;
    QHash<QString, int> m_outCount;
    // Oldest first.
    QList<Cancelled> m_cancelled;
};
