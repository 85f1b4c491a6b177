#pragma once

#include <QString>

// Receipts of messages and dispatches reaching agents. The transcript support implements
// it; the default keeps nothing.
class DeliveryReceipts
{
public:
    virtual ~DeliveryReceipts() = default;
    // The id reached the agent (receipts only move forward).
    virtual void markReceived(const QString &id, const QString &agentId)
    {
        Q_UNUSED(id)
        Q_UNUSED(agentId)
    }
    // The id waits in the agent's pane for the turn the agent is working on to end; nothing of
    // it reached the agent yet.
    virtual void markWaitingForTurn(const QString &id, const QString &agentId)
    {
        Q_UNUSED(id)
        Q_UNUSED(agentId)
    }
    // The person stopped the agent with the id in its turn (`reached`) or still on its way to it,
    // dropped by the stop.
    virtual void markStopped(const QString &id, const QString &agentId, bool reached)
    {
        Q_UNUSED(id)
        Q_UNUSED(agentId)
        Q_UNUSED(reached)
    }
    // The agent's turn for the id ended in the CLI's error, which `error` states.
    virtual void markTurnFailed(const QString &id, const QString &agentId, const QString &error)
    {
        Q_UNUSED(id)
        Q_UNUSED(agentId)
        Q_UNUSED(error)
    }
};
