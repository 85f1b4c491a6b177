#pragma once

#include <QString>

class AgentTerminalWindows;
class AppContext;
class DashboardRouter;
class EmbeddedModelCleanupDialog;
class QWidget;
class UIContext;

// The Settings "Agents" pane of a workspace over the program's client, persona and team store,
// persona catalog, rooms, consoles, notifications and dialogs, its team routes through the
// router; the local coordinator's sheet offers the shell's clean-up of other on-device models.
// The pane owns its controller.
QWidget *makeAgentsPane(AppContext &context, UIContext &ui, DashboardRouter &router,
                        AgentTerminalWindows &consoles, EmbeddedModelCleanupDialog &cleanup,
                        const QString &workspaceId, QWidget *parent);
