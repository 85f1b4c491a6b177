#pragma once

#include "tallowin_kit/url_encoding.h"

#include <QString>

#include <optional>

// Path and value helpers the subscription client's two source files share.
namespace SubscriptionPaths {

inline QString workspacePath(const QString &workspaceId, const QString &rest)
{
    return TallowinKit::workspacePath(workspaceId) + rest;
}

inline bool hasText(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

} // namespace SubscriptionPaths
