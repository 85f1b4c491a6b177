/*
 * Builds what a dispatched agent is told about its room, and the longer context given to the
 * room's coordinator. roomBrief finds the agent's stored session, reads decisions and messages
 * past what that session has seen, then stores the raised marks and returns the text. The board
 * side is split in two: refreshBoardIfStale and cacheBoard fill a snapshot cache, and
 * coordinatorContext reads that cache without waiting. The coroutines take their arguments by
 * value and hold a QPointer to the object, which may be destroyed while they are suspended, so
 * members are touched after an await once that pointer has been checked.
 */
#include "room_brief_sessions.h"

#include "coordination/delivery/coordinator_prompt_texts.h"
#include "coordination/delivery/event_payload.h"
#include "coordination/delivery/room_brief.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/room_open_questions.h"
#include "coordination/supervision/coordinator_briefing_texts.h"
#include "coordination/supervision/coordinator_directory.h"
#include "discussion/decision_asks.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

using TallowinKit::CoordinationEvent;

namespace {

// Text of nothing but white space counts as none, so callers can rely on value_or for their
// fallback.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// The scope open asks are looked up by: " abc " gives "abc", while a missing or blank subject
// gives "__general__".
QString subjectScope(const CoordinationEvent &event)
{
    return trimmedOrNone(event.subject_object_id).value_or(QStringLiteral("__general__"));
}

// The pattern is anchored at both ends, so "obj_" followed by a UUID matches, but the same id with
// a suffix does not. Surrounding white space is ignored.
bool isObjectRoom(const std::optional<QString> &scope)
{
    static const QRegularExpression objectId(
        QStringLiteral("^obj_[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-"
                       "[0-9a-fA-F]{12}$"));
    return scope && objectId.match(scope->trimmed()).hasMatch();
}

} // namespace

