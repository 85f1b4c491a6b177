#pragma once

#include "coordination/ports/agent_recipe.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// How far a model is behind the newest of its family, the lead caution built on it, and the
// small model and effort rules a persona follows when it moves between agent CLIs or is seated.
// All pure.

// The model's place in its family, newest first: the first family word (in ladder order) the
// trimmed, lower-cased id contains decides; none when it holds no word.
std::optional<int> modelLadderStep(const QString &modelId);

// 0 fine, 1 more than a step behind the newest models, 2 runs on this computer (an on-device
// provider, or a local CLI kind in any letter case).
int leadModelCaution(const std::optional<QString> &cliKind, const std::optional<QString> &modelId,
                     bool runsOnDevice);
// The warning shown before such an agent becomes the lead; none for grade 0.
std::optional<QString> leadModelCautionText(const QString &name, const QString &modelLabel,
                                            int grade);

// Light unless the lower-cased id holds a flagship word.
bool isLightModel(const QString &modelId);

// The models a persona gets on a CLI kind: preferred, fallback, and the family the catalog
// lists them under (none: pinned ids).
struct ModelDefaults
{
    QString preferred;
    QString fallback;
    std::optional<QString> family;

    bool operator==(const ModelDefaults &) const = default;
};
// The `defaultModels` of the row of exactly the kind; none for a kind without them. A tool that
// carries the effort in the model id ends each with the effort's tier, "high" for an effort that
// is none of the five words.
std::optional<ModelDefaults> defaultModelSpec(const QString &kind, bool light,
                                              const QString &effort);
// The effort the tool of exactly the kind keeps: none for a tool that carries it in the model id,
// else at most its launch settings' cap (of the five words in order); any effort for another
// kind.
QString effectiveEffort(const QString &effort, const QString &kind);

// The persona moved to another CLI kind: a light model stays light and a strong one strong, the
// effort follows the kind; a kind without defaults keeps the model wish.
AgentRecipe switchedToKind(const AgentRecipe &persona, const QString &kind);

// The model picker's choice: "latest" lets the family choose, any other entry pins it. A wish
// without a family is unchanged.
ModelSpec applyingChoice(const ModelSpec &spec, const QString &choice);
// "Latest", or "Latest (<id>)" naming what it resolves to.
QString latestChoiceLabel(const std::optional<QString> &resolved);

// The kind a seated agent starts with: its persona's effective kind (the persona found through
// `bindings`, canonical agent id -> persona id), else the agent's own trimmed kind.
QString seatKind(const QString &agentId, const std::optional<QString> &fallback,
                 const QHash<QString, QString> &bindings, const QList<AgentRecipe> &recipes);
// The same for the reasoning effort.
QString seatEffort(const QString &agentId, const std::optional<QString> &fallback,
                   const QHash<QString, QString> &bindings, const QList<AgentRecipe> &recipes);
// Whether a persona's value should replace the current one: a non-blank candidate that differs
// once both are trimmed.
bool isOverride(const std::optional<QString> &current, const QString &candidate);
