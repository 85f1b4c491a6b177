#pragma once

#include "coordination/ports/seat_reading.h"
#include "foundation/hook.h"
#include "teams/persona_readiness.h"
#include "ui/teams/page/team_page_parts.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CLICatalogStore;
class CLIReadinessStore;
class ManagedCoordinatorName;
class RecipeStore;
class RoomsNav;
class ShellNotificationHub;
class WorkspaceRosterStore;

// Everything a saved team's page knows and does, without a window: its view state, the values
// it derives from the stores on every read (the team's own snapshots win over the library), and
// the requests it turns into store calls and its host's callbacks. It keeps no copies of data;
// `changed` tells the view to redraw. Main thread.
class TeamPageController final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        RecipeStore &store;
        WorkspaceRosterStore &roster;
        CLIReadinessStore &cliReadiness;
        CLICatalogStore &catalog;
        const RoomsNav &rooms;
        ShellNotificationHub &hub;
        // The live name of the managed coordinator.
        const ManagedCoordinatorName &managedName;
        // Whether the agent has a terminal window.
        Required<bool(const QString &agentId)> hasTerminal;
        // Asks the persona library for a refresh when it is stale.
        Required<void()> refreshPersonaLibrary;
    };

    // The host's side: deploy (the saved team's id, which outlives a rename, and its name), leave
    // the page, show another team, the deployment's new lead. Seating a new lead is offered only
    // by a host that deploys (none: the page asks for a redeploy instead).
    struct Callbacks
    {
        // Deploys into the room given, else into the room the person came from (`roomPending`),
        // else into the team's own scope.
        Required<void(const QList<AgentRecipe> &crew, const QString &teamId, const QString &name,
                      const std::optional<QString> &room)>
            onDeploy;
        Required<void()> onDeleted;
        Required<void(const QString &teamId)> onRebind;
        Required<void()> onLeadChanged;
        std::optional<std::function<QCoro::Task<std::optional<QString>>()>> seatNewLead;
        // Whether the person came to the page from a room, which a deploy then goes into.
        Required<bool()> roomPending;
    };

    TeamPageController(QString teamId, Services services, Callbacks callbacks,
                       QObject *parent = nullptr);

    const QString &teamId() const { return m_teamId; }
    const Services &services() const { return m_services; }
    const Callbacks &callbacks() const { return m_callbacks; }

    // Derived values.
    std::optional<SavedTeam> team() const;
    std::optional<AgentRecipe> leadPersona() const;
    QList<AgentRecipe> memberPersonas() const;
    QList<AgentRecipe> teamPersonas() const;
    std::optional<DeployedTeam> deployedCopy() const;
    int onlineCount() const;
    // "Your team", "1 agent", "3 agents".
    QString eyebrowText() const;
    // "Deployed", "Deployed · 2 online" or "Draft · not deployed" (drawn upper-cased).
    QString statusText() const;
    bool isWorking() const;
    QList<PersonaReadiness::Blocker> blockers() const;
    // The recruit notice; none exactly when nothing blocks.
    std::optional<QString> deployBlock() const;
    QString deployExplanation() const;
    // No deployed copy, nothing blocked and at least one member.
    bool wantsDeployCue() const;
    // The readiness warning of a member row; none when ready or unknown.
    std::optional<QString> memberWarning(const AgentRecipe &persona) const;
    QList<SavedTeam> otherTeams() const;
    TeamBenchStripInputs benchInputs() const;

    // Requests.
    bool acceptCrewDrop(const QStringList &items);
    // The bench's requests: add a persona, re-cast it and add it, take a member off.
    void addFromBench(const AgentRecipe &persona);
    void recastAndAdd(const QString &kind, const AgentRecipe &persona);
    void dropMember(const QString &personaId);
    bool startersExpanded() const;
    void setStartersExpanded(bool expanded);
    QString preferredNewAgentKind() const;
    QList<AgentRecipe> blockedPersonas(const QString &kind) const;
    void commitRename(const QString &text);
    void savePersona(const AgentRecipe &persona);
    QList<AgentRosterEntry::Seat> runningSeats(const AgentRecipe &persona) const;
    std::optional<AgentRosterEntry::Seat> seat(const QString &key, const QString &agentId,
                                               const QString &prefix) const;
    void makeWorkingTeam();
    // A room Deploy offers to put the team into.
    struct DeployRoom
    {
        QString id;
        QString title;
        bool operator==(const DeployRoom &) const = default;
    };
    // The workspace's rooms with no team of their own, in the rooms' order, which Deploy offers
    // as where the team goes; none while the person came from a room (the deploy goes there).
    QList<DeployRoom> deployRooms() const;
    // Deploys into the room (none: the room the person came from, else the team's own scope).
    void deploy(const std::optional<QString> &room = std::nullopt);
    void beginRename();
    void duplicate();
    void beginDelete();
    void confirmDelete();
    // The page came on screen: probe the tools when nothing has, refresh a stale library.
    void appeared();

    // Dialog specs, present while their state says so.
    std::optional<TWDialogSpec> renameSpec() const;
    std::optional<TWDialogSpec> deleteSpec() const;
    std::optional<TWDialogSpec> restartSpec() const;

    // View state (each setter tells `changed` when the value moves).
    const std::optional<QString> &settingUpCLI() const { return m_settingUpCLI; }
    void setSettingUpCLI(const std::optional<QString> &kind);
    bool renaming() const { return m_renaming; }
    void setRenaming(bool renaming);
    bool confirmingDelete() const { return m_confirmingDelete; }
    void setConfirmingDelete(bool confirming);
    const QString &draftName() const { return m_draftName; }
    bool redeployNote() const { return m_redeployNote; }
    void setRedeployNote(bool shown);
    const std::optional<AgentRecipe> &leadToConfirm() const { return m_leadToConfirm; }
    void setLeadToConfirm(const std::optional<AgentRecipe> &persona);
    bool crewDropTargeted() const { return m_crewDropTargeted; }
    void setCrewDropTargeted(bool targeted);
    bool addingAgent() const { return m_addingAgent; }
    void setAddingAgent(bool adding);
    const std::optional<AgentRecipe> &editingPersona() const { return m_editingPersona; }
    void setEditingPersona(const std::optional<AgentRecipe> &persona);
    const std::optional<PersonaRestartPrompt> &restartPrompt() const { return m_restartPrompt; }
    void setRestartPrompt(const std::optional<PersonaRestartPrompt> &prompt);

Q_SIGNALS:
    // A store published or the view state moved.
    void changed();

private:
    std::optional<AgentRecipe> resolve(const SavedTeam &team, const QString &id) const;

    const QString m_teamId;
    const Services m_services;
    const Callbacks m_callbacks;

    std::optional<QString> m_settingUpCLI;
    bool m_renaming = false;
    bool m_confirmingDelete = false;
    QString m_draftName;
    bool m_redeployNote = false;
    std::optional<AgentRecipe> m_leadToConfirm;
    bool m_crewDropTargeted = false;
    bool m_addingAgent = false;
    std::optional<AgentRecipe> m_editingPersona;
    std::optional<PersonaRestartPrompt> m_restartPrompt;
    bool m_startersOpen = false;
};
