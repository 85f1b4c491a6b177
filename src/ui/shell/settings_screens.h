#pragma once

#include "app/reset/factory_reset_runner.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QString>

class AppContext;
struct ConnectionHealth;
class DestinationScreens;
class QWidget;
class UIContext;

// What the settings take from the application around them.
struct SettingsScreenHooks
{
    // The Agents pane of a workspace.
    Required<QWidget *(const QString &workspaceId, QWidget *parent)> agentsPane;
    // The main window's one factory reset runner, which the Reset pane runs its plan on.
    Required<FactoryResetRunner &()> resetRunner;
};

// The Settings destination over the program's preferences, update check and credentials, and the
// panes it shows from the UI context's hooks: Agents, Archive (over the program's client), Data's
// clear-cache action (the read cache and its file), Working style (over the one decision
// profile), Account (session and client, with the hosted projects' hook), Connections (the
// selected workspace's sources under the failure of the bootstrap's provisioning) and Reset
// (the selected workspace, the shared first-run state and the main window's factory reset).
void addSettingsScreens(DestinationScreens &screens, AppContext &context, UIContext &ui,
                        SettingsScreenHooks hooks);

// The connection as the tray menu and the settings show it.
ConnectionHealth connectionHealth(AppContext &context);
