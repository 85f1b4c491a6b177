/*
 * Turns one room's coordinator choice into the JSON text of a workspace fact and back, and reads
 * the older override file for import. Decoding has two levels: fromJson checks the shape and names
 * the first key that fails, while fromFactValue adds the rules on values, such as version 1 and a
 * non-empty room. The store functions share no state: fileURL gives the path, read turns the file
 * into room and agent pairs, and pendingImports drops the rooms the caller excludes.
 */
#include "rooms/supervision/room_coordinator_record.h"

#include "foundation/snapshot_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

QString lenientText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// JSON numbers arrive as doubles, so 1 and 1.0 both pass while 1.5 does not. The bound is tested
// before the cast, because converting a double outside the range of int is undefined behaviour.
std::optional<int> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::trunc(number) || std::abs(number) > 2147483647.0)
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

QJsonObject RoomCoordinatorRecord::toJson() const
{
    // The null must be written rather than the key left out, since fromJson refuses an object
    // without "coordinator".
    return QJsonObject {
        {QStringLiteral("v"), v},
        {QStringLiteral("room"), room},
        {QStringLiteral("coordinator"), coordinator ? QJsonValue(*coordinator) : QJsonValue()},
        {QStringLiteral("set_at"), setAt},
        {QStringLiteral("set_by"), setBy},
        {QStringLiteral("reason"), reason},
    };
}

std::optional<RoomCoordinatorRecord> RoomCoordinatorRecord::fromJson(const QJsonObject &json,
                                                                     QString *failure)
{
    // Written only on failure; on success the caller's text keeps whatever it held before.
    const auto fail = [failure](const char *why) -> std::optional<RoomCoordinatorRecord> {
        if (failure)
            *failure = QString::fromLatin1(why);
        return std::nullopt;
    };
    const std::optional<int> version = integerOf(json.value(QStringLiteral("v")));
    if (!version)
        return fail("v");
    const QJsonValue room = json.value(QStringLiteral("room"));
    if (!room.isString())
        return fail("room");
    // Must come before the type test: a missing key reads as undefined, which is neither null nor
    // a string, and would be reported as "coordinator" instead of "absent".
    if (!json.contains(QStringLiteral("coordinator")))
        return fail("absent");
    const QJsonValue coordinator = json.value(QStringLiteral("coordinator"));
    if (!coordinator.isNull() && !coordinator.isString())
        return fail("coordinator");
    RoomCoordinatorRecord record;
    record.v = *version;
    record.room = room.toString();
    if (coordinator.isString())
        record.coordinator = coordinator.toString();
    record.setAt = lenientText(json, "set_at");
    record.setBy = lenientText(json, "set_by");
    record.reason = lenientText(json, "reason");
    return record;
}

std::optional<QString> RoomCoordinatorRecord::factValue() const
{
    // QJsonObject keeps its keys sorted.
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

std::optional<RoomCoordinatorRecord> RoomCoordinatorRecord::fromFactValue(const QString &value)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    std::optional<RoomCoordinatorRecord> record = fromJson(document.object());
    // fromJson lets any integer version and an empty room through, so both are refused here.
    if (!record || record->v != 1 || record->room.isEmpty())
        return std::nullopt;
    // A null coordinator passes as a cleared choice, while a text such as "  " rejects the whole
    // record.
    if (record->coordinator && record->coordinator->trimmed().isEmpty())
        return std::nullopt;
    return record;
}

namespace RoomCoordinatorOverrideStore {

QString fileURL(const QString &folder, const QString &workspaceId)
{
    QDir().mkpath(folder);
    QString name = workspaceId;
    // A slash would otherwise split the id into subfolders: "a/b" becomes "a_b.json" directly
    // inside the folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(folder).filePath(name + QStringLiteral(".json"));
}

std::optional<QList<QPair<QString, QString>>> read(const QString &path)
{
    const std::optional<SnapshotFile::Contents> contents
        = SnapshotFile::read(path, QStringLiteral("overrides"));
    if (!contents || contents->schemaVersion != 1 || !contents->payload.isObject())
        return std::nullopt;
    QList<QPair<QString, QString>> entries;
    const QJsonObject overrides = contents->payload.toObject();
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        // The map is of texts: one other value spoils the whole file.
        if (!it.value().isString())
            return std::nullopt;
        // Blank pairs are skipped without failing the file, so {"r1": "x", "r2": ""} gives one
        // entry. An empty object gives an empty list, which is distinct from none.
        if (!it.key().isEmpty() && !it.value().toString().isEmpty())
            entries.append({it.key(), it.value().toString()});
    }
    return entries;
}

void removeFile(const QString &path)
{
    QFile::remove(path);
}

QList<QPair<QString, QString>> pendingImports(const QList<QPair<QString, QString>> &entries,
                                              const QSet<QString> &excluding)
{
    QList<QPair<QString, QString>> pending;
    for (const auto &entry : entries) {
        if (!excluding.contains(entry.first))
            pending.append(entry);
    }
    std::sort(pending.begin(), pending.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    return pending;
}

} // namespace RoomCoordinatorOverrideStore
