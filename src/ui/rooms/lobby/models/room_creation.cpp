/*
 * Carries a room from the wizard's draft to the screen in one coroutine: it posts the room,
 * reloads the list, selects the new room, then casts an existing team or goes on to the Team
 * destination. The shell or the model can go away during an await, so guards are checked after the
 * awaits before either is used again. Once the new id has been read, the early exits return it
 * too, because the room exists on the server by then.
 */
#include "ui/rooms/lobby/models/room_creation.h"

#include "rooms/rooms_nav.h"
#include "rooms/work_packages_view_model.h"
#include "ui/kit/app_destination.h"
#include "ui/kit/dashboard_router.h"
#include "ui/rooms/lobby/models/room_team_casting.h"

namespace {

// An empty field becomes an absent one. A field holding just spaces is not empty, so it is sent as
// typed.
std::optional<QString> typedOrNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

} // namespace

RoomCreation::RoomCreation(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{ }

QCoro::Task<std::optional<QString>> RoomCreation::create(WorkPackageDraft form,
                                                         NewRoomTeamChoice choice)
{
    QPointer<RoomCreation> self(this);
    // Guarded separately from `self`, since the model is only referenced here and may be destroyed
    // first.
    QPointer<WorkPackagesViewModel> model(&m_services.rooms);
    const QString objective = WorkPackageDraftRules::trimmedBlanksAndLineBreaks(form.objective);
    if (objective.isEmpty()) {
        Q_EMIT wizardClosed();
        co_return std::nullopt;
    }
    model->setCreating(true);
    // Only the objective is trimmed; name, subtitle and summary go as typed, band and tags not
    // at all.
    WorkPackageCreation room {objective,
                              form.criteria,
                              typedOrNone(form.name),
                              typedOrNone(form.subtitle),
                              typedOrNone(form.summary),
                              std::nullopt};
    QCoro::Task<APIResult<TallowinKit::MemoryObjectDTO>> creating = model->service().create(room);
    const APIResult<TallowinKit::MemoryObjectDTO> created = co_await std::move(creating);
    if (!self || !model)
        co_return std::nullopt;
    if (!created) {
        model->setError(WorkPackagesViewModel::errorText(created.error()));
        // The refusal path has to lower the flag itself, as it returns before the shared call
        // further down.
        model->setCreating(false);
        Q_EMIT wizardClosed();
        co_return std::nullopt;
    }
    const QString roomId = created.value().id;
    // The wizard asked for the room's team; the room does not ask again as it opens.
    m_services.nav.noteTeamChosenAtCreation(roomId);
    model->setError(std::nullopt);
    QCoro::Task<> loading = model->load();
    co_await std::move(loading);
    if (!self || !model)
        co_return roomId;
    model->setSelectedProgramID(roomId);
    QCoro::Task<> selecting = model->select(roomId);
    co_await std::move(selecting);
    if (!self || !model)
        co_return roomId;
    model->setCreating(false);
    // Sent before the cast, so the wizard does not stay open through minting and the kickoff
    // question.
    Q_EMIT wizardClosed();

    if (choice.kind == NewRoomTeamChoice::Kind::Existing) {
        QCoro::Task<CastOutcome> casting
            = m_services.casting.castTeam(choice.teamID, roomId, m_services.workspaceId);
        const CastOutcome outcome = co_await std::move(casting);
        if (!self)
            co_return roomId;
        // Agents the server refused (the cast's notice names them): the room has part of its
        // team, and no kickoff question goes out until the team is whole.
        if (outcome.kind == CastOutcome::Kind::Cast) {
            // A room without a name is called by its objective, here as typed and not trimmed.
            const QString title = form.name.isEmpty() ? form.objective : form.name;
            QCoro::Task<bool> asking = m_services.casting.askKickoff(choice.teamID, roomId, title);
            co_await std::move(asking);
            if (!self)
                co_return roomId;
        }
    }
    if (choice.kind == NewRoomTeamChoice::Kind::Build) {
        DashboardRouter &router = m_services.router;
        // Set before the destination changes, so whatever reacts to the switch already finds the
        // room to bind.
        router.pendingTeamBindRoomID = roomId;
        router.select(AppDestination::Team);
        router.dropRoomFocusUnlessOnRooms();
    } else {
        m_services.nav.setSelection(RoomSelection::room(roomId));
    }
    co_return roomId;
}
