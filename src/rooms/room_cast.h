#pragma once

#include "discussion/discussion_agent.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The roster rows of a room's cast: the coordinator first (when the roster knows it), then each
// id in order, each canonical agent id once. An id the roster does not know is left out, and its
// canonical id stays free for a later alias.
QList<DiscussionAgent> roomCastMembers(const QStringList &ids,
                                       const std::optional<QString> &coordinatorID,
                                       const QList<DiscussionAgent> &roster);

// The first of the two that is not blank, trimmed; none when both are.
std::optional<QString> firstNonBlank(const std::optional<QString> &first,
                                     const std::optional<QString> &second);
