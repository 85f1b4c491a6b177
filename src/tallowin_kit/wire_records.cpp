/*
 * Turns JSON from the cloud API into typed records and answers questions about agents and rooms
 * from their fields. Each fromJson hands its value to a StrictObject, reads members through it by
 * wire name, and lets finish decide whether the record or nullopt comes back. Nested records and
 * lists go through the same fromJson functions, so a page of events or a room with a roll-up is
 * read recursively. CoordinationEvent can also be written back. The agent and room helpers compute
 * their answers from the stored fields on each call and change nothing.
 */
#include "wire_records.h"

#include "agent_routing.h"
#include "coding_tool_kinds.h"
#include "coordination_contract.h"
#include "json_reading.h"
#include "text_rules.h"

namespace TallowinKit {

namespace {

// Leaves the key out when there is no value, so the output never holds a null for it. A value that
// is present but empty is still written as "".
void putOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}
} // namespace

std::optional<WorkspaceDTO> WorkspaceDTO::fromJson(const QJsonValue &value)
{
    // The read calls below are not checked one by one. The reader carries any failure forward and
    // finish turns it into nullopt, so the record must be returned through finish and never
    // directly.
    StrictObject r(value);
    WorkspaceDTO w;
    w.id = r.requiredString(QStringLiteral("id"));
    w.name = r.requiredString(QStringLiteral("name"));
    w.slug = r.optionalString(QStringLiteral("slug"));
    w.role = r.optionalString(QStringLiteral("role"));
    w.coordinator_agent_id = r.optionalString(QStringLiteral("coordinator_agent_id"));
    w.created_at = r.optionalString(QStringLiteral("created_at"));
    w.updated_at = r.optionalString(QStringLiteral("updated_at"));
    return r.finish(std::move(w));
}

std::optional<AgentDTO::HostedBy> AgentDTO::HostedBy::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    HostedBy h;
    h.host_id = r.requiredString(QStringLiteral("host_id"));
    h.name = r.requiredString(QStringLiteral("name"));
    h.platform = r.optionalString(QStringLiteral("platform"));
    return r.finish(std::move(h));
}

std::optional<AgentDTO::Remote> AgentDTO::Remote::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    Remote remote;
    remote.room_id = r.requiredString(QStringLiteral("room_id"));
    remote.last_checked_in_at = r.optionalString(QStringLiteral("last_checked_in_at"));
    remote.state = r.requiredString(QStringLiteral("state"));
    return r.finish(std::move(remote));
}

QSet<QString> AgentDTO::launchableKinds()
{
    return CodingToolKinds::set();
}

// The id is trimmed and lower-cased before the comparison, so " Human " is excluded just like
// "human". The stored agent_id itself is left as it came. An agent with an ordinary id but a blank
// kind is no participant either.
bool AgentDTO::isParticipant() const
{
    const QString id = agent_id.trimmed().toLower();
    if (id == CoordinationContract::allAddressee || id == CoordinationContract::humanRole)
        return false;
    return hasKind();
}

bool AgentDTO::isParticipant(const std::optional<QSet<QString>> &recognizedKinds) const
{
    if (!isParticipant())
        return false;
    // No set means no filter, while an empty set is a filter that nobody passes.
    if (!recognizedKinds)
        return true;
    // kind must hold a value here, and it does because isParticipant() returned true only by way
    // of hasKind(). Only the agent's kind is normalized, so entries of the set have to be trimmed
    // and lower case to match.
    return recognizedKinds->contains(kind->trimmed().toLower());
}

bool AgentDTO::hasKind() const
{
    return kind && !kind->trimmed().isEmpty();
}

// An absent effective_status compares unequal and so counts as offline. The plain status field is
// not consulted.
bool AgentDTO::isOnline() const
{
    return effective_status == QLatin1String("online");
}

// Returns the normalized kind rather than the stored text: a kind of " ABC " looked up in a list
// holding "abc" gives "abc". The list is compared as it stands, so an entry with capitals can
// never match. The three lookups below differ only in the list they pass.
std::optional<QString> AgentDTO::kindIn(const QStringList &kinds) const
{
    if (!kind)
        return std::nullopt;
    const QString normal = kind->trimmed().toLower();
    if (!kinds.contains(normal))
        return std::nullopt;
    return normal;
}

std::optional<QString> AgentDTO::serverHostedKind() const
{
    return kindIn(CoordinationContract::serverHostedKinds());
}

std::optional<QString> AgentDTO::remoteKind() const
{
    return kindIn(CoordinationContract::remoteKinds());
}

std::optional<QString> AgentDTO::localKind() const
{
    return kindIn(CoordinationContract::cliAgentKinds());
}

