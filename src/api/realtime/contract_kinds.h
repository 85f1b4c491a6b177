/*
 * Sorts agent kind strings into command-line, server-hosted and remote ones. The three tests share
 * no string, and a kind none of them knows is false in all three.
 */
#pragma once

#include <QString>
#include <QStringList>

// The agent kinds this area tells apart.
namespace ContractKinds {

inline bool isCLIAgentKind(const QString &kind)
{
    static const QStringList kinds
        = {QStringLiteral("claude"), QStringLiteral("cursor"), QStringLiteral("codex"),
           QStringLiteral("antigravity"), QStringLiteral("ollama")};
    // The match is exact and case-sensitive.
    return kinds.contains(kind);
}
inline bool isServerHostedKind(const QString &kind)
{
    return kind == QStringLiteral("tallowin");
}
inline bool isRemoteKind(const QString &kind)
{
    return kind == QStringLiteral("remote");
}

} // namespace ContractKinds
