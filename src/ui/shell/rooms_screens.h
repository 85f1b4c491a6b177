#pragma once

class AppContext;
class QWidget;
class UIContext;
struct ConversationFeedShared;
struct DestinationContext;

// The Rooms destination of the pane's workspace: the shell over the selected workspace's rooms
// model and the program's navigation, teams, overrides, roster, live-state registries and
// terminals, its lobby the workspace's conversation screen over `shared`, its room requests
// answered with the kit's dialogs and sheets. Without a rooms model (nothing selected) the kit's
// empty state.
QWidget *makeRoomsShell(AppContext &context, UIContext &ui, ConversationFeedShared &shared,
                        DestinationContext &destination, QWidget *parent);
