/*
 * Converts personas, saved teams and deployed teams to and from JSON. Decoding is all or nothing:
 * a missing required key or a wrong type yields no result, and nothing is replaced by a default.
 * The decoders build on small readers that return false on failure, and a saved team decodes its
 * snapshots through decodeAgentRecipe. The encoders omit unset optionals instead of writing null,
 * which the decoders' optional text fields refuse. Keys are spelled out on both sides, so a new
 * field needs a matching change in encoder and decoder.
 */
#include "recipe_json.h"

#include "tallowin_kit/json_reading.h"
#include "teams/strict_json.h"

#include <QJsonArray>

namespace {

using StrictJson::readText;
using StrictJson::texts;

// `out` is written only on success, so a failed read leaves the caller's value as it was.
bool readInt(const QJsonObject &object, const char *key, int &out)
{
    const std::optional<int> number
        = TallowinKit::StrictObject::intOf(object.value(QLatin1String(key)));
    if (!number)
        return false;
    out = *number;
    return true;
}

// A key that may be missing: true when it is missing or holds the right type (null is refused).
bool readOptionalText(const QJsonObject &object, const char *key, std::optional<QString> &out)
{
    return StrictJson::readOptionalText(object, QString::fromLatin1(key), out,
                                        StrictJson::Null::Refused);
}

bool readOptionalTexts(const QJsonObject &object, const char *key, std::optional<QStringList> &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Qt returns Undefined for a missing key and Null for an explicit null, so only a truly
    // missing key passes here.
    if (value.isUndefined())
        return true;
    // On a wrong type `out` ends up empty, just as for a missing key; the return value alone tells
    // the two apart.
    out = texts(value);
    return out.has_value();
}

// The tier is stored under "requires" as a word, and a word that reasoningTier does not know
// refuses the whole model.
std::optional<ModelSpec> decodeModel(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    ModelSpec model;
    QString tier;
    // The chain stops at the first failing read. The partly filled model is local and is
    // discarded, so callers do not see it.
    if (!readText(object, "prefers", model.prefers)
        || !readText(object, "degradesTo", model.degradesTo) || !readText(object, "requires", tier)
        || !readOptionalText(object, "family", model.family)
        || !readOptionalText(object, "version", model.version))
        return std::nullopt;
    const std::optional<ReasoningTier> parsed = reasoningTier(tier);
    if (!parsed)
        return std::nullopt;
    model.requiredTier = *parsed;
    return model;
}

// All five numbers are required, and their range is not checked here.
std::optional<RecipeStats> decodeStats(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    RecipeStats stats;
    if (!readInt(object, "cre", stats.cre) || !readInt(object, "rig", stats.rig)
        || !readInt(object, "spd", stats.spd) || !readInt(object, "dep", stats.dep)
        || !readInt(object, "team", stats.team))
        return std::nullopt;
    return stats;
}

} // namespace

// Keys this function does not ask for are ignored, and they are lost when the recipe is encoded
// again.
std::optional<AgentRecipe> decodeAgentRecipe(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    AgentRecipe recipe;
    QString origin;
    if (!readText(object, "id", recipe.id) || !readText(object, "name", recipe.name)
        || !readText(object, "role", recipe.role) || !readText(object, "tagline", recipe.tagline)
        || !readInt(object, "avatar", recipe.avatar)
        || !readText(object, "colorHex", recipe.colorHex)
        || !readText(object, "reasoningEffort", recipe.reasoningEffort)
        || !readText(object, "persona", recipe.persona)
        || !readText(object, "strength", recipe.strength)
        || !readText(object, "weakness", recipe.weakness) || !readText(object, "origin", origin)
        || !readOptionalText(object, "kind", recipe.kind)
        || !readOptionalTexts(object, "needs", recipe.needs)
        || !readOptionalText(object, "ownerTeamId", recipe.ownerTeamId)
        || !readOptionalText(object, "sourceTemplateId", recipe.sourceTemplateId))
        return std::nullopt;
    // An unknown origin is refused instead of being read as "user". Reading it that way would make
    // encodeAgentRecipe write "user" back and change the stored meaning.
    if (origin == QLatin1String("bundled"))
        recipe.origin = AgentRecipe::Origin::Bundled;
    else if (origin == QLatin1String("user"))
        recipe.origin = AgentRecipe::Origin::User;
    else
        return std::nullopt;
    // A missing "model" or "stats" arrives as Undefined, which is not an object, so the helpers
    // refuse it just like a wrong type.
    const std::optional<ModelSpec> model = decodeModel(object.value(QLatin1String("model")));
    const std::optional<RecipeStats> stats = decodeStats(object.value(QLatin1String("stats")));
    if (!model || !stats)
        return std::nullopt;
    recipe.model = *model;
    recipe.stats = *stats;
    const QJsonValue retired = object.value(QLatin1String("retired"));
    // A missing key leaves `retired` unset, while false is kept as a set false. Null is not a
    // boolean and is refused.
    if (!retired.isUndefined()) {
        if (!retired.isBool())
            return std::nullopt;
        recipe.retired = retired.toBool();
    }
    return recipe;
}

