#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Which agent a room's coordinator override should name after the room's team or seats change.
// Team casting and the participants sidebar apply these before they set or clear an override.
// Agent ids are compared in canonical form; results are trimmed. Pure.
namespace RoomCoordinatorChoice {

// The agent seated in `roomId` for the same persona as `agentId`, from the seat map (key: persona
// id, U+001F, room id; value: agent id) in its own order; `agentId` unchanged when the room is
// empty, the agent holds no seat or that persona has no seat in the room.
QString seatAgent(const QString &agentId, const QString &roomId,
                  const QList<QPair<QString, QString>> &seats);

// The trimmed lead, when the current coordinator is one of the team's members and not the lead
// already; otherwise `current` unchanged.
std::optional<QString> followLead(const std::optional<QString> &current,
                                  const std::optional<QString> &lead, const QStringList &members);

// The trimmed `to`, when the current coordinator is `from` and `to` is another agent; otherwise
// `current` unchanged.
std::optional<QString> followSeat(const std::optional<QString> &current,
                                  const std::optional<QString> &from,
                                  const std::optional<QString> &to);

// The trimmed new lead, when the current coordinator was the old lead and the new lead is another
// agent; none when no change is due.
std::optional<QString> afterLeadEdit(const std::optional<QString> &current,
                                     const std::optional<QString> &oldLead,
                                     const std::optional<QString> &newLead);

// The rooms whose override names an agent outside `knownAgents` (canonical ids), sorted.
QStringList staleRooms(const QHash<QString, QString> &overrides, const QSet<QString> &knownAgents);

} // namespace RoomCoordinatorChoice
