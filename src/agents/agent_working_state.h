#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// What the application shell and the conversation need of the registry of agents' working
// state.
class AgentWorkingState
{
public:
    virtual ~AgentWorkingState() = default;
    // Whether the agent has a working entry that is current at `now`.
    virtual bool isWorking(const QString &agentId, const QDateTime &now) const = 0;
    // Moves working entries forward by the time asleep, never past `now`; 0 or less changes
    // nothing.
    virtual void shiftForSleep(std::chrono::milliseconds gap, const QDateTime &now) = 0;
    // Ends the agent's working entry because it published: its turn had ended.
    virtual void retireByPublish(const QString &agentId, const QDateTime &at) = 0;

    // What the context recycler reads of an agent's working entry.
    struct EntryTimes
    {
        std::optional<QDateTime> unobservedSince;
        std::optional<QDateTime> awaitingBackgroundTaskSince;
        QDateTime lastProgressAt;
    };
    // The agent counts as working while its turn cannot be seen.
    virtual bool isUnobserved(const QString &agentId, const QDateTime &now) const
    {
        Q_UNUSED(agentId)
        Q_UNUSED(now)
        return false;
    }
    virtual std::optional<EntryTimes> entryTimes(const QString &agentId) const
    {
        Q_UNUSED(agentId)
        return std::nullopt;
    }
    // The agent's last observed turn end.
    virtual std::optional<QDateTime> observedIdleAt(const QString &agentId) const
    {
        Q_UNUSED(agentId)
        return std::nullopt;
    }
};
