#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>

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
};
