#pragma once

#include <QString>

// What lifting a board's hold asks of the program beyond the hold itself: the deliveries the hold
// kept back go out again, and the room's coordinator is asked whether work that stopped at the
// last quit should continue. The program's act through the selected workspace's delivery
// service; this default does neither.
class RoomBoardResuming
{
public:
    RoomBoardResuming() = default;
    RoomBoardResuming(const RoomBoardResuming &) = delete;
    RoomBoardResuming &operator=(const RoomBoardResuming &) = delete;
    virtual ~RoomBoardResuming() = default;

    // Starts the retry on a later turn of the event loop, if the delivery service is still up.
    virtual void retryHeldDeliveries() { }
    // Hands the question on; whether it is asked (once per launch, only with delivery running)
    // is the program's.
    virtual void askResumeInterrupted(const QString &coordinatorID, const QString &scopeID,
                                      const QString &roomID, const QString &roomTitle)
    {
        Q_UNUSED(coordinatorID)
        Q_UNUSED(scopeID)
        Q_UNUSED(roomID)
        Q_UNUSED(roomTitle)
    }

    static RoomBoardResuming &none()
    {
        static RoomBoardResuming nothing;
        return nothing;
    }
};
