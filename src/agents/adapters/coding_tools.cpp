#include "agents/adapters/coding_tools.h"

#include "foundation/agent_id.h"

namespace CodingTools {

const QList<CodingTool> &all()
{
    static const QList<CodingTool> tools {
        {QStringLiteral("claude"),
         QStringLiteral("Claude Code"),
         QStringLiteral("Claude"),
         true,
         true,
         true,
         false,
         QStringLiteral("claude update"),
         QStringLiteral("claude auth login"),
         {},
         {QStringLiteral("claude")}},
        {QStringLiteral("codex"),
         QStringLiteral("Codex"),
         QStringLiteral("Codex"),
         true,
         false,
         true,
         false,
         std::nullopt,
         QStringLiteral("codex login"),
         {},
         {QStringLiteral("gpt"), QStringLiteral("o1"), QStringLiteral("o3"),
          QStringLiteral("codex")}},
        {QStringLiteral("cursor"), QStringLiteral("Cursor"), QStringLiteral("Cursor"), true, false,
         false, false, std::nullopt, QStringLiteral("cursor-agent login")},
        {QStringLiteral("antigravity"),
         QStringLiteral("Antigravity"),
         QStringLiteral("Antigravity"),
         true,
         false,
         false,
         false,
         std::nullopt,
         QStringLiteral("agy"),
         {QStringLiteral("gemini")},
         {QStringLiteral("gemini")}},
        {QStringLiteral("ollama"), QStringLiteral("Ollama"), QStringLiteral("Ollama"), false, false,
         false, true, std::nullopt, std::nullopt},
    };
    return tools;
}

const CodingTool *find(const QString &kind)
{
    const QString wanted = canonicalAgentID(kind.trimmed());
    for (const CodingTool &tool : all()) {
        if (tool.kind == wanted)
            return &tool;
    }
    return nullptr;
}

const CodingTool *withKind(const QString &kind)
{
    for (const CodingTool &tool : all()) {
        if (tool.kind == kind)
            return &tool;
    }
    return nullptr;
}

const CodingTool *named(const QString &name)
{
    const QString lowered = name.toLower();
    if (const CodingTool *tool = find(lowered))
        return tool;
    for (const CodingTool &tool : all()) {
        if (tool.otherNames.contains(lowered))
            return &tool;
    }
    return nullptr;
}

const QString &defaultKind()
{
    return all().constFirst().kind;
}

const QString &kindForModel(const QString &modelId)
{
    const QString id = modelId.toLower();
    for (const CodingTool &tool : all()) {
        for (const QString &prefix : tool.modelPrefixes) {
            if (id.startsWith(prefix))
                return tool.kind;
        }
    }
    return defaultKind();
}

QStringList firstRunKinds()
{
    QStringList kinds;
    for (const CodingTool &tool : all()) {
        if (tool.setUpOnFirstRun)
            kinds.append(tool.kind);
    }
    return kinds;
}

QStringList cliKinds()
{
    QStringList kinds;
    for (const CodingTool &tool : all()) {
        if (!tool.runsLocalModels)
            kinds.append(tool.kind);
    }
    return kinds;
}

bool runsLocalModels(const QString &kind)
{
    const CodingTool *tool = find(kind);
    return tool && tool->runsLocalModels;
}

} // namespace CodingTools
