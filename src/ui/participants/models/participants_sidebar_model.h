#pragma once

#include "coordination/participants/participant_bulk_action.h"
#include "coordination/participants/participant_row_rules.h"
#include "coordination/participants/team_box_groups.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "tallowin_kit/cancellation.h"
#include "teams/recipe_store.h"
#include "teams/room_team_adoption.h"
#include "ui/kit/dialog_spec.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class ContextWindowTable;
class AgentActivityRegistry;
class AgentAttentionRegistry;
class AgentBusyRegistry;
class AgentHorizonRegistry;
class AgentPauseRegistry;
class AgentThinkingRegistry;
class AgentUsageRegistry;
class AgentWakeRegistry;
class AgentWorkingRegistry;
class FirstMessageMilestone;
class FirstRunOverlayState;
class LeadModelCaution;
class LoadingCountsCache;
class ProviderRegistry;
class ReportBugMenu;
class RoomCoordinatorOverrideRegistry;
class SidebarParticipantsModel;
class WorkspaceRosterStore;
namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// The program's shared stores and registries the participants roster reads and writes. A
// registry left out reads as empty.
// The lead-model caution of the team library's built-in grades.
const LeadModelCaution &builtInLeadCaution();

struct ParticipantsSidebarShared
{
    WorkspaceRosterStore &roster;
    RecipeStore &recipes;
    RoomCoordinatorOverrideRegistry &roomOverrides;
    const TallowinKit::Clock &clock;
    TallowinKit::Sleeper &sleeper;
    AgentPauseRegistry &pauses;
    AgentWakeRegistry &wake;
    AgentBusyRegistry &busy;
    AgentAttentionRegistry &attention;
    AgentThinkingRegistry &thinking;
    AgentWorkingRegistry &working;
    AgentActivityRegistry &activity;
    AgentHorizonRegistry &horizons;
    // The usage meter's readings (the rows redraw when they change) and its assumed context
    // windows (the stat card's).
    const AgentUsageRegistry &usage;
    const ContextWindowTable &windows;
    const LoadingCountsCache &loadingCounts;
    const ProviderRegistry &providers;
    // Whether the first agent reply to the person's first message has arrived (the start-team
    // pointer waits for it).
    const FirstMessageMilestone &sentMilestone;
    // What the first-run cards show: the start-team pointer waits while the first-conversation
    // card, which says the same, is up.
    const FirstRunOverlayState &overlays;
    // The "Report this as a bug" item of the row menus.
    ReportBugMenu &reports;
    // How far behind a lead's model is; the built-in grades by default.
    const LeadModelCaution &caution = builtInLeadCaution();
    // The agent's console window: whether it has one, and whether it is on screen.
    Required<bool(const QString &agentId)> hasConsoleWindow;
    Required<bool(const QString &agentId)> consoleVisible;
    // An in-app agent's last logged model turns as text (Copy Log).
    Required<QString(const QString &agentId)> interactionTranscript;
};

// What the owner does for the roster: the roster itself never launches or stops an agent. The
// owner offers every action.
struct ParticipantsSidebarActions
{
    Required<void(const DiscussionAgent &)> onWake;
    Required<void(const DiscussionAgent &)> onReveal;
    Required<void(const DiscussionAgent &, ParticipantMenuAction)> onAction;
    Required<void(const DiscussionAgent &)> onAttend;
    Required<void(const QList<DiscussionAgent> &, ParticipantBulkKind)> onBulk;
    // Team management: with a saved team's id, that team; without, the team destination.
    Required<void(const std::optional<QString> &teamId)> manageTeams;
    // Puts plain text on the clipboard.
    Required<void(const QString &)> copyText;
};

// Where the roster stands: the workspace, and inside a room its agents, team and id.
struct ParticipantsSidebarScope
{
    std::optional<QString> workspaceId;
    QSet<QString> roomScope;
    std::optional<QString> roomTeamID;
    std::optional<QString> roomID;

    bool operator==(const ParticipantsSidebarScope &) const = default;
};

