#pragma once

#include "teams/personas/team_records.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// The load-time repairs of the links between personas, team designs, deployed teams and seats,
// as pure functions over the store's lists. Running them again on their output changes nothing.
struct TeamLists
{
    QList<AgentRecipe> custom;
    QList<SavedTeam> saved;
    QList<DeployedTeam> deployed;
    QMap<QString, QString> seats; // seat key -> agent id

    bool operator==(const TeamLists &) const = default;
};

// Pairs a saved team and a deployed team of the same composition under one id.
TeamLists adoptDeployedTeamIds(TeamLists lists);
// Gives every persona that teams use one owner team; the other teams get their own copies, and
// their records and seats move to them.
TeamLists splitSharedPersonas(TeamLists lists, const QList<AgentRecipe> &bundled,
                              const QMap<QString, QString> &teamByRoom,
                              const std::optional<QString> &currentTeamId);

// The saved teams' ids, then the deployed teams' that no saved team has.
QStringList teamIds(const QList<SavedTeam> &saved, const QList<DeployedTeam> &deployed);
// The persona ids of a team: the saved design's lead and members, else the deployed members;
// without empty ids, the managed seat and repeats.
QStringList teamMemberRecipeIds(const QString &teamId, const QList<SavedTeam> &saved,
                                const QList<DeployedTeam> &deployed);
// Replaces the first persona with the id, else appends it.
void upsertRecipe(const AgentRecipe &recipe, QList<AgentRecipe> &into);
// "<base>-<team>", numbered "-2", "-3" … unless the team already owns the id.
QString uniqueTeamRecipeId(const QString &base, const QString &teamId,
                           const QHash<QString, AgentRecipe> &recipesById);
// Moves one team from persona id `from` to `to`: its saved and deployed records and its seats.
TeamLists rekeyTeamPersona(TeamLists lists, const QString &from, const QString &to,
                           const QString &teamId, const QMap<QString, QString> &teamByRoom);
// The personas without a repeat of name and role (letter case ignored); the first stays.
QList<AgentRecipe> uniqueRecipes(const QList<AgentRecipe> &recipes);
// The user personas free for new use: no owner team, not retired, used by no team.
QList<AgentRecipe> unusedPersonas(const QList<AgentRecipe> &custom, const QList<SavedTeam> &saved,
                                  const QList<DeployedTeam> &deployed);
// A team's own copy of a built-in persona under an unused id; none for an unknown id.
std::optional<AgentRecipe> teamCopyOfBuiltInPersona(const QString &recipeId, const QString &teamId,
                                                    const QList<AgentRecipe> &bundled,
                                                    const QList<AgentRecipe> &custom);
// The base persona as the team's own user persona `copyId`, not retired, descending from
// `recipeId` (or from the base's own source).
AgentRecipe teamOwnedCopy(const AgentRecipe &base, const QString &recipeId, const QString &teamId,
                          const QString &copyId);
// The team slug of the name, numbered "-2", "-3" … while taken.
QString uniqueTeamSlug(const QString &name, const QSet<QString> &taken);
