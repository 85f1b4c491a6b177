/*
 * Carries out debug requests against the selected workspace: posting messages, consulting experts,
 * reporting and switching rooms and teams, and publishing pages. Requests that name a place go
 * through resolveDiscussion, which yields a scope or a refusal text, and the posts are built from
 * that scope. Live state such as the roster, the workspace and the consult service comes through
 * the `reads` callbacks and can change while a coroutine is suspended. The room and team
 * selections are shared with the rest of the program through m_rooms and m_recipes, so changing
 * them here changes them there. The injector must outlive its running tasks.
 */
#include "diagnostics/debug_mirror/workspace_debug_injector.h"

#include "api/api_client.h"
#include "api/artifact_ref.h"
#include "api/coordination_error_text.h"
#include "coordination/responders/expert_consult_service.h"
#include "coordination/supervision/consult_profile.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_thread_service.h"
#include "discussion/feed_mentions.h"
#include "discussion/page_send_stamp.h"
#include "foundation/agent_id.h"
#include "realtime/subscription_servicing.h"
#include "rooms/board/room_board_lanes.h"
#include "rooms/rooms_nav.h"
#include "rooms/work_packages_service.h"
#include "tallowin_kit/url_encoding.h"
#include "teams/recipe_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>

Q_LOGGING_CATEGORY(lcIntake, "com.tallowin.desktop.intake")

namespace {

const QString unknownAgentTemplate
    = QStringLiteral("Unknown agent \"%1\". Call GET /agents for valid ids.");
const QString noCoordinatorText
    = QStringLiteral("No coordinator set for this scope. Set a discussion or workspace "
                     "coordinator, or post as a specific agent instead.");
const QString notSignedInText = QStringLiteral("Dizuri is not signed in to a workspace yet.");

DebugInjectResult refused(const QString &error)
{
    return DebugInjectResult {.ok = false, .error = error};
}

// Spaces and tabs only; a newline is not blank here.
QString trimmedBlanks(const QString &text)
{
    // `start` and `end` bound a half-open range. In "\t ab " they stop at 2 and 4, which gives
    // "ab"; in text of blanks alone `start` reaches `end`, the second loop does not run and the
    // result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// Absent and empty count alike as no text. Nothing is trimmed, so a single space is text here.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Turns a present but empty value into an absent one, for event fields where an empty id should
// not be sent.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    return hasText(text) ? text : std::nullopt;
}

// The reply's "data"."id".
std::optional<QString> createdId(const QByteArray &reply)
{
    // No step needs its own check: a reply that is not JSON, or lacks "data", yields empty objects
    // down the chain and ends in a value that is not a string. An id sent as a number is turned
    // down by the same test.
    const QJsonValue id = QJsonDocument::fromJson(reply)
                              .object()
                              .value(QStringLiteral("data"))
                              .toObject()
                              .value(QStringLiteral("id"));
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    return id.toString();
}

QString eventsPath(const QString &workspaceId)
{
    return QStringLiteral("/api/workspaces/") + workspaceId + QStringLiteral("/events");
}

// The workspace id is taken by value because the coroutine goes on using it after the caller's
// expression has ended; `api` is a reference and must outlive the task. A failed request gives an
// empty list, so callers cannot tell it from a workspace without discussions.
QCoro::Task<QList<Discussion>> listedDiscussions(APIClient &api, QString workspaceId)
{
    DiscussionThreadService threads(api);
    APIResult<QList<Discussion>> listed = co_await threads.listDiscussions(workspaceId);
    co_return listed ? *listed : QList<Discussion> {};
}

// Rooms that liveRooms drops are unknown to every lookup built on this list, by name as well as by
// id. As with the discussions, a failed request reads as no rooms.
QCoro::Task<QList<WorkPackageSummaryDTO>> listedRooms(APIClient &api, QString workspaceId)
{
    APIWorkPackagesService rooms(api, workspaceId);
    APIResult<QList<WorkPackageSummaryDTO>> listed = co_await rooms.list();
    co_return listed ? liveRooms(*listed) : QList<WorkPackageSummaryDTO> {};
}

// An absent answer means no team id was given or no deployed team has it; an empty list means the
// team exists and has no agents.
std::optional<QStringList> teamMembers(const PersonaReading &recipes,
                                       const std::optional<QString> &teamId)
{
    if (!teamId)
        return std::nullopt;
    for (const DeployedTeam &team : recipes.deployedTeams()) {
        if (team.id == *teamId)
            return team.agentIds;
    }
    return std::nullopt;
}

QString errorText(const APIError &error)
{
    return error.errorDescription();
}

} // namespace

// Inside the parentheses `reads` is the parameter, which hides the member of the same name. Code
// added to the body would have to write `this->reads`, as the parameter has been moved from by
// then.
WorkspaceDebugInjector::WorkspaceDebugInjector(APIClient &api, SubscriptionServicing &events,
                                               RoomsNav &rooms, RecipeStore &recipes, Reads reads)
    : reads(std::move(reads))
    , m_api(api)
    , m_events(events)
    , m_rooms(rooms)
    , m_recipes(recipes)
{ }

