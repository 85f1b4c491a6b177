/*
 * Makes mkdtemp folders below a base that belongs to this user, and deletes folder trees through
 * descriptor-relative calls. freshPrivateFolder takes its base from runtimeFolder, or else the
 * cache location, and ensureOwnFolder has to accept either one before anything is made in it.
 * removeFolderTree opens the parent folder and passes the last part of the path to removeEntryAt,
 * which calls itself for subfolders.
 */
#include "foundation/private_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates `path` as 0700 when missing; true when it is this user's own folder, not a link,
// closed to everyone else.
bool ensureOwnFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is no failure here: the checks below decide whether what already stands there is
    // acceptable.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    // lstat looks at the entry itself, so a link to a folder fails S_ISDIR instead of passing as
    // its target.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::getuid())
        return false;
    // An existing folder of mode 0755 is narrowed to 0700 here rather than refused.
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

// Removes the entry `name` of the folder open as `parent`, a folder's content first, never
// through a link.
bool removeEntryAt(int parent, const char *name)
{
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT)
        return true;
    // Linux answers EISDIR when unlinkat without AT_REMOVEDIR meets a folder; any other error ends
    // this entry.
    if (errno != EISDIR)
        return false;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the stream owns fd and closedir closes it, so only the failing branch closes it
    // by hand.
    DIR *folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return false;
    }
    bool whole = true;
    while (const dirent *entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // The recursive call stands left of && so that one failed entry does not stop the rest
        // from being removed.
        whole = removeEntryAt(::dirfd(folder), entry->d_name) && whole;
    }
    ::closedir(folder);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && whole;
}

// "<per-user runtime folder>/tallowin", made 0700 when missing; none when what is there is not
// this user's own folder.
std::optional<QString> runtimeFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        return std::nullopt;
    if (!ensureOwnFolder(base))
        return std::nullopt;
    QString path = base + QStringLiteral("/tallowin");
    if (!ensureOwnFolder(path))
        return std::nullopt;
    return path;
}

} // namespace

std::optional<QString> freshPrivateFolder(const QString &prefix)
{
    std::optional<QString> base = runtimeFolder();
    if (!base) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // mkpath also creates missing parents, which the single mkdir in ensureOwnFolder cannot
        // do.
        if (cache.isEmpty() || !QDir().mkpath(cache) || !ensureOwnFolder(cache))
            return std::nullopt;
        base = cache;
    }
    // mkdtemp overwrites the six X characters in this buffer, so afterwards it holds the real
    // folder name.
    QByteArray pattern
        = QFile::encodeName(*base + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    return QFile::decodeName(pattern);
}

bool removeFolderTree(const QString &path)
{
    // cleanPath drops a trailing slash: "/a/b/" becomes "/a/b", giving parent "/a" and name "b".
    // The root and a bare relative name are refused below.
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    const qsizetype slash = native.lastIndexOf('/');
    if (slash < 0 || slash == native.size() - 1)
        return false;
    const QByteArray parentPath = slash == 0 ? QByteArray("/") : native.left(slash);
    const int parent = ::open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return false;
    const bool removed = removeEntryAt(parent, native.constData() + slash + 1);
    ::close(parent);
    return removed;
}
