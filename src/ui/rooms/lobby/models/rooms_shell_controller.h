#pragma once

#include "coordination/board/work_package_summary.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "rooms/room_cast_outcome.h"
#include "rooms/rooms_nav.h"
#include "rooms/work_package_draft.h"
#include "rooms/work_packages_view_model.h"
#include "ui/kit/app_destination.h"
#include "ui/kit/dialog_spec.h"
#include "ui/rooms/lobby/rooms_lobby.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

class AgentAttentionRegistry;
class AgentWorkingRegistry;
class DashboardRouter;
class LoadingCountsCache;
class RecipeStore;
class RoomCoordinatorOverrides;
class TerminalRegistry;
class WorkspaceRosterStore;
namespace TallowinKit {
class Clock;
}

// The one sheet the Rooms destination shows, chosen from its own "New room" flag and the
// navigation's clear, webhooks and remote-agents requests, in that order.
struct RoomSheet
{
    enum class Kind { Clear, Webhooks, RemoteAgents, Create };
    Kind kind = Kind::Create;
    WorkPackageSummaryDTO room; // empty for `create`

    // "clear-<room>", "webhooks-<room>", "remote-agents-<room>" or "create".
    QString id() const;
    bool operator==(const RoomSheet &) const = default;
};

// The Rooms destination without a window: it keeps the rooms navigation in step with the
// selected workspace's rooms model (live rooms, roll-ups, the agents waiting on the person, a
// selection that still names a live room), opens a room another screen asked for, records the
// room count for the next launch's placeholders, and turns the navigation's one-shot requests
// into one dialog or one sheet at a time, running what they confirm. Each handler the screen
// runs on a change is a member of its own. Main thread.
class RoomsShellController final : public QObject
{
    Q_OBJECT
public:
    // The body of the question before a room is archived.
    static inline const QString archiveBody = QStringLiteral(
        "The room leaves the sidebar, and its boards go with it. Nothing is deleted — every "
        "board, task, file and message stays exactly as it is. Agents working in this room "
        "stop, and none are given work here again. You can restore the whole room from Settings "
        "→ Archive.");

    struct Services
    {
        RoomsNav &nav;
        // Held weakly: a workspace switch replaces it before the screen goes.
        WorkPackagesViewModel &model;
        DashboardRouter &router;
        RecipeStore &recipes;
        const RoomCoordinatorOverrides &overrides;
        WorkspaceRosterStore &roster;
        LoadingCountsCache &loadingCounts;
        const AgentAttentionRegistry &attention;
        const TerminalRegistry &terminals;
        const AgentWorkingRegistry &working;
        const TallowinKit::Clock &clock;
        // The selected workspace's id, none while none is selected.
        Hook<std::optional<QString>()> selectedWorkspace;
        // Stops the agents (canonical ids) working in an archived room on this computer.
        Hook<void(const QStringList &agentIds, const QString &reason)> stopAgents;
        // Casts the deployed team into the room.
        Hook<QCoro::Task<CastOutcome>(QString teamId, QString roomId)> castTeam {
            [](QString, QString) -> QCoro::Task<CastOutcome> { co_return CastOutcome::noCrew(); }};
        // The new-room sheet's create action; it closes the sheet through `setShowCreate`.
        Hook<void(const WorkPackageDraft &form, const NewRoomTeamChoice &team)> createRoom;
        // The room reopens to the whole workspace.
        Hook<void(const QString &roomId)> clearTeam;
        // The room the detail pane wants opened, and telling it that it was taken.
        Hook<std::optional<QString>()> pendingRoom;
        Hook<void()> consumePendingRoom;
    };

    static inline const QString noCrewText
        = QStringLiteral("This team can't be cast into another room — re-deploy it from ")
        + placeName(AppDestination::Team) + QStringLiteral(" first.");
    static inline const QString archiveStopReason = QStringLiteral("room archived");
    static constexpr int defaultSkeletonCards = 6;

    explicit RoomsShellController(Services services, QObject *parent = nullptr);
    ~RoomsShellController() override;

    const Services &services() const { return m_services; }
    // None once the workspace's rooms model was replaced.
    WorkPackagesViewModel *model() const { return m_model; }

    // The screen came on screen or left it.
    void appear();
    void disappear();
    bool shown() const { return m_shown; }

    // What the pages show.
    QList<WorkPackageSummaryDTO> liveRooms() const;
    // Each live room's cards, the open room's boards as they show (`RoomTaskCounts`).
    QHash<QString, WPTaskRollup> roomRollups() const;
    QSet<QString> agentsNeedingAttention() const;
    int skeletonCards() const;
    RoomsLobby::State lobbyState() const;
    // The banner's text: the model's error, none while a room is open.
    std::optional<QString> bannerText() const;
    void dismissError();

    // Handlers of the screen's changes, each also run once on appearing.
    void followSelection();
    void answerCreateRequest();
    void handleTeamChangeRequest();
    void syncRoomList();
    void reconcileSelection();
    void recordRoomCount();
    void publishAttention();
    // The rooms' card counts again, after the open room's boards were read.
    void recountRooms();
    QCoro::Task<> openPendingRoom();
    QCoro::Task<> refreshThenReconcile();
    void openRoom(const QString &roomId);

    // Dialogs: the one to show now, and its end (every dialog request goes with it).
    std::optional<TWDialogSpec> roomDialog();
    void dismissRoomDialog();
    std::optional<QPair<WorkPackageSummaryDTO, RoomTeamChangeRequest>> pendingTeamChange() const;
    QCoro::Task<> applyTeamChange(QString roomId, std::optional<QString> teamId);
    // Agent id (as the terminals list it) -> the scope of its current turn, for the agents with
    // a pane on this computer.
    QHash<QString, QString> workingScopes() const;
    // The room a request names: among the live rooms, else the navigation's.
    std::optional<WorkPackageSummaryDTO> requestedRoom(const std::optional<QString> &id) const;

    // Sheets: the one to show now, and its dismissal (the flag and every sheet request go).
    std::optional<RoomSheet> roomSheet() const;
    void dismissRoomSheet();
    bool showCreate() const { return m_showCreate; }
    void setShowCreate(bool show);
    // The clear sheet's action: the whole room cleared, then its request dropped.
    QCoro::Task<> clearRoom(QString roomId);

Q_SIGNALS:
    // Something the pages, the banner, the dialog or the sheet show changed.
    void lobbyChanged();
    void pageChanged();
    void bannerChanged();
    void dialogChanged();
    void sheetChanged();

private:
    void onSummariesChanged();
    TWDialogSpec archiveDialog(const WorkPackageSummaryDTO &room);
    TWDialogSpec renameDialog(const WorkPackageSummaryDTO &room);
    TWDialogSpec purposeDialog(const WorkPackageSummaryDTO &room);
    TWDialogSpec teamDialog(const WorkPackageSummaryDTO &room,
                            const RoomTeamChangeRequest &request);
    QCoro::Task<> archiveRoom(WorkPackageSummaryDTO room, QStringList agents);
    QCoro::Task<> renameRoom(QString roomId, QString name);
    QCoro::Task<> setPurpose(QString roomId, QString purpose);

    Services m_services;
    // The workspace's model; gone when the workspace's rooms model is replaced.
    QPointer<WorkPackagesViewModel> m_model;
    bool m_shown = false;
    bool m_showCreate = false;
    QStringList m_liveIds;
    QString m_countKey;
};