// Asks anew on each call, so two calls around an await may differ. The coroutines below take the
// id once and pass that copy on, which keeps one request within one workspace.
std::optional<QString> WorkspaceDebugInjector::activeWorkspaceId() const
{
    return reads.selectedWorkspaceID();
}

std::optional<QString> WorkspaceDebugInjector::currentRoomId() const
{
    if (!m_rooms.selection().isRoom())
        return std::nullopt;
    return m_rooms.selection().id;
}

QCoro::Task<QList<DebugDiscussionInfo>> WorkspaceDebugInjector::discussions()
{
    // The Lobby entry stands first and has no id. It is there even without a workspace or when the
    // listing fails, and resolveDiscussion accepts its name as a reference.
    QList<DebugDiscussionInfo> list {{std::nullopt, QStringLiteral("Lobby"), std::nullopt}};
    const std::optional<QString> workspaceId = activeWorkspaceId();
    if (!workspaceId)
        co_return list;
    const QList<Discussion> listed = co_await listedDiscussions(m_api, *workspaceId);
    for (const Discussion &discussion : listed)
        list.append({discussion.id, discussion.name, discussion.coordinatorAgentId});
    co_return list;
}

// Settles the place, the mentions and the speaker in that order and posts only when the place and
// speaker stand, so a refusal before the post leaves nothing behind in the discussion. Mentions
// that match nobody do not refuse the request; they come back in the result.
QCoro::Task<DebugInjectResult> WorkspaceDebugInjector::inject(DebugInjectRequest request)
{
    const std::optional<QString> workspaceId = activeWorkspaceId();
    if (!workspaceId)
        co_return refused(noWorkspaceText);
    // The trimmed text is also what gets posted, and text of white space alone is refused as
    // missing.
    const QString text = request.text.value_or(QString()).trimmed();
    if (text.isEmpty())
        co_return refused(QStringLiteral("`text` is required."));

    // An explicit reference wins over the room on screen, so "general" reaches the lobby even
    // while a room is selected. A blank one such as "  " counts as not given and falls back to the
    // selected room. With no room selected the reference stays absent, which resolveDiscussion
    // takes as the lobby.
    std::optional<QString> reference;
    if (request.discussion && !trimmedBlanks(*request.discussion).isEmpty())
        reference = request.discussion;
    else if (m_rooms.selection().isRoom())
        reference = m_rooms.selection().id;
    const DiscussionResolution resolved = co_await resolveDiscussion(reference, *workspaceId);
    if (const QString *failure = std::get_if<QString>(&resolved))
        co_return refused(*failure);
    const DiscussionScope scope = std::get<DiscussionScope>(resolved);

    QStringList mentions;
    QStringList unresolved;
    // One copy of the roster serves both the listed mentions and those typed in the text, so both
    // are matched against the same agents.
    const QList<DiscussionAgent> agents = reads.roster();
    for (const QString &entry : request.mentions.value_or(QStringList())) {
        const QString trimmed = trimmedBlanks(entry);
        if (trimmed.isEmpty())
            continue;
        const QString word = trimmed.toLower();
        // These two words are kept as lower-case words and are tested before the roster, so "ALL"
        // becomes "all" and an agent with such a name cannot be reached by it from this list.
        if (word == u"all" || word == u"human") {
            mentions.append(word);
        } else if (std::optional<QString> agent = resolveAgentID(trimmed, agents)) {
            mentions.append(*agent);
        } else {
            // The entry goes back as the caller wrote it, blanks included, so that it can be
            // matched with the request.
            unresolved.append(entry);
        }
    }
    // A mention typed in the text counts as the composer counts it.
    for (const QString &typed : resolveMentionsWithAll(text, agents)) {
        // Both sides are put in canonical form before comparing, because the same agent may be
        // written differently in the two sources. Without this an agent both listed and typed
        // could be mentioned twice.
        const bool listed = std::any_of(mentions.cbegin(), mentions.cend(), [&](const QString &m) {
            return canonicalAgentID(m) == canonicalAgentID(typed);
        });
        if (!listed)
            mentions.append(typed);
    }

    // Only an absent value defaults to "human"; an empty string is refused as unknown. Case does
    // not matter, and the result repeats the lower-case form.
    const QString mode = request.asMode.value_or(QStringLiteral("human")).toLower();
    // Stays empty only for "human", since the other modes either fill it or return. The choice
    // between the two ways of posting below rests on that.
    std::optional<QString> onBehalfOf;
    if (mode == u"coordinator") {
        onBehalfOf = co_await chooseCoordinator(scope, *workspaceId);
        if (!onBehalfOf)
            co_return refused(noCoordinatorText);
    } else if (mode == u"agent") {
        // A missing agent gets the same refusal as an unknown one, with nothing between the
        // quotes.
        if (!request.agent)
            co_return refused(unknownAgentTemplate.arg(QString()));
        onBehalfOf = resolveAgentID(*request.agent, reads.roster());
        if (!onBehalfOf)
            co_return refused(unknownAgentTemplate.arg(*request.agent));
    } else if (mode != u"human") {
        co_return refused(
            QStringLiteral("Unknown `as` value \"%1\". Use human | coordinator | agent.")
                .arg(mode));
    }

    std::optional<QString> eventId;
    // A human's message is sent as a JSON body straight to the events path, while an agent's goes
    // through the events service, which takes the sender as a field. A room "obj_7" titled "Plan"
    // gives discussion_name "Plan", with room_id and subject_object_id both "obj_7". A plain
    // discussion has no room_id, and the lobby has none of the three.
    if (!onBehalfOf) {
        QJsonObject payload {{QStringLiteral("text"), text}};
        if (!mentions.isEmpty())
            payload.insert(QStringLiteral("mentions"), QJsonArray::fromStringList(mentions));
        if (hasText(scope.name))
            payload.insert(QStringLiteral("discussion_name"), *scope.name);
        if (scope.isRoom && hasText(scope.id))
            payload.insert(QStringLiteral("room_id"), *scope.id);
        QJsonObject body {{QStringLiteral("topic"), QStringLiteral("agent.message")},
                          {QStringLiteral("type"), QStringLiteral("human.message")},
                          {QStringLiteral("payload"), payload}};
        if (scope.id)
            body.insert(QStringLiteral("subject_object_id"), *scope.id);
        if (request.parentId)
            body.insert(QStringLiteral("parent_id"), *request.parentId);
        APIResult<QString> posted = co_await postAsHuman(*workspaceId, body);
        if (!posted)
            co_return refused(coordinationErrorText(posted.error()));
        eventId = *posted;
    } else {
        SubscriptionServicing::EventPost post;
        post.senderAgentId = *onBehalfOf;
        post.hostSessionId = QStringLiteral("console-native:") + reads.deviceID();
        post.topic = QStringLiteral("agent.message");
        post.type = QStringLiteral("agent.message");
        post.text = text;
        // Empty ids are made absent here, so the post carries either a usable id or none.
        post.parentEventId = nonEmpty(request.parentId);
        post.subjectObjectId = nonEmpty(scope.id);
        post.mentions = mentions;
        if (hasText(scope.name))
            post.payloadFields.append({QStringLiteral("discussion_name"), *scope.name});
        if (scope.isRoom && scope.id)
            post.payloadFields.append({QStringLiteral("room_id"), *scope.id});
        APIResult<std::optional<QString>> posted
            = co_await m_events.publishEvent(*workspaceId, std::move(post));
        if (!posted)
            co_return refused(coordinationErrorText(posted.error()));
        // The value inside the result is itself optional: the service may succeed without an event
        // id, and the request is then still ok with `eventId` absent. A human post differs, as
        // postAsHuman treats a missing id as an error.
        eventId = *posted;
    }

    DebugInjectResult result;
    result.ok = true;
    result.eventId = eventId;
    result.asMode = mode;
    result.agentId = onBehalfOf;
    result.discussionId = scope.id;
    result.discussionName = scope.name;
    // Empty lists are left absent from the result. `mentions` holds what was posted, including
    // agents found only in the text.
    if (!mentions.isEmpty())
        result.mentions = mentions;
    if (!unresolved.isEmpty())
        result.unresolvedMentions = unresolved;
    co_return result;
}

