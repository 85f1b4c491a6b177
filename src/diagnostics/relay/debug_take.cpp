/*
 * Picks the debug events that belong to one room, gathers the names and avatars they call for, and
 * turns the finished take into its JSON file and back. compose() runs build() twice: the first
 * pass shows which events are chosen, so that only the object ids they mention are looked up, and
 * the second packs what was found. build() leaves the choice to isTaken(), which works on
 * canonical agent ids and, for a room, on its id and linked scopes. encode() and decode() share
 * one set of keys, and decode() gives up at the first value that does not read.
 */
#include "diagnostics/relay/debug_take.h"

#include "diagnostics/debug_mirror/debug_json_encoder.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/json_reading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

const QString skipKey = QStringLiteral("skip");

// An absent text has no prefix, so an event without detail moves on to the tests that follow.
bool startsWith(const std::optional<QString> &text, QLatin1String prefix)
{
    return text && text->startsWith(prefix);
}

// The naming store's own id shape, the whole text.
bool hasNamingStoreShape(const QString &id)
{
    static const QRegularExpression shape(
        QStringLiteral("^obj_[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-"
                       "[0-9a-fA-F]{12}$"));
    return shape.match(id).hasMatch();
}

// Decides whether one event goes into the take. The order of the tests counts: the kind first,
// then what is kept wherever it happened, then the room's scopes, and the cast only where no scope
// can be compared.
bool isTaken(const DebugEvent &event, const QSet<QString> &castIDs,
             const std::optional<QString> &roomID, const QSet<QString> &linkedScopes)
{
    if (!DebugTake::takenKinds().contains(event.kind))
        return false;
    // The set from castIDs() holds canonical ids, so the event's id has to be brought to the same
    // form; a raw comparison would miss an agent written in another spelling.
    const std::optional<QString> agent
        = event.agentId ? std::optional<QString>(canonicalAgentID(*event.agentId)) : std::nullopt;
    const bool castAgent = agent && castIDs.contains(*agent);
    // Dereferences roomID, so a caller must have tested it first, as both uses below do. Scopes
    // are compared exactly, with case.
    const auto inRoom
        = [&](const QString &scope) { return scope == *roomID || linkedScopes.contains(scope); };
    switch (event.kind) {
    case DebugEventKind::Event:
        // Board events, and the "task." ones below, are kept before the scope is looked at, so
        // they stay even when they carry the scope of another room.
        if (event.board)
            return true;
        if (startsWith(event.detail, QLatin1String("task.")))
            return true;
        // Once both ids are known the scope alone decides: a cast agent's event from an unrelated
        // room is left out. Without a scope or a room id, the cast or a "human.message" detail
        // decides instead.
        if (roomID && event.scope)
            return inRoom(*event.scope);
        return castAgent || startsWith(event.detail, QLatin1String("human.message"));
    case DebugEventKind::Lifecycle:
    case DebugEventKind::Terminal:
        return castAgent;
    case DebugEventKind::Ladder:
        // For this kind the detail is what gets compared with the room id and the linked scopes;
        // `scope` is not read.
        if (roomID && event.detail)
            return inRoom(*event.detail);
        return castAgent;
    case DebugEventKind::Marker:
        return true;
    // The test against takenKinds() has already turned the other kinds away. A kind added to that
    // set is still refused here until it gets a case of its own.
    default:
        return false;
    }
}

QByteArray encoded(const QJsonValue &value)
{
    // A value the encoder refuses becomes null, so the object assembled around it remains
    // well-formed JSON.
    return debugJSONEncoder().encode(value).value_or(QByteArrayLiteral("null"));
}

QJsonObject stringMap(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// An empty object gives an empty map, while a missing key arrives as an undefined value and gives
// none. One value that is not a string refuses the whole map.
std::optional<QMap<QString, QString>> readStringMap(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, QString> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

} // namespace

// Joins the fields by hand because QJsonObject sorts its keys and would lose the given order. The
// fields ("b", 1), ("a", 2) come out as {"b":1,"a":2}, and an empty list as {}. Repeated keys are
// not merged, so the caller must pass each one once. Keys go through the encoder too, which quotes
// and escapes them.
QByteArray debugOrderedJSONObject(const QList<std::pair<QString, QJsonValue>> &fields)
{
    QByteArray bytes("{");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            bytes += ',';
        bytes += encoded(fields[i].first);
        bytes += ':';
        bytes += encoded(fields[i].second);
    }
    bytes += '}';
    return bytes;
}

