#pragma once

#include "coordination/board/work_package_records.h"
#include "coordination/board/work_package_summary.h"
#include "coordination/ports/seat_reading.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "rooms/board/room_board_lanes.h"
#include "rooms/room_layout_state.h"
#include "ui/rooms/room_lane_rules_popover.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

class APIClient;
class BoardHoldRegistry;
class DashboardRouter;
class RecipeStore;
class RoomCoordinatorOverrides;
class RoomRulesRunner;
class RoomRulesStore;
class RoomWatch;
class RoomsNav;
class UserDefaults;
class WorkPackagesViewModel;
class WorkflowRecipeStore;
class WorkspaceRosterStore;
class BugReportRecording;
namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// A request to change the open room's team; without a team id, to remove it.
struct TeamChangeRequest
{
    std::optional<QString> teamID;

    // The team id, or "__unbind".
    QString identity() const;
    bool operator==(const TeamChangeRequest &) const = default;
};

// The one sheet the open room shows.
struct BoardSheet
{
    enum class Kind { fileDefect, changeTeam, teamPrompt, clearBoard };
    Kind kind = Kind::teamPrompt;
    RoomBoardTask card; // fileDefect
    TeamChangeRequest request; // changeTeam

    // "defect-<card>", "changeTeam-<request>", "team" or "clear".
    QString id() const;
    bool operator==(const BoardSheet &) const = default;
};

// The open room without a window: its inputs, its view state (each field with a change signal)
// and the values it derives from the shared stores, read fresh each time. It claims nothing by
// itself: `appear` publishes the room to the router and runs the change handlers once, and
// `disappear` hands back the rooms model, the watch's open room and the router only while they
// still name this room. The timed tasks, hooks and card actions of the room take it as their
// input. Main thread.
class RoomInteriorController final : public QObject
{
    Q_OBJECT
public:
    // The shared stores the room reads and the few it writes.
    struct Services
    {
        WorkPackagesViewModel &model;
        DashboardRouter &router;
        RecipeStore &recipes;
        WorkspaceRosterStore &roster;
        const RoomCoordinatorOverrides &overrides;
        BoardHoldRegistry &boardHolds;
        WorkflowRecipeStore &workflowSteps;
        RoomsNav &nav;
        RoomRulesStore &rules;
        RoomWatch &watch;
        UserDefaults &defaults;
        BugReportRecording &claims;
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
    };

    // What the Rooms shell gives the room.
    struct Inputs
    {
        APIClient *api = nullptr;
        QString workspaceId;
        std::optional<QString> currentUserId;
        QString roomID;
        std::optional<QString> coordinatorID;
        bool focused = false;
        Hook<void(const QString &objectId)> onOpenObject;
    };

    static inline const QString untitled = QStringLiteral("Untitled");
    static inline const QString generalScope = QStringLiteral("__general__");
    static inline const QString wholeWorkspace = QStringLiteral("the whole workspace");

    RoomInteriorController(Services services, Inputs inputs, QObject *parent = nullptr);
    ~RoomInteriorController() override;

    const Services &services() const { return m_services; }
    const Inputs &inputs() const { return m_inputs; }
    WorkPackagesViewModel &model() const { return m_services.model; }
    const QString &roomID() const { return m_inputs.roomID; }
    bool focused() const { return m_inputs.focused; }
    void setFocused(bool focused);

    // The room came on screen (initial change handlers run) or went away (shared state handed
    // back while it is still this room's).
    void appear();
    void disappear();
    bool shown() const { return m_shown; }

    // View state.
    bool showTeamPrompt() const { return m_showTeamPrompt; }
    void setShowTeamPrompt(bool show);
    const std::optional<QString> &promptedRoomID() const { return m_promptedRoomID; }
    void setPromptedRoomID(std::optional<QString> id);
    const QUuid &interiorToken() const { return m_interiorToken; }
    const std::optional<TeamChangeRequest> &pendingTeamChange() const
    {
        return m_pendingTeamChange;
    }
    void setPendingTeamChange(std::optional<TeamChangeRequest> request);
    const RoomLayoutState &layoutState() const { return m_layoutState; }
    void setLayoutState(const RoomLayoutState &layout);
    const std::optional<QString> &selectedTaskID() const { return m_selectedTaskID; }
    const std::optional<QString> &selectedTaskTitle() const { return m_selectedTaskTitle; }
    // Both together: the thread the conversation shows (none: the room's).
    void setSelectedTask(std::optional<QString> id, std::optional<QString> title);
    bool clearingBoard() const { return m_clearingBoard; }
    void setClearingBoard(bool clearing);
    const std::optional<RoomBoardTask> &filingDefect() const { return m_filingDefect; }
    void setFilingDefect(std::optional<RoomBoardTask> card);
    const std::optional<QSet<QString>> &seenDoneIDs() const { return m_seenDoneIDs; }
    void setSeenDoneIDs(std::optional<QSet<QString>> ids);
    const std::optional<QString> &completionScopeID() const { return m_completionScopeID; }
    void setCompletionScopeID(std::optional<QString> id);
    const QList<RoomTaskCompletion> &recentCompletions() const { return m_recentCompletions; }
    void setRecentCompletions(QList<RoomTaskCompletion> completions);
    bool boardRulesOpen() const { return m_boardRulesOpen; }
    void setBoardRulesOpen(bool open);
    RoomLaneRulesPopover::Tab boardRulesTab() const { return m_boardRulesTab; }
    void setBoardRulesTab(RoomLaneRulesPopover::Tab tab);
    const QString &boardSearch() const { return m_boardSearch; }
    void setBoardSearch(const QString &search);
    bool boardSearchExpanded() const { return m_boardSearchExpanded; }
    void setBoardSearchExpanded(bool expanded);
    bool boardSearchFocused() const { return m_boardSearchFocused; }
    void setBoardSearchFocused(bool focused);
    // Made with the room, lives as long as it; its executor does nothing until the room's
    // set-up wires it.
    RoomRulesRunner &rulesRunner() const { return *m_rulesRunner; }

