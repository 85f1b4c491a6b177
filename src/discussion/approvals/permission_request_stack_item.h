#pragma once

#include "discussion/permission_asks.h"

#include <QDateTime>

#include <optional>

// One request of a stacked permission card: the ask, its decision when one arrived, and when
// it was asked.
struct PermissionRequestStackItem
{
    ParsedPermissionRequest parsed;
    std::optional<PermissionDecision> decision;
    std::optional<QDateTime> createdAt;

    bool operator==(const PermissionRequestStackItem &) const = default;
};
