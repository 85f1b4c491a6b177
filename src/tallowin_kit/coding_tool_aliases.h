#pragma once

#include <QString>
#include <QStringList>

namespace TallowinKit {

// The other ids an agent of a coding tool is written under (its MCP connection's source name
// "claude-mcp", its product name "claude-code", a short command name "agy"), each with the kind
// of the tool's row (src/agents/adapters/coding_tools.*) it stands for. The one table of them:
// the foundation's `canonicalAgentID`, the kit's `AgentRouting::canonicalKind` and the tools'
// table fold through it alike. It lives here, below the tools' table, because the kit and the
// foundation fold ids in programs that link no agents (the MCP runtime, the local stand-in).
// Stateless; any thread.
namespace CodingToolAliases {

struct Alias
{
    QString name; // lower case
    QString kind; // a row's kind
    // A name its MCP client writes ("claude-mcp", "claude-code"), which the conversation's
    // client ids fold too; a short command name ("agy") is not one.
    bool clientName = false;
};

const QList<Alias> &all();
// Lower-cased, an alias folded into its kind; nothing is trimmed.
QString folded(const QString &id);
// Lower-cased, only a client name folded into its kind; nothing is trimmed.
QString foldedClientName(const QString &id);
// The aliases of a kind, in the table's order; none for any other text.
QStringList of(const QString &kind);

} // namespace CodingToolAliases

} // namespace TallowinKit
