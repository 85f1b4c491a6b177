/*
 * Finds object and event ids in message text and rewrites them into labels and links. A search
 * collects the pattern matches, widens each over its surrounding backticks and drops those that
 * touch code or an existing link; rewriteIDs() then walks the surviving ranges from left to right,
 * asks the lookup for names and builds the new text. LinkCaches remembers the ranges by text and
 * the rewritten result by naming version and text. One mutex guards its three caches and is held
 * only around cache access, never during matching or a lookup.
 */
#include "object_links.h"

#include "discussion/ports/debug_cache_counters.h"
#include "tallowin_kit/text_rules.h"

#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>

namespace DiscussionObjectLinks {

namespace {

using Tally = DebugCacheCounters::Tally;
using Outcome = DebugCacheCounters::Outcome;

// Counted in graphemes, not UTF-16 units, so a cut cannot split an emoji or a combined letter. The
// ellipsis comes on top.
constexpr qsizetype shortTitleLength = 48;

// Compiled once; optimize() compiles up front so concurrent matching only reads.
QRegularExpression compiled(const QString &pattern)
{
    QRegularExpression expression(pattern);
    expression.optimize();
    return expression;
}

const QRegularExpression &objectIdPattern()
{
    // Built on the first call; C++ guarantees that a local static is initialised once even when
    // threads race here. The word boundaries reject an id glued to other letters, digits or
    // underscores, so a match is exactly 40 units long.
    static const QRegularExpression pattern = compiled(QStringLiteral(
        R"(\bobj_[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\b)"));
    return pattern;
}

const QRegularExpression &eventIdPattern()
{
    static const QRegularExpression pattern = compiled(QStringLiteral(
        R"(\bevt_[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\b)"));
    return pattern;
}

const QList<QRegularExpression> &protectedPatterns()
{
    // A fence may span lines and ends at the nearest closing fence. Inline code stays on one line
    // and must close with as many backticks as opened it, which the back-reference checks.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> out;
        for (const QString &pattern :
             {QStringLiteral(R"(\[[^\]]*\]\([^\)]*\))"), QStringLiteral(R"(```[\s\S]*?```)"),
              QStringLiteral(R"((`+)[^`\n]+?\1)")}) {
            QRegularExpression expression = compiled(pattern);
            if (expression.isValid())
                out.append(expression);
        }
        return out;
    }();
    return patterns;
}

QList<TextRange> allMatches(const QRegularExpression &pattern, const QString &text)
{
    QList<TextRange> out;
    // An invalid expression cannot be matched, so it counts as finding nothing.
    if (!pattern.isValid())
        return out;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out.append({match.capturedStart(), match.capturedLength()});
    }
    return out;
}

bool overlaps(const TextRange &a, const TextRange &b)
{
    // Ends are exclusive, so ranges that merely touch do not overlap: 0 to 3 and 3 to 5 give
    // false, because 3 < 3 fails.
    return a.location < b.end() && b.location < a.end();
}

QString trimmedOfBackticks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == u'`')
        ++start;
    while (end > start && text[end - 1] == u'`')
        --end;
    return text.mid(start, end - start).toString();
}

std::optional<QString> usableTitle(const QString &objectId, const std::optional<Naming> &naming)
{
    if (!naming || !naming->title)
        return std::nullopt;
    QString title = *naming->title;
    title = title.replace(u'\n', u' ').trimmed();
    // The part of the id before its first hyphen, such as "obj_12345678". A title that only
    // repeats the id or this stem tells the reader nothing and counts as no title.
    const QString stem = objectId.section(u'-', 0, 0);
    if (title.isEmpty() || title == objectId || title == stem)
        return std::nullopt;
    return title;
}

