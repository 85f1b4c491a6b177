#pragma once

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace LocalCloud {

// Workspace facts, per workspace and ordered by key (the listing order). Reach it as
// state.area<Facts>().
struct Facts
{
    QHash<QString, QMap<QString, QJsonObject>> rows;
};

} // namespace LocalCloud
