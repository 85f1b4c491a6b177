/*
 * Turns a file excerpt into quoted plain text for the top of a message, and reads such a message
 * back into its parts. Composing trims and clips the excerpt, then prefixes each line; parsing
 * splits the text with the same line rule, demands a strict header and gives up at the first
 * mismatch. The length limit applies while composing, so parsing accepts a longer quote.
 */
#include "artifact_quote.h"

#include "foundation/text_trimming.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

bool isQuoteLineBreak(QChar c)
{
    // The range covers LF, VT, FF and CR; the rest are NEL and the Unicode line and paragraph
    // separators.
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isWhiteSpaceOrLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    const QChar::Category category = c.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph || (u >= 0x09 && u <= 0x0D) || u == 0x85;
}

// Each line-break character ends a line on its own, so CR LF gives an empty line between.
QStringList quoteLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isQuoteLineBreak(text.at(i))) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

const QRegularExpression &headerPattern()
{
    // The name part is greedy, so a name may hold parentheses itself: "from a (b).txt (obj_…)"
    // captures "a (b).txt".
    static const QRegularExpression pattern(QStringLiteral(
        "^from (.+) \\((obj_[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-"
        "[0-9a-fA-F]{12})\\)$"));
    return pattern;
}

} // namespace

namespace ArtifactQuote {

QString clipExcerpt(const QString &excerpt)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, excerpt);
    qsizetype cut = 0;
    // Counts grapheme clusters, while the cut is a UTF-16 offset, so an emoji made of several
    // units counts once and is not split. Text of exactly 600 clusters ends with the cut at its
    // size and comes back unchanged.
    for (int counted = 0; counted < excerptLimit; ++counted) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            return excerpt;
        cut = next;
    }
    if (cut >= excerpt.size())
        return excerpt;
    QString kept = excerpt.left(cut);
    // Going back to the last space drops the word the limit may have split; text without a space
    // is cut right at the limit.
    const qsizetype space = kept.lastIndexOf(QLatin1Char(' '));
    if (space >= 0)
        kept.truncate(space);
    return trimmedWhere(kept, isSpaceOrTab) + QStringLiteral("…");
}

QString unquoteLine(const QString &line)
{
    QString rest = line.startsWith(QLatin1Char('>')) ? line.mid(1) : line;
    // One space at most goes, so the quoted line's own indentation survives: ">   x" gives "  x".
    if (rest.startsWith(QLatin1Char(' ')))
        rest.remove(0, 1);
    return rest;
}

QString compose(const QString &filename, const QString &objectID, const QString &excerpt)
{
    const QString clipped = clipExcerpt(trimmedWhere(excerpt, isWhiteSpaceOrLineBreak));
    QStringList lines;
    // With the excerpt "a", CR LF, "b" this writes "> a", ">" and "> b". A blank excerpt gives a
    // lone ">", which parse does not accept as a quote.
    for (const QString &line : quoteLines(clipped))
        lines.append(line.isEmpty() ? QStringLiteral(">") : QStringLiteral("> ") + line);
    return QStringLiteral("> from ") + trimmedWhere(filename, isWhiteSpaceOrLineBreak)
        + QStringLiteral(" (") + objectID + QStringLiteral(")\n") + lines.join(QLatin1Char('\n'))
        + QStringLiteral("\n\n");
}

std::optional<Parsed> parse(const QString &text)
{
    // Ordinary messages stop at their first visible character.
    const auto first
        = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
    if (first == text.cend() || *first != u'>')
        return std::nullopt;
    const QStringList lines = quoteLines(text);
    qsizetype at = 0;
    while (at < lines.size() && trimmedWhere(lines.at(at), isSpaceOrTab).isEmpty())
        ++at;
    // The ">" must be the line's first character: " > from …" passes the quick test above but is
    // refused here.
    if (at == lines.size() || !lines.at(at).startsWith(QLatin1Char('>')))
        return std::nullopt;
    const QString header = unquoteLine(lines.at(at));
    if (header.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch match = headerPattern().match(header);
    if (!headerPattern().isValid() || !match.hasMatch())
        return std::nullopt;
    Parsed parsed;
    parsed.filename = trimmedWhere(match.captured(1), isSpaceOrTab);
    parsed.objectID = match.captured(2);
    if (parsed.filename.isEmpty())
        return std::nullopt;
    QStringList quoted;
    // Steps past the header first, then takes lines up to the first one without ">"; everything
    // from there on is the body.
    for (++at; at < lines.size() && lines.at(at).startsWith(QLatin1Char('>')); ++at)
        quoted.append(unquoteLine(lines.at(at)));
    parsed.excerpt = trimmedWhere(quoted.join(QLatin1Char('\n')), isWhiteSpaceOrLineBreak);
    if (parsed.excerpt.isEmpty())
        return std::nullopt;
    parsed.body = trimmedWhere(lines.mid(at).join(QLatin1Char('\n')), isWhiteSpaceOrLineBreak);
    return parsed;
}

} // namespace ArtifactQuote