QString trimmedTrailingBlanks(QString text)
{
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

QString shortTitle(const QString &title)
{
    using namespace TallowinKit::TextRules;
    if (graphemeCount(title) <= shortTitleLength)
        return title;
    QString cut = graphemePrefix(title, shortTitleLength);
    // Cuts back to the last space within the first 48 graphemes so that no word is shown in half.
    // A title without a space there keeps all 48.
    const qsizetype space = cut.lastIndexOf(u' ');
    if (space >= 0)
        cut.truncate(space);
    cut = trimmedTrailingBlanks(cut);
    while (!cut.isEmpty() && (cut.front() == u' ' || cut.front() == u'\t'))
        cut.remove(0, 1);
    return cut + QChar(0x2026);
}

// The plain text before an id with the title it already ends with cut off, and the closer
// that then follows the id; none when the text does not end with the title.
struct Stripped
{
    QString plain;
    std::optional<QChar> closer;
};

std::optional<Stripped> strippedEcho(const QString &plain, const QString &title)
{
    // Works backwards from the id: blanks first, then one opening bracket, then the blanks before
    // it, so that "Outline (" is compared as "Outline". The matching closer is handed back because
    // it stands after the id, outside this text.
    QString rest = trimmedTrailingBlanks(plain);
    std::optional<QChar> closer;
    if (rest.endsWith(u'(') || rest.endsWith(u'[')) {
        closer = rest.back() == u'(' ? u')' : u']';
        rest.chop(1);
        rest = trimmedTrailingBlanks(rest);
    }
    const QString lowered = title.toLower();
    if (rest.toLower().endsWith(lowered)) {
        rest.chop(title.size());
        return Stripped {rest, closer};
    }
    // The title in quotes goes with its quotes: ‘on “Outline” (obj_…)’ names it once.
    static constexpr std::pair<char16_t, char16_t> quotes[] {
        {u'\u201C', u'\u201D'}, {u'\u2018', u'\u2019'}, {u'"', u'"'}, {u'\'', u'\''}};
    for (const auto &[open, close] : quotes) {
        if (!rest.endsWith(QChar(close)))
            continue;
        const QString inner = rest.chopped(1);
        // Index where the opening quote must stand. For See "Outline" and the title Outline, inner
        // is 12 units long, so start is 12 - 7 - 1 = 4, the quote itself, and the text kept is
        // "See " with its blank. A negative start means the text is too short to hold quote and
        // title.
        const qsizetype start = inner.size() - title.size() - 1;
        if (start >= 0 && inner.toLower().endsWith(lowered) && inner[start] == QChar(open))
            return Stripped {inner.left(start), closer};
    }
    return std::nullopt;
}

} // namespace

QList<TextRange> protectedRanges(const QString &text)
{
    QList<TextRange> out;
    for (const QRegularExpression &pattern : protectedPatterns())
        out.append(allMatches(pattern, text));
    return out;
}

QList<TextRange> replaceableRanges(const QList<TextRange> &matches, const QString &text)
{
    QList<TextRange> widened;
    widened.reserve(matches.size());
    for (const TextRange &match : matches) {
        qsizetype before = 0;
        while (match.location - before - 1 >= 0 && text[match.location - before - 1] == u'`')
            ++before;
        qsizetype after = 0;
        while (match.end() + after < text.size() && text[match.end() + after] == u'`')
            ++after;
        // Only backticks present on both sides belong to the id. One before and one after turn a
        // match at 1 of length 40 into 0 of length 42; two before and one after still widen by
        // one.
        const qsizetype n = std::min(before, after);
        widened.append({match.location - n, match.length + 2 * n});
    }
    QList<TextRange> guards = protectedRanges(text);
    // A code span that equals a widened match holds nothing but the id, so it stops being a guard.
    // A span with other words in it has a different range, stays a guard and drops the id below.
    guards.removeIf([&widened](const TextRange &guard) { return widened.contains(guard); });
    QList<TextRange> out;
    for (const TextRange &range : widened) {
        if (std::none_of(guards.cbegin(), guards.cend(),
                         [&range](const TextRange &guard) { return overlaps(range, guard); }))
            out.append(range);
    }
    return out;
}

QString label(const QString &objectId, const std::optional<Naming> &naming)
{
    const QString kind = naming && naming->kind ? naming->kind->trimmed() : QString();
    if (const std::optional<QString> title = usableTitle(objectId, naming)) {
        QString shown = shortTitle(*title);
        // Escaped after shortening, so the cut cannot separate a backslash from its bracket and
        // the escapes do not count towards the length. Unescaped brackets could end the link text
        // early.
        shown.replace(u'[', QStringLiteral("\\[")).replace(u']', QStringLiteral("\\]"));
        return kind.isEmpty() ? shown : kind + QStringLiteral(" \u00B7 ") + shown;
    }
    return kind.isEmpty() ? QStringLiteral("Untitled item")
                          : QStringLiteral("Untitled ") + kind.toLower();
}

QString linkTarget(const QString &objectId)
{
    return QStringLiteral("tallowin://object/") + objectId;
}

