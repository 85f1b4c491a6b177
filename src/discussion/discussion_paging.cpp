// The conversation model's event paging: the newest page, the poll loop with its realtime
// wake, the merge of newer events and both window trims.
#include "discussion_view_model.h"

#include "conversation_message.h"
#include "feed_filter.h"
#include "feed_mentions.h"
#include "first_message_milestone.h"
#include "reply_arc_registry.h"
#include "wake_notes.h"

#include "agents/agent_working_state.h"
#include "agents/live_state/agent_thinking_state.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/feed_window.h"

#include <QPointer>

using TallowinKit::CoordinationEvent;
using TallowinKit::EventListResult;
namespace Contract = TallowinKit::CoordinationContract;
namespace FeedWindow = TallowinKit::FeedWindow;

QCoro::Task<APIResult<EventListResult>> DiscussionViewModel::fetchLatestPage()
{
    co_return co_await m_service.fetchEvents(m_workspaceId, m_scope.mode,
                                             EventPagePosition::latest());
}

void DiscussionViewModel::startPolling(qint64 generation)
{
    // The old loop keeps its own token, so cancelling that token ends it even though m_pollTask is
    // about to point at a new one. Without this a restart would leave two loops polling.
    if (m_pollTask)
        m_pollTask->cancel();
    m_pollWakes.subscribe();
    m_pollTask = TallowinKit::Cancellation::create();
    // The task is not awaited: the loop runs on by itself, and the token is what stopPolling() has
    // to end it with.
    pollLoop(generation, m_pollTask);
}

void DiscussionViewModel::stopPolling()
{
    if (m_pollTask)
        m_pollTask->cancel();
    m_pollWakes.stop();
}

QCoro::Task<> DiscussionViewModel::pollLoop(qint64 generation,
                                            TallowinKit::CancellationToken cancellation)
{
    // The coroutine does not keep the model alive, so every use of a member after a wait goes
    // through this pointer.
    QPointer<DiscussionViewModel> self(this);
    co_await pollNewer(generation);
    while (self && !cancellation->isCancelled()) {
        QCoro::Task<bool> waiting = self->m_pollWakes.wait(pollInterval, cancellation);
        // A false result ends the loop, and so does a model destroyed during the wait. A stale
        // generation does not: pollNewer() just returns at once and the loop waits again until its
        // token is cancelled.
        if (!co_await std::move(waiting) || !self)
            co_return;
        co_await self->pollNewer(generation);
    }
}

QCoro::Task<> DiscussionViewModel::pollNewer(qint64 generation)
{
    // Checked here and again after the fetch, because the generation can change while the request
    // is under way and its page would then belong to an earlier state.
    if (generation != m_generation)
        co_return;
    syncAgentsFromRoster();
    syncRosterCoordinator();
    m_context.neighbours.replyArcs.sweep(m_context.clock.now());

    QPointer<DiscussionViewModel> self(this);
    const APIResult<EventListResult> page = co_await m_service.fetchEvents(
        m_workspaceId, m_scope.mode, EventPagePosition::after(m_cursor));
    // `self` is tested first since m_generation is a member. A failed page leaves m_cursor where
    // it was, so the next poll asks for the same range again.
    if (!self || !page || generation != m_generation)
        co_return;
    QList<CoordinationEvent> fresh;
    for (const CoordinationEvent &event : page->events) {
        if (!m_seen.contains(event.id))
            fresh.append(event);
    }
    m_cursor = page->next_cursor;
    // The window stops short of the newest end: the way back there loads these.
    if (m_hasNewer)
        co_return;
    // Ids are marked only past the return above. Events left out there stay out of m_seen, so it
    // never claims here that the window took in an event it skipped.
    for (const CoordinationEvent &event : std::as_const(fresh))
        m_seen.insert(event.id);
    // The lobby's filter runs after the ids are marked, so an event kept out of the lobby still
    // counts as seen and is skipped if it is delivered again.
    if (m_scope.mode.kind() == DiscussionMode::Kind::Workspace)
        fresh.removeIf(staysOutOfLobby);
    if (fresh.isEmpty())
        co_return;
    setEvents(m_events + fresh);
    trimWindow(false);
    // Arcs begin before replies are noted, so a question and its answer arriving in one page reach
    // the registry in that order. These steps work on `fresh`, not on m_events, and are unaffected
    // by the trim before them.
    beginReplyArcs(fresh);
    noteAgentReplies(fresh);
    m_context.neighbours.observeAgentReply(fresh, m_agents, m_currentUserId);
    m_context.firstMessage.observe(fresh, m_agents, m_currentUserId);
}

// Drops events from the old end. With `force` being over the cap is enough; otherwise
// FeedWindow::shouldTrim() decides, taking into account whether the reader follows the tail.
void DiscussionViewModel::trimWindow(bool force)
{
    const qsizetype limit = FeedWindow::retainedCap(m_pagedOlderCount);
    const qsizetype count = m_events.size();
    const bool trim = force ? count > limit : FeedWindow::shouldTrim(count, limit, m_followingTail);
    if (!trim)
        return;
    const OlderEventsTrim cut = olderEventsToTrim(m_events, limit, m_oldestSeq, m_hasOlder);
    // Forgotten ids can be accepted again when the reader pages back to them; left in m_seen they
    // would look like duplicates.
    for (const QString &id : cut.droppedIDs)
        m_seen.remove(id);
    m_oldestSeq = cut.oldestSeq;
    // The number of dropped ids is used as an offset, so they must stand for an unbroken run at
    // the front, one id per event: 3 ids out of 10 events keep indexes 3 to 9.
    setEvents(m_events.mid(cut.droppedIDs.size()));
    setHasOlder(cut.hasOlder);
}

