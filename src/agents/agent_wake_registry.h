#pragma once

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QHash>
#include <QObject>
#include <QSet>

// The agents being woken (started) right now, keyed by canonical agent id. A mark ends when
// cleared (the roster sees the agent online, its pane ends) or 30 s after the last mark. The
// composition root makes the one instance. Main thread.
class AgentWakeRegistry : public QObject
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds timeout {30000};

    explicit AgentWakeRegistry(TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);
    ~AgentWakeRegistry() override;

    bool isWaking(const QString &agentId) const;
    QSet<QString> wakingIds() const { return m_waking; }

    // Marks an agent as being woken and restarts its 30 s window; notifies only when new.
    void markWaking(const QString &agentId);
    // Ends the wake of an agent; notifies only when the agent was being woken.
    void clear(const QString &agentId);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> clearAfterTimeout(QString id, TallowinKit::CancellationToken timer);

    TallowinKit::Sleeper &m_sleeper;
    QSet<QString> m_waking;
    QHash<QString, TallowinKit::CancellationToken> m_timeouts;
};
