/*
 * Folds agent ids into coding tool kinds by scanning one fixed table, which both fold functions
 * and the reverse lookup share.
 */
#include "coding_tool_aliases.h"

namespace TallowinKit::CodingToolAliases {

const QList<Alias> &all()
{
    static const QList<Alias> aliases {
        {QStringLiteral("claude-mcp"), QStringLiteral("claude"), true},
        {QStringLiteral("claude-code"), QStringLiteral("claude"), true},
        {QStringLiteral("codex-mcp"), QStringLiteral("codex"), true},
        {QStringLiteral("cursor-mcp"), QStringLiteral("cursor"), true},
        {QStringLiteral("antigravity-cli"), QStringLiteral("antigravity"), false},
        {QStringLiteral("agy"), QStringLiteral("antigravity"), false},
    };
    return aliases;
}

// "AGY" becomes "antigravity"; an id not in the table comes back lower-cased.
QString folded(const QString &id)
{
    const QString lowered = id.toLower();
    for (const Alias &alias : all()) {
        if (alias.name == lowered)
            return alias.kind;
    }
    return lowered;
}

QString foldedClientName(const QString &id)
{
    const QString lowered = id.toLower();
    for (const Alias &alias : all()) {
        // The clientName test leaves "agy" as it is, while "Claude-MCP" still becomes "claude".
        if (alias.clientName && alias.name == lowered)
            return alias.kind;
    }
    return lowered;
}

QStringList of(const QString &kind)
{
    QStringList names;
    for (const Alias &alias : all()) {
        // The kind is compared exactly, without lower-casing, so "Claude" yields an empty list.
        if (alias.kind == kind)
            names.append(alias.name);
    }
    return names;
}

} // namespace TallowinKit::CodingToolAliases
