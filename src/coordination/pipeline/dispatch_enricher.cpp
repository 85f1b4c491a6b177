/*
 * Builds the single line of text that one agent's pane receives for one workspace event. enrich()
 * screens the event, takes the shared base text from the caller's memo or from baseDispatch(),
 * then appends what depends on the agent: a personal note, and either role reminders or, for the
 * coordinator, the room brief. baseDispatch() puts the thread history in front of the message and,
 * for Ollama panes, file contents behind it. The remember methods fill two bounded in-memory
 * stores that attachmentBlock(), recentAttachment() and threadScope() read, so files and thread
 * scopes are found only once their event has been remembered.
 */
#include "dispatch_enricher.h"

#include "room_brief_sessions.h"

#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_text.h"
#include "coordination/delivery/coordinator_prompt_texts.h"
#include "coordination/delivery/dispatch_text.h"
#include "coordination/delivery/event_payload.h"
#include "coordination/pipeline/recipe_slash_command.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/supervision/coordinator_directory.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/iso8601_date_parser.h"
#include "tallowin_kit/text_rules.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

using TallowinKit::CoordinationEvent;

namespace {

// Text from an event made safe to type, on one line.
QString typeable(const QString &text)
{
    return TerminalText::typeableText(text, true);
}

// Strings of a payload screened; message texts keep their line breaks and tabs for the
// one-line form to cut.
QJsonValue screenedJson(const QJsonValue &value, bool keepBreaks)
{
    if (value.isString())
        return TerminalText::typeableText(value.toString(), !keepBreaks);
    if (value.isArray()) {
        QJsonArray array;
        // List items lose the exemption: a string inside a list under "text" is flattened to one
        // line like any other.
        for (const QJsonValue &item : value.toArray())
            array.append(screenedJson(item, false));
        return array;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject screened;
        for (auto it = object.begin(); it != object.end(); ++it) {
            // The exemption goes by key at each object level, so a "message" nested inside another
            // object keeps its breaks as well.
            const bool message = it.key() == u"text" || it.key() == u"message";
            screened.insert(it.key(), screenedJson(it.value(), message));
        }
        return screened;
    }
    return value;
}

std::optional<QString> screenedOptional(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return typeable(*text);
}

// The payload text of a thread event: "text" when it has a character, else "message".
std::optional<QString> threadLineText(const CoordinationEvent &event)
{
    if (!event.payload || !event.payload->toJson().isObject())
        return std::nullopt;
    const QJsonObject payload = event.payload->toJson().toObject();
    const QJsonValue text = payload.value(QStringLiteral("text"));
    // An empty "text" does not end the search; the "message" field is tried next, and that one may
    // be returned empty, which threadLine() filters out.
    if (text.isString() && !text.toString().isEmpty())
        return text.toString();
    const QJsonValue message = payload.value(QStringLiteral("message"));
    if (message.isString())
        return message.toString();
    return std::nullopt;
}

QString quotedName(const QString &filename)
{
    return QLatin1Char('"') + oneLineForm(filename) + QLatin1Char('"');
}

} // namespace

void sortEventsBySeq(QList<CoordinationEvent> &events)
{
    std::stable_sort(
        events.begin(), events.end(),
        [](const CoordinationEvent &a, const CoordinationEvent &b) { return a.seq < b.seq; });
}

DispatchEnricher::DispatchEnricher(QString workspaceId, Collaborators collaborators)
    : m_workspaceId(std::move(workspaceId))
    , m_collaborators(std::move(collaborators))
{ }

bool DispatchEnricher::isHumanTyped(const CoordinationEvent &event)
{
    // Both fields are compared in lower case, and both must match: "Human.Reply" from "Manual"
    // counts, the same type from another source does not. "message" has to be the whole type,
    // while "human." is only a prefix.
    const QString type = event.type.toLower();
    return (type.startsWith(QStringLiteral("human.")) || type == u"message")
        && event.source.toLower() == u"manual";
}