// Only id, agent_id and display_name are required. A missing kind still gives a valid record,
// which hasKind() and isParticipant() then turn down.
std::optional<AgentDTO> AgentDTO::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    AgentDTO a;
    a.id = r.requiredString(QStringLiteral("id"));
    a.agent_id = r.requiredString(QStringLiteral("agent_id"));
    a.display_name = r.requiredString(QStringLiteral("display_name"));
    a.status = r.optionalString(QStringLiteral("status"));
    a.last_seen_at = r.optionalString(QStringLiteral("last_seen_at"));
    a.effective_status = r.optionalString(QStringLiteral("effective_status"));
    a.kind = r.optionalString(QStringLiteral("kind"));
    a.model = r.optionalString(QStringLiteral("model"));
    a.avatar_color = r.optionalString(QStringLiteral("avatar_color"));
    a.roles = r.optionalStringArray(QStringLiteral("roles"));
    a.reasoning_effort = r.optionalString(QStringLiteral("reasoning_effort"));
    a.hosted_by = r.optionalRecord<HostedBy>(QStringLiteral("hosted_by"));
    a.remote = r.optionalRecord<Remote>(QStringLiteral("remote"));
    return r.finish(std::move(a));
}

std::optional<CoordinationEvent> CoordinationEvent::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    CoordinationEvent e;
    e.id = r.requiredString(QStringLiteral("id"));
    e.workspace_id = r.optionalString(QStringLiteral("workspace_id"));
    e.topic = r.requiredString(QStringLiteral("topic"));
    e.type = r.requiredString(QStringLiteral("type"));
    e.subject_object_id = r.optionalString(QStringLiteral("subject_object_id"));
    e.actor_id = r.optionalString(QStringLiteral("actor_id"));
    e.source = r.requiredString(QStringLiteral("source"));
    e.payload = r.optionalAny(QStringLiteral("payload"));
    e.seq = r.requiredInt(QStringLiteral("seq"));
    e.created_at = r.requiredString(QStringLiteral("created_at"));
    e.parent_id = r.optionalString(QStringLiteral("parent_id"));
    e.reply_count = r.optionalInt(QStringLiteral("reply_count"));
    e.context_query = r.optionalString(QStringLiteral("context_query"));
    return r.finish(std::move(e));
}

// Writes the same keys that fromJson reads, so a field added to one has to be added to the other
// or it is lost on a round trip.
QJsonObject CoordinationEvent::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    putOptional(o, QStringLiteral("workspace_id"), workspace_id);
    o.insert(QStringLiteral("topic"), topic);
    o.insert(QStringLiteral("type"), type);
    putOptional(o, QStringLiteral("subject_object_id"), subject_object_id);
    putOptional(o, QStringLiteral("actor_id"), actor_id);
    o.insert(QStringLiteral("source"), source);
    // The payload is a JSONValue, not a string, so it is converted here instead of going through
    // putOptional.
    if (payload)
        o.insert(QStringLiteral("payload"), payload->toJson());
    o.insert(QStringLiteral("seq"), seq);
    o.insert(QStringLiteral("created_at"), created_at);
    putOptional(o, QStringLiteral("parent_id"), parent_id);
    if (reply_count)
        o.insert(QStringLiteral("reply_count"), *reply_count);
    putOptional(o, QStringLiteral("context_query"), context_query);
    return o;
}

// The events are read with CoordinationEvent::fromJson, and one that does not read fails the whole
// page instead of being skipped. The older-page members may be absent, which stays distinct from a
// cursor of 0 or a has_older of false.
std::optional<EventListResult> EventListResult::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    EventListResult page;
    page.events = r.requiredList<CoordinationEvent>(QStringLiteral("events"));
    page.next_cursor = r.requiredInt(QStringLiteral("next_cursor"));
    page.oldest_cursor = r.optionalInt(QStringLiteral("oldest_cursor"));
    page.has_older = r.optionalBool(QStringLiteral("has_older"));
    return r.finish(std::move(page));
}

std::optional<Discussion> Discussion::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    Discussion d;
    d.id = r.requiredString(QStringLiteral("id"));
    d.name = r.requiredString(QStringLiteral("name"));
    d.coordinator_agent_id = r.optionalString(QStringLiteral("coordinator_agent_id"));
    d.purpose = r.optionalString(QStringLiteral("purpose"));
    d.created_at = r.optionalString(QStringLiteral("created_at"));
    d.updated_at = r.optionalString(QStringLiteral("updated_at"));
    return r.finish(std::move(d));
}

// Only id, agent_id and action are required. The other plain members fall back to a default, while
// decision, reason and the timestamps stay optional so that absence remains visible.
std::optional<PermissionRequest> PermissionRequest::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    PermissionRequest p;
    p.id = r.requiredString(QStringLiteral("id"));
    p.agent_id = r.requiredString(QStringLiteral("agent_id"));
    p.action = r.requiredString(QStringLiteral("action"));
    p.detail = r.optionalString(QStringLiteral("detail")).value_or(QString());
    p.options = r.optionalStringArray(QStringLiteral("options")).value_or(QStringList());
    // The fallback is the member's own initializer, still untouched at this point, so the default
    // is kept in the struct alone. A request without a risk reads as "medium".
    p.risk = r.optionalString(QStringLiteral("risk")).value_or(p.risk);
    p.status = r.optionalString(QStringLiteral("status")).value_or(p.status);
    // Independent of the status just read: a request with status "approved" and no
    // effective_status ends up with "pending" here, and isPending() answers true.
    p.effective_status
        = r.optionalString(QStringLiteral("effective_status")).value_or(p.effective_status);
    p.decision = r.optionalString(QStringLiteral("decision"));
    p.reason = r.optionalString(QStringLiteral("reason"));
    p.expires_at = r.optionalString(QStringLiteral("expires_at"));
    p.created_at = r.optionalString(QStringLiteral("created_at"));
    p.audit = r.optionalBool(QStringLiteral("audit")).value_or(false);
    return r.finish(std::move(p));
}