// The lambdas capture nothing, so their coroutines do not depend on how long the lambda objects
// live.
RoomBriefSessions::WorkspaceReads RoomBriefSessions::WorkspaceReads::none()
{
    return {[](QString, QString, std::optional<qint64>) -> QCoro::Task<std::optional<Events>> {
                co_return std::nullopt;
            },
            [](QString, QString) -> QCoro::Task<std::optional<QList<DecisionRecord>>> {
                co_return std::nullopt;
            },
            [](std::optional<QString>, int, std::optional<QString>)
                -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
}

RoomBriefSessions::Sources RoomBriefSessions::Sources::none()
{
    return {WorkspaceReads::none(),
            [](const QString &, const QDateTime &) { return QStringList(); },
            [](const QString &) { return std::optional<QString>(); },
            [](const TallowinKit::CoordinationEvent &) { return std::optional<QString>(); }};
}

RoomBriefSessions::RoomBriefSessions(QString workspaceId, Sources sources,
                                     CoordinatorDirectory &directory,
                                     const RoomOpenQuestions &questions,
                                     const ProviderRegistry &providers,
                                     const TallowinKit::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_workspaceId(std::move(workspaceId))
    , m_sources(std::move(sources))
    , m_directory(directory)
    , m_questions(questions)
    , m_providers(providers)
    , m_clock(clock)
{ }

// Scopes that are not object ids share one entry with the missing scope, so a listing cached for
// one of them replaces the previous one.
QString RoomBriefSessions::boardCacheKey(const std::optional<QString> &scope)
{
    return isObjectRoom(scope) ? scope->trimmed() : workspaceBoardKey;
}

// An agent has a separate session, and so separate marks, for each room it is briefed on. U+001F
// keeps the two parts apart in the joined key.
QString RoomBriefSessions::sessionKey(const QString &agentId, const CoordinationEvent &event,
                                      const std::optional<QString> &briefRoom)
{
    return canonicalAgentID(agentId) + QChar(0x1F) + briefRoom.value_or(subjectScope(event));
}

bool RoomBriefSessions::isBoundToTeam(const std::optional<QString> &roomScope) const
{
    return roomScope && m_directory.collaborators().recipes.teamByRoom().contains(*roomScope);
}

// A room scope alone is not enough: the event's payload must name a room, or a team must be
// deployed to the scope. Otherwise roomBrief reads no decisions or messages and tells what is
// being waited on.
std::optional<QString> RoomBriefSessions::briefRoom(const CoordinationEvent &event,
                                                    const std::optional<QString> &roomScope) const
{
    if (!roomScope)
        return std::nullopt;
    if (payloadRoomID(event) || isBoundToTeam(roomScope))
        return roomScope;
    return std::nullopt;
}

QCoro::Task<QString> RoomBriefSessions::roomBrief(CoordinationEvent event, QString agentId,
                                                  QSet<QString> covers,
                                                  std::optional<QString> roomScope)
{
    QPointer<RoomBriefSessions> self(this);
    const QDateTime now = m_clock.now();
    const QString agent = canonicalAgentID(agentId);
    const std::optional<QString> room = briefRoom(event, roomScope);
    const QString key = sessionKey(agent, event, room);
    const std::optional<QString> runtime = m_sources.runtimeID(agent);

    // A restarted pane starts a new session; an agent without a pane keeps its own.
    BriefSession session;
    bool isFirstBrief = true;
    // The stored session is dropped when a live runtime is known and differs from the stored one.
    // Stored "r1" with runtime "r2" starts afresh; stored "r1" with no runtime carries on. A
    // session stored without a runtime also starts afresh once a pane exists.
    if (const auto stored = m_sessions.constFind(key);
        stored != m_sessions.constEnd() && !(runtime && stored->runtimeID != runtime)) {
        // A copy, because the awaits below let other calls change the hash, which would invalidate
        // the iterator.
        session = *stored;
        isFirstBrief = false;
    } else {
        session.runtimeID = runtime;
    }

    const QStringList waitingOn = m_sources.outstanding(subjectScope(event), now);
    QStringList decisionLines;
    QStringList messageLines;
    int omitted = 0;
    // The mark never moves back: with 40 stored, a late event with seq 37 leaves it at 40.
    const auto raise = [&session, &event] {
        session.highWater = std::max(session.highWater.value_or(event.seq), event.seq);
    };
    if (!room) {
        raise();
    } else {
        if (const std::optional<QList<DecisionRecord>> decisions
            = co_await cachedDecisions(*room, now)) {
            if (!self)
                co_return QString();
            // The decisions mark moves on after a successful read; if the read yields nothing, it
            // keeps its value for the next brief.
            const BriefDecisions shown
                = selectBriefDecisions(*decisions, isFirstBrief, session.decisionsThrough, 5);
            for (const DecisionRecord &decision : shown.decisions)
                decisionLines << decision.title;
            session.decisionsThrough = shown.highWater;
        }
        // Needed again here because the check above is skipped when the decisions read returned
        // none.
        if (!self)
            co_return QString();
        // A first brief sets no lower bound, while later ones ask for what came after the
        // session's mark.
        const std::optional<Events> events = co_await m_sources.workspace.roomEvents(
            m_workspaceId, *room, isFirstBrief ? std::nullopt : session.highWater);
        if (!self)
            co_return QString();
        if (events) {
            // The selection is given the triggering event's seq, the agent and the covered events,
            // so it can tell apart what the agent already has.
            const BriefEvents shown
                = selectBriefEvents(*events, session.highWater, event.seq, agent, covers, 12);
            omitted = shown.omitted;
            for (const CoordinationEvent &shownEvent : shown.events) {
                // An event without text adds no line, and it is not added to the omitted count
                // either.
                if (const std::optional<QString> line = m_sources.threadLine(shownEvent))
                    messageLines << *line;
            }
            // Raised after a successful read alone. When the read fails the mark stays, so the
            // next brief asks for the same messages again.
            raise();
        }
    }
    // Stored even when a read failed, so the next brief in this session is no longer a first one.
    m_sessions.insert(key, session);
    co_return roomBriefText({isFirstBrief, messageLines, omitted, waitingOn, decisionLines});
}

QCoro::Task<std::optional<QList<DecisionRecord>>> RoomBriefSessions::cachedDecisions(QString room,
                                                                                     QDateTime now)
{
    const auto cached = m_decisionsByRoom.constFind(room);
    const bool hasCached = cached != m_decisionsByRoom.constEnd();
    // Age is counted in whole seconds: an entry 299 seconds old is served, one of 300 is read
    // again.
    if (hasCached && cached->second.secsTo(now) < std::chrono::seconds(decisionsTTL).count())
        co_return cached->first;
    // Copied out before the await, since the iterator may not survive it.
    std::optional<QList<DecisionRecord>> fallback;
    if (hasCached)
        fallback = cached->first;
    QPointer<RoomBriefSessions> self(this);
    const std::optional<QList<DecisionRecord>> read
        = co_await m_sources.workspace.decisions(m_workspaceId, room);
    // A failed read falls back to the expired list, if there is one. Its time is not renewed, so
    // the next call tries the server again.
    if (!read)
        co_return fallback;
    if (self)
        m_decisionsByRoom.insert(room, {*read, now});
    co_return read;
}

void RoomBriefSessions::cacheBoard(const std::optional<QString> &scope,
                                   const QString &listTasksJson)
{
    const std::optional<BoardGranularity::Stats> stats
        = BoardGranularity::parseStats(listTasksJson);
    // Both the stats and the task ids must parse before anything is replaced; a malformed reply
    // leaves the earlier snapshot in place.
    if (!stats)
        return;
    const std::optional<BoardScope::TaskIDs> ids = BoardScope::parseTaskIDs(listTasksJson, 50);
    if (!ids)
        return;
    // Items are optional: if they do not parse, the snapshot is still stored with an empty list.
    const QList<BoardScope::BoardItem> items
        = BoardScope::parseItems(listTasksJson, 50).value_or(QList<BoardScope::BoardItem>());
    m_boardStats.insert(
        boardCacheKey(scope),
        BoardScope::CacheEntry {*stats, ids->ids, ids->truncated, items, m_clock.now()});
    // Task ids are recorded for scopes the index already has a status for, and not for others.
    if (RoomBoardIndex &index = m_directory.collaborators().boardIndex;
        scope && index.status(*scope))
        index.recordTasks(ids->ids.values(), *scope);
}

QCoro::Task<> RoomBriefSessions::refreshBoardIfStale(std::optional<QString> scope)
{
    const auto entry = m_boardStats.constFind(boardCacheKey(scope));
    // A snapshot under 30 seconds old is kept, which spares a listing on every dispatch in a busy
    // room.
    if (entry != m_boardStats.constEnd()
        && entry->fetchedAt.secsTo(m_clock.now())
            < std::chrono::seconds(boardStatsCacheTTL).count())
        co_return;
    QPointer<RoomBriefSessions> self(this);
    const std::optional<QString> listed
        = co_await m_sources.workspace.listTasks(std::nullopt, 50, scope);
    // After a failed listing the old snapshot keeps its old fetch time, so the next call tries
    // again.
    if (self && listed)
        cacheBoard(scope, *listed);
}

// Does no reading of its own: the board parts are as fresh as the last cacheBoard for this key.
QString RoomBriefSessions::coordinatorContext(const CoordinationEvent &event,
                                              const std::optional<QString> &roomScope) const
{
    const std::optional<CoordinatorInfo> coordinator = m_directory.coordinator(roomScope);
    if (!coordinator)
        return {};
    const QDateTime now = m_clock.now();
    QList<DiscussionAgent> team;
    // Roster entries without a kind are left out, and so count neither as teammates nor as holders
    // of a role.
    for (const DiscussionAgent &agent :
         rosterOfTeam(m_directory.lastRoster(), m_directory.teamAgentIDs(event))) {
        if (agent.kind)
            team << agent;
    }

    // Same test as briefRoom, except that a room named in the payload counts even without a room
    // scope.
    std::optional<QString> workPackage = payloadRoomID(event);
    if (!workPackage && isBoundToTeam(roomScope))
        workPackage = roomScope;
    std::optional<BoardScope::CacheEntry> snapshot;
    if (workPackage) {
        if (const auto found = m_boardStats.constFind(boardCacheKey(roomScope));
            found != m_boardStats.constEnd())
            snapshot = *found;
    }

    CoordinatorPreambleInput input;
    input.discussionName = coordinator->name;
    input.goal = coordinator->purpose;
    input.offlineTeammates = offlineTeammates(team);
    // A role counts as held whether its agent is online or not. The missing ones are sorted so the
    // text does not depend on the order of the required roles.
    QSet<QString> held;
    for (const DiscussionAgent &agent : std::as_const(team)) {
        for (const QString &role : agent.roles.value_or(QStringList()))
            held.insert(role);
    }
    for (const QString &role : requiredTeamRoles()) {
        if (!held.contains(role))
            input.missingRoles << role;
    }
    input.missingRoles.sort();
    // The first online teammate in roster order with the planning role, other than the coordinator
    // itself.
    for (const DiscussionAgent &agent : std::as_const(team)) {
        if (agent.isOnline() && canonicalAgentID(agent.agentId) != coordinator->agentID
            && agent.roles.value_or(QStringList()).contains(QStringLiteral("planning"))) {
            input.plannerName = agent.displayName;
            break;
        }
    }
    input.boardId = workPackage;
    // An unknown board is not called empty: this needs a snapshot whose held count is 0.
    input.boardIsEmpty = workPackage && snapshot && snapshot->stats.held == 0;
    const SeatReading &recipes = m_directory.collaborators().recipes;
    input.cast = CoordinatorBriefing::teamCast(team, coordinator->agentID, recipes, m_providers);
    if (roomScope) {
        if (const std::optional<DeployedTeam> deployed = recipes.deployedTeam(*roomScope))
            input.teamName = deployed->name;
    }
    if (workPackage)
        input.pendingQuestion = m_questions.question(workPackage);
    // When the event answers a decision ask, the answered question is found by the request id it
    // carries.
    if (const std::optional<DecisionAnswer> answer = DecisionAnswer::fromEvent(event))
        input.answeredQuestion = m_questions.answer(answer->requestId);

    QString text = coordinatorPreamble(input);
    // Without both a room and a scope the preamble stands alone, with no board text after it.
    if (!workPackage || !roomScope)
        return text;
    const bool objectRoom = isObjectRoom(roomScope);
    // Called even without a snapshot, so the readout itself decides what to say about a board not
    // yet read.
    if (const std::optional<QString> readout = BoardGranularity::readout(
            snapshot ? std::optional(snapshot->stats) : std::nullopt,
            snapshot ? std::optional(snapshot->fetchedAt) : std::nullopt, now, objectRoom))
        text += *readout;
    if (const std::optional<QString> board = BoardScope::roomBoardText(
            snapshot ? std::optional(snapshot->items) : std::nullopt,
            objectRoom ? std::optional(coordinator->name) : std::nullopt,
            snapshot ? snapshot->stats.done : 0, snapshot ? snapshot->truncated : false, 12))
        text += *board;
    return text;
}
