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

QString applicationSupportFile(const QString &relativePath)
{
    const QString dir = applicationSupportDir();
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

std::optional<QString> idFromFileStem(const QString &stem)
{
    const QString id = QUrl::fromPercentEncoding(stem.toLatin1());
    if (idFileStem(id) != stem)
        return std::nullopt;
    return id;
}

} // namespace AppPaths

namespace AppPaths {

QString fileNameForId(const QString &id)
{
    const QByteArray bytes = id.toUtf8();
    const bool dotsOnly = bytes == "." || bytes == "..";
    QString name;
    name.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (c >= '0' && c <= '9') || c == '-' || c == '_' || (c == '.' && !dotsOnly);
        if (plain)
            name += QLatin1Char(static_cast<char>(c));
        else
            name += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return name;
}

} // namespace AppPaths