std::optional<MemoryObjectDTO> MemoryObjectDTO::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    MemoryObjectDTO m;
    m.id = r.requiredString(QStringLiteral("id"));
    m.type = r.optionalString(QStringLiteral("type"));
    m.kind = r.optionalString(QStringLiteral("kind"));
    m.title = r.optionalString(QStringLiteral("title"));
    m.content = r.optionalAny(QStringLiteral("content"));
    m.updated_at = r.optionalString(QStringLiteral("updated_at"));
    return r.finish(std::move(m));
}

// An absent agent_ids gives an empty list, the same as a present but empty one. Callers that need
// the difference must look at the field.
QStringList RoomDTO::TaskRollup::agentIDs() const
{
    QStringList ids;
    for (const auto &id : agent_ids.value_or(QStringList()))
        ids.append(AgentRouting::canonicalKind(id));
    return ids;
}

// All six counts are required, although the members start at 0. A roll-up that lacks one of them
// does not read, and through optionalRecord that also fails the room holding it.
std::optional<RoomDTO::TaskRollup> RoomDTO::TaskRollup::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    TaskRollup t;
    t.total = r.requiredInt(QStringLiteral("total"));
    t.done = r.requiredInt(QStringLiteral("done"));
    t.active = r.requiredInt(QStringLiteral("active"));
    t.blocked = r.requiredInt(QStringLiteral("blocked"));
    t.failed = r.requiredInt(QStringLiteral("failed"));
    t.unassigned = r.requiredInt(QStringLiteral("unassigned"));
    t.agent_ids = r.optionalStringArray(QStringLiteral("agent_ids"));
    return r.finish(std::move(t));
}

// Blank lines vanish, so the first entry is the first line with text: "Fix login", an empty line
// and "  Add tests " give the two entries "Fix login" and "Add tests".
QStringList RoomDTO::objectiveLines() const
{
    QStringList lines;
    for (const auto &piece : TextRules::splitLines(objective.value_or(QString()))) {
        const QString line = TextRules::trimmedBlanks(piece);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// A subtitle with text wins outright. Otherwise the objective is flattened to one line, joined by
// spaces.
std::optional<QString> RoomDTO::displayDetail() const
{
    if (subtitle && !subtitle->trimmed().isEmpty())
        return subtitle->trimmed();
    QStringList lines = objectiveLines();
    // Without a name roomDisplayTitle() shows the first objective line, so it is dropped here to
    // avoid showing it twice. Lines A, B and C give the title "A" and the detail "B C". The two
    // methods have to agree on this choice.
    if (!name || name->isEmpty()) {
        // removeFirst must not be called on an empty list, which is what a room with neither name
        // nor objective has.
        if (!lines.isEmpty())
            lines.removeFirst();
    }
    const QString joined = lines.join(u' ');
    // Reached with nothing left, for example by an unnamed room whose objective is a single line
    // already used as its title.
    if (joined.isEmpty())
        return std::nullopt;
    return joined;
}

// A name made of whitespace counts as no name. The result is never empty, because objectiveLines()
// holds no empty entries and the last fallback is fixed text.
QString RoomDTO::roomDisplayTitle() const
{
    if (name && !name->trimmed().isEmpty())
        return name->trimmed();
    const QStringList lines = objectiveLines();
    if (!lines.isEmpty())
        return lines.first();
    return QStringLiteral("Untitled room");
}

QStringList RoomDTO::assignedAgentKinds() const
{
    if (!tasks)
        return {};
    return tasks->agentIDs();
}

// Only id is required, so a room may arrive with neither name nor objective, and the display
// methods above have to cope with that.
std::optional<RoomDTO> RoomDTO::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    RoomDTO room;
    room.id = r.requiredString(QStringLiteral("id"));
    room.name = r.optionalString(QStringLiteral("name"));
    room.subtitle = r.optionalString(QStringLiteral("subtitle"));
    room.objective = r.optionalString(QStringLiteral("objective"));
    room.status = r.optionalString(QStringLiteral("status"));
    room.updated_at = r.optionalString(QStringLiteral("updated_at"));
    room.tasks = r.optionalRecord<TaskRollup>(QStringLiteral("tasks"));
    return r.finish(std::move(room));
}

} // namespace TallowinKit
