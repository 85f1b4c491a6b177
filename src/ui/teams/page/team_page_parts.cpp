/*
 * Copies out the seats marked online in their given order, possibly none.
 */
#include "ui/teams/page/team_page_parts.h"

QList<AgentRosterEntry::Seat> AgentRosterEntry::onlineSeats(const QList<Seat> &seats)
{
    QList<Seat> online;
    for (const Seat &seat : seats)
        if (seat.online)
            online.append(seat);
    return online;
}