// Reads the object's metadata, sets "source" and sends the whole metadata object back, so that the
// keys already stored travel with the change. When the read fails nothing is written. Neither
// failure is reported to the caller, and the page goes on to the room without the credit.
QCoro::Task<> WorkspaceDebugInjector::creditMaker(QString workspaceId, QString objectId,
                                                  QString maker)
{
    const QString path = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/objects/")
        + TallowinKit::pathSegment(objectId);
    APIRequest read;
    read.method = HTTPMethod::Get;
    read.path = path;
    const APIResult<QByteArray> stored = co_await m_api.send(std::move(read));
    if (!stored)
        co_return;
    QJsonObject metadata = QJsonDocument::fromJson(*stored)
                               .object()
                               .value(QStringLiteral("data"))
                               .toObject()
                               .value(QStringLiteral("metadata"))
                               .toObject();
    // Replaces a "source" that is already stored.
    metadata.insert(QStringLiteral("source"), maker);
    QJsonObject body;
    body.insert(QStringLiteral("metadata"), metadata);
    APIRequest credit = APIRequest::withJson(HTTPMethod::Patch, path, body);
    co_await m_api.send(std::move(credit));
}

// A reply that arrives but holds no usable id becomes a decoding error. Callers may therefore take
// a value as a non-empty event id without testing it again.
QCoro::Task<APIResult<QString>> WorkspaceDebugInjector::postAsHuman(QString workspaceId,
                                                                    QJsonObject body)
{
    APIResult<QByteArray> reply = co_await m_api.send(
        APIRequest::withJson(HTTPMethod::Post, eventsPath(workspaceId), body));
    if (!reply)
        co_return reply.error();
    if (std::optional<QString> id = createdId(*reply))
        co_return *id;
    co_return APIError::decoding();
}

