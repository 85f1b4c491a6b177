#pragma once

#include "tallowin_kit/wire_records.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

struct DiscussionAgent;

// How this host starts and stops its agents when the server or a coordinator asks. The agent
// lifecycle implements it; the default launches nothing and stops nothing. Main thread.
class LocalAgentCommands
{
public:
    LocalAgentCommands() = default;
    LocalAgentCommands(const LocalAgentCommands &) = delete;
    LocalAgentCommands &operator=(const LocalAgentCommands &) = delete;
    virtual ~LocalAgentCommands() = default;
    // Starts the agent for the scope (none: its default); false when it is not launched here.
    virtual bool launch(const DiscussionAgent &agent, const std::optional<QString> &scope)
    {
        Q_UNUSED(agent)
        Q_UNUSED(scope)
        return false;
    }
    virtual void shutdown(const DiscussionAgent &agent) { Q_UNUSED(agent) }

    // The one that does nothing, for a graph built without the agent lifecycle.
    static LocalAgentCommands &none()
    {
        static LocalAgentCommands nothing;
        return nothing;
    }
};

// This host's session at the server: remote start commands, presence syncs and the check that
// an agent's session reads the room it is dispatched from. Until the host sessions are built
// these defaults do nothing.
class HostSessionSync
{
public:
    virtual ~HostSessionSync() = default;

    // Settles a remote start command that waited for this agent.
    virtual void agentReady(const QString &agentId) { Q_UNUSED(agentId) }
    // Asks for a presence sync soon.
    virtual void requestPresenceSync() { }
    // One presence sync (the presence loop's step).
    virtual QCoro::Task<> runPresenceSync() { co_return; }
    // Carries out the host commands the server holds for this host.
    virtual QCoro::Task<> processCommands() { co_return; }
    // This computer's host id at the server; none until known.
    virtual std::optional<QString> hostId() const { return std::nullopt; }
    // The agent's CLI ended by itself: the next presence sync, asked for now, reports it gone
    // without the grace a relaunch gets.
    virtual void agentEnded(const QString &agentId) { Q_UNUSED(agentId) }
    // The agent's launch failed: a remote start waiting for it is reported as failed.
    virtual void reportStartFailure(const QString &agentId, const QString &message)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(message)
    }
    // Queues an action ("start", "stop", "pause", "resume") for the host that runs the agent;
    // true when it was queued.
    virtual QCoro::Task<bool> sendCommand(QString hostId, QString agentId, QString action)
    {
        Q_UNUSED(hostId)
        Q_UNUSED(agentId)
        Q_UNUSED(action)
        co_return false;
    }
    // Reports this host as running nothing (before quitting, or when live services stop).
    virtual QCoro::Task<> goOffline() { co_return; }
};

// What a host session sync asks of the delivery service that owns it: announcing an agent
// ready, typing what was held for it, and a supervision pass after each presence sync. Main
// thread.
class HostSessionSyncHost
{
public:
    virtual ~HostSessionSyncHost() = default;
    // Says in the workspace that the agent is ready and listening.
    virtual void announceReady(const QString &agentId) = 0;
    // Hands the agent what was held for it (a start command found it already online).
    virtual void flushHeld(const QString &agentId) = 0;
    virtual void supervisionTick() = 0;
};

// Told of every dispatch: records a card's hand-off and checks the agent's session scope.
class DispatchScopeReconciler
{
public:
    virtual ~DispatchScopeReconciler() = default;
    virtual void noteDispatch(const TallowinKit::CoordinationEvent &event, const QString &agentId,
                              bool viaTerminal)
    {
        Q_UNUSED(event)
        Q_UNUSED(agentId)
        Q_UNUSED(viaTerminal)
    }
    // A pane took a dispatch (the terminal runtime's session-scope hook).
    virtual void dispatchStarted(const QString &agentId, const QString &dispatchId)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(dispatchId)
    }
};
