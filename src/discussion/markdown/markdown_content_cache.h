#pragma once

#include "markdown_document.h"

#include <QCache>
#include <QMutex>
#include <QString>

class DebugCacheCounters;

// A message body ready to show: a parsed document, or one plain run for a body nested too deep
// for the Markdown view.
struct MarkdownRendering
{
    enum class Kind { Rich, Plain };

    Kind kind = Kind::Rich;
    MarkdownDocument document;
    QString plain;

    bool operator==(const MarkdownRendering &) const = default;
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

    explicit MarkdownContentCache(DebugCacheCounters &counters);

    MarkdownRendering rendering(const QString &text);

    // The rendering without the cache.
    static MarkdownRendering render(const QString &text);

private:
    DebugCacheCounters &m_counters;
    QMutex m_mutex;
    QCache<QString, MarkdownRendering> m_cache;
};

// Lines outside fences keep at most `maximumDepth` quote markers and `maximumWidth` columns of
// indent (a tab counts 4); the text comes back unchanged when no line breaks a limit.
QString clampMarkdownNesting(const QString &text, int maximumDepth = 8, int maximumWidth = 32);
