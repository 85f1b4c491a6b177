/*
 * Reads and writes small local state files, with a size cap on reading and whole-file replacement
 * on writing. read() takes its bytes from readRegularFile() and parses them as a JSON object;
 * write() builds such an object and hands it to writeBytes(), which only turns the result of
 * writeBytesFailure() into a bool. Failures come back as empty results or false, and nothing is
 * kept between calls.
 */
#include "snapshot_file.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SnapshotFile {

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, Links links)
{
    // Non-blocking, so a FIFO cannot hold the open; the type check then refuses it.
    const int fd
        = ::open(QFile::encodeName(path).constData(),
                 O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0));
    if (fd < 0)
        return std::nullopt;
    struct stat info
    {
    };
    QByteArray bytes;
    // The type and size are asked of the open descriptor, not the path, so they describe the very
    // file that is read even if the path is replaced meanwhile.
    bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maxBytes;
    if (whole) {
        bytes.resize(qsizetype(info.st_size));
        // Counts the bytes really read; the buffer is usually larger, and is cut back to this
        // count after the loop.
        qsizetype done = 0;
        // A file that grew meanwhile is read only up to the cap, plus one byte to notice it.
        for (;;) {
            if (done == bytes.size()) {
                if (bytes.size() > maxBytes)
                    break;
                // The size from fstat is only a first guess. A 100-byte file fills its buffer,
                // which grows to 65636 bytes; the next read gives 0 and the result is cut to 100.
                // A file that outgrows the cap stops at maxBytes + 1 bytes and is refused below.
                bytes.resize(std::min<qsizetype>(bytes.size() + 64 * 1024, maxBytes + 1));
                if (done == bytes.size())
                    break;
            }
            const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            // A signal interrupted the read before any data arrived, so it is simply tried again.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                whole = false;
                break;
            }
            if (got == 0)
                break;
            done += got;
        }
        bytes.truncate(done);
        whole = whole && bytes.size() <= maxBytes;
    }
    ::close(fd);
    if (!whole)
        return std::nullopt;
    return bytes;
}

std::optional<Contents> read(const QString &path, const QString &payloadKey)
{
    // A missing file is ordinary and returns without a log line; the failures further down are
    // logged.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const std::optional<QByteArray> bytes = readRegularFile(path);
    if (!bytes) {
        qCWarning(lcDesktop) << "cannot read" << path << "(not a regular file of at most"
                             << maxFileBytes << "bytes)";
        return std::nullopt;
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (!document.isObject()) {
        qCWarning(lcDesktop) << "ignoring undecodable file" << path << error.errorString();
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    Contents contents;
    // A missing version, or one that is not a number, reads as 0.
    contents.schemaVersion = object.value(QStringLiteral("schemaVersion")).toInt(0);
    contents.payload = object.value(payloadKey);
    return contents;
}

std::optional<QString> writeBytesFailure(const QString &path, const QByteArray &bytes,
                                         Privacy privacy)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCWarning(lcDesktop) << "cannot create the folder of" << path;
        return QStringLiteral("The folder of the file cannot be created.");
    }
    // Until commit() renames it, the data is in a temporary file. A return before that discards it
    // and leaves the target untouched.
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk, a file-size limit) shows in write()'s count
    // instead of being lost in the buffer's flush at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qCWarning(lcDesktop) << "cannot write" << path << file.errorString();
        return file.errorString();
    }
    // Restrict the temporary file before any byte lands in it.
    if (privacy == Privacy::OwnerOnly && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        // Taken first, since logging and cancelling may overwrite errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        qCWarning(lcDesktop) << "cannot restrict" << path;
        file.cancelWriting();
        return reason;
    }
    // The count is checked before commit(), so a short write never replaces the previous file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcDesktop) << "cannot write" << path << file.errorString();
        return file.errorString();
    }
    return std::nullopt;
}

bool writeBytes(const QString &path, const QByteArray &bytes, Privacy privacy)
{
    // An empty optional means success, hence the negation.
    return !writeBytesFailure(path, bytes, privacy);
}

bool write(const QString &path, int schemaVersion, const QString &payloadKey,
           const QJsonValue &payload, Privacy privacy)
{
    QJsonObject object;
    object.insert(QStringLiteral("schemaVersion"), schemaVersion);
    object.insert(payloadKey, payload);
    return writeBytes(path, QJsonDocument(object).toJson(QJsonDocument::Indented), privacy);
}

} // namespace SnapshotFile
