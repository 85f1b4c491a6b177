#pragma once

#include "discussion/approvals/permission_approval_center.h"
#include "discussion/composer/artifact_milestone.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/conversation_context.h"
#include "discussion/direct_message.h"
#include "discussion/direct_message_service.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_thread_service.h"
#include "discussion/feed_probe.h"
#include "discussion/first_message_milestone.h"
#include "discussion/markdown/markdown_content_cache.h"
#include "discussion/message_delivery_registry.h"
#include "discussion/object_links.h"
#include "discussion/object_naming_store.h"
#include "discussion/orchestration_service.h"
#include "discussion/reply_arc_registry.h"
#include "discussion/transcript_cache.h"
#include "discussion/transcript_warm_up.h"

class APIClient;
class AppPreferences;
class AgentSessionScope;
class DebugCacheCounters;

// The conversations' services, one of each for the run, built in this order: reply arcs and the
// receipts every terminal runtime reports to, the discussion services over the one API client,
// the transcript cache and its warm-up, milestones, the composers' drafts and prefills, the feed
// probe and caches, the approval centre, object namings, orchestration calls, and what each
// conversation model reports to and reads from around it. Main thread.
struct ConversationServices
{
    // What conversations read of the areas below them and of the subsystems not built yet.
    struct Around
    {
        APIClient &api;
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        const AppPreferences &preferences;
        BugReportRecording &claims;
        DebugCacheCounters &cacheCounters;
        const AgentSessionScope &sessions;
        AgentThinkingState &thinking;
        AgentWorkingState &working;
        const HostedProjectStampReading &hostedStamps;
        HumanSendLedger &sendLedger;
        // What each conversation's neighbours reach beyond the area: a person's message to
        // deliver at once and a decided permission request (the delivery service's slots), the
        // rooms' overrides and seats and the library's retired names, the provider check, and
        // the first agent reply's milestone.
        Required<void(const TallowinKit::CoordinationEvent &)> humanMessagePosted;
        Required<void(const QString &permissionRequestId)> permissionDecided;
        Required<bool()> roomOverridesResolved;
        Required<QStringList(const std::optional<QString> &roomId)> roomAgentIds;
        Required<QHash<QString, QString>()> retiredNames;
        Required<bool(const QString &kind)> isProviderKind;
        Required<void(const QList<TallowinKit::CoordinationEvent> &, const QList<DiscussionAgent> &,
                      const std::optional<QString> &)>
            observeAgentReply;
    };

    explicit ConversationServices(Around around);
    ConversationServices(const ConversationServices &) = delete;
    ConversationServices &operator=(const ConversationServices &) = delete;

    // The arc of each person's message, and the receipts of messages reaching agents.
    ReplyArcRegistry replyArcs;
    MessageDeliveryRegistry receipts;
    DiscussionService discussions;
    DiscussionThreadService threads;
    DirectMessageService directMessages;
    // Emptied when the account changes, and warmed on every workspace selection.
    DiscussionTranscriptCache transcripts;
    TranscriptWarmUp warmUp;
    FirstMessageMilestone firstMessage;
    // The composers' drafts, prefills and armed answers, and the first-artifact flag; all
    // emptied by the identity purge.
    ComposerDraftStore drafts;
    ComposerPrefill prefill;
    ArtifactMilestone artifactMilestone;
    DirectMessageOpener directMessageOpener;
    DiscussionFeedProbe feedProbe;
    MarkdownContentCache markdown;
    DiscussionObjectLinks::LinkCaches objectLinks;
    // The selected workspace's approval centre and object namings (each bound to every newly
    // selected workspace), and the orchestration calls.
    PermissionApprovalCenter approvals;
    ObjectNamingStore namings;
    OrchestrationService orchestration;
    ConversationNeighbours neighbours;
};
