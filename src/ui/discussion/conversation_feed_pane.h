#pragma once

#include "discussion_feed_view.h"

#include "foundation/hook.h"

#include "discussion/discussion_view_model.h"
#include "discussion/feed_filter.h"
#include "discussion/feed_placeholder.h"

#include <QWidget>

#include <memory>

class AgentAttentionRegistry;
class AgentPauseRegistry;
class AgentThinkingRegistry;
class AgentWakeRegistry;
struct AgentLiveStateSources;
class AgentWorkingRegistry;
class MessageDeliveryRegistry;
class ReplyArcRegistry;
struct ReplyArcState;
class DiscussionToolbar;
struct DiscussionTimelineSnapshot;
class HostedProjectStampReading;
class RoomResumeRegistry;
struct TimelineNeighbours;

// An attachment's bytes from the workspace's artifacts; none when they cannot be read.
QCoro::Task<std::optional<QByteArray>> artifactBytes(DiscussionServicing &service,
                                                     QString workspaceId, QString objectId);

// What a conversation's rows may do; an action that is none is not offered.
struct FeedRowHooks
{
    std::optional<std::function<void(const QString &objectId)>> onOpenObject;
    std::optional<std::function<void(const DiscussionMessage &root)>> onOpenThread;
    std::optional<std::function<void(const DiscussionMessage &)>> onInspectScope;
    // Sends a person's own top-level message again (offered on the signed-in person's only).
    std::optional<std::function<void(const DiscussionMessage &)>> onResend;
    std::optional<QString> currentUserId;
    // A long message folded or unfolded.
    // Optional: a listener, as a row's own is.
    Hook<void()> onFold;
    // Sends a decision on a permission request drawn in the feed (its option buttons).
    Required<QCoro::Task<PermissionDecisionResult>(QString requestId, QString option,
                                                   std::optional<QString> reason)>
        onDecidePermission;
};

// The feed items of a projected timeline: drawn rows with their day dividers, sender groups,
// consult profiles and recovery offers, replies indented; `coordinatorId` marks the
// coordinator's messages.
QList<FeedItem> feedItems(const DiscussionTimelineSnapshot &snapshot,
                          const std::optional<QString> &coordinatorId, const ArtifactLoad &load,
                          const FeedRowHooks &hooks);

// What a conversation pane reads besides its model: the shared instances its rows draw from.
struct ConversationFeedServices
{
    MessageRowServices &rows;
    TypingRowServices &typing;
    AgentThinkingRegistry &thinking;
    DiscussionServicing &service;
    TallowinKit::Sleeper &sleeper;
    // Where a person's messages stand on their way to an answer.
    const ReplyArcRegistry &replyArcs;
    // Who is paused, being woken or waited on by a pane, for each agent's one state.
    const AgentPauseRegistry &pauses;
    const AgentWakeRegistry &wake;
    const AgentAttentionRegistry &attention;
};

// Who a reply arc's caption names and whether that agent is seen taking the message up: the
// agent woken, held for or fallen back to; once delivered, the first responder both working by
// its one state on a turn seen running and reached by the message (else the first responder,
// not seen).
struct ReplyArcReading
{
    QString agentName;
    bool observed = false;
    // The one state's inputs of the agent named; none when the caption names nobody.
    std::optional<AgentLiveStateInputs> agent;
};
ReplyArcReading replyArcReading(const ReplyArcState &arc, const QList<DiscussionAgent> &agents,
                                const AgentLiveStateSources &states,
                                const MessageDeliveryRegistry &deliveries, const QDateTime &now);

// What an empty conversation says, about an object or in general.
inline const QString objectFeedEmptyText
    = QStringLiteral("Messages and agent activity about this object will appear here.");
inline const QString conversationFeedEmptyText
    = QStringLiteral("Start the conversation, or run /twx handoff from an agent.");
// The way past the loaded messages when a filter matched none of them, and while it goes.
inline const QString searchOlderTitle = QStringLiteral("Search older messages");
inline const QString searchingOlderTitle = QStringLiteral("Searching older messages…");

