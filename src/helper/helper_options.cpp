#include "helper_options.h"

std::optional<HelperOptions> parseHelperArguments(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return std::nullopt;
    HelperOptions options;
    std::optional<QString> workspace;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        // A value-taking option takes the next word whatever it is; as the last word it has none.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments.at(++i);
        };
        if (word == QLatin1String("--workspace")) {
            workspace = value();
        } else if (word == QLatin1String("--client")) {
            options.client = value().value_or(QStringLiteral("unknown"));
        } else if (word == QLatin1String("--agent")) {
            options.agent = value();
        } else if (word == QLatin1String("--scope")) {
            options.scope = value();
        } else if (word == QLatin1String("--scope-file")) {
            options.scopeFile = value();
        } else if (word == QLatin1String("--full-access")) {
            options.fullAccess = true;
        } else if (word == QLatin1String("--recall-only")) {
            // Recall is the default; this never clears "--full-access".
        } else if (!options.hookWord && helperHookWords.contains(word)) {
            options.hookWord = word;
        }
    }
    if (!workspace || workspace->isEmpty())
        return std::nullopt;
    options.workspace = *workspace;
    return options;
}

QString sourceProvider(const QString &client)
{
    const QString lower = client.toLower();
    // not a tool's kind: an MCP client's source name
    if (lower == QLatin1String("cursor"))
        return QStringLiteral("cursor-mcp");
    // not a tool's kind: an MCP client's source name
    if (lower == QLatin1String("codex"))
        return QStringLiteral("codex-mcp");
    return QStringLiteral("claude-mcp");
}
