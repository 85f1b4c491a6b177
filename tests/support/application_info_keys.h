#pragma once

#include "foundation/application_info.h"

#include <QHash>

namespace TestSupport {

// Configuration from the given keys only: no info file, no process environment. Header-only:
// for test programs that link the foundation area.
inline ApplicationInfo applicationInfoWith(QHash<QString, QString> keys)
{
    return ApplicationInfo(QString(), [keys](const QString &name) -> std::optional<QString> {
        if (!keys.contains(name))
            return std::nullopt;
        return keys.value(name);
    });
}

} // namespace TestSupport
