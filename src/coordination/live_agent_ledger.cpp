/*
 * Keeps a JSON record per workspace of the agents live on this host, so that a run which ends
 * abruptly still leaves their ids on disk. Each presence sync goes through recordPresenceSync,
 * which updates the shared LocalHostPresence and calls save only when the live set changed. At
 * bootstrap consumeIntoInterruptedWork parses the file with agentIds, deletes it and hands the ids
 * to InterruptedWorkStore. The caller owns lastWritten and must pass the same set at each sync of
 * a workspace, or the change test means nothing.
 */
#include "live_agent_ledger.h"

#include "foundation/agent_id.h"
#include "foundation/app_paths.h"
#include "foundation/snapshot_file.h"
#include "interrupted_work_store.h"
#include "realtime/local_host_presence.h"
#include "tallowin_kit/json_reading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace LiveAgentLedger {

QString directory()
{
    const QString dir = AppPaths::applicationSupportFile(QStringLiteral("live-agents"));
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

QString fileName(const QString &workspaceId)
{
    return AppPaths::idFileStem(workspaceId) + QStringLiteral(".json");
}

QString filePath(const QString &workspaceId)
{
    return QDir(directory()).filePath(fileName(workspaceId));
}

void save(const QString &workspaceId, const QSet<QString> &agentIds, const QDateTime &now)
{
    const QString path = filePath(workspaceId);
    if (agentIds.isEmpty()) {
        remove(path);
        return;
    }
    // QSet has no defined iteration order; sorting makes equal sets produce the same array.
    QStringList sorted = agentIds.values();
    sorted.sort();
    const QJsonObject ledger {{QStringLiteral("schemaVersion"), schemaVersion},
                              {QStringLiteral("agentIds"), QJsonArray::fromStringList(sorted)},
                              {QStringLiteral("updatedAt"), now.toUTC().toString(Qt::ISODate)}};
    SnapshotFile::writeBytes(path, QJsonDocument(ledger).toJson(QJsonDocument::Compact),
                             SnapshotFile::Privacy::OwnerOnly);
}

void remove(const QString &path)
{
    QFile::remove(path);
}

void recordPresenceSync(LocalHostPresence &presence, QSet<QString> &lastWritten,
                        const QString &workspaceId, const QStringList &liveAgentIds,
                        const QString &hostId, const QDateTime &now)
{
    QSet<QString> live;
    for (const QString &agentId : liveAgentIds) {
        if (const QString canonical = canonicalAgentID(agentId); !canonical.isEmpty())
            live.insert(canonical);
    }
    // These fields are set before the early return below because LocalHostPresence::reconcile
    // depends on the host id and hasSynced even when the live set is unchanged, as in a first sync
    // with no agents.
    presence.liveIDs = live;
    presence.localHostId = hostId;
    presence.hasSynced = true;
    if (live == lastWritten)
        return;
    lastWritten = live;
    save(workspaceId, live, now);
}

std::optional<QStringList> agentIds(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("schemaVersion"));
    const QJsonValue ids = object.value(QStringLiteral("agentIds"));
    if (!version.isDouble() || !ids.isArray()
        || !object.value(QStringLiteral("updatedAt")).isString())
        return std::nullopt;
    if (TallowinKit::StrictObject::integerOf(version) != schemaVersion)
        return std::nullopt;
    QStringList agentIds;
    for (const QJsonValue &id : ids.toArray()) {
        if (id.isString())
            agentIds.append(id.toString()); // an entry of another type is skipped alone
    }
    // An empty array gives an empty list, not nullopt; consumeIntoInterruptedWork saves nothing in
    // either case.
    return agentIds;
}

void consumeIntoInterruptedWork(const QString &workspaceId, const QDateTime &now)
{
    const QString path = filePath(workspaceId);
    // exists() follows links and reports a dangling one as missing, so the isSymLink test lets
    // such a link through to the removal below.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return;
    const std::optional<QByteArray> bytes = SnapshotFile::readRegularFile(path);
    const std::optional<QStringList> ids = bytes ? agentIds(*bytes) : std::nullopt;
    // Removal does not depend on the parse result, so an unreadable ledger is not kept for the
    // next bootstrap.
    remove(path);
    if (ids && !ids->isEmpty())
        InterruptedWorkStore::save(workspaceId, *ids, now);
}

void clearAll()
{
    const QString dir = directory();
    if (dir.isEmpty())
        return;
    QDir folder(dir);
    for (const QString &name : folder.entryList(QDir::Files)) {
        if (name.endsWith(QLatin1String(".json")))
            folder.remove(name);
    }
}

} // namespace LiveAgentLedger
