#pragma once

#include <QString>

// The file that names the room an agent's MCP tools act in (".tallowin-scope.json", handed to
// the helper as "--scope-file" and TALLOWIN_SCOPE_FILE): one compact object {"roomId": ...}.
// Rewriting it repoints a running agent.
inline const QString agentScopeFileName = QStringLiteral(".tallowin-scope.json");

// Writes the file atomically, replacing any earlier one whole; false for an empty path or a
// failed write (an earlier file then stays as it was). Logs nothing: the callers do.
bool writeScopeFile(const QString &roomId, const QString &path);