// The participants roster beside a conversation, without a window: which agents it shows and
// in which groups, each row's inputs and menus, the header's team switcher, power and bulk
// actions, sorting, the coordinator choice with its confirmation, and the note when entering a
// room switched the current team. Recomputed from the shared stores at each read; `changed`
// follows every store it reads. Main thread.
class ParticipantsSidebarModel final : public QObject
{
    Q_OBJECT
public:
    enum class Body { Skeleton, Nothing, List };

    // A coordinator change waiting for the person's confirmation.
    struct PendingCoordinator
    {
        DiscussionAgent agent;
        std::function<void()> perform;
    };

    // One item of the team switcher's menu (dividers between the three parts).
    struct TeamItem
    {
        enum class Kind { Team, Divider, AllAgents, Manage };
        Kind kind = Kind::Team;
        QString title;
        QString symbol;
        QString accessibilityId;
        std::optional<QString> teamId;
    };

    static constexpr TallowinKit::Milliseconds adoptionShown {6000};
    // The owner offers waking, the menu's actions and attending to an agent: the menus and the
    // rows' accessories show them.
    static constexpr bool ownerWakes = true;
    static constexpr bool ownerActs = true;
    static constexpr bool ownerAttends = true;
    static inline const QString loadingLabel = QStringLiteral("Loading participants");
    static inline const QString noTeamMembersText
        = QStringLiteral("No one on this team yet \u2014 switch to All agents above.");
    static inline const QString noneInRoomText
        = QStringLiteral("No one on this team is in this room yet.");
    // The state line of an agent whose turn the person stopped.
    static inline const QString stoppedLabel = AgentRowState::stoppedLabel;

    ParticipantsSidebarModel(ParticipantsSidebarShared shared, ParticipantsSidebarActions actions,
                             APIClient &api, ParticipantsSidebarScope scope = {},
                             QObject *parent = nullptr);
    ~ParticipantsSidebarModel() override;

    const ParticipantsSidebarShared &shared() const { return m_shared; }
    const ParticipantsSidebarActions &actions() const { return m_actions; }
    const ParticipantsSidebarScope &scope() const { return m_scope; }
    SidebarParticipantsModel &work() { return *m_work; }

    // Shown: polls the board for the workspace and runs the room context's first check.
    void appear();
    void disappear();
    bool isShown() const { return m_shown; }
    // A new scope: the poll restarts when the workspace changed; the note is reconsidered when
    // the room (or, outside one, the room's team) changed.
    void setScope(const ParticipantsSidebarScope &scope);

    std::optional<QSet<QString>> scopeAgentIDs() const;
    std::optional<QString> coordinatorID() const;
    QList<DiscussionAgent> participants() const;
    int onlineCount() const;
    QList<ParticipantBulkAction::Candidate> bulkCandidates() const;
    ParticipantBulkAction::Candidate bulkCandidate(const DiscussionAgent &agent) const;
    QList<DiscussionAgent> agents(const QList<ParticipantBulkAction::Candidate> &candidates) const;
    QList<DiscussionAgent> displayOrder() const;
    QList<DiscussionAgent> inRoomAgents() const;
    bool isLoading() const;
    int skeletonRows() const;
    Body body() const;

    // The list section: the agents listed, or the text shown instead; the "In this room" label.
    std::optional<QString> listEmptyText() const;
    bool showsInRoomLabel() const;
    QList<DiscussionAgent> listedAgents() const;
    QList<TeamBoxGroups::Bucket> buckets(const QList<DiscussionAgent> &agents) const;
    // The offline group's toggle: "Show less", "Show all", or none.
    std::optional<QString> toggleTitle(const TeamBoxGroups::Bucket &bucket) const;
    bool expandOffline() const { return m_expandOffline; }
    void toggleExpandOffline();

    // One row.
    AgentRowState::Inputs rowInputs(const DiscussionAgent &agent) const;
    TeamBoxGroups::Member member(const DiscussionAgent &agent) const;
    std::optional<QString> workLine(const DiscussionAgent &agent) const;
    std::optional<AgentUsageReading> usageReading(const DiscussionAgent &agent) const;
    std::optional<QString> conflictText(const DiscussionAgent &agent) const;
    bool isPaused(const DiscussionAgent &agent) const;
    // Here to talk to by its one state (its CLI may wait for the person), not merely listed
    // online by the server.
    bool isPresent(const DiscussionAgent &agent) const;
    // What the agent's one state is read from now.
    AgentLiveStateInputs liveStateInputs(const DiscussionAgent &agent) const;

