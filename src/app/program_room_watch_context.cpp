/*
 * Answers the room watch's questions by asking the `AppContext` anew on each call. Nothing but the
 * reference to it is stored here, so the context must outlive this object. Only `roomDetail`
 * waits; the other methods return at once with what the context's services hold.
 */
#include "app/program_room_watch_context.h"

#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_service.h"
#include "teams/team_services.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

ProgramRoomWatchContext::ProgramRoomWatchContext(AppContext &context)
    : m_context(context)
{ }

TallowinKit::Sleeper &ProgramRoomWatchContext::sleeper()
{
    return m_context.sleeper();
}

std::optional<QString> ProgramRoomWatchContext::selectedWorkspaceId() const
{
    return m_context.selectedWorkspaceId();
}

// Both ids are taken by value, so the coroutine keeps its own copies while it is suspended. The
// workspace is the caller's, not the selected one, so a change of selection during the load does
// not redirect it.
QCoro::Task<std::optional<WorkPackageDetailDTO>>
ProgramRoomWatchContext::roomDetail(QString workspaceId, QString roomId)
{
    // A local of the coroutine, so the service outlives the awaited load.
    APIWorkPackagesService rooms(m_context.signIn().api, std::move(workspaceId));
    QCoro::Task<APIResult<WorkPackageDetailDTO>> loading = rooms.detail(std::move(roomId));
    APIResult<WorkPackageDetailDTO> detail = co_await std::move(loading);
    // The error is dropped here: a caller sees `nullopt` for every kind of failure.
    if (!detail)
        co_return std::nullopt;
    co_return std::move(detail).value();
}

RoomBoardIndex &ProgramRoomWatchContext::boardIndex()
{
    return m_context.rooms().boardIndex;
}

const RoomCoordinatorOverrides &ProgramRoomWatchContext::coordinatorOverrides() const
{
    return m_context.rooms().coordinatorOverrides;
}

const SeatReading &ProgramRoomWatchContext::seats() const
{
    return m_context.teams().recipes;
}

QList<DiscussionAgent> ProgramRoomWatchContext::rosterAgents() const
{
    return m_context.realtime().roster().agents();
}

QList<DiscussionAgent> ProgramRoomWatchContext::rosterParticipants() const
{
    return m_context.realtime().roster().participants();
}

std::optional<QString> ProgramRoomWatchContext::workspaceCoordinator() const
{
    // No value is passed on as it is, with no fallback agent put in.
    return m_context.realtime().roster().coordinator().agentIdIfAny();
}

RoomWatchServices ProgramRoomWatchContext::passServices()
{
    return m_context.roomWatchServices();
}
