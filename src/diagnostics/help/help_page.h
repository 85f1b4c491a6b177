#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One help page file: a front matter block of five keys between "---" lines, then a Markdown
// body. Any broken rule makes the whole page invalid (and the corpus treats it as missing).
struct HelpPage
{
    static inline const QStringList frontMatterKeys {
        QStringLiteral("slug"), QStringLiteral("question"), QStringLiteral("answer"),
        QStringLiteral("surfaces"), QStringLiteral("since")};

    QString slug;
    // The question the page answers (list rows and the page title) and its one-line answer.
    QString question;
    QString answer;
    // Kept as written; surfaces resolve through the registry's lists, not this one.
    QStringList surfaces;
    // Free text shown in the page footer.
    QString since;
    // Markdown.
    QString body;

    static std::optional<HelpPage> parse(const QString &text);
    // "[a, b]": the trimmed pieces; "[]" is the empty list; a blank piece or no brackets is no
    // list.
    static std::optional<QStringList> parseInlineList(const QString &value);

    bool operator==(const HelpPage &) const = default;
};
