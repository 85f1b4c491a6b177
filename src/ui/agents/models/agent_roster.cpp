/*
 * Works out what the roster shows from agents, personas and seats: groups, location labels, status
 * dots, and the answers to filters and search. An entry derives its label from its seats on each
 * call, going through roomNames() and then the shared label rule. The search fields reuse that
 * label, so the words shown as a location can also be searched for.
 */
#include "ui/agents/models/agent_roster.h"

#include "foundation/agent_id.h"
#include "tallowin_kit/coordination_contract.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

QStringList AgentRosterEntry::roomNames() const
{
    QStringList names;
    for (const Seat &seat : seats) {
        // These two texts fill the room name of a seat without a listed room. Seats that carry
        // only them give an empty list, which the label rule words as "In the Lobby".
        if (seat.roomName == lobbyRoomName || seat.roomName == unlistedRoomName)
            continue;
        if (!names.contains(seat.roomName))
            names.append(seat.roomName);
    }
    return names;
}

QString AgentRosterEntry::locationLabel() const
{
    // Seated, but none of its agents here: one whose CLI ended says so, as the dock does.
    const bool anyOnline
        = std::any_of(seats.cbegin(), seats.cend(), [](const Seat &seat) { return seat.online; });
    // The first ended seat in order supplies the text. With no seats the loop finds nothing and
    // the bench label follows.
    if (!anyOnline) {
        for (const Seat &seat : seats)
            if (seat.ended)
                return *seat.ended;
    }
    // Two seats in "Design" and one in the Lobby give one room name and a count of 3, so the label
    // is "Design".
    return AgentRoster::locationLabel(roomNames(), int(seats.size()));
}

AgentRosterEntry::Dot AgentRosterEntry::dot() const
{
    if (seats.isEmpty())
        return Dot::Muted;
    // Checked before the ended seats, so one online seat outweighs any that ended.
    if (!onlineSeats(seats).isEmpty())
        return Dot::Online;
    const bool ended
        = std::any_of(seats.cbegin(), seats.cend(), [](const Seat &seat) { return seat.ended; });
    return ended ? Dot::Muted : Dot::Warning;
}

QStringList AgentRosterEntry::searchFields() const
{
    return {name, subtitle, locationLabel(), runsOn};
}

bool AgentRosterEntry::isManaged() const
{
    // An entry that holds a persona has no agent and is therefore never managed, whatever its
    // seats are.
    if (!agent || !agent->kind)
        return false;
    return TallowinKit::CoordinationContract::isServerHostedKind(agent->kind->trimmed().toLower());
}

QList<AgentRosterEntry::Seat> AgentRosterEntry::onlineSeats(const QList<Seat> &seats)
{
    QList<Seat> online;
    for (const Seat &seat : seats)
        if (seat.online)
            online.append(seat);
    return online;
}