QJsonObject DebugTakeEvent::toJson() const
{
    QJsonObject object = event.toJson();
    // An explicit false is written as well, so "not marked" and "marked false" stay apart when the
    // file is read back.
    if (skip)
        object.insert(skipKey, *skip);
    return object;
}

std::optional<DebugTakeEvent> DebugTakeEvent::fromJson(const QJsonValue &value)
{
    std::optional<DebugEvent> event = DebugEvent::fromJson(value);
    if (!event)
        return std::nullopt;
    DebugTakeEvent taken {*std::move(event), std::nullopt};
    const QJsonValue skip = value.toObject().value(skipKey);
    // A missing or null "skip" reads as not marked. Another type, such as 1 or "true", refuses the
    // event, and through decode() the whole take.
    if (skip.isBool())
        taken.skip = skip.toBool();
    else if (!skip.isUndefined() && !skip.isNull())
        return std::nullopt;
    return taken;
}

const QSet<DebugEventKind> &DebugTake::takenKinds()
{
    static const QSet<DebugEventKind> kinds {DebugEventKind::Event, DebugEventKind::Lifecycle,
                                             DebugEventKind::Terminal, DebugEventKind::Ladder,
                                             DebugEventKind::Marker};
    return kinds;
}

const QRegularExpression &DebugTake::objectIDPattern()
{
    // The word boundaries keep an id from being cut out of a longer word: it is found inside
    // brackets, but not after a leading letter or with a further hex digit at its end.
    static const QRegularExpression pattern(
        QStringLiteral("\\bobj_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// An empty team counts like an absent one and passes the choice on, so an empty selection does not
// empty the cast.
QSet<QString> DebugTake::castIDs(const DebugCurrentRoom &room, const QList<DebugCastMember> &cast)
{
    QStringList ids;
    if (room.selectedTeam && !room.selectedTeam->isEmpty()) {
        ids = *room.selectedTeam;
    } else if (room.boundTeamMembers && !room.boundTeamMembers->isEmpty()) {
        ids = *room.boundTeamMembers;
    } else {
        for (const DebugCastMember &member : cast)
            ids << member.agentId;
    }
    // Two spellings of one agent fall together here, since the set holds the canonical form.
    QSet<QString> result;
    for (const QString &id : std::as_const(ids))
        result.insert(canonicalAgentID(id));
    return result;
}

QSet<QString> DebugTake::objectIDs(const QList<DebugEvent> &events)
{
    QSet<QString> ids;
    const auto search = [&ids](const QString &text) {
        if (text.isEmpty())
            return;
        QRegularExpressionMatchIterator matches = objectIDPattern().globalMatch(text);
        // Lowercased so that one object written in two ways counts once; build() and compose()
        // rely on this form when they match names.
        while (matches.hasNext())
            ids.insert(matches.next().captured().toLower());
    };
    for (const DebugEvent &event : events) {
        search(event.text);
        search(event.detail.value_or(QString()));
        // Board and attachment ids go through the same pattern as free text, so an id of another
        // shape is not collected.
        if (event.board)
            search(event.board->id);
        if (event.attachments) {
            for (const DebugEvent::Attachment &attachment : *event.attachments)
                search(attachment.objectId);
        }
    }
    return ids;
}

QSet<QString> DebugTake::objectIDs(const QList<DebugTakeEvent> &events)
{
    QList<DebugEvent> plain;
    plain.reserve(events.size());
    for (const DebugTakeEvent &event : events)
        plain << event.event;
    return objectIDs(plain);
}

QString DebugTake::displayName(const QString &id, const std::optional<QString> &title,
                               const std::optional<QString> &kind)
{
    const QString t = title.value_or(QString()).trimmed();
    const QString k = kind.value_or(QString()).trimmed();
    // A title that only repeats the id, in whatever case, counts as no title. Title "Plan" with
    // kind "Doc" gives "Doc · Plan"; a blank title with the same kind gives "Untitled doc".
    if (!t.isEmpty() && t.toLower() != id.toLower())
        return k.isEmpty() ? t : k + QStringLiteral(" \u00B7 ") + t;
    return k.isEmpty() ? QStringLiteral("Untitled item")
                       : QStringLiteral("Untitled ") + k.toLower();
}

DebugTake DebugTake::build(const DebugCurrentRoom &room, const QList<DebugCastMember> &cast,
                           const QList<DebugEvent> &events, const QMap<QString, QString> &names,
                           const QMap<QString, QString> &avatars, const QDateTime &exportedAt,
                           qint64 maxGapMs, const QSet<QString> &linkedScopes, bool history)
{
    const QSet<QString> cast_ = castIDs(room, cast);
    // For another kind of place the id is dropped even if the record has one, and isTaken() then
    // goes by the cast instead of by scope.
    const std::optional<QString> roomID
        = room.kind == QLatin1String("room") ? room.roomId : std::nullopt;
    QList<DebugEvent> taken;
    for (const DebugEvent &event : events) {
        if (isTaken(event, cast_, roomID, linkedScopes))
            taken << event;
    }
    // Stable, so events with equal seq keep the order they came in. That matters for history
    // events, where every seq below 1 has become 0.
    std::stable_sort(taken.begin(), taken.end(),
                     [](const DebugEvent &a, const DebugEvent &b) { return a.seq < b.seq; });

    DebugTake take;
    take.exportedAt = exportedAt;
    take.room = room;
    take.cast = cast;
    for (const DebugEvent &event : std::as_const(taken))
        take.events << DebugTakeEvent {event, std::nullopt};
    // Only names of objects the chosen events mention are packed. The key is lowercased for the
    // comparison alone and goes into the take as it was given.
    const QSet<QString> ids = objectIDs(taken);
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (ids.contains(it.key().toLower()))
            take.names.insert(it.key(), it.value());
    }
    // Avatar maps are keyed by the decimal number as text, so avatar 7 is matched as "7". Pictures
    // that no cast member uses are left out.
    QSet<QString> avatarKeys;
    for (const DebugCastMember &member : cast) {
        if (member.avatar)
            avatarKeys.insert(QString::number(*member.avatar));
    }
    for (auto it = avatars.cbegin(); it != avatars.cend(); ++it) {
        if (avatarKeys.contains(it.key()))
            take.avatars.insert(it.key(), it.value());
    }
    take.settings.maxGapMs = maxGapMs;
    take.source = history ? QStringLiteral("history") : QStringLiteral("mirror");
    return take;
}

// The parameters are taken by value because the coroutine suspends: its frame then owns them,
// where references could dangle once the caller's arguments are gone.
QCoro::Task<DebugTake> DebugTake::compose(DebugTakeLookups lookups, DebugCurrentRoom room,
                                          QList<DebugCastMember> cast, QList<DebugEvent> events,
                                          QMap<QString, QString> names, QDateTime exportedAt,
                                          QSet<QString> linkedScopes, bool history)
{
    // A trial build without names or avatars; only its events are used, to learn which objects
    // need a name.
    const DebugTake first
        = build(room, cast, events, {}, {}, exportedAt, defaultMaxGapMs, linkedScopes, history);
    const QSet<QString> ids = objectIDs(first.events);
    int asked = 0;
    for (const QString &id : ids) {
        // These ids are lowercase and the lookup is exact, so a given name spares a request only
        // when its key is lowercase too.
        if (names.contains(id))
            continue;
        // With 250 unnamed ids, 200 are counted and 50 go without a name. A QSet has no fixed
        // order, so which 50 is not determined.
        if (asked == maxNameLookups)
            break;
        ++asked;
        if (!hasNamingStoreShape(id) || !lookups.resolveName)
            continue;
        const std::optional<DiscussionObjectLinks::Naming> naming
            = co_await lookups.resolveName(id);
        // An id that resolves to nothing is simply left out of the names. One that resolves
        // without a title still gets an "Untitled" text.
        if (naming)
            names.insert(id, displayName(id, naming->title, naming->kind));
    }
    QMap<QString, QString> avatars;
    for (const DebugCastMember &member : std::as_const(cast)) {
        if (!member.avatar || !lookups.avatarPNG)
            continue;
        const QString key = QString::number(*member.avatar);
        // Members sharing an avatar cost one lookup once it has succeeded. A failed one stores
        // nothing, so the next member with that number asks again.
        if (avatars.contains(key))
            continue;
        if (const std::optional<QByteArray> png = lookups.avatarPNG(*member.avatar))
            avatars.insert(key, QString::fromLatin1(png->toBase64()));
    }
    // The same room, cast, events and scopes go in as before, so the same events are chosen; only
    // names and avatars are new.
    co_return build(room, cast, events, names, avatars, exportedAt, defaultMaxGapMs, linkedScopes,
                    history);
}

QByteArray DebugTake::encode() const
{
    QJsonArray castArray;
    for (const DebugCastMember &member : cast)
        castArray.append(member.toJSON());
    QJsonArray eventArray;
    for (const DebugTakeEvent &event : events)
        eventArray.append(event.toJson());
    QJsonObject settingsObject {{QStringLiteral("maxGapMs"), settings.maxGapMs}};

    // The file keeps its own key order.
    QList<std::pair<QString, QJsonValue>> fields {
        {QStringLiteral("version"), version},
        {QStringLiteral("exportedAt"), debugJSONDate(exportedAt)},
        {QStringLiteral("room"), room.toJson()},
        {QStringLiteral("cast"), castArray},
        {QStringLiteral("names"), stringMap(names)},
        {QStringLiteral("avatars"), stringMap(avatars)},
        {QStringLiteral("events"), eventArray},
        {QStringLiteral("settings"), settingsObject},
    };
    // Left out rather than written as null, so a take read without a source is written without one
    // again.
    if (source)
        fields.append({QStringLiteral("source"), *source});
    return debugOrderedJSONObject(fields);
}

std::optional<DebugTake> DebugTake::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON is not enough: an array at the top level is refused as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    DebugTake take;
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (!version.isDouble())
        return std::nullopt;
    take.version = version.toInt();
    // A missing or non-string value turns into an empty text, which gives an invalid date and is
    // refused by the check below.
    take.exportedAt
        = QDateTime::fromString(object.value(QStringLiteral("exportedAt")).toString(), Qt::ISODate);
    if (!take.exportedAt.isValid())
        return std::nullopt;
    const QJsonValue room = object.value(QStringLiteral("room"));
    if (!room.isObject())
        return std::nullopt;
    // The room's reader takes bytes, not a JSON value, so the object is serialized again for it.
    std::optional<DebugCurrentRoom> decodedRoom
        = DebugCurrentRoom::fromJson(QJsonDocument(room.toObject()).toJson(QJsonDocument::Compact));
    if (!decodedRoom)
        return std::nullopt;
    take.room = *std::move(decodedRoom);
    const QJsonValue cast = object.value(QStringLiteral("cast"));
    if (!cast.isArray())
        return std::nullopt;
    for (const QJsonValue &row : cast.toArray()) {
        std::optional<DebugCastMember> member = DebugCastMember::fromJSON(row);
        if (!member)
            return std::nullopt;
        take.cast << *std::move(member);
    }
    std::optional<QMap<QString, QString>> names
        = readStringMap(object.value(QStringLiteral("names")));
    std::optional<QMap<QString, QString>> avatars
        = readStringMap(object.value(QStringLiteral("avatars")));
    // Both maps must be there, though either may be empty.
    if (!names || !avatars)
        return std::nullopt;
    take.names = *std::move(names);
    take.avatars = *std::move(avatars);
    const QJsonValue events = object.value(QStringLiteral("events"));
    if (!events.isArray())
        return std::nullopt;
    for (const QJsonValue &value : events.toArray()) {
        std::optional<DebugTakeEvent> event = DebugTakeEvent::fromJson(value);
        if (!event)
            return std::nullopt;
        take.events << *std::move(event);
    }
    // A missing "settings" reads as an empty object and leaves this value undefined, which ends in
    // the refusal below. A gap of 1500.7 is read as 1500.
    const QJsonValue maxGap
        = object.value(QStringLiteral("settings")).toObject().value(QStringLiteral("maxGapMs"));
    // Fractions are dropped; a gap no 64-bit integer holds refuses the take.
    const std::optional<qint64> gap = maxGap.isDouble()
        ? TallowinKit::StrictObject::integerOf(QJsonValue(std::trunc(maxGap.toDouble())))
        : std::nullopt;
    if (!gap)
        return std::nullopt;
    take.settings.maxGapMs = *gap;
    const QJsonValue source = object.value(QStringLiteral("source"));
    // Null counts as missing; a number or another type refuses the take.
    if (source.isString())
        take.source = source.toString();
    else if (!source.isUndefined() && !source.isNull())
        return std::nullopt;
    return take;
}
