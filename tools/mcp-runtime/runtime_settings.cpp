/*
 * Reads the settings from the environment, trimmed, and works out what follows from them: the
 * first missing variable, the base address and the room. The room can change under a running
 * process, because its file is opened anew each time room is called.
 */
#include "runtime_settings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A scope file is a few bytes; anything larger is not one.
constexpr qint64 scopeFileLimit = 64 * 1024;

} // namespace

RuntimeSettings RuntimeSettings::fromEnvironment(const QProcessEnvironment &environment)
{
    const auto value = [&environment](const char *name) {
        return environment.value(QString::fromLatin1(name)).trimmed();
    };
    RuntimeSettings settings;
    settings.apiKey = value("TALLOWIN_API_KEY");
    settings.apiUrl = value("TALLOWIN_API_URL");
    settings.workspaceId = value("TALLOWIN_WORKSPACE_ID");
    settings.agentId = value("TALLOWIN_AGENT_ID");
    settings.scopeId = value("TALLOWIN_SCOPE_ID");
    settings.scopeFile = value("TALLOWIN_SCOPE_FILE");
    // An unset variable also gives full access; the word "recall" is what turns writing off.
    settings.fullAccess = value("TALLOWIN_ACCESS") != QLatin1String("recall");
    return settings;
}

QString RuntimeSettings::missingVariable() const
{
    if (apiKey.isEmpty())
        return QStringLiteral("TALLOWIN_API_KEY");
    if (apiUrl.isEmpty())
        return QStringLiteral("TALLOWIN_API_URL");
    if (workspaceId.isEmpty())
        return QStringLiteral("TALLOWIN_WORKSPACE_ID");
    return {};
}

QUrl RuntimeSettings::baseUrl() const
{
    QString address = apiUrl;
    if (!address.startsWith(QLatin1String("http://"))
        && !address.startsWith(QLatin1String("https://")))
        address.prepend(QStringLiteral("https://"));
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return QUrl(address);
}

QString RuntimeSettings::room() const
{
    if (!scopeFile.isEmpty()) {
        QFile file(scopeFile);
        if (file.open(QIODevice::ReadOnly) && file.size() <= scopeFileLimit) {
            const QJsonValue room
                = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("roomId"));
            // A "roomId" that is a string wins even when it is empty, which means no room. A file
            // that cannot be opened, broken JSON or a value of another type falls back to the
            // scope id.
            if (room.isString())
                return room.toString().trimmed();
        }
    }
    return scopeId;
}
