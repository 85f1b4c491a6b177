#pragma once

#include <QString>

// The canonical form of an agent id: lowercased, with the aliases of each agent CLI folded
// into one id ("claude-mcp" and "claude-code" are "claude", "agy" is "antigravity", ...).
QString canonicalAgentID(const QString &agentId);
