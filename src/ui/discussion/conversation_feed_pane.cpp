/*
 * Turns a discussion's timeline snapshot into feed rows and keeps the pane redrawn as its sources
 * change. refresh() is the centre: it has feedItems() build the rows, adds live presence, reply
 * captions and resolutions to them, hands them to the feed, and then settles the placeholder and
 * the typing rows. Changes of the model redraw at once, while registry changes go through
 * refreshSoon(), which folds a burst into one queued redraw; both paths share m_refreshDue. The
 * free functions above the class hold the mapping rules and take what they need as arguments, so
 * they do not depend on the pane's state.
 */
#include "conversation_feed_pane.h"

#include "feed_toolbar.h"

#include "agents/agent_attention_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/live_state/agent_live_state.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "discussion/feed_labels.h"
#include "discussion/message_delivery_registry.h"
#include "discussion/reply_arc_registry.h"
#include "discussion/staffing_plans.h"
#include "discussion/timeline_snapshot.h"
#include "foundation/agent_id.h"
#include "rooms/supervision/room_resume.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/coordination_contract.h"
#include "ui/kit/help_link.h"

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// A failed load becomes an empty optional, so the caller learns that there are no bytes but not
// why. The ids come by value to live in the coroutine's frame across the wait; the service is a
// reference and must outlast the load.
QCoro::Task<std::optional<QByteArray>> artifactBytes(DiscussionServicing &service,
                                                     QString workspaceId, QString objectId)
{
    const APIResult<QByteArray> bytes = co_await service.artifactContent(workspaceId, objectId);
    if (!bytes)
        co_return std::nullopt;
    co_return *bytes;
}

