#pragma once

#include "discussion/discussion_agent.h"

#include <QList>

#include <optional>

// The workspace's managed coordinator: the first roster agent whose trimmed, lower-cased kind
// is server-hosted.
std::optional<DiscussionAgent> managedCoordinatorSeat(const QList<DiscussionAgent> &agents);
