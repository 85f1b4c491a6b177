/*
 * Works out who sits in a room, what each agent is doing and the short texts that say so. Seats
 * are collected from teams, remote agents, card holders and speakers, then matched with the
 * roster; statuses come from a fixed precedence of signals, and summary() and now() read the
 * finished members. Agent ids are brought to one canonical form before they are compared, so a new
 * source of ids has to pass through canonical() too. Times are measured against a `now` the caller
 * passes in.
 */
#include "room_cast.h"

#include "agent_routing.h"
#include "coordination_contract.h"
#include "discussion_message.h"
#include "iso8601_date_parser.h"
#include "text_rules.h"

#include <cmath>

namespace TallowinKit {

namespace {
const QString separator = QStringLiteral(" \u00B7 ");

QString canonical(const QString &id)
{
    return AgentRouting::canonicalKind(id);
}
} // namespace

namespace RoomAgentStatusRules {

QString label(RoomAgentStatus status)
{
    switch (status) {
    case RoomAgentStatus::Working:
        return QStringLiteral("Working");
    case RoomAgentStatus::Thinking:
        return QStringLiteral("Thinking");
    case RoomAgentStatus::StandingBy:
        return QStringLiteral("Standing by");
    case RoomAgentStatus::Offline:
        return QStringLiteral("Offline");
    case RoomAgentStatus::ChecksIn:
        return QStringLiteral("Checks in on its own");
    }
    // Reached only by a value outside the enumerators. Without a default case the compiler can
    // point out a status that has no label.
    return {};
}

RoomAgentStatus resolve(bool isOnline, bool holdsActiveCard, bool hasFreshToolCall,
                        bool observedStillWorking, bool awaitingReply, bool isRemote)
{
    // Comes before the online test: a remote agent is never shown as Offline, Thinking or
    // StandingBy, and its other signals are ignored.
    if (isRemote)
        return holdsActiveCard ? RoomAgentStatus::Working : RoomAgentStatus::ChecksIn;
    if (!isOnline)
        return RoomAgentStatus::Offline;
    // Any one of the three signs of work is enough, and they outrank an awaited reply: an online
    // agent that holds a card and owes a reply is Working.
    if (holdsActiveCard || hasFreshToolCall || observedStillWorking)
        return RoomAgentStatus::Working;
    return awaitingReply ? RoomAgentStatus::Thinking : RoomAgentStatus::StandingBy;
}

QSet<QString> activeCardHolders(const QList<BoardLaneColumn> &columns)
{
    QSet<QString> holders;
    for (const BoardLaneColumn &column : columns) {
        if (column.key != BoardLane::progressKey)
            continue;
        for (const BoardCard &card : column.cards) {
            // Canonical ids in a set, so an agent with several cards in progress counts once.
            if (card.agentID && !card.agentID->isEmpty())
                holders.insert(canonical(*card.agentID));
        }
    }
    return holders;
}

QSet<QString> observedWorking(const QList<CoordinationEvent> &events, const QDateTime &now)
{
    QSet<QString> working;
    for (const CoordinationEvent &event : events) {
        // Notes are posted under the topic "agent.message"; their type names them.
        if (event.type != CoordinationContract::coordinatorNoteType)
            continue;
        if (stringMember(event.payload, QStringLiteral("kind")) != QStringLiteral("still_working"))
            continue;
        const QString target = canonical(
            stringMember(event.payload, QStringLiteral("target_agent_id")).value_or(QString()));
        if (!AgentRouting::namesAnAgent(target))
            continue;
        const auto at = ISO8601DateParser::parse(QStringView(event.created_at));
        if (!at)
            continue;
        // A note dated after `now` does not count here, whereas RecycleCue::isShowing() accepts
        // one. An age equal to stillWorkingFreshness still counts.
        const Milliseconds age(at->msecsTo(now));
        if (age >= Milliseconds(0) && age <= stillWorkingFreshness)
            working.insert(target);
    }
    return working;
}

} // namespace RoomAgentStatusRules

namespace RoomCast {

// The id is made canonical here, which lets now() compare it directly with a card's canonical
// agent id.
Member::Member(const QString &agentID, const QString &name, RoomAgentStatus status, bool isLead)
    : agentID(canonical(agentID))
    , name(name)
    , status(status)
    , isLead(isLead)
{ }

QStringList remoteSeatIDs(const QString &roomID, const QList<AgentDTO> &roster)
{
    QStringList ids;
    for (const AgentDTO &agent : roster) {
        // `agent.remote` is tested before it is read; a seat needs an active connection that
        // belongs to this very room.
        if (!agent.remoteKind() || !agent.remote || !agent.remote->isActive()
            || agent.remote->room_id != roomID)
            continue;
        ids.append(canonical(agent.agent_id));
    }
    return ids;
}

// The order of the sources is the order of the seats, and an id keeps the place where it first
// appeared. With team seats a, b, remote seat c, card holders b, d and speaker a, the result is a,
// b, c, d.
QStringList seatIDs(const QString &roomID, const QList<TeamDTO> &teams,
                    const QStringList &cardHolders, const QStringList &speakers,
                    const QStringList &remoteSeats)
{
    QStringList ids;
    const auto add = [&ids](const QStringList &more) {
        for (const QString &id : more) {
            // Made canonical before the duplicate check, so two spellings of one agent take one
            // seat.
            const QString key = canonical(id);
            if (!key.isEmpty() && !ids.contains(key))
                ids.append(key);
        }
    };
    for (const TeamDTO &team : teams)
        add(team.agentIdsByRoom.value(roomID));
    add(remoteSeats);
    add(cardHolders);
    add(speakers);
    return ids;
}

// The first seat of a team leads, with the workspace coordinator as the fallback. `seatIDs` must
// hold canonical ids, as seatIDs() returns them, because they are compared as they stand.
std::optional<QString> leadID(const QString &roomID, const QList<TeamDTO> &teams,
                              const QStringList &seatIDs,
                              const std::optional<QString> &workspaceCoordinator)
{
    for (const TeamDTO &team : teams) {
        const QStringList seats = team.agentIdsByRoom.value(roomID);
        if (seats.isEmpty())
            continue;
        const QString first = canonical(seats.first());
        if (seatIDs.contains(first))
            return first;
        // Only the first team with seats in this room is asked. If its first agent is not seated,
        // later teams are not tried and the coordinator is next.
        break;
    }
    if (workspaceCoordinator) {
        const QString coordinator = canonical(*workspaceCoordinator);
        if (seatIDs.contains(coordinator))
            return coordinator;
    }
    return std::nullopt;
}

// Agents come out in the order of `ids`, not of the roster; an id the index does not find is left
// out, so the result can be shorter.
QList<AgentDTO> resolve(const QStringList &ids, const QList<AgentDTO> &roster)
{
    const DiscussionAttribution::AgentIndex index(roster);
    QList<AgentDTO> agents;
    for (const QString &id : ids) {
        if (const AgentDTO *agent = index.agent(id))
            agents.append(*agent);
    }
    return agents;
}

// Member order goes before card order: the first working member with a card in progress wins. A
// member may be Working on other signs and hold no such card, so the search then moves on to the
// next member, and none is a normal answer.
std::optional<std::pair<QString, BoardCard>> now(const QList<Member> &members,
                                                 const QList<BoardCard> &cards)
{
    for (const Member &member : members) {
        if (member.status != RoomAgentStatus::Working)
            continue;
        for (const BoardCard &card : cards) {
            // The test for an agent id has to come first, since the last condition reads it.
            if (card.agentID && BoardLane::laneKey(card.status) == BoardLane::progressKey
                && canonical(*card.agentID) == member.agentID)
                return std::pair {member.agentID, card};
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> lastSeen(const QList<AgentDTO> &agents)
{
    std::optional<QDateTime> latest;
    for (const AgentDTO &agent : agents) {
        const auto seen = ISO8601DateParser::parse(agent.last_seen_at);
        // Times that do not parse are passed over; none comes back when no agent has a readable
        // one.
        if (seen && (!latest || *seen > *latest))
            latest = seen;
    }
    return latest;
}

QString checkInLine(const AgentDTO::Remote &remote, const QDateTime &now)
{
    // Checked first, so a disconnected agent reads as such even when it has a check-in time.
    if (!remote.isActive())
        return QStringLiteral("Disconnected");
    if (const auto at = ISO8601DateParser::parse(remote.last_checked_in_at))
        return QStringLiteral("Last checked in ") + relativeTimePhrase(*at, now);
    return QStringLiteral("Hasn't checked in yet");
}

// The flag in the result is true exactly when at least one member is working. In that case the
// text holds counts alone; otherwise it starts with names.
Summary summary(const QList<Member> &members)
{
    if (members.isEmpty())
        return {QStringLiteral("No agents in this room yet"), false};
    qint64 working = 0, thinking = 0, standingBy = 0, offline = 0, remote = 0;
    QStringList memberNames;
    for (const Member &member : members) {
        memberNames.append(member.name);
        switch (member.status) {
        case RoomAgentStatus::Working:
            ++working;
            break;
        case RoomAgentStatus::Thinking:
            ++thinking;
            break;
        case RoomAgentStatus::StandingBy:
            ++standingBy;
            break;
        case RoomAgentStatus::Offline:
            ++offline;
            break;
        case RoomAgentStatus::ChecksIn:
            ++remote;
            break;
        }
    }
    QStringList parts;
    const auto part = [&parts](qint64 count, const char *word) {
        // Zero counts leave no part: two working and one offline read "2 working · 1 offline".
        if (count > 0)
            parts.append(QString::number(count) + u' ' + QLatin1String(word));
    };
    if (working > 0) {
        part(working, "working");
        part(thinking, "thinking");
        part(standingBy, "standing by");
        part(offline, "offline");
        part(remote, "remote");
        return {parts.join(separator), true};
    }
    const QString named = names(memberNames, 3);
    // Everyone being offline gets its own wording in place of a count.
    if (offline == members.size())
        return {named
                    + (members.size() == 1 ? separator + QStringLiteral("offline")
                                           : separator + QStringLiteral("everyone offline")),
                false};
    part(thinking, "thinking");
    part(standingBy, "standing by");
    part(offline, "offline");
    part(remote, "remote");
    // `parts` is not empty here: there is at least one member and none is working, so one of the
    // four counts is above zero. A thinking and B standing by give "A and B · 1 thinking · 1
    // standing by".
    return {named + separator + parts.join(separator), false};
}

QString names(const QStringList &names, qsizetype max)
{
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return names.first();
    // One or two names are given in full whatever `max` says.
    if (names.size() == 2)
        return names[0] + QStringLiteral(" and ") + names[1];
    if (max >= names.size())
        return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
            + names.last();
    // One of the `max` places goes to the closing count: five names with a `max` of 3 show two and
    // end in "and 3 more".
    const qsizetype shown = std::max<qsizetype>(max - 1, 0);
    return names.mid(0, shown).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + QString::number(names.size() - shown) + QStringLiteral(" more");
}

} // namespace RoomCast

namespace CastRoster {

QStringList rooms(const QString &agentID, const QList<RoomDTO> &rooms)
{
    const QString key = canonical(agentID);
    QStringList names;
    for (const RoomDTO &room : rooms) {
        // A room without tasks has no agents for this purpose and is skipped.
        const QStringList agents = room.tasks ? room.tasks->agentIDs() : QStringList();
        if (!agents.contains(key))
            continue;
        // Trimmed before the test, so a title of blanks also falls back to "a room".
        QString name = TextRules::trimmed(room.roomDisplayTitle());
        if (name.isEmpty())
            name = QStringLiteral("a room");
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QString phrase(const QStringList &roomNames)
{
    if (roomNames.isEmpty())
        return QStringLiteral("No active cards");
    if (roomNames.size() == 1)
        return roomNames.first();
    return QStringLiteral("In %1 rooms").arg(roomNames.size());
}

QString phrase(const QString &agentID, const QList<RoomDTO> &roomList)
{
    // A parameter named `rooms` would hide the function called here.
    return phrase(rooms(agentID, roomList));
}

} // namespace CastRoster

// Uses the largest unit that fits and drops the remainder: 90 seconds give "1 minute ago", 13 days
// give "1 week ago". Months are 30 days and years 365, so 364 days read "12 months ago".
QString relativeTimePhrase(const QDateTime &moment, const QDateTime &now)
{
    const qint64 seconds = moment.secsTo(now);
    const qint64 magnitude = std::llabs(seconds);
    struct Unit
    {
        qint64 seconds;
        const char *name;
    };
    // Must stay ordered from largest to smallest, since the loop stops at the first unit that
    // fits; with minutes first, two days would read as 2880 minutes.
    static const Unit units[] = {{365 * 86400, "year"}, {30 * 86400, "month"}, {7 * 86400, "week"},
                                 {86400, "day"},        {3600, "hour"},        {60, "minute"}};
    // Stands when no unit fits, that is below 60 seconds.
    qint64 count = magnitude;
    QString unit = QStringLiteral("second");
    for (const Unit &candidate : units) {
        if (magnitude >= candidate.seconds) {
            count = magnitude / candidate.seconds;
            unit = QLatin1String(candidate.name);
            break;
        }
    }
    const QString amount
        = QString::number(count) + u' ' + unit + (count == 1 ? QString() : QStringLiteral("s"));
    // The sign was set aside for the amount and only picks the wording: a moment two hours ahead
    // gives "in 2 hours", and equal times give "0 seconds ago".
    return seconds >= 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

} // namespace TallowinKit
