/*
 * Reads the plain text of a terminal screen, or a window title, and picks out what an agent CLI is
 * doing: its verb, token count, effort and whether a spinner or an input prompt shows.
 * claudeStatusLine() joins the parts: it finds a status with parenthesisedTokenStatus() or else
 * trailingTokenStatus(), takes the verb from the text before it and the numbers from the status
 * itself. Most searches run from the end of the text back, since the newest output stands last.
 * Positions are UTF-16 offsets into the given text, while length limits count whole characters.
 * The only state kept between calls is the compiled expressions.
 */
#include "agents/terminal/screen_parsers.h"

#include "foundation/text_trimming.h"
#include "tallowin_kit/text_rules.h"

#include "agents/terminal/terminal_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ScreenParsers {

namespace {

// Compiles each pattern the first time it is asked for and looks it up by its text afterwards. The
// option makes \w, \d, \s and \b follow Unicode instead of ASCII.
const QRegularExpression &regex(const QString &pattern)
{
    static QHash<QString, QRegularExpression> cache;
    auto it = cache.find(pattern);
    if (it == cache.end())
        it = cache.insert(
            pattern, QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption));
    return *it;
}

// The verb and the count may stand up to 24 characters apart on one line, and the count needs its
// unit: "Reading 3 files 1.2k tokens" matches, "Reading 950 tokens" does not.
const QString cursorVerbPattern = QStringLiteral(
    "(?i)(Running|Reading|Generating|Thinking|Working|Processing|Searching|Editing|Analyzing|"
    "Planning|Indexing|Building|Composing|Applying|Reviewing|Summarizing|Fetching|Executing)"
    "\\b[^\\n]{0,24}?[0-9][0-9.,]*\\s*[kKmM]\\s*tokens");
const QString trailingTokenPattern = QStringLiteral("[0-9][0-9.,]*\\s*[kKmM]\\s*tokens\\s*$");
// The minutes form comes first, so that "1m 5s" matches from its "1m" and not only as "5s".
const QString elapsedPattern = QStringLiteral("\\b\\d+m\\s*\\d+s\\b|\\b\\d+s\\b");
// Claude's spinner line: a glyph (one character that is no ASCII, letter, number or space, nor
// a mark the CLI draws elsewhere: its output bullets, its prompt, its rules and box corners),
// at most one space, then a word of three or more letters (apostrophes and hyphens after the
// first) that ends in an ellipsis. Matched by hand as the regular expression
// ^[^\x00-\x7F\p{L}\p{N}\s<marks>]\s?\p{L}[\p{L}'’-]{2,}… matches it with Unicode
// properties: the status row is tested at every frame of the spinner.
// The expression's spaces: its horizontal and vertical ones.
bool isSpinnerSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || c == 0x180E || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

bool isSpinnerGlyph(char32_t c)
{
    static constexpr char32_t marks[]
        = {0x23FA, 0x23BF, 0x276F, 0x2500, 0x2501, 0x2502, 0x2503, 0x250C, 0x2510,
           0x2514, 0x2518, 0x256D, 0x256E, 0x2570, 0x256F, 0x2594, 0x2581};
    return c > 0x7F && !QChar::isLetter(c) && !QChar::isNumber(c) && !isSpinnerSpace(c)
        && std::find(std::begin(marks), std::end(marks), c) == std::end(marks);
}

bool startsWithSpinner(QStringView line)
{
    // A text that is no valid UTF-16 matches nothing, as with the expression.
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate())
            ++i;
        else if (line.at(i).isSurrogate())
            return false;
    }
    qsizetype at = 0;
    // Reads the second half of a pair without a bounds check, which holds only because the loop
    // above has refused every unpaired surrogate.
    const auto next = [&line, &at](char32_t &c) {
        if (at >= line.size())
            return false;
        const QChar unit = line.at(at++);
        c = unit.isHighSurrogate() ? QChar::surrogateToUcs4(unit, line.at(at++)) : unit.unicode();
        return true;
    };
    char32_t c = 0;
    if (!next(c) || !isSpinnerGlyph(c))
        return false;
    const qsizetype afterGlyph = at;
    if (!next(c))
        return false;
    // The space is optional: when the character after the glyph is none, step back and read it
    // again as the word's first letter.
    if (!isSpinnerSpace(c))
        at = afterGlyph;
    if (!next(c) || !QChar::isLetter(c))
        return false;
    // Counts what follows the first letter, so 2 here makes the three of the expression: "Hm…"
    // stops at 1 and is refused, "Thinking…" reaches 7.
    int run = 0;
    while (next(c)) {
        if (QChar::isLetter(c) || c == u'\'' || c == 0x2019 || c == u'-') {
            ++run;
            continue;
        }
        return run >= 2 && c == 0x2026;
    }
    return false;
}

