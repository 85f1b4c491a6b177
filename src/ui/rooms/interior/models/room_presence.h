#pragma once

#include "ui/rooms/interior/models/room_board_reading.h"
#include "ui/rooms/interior/models/room_cast_reading.h"
#include "ui/rooms/interior/models/room_step_follower.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class BoardHoldRegistry;
class DashboardRouter;
class PersonaReading;
class RoomPaneLayout;
class RoomRulesStore;
class RoomWatch;
class WorkPackagesViewModel;
class WorkflowRecipeStore;
class WorkspaceRosterStore;

// The open room on screen and in step with the stores it reads. It claims nothing by itself:
// `appear` reads the room's layout, publishes the room, its cast and team to the router, asks
// about its child boards and hands the board's step to the Steps store; while shown, a change of
// any of those values does the same again. `disappear` hands back the rooms model, the watch's
// open room and the router only while they still name this room. Main thread.
class RoomPresence final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        WorkPackagesViewModel &model;
        DashboardRouter &router;
        RoomWatch &watch;
        // Read for their change signals.
        const PersonaReading &recipes;
        const WorkspaceRosterStore &roster;
        const WorkflowRecipeStore &workflowSteps;
        const BoardHoldRegistry &boardHolds;
        const RoomRulesStore &rules;
    };
    struct Readings
    {
        RoomBoardReading board;
        RoomCastReading cast;
        RoomStepFollower &steps;
        RoomPaneLayout &layout;
    };

    RoomPresence(Services services, Readings readings, QString roomID);
    ~RoomPresence() override;

    // The token the room's screen claims the rooms model with.
    const QUuid &interiorToken() const { return m_interiorToken; }
    void appear();
    void disappear();
    bool shown() const { return m_shown; }

Q_SIGNALS:
    // After `appear` ran its initial handlers: the room's tasks start. Before `disappear` hands
    // anything back: they stop.
    void appeared();
    void disappearing();
    // Some store the derived values read changed; the narrower ones follow when their value did.
    void derivedChanged();
    void boardColumnsChanged();
    void boardScopeIDChanged();
    void stepsScopeIDChanged();
    void boardCompleteChanged();
    void headerChanged();
    // The rooms model's error text.
    void errorChanged();

private:
    void connectStores();
    void recompute();
    void publishCast();
    void publishTeam();
    void purgeChildBoards();
    void releaseModel();
    void withdrawFromRouter();
    std::optional<QString> teamID() const;

    Services m_services;
    Readings m_readings;
    QString m_roomID;
    QUuid m_interiorToken = QUuid::createUuid();
    bool m_shown = false;

    // The last values the change handlers saw.
    struct Seen
    {
        QList<RoomBoardColumn> columns;
        QString boardScopeID;
        QString stepsScopeID;
        QStringList castAgentIDs;
        QStringList childBoardIDs;
        std::optional<QString> teamID;
        bool boardComplete = false;
        std::optional<int> boardStep;
    };
    Seen m_seen;
};
