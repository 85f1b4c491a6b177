#pragma once

#include "agents/terminal/terminal_exit_status.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QHash>
#include <QObject>
#include <QSet>

// The agents being woken (started) right now, and how the last start of each ended when its CLI
// ended by itself, keyed by canonical agent id. A mark ends when its CLI becomes ready, its pane
// ends or the agent is stopped; before a pane was launched for it, also when the roster sees it
// online (it runs elsewhere) or 30 s after the last mark. An end is kept until the agent is
// started or stopped again, or the roster lists it online on another host. The composition root
// makes the one instance. Main thread.
class AgentWakeRegistry : public QObject
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds timeout {30000};

    explicit AgentWakeRegistry(TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);
    ~AgentWakeRegistry() override;

    bool isWaking(const QString &agentId) const;
    QSet<QString> wakingIds() const { return m_waking; }
    // How the agent's CLI last ended by itself; none since it was last started or stopped.
    std::optional<PaneEnd> end(const QString &agentId) const;

    // Marks an agent as being woken and restarts its 30 s window, forgetting its last end;
    // notifies only when something changed.
    void markWaking(const QString &agentId);
    // A pane of the agent was launched: it is being woken until its CLI is ready or its pane
    // ends, however long that takes.
    void markLaunched(const QString &agentId);
    // Its CLI ended by itself: the wake ends and the end is kept.
    void recordEnd(const QString &agentId, const PaneEnd &end);
    // The roster sees the agent online: a wake no pane of this computer answers for ends.
    void settleOnline(const QString &agentId);
    // The agent runs on another host: how its CLI ended here no longer says what it does.
    void forgetEnd(const QString &agentId);
    // Ends the wake of an agent and forgets its last end (its CLI is ready, or it was stopped);
    // notifies only when something changed.
    void clear(const QString &agentId);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> clearAfterTimeout(QString id, TallowinKit::CancellationToken timer);

    TallowinKit::Sleeper &m_sleeper;
    QSet<QString> m_waking;
    QSet<QString> m_launched; // waking with a pane launched here
    QHash<QString, PaneEnd> m_ends;
    QHash<QString, TallowinKit::CancellationToken> m_timeouts;
};
