#pragma once

#include <QList>
#include <QString>

#include <optional>

// What a pane runs: a plain login shell or one of the agent CLIs.
enum class TerminalProfile { Shell, Claude, Codex, Cursor, Antigravity, Ollama };

namespace TerminalProfiles {

const QList<TerminalProfile> &all();
// "shell", "claude", "codex", "cursor", "antigravity", "ollama".
QString rawValue(TerminalProfile profile);
QString displayName(TerminalProfile profile);
// The agent id a pane of this profile reports when it has no explicit one; none for a shell.
std::optional<QString> agentID(TerminalProfile profile);

// Exact, case-sensitive raw value.
std::optional<TerminalProfile> fromRawValue(const QString &raw);
// An agent-kind word, trimmed and lowercased; "shell" and aliases give none.
std::optional<TerminalProfile> fromKind(const QString &kind);
// An agent id folded to its canonical form first.
std::optional<TerminalProfile> fromAgentID(const QString &agentId);

} // namespace TerminalProfiles