// The snapshot's tables are keyed by the index in snapshot.rows, not by the position in the
// result. If row 1 of three is not drawn, the result has two items, and the second still looks
// everything up under 2.
QList<FeedItem> feedItems(const DiscussionTimelineSnapshot &snapshot,
                          const std::optional<QString> &coordinatorId, const ArtifactLoad &load,
                          const FeedRowHooks &hooks)
{
    QList<FeedItem> items;
    for (qsizetype i = 0; i < snapshot.rows.size(); ++i) {
        if (!isDrawnRow(snapshot.rows.at(i), i, snapshot.absorbed))
            continue;
        FeedItem item;
        // Set before the permission branch, so a card that opens a day carries the day's label as
        // well.
        if (snapshot.dividerLabels.contains(i))
            item.dayLabel = snapshot.dividerLabels.value(i);
        // A permission request draws as its card rather than as a message.
        if (snapshot.stacksByFirstIndex.contains(i) || snapshot.parsedRequests.contains(i)) {
            FeedItem::PermissionCard card;
            card.eventId = snapshot.rows.at(i).event.id;
            card.decide = hooks.onDecidePermission;
            // A stack wins over a single request at the same index; only the single request gets
            // its decision and date filled in here.
            if (snapshot.stacksByFirstIndex.contains(i)) {
                card.stack = snapshot.stacksByFirstIndex.value(i);
            } else {
                card.request = snapshot.parsedRequests.value(i);
                if (snapshot.permissionDecisions.contains(card.request->permId))
                    card.decision = snapshot.permissionDecisions.value(card.request->permId);
                if (snapshot.datesByRowIndex.contains(i))
                    card.createdAt = snapshot.datesByRowIndex.value(i);
            }
            // The newest event may be an ask: the feed brings its card into view.
            item.row.isLatest = snapshot.newestScrollTargetID == card.eventId;
            item.permission = std::move(card);
            items.append(item);
            // A card leaves item.row.message at its default, which is why later passes over the
            // items test item.permission first.
            continue;
        }
        // value() returns a temporary that this reference keeps alive until the end of the
        // iteration; a row without a projected message yields no item.
        const std::optional<DiscussionMessage> &message = snapshot.projected.value(i);
        if (!message)
            continue;
        item.row.message = *message;
        item.row.showsHeader = !snapshot.groupedHeaderHidden.contains(i);
        // Both ids are brought to canonical form first, so two spellings of one agent's id still
        // match. Without an agent id or a known coordinator the flag is false.
        item.row.isCoordinator = message->agentID && coordinatorId
            && canonicalAgentID(*message->agentID) == canonicalAgentID(*coordinatorId);
        if (snapshot.consults.contains(i))
            item.row.consult = ConsultProfile::fromPayload(snapshot.consults.value(i));
        if (snapshot.recoveries.contains(i))
            item.row.recovery = snapshot.recoveries.value(i);
        item.row.isLatest = snapshot.newestScrollTargetID == message->id;
        item.row.loadArtifact = load;
        item.row.onOpenObject = hooks.onOpenObject;
        item.row.onFold = hooks.onFold;
        const TallowinKit::CoordinationEvent &event = snapshot.rows.at(i).event;
        item.isReply = snapshot.rows.at(i).isReply;
        // Ties a hook to this row's message. The result owns copies of the action and the message,
        // because `message` ends with the iteration while the row's callback is used later; a
        // missing hook stays missing, so the row can tell that there is no such action.
        const auto bound =
            [&message](const std::optional<std::function<void(const DiscussionMessage &)>> &action)
            -> std::optional<std::function<void()>> {
            if (!action)
                return std::nullopt;
            return [action = *action, row = *message] { action(row); };
        };
        // A system message gets no thread of its own; as a reply it can still get its parent's
        // below.
        if (message->role != DiscussionRole::System)
            item.row.onOpenThread = bound(hooks.onOpenThread);
        // A reply in a thread opens the thread of the message it replies to; drawn away from
        // that message, it says it is a reply.
        if (message->parentEventId && !message->parentEventId->isEmpty()) {
            // True only for a reply that the snapshot does not place as one, that is, one drawn
            // apart from its parent.
            item.row.repliesInThread = !snapshot.rows.at(i).isReply;
            // Replaces the row's own thread action with the parent's. When the parent is not among
            // the projected messages, the action set above stays.
            for (const std::optional<DiscussionMessage> &root : snapshot.projected) {
                if (root && root->id == *message->parentEventId && hooks.onOpenThread) {
                    item.row.onOpenThread
                        = [action = *hooks.onOpenThread, root = *root] { action(root); };
                    break;
                }
            }
        }
        item.row.onInspectScope = bound(hooks.onInspectScope);
        // The answer is found through the request id, not the row index, since it belongs to
        // another event; an unanswered request leaves item.answer unset.
        if (snapshot.parsedDecisions.contains(i)) {
            const QString request = snapshot.parsedDecisions.value(i).requestId;
            if (snapshot.decisionAnswers.contains(request)) {
                item.answer = snapshot.decisionAnswers.value(request);
                item.answerViewer = hooks.currentUserId;
            }
        }
        // Staffing plans work the same way by plan id, but the answer is reduced to its summary
        // text here.
        if (snapshot.parsedStaffing.contains(i)) {
            const QString plan = snapshot.parsedStaffing.value(i).planId;
            if (snapshot.staffingAnswers.contains(plan)) {
                const StaffingAnswer answer = snapshot.staffingAnswers.value(plan);
                item.staffingSummary = staffingAnswerSummary(answer.assignments, answer.answeredBy,
                                                             hooks.currentUserId);
            }
        }
        // Only the signed-in person's own top-level messages are sent again.
        if (message->role == DiscussionRole::Human && hooks.currentUserId
            && event.parent_id.value_or(QString()).isEmpty()
            && event.actor_id == *hooks.currentUserId)
            item.row.onResend = bound(hooks.onResend);
        items.append(item);
    }
    return items;
}

// The result keeps the address of hostedStamps and a reference to resumes, so both must outlive
// it.
TimelineNeighbours feedNeighbours(RoomResumeRegistry &resumes,
                                  const HostedProjectStampReading &hostedStamps)
{
    TimelineNeighbours neighbours;
    neighbours.hostedStamps = &hostedStamps;
    neighbours.readsAsConsultProfile = [](const QHash<QString, QString> &payload) {
        return ConsultProfile::fromPayload(payload).has_value();
    };
    // The yes or no of the person becomes the contract's answer string before it is recorded.
    neighbours.recordResumeAnswer = [&resumes](const QString &requestId, bool continued) {
        resumes.recordAnswer(requestId,
                             continued ? TallowinKit::CoordinationContract::continueAnswer
                                       : TallowinKit::CoordinationContract::declineAnswer);
    };
    return neighbours;
}

// An empty discussion gets the text for its scope and no help link. Otherwise the placeholder
// words itself, and the link appears only when rows are hidden and some were dropped for an
// unknown sender: Hidden with 3 drops has it, Hidden with 0 does not.
FeedPlaceholderView feedPlaceholderView(const FeedPlaceholder &placeholder, bool objectScope)
{
    if (placeholder.kind == FeedPlaceholder::Kind::NothingYet)
        return {objectScope ? objectFeedEmptyText : conversationFeedEmptyText, false};
    return {placeholder.emptyStateText(),
            placeholder.kind == FeedPlaceholder::Kind::Hidden && placeholder.unknownDrops > 0};
}

