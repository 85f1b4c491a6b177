/*
 * Finds == and != comparisons against a literal that spells one of the given status words.
 * taskStatusWords takes the words from the reader's own table, statusComparisonsIn scans one text
 * for them, and statusComparisons does so for the files under a root except the reader. Operators
 * and quotes are located in the blanked text, where literals cannot mislead, and the word is then
 * cut from the source at the same offsets.
 */
#include "status_comparisons.h"

#include "source_code.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The text of the literal whose opening quote is at `open` in `code` (the source with literals
// blanked), read from `source`; empty when no quote is there.
QString literalAt(const QString &source, const QString &code, qsizetype open)
{
    // Takes the -1 of the two finders below, so their result can be passed on unchecked.
    if (open < 0 || open >= code.size() || code.at(open) != u'"')
        return {};
    // Contents are blanked, escaped quotes included, so the next quote is the closing one.
    const qsizetype close = code.indexOf(u'"', open + 1);
    return close < 0 ? QString() : source.mid(open + 1, close - open - 1);
}

// The opening quote of the literal right of `from`: past spaces, then an optional wrapper
// (`QLatin1String(`, `u`, ...); -1 when none.
qsizetype literalRightOf(const QString &code, qsizetype from)
{
    qsizetype i = from;
    while (i < code.size() && code.at(i).isSpace())
        ++i;
    qsizetype name = i;
    while (name < code.size() && isNameChar(code.at(name)))
        ++name;
    if (name > i) {
        const QString word = code.mid(i, name - i);
        // An encoding prefix belongs to the literal only when the quote follows it directly.
        if (word == u"u" || word == u"u8" || word == u"L")
            return name < code.size() && code.at(name) == u'"' ? name : -1;
        static const QStringList wrappers {
            QStringLiteral("QLatin1String"), QStringLiteral("QStringLiteral"),
            QStringLiteral("QStringView"), QStringLiteral("QString")};
        // Another word, such as a variable or a function, means the operand is not a plain
        // literal.
        if (!wrappers.contains(word))
            return -1;
        i = name;
        while (i < code.size() && code.at(i).isSpace())
            ++i;
        if (i >= code.size() || code.at(i) != u'(')
            return -1;
        ++i;
        while (i < code.size() && code.at(i).isSpace())
            ++i;
        // Steps over the prefix in a wrapped literal such as QStringView(u"done").
        if (i < code.size() && code.at(i) == u'u')
            ++i;
    }
    return i < code.size() && code.at(i) == u'"' ? i : -1;
}

// The opening quote of the literal left of `before`: past spaces and a wrapper's closing
// bracket; -1 when none.
qsizetype literalLeftOf(const QString &code, qsizetype before)
{
    qsizetype i = before - 1;
    while (i >= 0 && code.at(i).isSpace())
        --i;
    if (i >= 0 && code.at(i) == u')') {
        --i;
        while (i >= 0 && code.at(i).isSpace())
            --i;
    }
    // A closing quote at index 0 has no opening one before it, and the search below would then
    // start from -1, which Qt takes as the last character.
    if (i < 1 || code.at(i) != u'"')
        return -1;
    return code.lastIndexOf(u'"', i - 1);
}

} // namespace

// Matches the raw text, since codeOnly would blank the words it is after. A row {TaskStatus::Done,
// QStringLiteral("done")} yields "done"; spacing must match the pattern exactly. The Unknown row
// gives no word.
QStringList taskStatusWords(const QString &readerSource)
{
    static const QRegularExpression row(
        QStringLiteral("\\{TaskStatus::(\\w+), QStringLiteral\\(\"([^\"]+)\"\\)\\}"));
    QStringList words;
    auto matches = row.globalMatch(readerSource);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.captured(1) != u"Unknown")
            words.append(match.captured(2));
    }
    return words;
}

QList<StatusComparison> statusComparisonsIn(const QString &source, const QStringList &words)
{
    const QString code = codeOnly(source);
    QList<StatusComparison> found;
    for (qsizetype i = 0; i + 1 < code.size(); ++i) {
        const QChar c = code.at(i);
        if ((c != u'=' && c != u'!') || code.at(i + 1) != u'=')
            continue;
        if (c == u'=' && i > 0 && QStringLiteral("=!<>").contains(code.at(i - 1)))
            continue;
        // The right side is tried first and the first hit ends the loop, so a comparison with a
        // status word on both sides is reported once.
        for (const qsizetype open : {literalRightOf(code, i + 2), literalLeftOf(code, i)}) {
            const QString word = literalAt(source, code, open);
            if (!word.isEmpty() && words.contains(word)) {
                // The file is left empty here, as only the text is known; statusComparisons fills
                // it in.
                found.append({{}, int(code.left(i).count(u'\n')) + 1, word});
                break;
            }
        }
        // Moves past the operator's second character, so it is not taken as the start of another.
        ++i;
    }
    return found;
}

QList<StatusComparison> statusComparisons(const QString &root, const QStringList &words,
                                          const QString &reader)
{
    const QStringList files = sourceFiles(root);
    QList<StatusComparison> found;
    for (const QString &file : files) {
        // The reader must be given relative to the root, in the form sourceFiles returns, or it is
        // scanned like the rest.
        if (file == reader)
            continue;
        QFile source(QDir(root).filePath(file));
        if (!source.open(QIODevice::ReadOnly))
            continue;
        for (StatusComparison comparison :
             statusComparisonsIn(QString::fromUtf8(source.readAll()), words)) {
            comparison.file = file;
            found.append(comparison);
        }
    }
    return found;
}
