#pragma once

#include <QString>

#include <optional>

// The model a persona asks for: its preferred model id and the one it falls back to.
struct ModelSpec
{
    QString prefers;
    std::optional<QString> degradesTo;

    bool operator==(const ModelSpec &) const = default;
};

// A persona of the library. Only the fields read so far, in their order; the persona library
// completes the record in place.
struct AgentRecipe
{
    QString id;
    QString name;
    QString role;
    QString tagline;
    int avatar = 0;
    QString colorHex;
    QString persona;
    QString strength;
    std::optional<QString> kind; // the agent CLI kind it is cast on
    ModelSpec model;

    bool operator==(const AgentRecipe &) const = default;
};

// Which agent CLI a model id belongs to: "claude", "antigravity" (gemini) or "codex" (gpt, o1,
// o3, codex), by prefix of the lower-cased id; anything else is "claude".
inline QString cliKindForModel(const QString &modelId)
{
    const QString id = modelId.toLower();
    if (id.startsWith(QLatin1String("claude")))
        return QStringLiteral("claude");
    if (id.startsWith(QLatin1String("gemini")))
        return QStringLiteral("antigravity");
    if (id.startsWith(QLatin1String("gpt")) || id.startsWith(QLatin1String("o1"))
        || id.startsWith(QLatin1String("o3")) || id.startsWith(QLatin1String("codex")))
        return QStringLiteral("codex");
    return QStringLiteral("claude");
}