// Required keys are written even when their text is empty, because decodeAgentRecipe refuses an
// object that lacks one. The origin is written as one of the two words that the decoder accepts.
QJsonObject encodeAgentRecipe(const AgentRecipe &recipe)
{
    QJsonObject model {{QStringLiteral("prefers"), recipe.model.prefers},
                       {QStringLiteral("degradesTo"), recipe.model.degradesTo},
                       {QStringLiteral("requires"), reasoningTierWord(recipe.model.requiredTier)}};
    // Omitted when unset: resolvedModel treats a model without a family as a plain id, and
    // decoding must restore that state.
    if (recipe.model.family)
        model.insert(QStringLiteral("family"), *recipe.model.family);
    if (recipe.model.version)
        model.insert(QStringLiteral("version"), *recipe.model.version);
    const RecipeStats &s = recipe.stats;
    QJsonObject object {
        {QStringLiteral("id"), recipe.id},
        {QStringLiteral("name"), recipe.name},
        {QStringLiteral("role"), recipe.role},
        {QStringLiteral("tagline"), recipe.tagline},
        {QStringLiteral("avatar"), recipe.avatar},
        {QStringLiteral("colorHex"), recipe.colorHex},
        {QStringLiteral("model"), model},
        {QStringLiteral("reasoningEffort"), recipe.reasoningEffort},
        {QStringLiteral("persona"), recipe.persona},
        {QStringLiteral("stats"),
         QJsonObject {{QStringLiteral("cre"), s.cre},
                      {QStringLiteral("rig"), s.rig},
                      {QStringLiteral("spd"), s.spd},
                      {QStringLiteral("dep"), s.dep},
                      {QStringLiteral("team"), s.team}}},
        {QStringLiteral("strength"), recipe.strength},
        {QStringLiteral("weakness"), recipe.weakness},
        {QStringLiteral("origin"),
         recipe.origin == AgentRecipe::Origin::Bundled ? QStringLiteral("bundled")
                                                       : QStringLiteral("user")},
    };
    if (recipe.kind)
        object.insert(QStringLiteral("kind"), *recipe.kind);
    // This tests whether the optional is set, not its value, so a set false is written out and
    // survives a round trip.
    if (recipe.retired)
        object.insert(QStringLiteral("retired"), *recipe.retired);
    if (recipe.needs)
        object.insert(QStringLiteral("needs"), QJsonArray::fromStringList(*recipe.needs));
    if (recipe.ownerTeamId)
        object.insert(QStringLiteral("ownerTeamId"), *recipe.ownerTeamId);
    if (recipe.sourceTemplateId)
        object.insert(QStringLiteral("sourceTemplateId"), *recipe.sourceTemplateId);
    return object;
}

// Only the shape is checked. The lead and member ids are not looked up, so a team can decode
// although it names a persona that does not exist.
std::optional<SavedTeam> decodeSavedTeam(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    SavedTeam team;
    if (!readText(object, "id", team.id) || !readText(object, "name", team.name)
        || !readText(object, "leadRecipeId", team.leadRecipeId))
        return std::nullopt;
    const std::optional<QStringList> members
        = texts(object.value(QLatin1String("memberRecipeIds")));
    if (!members)
        return std::nullopt;
    team.memberRecipeIds = *members;
    // A missing key leaves the snapshots unset, whereas an empty object gives a set but empty map.
    // encodeSavedTeam keeps that difference.
    const QJsonValue snapshots = object.value(QLatin1String("personaSnapshots"));
    if (!snapshots.isUndefined()) {
        if (!snapshots.isObject())
            return std::nullopt;
        QMap<QString, AgentRecipe> byId;
        const QJsonObject entries = snapshots.toObject();
        // The map is keyed by the JSON key, which is not compared with the id inside the persona.
        // One persona that fails to decode refuses the whole team.
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const std::optional<AgentRecipe> persona = decodeAgentRecipe(it.value());
            if (!persona)
                return std::nullopt;
            byId.insert(it.key(), *persona);
        }
        team.personaSnapshots = byId;
    }
    return team;
}

QJsonObject encodeSavedTeam(const SavedTeam &team)
{
    QJsonObject object {
        {QStringLiteral("id"), team.id},
        {QStringLiteral("name"), team.name},
        {QStringLiteral("leadRecipeId"), team.leadRecipeId},
        {QStringLiteral("memberRecipeIds"), QJsonArray::fromStringList(team.memberRecipeIds)}};
    if (team.personaSnapshots) {
        QJsonObject snapshots;
        for (auto it = team.personaSnapshots->cbegin(); it != team.personaSnapshots->cend(); ++it)
            snapshots.insert(it.key(), encodeAgentRecipe(it.value()));
        object.insert(QStringLiteral("personaSnapshots"), snapshots);
    }
    return object;
}

// Unlike in a saved team, the recipe ids of the lead and the members may be missing here; the
// agent ids are required.
std::optional<DeployedTeam> decodeDeployedTeam(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    DeployedTeam team;
    if (!readText(object, "id", team.id) || !readText(object, "name", team.name)
        || !readText(object, "leadAgentId", team.leadAgentId)
        || !readOptionalText(object, "leadRecipeId", team.leadRecipeId)
        || !readOptionalTexts(object, "memberRecipeIds", team.memberRecipeIds))
        return std::nullopt;
    const std::optional<QStringList> agents = texts(object.value(QLatin1String("agentIds")));
    if (!agents)
        return std::nullopt;
    team.agentIds = *agents;
    return team;
}

QJsonObject encodeDeployedTeam(const DeployedTeam &team)
{
    QJsonObject object {{QStringLiteral("id"), team.id},
                        {QStringLiteral("name"), team.name},
                        {QStringLiteral("leadAgentId"), team.leadAgentId},
                        {QStringLiteral("agentIds"), QJsonArray::fromStringList(team.agentIds)}};
    // Both recipe fields are left out when unset, so a team decoded without them is encoded
    // without them again.
    if (team.leadRecipeId)
        object.insert(QStringLiteral("leadRecipeId"), *team.leadRecipeId);
    if (team.memberRecipeIds)
        object.insert(QStringLiteral("memberRecipeIds"),
                      QJsonArray::fromStringList(*team.memberRecipeIds));
    return object;
}