// Picks the agent a reply caption names, whether it was seen at work on the message, and its live
// state. Stages about one agent carry its id in stage.value; the sending and delivery stages
// choose among the responders. Other stages give an empty reading.
ReplyArcReading replyArcReading(const ReplyArcState &arc, const QList<DiscussionAgent> &agents,
                                const AgentLiveStateSources &states,
                                const MessageDeliveryRegistry &deliveries, const QDateTime &now)
{
    // The pointer leads into `agents` and is good only as long as that list; null means that the
    // roster does not list the id.
    const auto agentOf = [&agents](const QString &agentId) -> const DiscussionAgent * {
        const QString wanted = canonicalAgentID(agentId);
        for (const DiscussionAgent &agent : agents) {
            if (canonicalAgentID(agent.agentId) == wanted)
                return &agent;
        }
        return nullptr;
    };
    const auto nameOf = [&agentOf](const QString &agentId) {
        const DiscussionAgent *agent = agentOf(agentId);
        return agent ? agent->displayName : QString();
    };
    // The one state of an agent the caption names; none for one the roster does not list.
    const auto stateOf = [&](const QString &agentId) -> std::optional<AgentLiveStateInputs> {
        const DiscussionAgent *agent = agentOf(agentId);
        if (!agent)
            return std::nullopt;
        return states.inputs(agent->agentId, agent->isOnline(), now);
    };
    // Seen taking the message up: working by its one state, on a turn seen running.
    const auto seenWorking = [&](const QString &agentId) {
        const DiscussionAgent *agent = agentOf(agentId);
        // An agent missing from the roster counts as online here, so its absence alone does not
        // rule it out. The live state can be Working from thinking alone, so a running and
        // observed turn is asked for as well.
        const AgentLiveStateInputs inputs
            = states.inputs(agentId, agent ? agent->isOnline() : true, now);
        return agentLiveState(inputs) == AgentLiveState::Working && inputs.isWorking
            && !inputs.isUnobserved;
    };
    using Kind = ReplyArcStage::Kind;
    switch (arc.stage.kind) {
    case Kind::Waking:
    case Kind::Held:
    case Kind::WaitingForTurn:
        return {nameOf(arc.stage.value), false, stateOf(arc.stage.value)};
    // The turn is over or went elsewhere for these stages, so the agent is named without a live
    // state.
    case Kind::Fallback:
    case Kind::Stopped:
    case Kind::TurnFailed:
        return {nameOf(arc.stage.value), false, std::nullopt};
    case Kind::Sent:
    case Kind::Delivering:
    case Kind::Delivered: {
        // The responders in a stable order: the one the caption names does not change by chance.
        QStringList responders = arc.responders.values();
        // Blank ids would sort to the front and be named first.
        responders.removeAll(QString());
        responders.sort();
        // Once delivered, a responder seen working with a recorded landing of this message comes
        // before the alphabetical first. With responders b and a, where only b is at work on it, b
        // is named as observed; if neither is, a is named as not observed.
        if (arc.stage.kind == Kind::Delivered) {
            for (const QString &responder : std::as_const(responders)) {
                const QString id = canonicalAgentID(responder);
                if (seenWorking(id) && deliveries.landing(arc.eventId, id))
                    return {nameOf(responder), true, stateOf(responder)};
            }
        }
        // first() needs a non-empty list.
        if (responders.isEmpty())
            return {};
        return {nameOf(responders.first()), false, stateOf(responders.first())};
    }
    default:
        return {};
    }
}

