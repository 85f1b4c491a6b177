#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace LocalCloud {

// The persona library the server publishes; tests seed it. Reach it as
// state.area<PersonaCatalog>().
struct PersonaCatalog
{
    QJsonObject library {{QStringLiteral("version"), QStringLiteral("1")},
                         {QStringLiteral("personas"), QJsonArray()}};
    // The agent CLI catalog served under "api/cli-catalog"; none: 404.
    std::optional<QJsonObject> cliCatalog;
};

} // namespace LocalCloud