namespace AgentRoster {

const QList<Filter> &filters()
{
    static const QList<Filter> all {Filter::All, Filter::Working, Filter::Bench};
    return all;
}

QString rawValue(Filter filter)
{
    // Without a default case, a compiler can warn when a new filter is not handled here.
    switch (filter) {
    case Filter::All:
        return QStringLiteral("all");
    case Filter::Working:
        return QStringLiteral("working");
    case Filter::Bench:
        return QStringLiteral("bench");
    }
    return {};
}

std::optional<Filter> filterFromRawValue(const QString &raw)
{
    // Searches through filters(), so a new filter must be listed there to be found. The comparison
    // is exact: "All" gives none.
    for (Filter filter : filters())
        if (rawValue(filter) == raw)
            return filter;
    return std::nullopt;
}

bool matches(Filter filter, const AgentRosterEntry &entry)
{
    switch (filter) {
    case Filter::All:
        return true;
    case Filter::Working:
        return std::any_of(entry.seats.cbegin(), entry.seats.cend(),
                           [](const AgentRosterEntry::Seat &seat) { return seat.online; });
    // An entry whose seats are all offline is neither working nor on the bench; only All shows it.
    case Filter::Bench:
        return entry.seats.isEmpty();
    }
    return false;
}

std::optional<QString> personaId(const QString &agentId,
                                 const QHash<QString, QString> &personaByAgent)
{
    // Only the id looked up is converted, so the map's keys must already be in canonical form.
    const auto found = personaByAgent.constFind(canonicalAgentID(agentId));
    if (found == personaByAgent.cend())
        return std::nullopt;
    return found.value();
}

QList<Group> groups(const QStringList &agentIds, const QStringList &personaIds,
                    const QHash<QString, QString> &personaByAgent)
{
    QList<Group> result;
    // Holds positions and not pointers, because appending to the list may move its elements.
    QHash<QString, qsizetype> indexByKey;
    for (const QString &agentId : agentIds) {
        const std::optional<QString> persona = personaId(agentId, personaByAgent);
        // With a1 and a3 bound to p1, a2 unbound and personas p1 and p2, the result is p1 with a1
        // and a3, then a2 alone, then p2 with no agents.
        const QString key = persona.value_or(agentId);
        const auto found = indexByKey.constFind(key);
        if (found == indexByKey.cend()) {
            indexByKey.insert(key, result.size());
            result.append(Group {.key = key, .recipeId = persona, .agentIds = {agentId}});
        } else {
            result[found.value()].agentIds.append(agentId);
        }
    }
    QSet<QString> played;
    for (const Group &group : std::as_const(result))
        if (group.recipeId)
            played.insert(*group.recipeId);
    for (const QString &id : personaIds)
        if (!played.contains(id))
            result.append(Group {.key = id, .recipeId = id, .agentIds = {}});
    return result;
}

QString locationLabel(const QStringList &rooms, int seatCount)
{
    // Tested first because an empty room list can mean either no seats or seats in the Lobby.
    if (seatCount <= 0)
        return QStringLiteral("On the bench");
    if (rooms.isEmpty())
        return QStringLiteral("In the Lobby");
    if (rooms.size() == 1)
        return rooms.first();
    return QStringLiteral("In %1 rooms").arg(rooms.size());
}

QList<std::optional<QString>> kindChoices(const QList<std::optional<QString>> &kinds,
                                          const QStringList &preferredOrder)
{
    // Drops duplicates and missing kinds. For b, none, a, c, b with c preferred, the result is
    // none, c, a, b.
    QSet<QString> present;
    for (const std::optional<QString> &kind : kinds)
        if (kind)
            present.insert(*kind);
    QList<std::optional<QString>> result {std::nullopt};
    for (const QString &kind : preferredOrder)
        if (present.contains(kind))
            result.append(kind);
    // These come out of a set in no fixed order, so the sort is what keeps the choices stable.
    QStringList extra;
    for (const QString &kind : std::as_const(present))
        if (!preferredOrder.contains(kind))
            extra.append(kind);
    // Plain text order: QString's operator< compares UTF-16 code units, which keeps the order
    // of scalar values outside the surrogate range; compare as UCS-4 to hold it everywhere.
    std::sort(extra.begin(), extra.end(),
              [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    for (const QString &kind : std::as_const(extra))
        result.append(kind);
    return result;
}

bool matches(const QString &query, const QStringList &fields)
{
    // The Unicode option makes a no-break space, for example, separate words as well.
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QStringList pieces;
    for (const QString &piece : query.split(blanks, Qt::SkipEmptyParts))
        pieces.append(piece.toLower());
    // A blank query matches everything, even an entry with no fields.
    if (pieces.isEmpty())
        return true;
    QStringList lowered;
    for (const QString &field : fields)
        lowered.append(field.toLower());
    // Pieces may match in different fields and in any order: "lob ana" finds "Ana" who is "In the
    // Lobby".
    return std::all_of(pieces.cbegin(), pieces.cend(), [&](const QString &piece) {
        return std::any_of(lowered.cbegin(), lowered.cend(),
                           [&](const QString &field) { return field.contains(piece); });
    });
}

} // namespace AgentRoster
