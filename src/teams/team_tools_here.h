#pragma once

#include "agents/adapters/cli_readiness_store.h"

#include <QString>
#include <QStringList>

class RecipeStore;

// What the coding tools on this computer can run, as the readiness store last found it.
struct ToolsHere
{
    CLIReadinessMap readiness;
    CLIModelMap models;
};

// Moves each persona of the saved team that cannot run on this computer, and that one other tool
// usable here can take, to that tool (its tier's model there), as the bench's re-cast does, so
// a team made from a crew, a recommendation or one persona runs on the tools the person has.
// The personas moved; none for an unknown team.
QStringList moveTeamToToolsHere(RecipeStore &recipes, const QString &teamId,
                                const ToolsHere &tools);
