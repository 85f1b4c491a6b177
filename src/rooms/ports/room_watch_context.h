#pragma once

#include "coordination/board/work_package_records.h"
#include "discussion/discussion_agent.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace TallowinKit {
class Sleeper;
}
class RoomBoardIndex;
class RoomCoordinatorOverrides;
class SeatReading;
struct RoomWatchServices;

// What the room watch's minute loop reads of the program between passes: the selected
// workspace, one room's detail from the server, the board index its cards go into, and what a
// visited room's coordinator and cast are worked out from. The loop holds it weakly and ends
// once it is gone. The composition root implements it. Main thread.
class RoomWatchContext : public QObject
{
public:
    using QObject::QObject;

    virtual TallowinKit::Sleeper &sleeper() = 0;
    virtual std::optional<QString> selectedWorkspaceId() const = 0;
    // The room's work package with its links; none on any failure.
    virtual QCoro::Task<std::optional<WorkPackageDetailDTO>> roomDetail(QString workspaceId,
                                                                        QString roomId)
        = 0;
    virtual RoomBoardIndex &boardIndex() = 0;
    virtual const RoomCoordinatorOverrides &coordinatorOverrides() const = 0;
    virtual const SeatReading &seats() const = 0;
    virtual QList<DiscussionAgent> rosterAgents() const = 0;
    virtual QList<DiscussionAgent> rosterParticipants() const = 0;
    // The workspace coordinator's id when it names an agent.
    virtual std::optional<QString> workspaceCoordinator() const = 0;
    // What one pass reads and reaches.
    virtual RoomWatchServices passServices() = 0;
};
