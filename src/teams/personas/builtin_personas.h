#pragma once

#include "coordination/ports/agent_recipe.h"

#include <QList>
#include <QString>

#include <optional>

class ManagedCoordinatorName;

inline const QString leadCoordinatorPersonaId = QStringLiteral("lead-coordinator");

// The nine personas shipped with the program, in their order ("coder" and "skeptic" retired).
const QList<AgentRecipe> &bundledPersonas();
// The persona standing for the workspace's managed coordinator seat, before the live name.
const AgentRecipe &managedCoordinatorPersona();

// The first persona of the list with the id (exact); else, for "ondrel-managed", the managed
// coordinator under its live name when `liveName` holds one.
std::optional<AgentRecipe> findRecipe(const QString &id, const QList<AgentRecipe> &personas,
                                      const ManagedCoordinatorName *liveName = nullptr);

// A stored copy of the lead persona with its old default name, model or effort brought to the
// built-in values; none when nothing changes (or it is another persona).
std::optional<AgentRecipe> refreshingLeadDefaults(const AgentRecipe &persona);

// "Ondrel " and the codename of the first model word the id holds, else "Ondrel-" and the
// model's initial.
QString leadDisplayName(const QString &modelId);
// The first letter of the model id without "claude-", upper-cased; "X" without a letter.
QString modelInitial(const QString &modelId);
