#pragma once

#include <QString>

#include <optional>

// Who may open a hosted project: only its owner, or anyone signed in who has the link. On the
// wire exactly "private" or "public".
enum class HostedVisibility { Private, Public };

inline QString hostedVisibilityText(HostedVisibility visibility)
{
    return visibility == HostedVisibility::Public ? QStringLiteral("public")
                                                  : QStringLiteral("private");
}

// The case a wire text names; none for any other text (no fallback).
inline std::optional<HostedVisibility> hostedVisibilityFromText(const QString &text)
{
    if (text == QLatin1String("private"))
        return HostedVisibility::Private;
    if (text == QLatin1String("public"))
        return HostedVisibility::Public;
    return std::nullopt;
}