const QString tokenCountPattern = QStringLiteral("([0-9][0-9,.]*)\\s*([kKmM])?\\s*tokens");
const QString effortPattern = QStringLiteral("thinking with (\\w+) effort");

// Replaces one unit by one unit and so keeps the length: trailingTokenStatus() uses offsets in the
// result as offsets in the original text.
QString lineBreaksToSpaces(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A CR LF pair leaves an empty piece between its two breaks, which is skipped like any blank line.
QStringList splitLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

// Combining marks count too, so trimming does not cut an accent off the letter it belongs to.
bool isAlphanumeric(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

} // namespace

// Walks the matches from the start, each search beginning where the last match ended, and keeps
// the latest one.
std::optional<QString> lastRegexMatch(const QString &pattern, const QString &text)
{
    const QRegularExpression &re = regex(pattern);
    std::optional<QString> last;
    qsizetype from = 0;
    while (from <= text.size()) {
        const QRegularExpressionMatch m = re.match(text, from);
        if (!m.hasMatch())
            break;
        last = m.captured(0);
        if (m.capturedEnd(0) >= text.size())
            break;
        // An empty match does not move the end forward: without the extra step the same place
        // would match forever.
        from = m.capturedEnd(0) > m.capturedStart(0) ? m.capturedEnd(0) : m.capturedEnd(0) + 1;
    }
    return last;
}

std::optional<QString> cursorWorkingVerb(const QString &text)
{
    // Only the end of the text is read, so a verb or a hint further up in old output does not
    // count as work.
    const QString tail = TerminalText::tail(text, 600);
    // Compared without whitespace, so the hint is found however the screen spaces or wraps it. It
    // wins over a verb.
    if (TerminalText::removingWhitespace(tail).contains(QLatin1String("ctrl+ctostop")))
        return QStringLiteral("working");
    const auto match = lastRegexMatch(cursorVerbPattern, tail);
    if (!match)
        return std::nullopt;
    // The match begins with the verb, so its leading letters are the answer: "Reading 3 files 1.2k
    // tokens" gives "Reading".
    qsizetype n = 0;
    while (n < match->size() && match->at(n).isLetter())
        ++n;
    return n == 0 ? QStringLiteral("working") : match->left(n);
}

// Work wins: while a verb or the stop hint shows, the prompt does not count as visible even if its
// text is on the screen.
bool cursorInputPromptVisible(const QString &text)
{
    if (cursorWorkingVerb(text))
        return false;
    const QString compact = TerminalText::removingWhitespace(TerminalText::tail(text, 600));
    return compact.contains(QLatin1String("Addafollow-up"))
        || compact.contains(QLatin1String("Plan,search,buildanything"));
}

// Starts at the last "tokens", goes back to the nearest "(" and from there on to the first ")".
// Only that one place is tried; when it does not fit, claudeStatusLine() turns to
// trailingTokenStatus().
std::optional<Status> parenthesisedTokenStatus(const QString &text)
{
    const qsizetype tokens = text.lastIndexOf(QLatin1String("tokens"));
    if (tokens < 0)
        return std::nullopt;
    // With "tokens" at 0 the start would be -1, which Qt takes as the last character, and the
    // search would run over the whole text.
    const qsizetype open = tokens == 0 ? -1 : text.lastIndexOf(QLatin1Char('('), tokens - 1);
    if (open < 0)
        return std::nullopt;
    const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0)
        return std::nullopt;
    const QString inner = text.mid(open + 1, close - open - 1);
    // No text has more characters than UTF-16 units: a short one needs no count.
    if (inner.size() > 120 && TerminalText::characterCount(inner) > 120)
        return std::nullopt;
    const QString flat = lineBreaksToSpaces(inner);
    // The bracket may have closed before the word: "(a) 5 tokens" yields the inner text "a", which
    // is no status.
    if (!flat.contains(QLatin1String("tokens")))
        return std::nullopt;
    // The text leaves the bracket out but the position points at it: claudeStatusLine() knows this
    // form by the "(" found there.
    return Status {flat, open};
}