// Goes from the nearest coordinator to the widest: the discussion's own, then the lead of the team
// deployed in the room, then the workspace's. Only the last step needs the network. The lobby's
// scope has neither an id nor a coordinator, so for it only the workspace's counts.
QCoro::Task<std::optional<QString>> WorkspaceDebugInjector::chooseCoordinator(DiscussionScope scope,
                                                                              QString workspaceId)
{
    if (hasText(scope.coordinatorAgentId))
        co_return scope.coordinatorAgentId;
    if (scope.isRoom && scope.id) {
        // A team whose lead is empty does not end the search; the workspace's coordinator is tried
        // next.
        if (std::optional<DeployedTeam> team = m_recipes.deployedTeam(*scope.id);
            team && !team->leadAgentId.isEmpty())
            co_return team->leadAgentId;
    }
    DiscussionService service(m_api);
    APIResult<WorkspaceDTO> workspace = co_await service.fetchWorkspace(workspaceId);
    // A failed fetch ends like a workspace without a coordinator, so inject answers with the "No
    // coordinator set" text in both cases.
    if (workspace && hasText(workspace->coordinatorAgentId))
        co_return workspace->coordinatorAgentId;
    co_return std::nullopt;
}

// Differs from consult in how it takes an unknown discussion: the refusal text is dropped and the
// scope stays the lobby's. The answer is then the list of experts with nobody counted as seated.
QCoro::Task<QList<DebugExpertInfo>>
WorkspaceDebugInjector::experts(std::optional<QString> discussion)
{
    const std::optional<QString> workspaceId = activeWorkspaceId();
    if (!workspaceId)
        co_return {};
    const DiscussionResolution resolved = co_await resolveDiscussion(discussion, *workspaceId);
    DiscussionScope scope;
    if (const DiscussionScope *found = std::get_if<DiscussionScope>(&resolved))
        scope = *found;
    // The workspace is asked for again because it may have been deselected while the discussion
    // was being looked up. Without a consult service nobody could be asked, so the list is empty.
    if (!activeWorkspaceId() || !reads.consultService())
        co_return {};
    QSet<QString> seated;
    const QString roomId = scope.id.value_or(QString()).trimmed();
    if (!roomId.isEmpty())
        seated = m_recipes.personaIds(reads.parentRoom(roomId).value_or(roomId));
    // The seats are those of the parent room when the scope has one, else those of the scope's own
    // id. The lobby skips this and keeps the set empty.
    co_return offeredExperts(m_recipes.allRecipes(), seated, [this](const AgentRecipe &persona) {
        return reads.runsHere(persona);
    });
}

// Works from its arguments alone. A persona has to pass both tests: consultable for these seats,
// and able to run here according to the predicate. The order is the one `consultable` returns.
QList<DebugExpertInfo>
WorkspaceDebugInjector::offeredExperts(const QList<AgentRecipe> &personas,
                                       const QSet<QString> &seated,
                                       const std::function<bool(const AgentRecipe &)> &runsHere)
{
    QList<DebugExpertInfo> list;
    for (const AgentRecipe &persona : ConsultProfile::consultable(personas, seated)) {
        if (runsHere(persona))
            list.append({persona.id, persona.name, persona.role, persona.model.prefers,
                         persona.reasoningEffort});
    }
    return list;
}

// Checks what needs no network first, so a missing expert or question is refused before any room
// or discussion is fetched. Success means that the service took the question without refusing; the
// expert's answer is not part of this result.
QCoro::Task<DebugConsultResult> WorkspaceDebugInjector::consult(DebugConsultRequest request)
{
    const auto refuse
        = [](const QString &error) { return DebugConsultResult {.ok = false, .error = error}; };
    const std::optional<QString> workspaceId = activeWorkspaceId();
    if (!workspaceId)
        co_return refuse(noWorkspaceText);
    const QString expert = request.expert.value_or(QString()).trimmed();
    if (expert.isEmpty())
        co_return refuse(QStringLiteral("`expert` is required. Call GET /experts for names."));
    const QString question = request.question.value_or(QString()).trimmed();
    if (question.isEmpty())
        co_return refuse(QStringLiteral("`question` is required."));
    const DiscussionResolution resolved
        = co_await resolveDiscussion(request.discussion, *workspaceId);
    if (const QString *failure = std::get_if<QString>(&resolved))
        co_return refuse(*failure);
    const DiscussionScope scope = std::get<DiscussionScope>(resolved);
    if (!activeWorkspaceId())
        co_return refuse(QStringLiteral("writes unavailable (no app context attached)"));
    // Fetched after the last await, so that no pointer to the service is held while the coroutine
    // is suspended and the service might change.
    ExpertConsultService *service = reads.consultService();
    if (!service)
        co_return refuse(deliveryOffRefusal);
    // A returned text is the refusal; an empty optional means the question was accepted.
    if (std::optional<QString> refusal = service->consult(expert, question, scope.id))
        co_return refuse(*refusal);
    DebugConsultResult result;
    result.ok = true;
    result.expert = expert;
    result.discussionId = scope.id;
    result.discussionName = scope.name;
    result.note = consultNote;
    co_return result;
}