CoordinationEvent DispatchEnricher::screened(const CoordinationEvent &event)
{
    // Starting from a full copy carries over the fields that are not reassigned below, such as
    // seq, which sorting relies on.
    CoordinationEvent copy = event;
    copy.id = typeable(event.id);
    copy.type = typeable(event.type);
    copy.source = typeable(event.source);
    copy.subject_object_id = screenedOptional(event.subject_object_id);
    copy.actor_id = screenedOptional(event.actor_id);
    copy.parent_id = screenedOptional(event.parent_id);
    if (event.payload) {
        if (auto payload
            = TallowinKit::JSONValue::fromJson(screenedJson(event.payload->toJson(), false)))
            copy.payload = *payload;
    }
    return copy;
}

bool DispatchEnricher::isOllamaPane(const QString &agentId) const
{
    // An agent without a runtime counts as not running local models, so it gets the ordinary text
    // without file contents.
    TerminalRuntime *runtime = m_collaborators.registry.runtime(agentId);
    return runtime && TerminalProfiles::runsLocalModels(runtime->profile());
}

std::optional<QString> DispatchEnricher::roomScope(const CoordinationEvent &event) const
{
    return m_collaborators.directory.coordinatorKey(event);
}

bool DispatchEnricher::roomHasTeam(const std::optional<QString> &room) const
{
    return room && m_collaborators.recipes.teamByRoom().contains(*room);
}

QCoro::Task<EnrichedDispatch> DispatchEnricher::enrich(CoordinationEvent event, QString agentId,
                                                       DispatchTextMemo &memo)
{
    // Screening comes first so that the base text, the notes and the room lookups below all work
    // from the same cleaned copy.
    event = screened(event);
    CoordinatorDirectory &directory = m_collaborators.directory;
    const bool ollama = isOllamaPane(agentId);
    const std::optional<QString> name = directory.displayName(agentId);
    const bool handOff = mentionsAgent(event, agentId, name);
    // The key holds two flags and nothing about the event, so a memo must serve one event only. It
    // then holds at most four bases: five agents that are neither on Ollama nor addressed can
    // share one, with its thread fetched once.
    const DispatchTextKey key {ollama, handOff};
    EnrichedDispatch base;
    if (const auto found = memo.constFind(key); found != memo.constEnd()) {
        base = *found;
    } else {
        // The memo is the caller's and outlives this suspension.
        base = co_await baseDispatch(event, ollama, handOff);
        memo.insert(key, base);
    }
    // The note depends on this agent's name, so it is added to a copy of the text and stays out of
    // the memo.
    QString text = base.text + addresseeNote(name.value_or(QString()), payloadText(event));

    const std::optional<QString> room = roomScope(event);
    const std::optional<CoordinatorInfo> coordinator = directory.coordinator(room);
    // Ids are compared in canonical form because the two sides may spell the same agent
    // differently. Without a coordinator this is false, and the agent takes the branch below.
    const bool isCoordinator
        = coordinator && canonicalAgentID(agentId) == canonicalAgentID(coordinator->agentID);
    const std::optional<QString> payloadRoom = payloadRoomID(event);
    // armSlashCommand() uses the same fallback scope, so a recipe armed by a message without a
    // room is found again here.
    const QString stepsScope = payloadRoom.value_or(QStringLiteral("__general__"));
    WorkflowSteps &steps = m_collaborators.steps;
    if (!isCoordinator) {
        bool planning = false;
        for (const DiscussionAgent &agent : directory.lastRoster()) {
            if (canonicalAgentID(agent.agentId) == canonicalAgentID(agentId) && agent.roles
                && agent.roles->contains(QStringLiteral("planning")))
                planning = true;
        }
        // A room named in the payload wins. The room resolved through the directory counts only
        // when it has a team; otherwise the planning text gets no room.
        const std::optional<QString> planningRoom
            = payloadRoom ? payloadRoom : (roomHasTeam(room) ? room : std::nullopt);
        // An agent on an Ollama pane is passed as not planning even when the roster gives it that
        // role.
        text += planningRoleText(planning && !ollama, planningRoom);
        if (const auto active = steps.activeWithProgress(stepsScope))
            text += stepStampingText(active->first, active->second, ollama);
        if (coordinator)
            text += nonCoordinatorReminder(
                directory.displayName(coordinator->agentID).value_or(QString()));
        // The whole line is screened again because names and role texts were added after the event
        // itself was cleaned.
        co_return EnrichedDispatch {typeable(text), base.threadRoot, base.covers};
    }

    RoomBriefSessions &briefs = m_collaborators.briefs;
    if (payloadRoom || roomHasTeam(room))
        co_await briefs.refreshBoardIfStale(room);
    std::optional<std::pair<WorkflowRecipe, WorkflowStepProgress>> active;
    // The recipe and its progress are held by value across the next suspension, so the steps text
    // before the brief and the board text after it describe the same state even if the steps
    // change meanwhile. The coordinator gets them only for a message a person typed.
    if (isHumanTyped(event))
        active = steps.activeWithProgress(stepsScope);
    // base.covers holds the ids of the events the thread text already accounts for.
    const QString brief = co_await briefs.roomBrief(event, agentId, base.covers, room);
    if (active)
        text += workflowStepsBrief(active->first, active->second);
    text += brief;
    text += briefs.coordinatorContext(event, room);
    if (active)
        text += workflowStepsBoardText(active->first, active->second);
    co_return EnrichedDispatch {typeable(text), base.threadRoot, base.covers};
}

