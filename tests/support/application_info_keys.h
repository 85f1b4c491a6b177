#pragma once

#include "foundation/application_info.h"

#include <QHash>

namespace TestSupport {

// Configuration from the given keys only: no info file, no process environment. Header-only:
// for test programs that link the foundation area. No test reads the public platform status
// page: unless given, its root is a closed loopback port.
inline ApplicationInfo applicationInfoWith(QHash<QString, QString> keys)
{
    if (!keys.contains(ApplicationInfo::platformStatusURLKey))
        keys.insert(ApplicationInfo::platformStatusURLKey, QStringLiteral("http://127.0.0.1:9"));
    return ApplicationInfo(QString(), [keys](const QString &name) -> std::optional<QString> {
        if (!keys.contains(name))
            return std::nullopt;
        return keys.value(name);
    });
}

} // namespace TestSupport
