#pragma once

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QHash>
#include <QObject>

#include <optional>

// Agents in a labelled lifecycle operation ("Restarting…", "Shutting down…", "Refreshing
// context…"), keyed by canonical agent id, until the roster shows the presence that ends it
// (after once showing the other one) or 40 s pass. The composition root makes the instance.
// Main thread.
class AgentBusyRegistry : public QObject
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds timeout {40000};

    struct Entry
    {
        QString label;
        bool clearWhenOnline = true; // the state (online or offline) that ends the operation
        bool sawOpposite = false; // the other state was seen since the entry was made
        bool operator==(const Entry &) const = default;
    };

    explicit AgentBusyRegistry(TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);
    ~AgentBusyRegistry() override;

    std::optional<Entry> entry(const QString &agentId) const;
    std::optional<QString> label(const QString &agentId) const;
    bool isBusy(const QString &agentId) const { return entry(agentId).has_value(); }

    // Starts an operation; `currentlyOnline` is the roster's reading of the agent now.
    void begin(const QString &agentId, const QString &label, bool clearWhenOnline,
               bool currentlyOnline);
    // One roster reading of the agent: the state that ends the operation clears it once the
    // other one was seen; the other state is noted silently.
    void observePresence(const QString &agentId, bool online);
    // Records that the opposite state was seen; observers are not told.
    void markSawOpposite(const QString &agentId);
    // Removes the agent's entry; notifies only when one was removed.
    void clear(const QString &agentId);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> clearAfterTimeout(QString id, TallowinKit::CancellationToken timer);

    TallowinKit::Sleeper &m_sleeper;
    QHash<QString, Entry> m_entries;
    QHash<QString, TallowinKit::CancellationToken> m_timeouts;
};
