#pragma once

#include "foundation/hook.h"
#include "tallowin_kit/wire_records.h"

#include <QString>

struct OllamaEnvelope;

// The six slots through which the discussion views and the terminal panes reach the delivery
// service. The composition root owns the one instance and forwards to it; the running service
// fills the slots at start and empties them at stop (each then does nothing), and each slot
// holds it weakly.
struct DeliveryHooks
{
    // A discussion view posted the event.
    Hook<void(const TallowinKit::CoordinationEvent &)> eventPosted;
    // A permission decision was posted here.
    Hook<void(const QString &permissionRequestId)> permissionSettled;
    // A local model's reply block, and a file it asked for.
    Hook<void(const QString &agentId, const OllamaEnvelope &reply)> localReply;
    Hook<void(const QString &agentId, const QString &fileName)> localFileRequest;
    // An agent's pane became ready; a pane took a dispatch.
    Hook<void(const QString &agentId)> agentReady;
    Hook<void(const QString &agentId, const QString &dispatchId)> sessionScope;

    void clear() { *this = DeliveryHooks(); }
};