QList<DebugAgentInfo> WorkspaceDebugInjector::agentList() const
{
    QList<DebugAgentInfo> list;
    for (const DiscussionAgent &agent : reads.roster()) {
        DebugAgentInfo info;
        info.agentId = agent.agentId;
        info.name = agent.displayName;
        info.kind = agent.kind;
        info.online = agent.isOnline();
        // The room and the scope file are looked up by the canonical id, while the entry shows the
        // id as the roster has it. An agent without a launch room has no scope mode at all, which
        // differs from "frozen".
        const QString canonical = canonicalAgentID(agent.agentId);
        info.scopeRoom = reads.launchRoom(canonical);
        if (info.scopeRoom)
            info.scopeMode
                = reads.hasScopeFile(canonical) ? QStringLiteral("live") : QStringLiteral("frozen");
        list.append(info);
    }
    return list;
}

QCoro::Task<DebugCurrentRoom> WorkspaceDebugInjector::currentRoom()
{
    DebugCurrentRoom current;
    // Team and selection are read together before the await, so the reported room and team id
    // belong to one moment even if the user switches while the rooms load.
    const std::optional<QString> teamId = m_recipes.currentTeamId();
    const RoomSelection selection = m_rooms.selection();
    if (selection.kind == RoomSelection::Kind::Lobby)
        current.kind = QStringLiteral("lobby");
    if (selection.isRoom()) {
        const QString roomId = selection.id;
        current.kind = QStringLiteral("room");
        current.roomId = roomId;
        current.defaultScope = roomId;
        const QHash<QString, QString> bindings = m_recipes.teamByRoom();
        // Tested before reading, because value() would give an empty string for an unbound room
        // and make it look bound. A room bound to a team that is not deployed reports the team id
        // without members.
        if (bindings.contains(roomId)) {
            current.boundTeamId = bindings.value(roomId);
            current.boundTeamMembers = teamMembers(m_recipes, current.boundTeamId);
        }
        // Only the title and the task counts depend on the network. Without a workspace, or when
        // the listing fails, the room's id and its team are still reported.
        if (const std::optional<QString> workspaceId = activeWorkspaceId()) {
            const QList<WorkPackageSummaryDTO> rooms = co_await listedRooms(m_api, *workspaceId);
            for (const WorkPackageSummaryDTO &room : rooms) {
                if (room.id != roomId)
                    continue;
                current.name = room.displayTitle();
                // With a total of 0 the three counts stay absent, so no "0 of 0" is reported.
                if (room.tasks && room.tasks->total >= 1) {
                    current.tasksDone = int(room.tasks->done);
                    current.tasksTotal = int(room.tasks->total);
                    current.tasksByColumn = taskCountsByColumn(room.tasks->byStatus);
                }
                break;
            }
        }
    }
    current.selectedTeamId = teamId;
    current.selectedTeam = teamMembers(m_recipes, current.selectedTeamId);
    co_return current;
}

// Applies the team before the room. A refused team leaves the room as it was, but a refused room
// does not undo the team: team "all" with an unknown room clears the team and then answers with
// the error. Success returns the state read back after the change.
QCoro::Task<DebugSelectRoomResult> WorkspaceDebugInjector::selectRoom(std::optional<QString> room,
                                                                      std::optional<QString> team)
{
    const bool roomEmpty = room.value_or(QString()).trimmed().isEmpty();
    // The two arguments treat empty text differently. An empty team is a real choice that clears
    // the selection, whereas an empty room counts as not given.
    if (team) {
        if (std::optional<QString> failure = selectTeam(team))
            co_return DebugSelectRoomResult {std::nullopt, *failure};
        if (roomEmpty) {
            const DebugCurrentRoom current = co_await currentRoom();
            co_return DebugSelectRoomResult {current.toJson(), {}};
        }
    } else if (roomEmpty) {
        co_return DebugSelectRoomResult {
            std::nullopt,
            QStringLiteral("provide `room` (all|lobby|name|obj_ id) and/or `team` (id|name|all).")};
    }
    const std::optional<QString> failure = co_await applyRoomChoice(room);
    if (failure)
        co_return DebugSelectRoomResult {std::nullopt, *failure};
    const DebugCurrentRoom current = co_await currentRoom();
    co_return DebugSelectRoomResult {current.toJson(), {}};
}

