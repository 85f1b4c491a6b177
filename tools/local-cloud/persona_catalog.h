#pragma once

#include <QJsonArray>
#include <QJsonObject>

namespace LocalCloud {

// The persona library the server publishes; tests seed it. Reach it as
// state.area<PersonaCatalog>().
struct PersonaCatalog
{
    QJsonObject library {{QStringLiteral("version"), QStringLiteral("1")},
                         {QStringLiteral("personas"), QJsonArray()}};
};

} // namespace LocalCloud
