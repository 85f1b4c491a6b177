/*
 * Holds the fixed table that gives each road its log name and its reach, and looks a road up in it
 * by a linear search.
 */
#include "model_roads.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

const QList<ModelRoadRow> &modelRoads()
{
    using enum ModelRoadReach;
    // Built once at the first call and kept until the program ends, so references to the list and
    // its rows stay valid.
    static const QList<ModelRoadRow> rows {
        {ModelRoad::SignOut, QStringLiteral("signOut"), Workspace},
        {ModelRoad::SignInAsAnotherUser, QStringLiteral("signInAsAnotherUser"), Workspace},
        {ModelRoad::WorkspaceSwitch, QStringLiteral("workspaceSwitch"), Workspace},
        {ModelRoad::FactoryReset, QStringLiteral("factoryReset"), Workspace},
        {ModelRoad::Restore, QStringLiteral("restore"), Workspace},
        {ModelRoad::RoomArchived, QStringLiteral("roomArchived"), Object},
        {ModelRoad::TeamDeleted, QStringLiteral("teamDeleted"), Object},
        {ModelRoad::AgentDeleted, QStringLiteral("agentDeleted"), Object},
        {ModelRoad::PersonaRemoved, QStringLiteral("personaRemoved"), Object},
    };
    return rows;
}

const ModelRoadRow &modelRoad(ModelRoad road)
{
    for (const ModelRoadRow &row : modelRoads()) {
        if (row.road == road)
            return row;
    }
    // A road without a row gets the first one, signOut with workspace reach; a new enumeration
    // value therefore needs its own row above.
    return modelRoads().first();
}