// The optional text is the failure, so an empty answer means the selection was made. Each failure
// returns before setSelection, which leaves the earlier selection standing.
QCoro::Task<std::optional<QString>>
WorkspaceDebugInjector::applyRoomChoice(std::optional<QString> reference)
{
    const QString trimmed = reference.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        co_return QStringLiteral("`room` is required: an obj_ id, a room name, \"lobby\", or "
                                 "\"all\".");
    // The fixed words are tested before names, so a room titled "Lobby" can be selected only by
    // its id.
    const QString word = trimmed.toLower();
    RoomSelection choice;
    if (word == u"all" || word == u"allrooms" || word == u"all rooms") {
        choice = RoomSelection::allRooms();
    } else if (word == u"lobby" || word == u"general") {
        choice = RoomSelection::lobby();
    } else if (trimmed.startsWith(u"obj_")) {
        // An id is taken as it stands, without looking it up, so this works with no workspace and
        // no network. The prefix must be lower case: "OBJ_7" is looked up as a room name.
        choice = RoomSelection::room(trimmed);
    } else {
        const QString unknown = QStringLiteral("Unknown room \"%1\". Call GET /rooms for "
                                               "names/ids, or use \"lobby\"/\"all\".")
                                    .arg(trimmed);
        const std::optional<QString> workspaceId = activeWorkspaceId();
        if (!workspaceId)
            co_return unknown;
        const std::optional<std::pair<QString, QString>> found
            = co_await findRoom(trimmed, *workspaceId);
        if (!found)
            co_return unknown;
        choice = RoomSelection::room(found->first);
    }
    m_rooms.setSelection(choice);
    co_return std::nullopt;
}

// Tries the forms of a reference from the most certain to the least: lobby words, room id,
// discussion id, room name, discussion name. "GENERAL" gives an empty scope, "obj_7" a room and
// "disc_9" a discussion. Plain text must match a title in full, apart from case. The text
// alternative of the result is the refusal for the caller to show.
QCoro::Task<WorkspaceDebugInjector::DiscussionResolution>
WorkspaceDebugInjector::resolveDiscussion(std::optional<QString> reference, QString workspaceId)
{
    const QString trimmed = reference.value_or(QString()).trimmed();
    // "Lobby" is the name the discussion list gives the workspace's own conversation.
    if (trimmed.isEmpty() || trimmed.compare(u"general", Qt::CaseInsensitive) == 0
        || trimmed.compare(u"lobby", Qt::CaseInsensitive) == 0)
        co_return DiscussionScope {};
    if (trimmed.startsWith(u"obj_")) {
        // Awaited apart: an await inside braces or a loop header is not safe with this compiler.
        std::optional<QString> title = co_await roomTitle(trimmed, workspaceId);
        co_return DiscussionScope {trimmed, std::move(title), std::nullopt, true};
    }
    // Fetched once for both uses below: finding the details of an id, and matching a name after
    // the rooms have been tried.
    const QList<Discussion> listed = co_await listedDiscussions(m_api, workspaceId);
    if (trimmed.startsWith(u"disc_") || trimmed.startsWith(u"dm_")) {
        for (const Discussion &discussion : listed) {
            if (discussion.id == trimmed)
                co_return DiscussionScope {discussion.id, discussion.name,
                                           discussion.coordinatorAgentId, false};
        }
        // A discussion id that is not listed is still accepted, so a failed listing does not stop
        // a post. Name and coordinator are then absent, and chooseCoordinator falls through to the
        // workspace's.
        co_return DiscussionScope {trimmed, std::nullopt, std::nullopt, false};
    }
    // Rooms come first: when a room and a discussion share a name, the room is taken.
    const std::optional<std::pair<QString, QString>> room = co_await findRoom(trimmed, workspaceId);
    if (room)
        co_return DiscussionScope {room->first, room->second, std::nullopt, true};
    for (const Discussion &discussion : listed) {
        if (discussion.name.toLower() == trimmed.toLower())
            co_return DiscussionScope {discussion.id, discussion.name,
                                       discussion.coordinatorAgentId, false};
    }
    co_return QStringLiteral("Unknown discussion/room \"%1\". Call GET /discussions or GET "
                             "/rooms for names/ids, use an obj_/disc_ id, or \"general\".")
        .arg(trimmed);
}

// An absent title means the room is not in the live list or the list failed to load.
// resolveDiscussion keeps the room's id either way and leaves only the name out.
QCoro::Task<std::optional<QString>> WorkspaceDebugInjector::roomTitle(QString roomId,
                                                                      QString workspaceId)
{
    const QList<WorkPackageSummaryDTO> rooms = co_await listedRooms(m_api, workspaceId);
    for (const WorkPackageSummaryDTO &room : rooms) {
        if (room.id == roomId)
            co_return room.displayTitle();
    }
    co_return std::nullopt;
}