    // Header.
    bool showsTeamRow() const;
    TeamPowerPlan powerPlan() const;
    // The one-time pointer at the start-team button: teams are deployed, the person's first
    // message has had no reply yet and the first-conversation card is not showing.
    bool wantsStartTeamCue() const;
    // The one-time pointer at an agent's controls menu: the first agent reply has arrived and
    // the agent is online.
    bool wantsAgentControlsCue(const DiscussionAgent &agent) const;

    // The team switcher.
    std::optional<DeployedTeam> roomTeam() const;
    std::optional<QString> currentDeployedTeamID() const;
    QString activeTeamName() const;
    bool hasActiveTeam() const;
    QList<TeamItem> teamItems() const;
    void chooseTeam(const QString &teamId);
    void chooseAllAgents();
    void manageTeams();

    // Sorting.
    bool sortAscending() const { return m_sortAscending; }
    void toggleSort();

    // Bulk wake and shut-down.
    void wakeAll();
    void askShutdown();
    void shutdownAll();
    bool confirmingShutdown() const { return m_confirmingShutdown; }
    std::optional<TWDialogSpec> shutdownConfirmation() const;
    void shutdownDismissed();

    // The coordinator item of an agent's menus and what choosing it does.
    std::optional<QString> coordinatorMenuTitle(const DiscussionAgent &agent) const;
    void chooseCoordinatorItem(const DiscussionAgent &agent);
    void requestRoomCoordinator(const DiscussionAgent &agent, const QString &roomId);
    void setRoomCoordinator(const DiscussionAgent &agent, const QString &roomId);
    void requestWorkspaceCoordinator(const DiscussionAgent &agent);
    void setWorkspaceCoordinator(const DiscussionAgent &agent);
    void clearWorkspaceCoordinator();
    const std::optional<PendingCoordinator> &coordinatorToConfirm() const
    {
        return m_coordinatorToConfirm;
    }
    std::optional<TWDialogSpec> coordinatorConfirmation() const;
    void coordinatorDismissed();

    // The per-agent menus, and an item chosen in one.
    std::optional<QString> refreshContextTitle(const DiscussionAgent &agent) const;
    QList<ParticipantMenuItem> controlsItems(const DiscussionAgent &agent) const;
    QList<ParticipantMenuItem> rowContextItems(const DiscussionAgent &agent) const;
    QList<ParticipantMenuItem> faceItems(const DiscussionAgent &agent) const;
    void perform(const DiscussionAgent &agent, const ParticipantMenuItem &item);
    void copyInteractionLog(const DiscussionAgent &agent);

    // The note after entering a room switched the current team.
    const std::optional<RoomTeamAdoptionNotice> &adoption() const { return m_adoption; }
    void roomContextChanged();
    void adoptRoomTeamIfNeeded();
    void undoAdoption(const std::optional<QString> &previousTeamID);

Q_SIGNALS:
    void changed();

private:
    AgentLiveStateSources liveStates() const;
    void follow();
    bool isEmbedded(const DiscussionAgent &agent) const;
    QString watchedRoomValue() const;
    QCoro::Task<> hideAdoptionLater(TallowinKit::CancellationToken token);
    void cancelAdoptionHide();

    ParticipantsSidebarShared m_shared;
    ParticipantsSidebarActions m_actions;
    ParticipantsSidebarScope m_scope;
    std::unique_ptr<SidebarParticipantsModel> m_work;
    bool m_shown = false;
    bool m_sortAscending = true;
    bool m_confirmingShutdown = false;
    bool m_expandOffline = false;
    std::optional<PendingCoordinator> m_coordinatorToConfirm;
    std::optional<RoomTeamAdoptionNotice> m_adoption;
    bool m_undoneThisVisit = false;
    TallowinKit::CancellationToken m_adoptionHide;
};
