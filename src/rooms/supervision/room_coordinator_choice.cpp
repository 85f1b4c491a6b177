/*
 * Decides which agent coordinates a room when its lead or a seat changes, and which overrides name
 * unknown agents. The functions keep no state and compare agents by canonical id, while a
 * replacement is returned as the trimmed text it was given. The two follow functions return the
 * current value when nothing changes, whereas afterLeadEdit() returns none for that, so their
 * results must not be read alike.
 */
#include "rooms/supervision/room_coordinator_choice.h"

#include "coordination/participants/participant_row_rules.h"
#include "foundation/agent_id.h"

#include <algorithm>

namespace RoomCoordinatorChoice {

namespace {

// The trimmed text; none when absent or blank.
std::optional<QString> nonBlank(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

QString seatAgent(const QString &agentId, const QString &roomId,
                  const QList<QPair<QString, QString>> &seats)
{
    // The sidebar's own seat rule.
    return seatedAgentID(agentId, roomId, seats);
}

std::optional<QString> followLead(const std::optional<QString> &current,
                                  const std::optional<QString> &lead, const QStringList &members)
{
    if (!current || current->isEmpty())
        return current;
    const std::optional<QString> trimmedLead = nonBlank(lead);
    if (!trimmedLead)
        return current;
    const QString canonicalCurrent = canonicalAgentID(*current);
    if (canonicalCurrent == canonicalAgentID(*trimmedLead))
        return current;
    // Only a current coordinator found among the members gives way to the lead; one outside the
    // list stays.
    for (const QString &member : members) {
        if (canonicalAgentID(member) == canonicalCurrent)
            return trimmedLead;
    }
    return current;
}

std::optional<QString> followSeat(const std::optional<QString> &current,
                                  const std::optional<QString> &from,
                                  const std::optional<QString> &to)
{
    if (!current || current->isEmpty())
        return current;
    const std::optional<QString> previous = nonBlank(from);
    const std::optional<QString> next = nonBlank(to);
    if (!previous || !next)
        return current;
    const QString canonicalCurrent = canonicalAgentID(*current);
    // The coordinator moves only if it held the seat that changed: with current "a", a move from
    // "a" to "b" gives "b", and one from "c" to "b" keeps "a".
    if (canonicalCurrent.isEmpty() || canonicalCurrent != canonicalAgentID(*previous))
        return current;
    // Two spellings of one agent are no move, so the current text stays.
    if (canonicalAgentID(*previous) == canonicalAgentID(*next))
        return current;
    return next;
}

std::optional<QString> afterLeadEdit(const std::optional<QString> &current,
                                     const std::optional<QString> &oldLead,
                                     const std::optional<QString> &newLead)
{
    if (!current || current->isEmpty())
        return std::nullopt;
    const std::optional<QString> previous = nonBlank(oldLead);
    const std::optional<QString> next = nonBlank(newLead);
    if (!previous || !next)
        return std::nullopt;
    const QString canonicalCurrent = canonicalAgentID(*current);
    // The override changes only if it named the old lead and does not already name the new one.
    if (canonicalCurrent != canonicalAgentID(*previous)
        || canonicalCurrent == canonicalAgentID(*next))
        return std::nullopt;
    return next;
}

QStringList staleRooms(const QHash<QString, QString> &overrides, const QSet<QString> &knownAgents)
{
    QStringList rooms;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        // Only the override's side is made canonical here, so knownAgents must already hold
        // canonical ids.
        if (!knownAgents.contains(canonicalAgentID(it.value())))
            rooms.append(it.key());
    }
    // QHash has no fixed order, so sorting gives the same list for the same rooms.
    std::sort(rooms.begin(), rooms.end());
    return rooms;
}

} // namespace RoomCoordinatorChoice