// Takes the first room whose whole title matches, ignoring case, and returns the title as the room
// spells it. A search for "plan" can thus put "Plan" into a message's discussion_name.
QCoro::Task<std::optional<std::pair<QString, QString>>>
WorkspaceDebugInjector::findRoom(QString name, QString workspaceId)
{
    const QString wanted = name.toLower();
    const QList<WorkPackageSummaryDTO> rooms = co_await listedRooms(m_api, workspaceId);
    for (const WorkPackageSummaryDTO &room : rooms) {
        const QString title = room.displayTitle();
        if (title.toLower() == wanted)
            co_return std::pair {room.id, title};
    }
    co_return std::nullopt;
}

// Passes over the whole roster three times, so a better kind of match wins wherever it stands:
// full id, then full name, then part of either. With the ids "scout-2" and "scout" in that order,
// "scout" finds the second agent in the first pass; a single pass with all tests would have
// stopped at "scout-2".
std::optional<QString> WorkspaceDebugInjector::resolveAgentID(const QString &reference,
                                                              const QList<DiscussionAgent> &roster)
{
    // Every name contains the empty text: an empty reference would pick the roster's first agent.
    if (reference.isEmpty())
        return std::nullopt;
    const QString wanted = reference.toLower();
    for (const DiscussionAgent &agent : roster) {
        if (agent.agentId.toLower() == wanted)
            return canonicalAgentID(agent.agentId);
    }
    for (const DiscussionAgent &agent : roster) {
        if (agent.displayName.toLower() == wanted)
            return canonicalAgentID(agent.agentId);
    }
    // With several partial matches the roster's order decides, and the rest are not reported.
    for (const DiscussionAgent &agent : roster) {
        if (agent.displayName.toLower().contains(wanted)
            || agent.agentId.toLower().contains(wanted))
            return canonicalAgentID(agent.agentId);
    }
    return std::nullopt;
}

// As in applyRoomChoice, an empty answer is success and a text is the refusal. Only deployed teams
// can be chosen, and a refusal leaves the current team unchanged.
std::optional<QString> WorkspaceDebugInjector::selectTeam(const std::optional<QString> &reference)
{
    const QString trimmed = reference.value_or(QString()).trimmed();
    if (trimmed.isEmpty() || trimmed.compare(u"all", Qt::CaseInsensitive) == 0
        || trimmed.compare(u"none", Qt::CaseInsensitive) == 0) {
        m_recipes.setCurrentTeamId(std::nullopt);
        return std::nullopt;
    }
    const QList<DeployedTeam> teams = m_recipes.deployedTeams();
    // Ids are compared exactly and before any name, so a team's id wins over another team that
    // uses the same text as its name.
    for (const DeployedTeam &team : teams) {
        if (team.id == trimmed) {
            m_recipes.setCurrentTeamId(team.id);
            return std::nullopt;
        }
    }
    for (const DeployedTeam &team : teams) {
        if (team.name.toLower() == trimmed.toLower()) {
            m_recipes.setCurrentTeamId(team.id);
            return std::nullopt;
        }
    }
    return QStringLiteral("Unknown or non-deployed team \"%1\". Call GET /teams for deployed "
                          "ids/names, or use \"all\".")
        .arg(trimmed);
}

// Adds up task counts per board column. Several statuses may fall into one column, hence the sum:
// " Done" with 2 and "done" with 1 look up the same key and, where it has a column, count 3 there.
// Failed tasks and statuses without a column are left out, so the columns can add up to less than
// the room's total.
QHash<QString, int>
WorkspaceDebugInjector::taskCountsByColumn(const QHash<QString, qint64> &byStatus)
{
    QHash<QString, int> columns;
    for (auto it = byStatus.cbegin(); it != byStatus.cend(); ++it) {
        const std::optional<QString> key
            = TallowinKit::BoardLane::laneKey(it.key().trimmed().toLower());
        if (key && *key != TallowinKit::BoardLane::failedKey)
            columns[*key] += int(it.value());
    }
    return columns;
}

