#include "markdown_content_cache.h"

#include "discussion/ports/debug_cache_counters.h"
#include "tallowin_kit/text_rules.h"

#include <QMutexLocker>
#include <QStringTokenizer>

#include <limits>

namespace {

// A line's quote prefix and indent, measured from its start.
struct LineNesting
{
    int depth = 0;
    int width = 0;
    qsizetype restStart = 0; // the first character after the markers and the indent
};

LineNesting nestingOf(QStringView line)
{
    LineNesting out;
    qsizetype contentStart = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'>') {
            ++out.depth;
            contentStart = i + 1;
        } else if (c != u' ' && c != u'\t') {
            break;
        }
    }
    qsizetype i = contentStart;
    for (; i < line.size(); ++i) {
        if (line[i] == u' ')
            out.width += 1;
        else if (line[i] == u'\t')
            out.width += 4;
        else
            break;
    }
    out.restStart = i;
    return out;
}

bool isFenceLine(QStringView line)
{
    qsizetype spaces = 0;
    while (spaces < line.size() && spaces < 3 && line[spaces] == u' ')
        ++spaces;
    const QStringView rest = line.mid(spaces);
    return rest.startsWith(u"```") || rest.startsWith(u"~~~");
}

} // namespace

QString clampMarkdownNesting(const QString &text, int maximumDepth, int maximumWidth)
{
    // Its lines are read in place: a list of them would cost more than the text itself.
    const auto lines = QStringTokenizer(text, u'\n');
    const auto breaksLimit
        = [&](const LineNesting &n) { return n.depth > maximumDepth || n.width > maximumWidth; };
    bool inFence = false;
    bool anyBroken = false;
    for (const QStringView line : lines) {
        if (isFenceLine(line)) {
            inFence = !inFence;
            continue;
        }
        if (!inFence && breaksLimit(nestingOf(line))) {
            anyBroken = true;
            break;
        }
    }
    if (!anyBroken)
        return text;
    QString out;
    out.reserve(text.size());
    inFence = false;
    bool first = true;
    for (const QStringView line : lines) {
        if (!first)
            out += u'\n';
        first = false;
        if (isFenceLine(line)) {
            inFence = !inFence;
            out += line;
            continue;
        }
        const LineNesting n = nestingOf(line);
        if (inFence || !breaksLimit(n)) {
            out += line;
            continue;
        }
        out += QStringLiteral("> ").repeated(std::min(n.depth, maximumDepth));
        out += QString(std::min(n.width, maximumWidth), u' ');
        out += line.mid(n.restStart);
    }
    return out;
}

MarkdownContentCache::MarkdownContentCache(DebugCacheCounters &counters)
    : m_counters(counters)
    , m_cache(capacity)
{ }

namespace {

MarkdownRendering plainRendering(const QString &text)
{
    // A NUL is read as the replacement character, as the Markdown parser reads it: laid out, a
    // NUL stands as tall as the fallback fonts loaded before make it, so one body would stand at
    // other heights.
    QString plain = text;
    plain.replace(QChar(0), QChar::ReplacementCharacter);
    if (TallowinKit::TextRules::graphemeCount(plain) > MarkdownContentCache::plainCut)
        plain = TallowinKit::TextRules::graphemePrefix(plain, MarkdownContentCache::plainCut)
            + QStringLiteral("\n… [truncated]");
    return {.kind = MarkdownRendering::Kind::Plain, .plain = plain};
}

} // namespace

bool MarkdownRendering::operator==(const MarkdownRendering &other) const
{
    if (kind != other.kind || plain != other.plain || source != other.source)
        return false;
    // A rest not counted yet is a stand-in for the head: the two differ.
    if ((restCharacters < 0) != (other.restCharacters < 0))
        return false;
    return headOnly != other.headOnly
        || (restCharacters == other.restCharacters && document == other.document);
}

MarkdownRendering MarkdownContentCache::render(const QString &text)
{
    // Read a piece at a time, as a row's head is: the parser's tree is never whole.
    constexpr qsizetype all = std::numeric_limits<qsizetype>::max();
    MarkdownHead parsed = parseMarkdownHead(
        clampMarkdownNesting(text, maximumQuoteDepth, maximumIndentWidth), all, all);
    if (parsed.depth > deepestRichLevel)
        return plainRendering(text);
    return {.kind = MarkdownRendering::Kind::Rich,
            .document = std::move(parsed.blocks),
            .source = text};
}

MarkdownRendering MarkdownContentCache::renderHead(const QString &text)
{
    MarkdownHead head
        = parseMarkdownHead(clampMarkdownNesting(text, maximumQuoteDepth, maximumIndentWidth),
                            headCharacters, headBlocks);
    if (head.depth > deepestRichLevel)
        return plainRendering(text);
    return {.kind = MarkdownRendering::Kind::Rich,
            .document = std::move(head.blocks),
            .headOnly = !head.whole,
            .restCharacters = head.restCharacters,
            .source = text};
}

MarkdownRendering MarkdownContentCache::whole(const MarkdownRendering &rendering)
{
    return rendering.headOnly ? render(rendering.source) : rendering;
}

MarkdownRendering MarkdownContentCache::provisional(const QString &text)
{
    if (text.size() <= provisionalCharacters)
        return renderHead(text);
    qsizetype end = text.lastIndexOf(u'\n', provisionalCharacters);
    if (end <= 0) {
        end = provisionalCharacters;
        if (text.at(end - 1).isHighSurrogate())
            --end;
    }
    MarkdownRendering made = renderHead(text.left(end));
    if (made.kind == MarkdownRendering::Kind::Rich) {
        made.headOnly = true;
        made.restCharacters = -1;
        made.source = text;
    }
    return made;
}

std::optional<MarkdownRendering> MarkdownContentCache::kept(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    const MarkdownRendering *cached = m_cache.object(text);
    std::optional<MarkdownRendering> copy;
    if (cached)
        copy = *cached;
    lock.unlock();
    m_counters.count(DebugCacheCounters::Tally::MarkdownContent,
                     copy ? DebugCacheCounters::Outcome::Hit : DebugCacheCounters::Outcome::Miss);
    return copy;
}

void MarkdownContentCache::keep(const QString &text, const MarkdownRendering &rendering)
{
    QMutexLocker lock(&m_mutex);
    m_cache.insert(text, new MarkdownRendering(rendering));
}

MarkdownRendering MarkdownContentCache::rendering(const QString &text)
{
    if (std::optional<MarkdownRendering> cached = kept(text))
        return std::move(*cached);
    // Parsed outside the lock: two threads may parse one text; the later store wins.
    MarkdownRendering made = renderHead(text);
    keep(text, made);
    return made;
}
