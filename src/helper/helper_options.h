#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The hook words the helper understands; one of them on the command line makes the run a hook.
inline const QStringList helperHookWords = {
    QStringLiteral("context-hook"),     QStringLiteral("recall-hook"),
    QStringLiteral("capture-hook"),     QStringLiteral("permission-hook"),
    QStringLiteral("reply-guard-hook"),
};

// Hooks that let the tool go on when an agent has no key of its own: the helper exits 0 quietly.
inline const QStringList failOpenHookWords = {
    QStringLiteral("context-hook"),
    QStringLiteral("recall-hook"),
    QStringLiteral("capture-hook"),
    QStringLiteral("reply-guard-hook"),
};

// The helper's parsed command line.
struct HelperOptions
{
    QString workspace;
    QString client = QStringLiteral("unknown");
    std::optional<QString> agent;
    std::optional<QString> scope;
    std::optional<QString> scopeFile;
    bool fullAccess = false;
    std::optional<QString> hookWord;

    friend bool operator==(const HelperOptions &, const HelperOptions &) = default;
};

// Parses the words after the program name; none when the workspace is absent or empty.
std::optional<HelperOptions> parseHelperArguments(const QStringList &arguments);

// The runtime's "TALLOWIN_SOURCE_PROVIDER" for an AI tool.
QString sourceProvider(const QString &client);
