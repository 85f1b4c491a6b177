#pragma once

#include "tallowin_kit/wire_records.h"

#include <QCoroTask>
#include <QString>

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
