/*
 * Builds the application's local paths on one root, creating folders along the way except in the
 * functions that only compute a path or name. An empty string signals that the root could not be
 * created, and the file functions pass it on.
 */
#include "app_paths.h"

#include "logging.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace AppPaths {

QString applicationSupportPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Tallowin");
}

QString applicationSupportDir()
{
    const QString dir = applicationSupportPath();
    if (!QDir().mkpath(dir)) {
        qCWarning(lcDesktop) << "cannot create the application folder" << dir;
        return {};
    }
    return dir;
}

QString applicationFolderForAgents()
{
    return applicationSupportPath() + QLatin1Char('/');
}

QString applicationSupportFile(const QString &relativePath)
{
    const QString dir = applicationSupportDir();
    // Stopping here keeps the relative path from being resolved against the working directory.
    if (dir.isEmpty())
        return {};
    const QString path = QDir(dir).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString idFileStem(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString idFile(const QString &folder, const QString &id)
{
    const QString dir = applicationSupportFile(folder);
    if (dir.isEmpty())
        return {};
    QDir().mkpath(dir);
    return QDir(dir).filePath(idFileStem(id) + QStringLiteral(".json"));
}

std::optional<QString> idFromFileStem(const QString &stem)
{
    const QString id = QUrl::fromPercentEncoding(stem.toLatin1());
    // Only the exact spelling idFileStem() gives is accepted: "a%2Fb" reads back as "a/b", but
    // "%7Ea" decodes to "~a", which encodes as "~a", so it yields none.
    if (idFileStem(id) != stem)
        return std::nullopt;
    return id;
}

} // namespace AppPaths
