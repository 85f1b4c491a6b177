#pragma once

#include "coordination/ports/agent_recipe.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "teams/team_tools_here.h"
#include "ui/agents/models/agent_roster.h"
#include "ui/kit/dialog_spec.h"
#include "ui/teams/page/team_page_parts.h"
#include "ui/teams/persona_library/models/persona_library_entries.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>

class APIClient;
class AgentTerminalWindows;
class AgentWakeRegistry;
class ProviderRegistry;
class CLICatalogStore;
class ManageAgentsViewModel;
class PersonaLibraryStore;
class RecipeStore;
class RoomsNav;
class ShellNotificationHub;

// What a row's options menu holds, in order; the view turns it into a QMenu.
struct RosterMenuItem
{
    enum class Action { Divider, Edit, Duplicate, Share, SendToRoom, ShowConsole, TurnOff, Remove };
    Action action = Action::Divider;
    QString title;
    // The seat's agent for ShowConsole and TurnOff.
    QString agentId;
    bool destructive = false;
    bool operator==(const RosterMenuItem &) const = default;
};

// The pane's add and more menus, as the view shows them.
struct LibraryMenuItem
{
    enum class Action {
        Divider,
        AgentOnTeam,
        PlainAgent,
        BrowseCommunity,
        MarkCatalogSeen,
        RestoreDefaults,
        LocalCoordinator
    };
    Action action = Action::Divider;
    QString title;
    QString symbol;
    QString help;
    bool operator==(const LibraryMenuItem &) const = default;
};

// Whether an agent row runs on the server ("tallowin", whatever its case and surrounding space).
bool isServerHostedAgent(const DiscussionAgent &agent);
// Whether the row is one of the three default agents (agent_id compared lower-cased).
bool isDefaultAgent(const DiscussionAgent &agent);
// An entry's options menu by its kind, seats and whether it is custom.
QList<RosterMenuItem> rosterMenuItems(const AgentRosterEntry &entry);
// A persona copy the person may save as their own: a free id and a free name.
AgentRecipe userCopy(const AgentRecipe &persona, const QList<AgentRecipe> &among);
// "Re-create the removed default agent(s): " and the missing agents' names.
QString restoreDefaultsHelp(const QStringList &missingNames);

// The window-less side of the Settings "Agents" pane: its state (search, filters, selection and
// what each dialog and sheet is open on), the three algorithms behind "Agent on a team…", a
// persona's save and its removal, the seven row actions, and every dialog spec. The view reads
// it and calls it; a change of anything shown emits `changed`. Main thread.
class PersonaLibraryController final : public QObject
{
    Q_OBJECT
public:
    using Filter = AgentRoster::Filter;

    struct Services
    {
        APIClient &api;
        QString workspaceId;
        RecipeStore &recipes;
        PersonaLibraryStore &catalog;
        CLICatalogStore &cliCatalog;
        RoomsNav &rooms;
        ShellNotificationHub &hub;
        // The agents' console windows, and the provider registry naming cloud kinds.
        AgentTerminalWindows &consoles;
        const ProviderRegistry &providers;
        // How each agent's CLI last ended by itself, which its row says.
        const AgentWakeRegistry &wake;
        // The window's router: a team's page, and the Team destination.
        Required<void(const QString &teamId)> manageTeam;
        Required<void()> showTeams;
        // What the coding tools here run, which the personas a team is made of are moved to.
        Required<ToolsHere()> toolsHere;
        // The rooms' own road of a team into a room (its agents seated, started and saying they
        // are ready there, its coordinator, the one notice), ending on the room.
        Required<void(const QString &teamId, const QString &roomId)> castIntoRoom;
        // Whether the in-app provider can generate (no generation in this build).
        Required<bool()> canRunLocalCoordinator;
    };

    PersonaLibraryController(Services services, QObject *parent = nullptr);
    ~PersonaLibraryController() override;

    ManageAgentsViewModel &agentsModel() { return *m_vm; }
    const ManageAgentsViewModel &agentsModel() const { return *m_vm; }
    const Services &services() const { return m_services; }

    // Loads the workspace's agents (each time the pane appears).
    void appeared();

    // Derived from the state and the stores on each call.
    QList<AgentRosterEntry> entries() const;
    QList<std::optional<QString>> providerOptions() const;
    std::optional<QString> effectiveProvider() const;
    QList<AgentRosterEntry> visibleRows() const;
    // All, Working, On the bench, under the provider filter only.
    PersonaLibraryEntries::StatusCounts statusCounts() const;
    std::optional<AgentRosterEntry> selectedEntry() const;
    bool isLoading() const;
    // "No one matches “q”." or "Nobody here yet."
    QString emptyText() const;

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    Filter filter() const { return m_filter; }
    void setFilterKey(const QString &key);
    QString filterKey() const;
    const std::optional<QString> &provider() const { return m_provider; }
    // "all" clears the provider; any other key is stored.
    void setProviderKey(const QString &key);
    QString providerKey() const;
    void select(const QString &key);

