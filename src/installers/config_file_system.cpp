/*
 * Carries out single file operations through system calls and Qt's path classes, reporting
 * failures as errno values, empty optionals or a Read status. read() collects a bounded number of
 * raw bytes and Read::text() decodes them afterwards, so broken UTF-8 is a matter of the text and
 * not of the read. writeNew() makes a complete file under a new name, which exchange(),
 * moveNoReplace() or move() can then bring to its final place. The objects hold no state; the one
 * thing kept between calls is the process's file mode mask.
 */
#include "config_file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

int renameWithFlags(const QString &from, const QString &to, unsigned int flags)
{
    const long result = syscall(SYS_renameat2, AT_FDCWD, nativePath(from).constData(), AT_FDCWD,
                                nativePath(to).constData(), flags);
    return result == 0 ? 0 : errno;
}

// Climbs until it meets an existing entry, then creates folders on the way back. For /a/b/c with
// only /a present, the calls for c and b find nothing, /a ends the climb, and b and then c are
// made. A non-folder on the way gives ENOTDIR.
int makeFolderChain(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    struct stat info
    {
    };
    if (::stat(nativePath(clean).constData(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean) {
        if (const int error = makeFolderChain(parent))
            return error;
    }
    // Another process may create the folder after the stat above, so an existing name counts as
    // success.
    if (::mkdir(nativePath(clean).constData(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

mode_t maskFromProcStatus()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    return 022;
}

} // namespace

std::optional<QString> ConfigFileSystem::Read::text() const
{
    if (status != Status::Ok)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QString ConfigFileSystem::Read::failureText() const
{
    return reason.isEmpty() ? errorText(error) : reason;
}

mode_t ConfigFileSystem::defaultFileMode()
{
    // Reading the mask through umask() would change it for every thread for a moment.
    static const mode_t mask = maskFromProcStatus();
    // With a mask of 022 this gives 0644. The mask is looked up once, so a later change of it in
    // the process goes unnoticed.
    return 0666 & ~mask;
}

QString ConfigFileSystem::errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

ConfigFileSystem::Read PosixFileSystem::read(const QString &path) const
{
    Read result;
    // Non-blocking, so a FIFO cannot hold the open; the type check then refuses it.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        // ENOTDIR means a parent in the path is no folder, so nothing can exist under it and the
        // file is as missing as with ENOENT. Other errors, such as a denied open, are failures,
        // which lets a caller tell an unreadable file from an absent one.
        result.status = result.error == ENOENT || result.error == ENOTDIR ? Read::Status::Missing
                                                                          : Read::Status::Failed;
        return result;
    }
    // The error number arrives as a copy, so close() cannot overwrite it, and dropping the bytes
    // keeps half-read content from the caller.
    const auto fail = [&](int error, QString reason) {
        ::close(fd);
        result.bytes.clear();
        result.error = error;
        result.reason = std::move(reason);
        result.status = Read::Status::Failed;
        return result;
    };
    const QString tooLarge = QStringLiteral("larger than %1 MiB").arg(maxReadBytes / (1024 * 1024));
    struct stat info
    {
    };
    // Asks the open descriptor, not the path, so the entry checked is the entry read even if the
    // name is replaced meanwhile.
    if (::fstat(fd, &info) != 0)
        return fail(errno, {});
    if (!S_ISREG(info.st_mode))
        return fail(EINVAL, QStringLiteral("not a regular file"));
    if (info.st_size > maxReadBytes)
        return fail(EFBIG, tooLarge);
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail(errno, {});
        if (count == 0)
            break;
        // A file that grows while it is read stops at the bound all the same.
        if (result.bytes.size() + count > maxReadBytes)
            return fail(EFBIG, tooLarge);
        result.bytes.append(buffer, count);
    }
    ::close(fd);
    result.status = Read::Status::Ok;
    return result;
}

std::optional<ConfigFileSystem::Status> PosixFileSystem::status(const QString &path) const
{
    struct stat info
    {
    };
    if (::stat(nativePath(path).constData(), &info) != 0)
        return std::nullopt;
    // 07777 keeps the set-id and sticky bits along with the permissions. The time is cut to
    // milliseconds: 1 s and 500,000,000 ns give 1500.
    return Status {mode_t(info.st_mode & 07777), info.st_uid, info.st_gid,
                   QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000
                                                      + info.st_mtim.tv_nsec / 1'000'000,
                                                  Qt::UTC)};
}

QString PosixFileSystem::resolveLinks(const QString &path) const
{
    QString current = path;
    // The kernel's own bound on links followed in a row.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        const QString target = info.symLinkTarget();
        if (target.isEmpty())
            return current;
        // A target counts from the folder that holds the link: /a/b pointing to ../c/d leads to
        // /c/d.
        current = QDir::cleanPath(QDir(info.absolutePath()).absoluteFilePath(target));
    }
    return current;
}

int PosixFileSystem::makeFolders(const QString &path) const
{
    return makeFolderChain(path);
}

int PosixFileSystem::writeNew(const QString &path, const QByteArray &bytes, mode_t mode,
                              const std::optional<Status> &owner) const
{
    const int fd = ::open(nativePath(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(nativePath(path).constData());
        return error;
    };
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail(errno);
        done += written;
    }
    // Another user's file keeps its owner only when we may give it; otherwise it becomes ours,
    // as any editor would leave it.
    if (owner && ::fchown(fd, owner->owner, owner->group) != 0 && errno != EPERM)
        return fail(errno);
    // Comes after fchown, since a change of owner may clear the set-id bits. Unlike the mode given
    // to open(), this one is not cut by the mask.
    if (::fchmod(fd, mode) != 0)
        return fail(errno);
    // The content is flushed before success is reported, so a later rename does not publish a file
    // whose data is still in memory.
    if (::fsync(fd) != 0)
        return fail(errno);
    // Does not go through `fail`, which would close the descriptor a second time; by then its
    // number could belong to another thread's file.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(nativePath(path).constData());
        return error;
    }
    return 0;
}

int PosixFileSystem::exchange(const QString &first, const QString &second) const
{
    return renameWithFlags(first, second, RENAME_EXCHANGE);
}

int PosixFileSystem::moveNoReplace(const QString &from, const QString &to) const
{
    const int error = renameWithFlags(from, to, RENAME_NOREPLACE);
    // Success leaves here too, as 0 is neither code. In the fallback both names exist for a moment
    // between link() and unlink().
    if (error != EINVAL && error != ENOSYS)
        return error;
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (::link(nativePath(from).constData(), nativePath(to).constData()) != 0)
        return errno;
    ::unlink(nativePath(from).constData());
    return 0;
}

int PosixFileSystem::move(const QString &from, const QString &to) const
{
    return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0 ? 0 : errno;
}

int PosixFileSystem::remove(const QString &path) const
{
    return ::unlink(nativePath(path).constData()) == 0 ? 0 : errno;
}

std::optional<QStringList> PosixFileSystem::list(const QString &folder) const
{
    const QDir dir(folder);
    // entryList() alone would give an empty list for a folder that cannot be read, the same as for
    // an empty one.
    if (!dir.exists() || !QFileInfo(folder).isReadable())
        return std::nullopt;
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Name);
}

bool PosixFileSystem::isFolder(const QString &path) const
{
    return QFileInfo(path).isDir();
}
