#pragma once

#include <QString>

// The live-agents ledger: one JSON file per workspace in "<support>/live-agents", listing the
// agents live on this computer ({"schemaVersion": 1, "agentIds": [...], "updatedAt": ...}).
namespace LiveAgentLedger {

inline constexpr int schemaVersion = 1;

// The folder, created when missing.
QString directory();
// The ledger file of a workspace ("/" in the id becomes "_").
QString fileName(const QString &workspaceId);
// Deletes every ".json" file in the folder; failures are ignored.
void clearAll();

} // namespace LiveAgentLedger