void DispatchEnricher::armSlashCommand(const CoordinationEvent &event)
{
    WorkflowSteps &steps = m_collaborators.steps;
    if (!isHumanTyped(event) || !event.payload)
        return;
    // A payload that is not an object converts to an empty one, so the lookup finds no string and
    // nothing is armed.
    const QJsonValue text = event.payload->toJson().toObject().value(QStringLiteral("text"));
    if (!text.isString())
        return;
    const auto created = TallowinKit::ISO8601DateParser::parse(QStringView(event.created_at));
    // Old commands must not start a recipe when their event is delivered late. The limit is
    // 1,800,000 ms, or 30 minutes: a command 31 minutes old is ignored, one exactly 30 minutes old
    // still counts, and an unreadable time rejects it.
    if (!created || created->msecsTo(m_collaborators.clock.now()) > 1800 * 1000)
        return;
    const auto recipe = parseRecipeSlashCommand(text.toString(), steps.recipes());
    if (!recipe)
        return;
    const QString scope = payloadRoomID(event).value_or(QStringLiteral("__general__"));
    // A recipe already active in the scope is left alone. This matters because baseDispatch() runs
    // once per memo key, so one event can come through here several times.
    if (steps.activeByScope().value(scope) != recipe->id)
        steps.arm(*recipe, scope);
}

