#pragma once

#include "ui/rooms/ports/room_board_resuming.h"

class AppContext;

// Lifting a board's hold in the program: the selected workspace's delivery service retries what
// it held, and the interrupted-room use case asks the room's question.
class ProgramBoardResuming final : public RoomBoardResuming
{
public:
    explicit ProgramBoardResuming(AppContext &context);

    void retryHeldDeliveries() override;
    void askResumeInterrupted(const QString &coordinatorID, const QString &scopeID,
                              const QString &roomID, const QString &roomTitle) override;

private:
    AppContext &m_context;
};
