#pragma once

#include "agents/ports/agent_usage.h"
#include "agents/ports/agent_usage_recording.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The latest reading of every agent with the time it was received, keyed by canonical agent
// id whatever spelling the writer used. The usage store writes the logs' readings, the panes
// the ones their CLIs print; every change publishes once (`changed`, then the one observer).
// Main thread.
class AgentUsageRegistry final
    : public QObject
    , public AgentUsageRecording
    , public AgentUsageSnapshots
{
    Q_OBJECT
public:
    using QObject::QObject;

    const QHash<QString, Snapshot> &byAgent() const { return m_byAgent; }
    // None for an empty id or an agent without a reading.
    std::optional<Snapshot> snapshot(const QString &agentId) const override;
    // Each agent of the map replaces its snapshot; the others keep theirs. An empty map
    // publishes nothing; of two ids alike once canonical, the later in the map wins.
    void update(const QHash<QString, AgentUsageReading> &readings, const QDateTime &at);
    void clear();

    void record(const QHash<QString, AgentUsageReading> &readings, const QDateTime &at) override
    {
        update(readings, at);
    }
    void observe(Observer observer) override { m_observer = std::move(observer); }

Q_SIGNALS:
    void changed();

private:
    void publish();

    QHash<QString, Snapshot> m_byAgent;
    Observer m_observer;
};

// The subscription plan windows of every agent, keyed by canonical agent id: the Codex windows
// the logs report and the Claude windows the probe reads. An agent left out of an update keeps
// its windows. Main thread.
class PlanLimitRegistry final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const QHash<QString, QList<PlanWindow>> &byAgent() const { return m_byAgent; }
    // The agent's windows (any spelling of its id); empty for none.
    QList<PlanWindow> windows(const QString &agentId) const;
    void update(const QHash<QString, QList<PlanWindow>> &windows);
    void clear();

Q_SIGNALS:
    void changed();

private:
    QHash<QString, QList<PlanWindow>> m_byAgent;
};