    QList<LibraryMenuItem> addMenuItems() const;
    QList<LibraryMenuItem> moreMenuItems() const;
    void trigger(LibraryMenuItem::Action action);
    void trigger(const AgentRosterEntry &entry, const RosterMenuItem &item);

    // The seven actions, shared by the rows' menus and the inspector.
    void edit(const AgentRosterEntry &entry);
    void duplicate(const AgentRecipe &persona);
    void share(const AgentRecipe &persona);
    // "Send to a room…": asks which room (`sendingToRoom`); with no room to ask of, the Teams
    // destination, where rooms are made and cast.
    void sendToRoom(const AgentRosterEntry &entry);
    // A room the persona may be sent to: its title and the team it holds, if any.
    struct RoomChoice
    {
        QString id;
        QString title;
        std::optional<QString> teamName;
        bool operator==(const RoomChoice &) const = default;
    };
    // The workspace's rooms, in the rooms' order.
    QList<RoomChoice> sendToRoomChoices() const;
    // Puts the persona into the room as the rooms' own roads do: it joins the room's team, or
    // leads a new team there when the room has none, its personas on the tools here; then the
    // team is cast into the room.
    void sendToRoom(const AgentRecipe &persona, const QString &roomId);
    void remove(const AgentRosterEntry &entry);
    void showTerminal(const QString &agentId);
    void stop(const QString &agentId);
    AgentRosterActions actions();

    // "Agent on a team…".
    void openAgentOnTeam();
    // The persona sheet's Save: a library persona becomes the person's copy; a prompt to restart
    // its online seats follows.
    void savePersona(AgentRecipe persona);
    // The remove dialog's primary action.
    void removeConfirmedPersona();

    // Sheets: what each is open on.
    const std::optional<AgentRecipe> &editing() const { return m_editing; }
    void setEditing(const std::optional<AgentRecipe> &persona);
    // Agent editor: an agent row, or a new agent (none inside).
    const std::optional<std::optional<DiscussionAgent>> &agentEditor() const
    {
        return m_agentEditor;
    }
    void setAgentEditor(const std::optional<std::optional<DiscussionAgent>> &target);
    bool showCommunity() const { return m_showCommunity; }
    void setShowCommunity(bool shown);
    bool showLocalCoordinator() const { return m_showLocalCoordinator; }
    void setShowLocalCoordinator(bool shown);
    // The persona whose room is being asked for.
    const std::optional<AgentRecipe> &sendingToRoom() const { return m_sendingToRoom; }
    void setSendingToRoom(const std::optional<AgentRecipe> &persona);

    // Dialogs: none while the state is empty; dismissing one clears its state.
    std::optional<TWDialogSpec> shareNoticeDialog() const;
    std::optional<TWDialogSpec> removePersonaDialog() const;
    std::optional<TWDialogSpec> restartDialog() const;
    std::optional<TWDialogSpec> deleteDefaultDialog() const;
    std::optional<TWDialogSpec> errorDialog() const;
    void dismissShareNotice();
    void dismissRemovePersona();
    void dismissRestart();
    void dismissDeleteDefault();
    void dismissError();

    const std::optional<QString> &shareNotice() const { return m_shareNotice; }
    const std::optional<AgentRecipe> &confirmDelete() const { return m_confirmDelete; }
    const std::optional<DiscussionAgent> &pendingDefaultDelete() const
    {
        return m_pendingDefaultDelete;
    }
    const std::optional<PersonaRestartPrompt> &restartPrompt() const { return m_restartPrompt; }

Q_SIGNALS:
    void changed();

private:
    PersonaLibraryEntries::Inputs rosterInputs() const;
    void deleteAgent(DiscussionAgent agent);

    Services m_services;
    ManageAgentsViewModel *m_vm;
    QString m_query;
    Filter m_filter = Filter::All;
    std::optional<QString> m_provider;
    std::optional<QString> m_selectedKey;
    std::optional<AgentRecipe> m_editing;
    std::optional<AgentRecipe> m_confirmDelete;
    bool m_showCommunity = false;
    std::optional<QString> m_shareNotice;
    std::optional<std::optional<DiscussionAgent>> m_agentEditor;
    bool m_showLocalCoordinator = false;
    std::optional<AgentRecipe> m_sendingToRoom;
    std::optional<DiscussionAgent> m_pendingDefaultDelete;
    std::optional<PersonaRestartPrompt> m_restartPrompt;
};