// What a feed shows in place of rows: the placeholder's own text, the scope's short text while
// it holds no event, and a help link when messages from unrecognised senders were left out.
struct FeedPlaceholderView
{
    std::optional<QString> text;
    bool helpLink = false;
};
FeedPlaceholderView feedPlaceholderView(const FeedPlaceholder &placeholder, bool objectScope);

// What a feed's projection asks of the subsystems above it: consult replies read as profiles,
// the person's answers to the rooms' resume questions kept in `resumes`, and publish requests
// and receipts read by `hostedStamps`.
TimelineNeighbours feedNeighbours(RoomResumeRegistry &resumes,
                                  const HostedProjectStampReading &hostedStamps);

// One conversation's feed over its model: the toolbar, the projected timeline drawn as day
// dividers and message rows, and the typing rows of agents thinking or working here. The
// conversation screen puts its composer and pills around this. A change of the model draws at
// once; a change of an agent's live state draws on the next turn of the event loop, once for
// all that changed meanwhile, so the work that announced it (a pane starting to type a message
// in) is never held up by the feed.
class ConversationFeedPane : public QWidget
{
    Q_OBJECT

public:
    // Over a model its owner keeps and loads.
    ConversationFeedPane(ConversationFeedServices services, DiscussionViewModel &model,
                         QWidget *parent = nullptr);
    ~ConversationFeedPane() override;

    DiscussionViewModel &model() const { return *m_model; }
    DiscussionToolbar *toolbar() const { return m_toolbar; }
    DiscussionFeedView *feed() const { return m_feed; }
    // Fills the feed from the model's events, the filter and the live state.
    void refresh();
    // The registries each agent's one state is read from.
    AgentLiveStateSources liveStates() const;
    // The filters the toolbar shows and the feed is drawn with (a scope's reset clears them).
    void setFilters(const DiscussionFilterState &filters);
    // Runs the filters over the conversation further back than the loaded messages, page by
    // page, until older ones match; they then stand at the top of the feed.
    void searchOlder();

    std::optional<std::function<void(const QString &objectId)>> onOpenObject;
    // A row's "Reply in thread"; rows offer no thread without it.
    std::optional<std::function<void(const DiscussionMessage &root)>> onOpenThread;
    // A row's "Inspect scope" and a person's "Resend"; not offered without them.
    std::optional<std::function<void(const DiscussionMessage &)>> onInspectScope;
    std::optional<std::function<void(const DiscussionMessage &)>> onResend;
    // An object's conversation words its empty feed for the object.
    bool objectScope = false;
    // Set by a screen that keeps the coordinator's wake notes: the caption of a note resolved in
    // place.
    // Optional: a reader; a screen without wake notes has no note resolved in place.
    Hook<std::optional<QString>(const QString &eventId)> resolution;
    // The screen's projection, drawn with the filters it is told of, so the feed and the
    // screen's pills read one timeline; an empty one until the screen installs its own.
    Hook<const DiscussionTimelineSnapshot &()> timeline {noTimeline};
    // Told of the filters the person picks in the feed's toolbar.
    // Optional: a listener; the feed draws with its own filters whoever listens.
    Hook<void(const DiscussionFilterState &)> onFilters;
    // The agents the conversation lists, the only ones it draws typing rows for; the model's
    // whole roster until the screen installs its own.
    Hook<QList<DiscussionAgent>()> roster {[this] { return m_model->agents(); }};
    // After each build: the projection drawn, the filter it was drawn with and how many rows were
    // built or redrawn.
    // Optional: a listener, for the screen's pills and the probes.
    Hook<void(const DiscussionTimelineSnapshot &, const DiscussionFilterState &, int)> built;

    static const DiscussionTimelineSnapshot &noTimeline();

private:
    void refreshSoon();
    void refreshIfStillDue();

    bool m_refreshDue = false;
    ConversationFeedServices m_services;
    DiscussionViewModel *m_model;
    DiscussionFilterState m_filters;
    QString m_placeholder = QStringLiteral("none");
    DiscussionToolbar *m_toolbar;
    DiscussionFeedView *m_feed;
};

// The feed services the application builds once over its shared instances.
struct ConversationFeedShared
{
    MessageRowServices rows;
    TypingRowServices typing;
};