// The counterpart of trimWindow() for the new end: with a cap of 100, a window of 130 loses its
// last 30 events. Setting hasNewer then makes pollNewer() stop appending, which would otherwise
// leave a hole between the kept events and the newest ones.
void DiscussionViewModel::trimNewest()
{
    const qsizetype keep = FeedWindow::retainedCap(m_pagedOlderCount);
    if (m_events.size() <= keep)
        return;
    for (const QString &id : newerEventIDsToTrim(m_events, keep))
        m_seen.remove(id);
    setEvents(m_events.first(keep));
    setHasNewer(true);
}

namespace {

// Begins the arc of a person's message this conversation did not send, its responders the
// agents it mentions.
void beginArcOfRead(ReplyArcRegistry &arcs, const CoordinationEvent &event)
{
    // "all" and "human" name no single agent and are left out in any letter case. A message that
    // mentions nobody else begins its arc with an empty set.
    QSet<QString> responders;
    for (const QString &mention : mentionIDs(event.payload)) {
        if (mention.compare(QLatin1String("all"), Qt::CaseInsensitive) != 0
            && mention.compare(QLatin1String("human"), Qt::CaseInsensitive) != 0)
            responders.insert(mention);
    }
    arcs.begin(event.id, event.subject_object_id.value_or(QString()), event.seq, responders);
}

} // namespace

void DiscussionViewModel::beginReplyArcs(const QList<CoordinationEvent> &merged)
{
    ReplyArcRegistry &arcs = m_context.neighbours.replyArcs;
    // With no agent in the workspace nobody could answer: no arc, so no "needs you" either.
    if (m_agents.isEmpty())
        return;
    const SenderDirectory directory = senderDirectory();
    for (const CoordinationEvent &event : merged) {
        if (senderName(event, directory).role == DiscussionRole::Human)
            beginArcOfRead(arcs, event);
    }
}

// Unlike beginReplyArcs(), this begins arcs only for messages the registry has marked early; other
// human messages in `read` get none.
void DiscussionViewModel::beginMarkedReplyArcs(const QList<CoordinationEvent> &read)
{
    ReplyArcRegistry &arcs = m_context.neighbours.replyArcs;
    std::optional<SenderDirectory> directory;
    for (const CoordinationEvent &event : read) {
        if (!arcs.isMarkedEarly(event.id))
            continue;
        // Built at the first marked event and then reused, so a page without one never pays for
        // it.
        if (!directory)
            directory = senderDirectory();
        if (senderName(event, *directory).role == DiscussionRole::Human)
            beginArcOfRead(arcs, event);
    }
}

void DiscussionViewModel::noteAgentReplies(const QList<CoordinationEvent> &merged)
{
    const ConversationNeighbours &neighbours = m_context.neighbours;
    const SenderDirectory directory = senderDirectory();
    const QDateTime now = m_context.clock.now();
    for (const CoordinationEvent &event : merged) {
        const DiscussionMessage message = DiscussionMessage::fromEvent(event, directory);
        if (message.role != DiscussionRole::Agent)
            continue;
        // A message without an agent id is credited to the event's source, and all three trackers
        // below get that same id.
        const QString agentId = message.agentID.value_or(event.source);
        neighbours.thinking.end(agentId);
        neighbours.working.retireByPublish(agentId, now);
        // A missing subject becomes an empty string, just as in beginArcOfRead(), so a message and
        // its reply without a subject are filed alike. Events other than chat are reported too,
        // told apart by the flags.
        neighbours.replyArcs.observeReply(event.subject_object_id.value_or(QString()), agentId,
                                          event.seq, isChatEventType(event.type),
                                          event.type == QLatin1String("agent.ack"), event.parent_id,
                                          isReadyAnnouncement(event));
    }
}

// First collects the agents that could answer, then matches the targets against them. With one
// online CLI agent and one offline, "all" marks only the online one, and naming the offline one
// marks nobody.
void DiscussionViewModel::markRecipientsThinking(const QStringList &targets)
{
    AgentThinkingState &thinking = m_context.neighbours.thinking;
    const auto &isProviderKind = m_context.neighbours.isProviderKind;
    QList<QString> candidates;
    for (const DiscussionAgent &agent : mentionableAgents()) {
        const QString id = agent.agentId.trimmed().toLower();
        // An agent without a kind has to be dropped here, as the kind is dereferenced just below.
        if (id == Contract::allAddressee || id == Contract::humanRole || !agent.kind
            || !agent.isOnline())
            continue;
        const QString kind = agent.kind->trimmed().toLower();
        if (Contract::isCLIAgentKind(kind) || isProviderKind(kind)
            || Contract::isServerHostedKind(kind))
            candidates.append(canonicalAgentID(agent.agentId));
    }
    for (const QString &target : targets) {
        if (target.toLower() == Contract::allAddressee) {
            for (const QString &candidate : std::as_const(candidates)) {
                if (!candidate.isEmpty() && candidate != Contract::allAddressee
                    && candidate != Contract::humanRole)
                    thinking.begin(candidate);
            }
        } else if (candidates.contains(canonicalAgentID(target))) {
            thinking.begin(target);
        }
    }
}
