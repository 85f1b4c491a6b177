#pragma once

#include "tallowin_kit/wire_records.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

// The in-app agents this host answers for: cloud API models and the embedded on-device model.
// Until the responders are built this default hosts nobody and answers nothing.
class HostedAgentResponder
{
public:
    virtual ~HostedAgentResponder() = default;

    // Re-reads which roster agents run as in-app API or embedded models.
    virtual QCoro::Task<> refreshApiAgents() { co_return; }
    virtual QCoro::Task<> refreshLocalAgents() { co_return; }
    // Canonical ids of the agents hosted as API models and as embedded models.
    virtual QSet<QString> apiAgentIds() const { return {}; }
    virtual QSet<QString> localAgentIds() const { return {}; }
    // Hands the event to the agent's model; the reply is published by the responder.
    virtual void respondViaAPI(const TallowinKit::CoordinationEvent &event, const QString &agentId)
    {
        Q_UNUSED(event)
        Q_UNUSED(agentId)
    }
    virtual void respondEmbedded(const TallowinKit::CoordinationEvent &event,
                                 const QString &agentId)
    {
        Q_UNUSED(event)
        Q_UNUSED(agentId)
    }
    // Stops the agent's running turns (the person's stop); how many were stopped.
    virtual int cancelResponders(const QString &agentId)
    {
        Q_UNUSED(agentId)
        return 0;
    }
};

// Wakes the offline addressees of a message. Until the agent lifecycle is built this default
// wakes nobody.
class CoordinatorWake
{
public:
    virtual ~CoordinatorWake() = default;
    virtual void wake(const TallowinKit::CoordinationEvent &event) { Q_UNUSED(event) }
    // The agent came up: a later message may wake it again.
    virtual void agentCameUp(const QString &canonicalAgentId) { Q_UNUSED(canonicalAgentId) }
};
