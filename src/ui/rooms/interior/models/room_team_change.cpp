/*
 * Casts or clears a room's team, reporting a cast that found no crew on the rooms model.
 */
#include "room_team_change.h"

#include "rooms/work_packages_view_model.h"
#include "ui/rooms/lobby/models/rooms_shell_controller.h"

QCoro::Task<> RoomTeamChange::apply(Services services, QString roomID,
                                    std::optional<QString> teamID)
{
    if (!teamID) {
        services.clearTeam(roomID);
        co_return;
    }
    QCoro::Task<CastOutcome> casting = services.castTeam(*teamID, roomID);
    const CastOutcome outcome = co_await std::move(casting);
    // The model is held weakly and may have gone during the cast, so it is tested again before the
    // error is set.
    if (!services.model)
        co_return;
    // Personas left without an agent are named by the cast's own notice.
    if (outcome.kind == CastOutcome::Kind::NoCrew)
        services.model->setError(RoomsShellController::noCrewText);
}
