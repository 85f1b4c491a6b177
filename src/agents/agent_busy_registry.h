#pragma once

#include "tallowin_kit/cancellation.h"

#include <QHash>
#include <QObject>

#include <optional>

// Agents busy with a labelled operation (starting, shutting down, ...) that ends when the agent
// reaches a given state, keyed by canonical agent id. The composition root makes the instance.
class AgentBusyRegistry : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QString label;
        bool clearWhenOnline = true; // the state (online or offline) that ends the operation
        bool sawOpposite = false; // the other state was seen since the entry was made
        bool operator==(const Entry &) const = default;
    };

    using QObject::QObject;

    std::optional<Entry> entry(const QString &agentId) const;
    void mark(const QString &agentId, Entry entry, TallowinKit::CancellationToken timeout = {});
    // Records that the opposite state was seen; observers are not told.
    void markSawOpposite(const QString &agentId);
    // Cancels the agent's time-out and removes its entry; notifies only when one was removed.
    void clear(const QString &agentId);

Q_SIGNALS:
    void changed();

private:
    QHash<QString, Entry> m_entries;
    QHash<QString, TallowinKit::CancellationToken> m_timeouts;
};