    // The sheet: the first of team prompt, clear board, defect filing, team change that is set.
    std::optional<BoardSheet> activeSheet() const;
    // The sheet went: every field that opens one is cleared.
    void dismissSheet();

    // Derived values, read fresh.
    std::optional<WorkPackageSummaryDTO> roomSummary() const;
    bool roomDetailLoaded() const;
    QList<WorkPackageLinkDTO> boardLinks() const;
    QList<RoomBoardColumn> boardColumns() const;
    bool boardLoaded() const;
    QString boardScopeID() const;
    QString stepsScopeID() const;
    QString roomTitle() const;
    QString roomSubtitle() const;
    std::optional<DeployedTeam> roomDeployedTeam() const;
    WPTaskRollup boardRollup() const;
    QList<WorkPackageLinkDTO> allBoardLinks() const;
    bool boardDoneWithoutFiles() const;
    QList<DiscussionAgent> roomCast() const;
    QStringList castAgentIDs() const;
    QStringList childBoardIDs() const;
    // The child board the room shows, when one is selected and known.
    std::optional<WorkPackageSummaryDTO> selectedBoardSummary() const;
    // The shown board's title: the child board's, else the room's.
    QString boardTitle() const;
    // The shown board's cards counted.
    WPTaskRollup boardProgress() const;
    bool boardComplete() const;
    // The ids of the shown board's cards, in link order.
    QStringList boardCardIDs() const;
    // The step of the armed Steps list the board's step cards point at.
    std::optional<int> boardStep() const;
    // The team change sheet's names.
    std::optional<QString> teamName(const std::optional<QString> &teamID) const;
    QString currentTeamName() const;

    // Hands the board's step to the Steps store (only forward; a finished run restarted at step
    // 1 starts the next).
    void followBoard(int step);
    // Keeps the layout for the room.
    void commitLayout();
    // Drops the error text.
    void dismissError();
    // The header menu's three actions.
    void copyRoomID();
    void requestArchive();
    void requestClearConversation();

Q_SIGNALS:
    // After `appear` ran its initial handlers: the room's tasks start. Before `disappear` hands
    // anything back: they stop.
    void appeared();
    void disappearing();
    void focusedChanged();
    void showTeamPromptChanged();
    void promptedRoomIDChanged();
    void pendingTeamChangeChanged();
    void layoutStateChanged();
    void selectedTaskChanged();
    void clearingBoardChanged();
    void filingDefectChanged();
    void seenDoneIDsChanged();
    void completionScopeIDChanged();
    void recentCompletionsChanged();
    void boardRulesOpenChanged();
    void boardRulesTabChanged();
    void boardSearchChanged();
    void boardSearchExpandedChanged();
    void boardSearchFocusedChanged();
    void activeSheetChanged();
    // Some store the derived values read changed; the narrower ones follow when their value did.
    void derivedChanged();
    void boardColumnsChanged();
    void boardLoadedChanged();
    void boardScopeIDChanged();
    void stepsScopeIDChanged();
    void castAgentIDsChanged();
    void childBoardIDsChanged();
    void roomDeployedTeamChanged();
    void boardCompleteChanged();
    void boardStepChanged();
    void headerChanged();
    void errorChanged();

private:
    void connectStores();
    void recompute();
    void publishCast();
    void publishTeam();
    void publishRoom();
    void purgeChildBoards();
    void releaseModel();
    void withdrawFromRouter();

    Services m_services;
    Inputs m_inputs;
    bool m_shown = false;

    bool m_showTeamPrompt = false;
    std::optional<QString> m_promptedRoomID;
    QUuid m_interiorToken = QUuid::createUuid();
    std::optional<TeamChangeRequest> m_pendingTeamChange;
    RoomLayoutState m_layoutState;
    std::optional<QString> m_selectedTaskID;
    std::optional<QString> m_selectedTaskTitle;
    bool m_clearingBoard = false;
    std::optional<RoomBoardTask> m_filingDefect;
    std::optional<QSet<QString>> m_seenDoneIDs;
    std::optional<QString> m_completionScopeID;
    QList<RoomTaskCompletion> m_recentCompletions;
    bool m_boardRulesOpen = false;
    RoomLaneRulesPopover::Tab m_boardRulesTab = RoomLaneRulesPopover::Tab::Rules;
    QString m_boardSearch;
    bool m_boardSearchExpanded = false;
    bool m_boardSearchFocused = false;
    std::unique_ptr<RoomRulesRunner> m_rulesRunner;

    // The last values the change handlers saw.
    struct Seen
    {
        QList<RoomBoardColumn> columns;
        bool boardLoaded = false;
        QString boardScopeID;
        QString stepsScopeID;
        QStringList castAgentIDs;
        QStringList childBoardIDs;
        std::optional<QString> teamID;
        bool boardComplete = false;
        std::optional<int> boardStep;
        QString header;
    };
    Seen m_seen;
};
