/*
 * Wires the conversation services together from the references and callbacks passed in, then hands
 * the callbacks on to the hooks conversation models use.
 */
#include "conversation_services.h"

// Members are built in the order the struct declares them, whatever this list says. Reordering the
// declarations could hand the receipts, the warm-up, the approvals or the neighbours a reference
// to something not yet constructed.
ConversationServices::ConversationServices(Around around)
    : replyArcs(around.clock)
    , receipts(replyArcs, around.clock)
    , discussions(around.api)
    , threads(around.api)
    , directMessages(around.api)
    , warmUp(transcripts)
    , feedProbe(around.clock)
    , markdown(around.cacheCounters)
    , objectLinks(around.cacheCounters)
    , approvals(PermissionApprovalCenter::Services {discussions, around.preferences, around.claims,
                                                    around.sessions, around.clock, around.sleeper})
    , namings(around.sleeper)
    , orchestration(around.api)
    , neighbours {.replyArcs = replyArcs,
                  .thinking = around.thinking,
                  .working = around.working,
                  .claims = around.claims,
                  .hostedStamps = around.hostedStamps,
                  .sendLedger = around.sendLedger}
{
    neighbours.humanMessagePostedHook = std::move(around.humanMessagePosted);
    neighbours.permissionDecidedHook = std::move(around.permissionDecided);
    neighbours.roomOverridesResolved = std::move(around.roomOverridesResolved);
    neighbours.roomAgentIds = std::move(around.roomAgentIds);
    neighbours.retiredNames = std::move(around.retiredNames);
    neighbours.isProviderKind = std::move(around.isProviderKind);
    neighbours.observeAgentReply = std::move(around.observeAgentReply);
    // Captures the address of a member, which stays valid because the struct can be neither copied
    // nor moved.
    neighbours.observeArtifacts
        = [milestone = &artifactMilestone](const QList<TallowinKit::CoordinationEvent> &events) {
              milestone->observe(events);
          };
}
