#pragma once

#include "board.h"
#include "duration.h"
#include "team_object.h"
#include "wire_records.h"

#include <QDateTime>
#include <QSet>

#include <optional>
#include <utility>

namespace TallowinKit {

// What a member of a room shows.
enum class RoomAgentStatus { Working, Thinking, StandingBy, Offline, ChecksIn };

namespace RoomAgentStatusRules {

// How long a still-working note stays fresh.
inline constexpr Milliseconds stillWorkingFreshness = std::chrono::seconds(300);

QString label(RoomAgentStatus status);
RoomAgentStatus resolve(bool isOnline, bool holdsActiveCard, bool hasFreshToolCall,
                        bool observedStillWorking, bool awaitingReply, bool isRemote);
// Canonical ids of the agents holding a card in the "progress" lane.
QSet<QString> activeCardHolders(const QList<BoardLaneColumn> &columns);
// Canonical ids named by a fresh "still_working" coordinator note.
QSet<QString> observedWorking(const QList<CoordinationEvent> &events, const QDateTime &now);

} // namespace RoomAgentStatusRules

// Who is in a room, who leads, who is working, and the one-line summary. Pure.
namespace RoomCast {

struct Member
{
    QString agentID; // canonical
    QString name;
    RoomAgentStatus status = RoomAgentStatus::StandingBy;
    bool isLead = false;

    Member(const QString &agentID, const QString &name, RoomAgentStatus status, bool isLead);
    friend bool operator==(const Member &, const Member &) = default;
};

struct Summary
{
    QString headline;
    bool live = false;
    friend bool operator==(const Summary &, const Summary &) = default;
};

QStringList remoteSeatIDs(const QString &roomID, const QList<AgentDTO> &roster);
QStringList seatIDs(const QString &roomID, const QList<TeamDTO> &teams,
                    const QStringList &cardHolders, const QStringList &speakers,
                    const QStringList &remoteSeats);
std::optional<QString> leadID(const QString &roomID, const QList<TeamDTO> &teams,
                              const QStringList &seatIDs,
                              const std::optional<QString> &workspaceCoordinator);
// The preferred roster row for each id, in the ids' order; ids without a row are skipped.
QList<AgentDTO> resolve(const QStringList &ids, const QList<AgentDTO> &roster);
// The first working member holding an in-progress card, with that card.
std::optional<std::pair<QString, BoardCard>> now(const QList<Member> &members,
                                                 const QList<BoardCard> &cards);
std::optional<QDateTime> lastSeen(const QList<AgentDTO> &agents);
QString checkInLine(const AgentDTO::Remote &remote, const QDateTime &now);
Summary summary(const QList<Member> &members);
// "A", "A and B", "A, B and C", "A, B and 2 more".
QString names(const QStringList &names, qsizetype max);

} // namespace RoomCast

// In which rooms an agent holds cards.
namespace CastRoster {

QStringList rooms(const QString &agentID, const QList<RoomDTO> &rooms);
QString phrase(const QStringList &roomNames);
QString phrase(const QString &agentID, const QList<RoomDTO> &rooms);

} // namespace CastRoster

// "5 minutes ago", "in 2 hours": an English phrase in full units, the largest unit that fits.
QString relativeTimePhrase(const QDateTime &moment, const QDateTime &now);

} // namespace TallowinKit
