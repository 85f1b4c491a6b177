/*
 * Ranks models by words found in their ids, grades how well a model suits the lead, and carries a
 * persona's model and effort over to another agent CLI. Words are matched as substrings, so list
 * order settles ids that hold several. switchedToKind joins isLightModel, defaultModelSpec and
 * effectiveEffort, while seatKind and seatEffort share the lookup in boundPersona.
 */
#include "model_ladder.h"

#include "agents/adapters/coding_tools.h"
#include "foundation/agent_id.h"

#include <QStringList>

namespace {

// Newest or strongest first; a word earlier in the list wins over one it contains.
const QList<QStringList> &modelLadder()
{
    // "gpt-5" has to follow "gpt-5.4", or an id with the longer word would stop at the shorter.
    // Inserting a word raises the steps after it, which can change the grade from
    // leadModelCaution.
    static const QList<QStringList> families {
        {"fable", "opus", "sonnet", "haiku"},
        {"astra", "sol", "terra", "luna", "gpt-5.5", "gpt-5.4", "gpt-5.3", "gpt-5", "o3"},
        {"gemini-3.1-pro", "gemini-3.8-flash", "gemini-3.7-flash"},
    };
    return families;
}

const QStringList &effortWords()
{
    // Must stay in rising order, since effectiveEffort compares positions.
    static const QStringList words {"low", "medium", "high", "xhigh", "max"};
    return words;
}

// Only the agent id is made canonical here, so the keys of `bindings` must already be. A binding
// to a persona that is not in `recipes` counts as none.
std::optional<AgentRecipe> boundPersona(const QString &agentId,
                                        const QHash<QString, QString> &bindings,
                                        const QList<AgentRecipe> &recipes)
{
    const auto bound = bindings.constFind(canonicalAgentID(agentId));
    if (bound == bindings.cend())
        return std::nullopt;
    for (const AgentRecipe &persona : recipes) {
        if (persona.id == *bound)
            return persona;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> modelLadderStep(const QString &modelId)
{
    const QString id = modelId.trimmed().toLower();
    if (id.isEmpty())
        return std::nullopt;
    for (const QStringList &family : modelLadder()) {
        for (int step = 0; step < family.size(); ++step) {
            if (id.contains(family.at(step)))
                return step;
        }
    }
    return std::nullopt;
}

int leadModelCaution(const std::optional<QString> &cliKind, const std::optional<QString> &modelId,
                     bool runsOnDevice)
{
    // Tested before the ladder, so a local model gets 2 whatever its id says.
    if (runsOnDevice || (cliKind && CodingTools::runsLocalModels(*cliKind)))
        return 2;
    // "claude-opus-5" is at step 1 and gets 0; "claude-sonnet-5" is at step 2 and gets 1. An
    // unknown or missing model has no step and gets 0.
    const std::optional<int> step = modelLadderStep(modelId.value_or(QString()));
    return step && *step >= 2 ? 1 : 0;
}

std::optional<QString> leadModelCautionText(const QString &name, const QString &modelLabel,
                                            int grade)
{
    if (grade == 0)
        return std::nullopt;
    if (grade == 1)
        return name + QStringLiteral(" runs ") + modelLabel
            + QStringLiteral(", which is more than a step behind the latest models. The lead "
                             "plans and delegates for the whole team, and it may not perform "
                             "as well in that role.");
    return name
        + QStringLiteral(" runs on this computer rather than in the cloud. The lead plans and "
                         "delegates for the whole team, and a local model may not perform as "
                         "well in that role.");
}

// Unknown and empty ids count as light too.
bool isLightModel(const QString &modelId)
{
    const QString id = modelId.toLower();
    for (const char *flagship : {"fable", "opus", "astra", "gemini-3.1-pro"}) {
        if (id.contains(QLatin1String(flagship)))
            return false;
    }
    return true;
}

std::optional<ModelDefaults> defaultModelSpec(const QString &kind, bool light,
                                              const QString &effort)
{
    const CodingTool *tool = CodingTools::withKind(kind);
    if (!tool || !tool->defaultModels)
        return std::nullopt;
    const PersonaModels &models = light ? tool->defaultModels->light : tool->defaultModels->strong;
    if (!tool->defaultModels->effortInModelId)
        return ModelDefaults {models.preferred, models.fallback, models.family};
    // The tier goes on both ids, so effort "low" ends them in "-low"; the family stays bare.
    const QString tier
        = QLatin1Char('-') + (effortWords().contains(effort) ? effort : QStringLiteral("high"));
    return ModelDefaults {models.preferred + tier, models.fallback + tier, models.family};
}

QString effectiveEffort(const QString &effort, const QString &kind)
{
    const CodingTool *tool = CodingTools::withKind(kind);
    if (!tool)
        return effort;
    if (tool->defaultModels && tool->defaultModels->effortInModelId)
        return {};
    const std::optional<QString> &cap = tool->launch.effortCap;
    // With a cap of "high" (2), "max" (4) becomes "high" and "low" (0) stays. An effort outside
    // the list ranks -1 and passes through. The cap itself must be one of the words.
    const qsizetype rank = effortWords().indexOf(effort);
    if (cap && rank >= 0 && rank > effortWords().indexOf(*cap))
        return *cap;
    return effort;
}

AgentRecipe switchedToKind(const AgentRecipe &persona, const QString &kind)
{
    AgentRecipe moved = persona;
    const bool light = isLightModel(persona.model.prefers);
    if (const std::optional<ModelDefaults> defaults
        = defaultModelSpec(kind, light, persona.reasoningEffort)) {
        moved.model.prefers = defaults->preferred;
        moved.model.degradesTo = defaults->fallback;
        moved.model.family = defaults->family;
        // A pin from the old kind is dropped: the version becomes "latest" with a family and unset
        // without one.
        moved.model.version
            = defaults->family ? std::optional(QStringLiteral("latest")) : std::nullopt;
    }
    // Uses the original effort, as defaultModelSpec does above. Had the effort been cleared first,
    // a tool with the effort in its model id would get "high" instead of the persona's own tier.
    moved.reasoningEffort = effectiveEffort(persona.reasoningEffort, kind);
    moved.kind = kind;
    return moved;
}

ModelSpec applyingChoice(const ModelSpec &spec, const QString &choice)
{
    if (!spec.family)
        return spec;
    ModelSpec chosen = spec;
    if (choice == QLatin1String("latest")) {
        chosen.version = QStringLiteral("latest");
    } else {
        // A pin goes into both fields; going back to "latest" later leaves the pinned id in
        // `prefers`.
        chosen.prefers = choice;
        chosen.version = choice;
    }
    return chosen;
}

QString latestChoiceLabel(const std::optional<QString> &resolved)
{
    if (!resolved || resolved->isEmpty())
        return QStringLiteral("Latest");
    return QStringLiteral("Latest (") + *resolved + QLatin1Char(')');
}

QString seatKind(const QString &agentId, const std::optional<QString> &fallback,
                 const QHash<QString, QString> &bindings, const QList<AgentRecipe> &recipes)
{
    const QString own = fallback.value_or(QString()).trimmed();
    // A blank persona value falls back to the agent's own, as in seatEffort.
    const std::optional<AgentRecipe> persona = boundPersona(agentId, bindings, recipes);
    const QString kind = persona ? persona->effectiveKind().trimmed() : QString();
    return kind.isEmpty() ? own : kind;
}

QString seatEffort(const QString &agentId, const std::optional<QString> &fallback,
                   const QHash<QString, QString> &bindings, const QList<AgentRecipe> &recipes)
{
    const QString own = fallback.value_or(QString()).trimmed();
    const std::optional<AgentRecipe> persona = boundPersona(agentId, bindings, recipes);
    const QString effort = persona ? persona->reasoningEffort.trimmed() : QString();
    return effort.isEmpty() ? own : effort;
}

bool isOverride(const std::optional<QString> &current, const QString &candidate)
{
    const QString wanted = candidate.trimmed();
    return !wanted.isEmpty() && wanted != current.value_or(QString()).trimmed();
}
