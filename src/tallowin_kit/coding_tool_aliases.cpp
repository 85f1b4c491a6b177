#include "coding_tool_aliases.h"

namespace TallowinKit::CodingToolAliases {

const QList<Alias> &all()
{
    static const QList<Alias> aliases {
        {QStringLiteral("claude-mcp"), QStringLiteral("claude")},
        {QStringLiteral("claude-code"), QStringLiteral("claude")},
        {QStringLiteral("codex-mcp"), QStringLiteral("codex")},
        {QStringLiteral("cursor-mcp"), QStringLiteral("cursor")},
        {QStringLiteral("antigravity-cli"), QStringLiteral("antigravity")},
        {QStringLiteral("agy"), QStringLiteral("antigravity")},
    };
    return aliases;
}

QString folded(const QString &id)
{
    const QString lowered = id.toLower();
    for (const Alias &alias : all()) {
        if (alias.name == lowered)
            return alias.kind;
    }
    return lowered;
}

QStringList of(const QString &kind)
{
    QStringList names;
    for (const Alias &alias : all()) {
        if (alias.kind == kind)
            names.append(alias.name);
    }
    return names;
}

} // namespace TallowinKit::CodingToolAliases
