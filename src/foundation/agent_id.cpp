#include "agent_id.h"

#include <QHash>

QString canonicalAgentID(const QString &agentId)
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("claude-mcp"), QStringLiteral("claude")},
        {QStringLiteral("claude-code"), QStringLiteral("claude")},
        {QStringLiteral("cursor-mcp"), QStringLiteral("cursor")},
        {QStringLiteral("codex-mcp"), QStringLiteral("codex")},
        {QStringLiteral("antigravity-cli"), QStringLiteral("antigravity")},
        {QStringLiteral("agy"), QStringLiteral("antigravity")},
    };
    const QString lowered = agentId.toLower();
    return aliases.value(lowered, lowered);
}
