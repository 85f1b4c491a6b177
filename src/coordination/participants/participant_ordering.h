#pragma once

#include "discussion/discussion_agent.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// Which of several agents standing for one persona a participant list shows, and whether an
// agent belongs to a room.

// True when `a` is preferred over `b`: online ("online" exactly) first, then a canonical id in
// `preferred`, then the strictly later last-seen time (none counts as the distant past).
bool participantPrecedes(const DiscussionAgent &a, const DiscussionAgent &b,
                         const QSet<QString> &preferred);

// One agent per persona (canonical agent id -> persona id), at the place of the persona's first
// agent, represented by the preferred one. Agents without a persona are never merged; the input
// order is kept.
QList<DiscussionAgent> orderedParticipants(const QList<DiscussionAgent> &agents,
                                           const QHash<QString, QString> &personaByAgent,
                                           const QSet<QString> &preferred);

// The agent is in `ids` (canonical forms compared) or shares its persona with one that is.
bool isRoomMember(const DiscussionAgent &agent, const QSet<QString> &ids,
                  const QHash<QString, QString> &personaByAgent);
