#pragma once

class AppContext;
class QObject;
class RoomTeamCasting;
class TeamDeployment;

// The program's casting for a rooms shell: the deployment pieces of the detail pane, the rooms'
// coordinator overrides, this computer's coding tools' readiness, and the kickoff ask of the
// selected workspace's delivery (none asked while no delivery runs). Owned by `parent`.
RoomTeamCasting *makeRoomTeamCasting(AppContext &app, TeamDeployment &deployment, QObject *parent);
