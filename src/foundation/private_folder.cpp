#include "foundation/private_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates `path` as 0700 when missing; true when it is this user's own folder, not a link,
// closed to everyone else.
bool ensureOwnFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::getuid())
        return false;
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

std::optional<QString> privateFolder(const QString &name)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        return std::nullopt;
    if (!ensureOwnFolder(base))
        return std::nullopt;
    QString path = base + QStringLiteral("/tallowin");
    if (!ensureOwnFolder(path))
        return std::nullopt;
    if (!name.isEmpty()) {
        if (name.contains(QLatin1Char('/')) || name == QLatin1String("..")
            || name == QLatin1String("."))
            return std::nullopt;
        path += QLatin1Char('/') + name;
        if (!ensureOwnFolder(path))
            return std::nullopt;
    }
    return path;
}
