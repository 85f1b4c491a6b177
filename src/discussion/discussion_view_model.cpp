/*
 * Runs one conversation's feed: it loads the newest page of a scope, showing a cached transcript
 * first when there is one, extends the window backwards, searches older pages, and sends messages
 * and permission decisions. The window's ends are described by m_cursor, m_oldestSeq, m_hasOlder
 * and m_hasNewer, while m_seen holds the ids already taken in, so that overlapping reads do not
 * add an event twice. Each load raises m_generation, and feed reads that were waiting compare it
 * to drop replies meant for an earlier load.
 */
#include "discussion_view_model.h"

#include "feed_mentions.h"
#include "first_message_milestone.h"
#include "reply_arc_registry.h"
#include "transcript_cache.h"

#include "api/coordination_error_text.h"
#include "discussion/ports/human_send_ledger.h"

#include <QPointer>

using TallowinKit::CoordinationEvent;
using TallowinKit::EventListResult;

namespace {

const QString cancelStaffingText = QString::fromUtf8(
    "No staffing needed here — cancelling this plan. Don't assign anyone or create any cards; "
    "the board doesn't need staffing. Stand by until there's actual work.");

} // namespace

DiscussionViewModel::DiscussionViewModel(DiscussionServicing &service, ConversationContext context,
                                         QString workspaceId, SendScope scope,
                                         std::optional<QString> currentUserId, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_context(context)
    , m_workspaceId(std::move(workspaceId))
    , m_scope(std::move(scope))
    , m_currentUserId(std::move(currentUserId))
{
    deriveRosterCoordinator();
    // A report for a message already read here: the restart's "not answered", a carried
    // message's wait for the agent's turn.
    connect(&m_context.neighbours.replyArcs, &ReplyArcRegistry::markedEarly, this,
            [this](const QString &eventId) {
                // A message outside the window is ignored. The return right after the call
                // matters: the loop does not go on over m_events once other code has run.
                for (const CoordinationEvent &event : std::as_const(m_events)) {
                    if (event.id == eventId) {
                        beginMarkedReplyArcs({event});
                        return;
                    }
                }
            });
}

DiscussionViewModel::~DiscussionViewModel()
{
    if (m_pollTask)
        m_pollTask->cancel();
    m_pollWakes.cancelWait();
}

void DiscussionViewModel::setScope(SendScope scope)
{
    m_scope = std::move(scope);
    deriveRosterCoordinator();
    Q_EMIT rosterCoordinatorIdChanged();
}

void DiscussionViewModel::deriveRosterCoordinator()
{
    // A discussion without a coordinator gets none; it does not fall back on the workspace's.
    m_rosterCoordinatorId = m_scope.mode.kind() == DiscussionMode::Kind::Discussion
        ? m_scope.coordinatorAgentId
        : m_workspaceCoordinator.agentIdIfAny();
}

QCoro::Task<> DiscussionViewModel::load()
{
    setSending(false);
    m_searchedEverything = false;
    // Outdates the feed reads still waiting: a reply requested under generation 4 is dropped once
    // this load has made it 5.
    const qint64 generation = ++m_generation;
    m_cursor = 0;
    m_oldestSeq = 0;
    m_pagedOlderCount = 0;
    setHasNewer(false);
    m_followingTail = true;
    setHasOlder(false);
    m_seen.clear();

    // The first page is drawn once, with its senders: the roster as it is now goes first.
    syncAgentsFromRoster();
    syncRosterCoordinator();
    const QString key = transcriptScopeKey(m_workspaceId, m_scope.mode);
    // Ids and cursors are in place before setEvents emits, so a slot that asks for older events at
    // once works with this page's bounds.
    const auto showCached = [this](const DiscussionTranscriptCache::Entry &cached) {
        for (const CoordinationEvent &event : cached.events)
            m_seen.insert(event.id);
        m_cursor = cached.cursor;
        m_oldestSeq = cached.oldestSeq;
        setHasOlder(cached.hasOlder);
        setEvents(cached.events);
        setPhase(Phase::ready());
    };
    QPointer<DiscussionViewModel> self(this);
    if (const std::optional<DiscussionTranscriptCache::Entry> cached
        = m_context.transcripts.entry(key)) {
        // The stored page is a first view; the code goes on to fetch the newest page, which
        // replaces it and refreshes the cache.
        showCached(*cached);
    } else {
        // Events already on screen stay under the switching flag until the new page comes;
        // otherwise the feed is emptied and shows loading.
        if (m_phase.kind == Phase::Kind::Ready && !m_events.isEmpty()) {
            setSwitchingScope(true);
        } else {
            setEvents({});
            setPhase(Phase::loading());
        }
        // The warm-up is reading this very page: its reply is this screen's first page.
        if (m_context.transcripts.isFilling(key)) {
            // Built before the await: GCC 12 destroys a temporary made inside one twice.
            const SingleFlight::Body nothingMoreToRead = []() -> QCoro::Task<> { co_return; };
            co_await m_context.transcripts.fill(key, nothingMoreToRead);
            if (!self || generation != m_generation)
                co_return;
            if (const std::optional<DiscussionTranscriptCache::Entry> filled
                = m_context.transcripts.entry(key)) {
                showCached(*filled);
                observeMilestones(m_events);
                startPolling(generation);
                setSwitchingScope(false);
                co_return;
            }
        }
    }

    const APIResult<EventListResult> page = co_await fetchLatestPage();
    if (!self || generation != m_generation)
        co_return;
    if (!page) {
        if (page.error().kind() != APIError::Kind::Cancelled)
            setPhase(Phase::failed(coordinationErrorText(page.error())));
        setSwitchingScope(false);
        co_return;
    }
    // Taken from the page as received, before shaping, so an event that shaping leaves out would
    // still count as seen.
    for (const CoordinationEvent &event : page->events)
        m_seen.insert(event.id);
    ShapedPage shaped = shapeLatestPage(page.value(), m_scope.mode);
    m_cursor = shaped.cursor;
    m_oldestSeq = shaped.oldestSeq;
    setHasOlder(shaped.hasOlder);
    // Passed as a copy, because the same list is moved into the cache by the next statement.
    setEvents(shaped.events);
    m_context.transcripts.store(std::move(shaped.events), m_cursor, m_oldestSeq, m_hasOlder, key);
    // Read again because the roster may have changed during the wait, and observeMilestones judges
    // the events by m_agents.
    syncAgentsFromRoster();
    syncRosterCoordinator();
    beginMarkedReplyArcs(m_events);
    observeMilestones(m_events);
    setPhase(Phase::ready());
    startPolling(generation);
    setSwitchingScope(false);
}

void DiscussionViewModel::observeMilestones(const QList<CoordinationEvent> &events)
{
    const ConversationNeighbours &neighbours = m_context.neighbours;
    neighbours.observeAgentReply(events, m_agents, m_currentUserId);
    neighbours.observeArtifacts(events);
    m_context.firstMessage.observe(events, m_agents, m_currentUserId);
}

QCoro::Task<> DiscussionViewModel::jumpToLatest()
{
    if (!m_hasNewer)
        co_return;
    const qint64 generation = m_generation;
    QPointer<DiscussionViewModel> self(this);
    const APIResult<EventListResult> page = co_await fetchLatestPage();
    // A failed read leaves the window and m_hasNewer untouched; searchOlder reads that flag to
    // tell whether the jump worked.
    if (!self || !page || generation != m_generation)
        co_return;
    // Cleared and not added to: the window shrinks to the newest page, and older events read again
    // by loadOlderPage would otherwise be taken for duplicates and left out.
    m_seen.clear();
    for (const CoordinationEvent &event : page->events)
        m_seen.insert(event.id);
    ShapedPage shaped = shapeLatestPage(page.value(), m_scope.mode);
    m_cursor = shaped.cursor;
    m_oldestSeq = shaped.oldestSeq;
    setHasOlder(shaped.hasOlder);
    setEvents(std::move(shaped.events));
    beginMarkedReplyArcs(m_events);
    m_pagedOlderCount = 0;
    setHasNewer(false);
}

QCoro::Task<std::optional<QString>> DiscussionViewModel::loadOlder()
{
    QPointer<DiscussionViewModel> self(this);
    const std::optional<OlderPage> page = co_await loadOlderPage();
    if (!self || !page)
        co_return std::nullopt;
    co_return page->anchor;
}

QCoro::Task<std::optional<DiscussionViewModel::OlderPage>> DiscussionViewModel::loadOlderPage()
{
    // m_loadingOlder admits one older read at a time; a second call returns none at once and does
    // not wait. m_oldestSeq is zero after load has reset it and before a page sets it.
    if (!m_hasOlder || m_loadingOlder || m_oldestSeq <= 0)
        co_return std::nullopt;
    const qint64 generation = m_generation;
    const std::optional<QString> anchor
        = m_events.isEmpty() ? std::nullopt : std::optional<QString>(m_events.first().id);
    setLoadingOlder(true);
    QPointer<DiscussionViewModel> self(this);
    const APIResult<EventListResult> page = co_await m_service.fetchEvents(
        m_workspaceId, m_scope.mode, EventPagePosition::before(m_oldestSeq, olderPageSize));
    if (!self)
        co_return std::nullopt;
    // The flag must be released on this path too, or no older page could be loaded again.
    if (!page || generation != m_generation) {
        setLoadingOlder(false);
        co_return std::nullopt;
    }
    QList<CoordinationEvent> fresh;
    for (const CoordinationEvent &event : page->events) {
        if (!m_seen.contains(event.id))
            fresh.append(event);
    }
    setHasOlder(page->has_older.value_or(false));
    // Moves back even when the whole page was duplicates, so the next read asks further back and
    // not for the same page. Without a cursor in the reply it stays put.
    if (page->oldest_cursor)
        m_oldestSeq = *page->oldest_cursor;
    if (!fresh.isEmpty()) {
        for (const CoordinationEvent &event : std::as_const(fresh))
            m_seen.insert(event.id);
        if (m_scope.mode.kind() == DiscussionMode::Kind::Workspace)
            fresh.removeIf(staysOutOfLobby);
        // Counts what enters the window: of 10 events with 2 seen before and 3 kept out of the
        // lobby, 5 are added. The 3 were marked seen above, so they are not taken up later.
        m_pagedOlderCount += int(fresh.size());
        setEvents(fresh + m_events);
        beginMarkedReplyArcs(fresh);
        trimNewest();
    }
    setLoadingOlder(false);
    // An empty list of fresh events is still a success: searchOlder goes on to the next page,
    // whereas none ends its loop.
    co_return OlderPage {anchor, fresh};
}

QCoro::Task<bool> DiscussionViewModel::searchOlder(SearchMatches matches)
{
    if (m_searchingOlder || (!m_hasOlder && !m_hasNewer))
        co_return false;
    const qint64 generation = m_generation;
    // The number identifies this search. Once stopSearchingOlder or a later search raises it, this
    // loop ends after the page in flight and leaves the flags alone.
    const int run = ++m_searchRun;
    setSearchingOlder(true);
    QPointer<DiscussionViewModel> self(this);
    bool found = false;
    // A window that stops short of the newest end starts again from there: what lies between is
    // searched on the way back.
    if (m_hasNewer) {
        co_await jumpToLatest();
        if (!self)
            co_return false;
        // After a failed jump m_hasNewer is still true, so nothing is matched, the loop below is
        // skipped and the search does not count as complete.
        found = !m_hasNewer && matches(m_events) > 0;
    }
    const bool fromTheNewest = !m_hasNewer;
    // Each page waits for the last: a wait on one already loading starts nothing.
    while (!found && fromTheNewest && m_hasOlder && run == m_searchRun
           && generation == m_generation) {
        const std::optional<OlderPage> page = co_await loadOlderPage();
        if (!self)
            co_return false;
        // None here means the page could not be read, for instance because another older read is
        // running; repeating the call at once could spin without progress.
        if (!page)
            break;
        found = matches(page->fresh) > 0;
    }
    if (run == m_searchRun) {
        // Set when the walk from the newest end reached the oldest one without a match. A walk
        // broken off by a failed page leaves m_hasOlder true and so does not qualify.
        m_searchedEverything = !found && fromTheNewest && !m_hasOlder && generation == m_generation;
        setSearchingOlder(false);
    }
    co_return found;
}

void DiscussionViewModel::stopSearchingOlder()
{
    // Outdates the running loop, whose closing block is then skipped; hence the flags are settled
    // here.
    ++m_searchRun;
    m_searchedEverything = false;
    setSearchingOlder(false);
}

QCoro::Task<bool> DiscussionViewModel::send(QString text, QStringList mentions,
                                            QList<ArtifactRef> attachments,
                                            std::optional<DecisionAnswer> decisionAnswer,
                                            std::optional<StaffingAnswerInput> staffingAnswer)
{
    const QString trimmed = text.trimmed();
    if ((trimmed.isEmpty() && attachments.isEmpty()) || m_sending)
        co_return false;
    setSending(true);

    const ConversationNeighbours &neighbours = m_context.neighbours;
    const bool overridesResolved = neighbours.roomOverridesResolved();
    const QStringList seated
        = m_scope.roomID ? neighbours.roomAgentIds(m_scope.roomID) : QStringList();
    const QStringList finalMentions = messageMentions(mentions, m_scope, m_workspaceCoordinator,
                                                      overridesResolved, m_agents, seated);
    const qint64 generation = m_generation;
    const QJsonObject body
        = messageBody(trimmed, finalMentions, attachments, m_scope, decisionAnswer, staffingAnswer);

    QPointer<DiscussionViewModel> self(this);
    // Both references are taken before the wait because the ledger is written even when the model
    // has gone by then; what they refer to must therefore outlive the model.
    HumanSendLedger &ledger = neighbours.sendLedger;
    TallowinKit::Clock &clock = m_context.clock;
    // A failed post sent again with the same body goes under its first key.
    const QString key = m_unsent.keyFor(body, m_cursor);
    const APIResult<CoordinationEvent> posted
        = co_await m_service.postEvent(m_workspaceId, body, key);
    if (!posted) {
        if (self)
            setSending(false);
        co_return false;
    }
    const CoordinationEvent created = posted.value();
    if (self)
        m_unsent.taken(body);
    // Recorded ahead of the checks below: the message exists on the server whether or not this
    // model or its scope is still in use.
    ledger.record(created.id, created.subject_object_id, finalMentions, clock.now());
    if (!self)
        co_return true;
    // The feed was reloaded during the post, so the event is not added to the new window; the
    // answer is still true because the message was posted.
    if (generation != m_generation) {
        setSending(false);
        co_return true;
    }
    // Delivery starts before the feed redraws with the new message, so the redraw never holds
    // the agent's keystroke.
    m_context.neighbours.humanMessagePostedHook(created);
    // When the window stops short of the newest events, appending would leave a gap before the new
    // message, so the newest page is read instead.
    if (m_hasNewer) {
        co_await jumpToLatest();
        if (!self)
            co_return true;
    } else if (!m_seen.contains(created.id)) {
        m_seen.insert(created.id);
        // The cursor does not move back: at 120 a created seq of 118 leaves 120, and 121 makes it
        // 121.
        m_cursor = std::max(m_cursor, created.seq);
        setEvents(m_events + QList<CoordinationEvent> {created});
        trimWindow(false);
    }
    // The two group names are left out in any letter case: "All", "human" and "agent-1" leave just
    // "agent-1".
    QSet<QString> recipients;
    for (const QString &mention : finalMentions) {
        if (mention.compare(QLatin1String("all"), Qt::CaseInsensitive) != 0
            && mention.compare(QLatin1String("human"), Qt::CaseInsensitive) != 0)
            recipients.insert(mention);
    }
    // With no agent in the workspace nobody could answer: no arc, so no "needs you" either.
    if (!m_agents.isEmpty())
        m_context.neighbours.replyArcs.begin(
            created.id, created.subject_object_id.value_or(QString()), created.seq, recipients);
    markRecipientsThinking(finalMentions);
    m_context.firstMessage.markSent(m_workspaceId, created.seq);
    setSending(false);
    co_return true;
}

QCoro::Task<bool> DiscussionViewModel::cancelStaffingPlan(ParsedStaffingPlan plan)
{
    // The cancellation is an ordinary message carrying a structured answer. It goes through send,
    // so it returns false while another send is running.
    StaffingAnswerInput answer {plan.planId, unassignedStaffing(plan)};
    const QStringList mentions {plan.agentId};
    const bool sent
        = co_await send(cancelStaffingText, mentions, QList<ArtifactRef>(), std::nullopt, answer);
    co_return sent;
}

QCoro::Task<APIResult<ArtifactRef>>
DiscussionViewModel::uploadAttachment(QByteArray data, QString filename, QString mimeType)
{
    co_return co_await m_service.uploadAttachment(m_workspaceId, std::move(data),
                                                  std::move(filename), std::move(mimeType));
}

QCoro::Task<PermissionDecisionResult>
DiscussionViewModel::decidePermissionWithOutcome(QString requestId, QString decision,
                                                 std::optional<QString> reason)
{
    QPointer<DiscussionViewModel> self(this);
    // Copied first, since requestId is moved into the call and the hook needs the id afterwards.
    const QString id = requestId;
    PermissionDecisionResult result = co_await m_service.decidePermission(
        m_workspaceId, std::move(requestId), std::move(decision), std::move(reason));
    // Only a decision the server recorded goes on to delivery: an expired or already settled
    // request was not decided here.
    if (self && result.outcome == PermissionDecisionOutcome::Recorded)
        m_context.neighbours.permissionDecidedHook(id);
    co_return result;
}

QCoro::Task<bool> DiscussionViewModel::decidePermission(QString requestId, QString decision,
                                                        std::optional<QString> reason)
{
    const PermissionDecisionResult result = co_await decidePermissionWithOutcome(
        std::move(requestId), std::move(decision), std::move(reason));
    co_return result.isSettled();
}

const QList<DiscussionAgent> &DiscussionViewModel::mentionableAgents()
{
    // Rebuilt when either version differs: a list built for (7, 2) is reused until setEvents makes
    // the key (8, 2). The returned reference points into the cache, so it must not be kept across
    // a call that rebuilds it.
    const std::pair<qint64, qint64> key {m_eventsVersion, m_agentsVersion};
    if (!m_mentionableCache || m_mentionableCache->first != key)
        m_mentionableCache.emplace(key,
                                   buildMentionableAgents(m_agents, m_events, m_currentUserId));
    return m_mentionableCache->second;
}

void DiscussionViewModel::syncAgentsFromRoster()
{
    const QList<DiscussionAgent> roster = m_context.roster.agents();
    if (roster == m_agents)
        return;
    m_agents = roster;
    // Raised before the signal, so a slot calling mentionableAgents gets a list built from the new
    // roster.
    ++m_agentsVersion;
    Q_EMIT agentsChanged();
    bool changed = false;
    for (const DiscussionAgent &agent : roster) {
        const QString key = canonicalClientID(agent.agentId);
        // Names are added or replaced here, not removed, so an agent that left the roster keeps
        // its last known name. Its leaving raises m_agentsVersion but not
        // m_knownAgentNamesVersion.
        const auto found = m_knownAgentNames.constFind(key);
        if (found != m_knownAgentNames.cend() && *found == agent.displayName)
            continue;
        m_knownAgentNames.insert(key, agent.displayName);
        changed = true;
    }
    if (changed)
        ++m_knownAgentNamesVersion;
}

void DiscussionViewModel::syncRosterCoordinator()
{
    m_workspaceCoordinator = m_context.roster.coordinator();
    deriveRosterCoordinator();
    Q_EMIT rosterCoordinatorIdChanged();
}

SenderDirectory DiscussionViewModel::senderDirectory() const
{
    SenderDirectory directory;
    directory.agents = agentsByClientID(m_agents);
    directory.currentUserId = m_currentUserId;
    directory.retiredNames = m_context.neighbours.retiredNames();
    // Claims and stamps are passed as pointers to the neighbours' own objects, so the directory
    // must not be used after those are gone.
    directory.claims = &m_context.neighbours.claims;
    directory.hostedStamps = &m_context.neighbours.hostedStamps;
    return directory;
}

template<typename Value>
void DiscussionViewModel::assign(Value &field, Value value, void (DiscussionViewModel::*changed)())
{
    // An equal value emits nothing, so callers can set a state without first checking it. The
    // field is stored before the signal, and slots read the new value.
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT(this->*changed)();
}

void DiscussionViewModel::setPhase(Phase phase)
{
    assign(m_phase, std::move(phase), &DiscussionViewModel::phaseChanged);
}

void DiscussionViewModel::setEvents(QList<CoordinationEvent> events)
{
    // Unlike assign, this replaces the list and emits even when it is equal, and the raised
    // version retires the cached mentionable agents.
    m_events = std::move(events);
    ++m_eventsVersion;
    QStringList taken;
    if (!m_unsent.isEmpty()) {
        for (const CoordinationEvent &event : std::as_const(m_events)) {
            if (const std::optional<QString> text = m_unsent.takenIn(event))
                taken << *text;
        }
    }
    // A slot of either signal may delete the model, so it is checked before each further one. The
    // texts were gathered into a local list beforehand, which keeps the loop off the members.
    QPointer<DiscussionViewModel> self(this);
    Q_EMIT eventsChanged();
    for (const QString &text : std::as_const(taken)) {
        if (self)
            Q_EMIT unsentPostTaken(text);
    }
}

void DiscussionViewModel::setSending(bool sending)
{
    assign(m_sending, sending, &DiscussionViewModel::sendingChanged);
}

void DiscussionViewModel::setSearchingOlder(bool searching)
{
    assign(m_searchingOlder, searching, &DiscussionViewModel::searchingOlderChanged);
}

void DiscussionViewModel::setHasOlder(bool hasOlder)
{
    assign(m_hasOlder, hasOlder, &DiscussionViewModel::hasOlderChanged);
}

void DiscussionViewModel::setLoadingOlder(bool loading)
{
    assign(m_loadingOlder, loading, &DiscussionViewModel::loadingOlderChanged);
}

// A load clears this on the paths where it is still the current one; an outdated load leaves it to
// its successor.
void DiscussionViewModel::setSwitchingScope(bool switching)
{
    assign(m_switchingScope, switching, &DiscussionViewModel::switchingScopeChanged);
}

void DiscussionViewModel::setHasNewer(bool hasNewer)
{
    assign(m_hasNewer, hasNewer, &DiscussionViewModel::hasNewerChanged);
}
