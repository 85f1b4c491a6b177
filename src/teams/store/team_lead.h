#pragma once

#include "teams/personas/team_records.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// The pure rules of a team's lead change and of moving a member to another agent CLI.

// The saved team led by `leadRecipeId`: the new lead leaves the members, the old lead joins
// them at the end unless already there.
SavedTeam withLead(const SavedTeam &team, const QString &leadRecipeId);
// The deployed team led by `leadRecipeId`: recorded members start with it, the old lead keeps
// its place; agents and the lead agent are unchanged.
DeployedTeam withLead(const DeployedTeam &team, const QString &leadRecipeId);
// An agent of `among` seated for the persona in any scope (seat map walked in key order).
std::optional<QString> anySeatedAgent(const QString &recipeId, const QMap<QString, QString> &seats,
                                      const QSet<QString> &among);
// The library persona and the team's copy of it, each moved to the kind when present.
std::pair<std::optional<AgentRecipe>, std::optional<AgentRecipe>>
rewrittenForKind(const std::optional<AgentRecipe> &library,
                 const std::optional<AgentRecipe> &snapshot, const QString &kind);
