#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace TestSupport {

// The "tallowin" MCP server entry of an AI tool's configuration, as the tool reads it: the
// command, its arguments and the environment it adds. Qt Core only: the fake agent CLI reads
// it too.
struct McpServerEntry
{
    QString command;
    QStringList args;
    QMap<QString, QString> env;
};

// From a JSON configuration ("mcpServers" → "tallowin").
std::optional<McpServerEntry> mcpServerEntryInJson(const QByteArray &json);
// From a Codex TOML configuration ("[mcp_servers.tallowin]" and its ".env" table): one-line
// keys with basic or literal strings and arrays of them.
std::optional<McpServerEntry> mcpServerEntryInToml(const QString &text);
// From the file, by its extension (".toml" or JSON).
std::optional<McpServerEntry> readMcpServerEntry(const QString &path);

// The variables of its own environment Codex hands each MCP server it starts; every other one
// is dropped, and the server's table adds its own.
const QStringList &codexServerVariables();
// Those the MCP library's stdio client hands a server by default, as the Claude desktop app
// starts its servers.
const QStringList &mcpLibraryServerVariables();
// The environment a tool starts the entry's server in: `environment` with the entry's variables
// over it, or, for a tool that keeps only some of its own (`kept` not empty), just those.
QProcessEnvironment serverEnvironment(const QProcessEnvironment &environment,
                                      const QStringList &kept, const McpServerEntry &entry);

} // namespace TestSupport
