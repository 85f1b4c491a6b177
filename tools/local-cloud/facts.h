#pragma once

#include "kept_rows.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace LocalCloud {

// Workspace facts, per workspace and ordered by key (the listing order). Reach it as
// state.area<Facts>().
struct Facts
{
    static inline const QString keptAs = QStringLiteral("facts");
    void keep(KeptRows &rows) const;
    void restore(const KeptRows &rows);

    QHash<QString, QMap<QString, QJsonObject>> rows;
};

} // namespace LocalCloud