// Tries each "tokens" from the last one back until one has a count with a unit, and before it an
// elapsed time or a down arrow.
std::optional<Status> trailingTokenStatus(const QString &text)
{
    qsizetype searchEnd = text.size();
    const QRegularExpression &trailing = regex(trailingTokenPattern);
    const QRegularExpression &elapsed = regex(elapsedPattern);
    while (searchEnd > 0) {
        const qsizetype occurrence = text.lastIndexOf(QLatin1String("tokens"), searchEnd - 1);
        if (occurrence < 0)
            return std::nullopt;
        // The window ends right after this occurrence (6 is the length of "tokens"), so the
        // pattern's `$` ties the match to it and not to an earlier one.
        const qsizetype windowStart = TerminalText::characterStep(text, occurrence, 120);
        const QString window
            = lineBreaksToSpaces(text.mid(windowStart, occurrence + 6 - windowStart));
        const QRegularExpressionMatch m = trailing.match(window);
        if (m.hasMatch()) {
            const qsizetype at = m.capturedStart(0);
            const qsizetype lookStart = TerminalText::characterStep(window, at, 24);
            const QString lookBack = window.mid(lookStart, at - lookStart);
            // In "1m 5s · ↓ 3.4k tokens" the count starts at 10 and the time is found at 0, so the
            // status is the whole text. With the arrow alone, as in "↓ 3.4k tokens", it starts at
            // the count.
            std::optional<qsizetype> segmentStart;
            if (const auto e = elapsed.match(lookBack); e.hasMatch())
                segmentStart = lookStart + e.capturedStart(0);
            else if (lookBack.contains(QStringLiteral("\u2193")))
                segmentStart = at;
            if (segmentStart)
                return Status {window.mid(*segmentStart), windowStart + *segmentStart};
        }
        // The next search starts one unit before this occurrence, so each round moves back and the
        // loop ends.
        searchEnd = occurrence;
    }
    return std::nullopt;
}

bool claudeSpinnerLineVisible(const QString &text)
{
    // The line's verb ends in an ellipsis: a text without one shows no spinner line, and only
    // the lines that hold one are matched.
    constexpr QChar ellipsis(0x2026);
    if (!text.contains(ellipsis))
        return false;
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // The last 12 lines that are not blank, from the end back, each trimmed of spaces and tabs.
    int looked = 0;
    qsizetype end = text.size();
    while (end > 0 && looked < 12) {
        qsizetype start = end;
        while (start > 0 && text.at(start - 1) != u'\n' && text.at(start - 1) != u'\r')
            --start;
        qsizetype from = start;
        qsizetype to = end;
        while (from < to && isBlank(text.at(from)))
            ++from;
        while (to > from && isBlank(text.at(to - 1)))
            --to;
        // Blank lines do not use up the 12, so empty rows below the spinner cannot push it out of
        // reach.
        if (from < to) {
            ++looked;
            const QStringView line = QStringView(text).sliced(from, to - from);
            if (line.contains(ellipsis) && startsWithSpinner(line))
                return true;
        }
        // Steps over the line break. After the first line this gives -1, which ends the loop.
        end = start - 1;
    }
    return false;
}

// Works on code points, so no surrogate pair is split. Only the ends are trimmed: "* Pre-heating…"
// gives "Pre-heating", and a text of nothing but symbols gives no value.
std::optional<QString> trimmedToAlphanumerics(const QString &text)
{
    QList<uint> scalars = text.toUcs4();
    qsizetype b = 0, e = scalars.size();
    while (b < e && !isAlphanumeric(scalars.at(b)))
        ++b;
    while (e > b && !isAlphanumeric(scalars.at(e - 1)))
        --e;
    if (b == e)
        return std::nullopt;
    return TallowinKit::TextRules::textOfCodePoints(
        reinterpret_cast<const char32_t *>(scalars.constData() + b), e - b);
}

// Expects the number at the very start: "3.4k tokens" reads 3.4 and times 1000 gives 3400, "12,500
// tokens" drops the comma and gives 12500. No leading number, or one such as "1.2.3", gives no
// value.
std::optional<qint64> parseTokenCount(const QString &text)
{
    const QString lower = text.toLower();
    double multiplier = 1;
    if (lower.contains(QLatin1String("m tokens")) || lower.contains(QLatin1String("mtokens")))
        multiplier = 1'000'000;
    else if (lower.contains(QLatin1String("k tokens")) || lower.contains(QLatin1String("ktokens")))
        multiplier = 1'000;
    QString prefix;
    for (const QChar c : text) {
        if (!(c.isDigit() || c == u'.' || c == u','))
            break;
        prefix += c;
    }
    prefix.remove(QLatin1Char(','));
    bool ok = false;
    const double value = prefix.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // Rounded because the product of a decimal fraction can land just below the whole number,
    // which the cast would cut down by one.
    const double scaled = std::round(value * multiplier);
    // The bound lies under the largest qint64 (about 9.22e18), as casting a larger double is
    // undefined.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e18)
        return std::nullopt;
    return static_cast<qint64>(scaled);
}

