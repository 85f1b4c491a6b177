/*
 * Builds the rows of the cast from the roster and the persona store, and converts them to and from
 * JSON. currentCast joins each agent with its persona, room and avatar by canonical agent id;
 * castJSON then writes the rows through toJSON. A field with no value is left out of the JSON, and
 * fromJSON reads a missing key back as no value. castAvatarIndex stands apart and reads an
 * avatar's number from a request path.
 */
#include "diagnostics/loopback/debug_cast_member.h"

#include "discussion/conversation_context.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/agent_intro.h"
#include "tallowin_kit/json_reading.h"
#include "teams/recipe_store.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

void putText(QJsonObject &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

// A missing key and a value of another type both give none, so a wrongly typed optional text does
// not refuse the row.
std::optional<QString> textMember(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// A whole number written as a JSON number.
std::optional<int> intMember(const QJsonObject &object, const QString &key)
{
    return TallowinKit::StrictObject::intOf(object.value(key));
}

} // namespace

QJsonObject DebugCastMember::toJSON() const
{
    // These four keys are written for every row, and fromJSON insists on them.
    QJsonObject object {
        {"agentId", agentId}, {"name", name}, {"online", online}, {"coordinator", coordinator}};
    putText(object, "role", role);
    putText(object, "tagline", tagline);
    putText(object, "colorHex", colorHex);
    if (avatar)
        object.insert(QStringLiteral("avatar"), *avatar);
    putText(object, "model", model);
    putText(object, "effort", effort);
    if (stats)
        object.insert(QStringLiteral("stats"),
                      QJsonObject {{"cre", stats->cre},
                                   {"rig", stats->rig},
                                   {"spd", stats->spd},
                                   {"dep", stats->dep},
                                   {"team", stats->team}});
    putText(object, "strength", strength);
    putText(object, "weakness", weakness);
    putText(object, "room", room);
    putText(object, "recipeId", recipeId);
    return object;
}

std::optional<DebugCastMember> DebugCastMember::fromJSON(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> agentId = textMember(object, "agentId");
    const std::optional<QString> name = textMember(object, "name");
    const QJsonValue online = object.value(QStringLiteral("online"));
    const QJsonValue coordinator = object.value(QStringLiteral("coordinator"));
    if (!agentId || !name || !online.isBool() || !coordinator.isBool())
        return std::nullopt;
    DebugCastMember row;
    row.agentId = *agentId;
    row.name = *name;
    row.online = online.toBool();
    row.coordinator = coordinator.toBool();
    row.role = textMember(object, "role");
    row.tagline = textMember(object, "tagline");
    row.colorHex = textMember(object, "colorHex");
    // Stricter than the texts: once the key is there, its value must be a whole number, and even
    // null refuses the row.
    if (object.contains(QStringLiteral("avatar"))) {
        row.avatar = intMember(object, QStringLiteral("avatar"));
        if (!row.avatar)
            return std::nullopt;
    }
    row.model = textMember(object, "model");
    row.effort = textMember(object, "effort");
    if (object.contains(QStringLiteral("stats"))) {
        // toObject gives an empty object for a value of another type, so the five reads below fail
        // and the row is refused. Stats are complete or the row is not read.
        const QJsonObject stats = object.value(QStringLiteral("stats")).toObject();
        const auto cre = intMember(stats, QStringLiteral("cre"));
        const auto rig = intMember(stats, QStringLiteral("rig"));
        const auto spd = intMember(stats, QStringLiteral("spd"));
        const auto dep = intMember(stats, QStringLiteral("dep"));
        const auto team = intMember(stats, QStringLiteral("team"));
        if (!cre || !rig || !spd || !dep || !team)
            return std::nullopt;
        row.stats = Stats {*cre, *rig, *spd, *dep, *team};
    }
    row.strength = textMember(object, "strength");
    row.weakness = textMember(object, "weakness");
    row.room = textMember(object, "room");
    row.recipeId = textMember(object, "recipeId");
    return row;
}

QList<DebugCastMember> currentCast(const DebugCastSources &sources)
{
    // Read once for the whole call.
    const QHash<QString, QString> personaIdByAgent = sources.personas.personaIdByAgent();
    const QList<AgentRecipe> personas = sources.personas.allRecipes();
    QHash<QString, int> avatarByAgent;
    const QHash<QString, int> storedAvatars = sources.personas.avatarByAgent();
    // The keys are made canonical because the rows look their avatar up by canonical id.
    for (auto it = storedAvatars.cbegin(); it != storedAvatars.cend(); ++it)
        avatarByAgent.insert(canonicalAgentID(it.key()), it.value());
    const std::optional<QString> coordinator = sources.roster.coordinator().agentIdIfAny();
    const std::optional<QString> coordinatorId
        = coordinator ? std::optional(canonicalAgentID(*coordinator)) : std::nullopt;

    QList<DebugCastMember> rows;
    for (const DiscussionAgent &agent : sources.roster.agents()) {
        // An agent without a kind gets no row.
        if (!agent.kind)
            continue;
        DebugCastMember row;
        row.agentId = canonicalAgentID(agent.agentId);
        row.name = agent.displayName;
        row.online = agent.effectiveStatus == QStringLiteral("online");
        // With no coordinator the optional is empty and equals no id, so the flag is false in
        // every row.
        row.coordinator = coordinatorId == row.agentId;
        // Unlike the avatars, this map is searched with its keys as they come, so a binding is
        // found only under the canonical id.
        const auto bound = personaIdByAgent.constFind(row.agentId);
        if (bound != personaIdByAgent.cend())
            row.recipeId = *bound;
        row.room = sources.personas.roomId(row.agentId);

        // Points into the local list of personas, which must stay unchanged while the rows are
        // built. It remains null when the bound id matches no persona; the row then still carries
        // its recipeId.
        const AgentRecipe *persona = nullptr;
        if (row.recipeId) {
            for (const AgentRecipe &candidate : personas) {
                if (candidate.id == *row.recipeId) {
                    persona = &candidate;
                    break;
                }
            }
        }
        // An avatar stored for the agent wins over the persona's own, which is only the fallback.
        const auto avatar = avatarByAgent.constFind(row.agentId);
        if (avatar != avatarByAgent.cend())
            row.avatar = *avatar;
        else if (persona)
            row.avatar = persona->avatar;

        // Without a persona the fields set here stay empty, and toJSON leaves their keys out.
        if (persona) {
            // A persona that names no kind gets the one derived from its preferred model, as the
            // resolver below needs a kind.
            const QString kind
                = persona->kind ? *persona->kind : cliKindForModel(persona->model.prefers);
            // The resolver may be unset; the preferred model is then shown as it stands.
            const QString modelId = sources.resolveModel
                ? sources.resolveModel(persona->model, kind)
                : persona->model.prefers;
            row.model = TallowinKit::AgentIntro::displayName(modelId);
            row.role = persona->role;
            row.tagline = persona->tagline;
            row.colorHex = persona->colorHex;
            // An empty effort counts as none, so the key is left out and not written as an empty
            // string.
            if (!persona->reasoningEffort.isEmpty())
                row.effort = persona->reasoningEffort;
            row.stats = DebugCastMember::Stats {persona->stats.cre, persona->stats.rig,
                                                persona->stats.spd, persona->stats.dep,
                                                persona->stats.team};
            row.strength = persona->strength;
            row.weakness = persona->weakness;
        }
        rows.append(std::move(row));
    }
    return rows;
}

// No rows give an empty array, not null.
QJsonValue castJSON(const QList<DebugCastMember> &rows)
{
    QJsonArray array;
    for (const DebugCastMember &row : rows)
        array.append(row.toJSON());
    return array;
}

std::optional<int> castAvatarIndex(const QString &path)
{
    static const QString prefix = QStringLiteral("/cast/avatar/");
    static const QString suffix = QStringLiteral(".png");
    // The length test keeps the count passed to mid from going below zero.
    if (!path.startsWith(prefix) || !path.endsWith(suffix)
        || path.size() < prefix.size() + suffix.size())
        return std::nullopt;
    // For "/cast/avatar/07.png" that is 19 - 13 - 4 = 2 characters, "07", which is read as 7.
    const QString number = path.mid(prefix.size(), path.size() - prefix.size() - suffix.size());
    // A plain decimal integer, leading zeros and a sign allowed.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    // toInt would skip white space around the number, so it is the pattern that refuses " 7".
    if (!decimal.match(number).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int index = number.toInt(&ok, 10);
    // A number too large for an int clears ok; "-3" fits the pattern but fails the range, while
    // "+3" gives 3.
    if (!ok || index < 1 || index > 8)
        return std::nullopt;
    return index;
}
