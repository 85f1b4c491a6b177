/*
 * Names, writes, lists and reads the take files of a folder. save() builds its file name through
 * slug(), so that the name passes isAcceptedName(), the rule that entry() and read() apply before
 * touching a file's content. list() and read() also share the size limit and the refusal of
 * symbolic links, and have to change together. The overloads without a folder work on
 * takesFolder().
 */
#include "diagnostics/relay/debug_take_store.h"

#include "diagnostics/debug_mirror/debug_event.h"
#include "foundation/app_paths.h"
#include "foundation/snapshot_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>

#include <sys/stat.h>

#include <algorithm>

namespace DebugTakeStore {

namespace {

// Stands in for an unknown modification time and puts such an entry at the end of a list sorted
// newest first.
QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

// Expects lowercased text. QChar's own letter test would let accented letters through, which the
// name rule refuses.
bool isSlugCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// A text of nothing but dashes gives an empty one: `begin` runs up to `end`, and the second loop
// has nothing left to do.
QString trimmedDashes(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char('-'))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char('-'))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QJsonObject Entry::toJson() const
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("size"), size},
            {QStringLiteral("modified"), debugJSONDate(modified)}};
}

QString takesFolder()
{
    // Worked out on the first call and kept for the rest of the run.
    static const QString folder
        = QDir(AppPaths::applicationSupportPath()).filePath(QStringLiteral("takes"));
    return folder;
}

// A dot is allowed only in the ending, so "take-a.b.json" is refused.
bool isAcceptedName(const QString &name)
{
    static const QRegularExpression rule(QStringLiteral("^take-[A-Za-z0-9_-]+\\.json$"));
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String("..")))
        return false;
    return rule.match(name).hasMatch();
}

QString slug(const QString &roomName)
{
    // ASCII letters and digits only, so every take's name passes the name rule.
    const QString lower = roomName.toLower();
    // Each run of other characters becomes one dash: "Q3 Plan: Über!" gives "q3-plan-ber-", and
    // the trim below makes it "q3-plan-ber".
    QString out;
    bool inRun = false;
    for (const QChar c : lower) {
        if (isSlugCharacter(c)) {
            out += c;
            inRun = false;
        } else if (!inRun) {
            out += QLatin1Char('-');
            inRun = true;
        }
    }
    // The inner trim keeps a leading dash from using up one of the 40 characters; the outer one
    // removes a dash left at the cut. A name with no usable character ends up empty and becomes
    // "room".
    out = trimmedDashes(trimmedDashes(out).left(40));
    return out.isEmpty() ? QStringLiteral("room") : out;
}

QString fileName(const QString &roomName, const QDateTime &exportedAt, bool history)
{
    // The C locale keeps the digits ASCII, as the name rule requires. The stamp is local time to
    // the minute, so two saves of one room and source within a minute share a name and the later
    // replaces the earlier. A history take of "Plan" has the form
    // take-plan-history-yyyyMMdd-HHmm.json.
    const QString stamp
        = QLocale::c().toString(exportedAt.toLocalTime(), QStringLiteral("yyyyMMdd-HHmm"));
    return QStringLiteral("take-") + slug(roomName)
        + (history ? QStringLiteral("-history") : QString()) + QLatin1Char('-') + stamp
        + QStringLiteral(".json");
}

SaveResult save(const DebugTake &take, const QString &folder)
{
    const bool history = take.source == QLatin1String("history");
    const QString name
        = fileName(take.room.name.value_or(QStringLiteral("room")), take.exportedAt, history);
    if (!QDir().mkpath(folder))
        return SaveError {QStringLiteral("could not create the folder %1").arg(folder)};
    // A take holds the workspace's messages: this user's alone.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray bytes = take.encode();
    const QString path = QDir(folder).filePath(name);
    // The bytes go to a temporary file that commit() renames into place, so a failed save leaves
    // an earlier take of the same name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return SaveError {file.errorString()};
    // Done on the open handle before the first byte is written, so the content does not sit in a
    // file with wider permissions.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        file.cancelWriting();
        return SaveError {QStringLiteral("could not restrict %1 to this user").arg(path)};
    }
    if (file.write(bytes) != bytes.size()) {
        // Copied first, because cancelWriting() sets an error text of its own.
        const QString description = file.errorString();
        file.cancelWriting();
        return SaveError {description};
    }
    if (!file.commit())
        return SaveError {file.errorString()};
    return Saved {name, QFileInfo(path).absoluteFilePath()};
}

// Judges by name alone: a file that does not exist still gives an entry, with size 0 and the
// distant past as its time.
std::optional<Entry> entry(const QString &filePath)
{
    const QFileInfo info(filePath);
    const QString name = info.fileName();
    if (!isAcceptedName(name))
        return std::nullopt;
    Entry result {name, 0, distantPast()};
    if (info.exists()) {
        result.size = info.size();
        const QDateTime modified = info.lastModified();
        if (modified.isValid())
            result.modified = modified;
    }
    return result;
}

QList<Entry> list(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    QList<Entry> entries;
    const QFileInfoList items
        = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &item : items) {
        // Only what `read` gives back: a listed take never answers "no such take".
        if (item.isSymLink() || !item.isFile() || item.size() > maxTakeBytes)
            continue;
        if (std::optional<Entry> listed = entry(item.filePath()))
            entries << *std::move(listed);
    }
    // The name breaks ties between equal times, so the order does not depend on how the folder was
    // read.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.modified != b.modified)
            return a.modified > b.modified;
        return a.name > b.name;
    });
    return entries;
}

QList<Entry> list()
{
    return list(takesFolder());
}

std::optional<QByteArray> read(const QString &name, const QString &folder)
{
    if (!isAcceptedName(name))
        return std::nullopt;
    // Both paths are made absolute and cleaned before they are compared. The slash added to the
    // base matters: without it a neighbouring folder "takes2" would pass as lying inside "takes".
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + name);
    if (!path.startsWith(base + QLatin1Char('/')))
        return std::nullopt;
    return SnapshotFile::readRegularFile(path, maxTakeBytes, SnapshotFile::Links::Refuse);
}

std::optional<QByteArray> read(const QString &name)
{
    return read(name, takesFolder());
}

} // namespace DebugTakeStore
