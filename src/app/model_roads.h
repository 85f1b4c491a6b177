#pragma once

#include <QList>
#include <QString>

// Every road that drops or replaces a model a screen may be reading, or the object a screen
// shows. Each announces itself through `ScreenRelease::letGo` before it drops anything, so the
// windows let go of the screens over what it takes while those models are still alive (the
// rule of docs/ARCHITECTURE.md's "Composition"); the lifetime table test takes each of them with
// each screen open.
enum class ModelRoad {
    // The identity purge at sign-out: the live graph, the rooms model and the account's stores.
    SignOut,
    // The same purge, before another person's session is published.
    SignInAsAnotherUser,
    // Another workspace selected: its rooms model and live graph in place of the old ones.
    WorkspaceSwitch,
    // The live services stopped, the sign-out purge, the data folder deleted.
    FactoryReset,
    // The workspace's pending deletion cancelled: the workspace and its roster read again.
    Restore,
    // A room archived (the rooms' "delete"): it leaves the rooms model.
    RoomArchived,
    // A saved team deleted: its page, its deployment and its rooms' bindings go.
    TeamDeleted,
    // An agent deleted from the workspace: it leaves the roster, its pane stops.
    AgentDeleted,
    // A persona removed from the library: its seats and team memberships go.
    PersonaRemoved,
};

// What a road takes from the screens.
enum class ModelRoadReach {
    // Everything of the workspace: every screen over it goes.
    Workspace,
    // One object: the screens showing it show its absence.
    Object,
};

struct ModelRoadRow
{
    ModelRoad road;
    // The road's name in the log ("signOut", ...).
    QString name;
    ModelRoadReach reach;
};

// Every road, in the order of the enumeration.
const QList<ModelRoadRow> &modelRoads();
const ModelRoadRow &modelRoad(ModelRoad road);
