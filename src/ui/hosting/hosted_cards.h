#pragma once

#include "discussion/ports/hosted_project_stamps.h"

class QWidget;

// The cards a message row shows for a publish request and a publish receipt. The hosting
// views implement it; the default shows no card. Main thread.
class HostedCards
{
public:
    virtual ~HostedCards() = default;
    virtual QWidget *requestCard(const HostedFeedRequest &request)
    {
        Q_UNUSED(request)
        return nullptr;
    }
    virtual QWidget *receiptCard(const HostedProjectReceiptStamp &receipt)
    {
        Q_UNUSED(receipt)
        return nullptr;
    }
};
