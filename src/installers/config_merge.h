#pragma once

#include "api/client_id.h"
#include "config_json.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class DispatchTelemetrySink;

// Pure edits of the AI tools' configuration: parsed JSON objects in, new objects out, and the
// Codex TOML file as text. Every member and line they do not name passes through unchanged.
namespace ConfigMerge {

using ConfigJSON::Array;
using ConfigJSON::Object;
using ConfigJSON::Value;

// ---- Hooks

// One hook to register for one event: the helper's hook word and the seconds the tool may wait.
struct HookEventSpec
{
    QString subcommand;
    std::optional<int> timeoutSec;
    friend bool operator==(const HookEventSpec &, const HookEventSpec &) = default;
};
// Event name to registration; each table names an event once.
using HookTable = QList<QPair<QString, HookEventSpec>>;

// "SessionStart" context-hook, "UserPromptSubmit" recall-hook.
const HookTable &recallHookEvents();
// "PreToolUse" permission-hook, 600 s.
const HookTable &permissionHookEvents();
// "Stop" reply-guard-hook, 10 s.
const HookTable &replyGuardHookEvents();
// "PermissionRequest" permission-hook.
const HookTable &codexPermissionHookEvents();
// The Cursor events routed through the permission hook.
const QStringList &cursorPermissionHookEvents();

// A command is the system's when it contains this ("tallowin-mcp", part of both programs' names).
inline const QString helperMarker = QStringLiteral("tallowin-mcp");

// The value as one word of a shell command: bare when made only of letters, digits and
// "-_./:+=,", else in double quotes with \ " $ ` escaped.
QString shellQuoted(const QString &value);

// The hook command line: "[/usr/bin/env TALLOWIN_KEYCHAIN_GROUP=<group> ]<helper> --workspace
// <id> --client <client>[ --agent <id>] <hook word>".
QString hookCommandLine(const QString &helperPath, const QString &workspaceId, ClientID client,
                        const std::optional<QString> &agentId,
                        const std::optional<QString> &keychainGroup, const QString &hookWord);

// A list of command objects without the system's; empty unless `value` is a list of objects.
Array entriesWithoutHelper(const Value *value);
// A list of groups without those holding a system command; empty unless a list of objects.
Array groupsWithoutHelper(const Value *value);

Object mergeClaudeHooks(Object root, const QString &helperPath, const QString &workspaceId,
                        ClientID client, const std::optional<QString> &agentId,
                        const HookTable &words, const HookTable &first, const HookTable &second,
                        const std::optional<QString> &keychainGroup);
Object mergeCodexHooks(Object root, const QString &helperPath, const QString &workspaceId,
                       ClientID client, const std::optional<QString> &agentId,
                       const HookTable &events, const std::optional<QString> &keychainGroup);
Object mergeCursorHooks(Object root, const QString &helperPath, const QString &workspaceId,
                        ClientID client, const std::optional<QString> &agentId,
                        const QStringList &events, const std::optional<QString> &keychainGroup);
Object removeClaudeHooks(Object root);
Object removeCodexHooks(Object root);
Object removeCursorHooks(Object root);

// ---- MCP server entry, permission rule, Cursor trust marker

inline const QString serverName = QStringLiteral("tallowin");

Object setMCPServer(Object root, const Object &entry);
Object removeMCPServer(Object root);

// What reading the "tallowin" entry back found.
struct ServerEntryCheck
{
    enum class Kind { EntryMatches, EntryMissing, WorkspaceDiffers, CommandDiffers };
    Kind kind = Kind::EntryMissing;
    std::optional<QString> found; // the workspace or command found
    friend bool operator==(const ServerEntryCheck &, const ServerEntryCheck &) = default;
};
ServerEntryCheck checkMCPServer(const Object &root, const QString &workspaceId,
                                const QSet<QString> &acceptedCommands);

Object addPermissionAllow(Object root, const QString &rule);

// {"trustedAt": <time with milliseconds, UTC>, "workspacePath": <path>}, pretty and sorted.
QString cursorTrustMarker(const QString &workspacePath, const QDateTime &at);
// ASCII letters and digits kept, every other character a "-", runs of "-" collapsed and none
// left at either end.
QString cursorProjectFolderName(const QString &path);

Object approveClaudeProject(Object root, const QString &folderPath);
Object unapproveClaudeProject(Object root, const QString &folderPath);

// ---- Codex TOML text

inline const QString codexServerTableName = QStringLiteral("mcp_servers.tallowin");

// A TOML basic string: backslash, double quote and control characters escaped. A line break
// left raw would end the string and break the user's whole file.
QString tomlQuoted(const QString &value);

QString codexServerTable(const QString &helperPath, const QString &workspaceId, ClientID client,
                         const std::optional<QString> &agentId,
                         const std::optional<QString> &scopeId,
                         const std::optional<QString> &scopeFile, bool recallOnly,
                         const std::optional<QString> &keychainGroup,
                         const std::map<QString, QString> &sessionBus = {});
// The TOML edits stay textual (comments and layout are the person's), but tables and values are
// located by a TOML parser, and every result is parsed before it is handed back: an edit whose
// text does not parse, or whose tables other than the one edited differ from before, gives none.

// Whether the text is a TOML document.
bool isValidTOML(const QString &text);
// Whether the document holds the table (a dotted name of bare keys), in any form.
bool holdsTOMLTable(const QString &text, const QString &tableName);
// The text without the table: its headers and sub-tables with the values under them, or its
// inline form; comments between its parts go with it, a comment above the next table stays.
// Blank lines left at a seam shrink to one, leading blank lines go. None when the text is no
// TOML or the edit would touch anything else.
std::optional<QString> removingTOMLTable(const QString &text, const QString &tableName);
// The text with the table replaced by `block` (that table's text), appended at the end.
std::optional<QString> replacingTOMLTable(const QString &text, const QString &tableName,
                                          const QString &block);
QString appendingTOMLBlock(const QString &text, const QString &block);
// The text with the folder's trust table appended unless the document already has one.
std::optional<QString> trustingCodexProject(const QString &text, const QString &folderPath);
QString trimmingTrailingWhitespace(const QString &text);

// ---- Codex update prompt

// The version file with "dismissed_version" set to "latest_version", compact and sorted; none
// when there is nothing to change or the text is no JSON object.
std::optional<QString> dismissingCodexUpdate(const QString &text);
// Rewrites the file when it has a pending update prompt; true when it did. Only a failed write
// is logged.
bool dismissCodexUpdatePrompt(const QString &path, DispatchTelemetrySink &telemetry);

} // namespace ConfigMerge
