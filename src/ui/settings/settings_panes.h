#pragma once

#include "foundation/hook.h"
#include "ui/settings/settings_view.h"

#include <QDateTime>
#include <QString>

#include <optional>

class AgentControlServices;
struct DiagnosticsServices;
class AppPreferences;
class TerminalRegistry;
class WorkspaceRosterStore;
class CredentialPresence;
class SettingsStore;
class WorkspaceSession;
struct ConnectionHealth;
namespace TallowinKit {
class Clock;
}
class HelpLinks;
class ShellNotificationHub;
class UpdateController;
class WorkflowRecipeStore;
class TWDialogCenter;
class RecipeEditorSheetOpening;

// The panes that later areas own, each made by a hook its owner fills; until then a plain pane
// says the part is not in this build.
struct SettingsPaneHooks
{
    SettingsPaneHooks();

    Hook<QWidget *(QWidget *parent)> account;
    // The agent library of the workspace (shown only with a workspace).
    Hook<QWidget *(const QString &workspaceId, QWidget *parent)> agents;
    Hook<QWidget *(QWidget *parent)> profile;
    Hook<QWidget *(const QString &workspaceId, QWidget *parent)> archive;
    Hook<QWidget *(QWidget *parent)> reset;
    // The General pane's hosting group; by default nothing shows.
    Hook<QWidget *(QWidget *parent)> hostingGroup;
    // The Account pane's hosted projects, which the pane places while signed in (below a plain
    // pane's text otherwise); by default nothing shows.
    Hook<QWidget *(QWidget *parent)> hostedProjects;
    // The Connections pane's list of connected AI tools.
    Hook<QWidget *(QWidget *parent)> sourcesView;
    // The latest failure to provision the workspace's MCP credential.
    Hook<std::optional<QString>()> credentialProvisionError;
    // Empties the on-device read cache and its file.
    Hook<void()> clearCache;
};

// A settings pane with the section's title and subtitle and one line of text.
QWidget *makeTextPane(SettingsSection section, std::optional<SettingsScope> scope,
                      const QString &text, QWidget *parent);

// The program's panes for each section, built over its services.
class SettingsPanes final : public SettingsPaneBuilding
{
public:
    struct Services
    {
        AppPreferences &preferences;
        UpdateController &updater;
        // The running version and build.
        QString versionText;
        ShellNotificationHub &hub;
        CredentialPresence &credentials;
        HelpLinks &help;
        // The current workspace, none without one.
        std::optional<QString> workspaceId;
        WorkspaceSession &workspaces;
        SettingsStore &store;
        const TallowinKit::Clock &clock;
        // The connection as the person sees it, and when the cache was last refreshed.
        Required<ConnectionHealth()> health;
        Required<std::optional<QDateTime>()> lastSyncedAt;
        // The read cache's file.
        QString cacheLocation;
        WorkspaceRosterStore &roster;
        TerminalRegistry &terminals;
        // The provider keys, the provider factory and the on-device models.
        AgentControlServices &agentControl;
        // The debug mirror and the local intake.
        DiagnosticsServices &diagnostics;
        // The cloud API's host, which the remote debugger relays through.
        QString apiHost;
        // The Steps lists the library shows, and what it opens them and asks its questions with.
        WorkflowRecipeStore &steps;
        TWDialogCenter &dialogs;
        RecipeEditorSheetOpening &recipeEditor;
    };

    SettingsPanes(Services services, const SettingsPaneHooks &hooks);

    const Services &services() const { return m_services; }
    QWidget *buildPane(SettingsSection section, QWidget *parent) override;

private:
    Services m_services;
    const SettingsPaneHooks &m_hooks;
};
