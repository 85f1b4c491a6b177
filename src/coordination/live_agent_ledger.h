#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

struct LocalHostPresence;

// The live-agents ledger: one JSON file per workspace in "<support>/live-agents", listing the
// agents live on this computer ({"schemaVersion": 1, "agentIds": [...], "updatedAt": ...}). It
// exists only while some agent is live; the quit sequence and the next bootstrap turn it into
// an interrupted-work snapshot.
namespace LiveAgentLedger {

inline constexpr int schemaVersion = 1;

// The folder, created when missing.
QString directory();
// The ledger file of a workspace ("/" in the id becomes "_").
QString fileName(const QString &workspaceId);
QString filePath(const QString &workspaceId);
// Writes the ids sorted, owner-only and atomically, with `now` in UTC without fractional
// seconds; an empty set deletes the file instead. Failures are ignored.
void save(const QString &workspaceId, const QSet<QString> &agentIds, const QDateTime &now);
// Deletes one file; failures are ignored.
void remove(const QString &path);
// After a successful presence sync: the live owner takes the canonical ids of the agents
// reported live and this host's id, and the workspace's ledger is rewritten (or deleted) only
// when that set differs from `lastWritten`, the set last written, which it then holds.
void recordPresenceSync(LocalHostPresence &presence, QSet<QString> &lastWritten,
                        const QString &workspaceId, const QStringList &liveAgentIds,
                        const QString &hostId, const QDateTime &now);
// The agent ids of a ledger file's bytes; none unless every field has its type and the schema
// is 1. An id that is not text is skipped on its own.
std::optional<QStringList> agentIds(const QByteArray &bytes);
// At a workspace's bootstrap: reads and deletes its ledger and, when it named agents, saves them
// as the workspace's interrupted-work snapshot (a run that ended without quitting).
void consumeIntoInterruptedWork(const QString &workspaceId, const QDateTime &now);
// Deletes every ".json" file in the folder; failures are ignored.
void clearAll();

} // namespace LiveAgentLedger
