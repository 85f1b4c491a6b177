#pragma once

#include <QList>
#include <QString>

// One row of the agents roster. For now only its seats: where an agent of a persona sits.
struct AgentRosterEntry
{
    // One seat of a persona in a room.
    struct Seat
    {
        QString agentId;
        QString roomName;
        bool online = false;
        bool hasTerminal = false;

        bool operator==(const Seat &) const = default;
    };

    // The seats that are online, in order.
    static QList<Seat> onlineSeats(const QList<Seat> &seats)
    {
        QList<Seat> online;
        for (const Seat &seat : seats) {
            if (seat.online)
                online << seat;
        }
        return online;
    }
};
