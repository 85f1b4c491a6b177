/*
 * Repairs, measures and shortens text with regard to surrogate pairs and grapheme clusters, not
 * just UTF-16 units. shownMessage builds on the two grapheme functions, so its cut falls between
 * whole clusters.
 */
#include "text_rules.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace TallowinKit::TextRules {

QString textOfCodePoints(const char32_t *codes, qsizetype count)
{
    QString out;
    // A minimum only: a code point above U+FFFF takes two units, and the string grows as needed.
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const char32_t code = codes[i];
        const bool character = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        const auto units
            = QChar::fromUcs4(character ? code : char32_t(QChar::ReplacementCharacter));
        out.append(QStringView(units));
    }
    return out;
}

QString withLoneSurrogatesReplaced(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // Skips the low half of a valid pair, which would otherwise be taken for a lone surrogate
        // on the next pass.
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at position 0, so each step closes one cluster; empty text counts 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // Text with fewer clusters than asked for is returned whole.
        if (next == -1)
            break;
        end = next;
    }
    return text.left(end);
}

QString shownMessage(const QString &text, qsizetype maxLength)
{
    QString out;
    out.reserve(std::min(text.size(), maxLength * 2 + 2));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // LRE..RLO, LRI..PDI and the marks: they reorder what follows on screen.
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E
            || u == 0x200F || u == 0x061C)
            continue;
        const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
        out.append(control ? QChar(u' ') : c);
        if (out.size() > maxLength * 2)
            break; // enough to cut from, however long the rest
    }
    // Runs of spaces, including those put in for controls, collapse to one before the length is
    // measured: "a\r\n\tb" counts as 3.
    out = out.simplified();
    if (graphemeCount(out) <= maxLength)
        return out;
    // One cluster is given up for the ellipsis: with maxLength 5, "abcdefg" becomes "abcd…".
    return graphemePrefix(out, maxLength - 1).trimmed() + QStringLiteral("\u2026");
}

} // namespace TallowinKit::TextRules
