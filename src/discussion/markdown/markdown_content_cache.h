#pragma once

#include "markdown_document.h"

#include <QCache>
#include <QMutex>
#include <QString>

#include <optional>

class DebugCacheCounters;

// A message body ready to show: a parsed document, or one plain run for a body nested too deep
// for the Markdown view. A long body's rendering for a row holds only its first blocks
// (`headOnly`), the characters of the rest and the text to parse whole when asked.
struct MarkdownRendering
{
    enum class Kind { Rich, Plain };

    Kind kind = Kind::Rich;
    MarkdownDocument document;
    QString plain;
    // `document` is the first blocks of `source`'s, which hold `restCharacters` more (-1: not
    // counted yet, `MarkdownContentCache::provisional`).
    bool headOnly = false;
    qsizetype restCharacters = 0;
    QString source;

    // Two renderings of one body are one, however much of it each holds parsed, but for a
    // provisional one and one read.
    bool operator==(const MarkdownRendering &other) const;
};

// Each body parsed once while it stays among the 512 kept; thread-safe. The composition root
// owns the one instance.
class MarkdownContentCache
{
public:
    static constexpr int capacity = 512;
    static constexpr int maximumQuoteDepth = 8;
    static constexpr int maximumIndentWidth = 32;
    static constexpr int deepestRichLevel = 8;
    static constexpr qsizetype plainCut = 20000;

    // A body longer (in characters) is read off the window's thread: near the message cap, its
    // parse alone would hold the window up past 100 ms.
    static constexpr qsizetype readAtOnce = 512 * 1024;

    explicit MarkdownContentCache(DebugCacheCounters &counters);

    // A row's rendering (`renderHead`).
    MarkdownRendering rendering(const QString &text);
    // The row's rendering kept for `text`, none when it is not (counted as `rendering` counts).
    std::optional<MarkdownRendering> kept(const QString &text);
    // Keeps `rendering`, `renderHead(text)` made elsewhere.
    void keep(const QString &text, const MarkdownRendering &rendering);

    // The rendering without the cache.
    static MarkdownRendering render(const QString &text);
    // The rendering a row shows, without the cache: a long body's first blocks, enough for the
    // most a row shows (`headCharacters` of text or `headBlocks` blocks, list items, table rows
    // and cells, each a block's cost at least), parsed a piece at a time.
    static MarkdownRendering renderHead(const QString &text);
    static constexpr qsizetype headCharacters = 20000;
    static constexpr qsizetype headBlocks = 1000;
    // What a provisional rendering reads of a long body: enough for its head's blocks.
    static constexpr qsizetype provisionalCharacters = 4 * headCharacters;
    // The rendering with all its blocks.
    static MarkdownRendering whole(const MarkdownRendering &rendering);
    // What a row shows of a long body while its head is read: the head of its first
    // `provisionalCharacters` (to a line's end), its rest not counted. Its blocks are the head's
    // but where a later line changes an earlier one (a reference definition, a deeper nesting).
    static MarkdownRendering provisional(const QString &text);

private:
    DebugCacheCounters &m_counters;
    QMutex m_mutex;
    QCache<QString, MarkdownRendering> m_cache;
};

// Lines outside fences keep at most `maximumDepth` quote markers and `maximumWidth` columns of
// indent (a tab counts 4); the text comes back unchanged when no line breaks a limit.
QString clampMarkdownNesting(const QString &text, int maximumDepth = 8, int maximumWidth = 32);
