#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Local state files: a JSON object holding "schemaVersion" and one payload under a key of the
// file's choosing. Reads are lenient (a missing or unreadable file reads as empty, an entry that
// does not decode is skipped); writes replace the whole file atomically.
namespace SnapshotFile {

enum class Privacy {
    Default, // the umask decides
    OwnerOnly, // 0600, for files that hold anything personal
};

// The largest local state file read; a bigger one reads as unreadable.
inline constexpr qint64 maxFileBytes = 16 * 1024 * 1024;

// Whether the file's own name may be a symbolic link.
enum class Links {
    Follow,
    Refuse, // for files that come from outside: a link could point anywhere
};

// The bytes of a regular file (through links, unless refused) of at most `maxBytes`; none for
// anything else (a folder, a FIFO, a device such as /dev/zero), a bigger file, or one that
// cannot be read. Never blocks on a FIFO.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes = maxFileBytes,
                                          Links links = Links::Follow);

struct Contents
{
    int schemaVersion = 0;
    QJsonValue payload; // Undefined when the file held no such key
};

// The file's schema version and payload; none when the file is missing, unreadable or not a
// JSON object.
std::optional<Contents> read(const QString &path, const QString &payloadKey);

// The payload's entries decoded one by one; entries `decode` refuses are skipped. An array
// payload gives its elements; an object payload gives its values in key order.
template<typename T>
QList<T> readEntries(const QString &path, const QString &payloadKey,
                     const std::function<std::optional<T>(const QJsonValue &)> &decode)
{
    QList<T> entries;
    const auto contents = read(path, payloadKey);
    if (!contents)
        return entries;
    QJsonArray items;
    if (contents->payload.isArray()) {
        items = contents->payload.toArray();
    } else if (contents->payload.isObject()) {
        const QJsonObject object = contents->payload.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            items.append(it.value());
    }
    for (const QJsonValue &item : std::as_const(items)) {
        if (auto entry = decode(item))
            entries.append(std::move(*entry));
    }
    return entries;
}

// Writes {"schemaVersion": version, payloadKey: payload} whole: a temporary file beside the
// target, then a rename. Parent folders are created. Returns false (and logs) on failure; the
// previous file is then left as it was.
bool write(const QString &path, int schemaVersion, const QString &payloadKey,
           const QJsonValue &payload, Privacy privacy = Privacy::Default);

// Writes raw bytes the same way (for files with a shape of their own).
bool writeBytes(const QString &path, const QByteArray &bytes, Privacy privacy = Privacy::Default);
// The same, giving why the write failed (none when it succeeded) for the caller's own log.
std::optional<QString> writeBytesFailure(const QString &path, const QByteArray &bytes,
                                         Privacy privacy = Privacy::Default);

} // namespace SnapshotFile
