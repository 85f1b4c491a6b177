#pragma once

#include <QString>
#include <QStringList>

namespace TallowinKit::TextRules {

// Space separators (Zs) and tab: "white space" without line breaks.
inline bool isBlankChar(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// U+000A-U+000D, U+0085, U+2028, U+2029.
inline bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Trims spaces and tabs only, keeping line breaks.
inline QString trimmedBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlankChar(text[start]))
        ++start;
    while (end > start && isBlankChar(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Trims white space and line breaks (every separator, U+0009-U+000D and U+0085).
inline QString trimmed(const QString &text)
{
    return text.trimmed();
}

inline bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Splits at every single line-break character (a CR LF pair leaves an empty piece).
inline QStringList splitLines(const QString &text)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(text.mid(start));
    return pieces;
}

// The text of code points, each one kept: Qt's own conversion takes a U+FEFF at the start for a
// byte order mark and drops it (a zero-width no-break space typed, pasted or read from an
// escape). A value that is no character (a surrogate, past U+10FFFF) becomes U+FFFD. Every
// conversion of code points to text goes through these.
QString textOfCodePoints(const char32_t *codes, qsizetype count);
inline QString textOfCodePoint(char32_t code)
{
    return textOfCodePoints(&code, 1);
}

// The text with every surrogate that is not half of a pair as U+FFFD. Text that is edited a unit
// at a time (its controls taken out, markers cut from it) goes through this first: two halves
// left on either side of what was taken out would join into a character no one wrote.
QString withLoneSurrogatesReplaced(const QString &text);

// User-perceived characters (grapheme clusters).
qsizetype graphemeCount(const QString &text);
// The first `count` grapheme clusters.
QString graphemePrefix(const QString &text, qsizetype count);

// The most of a server's or peer's message shown as it came.
inline constexpr qsizetype maxShownMessageLength = 500;
// Text from a server, agent or file as one plain line to show: C0/C1 controls (escape included)
// and line breaks become spaces, bidirectional overrides, embeddings and isolates are removed,
// and it is cut to `maxLength` characters with an ellipsis.
QString shownMessage(const QString &text, qsizetype maxLength = maxShownMessageLength);

} // namespace TallowinKit::TextRules
