/*
 * Keeps the held scopes in memory and mirrors them to one file per workspace. A hold or release
 * that alters the set ends in changed(), which saves and then signals, while bind() takes the set
 * from the file and only signals. Until bind() has run there is no workspace to save to, so
 * earlier holds live in memory alone and give way to the saved set.
 */
#include "board_hold_registry.h"

#include "foundation/app_paths.h"
#include "foundation/snapshot_file.h"

#include <QFile>
#include <QJsonArray>

void BoardHoldRegistry::bind(const QString &workspaceId)
{
    m_workspaceId = workspaceId;
    const QSet<QString> saved = BoardHoldStore::load(workspaceId);
    if (saved == m_held)
        return;
    m_held = saved;
    Q_EMIT heldChanged();
}

void BoardHoldRegistry::hold(const QString &scope)
{
    if (scope.isEmpty() || m_held.contains(scope))
        return;
    m_held.insert(scope);
    changed();
}

bool BoardHoldRegistry::release(const QString &scope)
{
    if (scope.isEmpty() || !m_held.remove(scope))
        return false;
    changed();
    return true;
}

void BoardHoldRegistry::release(const QStringList &scopes)
{
    bool removed = false;
    // The removal stands left of the ||, so it still runs for the remaining scopes once removed is
    // true.
    for (const QString &scope : scopes)
        removed = m_held.remove(scope) || removed;
    if (removed)
        changed();
}

void BoardHoldRegistry::changed()
{
    if (m_workspaceId)
        BoardHoldStore::save(*m_workspaceId, m_held);
    Q_EMIT heldChanged();
}

namespace BoardHoldStore {

namespace {
const QString heldKey = QStringLiteral("held");
}

QString filePath(const QString &workspaceId)
{
    return AppPaths::idFile(QStringLiteral("board-holds"), workspaceId);
}

QSet<QString> load(const QString &workspaceId)
{
    QSet<QString> held;
    const auto contents = SnapshotFile::read(filePath(workspaceId), heldKey);
    if (!contents || contents->schemaVersion != 1 || !contents->payload.isArray())
        return held;
    const QJsonArray scopes = contents->payload.toArray();
    for (const QJsonValue &scope : scopes) {
        // One entry that is not a string voids the whole list, including scopes already read.
        if (!scope.isString())
            return {};
        if (!scope.toString().isEmpty())
            held.insert(scope.toString());
    }
    return held;
}

void save(const QString &workspaceId, const QSet<QString> &held)
{
    const QString path = filePath(workspaceId);
    if (path.isEmpty())
        return;
    if (held.isEmpty()) {
        QFile::remove(path);
        return;
    }
    // QSet has no fixed order; sorting makes equal sets give the same array.
    QStringList sorted(held.cbegin(), held.cend());
    sorted.sort();
    SnapshotFile::write(path, 1, heldKey, QJsonArray::fromStringList(sorted),
                        SnapshotFile::Privacy::OwnerOnly);
}

} // namespace BoardHoldStore
