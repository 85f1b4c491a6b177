#pragma once

#include "tallowin_kit/url_encoding.h"

#include <QString>

#include <optional>

// Path and value helpers the subscription client's two source files share.
namespace SubscriptionPaths {

inline QString workspacePath(const QString &workspaceId, const QString &rest)
{
    return QStringLiteral("/api/workspaces/") + workspaceId + rest;
}

// One percent-encoded segment; a value the encoder refuses goes in as it is.
inline QString encodedSegment(const QString &value)
{
    const QString encoded = TallowinKit::percentEncoded(value);
    return encoded.isEmpty() ? value : encoded;
}

inline bool hasText(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

} // namespace SubscriptionPaths