QCoro::Task<EnrichedDispatch> DispatchEnricher::baseDispatch(CoordinationEvent event, bool ollama,
                                                             bool handOff)
{
    armSlashCommand(event);
    std::optional<QString> room = payloadRoomID(event);
    if (!room) {
        const std::optional<QString> scope = roomScope(event);
        if (roomHasTeam(scope))
            room = scope;
    }
    DispatchTextOptions options;
    options.sentinelEgress = ollama;
    if (room)
        options.parentRoomId = m_collaborators.boardIndex.parentBoard(*room);
    options.liveAudience = m_collaborators.liveAudience();
    options.includeHandOff = handOff;
    options.now = m_collaborators.clock.now();
    QString text = dispatchText(event, options);
    if (ollama)
        text += co_await attachmentBlock(event);

    // A parent id of only spaces is treated as no parent, which makes the event a plain message
    // without thread history.
    const QString root = event.parent_id ? event.parent_id->trimmed() : QString();
    if (root.isEmpty())
        co_return EnrichedDispatch {text, std::nullopt, {}};
    QList<CoordinationEvent> thread = co_await m_collaborators.fetchThread(m_workspaceId, root);
    // The fetched thread may contain the event being delivered; it is taken out because its text
    // follows separately as the message being replied to.
    thread.removeIf([&event](const CoordinationEvent &other) { return other.id == event.id; });
    sortEventsBySeq(thread);
    QStringList lines;
    QSet<QString> covers;
    for (const CoordinationEvent &raw : std::as_const(thread)) {
        // The id is recorded even when the event yields no line, so an event without text still
        // counts as covered.
        covers.insert(raw.id);
        if (const std::optional<QString> line = threadLine(raw))
            lines << *line;
    }
    // A thread in which nothing can be shown is handled like no thread: the collected ids are
    // dropped and no root is reported.
    if (lines.isEmpty())
        co_return EnrichedDispatch {text, std::nullopt, {}};
    covers.insert(event.id);
    // With two earlier lines the result reads "Thread so far (oldest→newest) — User: hi  |  Agent:
    // done. Now replying to this thread: " and then the message.
    co_return EnrichedDispatch {QStringLiteral("Thread so far (oldest→newest) — ")
                                    + lines.join(QStringLiteral("  |  "))
                                    + QStringLiteral(". Now replying to this thread: ") + text,
                                root, covers};
}

QCoro::Task<QString> DispatchEnricher::attachmentBlock(CoordinationEvent event)
{
    const QList<ArtifactRef> attachments = ArtifactRef::list(event.payload);
    // These ids keep the message's own files out of the list of recent files below, since the
    // event may already have been remembered.
    QSet<QString> ownIds;
    for (const ArtifactRef &attachment : attachments)
        ownIds.insert(attachment.objectId);
    QStringList contents;
    QStringList unreadable;
    for (const ArtifactRef &attachment : attachments) {
        const std::optional<QString> text
            = co_await m_collaborators.fetchArtifactText(m_workspaceId, attachment.objectId);
        // A failed fetch and a file with only white space are treated alike: the agent is told
        // that the file exists but cannot be read.
        if (!text || text->trimmed().isEmpty()) {
            unreadable << quotedName(attachment.filename);
            continue;
        }
        QString body = *text;
        // Counting graphemes keeps the cut from splitting an emoji or a combined letter. A text of
        // 6000 graphemes becomes its first 5000 plus the marker; the cut comes before flattening,
        // so line breaks count towards the limit.
        if (TallowinKit::TextRules::graphemeCount(body) > attachmentTextLimit)
            body = TallowinKit::TextRules::graphemePrefix(body, attachmentTextLimit)
                + QStringLiteral("… [truncated]");
        contents << quotedName(attachment.filename) + QStringLiteral(": ") + oneLineForm(body);
    }
    QString block;
    if (!contents.isEmpty())
        block += QStringLiteral("  (Attached file content — ")
            + contents.join(QStringLiteral("  ||  ")) + QLatin1Char(')');
    if (!unreadable.isEmpty())
        block += QStringLiteral("  (A file is attached to THIS message — ")
            + unreadable.join(QStringLiteral(", "))
            + QStringLiteral(" — but its text can't be extracted (likely a scanned PDF or an "
                             "image), so you can't read its contents. Tell the user that.)");
    QStringList readable;
    for (const ArtifactRef &recent : std::as_const(m_recentAttachments)) {
        // The store is ordered newest first, so stopping at eight keeps the most recently
        // remembered. With twelve held and two belonging to this message, ten qualify and the last
        // two are left out.
        if (readable.size() >= maxListedRecentFiles)
            break;
        if (!ownIds.contains(recent.objectId))
            readable << quotedName(recent.filename);
    }
    if (!readable.isEmpty())
        block += QStringLiteral("  (Files shared in this conversation you can read — print "
                                "<<<GETFILE name=\"<filename>\">>> to get one: ")
            + readable.join(QStringLiteral(", ")) + QLatin1Char(')');
    // File contents are fetched after the event was screened, so they are cleaned here before they
    // join the text.
    co_return typeable(block);
}

