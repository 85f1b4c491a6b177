/*
 * Reads a help page in one forward pass: skip blank lines, collect the header between two "---"
 * lines, then take the remaining lines as the body. One line index is carried through all these
 * steps, so their order matters. The list of surfaces is decoded by parseInlineList after the
 * header is known to be complete.
 */
#include "help_page.h"

#include "foundation/text_trimming.h"

#include <QHash>

std::optional<HelpPage> HelpPage::parse(const QString &text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = unified.split(u'\n');
    const auto trim = [](const QString &line) { return trimSpacesKeepingLineBreaks(line); };

    qsizetype at = 0;
    // A text of nothing but blank lines runs to the end, so the size must be tested before the
    // line is read.
    while (at < lines.size() && trim(lines.at(at)).isEmpty())
        ++at;
    if (at == lines.size() || trim(lines.at(at)) != QStringLiteral("---"))
        return std::nullopt;
    ++at;

    QHash<QString, QString> header;
    bool closed = false;
    for (; at < lines.size(); ++at) {
        const QString line = trim(lines.at(at));
        if (line == QStringLiteral("---")) {
            closed = true;
            ++at;
            break;
        }
        if (line.isEmpty())
            continue;
        // Only the first colon separates: "question: Why: how?" gives the key "question" and the
        // value "Why: how?".
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            return std::nullopt;
        const QString key = trim(line.left(colon));
        const QString value = trim(line.mid(colon + 1));
        // An unknown key, a repeated key and a key without a value each refuse the page.
        if (!frontMatterKeys.contains(key) || header.contains(key) || value.isEmpty())
            return std::nullopt;
        header.insert(key, value);
    }
    if (!closed)
        return std::nullopt;
    for (const QString &key : frontMatterKeys) {
        if (!header.contains(key))
            return std::nullopt;
    }
    const std::optional<QStringList> surfaces
        = parseInlineList(header.value(QStringLiteral("surfaces")));
    if (!surfaces)
        return std::nullopt;

    // QString::trimmed takes white space and every line break, U+0085, U+2028 and U+2029 among
    // them.
    const QString body = lines.mid(at).join(u'\n').trimmed();
    if (body.isEmpty())
        return std::nullopt;
    return HelpPage {.slug = header.value(QStringLiteral("slug")),
                     .question = header.value(QStringLiteral("question")),
                     .answer = header.value(QStringLiteral("answer")),
                     .surfaces = *surfaces,
                     .since = header.value(QStringLiteral("since")),
                     .body = body};
}

std::optional<QStringList> HelpPage::parseInlineList(const QString &value)
{
    // The size test is for a lone "[" or "]", and keeps the length passed to mid from going below
    // zero.
    if (!value.startsWith(u'[') || !value.endsWith(u']') || value.size() < 2)
        return std::nullopt;
    const QString inner = trimSpacesKeepingLineBreaks(value.mid(1, value.size() - 2));
    QStringList items;
    // Pieces without a single character are dropped, so "[]" gives no items and "[a,]" gives one;
    // a piece of spaces between commas survives the split and refuses the list.
    for (const QString &piece : inner.split(u',', Qt::SkipEmptyParts)) {
        const QString item = trimSpacesKeepingLineBreaks(piece);
        if (item.isEmpty())
            return std::nullopt;
        items.append(item);
    }
    return items;
}
