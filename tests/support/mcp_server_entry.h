#pragma once

#include <QByteArray>
#include <QMap>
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

} // namespace TestSupport