std::optional<ClaudeStatusLine> claudeStatusLine(const QString &text)
{
    auto status = parenthesisedTokenStatus(text);
    if (!status)
        status = trailingTokenStatus(text);
    if (!status)
        return std::nullopt;

    ClaudeStatusLine line;
    const QStringList before = splitLines(text.left(status->position));
    // The last line with any text before the status, which may be the row above when the status
    // starts its own row.
    const QString last = before.isEmpty() ? QString() : before.last();
    std::optional<QString> verb;
    // Before a bracket the verb is the last word: "✻ Thinking… (12s · ↑ 1.2k tokens)" gives
    // "Thinking".
    if (status->position < text.size() && text.at(status->position) == u'(') {
        const QStringList words
            = trimSpacesAndTabs(last).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            verb = trimmedToAlphanumerics(words.last());
    } else {
        // Without a bracket the verb is the last piece between double spaces, so it may be several
        // words: "main  Reading files  1m 5s · ↓ 3.4k tokens" gives "Reading files".
        std::optional<QString> piece;
        for (const QString &part : last.split(QLatin1String("  "))) {
            const QString trimmed = trimSpacesAndTabs(part);
            if (!trimmed.isEmpty())
                piece = trimmed;
        }
        if (piece)
            verb = trimmedToAlphanumerics(*piece);
    }
    // One or two characters are taken for a leftover of the screen, not a verb.
    if (verb && TerminalText::characterCount(*verb) > 2)
        line.verb = verb;
    if (const auto match = lastRegexMatch(tokenCountPattern, status->text))
        line.tokens = parseTokenCount(*match);
    if (const auto m = regex(effortPattern).match(status->text); m.hasMatch())
        line.effort = m.captured(1);
    // A status that yields none of the three is reported as no status line at all.
    if (!line.verb && !line.tokens && !line.effort)
        return std::nullopt;
    return line;
}

QString truncateMiddle(const QString &text, qsizetype maximum)
{
    // No text has more characters than UTF-16 units: a short one needs no count.
    if (maximum < 4 || text.size() <= maximum || TerminalText::characterCount(text) <= maximum)
        return text;
    // The ellipsis takes one of the characters: a maximum of 48 leaves 23 for the tail and 24 for
    // the head.
    const qsizetype tail = (maximum - 1) / 2;
    const qsizetype head = maximum - 1 - tail;
    return TerminalText::head(text, head) + QStringLiteral("\u2026")
        + TerminalText::tail(text, tail);
}

std::optional<QString> activityLabel(const QString &title)
{
    // Read in place: a CLI that turns a spinner in its title sends one ten times a second.
    QStringView label = QStringView(title).trimmed();
    // Has to come before the loop below, which would strip the "/" or "~" as a symbol and let
    // "~/work" through as "work".
    if (label.startsWith(u'/') || label.startsWith(u'~'))
        return std::nullopt;
    // Drops leading symbols one code point at a time, with the spaces after them: "✳ Fix tests"
    // becomes "Fix tests". A title of symbols only ends up empty and is refused by the length
    // test.
    while (!label.isEmpty()) {
        const char32_t first = label.at(0).isHighSurrogate() && label.size() > 1
            ? QChar::surrogateToUcs4(label.at(0), label.at(1))
            : label.at(0).unicode();
        if (isAlphanumeric(first))
            break;
        label = label.sliced(std::min<qsizetype>(first > 0xFFFF ? 2 : 1, label.size())).trimmed();
    }
    // Printable ASCII characters are a character each, so three of them need no count.
    const auto printableAscii = [&label](qsizetype i) {
        return label.at(i).unicode() >= 0x20 && label.at(i).unicode() < 0x7F;
    };
    const bool longEnough
        = label.size() >= 3 && printableAscii(0) && printableAscii(1) && printableAscii(2);
    if (!longEnough && TerminalText::characterCount(label.toString()) <= 2)
        return std::nullopt;
    // One word with a slash in it reads as a path; with a space, as in "Fix a/b", it stays a
    // label.
    if (!label.contains(u' ') && label.contains(u'/'))
        return std::nullopt;
    // Tested on the stripped label, so a symbol in front does not hide the prefix.
    if (label.startsWith(QLatin1String("ws_")) || label.startsWith(QLatin1String("obj_")))
        return std::nullopt;
    return truncateMiddle(label.toString(), 48);
}

} // namespace ScreenParsers
