/*
 * Reduces terminal output to text that can be searched, cuts text by characters or by UTF-16
 * units, and prepares text for typing into a CLI. The screen tests share one route: the output
 * loses its escapes and whitespace in `folded`, a short piece of the typed body loses its
 * whitespace too, and the piece is then looked for in the output, so line wrapping does not hide a
 * match. `tail` and `head` pick that piece through `characterStep`. The functions keep no state
 * between calls; a growing buffer belongs to the caller.
 */
#include "agents/terminal/terminal_text.h"

#include "tallowin_kit/text_rules.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>

namespace TerminalText {

// In "ESC[31mred" the scan passes "31", stops at "m" and leaves "red". With no such final
// character it runs to the end, and the rest of the text is dropped.
QString stripTerminalEscapes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QChar(0x1B)) {
            out += c;
            continue;
        }
        if (i + 1 < text.size() && (text.at(i + 1) == u'[' || text.at(i + 1) == u']')) {
            qsizetype j = i + 2;
            while (j < text.size()
                   && !(text.at(j).unicode() >= 0x40 && text.at(j).unicode() <= 0x7E))
                ++j;
            i = j; // the final character goes too
        }
    }
    return out;
}

QString cleanTerminalChunk(const QString &chunk)
{
    constexpr char16_t esc = 0x1B;
    constexpr char16_t bel = 0x07;
    QString out;
    out.reserve(chunk.size());
    const qsizetype n = chunk.size();
    // One scalar from `i`: a surrogate pair counts once.
    const auto scalarEnd = [&](qsizetype i) {
        return (chunk.at(i).isHighSurrogate() && i + 1 < n && chunk.at(i + 1).isLowSurrogate())
            ? i + 2
            : i + 1;
    };
    for (qsizetype i = 0; i < n;) {
        const char16_t c = chunk.at(i).unicode();
        if (c == bel || c == u'\r') {
            ++i;
            continue;
        }
        if (c != esc) {
            out += chunk.at(i);
            ++i;
            continue;
        }
        if (i + 1 >= n) {
            out += chunk.at(i); // a lone ESC at the end stays
            break;
        }
        const char16_t next = chunk.at(i + 1).unicode();
        if (next == u'[') {
            qsizetype j = i + 2;
            while (j < n && !(chunk.at(j).unicode() >= 0x40 && chunk.at(j).unicode() <= 0x7E))
                ++j;
            // Without its final character the sequence has no known end, so nothing after it can
            // be told from text.
            if (j >= n)
                break;
            i = j + 1;
        } else if (next == u']') {
            // An OSC runs to BEL or to the next ESC; that ESC goes together with the one character
            // after it.
            qsizetype j = i + 2;
            while (j < n && chunk.at(j).unicode() != bel && chunk.at(j).unicode() != esc)
                ++j;
            if (j >= n)
                break;
            if (chunk.at(j).unicode() == bel) {
                i = j + 1;
            } else {
                if (j + 1 >= n)
                    break;
                i = scalarEnd(j + 1);
            }
        } else {
            // Steps over a whole surrogate pair: skipping one unit would leave its low half in the
            // output.
            i = scalarEnd(i + 1);
        }
    }
    return out;
}

QString removingWhitespace(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Removal only shrinks the text, so a buffer of the full size is enough; the units left
    // unwritten are cut off at the end.
    QString out(text.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (const QChar c : text) {
        if (!c.isSpace())
            *to++ = c;
    }
    out.truncate(to - out.constData());
    return out;
}

// The breaks leave no space behind: "ab\ncd" becomes "abcd".
QString droppingLineBreaks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029)
            continue;
        out += c;
    }
    return out;
}

// Replaces one unit by one, so the length and every index into the text stay the same.
QString normalisingSpaces(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u == 0x00A0 || u == 0x202F || u == 0x2007 || u == 0x2009)
            c = QLatin1Char(' ');
    }
    return out;
}

qsizetype characterCount(const QString &text)
{
    // Below U+0300 no character joins its neighbour (the first combining marks start there)
    // but CR before LF, so such a text is a character per unit.
    const bool eachUnitACharacter = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x300 && c != QLatin1Char('\r');
    });
    if (eachUnitACharacter)
        return text.size();
    // The finder starts at 0 and returns -1 once past the end, so each successful call closes one
    // character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

namespace {

// The step over text[start, end), where `start` and `end` are character boundaries of the
// whole text; none when the window ran out before the text did.
std::optional<qsizetype> stepWithin(const QString &text, qsizetype start, qsizetype end,
                                    qsizetype from, qsizetype count)
{
    // The finder counts from the window's start, hence the shifts by `start` on the way in and
    // out.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + start,
                               end - start);
    finder.setPosition(from - start);
    const bool back = count > 0;
    qsizetype position = from;
    for (qsizetype left = back ? count : -count; left > 0; --left) {
        const qsizetype next = back ? finder.toPreviousBoundary() : finder.toNextBoundary();
        if (next < 0) {
            // The window's edge is the text's own edge only if the two meet on the side of the
            // step; otherwise the caller must look at more text.
            if (back ? start > 0 : end < text.size())
                return std::nullopt;
            return back ? 0 : text.size();
        }
        position = start + next;
    }
    return position;
}

} // namespace