std::optional<QString> DispatchEnricher::threadLine(const CoordinationEvent &event) const
{
    const CoordinationEvent shown = screened(event);
    const std::optional<QString> said = threadLineText(shown);
    if (!said || oneLineForm(*said).isEmpty())
        return std::nullopt;
    // The limit applies to the spoken text alone; the speaker label comes on top of it.
    return speakerLabel(shown) + QStringLiteral(": ") + clippedOneLine(*said, threadLineLimit);
}

QString DispatchEnricher::speakerLabel(const CoordinationEvent &event) const
{
    if (isHumanTyped(event))
        return QStringLiteral("User");
    QString sender = event.source;
    // A type with ".to_" names the sender in front of it and overrides the source:
    // "writer.to_reviewer" gives "writer". A sender the directory has no name for ends up as
    // "Agent".
    const qsizetype to = event.type.toLower().indexOf(QStringLiteral(".to_"));
    if (to >= 0)
        sender = event.type.left(to);
    const QString canonical = canonicalAgentID(sender);
    if (!canonical.isEmpty()) {
        if (const auto name = m_collaborators.directory.displayName(canonical))
            return *name;
    }
    return QStringLiteral("Agent");
}

void DispatchEnricher::rememberAttachments(const CoordinationEvent &event)
{
    const QList<ArtifactRef> attachments = ArtifactRef::list(event.payload);
    // Walking backwards while prepending keeps the event's own order. With C, A held and A, B
    // arriving, B goes in front first, then the old A is removed and the new one prepended, giving
    // A, B, C.
    for (auto it = attachments.crbegin(); it != attachments.crend(); ++it) {
        const QString id = it->objectId;
        m_recentAttachments.removeIf(
            [&id](const ArtifactRef &held) { return held.objectId == id; });
        m_recentAttachments.prepend(*it);
    }
    // The tail holds the entries remembered longest ago, so shrinking drops those.
    if (m_recentAttachments.size() > maxRecentAttachments)
        m_recentAttachments.resize(maxRecentAttachments);
}

void DispatchEnricher::rememberThreadScope(const CoordinationEvent &event)
{
    if (!event.subject_object_id || !event.subject_object_id->startsWith(QStringLiteral("disc_")))
        return;
    const QString parent = event.parent_id ? event.parent_id->trimmed() : QString();
    // An event without a parent is the root of its own thread, so later replies find its
    // discussion under its id.
    const QString root = parent.isEmpty() ? event.id : parent;
    if (root.isEmpty())
        return;
    m_threadScopeByRoot.insert(root, *event.subject_object_id);
    // Going past 200 roots empties the whole map instead of evicting one entry, so threadScope()
    // can return none for a root seen earlier and callers must handle that.
    if (m_threadScopeByRoot.size() > maxThreadScopes)
        m_threadScopeByRoot.clear();
}

std::optional<ArtifactRef> DispatchEnricher::recentAttachment(const QString &name) const
{
    // The search runs newest first, so of two files with the same name, ignoring case, the one
    // remembered last is returned.
    for (const ArtifactRef &attachment : m_recentAttachments) {
        if (attachment.filename.compare(name, Qt::CaseInsensitive) == 0)
            return attachment;
    }
    return std::nullopt;
}

std::optional<QString> DispatchEnricher::threadScope(const QString &root) const
{
    const auto found = m_threadScopeByRoot.constFind(root);
    if (found == m_threadScopeByRoot.constEnd())
        return std::nullopt;
    return *found;
}
