/*
 * Splits and shortens text on bounds computed once per call, so a cut never lands inside a
 * character made of several code units.
 */
#include "memory_text.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace {

// Where each user-perceived character starts, and the text's end.
QList<qsizetype> characterBounds(const QString &text)
{
    QList<qsizetype> bounds {0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        bounds.append(finder.position());
    if (bounds.last() != text.size())
        bounds.append(text.size());
    return bounds;
}

} // namespace

namespace MemoryText {

QStringList linesAtLineFeeds(const QString &text)
{
    QStringList lines;
    const QList<qsizetype> bounds = characterBounds(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        const qsizetype at = bounds.at(i);
        if (bounds.at(i + 1) - at == 1 && text.at(at) == u'\n') {
            lines.append(text.mid(start, at - start));
            start = at + 1;
        }
    }
    // Runs even with nothing left, so text that ends in a line feed gives a last empty piece, and
    // empty text gives one.
    lines.append(text.mid(start));
    return lines;
}

QString truncatedWithEllipsis(const QString &text, int limit)
{
    const QList<qsizetype> bounds = characterBounds(text);
    // The bounds hold one entry more than there are characters. With limit 3, "abcd" has bounds 0
    // to 4, so the cut falls at bound 2 and gives "ab…"; limit 0 gives "…" alone.
    if (bounds.size() - 1 <= limit)
        return text;
    return text.left(bounds.at(qMax(limit - 1, 0))) + QChar(0x2026);
}

} // namespace MemoryText