qsizetype characterStep(const QString &text, qsizetype from, qsizetype count)
{
    // The finder reads the whole text it is given, so it gets a window around the step: from
    // a line's start (a character always begins after a line feed) to just past enough units.
    if (count == 0)
        return from;
    from = std::clamp<qsizetype>(from, 0, text.size());
    // Two units a character and 8 spare: 16 characters give 40 units. Longer clusters can need
    // more, which the second try at the end covers.
    const qsizetype reach = 2 * (count > 0 ? count : -count) + 8;
    const auto lineStart = [&](qsizetype at) {
        // For 0 the search would start at -1, which `lastIndexOf` takes as the last character, so
        // that case is answered first. No line feed found gives -1 + 1 = 0.
        return at <= 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), at - 1) + 1;
    };
    const qsizetype start = lineStart(count > 0 ? from - reach : from);
    qsizetype end = text.size();
    if (count < 0 && from + reach < text.size()) {
        const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), from + reach);
        end = lineFeed < 0 ? text.size() : lineFeed + 1;
    } else if (count > 0) {
        // The character before `from` whole, even where `from` splits a surrogate pair.
        end = from < text.size() && from > 0 && text.at(from - 1).isHighSurrogate() ? from + 1
                                                                                    : from;
    }
    if (const auto position = stepWithin(text, start, end, from, count))
        return *position;
    // Over the whole text the window cannot run out early, so this result holds a value.
    return *stepWithin(text, 0, text.size(), from, count);
}

QString tail(const QString &text, qsizetype count)
{
    // No more UTF-16 units than characters wanted: the whole text is within the window.
    return text.size() <= count ? text : text.mid(characterStep(text, text.size(), count));
}

// A negative count steps forward from 0, so the index reached is the length to keep.
QString head(const QString &text, qsizetype count)
{
    return text.size() <= count ? text : text.left(characterStep(text, 0, -count));
}

namespace {
QString folded(const QString &output)
{
    return removingWhitespace(stripTerminalEscapes(output));
}
} // namespace

bool pastePlaceholderVisible(const QString &output)
{
    // Folding has removed the spaces, so the second phrase is searched as one word.
    const QString f = folded(output).toLower();
    return f.contains(QLatin1String("[pasted")) || f.contains(QLatin1String("pasteagaintoexpand"));
}

bool echoVisible(const QString &body, const QString &output)
{
    if (pastePlaceholderVisible(output))
        return true;
    // The 16 characters are taken before the whitespace goes: "please run the tests now" gives "un
    // the tests now", then "unthetestsnow".
    const QString needle = removingWhitespace(tail(droppingLineBreaks(body), 16).trimmed());
    if (needle.isEmpty())
        return true;
    return folded(output).contains(needle);
}

bool inputLanded(const QString &body, const QString &output)
{
    if (pastePlaceholderVisible(output))
        return true;
    const QString needle = removingWhitespace(head(droppingLineBreaks(body), 24));
    // A start this short could match unrelated output by chance, so it proves nothing: "go on"
    // leaves 4 units and is refused, "run tests" leaves 8 and is searched.
    if (needle.size() < 8)
        return false;
    return folded(output).contains(needle);
}

// With a limit of 4000, a buffer of 7990 units that takes 20 more reaches 8010 and loses its first
// 4010.
void appendCapped(QString &buffer, const QString &text, qsizetype limit)
{
    if (text.size() >= limit) {
        buffer = text.right(limit);
        return;
    }
    buffer += text;
    if (buffer.size() > 2 * limit)
        buffer.remove(0, buffer.size() - limit);
}

QString capped(const QString &buffer, qsizetype limit)
{
    return buffer.size() > limit ? buffer.right(limit) : buffer;
}

QString typeableText(const QString &text, bool oneLine)
{
    QString out = TallowinKit::TextRules::withLoneSurrogatesReplaced(text);
    // Must come before the loop, which would turn the CR into a space and leave "a \nb" of
    // "a\r\nb".
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Markers go while their ESC or U+009B is still there; after the loop "[200~" would remain as
    // plain text. A marker that a removal itself joins together still loses its control character
    // below.
    for (const QString &marker : {QStringLiteral("\x1b[200~"), QStringLiteral("\x1b[201~"),
                                  QStringLiteral("\u009b200~"), QStringLiteral("\u009b201~")})
        out.remove(marker);
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7f && u <= 0x9f);
        const bool kept = !oneLine && (u == u'\t' || u == u'\n');
        if (control && !kept)
            c = QLatin1Char(' ');
    }
    return out;
}

} // namespace TerminalText
