#pragma once

#include "agents/live_state/agent_thinking_state.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

// The agents just addressed that have not answered yet, by canonical id. A mark clears itself
// 180 s after the last begin; ending it, or beginning again, cancels the pending clear. The
// composition root owns the one instance. Main thread.
class AgentThinkingRegistry final
    : public QObject
    , public AgentThinkingState
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds timeout {180000};

    explicit AgentThinkingRegistry(TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);
    ~AgentThinkingRegistry() override;

    void begin(const QString &agentId) override;
    void end(const QString &agentId) override;
    bool isThinking(const QString &agentId) const;
    const QSet<QString> &thinking() const { return m_thinking; }

Q_SIGNALS:
    void changed();

private:
    struct Timer
    {
        TallowinKit::CancellationToken cancel;
        quint64 generation = 0;
    };
    QCoro::Task<> clearAfterTimeout(QString id, Timer timer);

    TallowinKit::Sleeper &m_sleeper;
    QSet<QString> m_thinking;
    QHash<QString, Timer> m_timeouts;
    quint64 m_generation = 0;
};

// The feed scope of each dispatch handed to a pane, so a turn it starts is stamped with where it
// came from. Holds the 2000 most recently first-recorded ids. Main thread; not observed.
class DispatchScopeIndex
{
public:
    static constexpr int capacity = 2000;

    void record(const std::optional<QString> &dispatchId, const std::optional<QString> &scope);
    std::optional<QString> scope(const QString &dispatchId) const;
    int size() const { return int(m_order.size()); }
    // Forgets every dispatch (another workspace's graph starts).
    void clear()
    {
        m_scopes.clear();
        m_order.clear();
    }

private:
    QHash<QString, QString> m_scopes;
    QStringList m_order; // oldest first
};
