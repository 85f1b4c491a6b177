#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Which agents were live in a workspace when the application last quit, so the next run can
// offer to resume their work. One owner-only JSON file per workspace in
// "<support>/interrupted-work": {"agentIds": [sorted], "recordedAt": ISO-8601}.
namespace InterruptedWorkStore {

struct Snapshot
{
    QStringList agentIds;
    QDateTime recordedAt;
};

QString directory();
QString filePath(const QString &workspaceId);

// A non-empty list writes the workspace's snapshot; an empty one removes it. Errors are ignored.
void save(const QString &workspaceId, const QStringList &agentIds, const QDateTime &now);
// None when missing or unreadable.
std::optional<Snapshot> load(const QString &workspaceId);
void remove(const QString &workspaceId);

} // namespace InterruptedWorkStore
