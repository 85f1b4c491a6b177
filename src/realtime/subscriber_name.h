#pragma once

#include "tallowin_kit/url_encoding.h"

#include <QString>

// This host's subscriber on the workspace event log; the same text is its host session id.
inline QString consoleNativeSubscriber(const QString &deviceId)
{
    return QStringLiteral("console-native:") + deviceId;
}

// A subscriber name as one path segment: only letters, digits and "-._~" stay raw.
inline QString subscriberPathSegment(const QString &subscriber)
{
    return TallowinKit::pathSegment(subscriber);
}
