#pragma once

#include "rooms/ports/room_watch_context.h"

class AppContext;

// The room watch's loop over the program: the selected workspace and its API client, the rooms'
// board index and coordinator overrides, the persona store's seats, the roster, and the pass's
// services as the context fills them. The open room registers itself with the watch over it.
// One for the run, owned by the context.
class ProgramRoomWatchContext final : public RoomWatchContext
{
public:
    explicit ProgramRoomWatchContext(AppContext &context);

    TallowinKit::Sleeper &sleeper() override;
    std::optional<QString> selectedWorkspaceId() const override;
    QCoro::Task<std::optional<WorkPackageDetailDTO>> roomDetail(QString workspaceId,
                                                                QString roomId) override;
    RoomBoardIndex &boardIndex() override;
    const RoomCoordinatorOverrides &coordinatorOverrides() const override;
    const SeatReading &seats() const override;
    QList<DiscussionAgent> rosterAgents() const override;
    QList<DiscussionAgent> rosterParticipants() const override;
    std::optional<QString> workspaceCoordinator() const override;
    RoomWatchServices passServices() override;

private:
    AppContext &m_context;
};