// Uploads a page, links it to a room and posts it there. Everything that can be refused for a bad
// request is checked before the upload, so a 400 answer leaves nothing stored. From the upload on,
// the credit and the link may fail without stopping the page; a failed upload or post answers 502,
// and after a failed post the uploaded file remains.
QCoro::Task<IntakePublishing> WorkspaceDebugInjector::publishIntake(IntakeRequest request)
{
    const std::optional<QString> workspaceId = activeWorkspaceId();
    if (!workspaceId)
        co_return IntakeError {QStringLiteral("503 Service Unavailable"), notSignedInText};

    // The maker is credited only when the roster knows it; an unknown maker does not stop the
    // page.
    std::optional<QString> maker;
    if (hasText(request.agentIdField)) {
        QList<IntakeRosterEntry> entries;
        for (const DiscussionAgent &agent : reads.roster())
            entries.append({agent.agentId, agent.kind.has_value(), agent.isOnline()});
        maker = resolveIntakeAgent(request.agentIdField, entries, reads.rosterLoaded());
    }

    // Unlike inject there is no fallback to the lobby: a page needs a room, either named in the
    // request or selected on screen.
    std::optional<QString> reference = request.roomQuery;
    if (!reference && m_rooms.selection().isRoom())
        reference = m_rooms.selection().id;
    const QString pickRoom = QStringLiteral("Pick a room in Dizuri first, or send a room id.");
    if (!reference)
        co_return IntakeError {QStringLiteral("400 Bad Request"), pickRoom};
    const DiscussionResolution resolved = co_await resolveDiscussion(reference, *workspaceId);
    if (const QString *failure = std::get_if<QString>(&resolved))
        co_return IntakeError {QStringLiteral("400 Bad Request"), *failure};
    const DiscussionScope scope = std::get<DiscussionScope>(resolved);
    // Catches references that resolve to something other than a room. A blank room query gives the
    // lobby's empty scope, and a discussion's name or id gives a scope with isRoom false.
    if (!scope.isRoom || !hasText(scope.id))
        co_return IntakeError {QStringLiteral("400 Bad Request"), pickRoom};

    APIRequest upload;
    upload.method = HTTPMethod::Post;
    // The encoding keeps the name one query value: "a b&c.html" becomes "a%20b%26c.html", where a
    // bare "&" would begin another parameter. The encoded bytes are plain ASCII, so reading them
    // as Latin-1 loses nothing.
    upload.path = QStringLiteral("/api/workspaces/") + *workspaceId
        + QStringLiteral("/artifacts?filename=")
        + QString::fromLatin1(QUrl::toPercentEncoding(request.filename));
    upload.body = request.content;
    upload.contentType = request.mime;
    APIResult<QByteArray> uploaded = co_await m_api.send(std::move(upload));
    if (!uploaded)
        co_return IntakeError {QStringLiteral("502 Bad Gateway"),
                               QStringLiteral("Upload failed: ") + errorText(uploaded.error())};
    // A reply that came through but does not describe an artifact also stops here, since the
    // credit, the link and the message all need its object id.
    const std::optional<ArtifactRef> artifact = ArtifactRef::fromJson(
        QJsonDocument::fromJson(*uploaded).object().value(QStringLiteral("data")));
    if (!artifact)
        co_return IntakeError {QStringLiteral("502 Bad Gateway"),
                               QStringLiteral("Upload failed: ") + errorText(APIError::decoding())};

    if (maker)
        co_await creditMaker(*workspaceId, artifact->objectId, *maker);

    // The room made this page: linked as its product, the file is the room's on its footer, in
    // Files and in the Journal. The page still reaches the room when the link fails.
    const APIResult<void> linked = co_await m_events.attachToWorkPackage(
        *workspaceId, *scope.id, artifact->objectId, QStringLiteral("produced"));
    if (!linked)
        qCWarning(lcIntake) << "intake file" << artifact->objectId << "not linked to" << *scope.id
                            << ":" << errorText(linked.error());

    // The note is the message text and the page travels as its attachment. The event is a human's
    // message even when a maker is known; in this message the maker appears only in the page_send
    // stamp.
    QJsonObject payload {
        {QStringLiteral("text"), request.note},
        {QStringLiteral("attachments"), QJsonArray {artifact->payloadObject()}},
        {QStringLiteral("room_id"), *scope.id},
        {QStringLiteral("page_send"),
         TallowinKit::JSONValue::object(
             PageSendStamp {request.pageTitle, request.filename, maker}.payloadValue())
             .toJson()}};
    if (hasText(scope.name))
        payload.insert(QStringLiteral("discussion_name"), *scope.name);
    const QJsonObject body {{QStringLiteral("topic"), QStringLiteral("agent.message")},
                            {QStringLiteral("type"), QStringLiteral("human.message")},
                            {QStringLiteral("payload"), payload},
                            {QStringLiteral("subject_object_id"), *scope.id}};
    APIResult<QString> posted = co_await postAsHuman(*workspaceId, body);
    if (!posted)
        co_return IntakeError {QStringLiteral("502 Bad Gateway"),
                               QStringLiteral("Publish failed: ") + errorText(posted.error())};

    // The program moves to the room only after the post succeeded, so a failed publish leaves the
    // user's view alone. The answer is ignored because the page is already out, and without a team
    // argument the selected team stays.
    co_await selectRoom(*scope.id, std::nullopt);
    bringToFront();
    // A room whose title could not be found is called "the room" in the answer; its id is given in
    // any case.
    co_return IntakePublishOutcome {artifact->objectId, *posted, *scope.id,
                                    scope.name.value_or(QStringLiteral("the room"))};
}
