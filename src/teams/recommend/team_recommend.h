#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "coordination/ports/agent_recipe.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The first JSON object or array in a model's reply: the span from the first opening to the
// last closing bracket, "[" first when it comes before any "{"; no balancing.
std::optional<QJsonValue> extractJSONObject(const QString &text);

namespace TeamRecommend {

// The personas that may answer a one-shot prompt: not retired, on a CLI with a print mode,
// and ready or of unknown readiness here. Bench order.
QList<AgentRecipe> leadCandidates(const QList<AgentRecipe> &bench, const CLIReadinessMap &readiness,
                                  const CLIModelMap &liveModels);

} // namespace TeamRecommend
