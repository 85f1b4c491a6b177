#pragma once

#include "diagnostics/relay/debug_take.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <variant>

// The takes folder and its files: names made from the room and the export time, atomic saves,
// the list and reads by name. Every name that comes from outside passes `isAcceptedName` before
// it is used. No state of its own; any thread.
namespace DebugTakeStore {

// One listed take.
struct Entry
{
    QString name;
    // 0 when the size cannot be read.
    qint64 size = 0;
    // The earliest representable time when it cannot be read.
    QDateTime modified;

    bool operator==(const Entry &) const = default;
    // {"name", "size", "modified"}.
    QJsonObject toJson() const;
};

// Where a take was written.
struct Saved
{
    QString name;
    QString path;
    bool operator==(const Saved &) const = default;
};

// The file system's description of what failed.
struct SaveError
{
    QString description;
    bool operator==(const SaveError &) const = default;
};

using SaveResult = std::variant<Saved, SaveError>;

// The largest take read; takes come from outside, and a bigger file is not one of ours.
inline constexpr qint64 maxTakeBytes = 64 * 1024 * 1024;

// "takes" in the program's data folder; not created here.
QString takesFolder();

// "^take-[A-Za-z0-9_-]+\.json$", and no "/", "\" or "..".
bool isAcceptedName(const QString &name);

// Lowercase ASCII letters and digits, every other run one "-", trimmed, at most 40; "room" when
// nothing is left.
QString slug(const QString &roomName);

// "take-" + slug + ("-history") + "-" + local "yyyyMMdd-HHmm" + ".json".
QString fileName(const QString &roomName, const QDateTime &exportedAt, bool history);

// Writes the take atomically into the folder (created when missing), readable by this user
// only (0600 in a 0700 folder); a take of the same room, source and minute replaces the
// earlier one.
SaveResult save(const DebugTake &take, const QString &folder);

// The accepted takes in the folder of a size `read` reads: regular files (no links, FIFOs or
// devices) of at most `maxTakeBytes`, newest first; empty when the folder cannot be read.
QList<Entry> list(const QString &folder);
QList<Entry> list();

// None when the file's name is refused.
std::optional<Entry> entry(const QString &filePath);

// The file's bytes as stored; none for a refused name, a path outside the folder, a link,
// anything but a regular file, one over `maxTakeBytes` or one that cannot be read. Never blocks
// on a FIFO; reads the whole file, so callers on a serving thread run it elsewhere.
std::optional<QByteArray> read(const QString &name, const QString &folder);
std::optional<QByteArray> read(const QString &name);

} // namespace DebugTakeStore
