#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The folders the application gives each workspace, and each agent that needs one, under
// "workspaces" in the application's data folder. Agent CLIs started by the application work
// there, and each is prepared so that Claude Code started in it may use every tool of the
// "tallowin" MCP server without asking.

// The rule that lets Claude Code use the server's tools.
inline const QString claudeToolPermissionRule = QStringLiteral("mcp__tallowin");

// The workspace's folder, or the agent's inside it when an agent id is given, created with its
// parents and given the tool permission. Each id becomes one safe path component (blank and
// dot-only ids are refused), so no id reaches outside the tree. None when an id is refused or
// the folder cannot be made; a settings problem never fails it.
std::optional<QString> prepareManagedWorkspaceFolder(const QString &workspaceId,
                                                     const std::optional<QString> &agentId,
                                                     const QDateTime &now);

// Makes ".claude/settings.json" in the folder allow the rule, keeping every other member (keys
// sorted, pretty). A file that is not a JSON object is first copied beside itself as
// "settings.json.bak-<UTC stamp>"; when that copy fails the file is left alone. Never fails
// outward: a folder or file that cannot be written leaves the folder usable without it.
void ensureClaudeToolPermission(const QString &folder, const QDateTime &now);