std::optional<QString> objectID(const QUrl &url)
{
    if (url.scheme() != QLatin1String("tallowin") || url.host() != QLatin1String("object"))
        return std::nullopt;
    QString id = url.path();
    // The path of a link starts with a slash, so "/obj_1/" becomes "obj_1". A path of slashes
    // alone leaves nothing and gives no id.
    while (id.startsWith(u'/'))
        id.remove(0, 1);
    while (id.endsWith(u'/'))
        id.chop(1);
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

LinkCaches::LinkCaches(DebugCacheCounters &counters)
    : m_counters(counters)
    , m_objectRanges(capacity)
    , m_eventRanges(capacity)
    , m_linkified(capacity)
{ }

QList<TextRange> LinkCaches::idRanges(const QString &text, bool objects)
{
    if (text.isEmpty()) {
        // Only object searches are counted; event searches share this code but leave the tally
        // alone.
        if (objects)
            m_counters.count(Tally::LinkableRanges, Outcome::Bypass);
        return {};
    }
    QCache<QString, QList<TextRange>> &cache = objects ? m_objectRanges : m_eventRanges;
    {
        QMutexLocker lock(&m_mutex);
        if (const QList<TextRange> *cached = cache.object(text)) {
            // Copied while the lock is held: the cache owns the list, and an insert from another
            // thread may evict and delete it once the lock is gone.
            const QList<TextRange> copy = *cached;
            lock.unlock();
            if (objects)
                m_counters.count(Tally::LinkableRanges, Outcome::Hit);
            return copy;
        }
    }
    if (objects)
        m_counters.count(Tally::LinkableRanges, Outcome::Miss);
    // Matched without the lock so that long texts do not hold up other threads. Two threads may
    // both miss on the same text; they compute equal ranges and the later insert replaces the
    // earlier. The ranges depend on the text alone, so new names never make them stale.
    const QList<TextRange> ranges
        = replaceableRanges(allMatches(objects ? objectIdPattern() : eventIdPattern(), text), text);
    QMutexLocker lock(&m_mutex);
    // The cache takes ownership of the new list. Each entry has the default cost of 1, so capacity
    // is a number of entries, and the least recently used ones go first.
    cache.insert(text, new QList<TextRange>(ranges));
    return ranges;
}

QList<TextRange> LinkCaches::objectIDRanges(const QString &text)
{
    return idRanges(text, true);
}

QList<TextRange> LinkCaches::eventIDRanges(const QString &text)
{
    return idRanges(text, false);
}

QStringList LinkCaches::objectIDs(const QString &text)
{
    QStringList out;
    for (const TextRange &range : objectIDRanges(text)) {
        // The range may include backticks around the id; they are stripped so that a quoted and a
        // bare mention count as the same object.
        const QString id = trimmedOfBackticks(QStringView(text).mid(range.location, range.length));
        if (!out.contains(id))
            out.append(id);
    }
    return out;
}

QString LinkCaches::rewriteIDs(const QString &text, const NamingLookup &lookup)
{
    QList<TextRange> ranges = objectIDRanges(text) + eventIDRanges(text);
    if (ranges.isEmpty())
        return text;
    // The joined list holds all object ranges before all event ranges, but the cursor below only
    // moves forward and needs them by position.
    std::stable_sort(ranges.begin(), ranges.end(), [](const TextRange &a, const TextRange &b) {
        return a.location < b.location;
    });
    QString out;
    qsizetype cursor = 0;
    for (const TextRange &range : ranges) {
        if (range.location < cursor)
            continue; // an object id never overlaps an event id; kept safe all the same
        const QString id = trimmedOfBackticks(QStringView(text).mid(range.location, range.length));
        QString plain = text.mid(cursor, range.location - cursor);
        if (id.startsWith(QLatin1String("evt_"))) {
            out += plain + QStringLiteral("an earlier update");
            cursor = range.end();
            continue;
        }
        const std::optional<Naming> naming = lookup(id);
        // Moved past the id before the echo check, which looks at the character that follows it.
        cursor = range.end();
        if (const std::optional<QString> title = usableTitle(id, naming)) {
            // The label will show the title, so a mention just before the id is cut: See "Outline"
            // (id) becomes "See " followed by the label, and the closing bracket is skipped below
            // if it directly follows the id.
            if (const std::optional<Stripped> stripped = strippedEcho(plain, *title)) {
                plain = stripped->plain;
                if (stripped->closer && cursor < text.size() && text[cursor] == *stripped->closer)
                    ++cursor;
            }
        }
        const QString shown = label(id, naming);
        out += plain;
        if (naming && naming->isOpenable)
            out += u'[' + shown + QStringLiteral("](") + linkTarget(id) + u')';
        else
            out += shown;
    }
    out += text.mid(cursor);
    return out;
}

QString LinkCaches::linkified(const QString &text, int version, bool bypassCache,
                              const NamingLookup &lookup)
{
    if (bypassCache) {
        m_counters.count(Tally::Linkify, Outcome::Bypass);
        // Neither reads nor fills the result cache, though the id ranges inside still come from
        // theirs.
        return rewriteIDs(text, lookup);
    }
    // The separator ends the version's digits, so version 1 with the text "2x" cannot share a key
    // with version 12 and "x". Entries of older versions are not removed, they just age out.
    const QString key = QString::number(version) + QChar(0x0001) + text;
    {
        QMutexLocker lock(&m_mutex);
        if (const QString *cached = m_linkified.object(key)) {
            const QString copy = *cached;
            lock.unlock();
            m_counters.count(Tally::Linkify, Outcome::Hit);
            return copy;
        }
    }
    m_counters.count(Tally::Linkify, Outcome::Miss);
    // Must run unlocked: rewriteIDs() takes the same mutex through idRanges(), and it is not
    // recursive, so holding it here would deadlock.
    const QString rewritten = rewriteIDs(text, lookup);
    QMutexLocker lock(&m_mutex);
    m_linkified.insert(key, new QString(rewritten));
    return rewritten;
}

int LinkCaches::largestCacheSize() const
{
    QMutexLocker lock(&m_mutex);
    return std::max({m_objectRanges.size(), m_eventRanges.size(), m_linkified.size()});
}

} // namespace DiscussionObjectLinks
