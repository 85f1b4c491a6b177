#pragma once

#include <functional>

class AppContext;
class DestinationScreens;
class QObject;
class QWidget;
class RoomTeamCasting;
class TeamDeployment;
class UIContext;
struct ConversationFeedShared;
struct DestinationContext;

// The program's casting for a rooms shell: the deployment pieces of the detail pane, the rooms'
// coordinator overrides, this computer's coding tools' readiness, and the kickoff ask of the
// selected workspace's delivery (none asked while no delivery runs). Owned by `parent`.
RoomTeamCasting *makeRoomTeamCasting(AppContext &app, TeamDeployment &deployment, QObject *parent);

// The Rooms destination of the pane's workspace: the shell over the selected workspace's rooms
// model and the program's navigation, teams, overrides, roster, live-state registries and
// terminals, its lobby the workspace's conversation screen over `shared`, its room requests
// answered with the kit's dialogs and sheets. Without a rooms model (nothing selected) the kit's
// empty state.
QWidget *makeRoomsShell(AppContext &context, UIContext &ui, ConversationFeedShared &shared,
                        DestinationContext &destination, QWidget *parent);

// The Rooms destination over the shell above, its lobby over the feed services `shared` gives
// (the Lobby window's, made on first use).
void addRoomsScreens(DestinationScreens &screens, AppContext &context, UIContext &ui,
                     std::function<ConversationFeedShared &()> shared);