ConversationFeedPane::ConversationFeedPane(ConversationFeedServices services,
                                           DiscussionViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_model(&model)
    , m_toolbar(new DiscussionToolbar)
    , m_feed(new DiscussionFeedView(services.rows, services.typing, services.sleeper))
{
    // Toolbar and feed are created without a parent; adding them to this layout makes them
    // children of the pane.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(0);
    column->addWidget(m_toolbar);
    column->addWidget(m_feed, 1);
    connect(m_toolbar, &DiscussionToolbar::filtersChanged, this,
            [this](const DiscussionFilterState &filters) {
                // The filters are stored first, as refresh() reads m_filters. A search for older
                // messages still running counts matches by the old filters, so it is stopped.
                m_filters = filters;
                m_model->stopSearchingOlder();
                onFilters(filters);
                refresh();
            });
    // The callbacks hold the model's pointer, so the model must stay alive as long as the feed can
    // call them.
    DiscussionViewModel *owner = m_model;
    m_feed->setNewestPage([owner] { return owner->hasNewer(); },
                          [owner] { return owner->jumpToLatest(); });
    connect(m_model, &DiscussionViewModel::eventsChanged, this, &ConversationFeedPane::refresh);
    connect(m_model, &DiscussionViewModel::agentsChanged, this, &ConversationFeedPane::refresh);
    // Whether the filter has run over every message shows in the empty feed.
    connect(m_model, &DiscussionViewModel::hasOlderChanged, this, &ConversationFeedPane::refresh);
    connect(m_model, &DiscussionViewModel::searchingOlderChanged, this,
            &ConversationFeedPane::refresh);
    // The registries can change many times in a row, so from here on the redraw is queued instead
    // of run for each signal.
    connect(&services.thinking, &AgentThinkingRegistry::changed, this,
            &ConversationFeedPane::refreshSoon);
    connect(&services.typing.working, &AgentWorkingRegistry::changed, this,
            &ConversationFeedPane::refreshSoon);
    connect(&services.pauses, &AgentPauseRegistry::changed, this,
            &ConversationFeedPane::refreshSoon);
    connect(&services.wake, &AgentWakeRegistry::changed, this, &ConversationFeedPane::refreshSoon);
    connect(&services.attention, &AgentAttentionRegistry::changed, this,
            &ConversationFeedPane::refreshSoon);
    connect(&services.replyArcs, &ReplyArcRegistry::changed, this,
            &ConversationFeedPane::refreshSoon);
}

ConversationFeedPane::~ConversationFeedPane() = default;

// The way in for filters set from outside. It passes them on to the toolbar and does not itself
// call onFilters, which is for changes made on the toolbar; equal filters return early and leave a
// running search alone.
void ConversationFeedPane::setFilters(const DiscussionFilterState &filters)
{
    if (filters == m_filters)
        return;
    m_filters = filters;
    m_model->stopSearchingOlder();
    m_toolbar->setFilters(filters);
    refresh();
}

void ConversationFeedPane::searchOlder()
{
    // Filters, agents and user are copied at the start, so all pages of one search are counted by
    // the same rule even if the pane changes meanwhile.
    const DiscussionFilterState filters = m_filters;
    const AgentsByClientID agents = agentsByClientID(m_model->agents());
    const std::optional<QString> user = m_model->currentUserId();
    // The search can end after the feed is gone, so the pointer is tested before scrolling.
    QPointer<DiscussionFeedView> feed(m_feed);
    QCoro::connect(m_model->searchOlder(
                       [filters, agents, user](const QList<TallowinKit::CoordinationEvent> &page) {
                           return filters.filter(page, agents, user).size();
                       }),
                   this, [feed](bool found) {
                       // The older matches stand at the top of the feed.
                       if (found && feed)
                           feed->scrollToTop();
                   });
}

// One lasting empty snapshot, so that code returning a snapshot by reference has something to
// refer to when there is no timeline.
const DiscussionTimelineSnapshot &ConversationFeedPane::noTimeline()
{
    static const DiscussionTimelineSnapshot none;
    return none;
}

// Bundles the addresses of the five registries an agent's live state is worked out from; they are
// read when a state is asked for, not here.
AgentLiveStateSources ConversationFeedPane::liveStates() const
{
    return {&m_services.typing.working, &m_services.thinking, &m_services.pauses, &m_services.wake,
            &m_services.attention};
}

// Three registry changes in one turn of the event loop give one redraw: the first sets the flag
// and queues the call, the other two return at once.
void ConversationFeedPane::refreshSoon()
{
    if (m_refreshDue)
        return;
    m_refreshDue = true;
    // Queued on the pane, so the call is dropped if the pane is destroyed first.
    QMetaObject::invokeMethod(this, &ConversationFeedPane::refreshIfStillDue, Qt::QueuedConnection);
}

void ConversationFeedPane::refreshIfStillDue()
{
    // A change of the model may have drawn everything since.
    if (m_refreshDue)
        refresh();
}

// Rebuilds everything the pane shows from the current model and registries. The rows go in before
// the placeholder and the typing agents, and built() is told last, once the rows are in the feed.
void ConversationFeedPane::refresh()
{
    // Cleared first, so a registry change raised during this redraw queues another one.
    m_refreshDue = false;
    // Read once, so all live states of this pass are judged at the same moment.
    const QDateTime now = m_services.typing.clock.now();
    const QString workspaceId = m_model->workspaceId();
    // A copy (its lists are shared, not copied): the screen's cache may rebuild meanwhile.
    const DiscussionTimelineSnapshot snapshot = timeline();
    m_toolbar->setSenderOptions(snapshot.senderOptions);

    DiscussionServicing &service = m_services.service;
    const ArtifactLoad load = [&service, workspaceId](QString objectId) {
        return artifactBytes(service, workspaceId, std::move(objectId));
    };
    DiscussionScrollFollowController *follow = &m_feed->follow();
    DiscussionViewModel *model = m_model;
    // The hooks are filled by position, so their order must follow the fields of FeedRowHooks.
    const FeedRowHooks hooks {
        onOpenObject,
        onOpenThread,
        onInspectScope,
        onResend,
        m_model->currentUserId(),
        [follow] { follow->holdPlace(); },
        [model](QString requestId, QString option, std::optional<QString> reason) {
            return model->decidePermissionWithOutcome(std::move(requestId), std::move(option),
                                                      std::move(reason));
        }};
    QList<FeedItem> items = feedItems(snapshot, m_model->rosterCoordinatorId(), load, hooks);
    const AgentLiveStateSources states = liveStates();
    // A sender's dot and presence line read its one state, as its participant row does.
    for (FeedItem &item : items) {
        DiscussionMessage &message = item.row.message;
        // Only a sender that is an agent and already has a presence is updated; the others keep
        // what the projection gave them.
        if (message.senderPresence && message.agentID)
            message.senderPresence = livePresence(
                *message.senderPresence,
                states.state(*message.agentID, message.senderPresence->isOnline, now));
    }
    // Reply captions belong to messages people wrote; a message without a recorded arc gets none.
    for (FeedItem &item : items) {
        if (item.permission || item.row.message.role != DiscussionRole::Human)
            continue;
        if (const std::optional<ReplyArcState> arc
            = m_services.replyArcs.arc(item.row.message.id)) {
            const ReplyArcReading reading
                = replyArcReading(*arc, m_model->agents(), states, m_services.rows.deliveries, now);
            item.arc = FeedItem::ArcCaption {arc->stage, reading.agentName, reading.observed,
                                             reading.agent};
        }
    }
    // Asked anew on each redraw, as the rows were just rebuilt without it.
    for (FeedItem &item : items) {
        if (!item.permission)
            item.row.resolution = resolution(item.row.message.id);
    }
    const int rowsBuilt = m_feed->setItems(items);
    // A filter run over the loaded messages only says so, and offers the older ones.
    const FeedPlaceholder placeholder
        = FeedPlaceholder::of(snapshot.drawnRows, snapshot.unknownSenderDrops,
                              m_model->events().size(), m_filters)
              .searchedLoadedOnly((m_model->hasOlder() || m_model->hasNewer())
                                  && !m_model->searchedEverything());
    const bool searching = m_model->searchingOlder();
    // Names all that the placeholder's button depends on. With the same key the widgets stay, so
    // the frequent redraws do not replace the button under the pointer; starting or ending a
    // search changes the key and brings the other title and enabled state.
    const QString key = placeholder.description()
        + (placeholder.loadedOnly ? QStringLiteral(" loadedOnly") : QString())
        + (searching ? QStringLiteral(" searching") : QString());
    if (key != m_placeholder) {
        m_placeholder = key;
        const FeedPlaceholderView shown = feedPlaceholderView(placeholder, objectScope);
        QWidget *extra = nullptr;
        // The offer to search older messages takes the one extra place before the help link does.
        if (placeholder.loadedOnly) {
            auto *search = new QPushButton(searching ? searchingOlderTitle : searchOlderTitle);
            search->setObjectName(QStringLiteral("chat.searchOlder"));
            search->setEnabled(!searching);
            connect(search, &QPushButton::clicked, this, &ConversationFeedPane::searchOlder);
            extra = search;
        } else if (shown.helpLink) {
            extra = m_services.typing.help.makeLink(HelpSurface::ChatPlaceholderHidden,
                                                    std::nullopt, nullptr);
        }
        m_feed->setPlaceholder(shown.text, extra);
    }
    built(snapshot, m_filters, rowsBuilt);

    // Agents of the conversation working by their one state (thinking about it, or on a turn
    // seen running) get a typing row; a paused, stopped or offline one, or one whose turn is no
    // longer seen, none.
    QList<DiscussionAgent> busy;
    // Uses the same `states` and `now` as the presence dots above, so an agent's typing row and
    // its dot agree within one redraw.
    for (const DiscussionAgent &agent : roster()) {
        if (states.state(agent.agentId, agent.isOnline(), now) == AgentLiveState::Working)
            busy.append(agent);
    }
    // Also called with an empty list, which takes away the rows of agents that have stopped.
    m_feed->setTypingAgents(busy, {});
}
