/*
 * Keeps one small JSON file per workspace with the ids of agents whose work was interrupted and
 * the time of recording. save replaces the file, load reads it back without deleting it, and
 * remove ends the record. An empty list is stored as no file at all.
 */
#include "interrupted_work_store.h"

#include "foundation/app_paths.h"
#include "foundation/snapshot_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace InterruptedWorkStore {

QString directory()
{
    const QString dir = AppPaths::applicationSupportFile(QStringLiteral("interrupted-work"));
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

QString filePath(const QString &workspaceId)
{
    return AppPaths::idFile(QStringLiteral("interrupted-work"), workspaceId);
}

void save(const QString &workspaceId, const QStringList &agentIds, const QDateTime &now)
{
    // Removing the file keeps an earlier list from being loaded again once no agent is left.
    if (agentIds.isEmpty()) {
        remove(workspaceId);
        return;
    }
    const QString path = filePath(workspaceId);
    if (path.isEmpty())
        return;
    // Sorting makes the stored order independent of the caller's; duplicates are kept.
    QStringList sorted = agentIds;
    sorted.sort();
    const QJsonObject snapshot {
        {QStringLiteral("agentIds"), QJsonArray::fromStringList(sorted)},
        {QStringLiteral("recordedAt"), now.toUTC().toString(Qt::ISODateWithMs)},
    };
    SnapshotFile::writeBytes(path, QJsonDocument(snapshot).toJson(QJsonDocument::Compact),
                             SnapshotFile::Privacy::OwnerOnly);
}

// Gives nullopt when the file can't be read or doesn't hold a JSON object. Damage inside the
// object is tolerated: ids that aren't strings are skipped, and a missing list gives an empty one.
std::optional<Snapshot> load(const QString &workspaceId)
{
    const std::optional<QByteArray> bytes = SnapshotFile::readRegularFile(filePath(workspaceId));
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Snapshot snapshot;
    for (const QJsonValue &id : object.value(QStringLiteral("agentIds")).toArray()) {
        if (id.isString())
            snapshot.agentIds.append(id.toString());
    }
    // A missing or malformed time gives an invalid QDateTime while the ids are still returned, so
    // check isValid() before using it.
    snapshot.recordedAt
        = QDateTime::fromString(object.value(QStringLiteral("recordedAt")).toString(), Qt::ISODate);
    return snapshot;
}

// Removing a record that doesn't exist does no harm, as the result of QFile::remove is ignored.
void remove(const QString &workspaceId)
{
    const QString path = filePath(workspaceId);
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace InterruptedWorkStore
