#pragma once

#include "discussion/discussion_agent.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The live remote agents of one room, in roster order; none without a room.
QList<DiscussionAgent> remoteAgentsInRoom(const QList<DiscussionAgent> &roster,
                                          const std::optional<QString> &roomID);

// The roster as a room's conversation shows it: remote agents only in their own room; with a
// team set, only its members and the "human", "all" and "you" rows besides.
QList<DiscussionAgent> scopedRoster(const QList<DiscussionAgent> &roster,
                                    const std::optional<QSet<QString>> &teamAgentIDs,
                                    const std::optional<QString> &roomID);

// `agents` with the room's remote agents it lacks (by canonical id) appended in roster order.
QList<DiscussionAgent> addingRoomRemoteAgents(const QList<DiscussionAgent> &agents,
                                              const QList<DiscussionAgent> &roster,
                                              const std::optional<QString> &roomID);
