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
};
