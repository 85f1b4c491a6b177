/*
 * Turns a deployed team into the content that is published for it, and reads published content
 * back. On the way out, contentOf gathers the team, its rooms and the store's seats, avatars and
 * personas into a TeamContent, which toJson writes. On the way in, decodeContent gives each JSON
 * value one of a few shapes, and the PublishedTeam readers pick out the shape they expect,
 * answering empty otherwise. isPublishedIn compares the two sides through those readers, so the
 * keys and shapes written by toJson must stay the ones they look for.
 */
#include "team_publisher.h"

#include "foundation/agent_id.h"
#include "teams/persona_reading.h"
#include "teams/store/recipe_lookups.h"
#include "teams/strict_json.h"
#include "teams/teams_logging.h"

#include <QJsonArray>
#include <QSet>

#include <cmath>
#include <limits>

namespace TeamPublisher {

namespace {

// One value that is not text rejects the whole object, so a partly fitting map is never returned.
// An empty object gives an empty map, not none.
std::optional<AnyDecodable::TextMap> textMap(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    AnyDecodable::TextMap map;
    const QJsonObject object = json.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

// The object's values, each read by `read`; none when one does not fit.
template<typename T, typename Read>
std::optional<QMap<QString, T>> mapOf(const QJsonValue &json, Read read)
{
    if (!json.isObject())
        return std::nullopt;
    QMap<QString, T> map;
    const QJsonObject object = json.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        std::optional<T> item = read(it.value());
        if (!item)
            return std::nullopt;
        map.insert(it.key(), std::move(*item));
    }
    return map;
}

std::optional<double> number(const QJsonValue &json)
{
    return json.isDouble() ? std::optional(json.toDouble()) : std::nullopt;
}

// A null pointer and a value of another shape both end as an empty T, which is how the readers
// treat missing and malformed entries alike. T must be exactly one of the variant's alternatives,
// or std::get_if does not compile.
template<typename T> T shapeOf(const AnyDecodable *value)
{
    if (!value)
        return {};
    const T *held = std::get_if<T>(&value->value);
    return held ? *held : T {};
}

QJsonArray array(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

QString trimmed(const QString &text)
{
    return text.trimmed();
}

} // namespace

const QLoggingCategory &log()
{
    return lcTeams();
}

AnyDecodable AnyDecodable::decode(const QJsonValue &json)
{
    if (json.isString())
        return {json.toString()};
    if (std::optional<QStringList> list = StrictJson::texts(json))
        return {std::move(*list)};
    // The order of the map shapes matters for an empty object: it fits all three and stops here as
    // a map of lists. A reader expecting numbers or text maps then finds another shape and still
    // answers empty. {"a": 3} fails here and at the text maps, and is read as numbers.
    if (auto lists = mapOf<QStringList>(json, StrictJson::texts))
        return {std::move(*lists)};
    if (auto maps = mapOf<TextMap>(json, textMap))
        return {std::move(*maps)};
    if (auto numbers = mapOf<double>(json, number))
        return {std::move(*numbers)};
    if (json.isDouble())
        return {json.toDouble()};
    if (json.isBool())
        return {json.toBool()};
    // Objects of mixed or unlisted shapes land here too: {"a": 1, "b": "x"} fits no map, and
    // neither does the flat {"a": "x"}, since text maps are expected one level down.
    return {QString()};
}

QMap<QString, AnyDecodable> PublishedTeam::decodeContent(const QJsonObject &content)
{
    QMap<QString, AnyDecodable> values;
    // Values are decoded one by one, so an odd entry reads as empty text without spoiling its
    // neighbours.
    for (auto it = content.constBegin(); it != content.constEnd(); ++it)
        values.insert(it.key(), AnyDecodable::decode(it.value()));
    return values;
}

// The pointer leads into this copy's own content and holds only while that content is unchanged;
// null stands for missing content or a missing key.
const AnyDecodable *PublishedTeam::value(const QString &key) const
{
    if (!content)
        return nullptr;
    const auto found = content->constFind(key);
    return found == content->cend() ? nullptr : &*found;
}

QString PublishedTeam::teamId() const
{
    return shapeOf<QString>(value(QStringLiteral("team_id")));
}

QString PublishedTeam::name() const
{
    return shapeOf<QString>(value(QStringLiteral("name")));
}

QStringList PublishedTeam::stringList(const QString &key) const
{
    return shapeOf<QStringList>(value(key));
}

QStringList PublishedTeam::agentIds() const
{
    return stringList(QStringLiteral("agent_ids"));
}

QStringList PublishedTeam::roomIds() const
{
    return stringList(QStringLiteral("room_ids"));
}

QMap<QString, int> PublishedTeam::avatars() const
{
    QMap<QString, int> avatars;
    const QMap<QString, double> numbers
        = shapeOf<QMap<QString, double>>(value(QStringLiteral("avatars")));
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        // Truncating before the range check keeps 2147483647.5 as 2147483647, while 4e9 is
        // skipped. The check must precede the cast, because converting an out-of-range double to
        // int is undefined. 3.9 gives 3 and -3.9 gives -3.
        const double whole = std::trunc(it.value());
        if (!std::isfinite(whole) || whole < double(std::numeric_limits<int>::min())
            || whole > double(std::numeric_limits<int>::max()))
            continue;
        avatars.insert(it.key(), int(whole));
    }
    return avatars;
}

QMap<QString, QStringList> PublishedTeam::agentIdsByRoom() const
{
    return shapeOf<QMap<QString, QStringList>>(value(QStringLiteral("agent_ids_by_room")));
}

QMap<QString, QMap<QString, QString>> PublishedTeam::personas() const
{
    return shapeOf<QMap<QString, AnyDecodable::TextMap>>(value(QStringLiteral("personas")));
}

TeamContent TeamContent::read(const PublishedTeam &copy)
{
    // Values are matched to members by position. Several neighbours share a type, so reordering
    // the members of TeamContent would compile and silently swap, say, agents and rooms.
    return {copy.teamId(),         copy.name(),    copy.agentIds(), copy.roomIds(),
            copy.agentIdsByRoom(), copy.avatars(), copy.personas()};
}

QString TeamContent::title() const
{
    return name.isEmpty() ? QStringLiteral("Retired team") : name;
}

QJsonObject TeamContent::toJson() const
{
    QJsonObject json {{"team_id", teamId},
                      {"name", name},
                      {"agent_ids", array(agentIds)},
                      {"room_ids", array(roomIds)}};
    // A map left out here reads back as empty, so an unchanged team still matches its published
    // copy in isPublishedIn.
    if (!agentIdsByRoom.isEmpty()) {
        QJsonObject rooms;
        for (auto it = agentIdsByRoom.cbegin(); it != agentIdsByRoom.cend(); ++it)
            rooms.insert(it.key(), array(it.value()));
        json.insert(QStringLiteral("agent_ids_by_room"), rooms);
    }
    if (!avatars.isEmpty()) {
        QJsonObject numbers;
        for (auto it = avatars.cbegin(); it != avatars.cend(); ++it)
            numbers.insert(it.key(), it.value());
        json.insert(QStringLiteral("avatars"), numbers);
    }
    if (!personas.isEmpty()) {
        QJsonObject entries;
        for (auto it = personas.cbegin(); it != personas.cend(); ++it) {
            QJsonObject entry;
            for (auto field = it->cbegin(); field != it->cend(); ++field)
                entry.insert(field.key(), field.value());
            entries.insert(it.key(), entry);
        }
        json.insert(QStringLiteral("personas"), entries);
    }
    return json;
}

bool TeamContent::isPublishedIn(const PublishedTeam &copy) const
{
    // Rooms are compared without regard to order or repeats, but agents in order, since the first
    // one is the lead: a new lead makes the copy differ even with the same members. The team id is
    // not compared, so a match does not say whose copy it is.
    const QStringList rooms = copy.roomIds();
    return copy.name() == name && copy.agentIds() == agentIds
        && QSet<QString>(rooms.cbegin(), rooms.cend())
        == QSet<QString>(roomIds.cbegin(), roomIds.cend())
        && copy.agentIdsByRoom() == agentIdsByRoom && copy.avatars() == avatars
        && copy.personas() == personas;
}

QStringList publishedAgentIds(const DeployedTeam &team)
{
    // The lead is put in front and skipped in the loop: lead "b" with agents a, b, c gives b, a,
    // c. Other repeats in the team's list are kept.
    QStringList ids {team.leadAgentId};
    for (const QString &agent : team.agentIds) {
        if (agent != team.leadAgentId)
            ids.append(agent);
    }
    return ids;
}

QMap<QString, QStringList> agentIdsByRoom(const DeployedTeam &team, const QStringList &rooms,
                                          const QMap<QString, QString> &seats)
{
    QMap<QString, QStringList> byRoom;
    for (const QString &room : rooms) {
        const std::optional<QStringList> seated
            = RecipeLookups::seatedMemberAgentIds(team, room, seats);
        // No answer and an empty list are treated alike, so a room in the result has at least one
        // agent.
        if (seated && !seated->isEmpty())
            byRoom.insert(room, *seated);
    }
    return byRoom;
}

QMap<QString, QMap<QString, QString>> teamContent(const QStringList &agentIds,
                                                  const QHash<QString, QString> &personaByAgent,
                                                  const QList<AgentRecipe> &personas)
{
    QHash<QString, AgentRecipe> byId;
    for (const AgentRecipe &persona : personas)
        byId.insert(persona.id, persona);
    QMap<QString, QMap<QString, QString>> entries;
    for (const QString &agent : agentIds) {
        if (entries.contains(agent))
            continue;
        // The lookup uses the canonical id, while the entry is stored under the id as given, so
        // its keys match the published agent ids.
        const auto personaId = personaByAgent.constFind(canonicalAgentID(agent));
        if (personaId == personaByAgent.cend())
            continue;
        const auto persona = byId.constFind(*personaId);
        if (persona == byId.cend())
            continue;
        QMap<QString, QString> entry {{QStringLiteral("recipe_id"), persona->id}};
        const std::pair<const char *, QString> fields[]
            = {{"role", trimmed(persona->role)},
               {"strength", trimmed(persona->strength)},
               {"weakness", trimmed(persona->weakness)}};
        for (const auto &[key, text] : fields) {
            // Blank texts are dropped after trimming; a persona with none of the three still gets
            // an entry holding its "recipe_id".
            if (!text.isEmpty())
                entry.insert(QLatin1String(key), text);
        }
        entries.insert(agent, entry);
    }
    return entries;
}

TeamContent contentOf(const DeployedTeam &team, const QStringList &rooms,
                      const PersonaReading &store)
{
    QMap<QString, QString> seats;
    // The store lists seats as pairs; if a key came twice, the later pair would win.
    for (const auto &[key, agent] : store.seatByPersonaRoom())
        seats.insert(key, agent);
    TeamContent content;
    content.teamId = team.id;
    content.name = team.name;
    // This must be set before the avatars and personas below, which are both gathered by walking
    // these ids.
    content.agentIds = publishedAgentIds(team);
    content.roomIds = rooms;
    content.agentIdsByRoom = agentIdsByRoom(team, rooms, seats);
    const QHash<QString, int> avatars = store.avatarByAgent();
    for (const QString &agent : std::as_const(content.agentIds)) {
        const auto avatar = avatars.constFind(agent);
        // An agent without an avatar gets no entry rather than a zero, which would read as a real
        // index.
        if (avatar != avatars.cend())
            content.avatars.insert(agent, *avatar);
    }
    content.personas = teamContent(content.agentIds, store.personaIdByAgent(), store.allRecipes());
    return content;
}

} // namespace TeamPublisher
