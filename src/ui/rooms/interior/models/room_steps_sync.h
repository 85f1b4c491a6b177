#pragma once

#include "foundation/hook.h"
#include "rooms/board/room_board_lanes.h"
#include "tallowin_kit/cancellation.h"
#include "teams/steps/step_report_scan.h"
#include "ui/rooms/interior/models/room_keyed_task.h"
#include "ui/teams/room_steps_strips.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class OpenRoom;
class WorkflowRecipeStore;
namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// The board's cards as step cards of a list of `stepCount` steps, lane by lane and card by card:
// the card's own step when in range, else the step its title starts with; done in the "done"
// lane; made when its server timestamp says (none when it cannot be read). Cards that stand for
// no step stay in the list without one.
QList<WorkflowStepCards::Card> roomStepCards(const QList<RoomBoardColumn> &columns, int stepCount);

// Whether the board pane's width asks for the compact strip: given, above 0 and below 512.
bool roomStepsCompact(std::optional<int> width);

// The steps strip of `scope` over the board's cards, none while the scope has no armed list. Its
// actions act on the store for that scope, at the clock's time when they run.
std::optional<RoomBoardSteps> roomStepsStrip(WorkflowRecipeStore &store, const QString &scope,
                                             const QList<RoomBoardColumn> &columns,
                                             std::optional<int> width,
                                             const TallowinKit::Clock &clock);

// The open room's strip: the shown board's steps scope, its lanes, the room's clock.
std::optional<RoomBoardSteps> roomStepsStrip(const OpenRoom &room, std::optional<int> width);

// Keeps the open room's Steps progress in step with the workspace: while the room is shown, one
// pull of the room's scope as it is then, 8 seconds' sleep on the room's sleeper, and again. A
// new steps scope cancels the loop and starts the next at once; a pass never overlaps the one
// before. Main thread.
class RoomStepsSync final : public QObject
{
    Q_OBJECT
public:
    static constexpr int periodMs = 8000;

    // One read of the scope's shared progress, merged into the Steps store.
    using Pull = Hook<QCoro::Task<>(QString scope)>;

    // Owned by the room: it goes with it.
    RoomStepsSync(OpenRoom &room, Pull pull);

    // The room came on screen (the loop starts for its scope) or went away (it ends).
    void appear();
    void disappear();
    const RoomKeyedTask &task() const { return m_task; }

private:
    QCoro::Task<> loop(TallowinKit::CancellationToken cancellation);

    OpenRoom &m_room;
    Pull m_pull;
    RoomKeyedTask m_task;
};
