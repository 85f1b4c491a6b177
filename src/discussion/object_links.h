#pragma once

#include "discussion_object_links.h"
#include "foundation/hook.h"

#include <QCache>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class DebugCacheCounters;

namespace DiscussionObjectLinks {

// A stretch of a text in UTF-16 code units, as the regular expressions report it.
struct TextRange
{
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const TextRange &) const = default;
};

// The naming of an object; none known until a lookup is given.
using NamingLookup = Hook<std::optional<Naming>(const QString &objectId)>;

// Markdown links, fenced code and inline code spans, in that order.
QList<TextRange> protectedRanges(const QString &text);
// The id matches widened over their backticks that no protected range overlaps (a code span
// holding only the id does not protect it).
QList<TextRange> replaceableRanges(const QList<TextRange> &matches, const QString &text);
// "Kind · Title", the title alone, "Untitled item" or "Untitled <kind>"; brackets escaped.
QString label(const QString &objectId, const std::optional<Naming> &naming);
// The object a clicked "tallowin://object/<id>" link opens.
std::optional<QString> objectID(const QUrl &url);
QString linkTarget(const QString &objectId);

// Object and event ids in message text made readable: an object's label (a link when it
// opens), an event's "an earlier update". Ids in code, fences and links stay as written.
// Thread-safe; the composition root owns the one instance.
class LinkCaches
{
public:
    static constexpr int capacity = 512;

    explicit LinkCaches(DebugCacheCounters &counters);

    QList<TextRange> objectIDRanges(const QString &text);
    QList<TextRange> eventIDRanges(const QString &text);
    // The distinct linkable object ids, in order of first appearance.
    QStringList objectIDs(const QString &text);
    // Never cached.
    QString rewriteIDs(const QString &text, const NamingLookup &lookup);
    // Cached under the naming version: new names give new keys.
    QString linkified(const QString &text, int version, bool bypassCache,
                      const NamingLookup &lookup);

    // The largest entry count of the three caches.
    int largestCacheSize() const;

private:
    QList<TextRange> idRanges(const QString &text, bool objects);

    mutable QMutex m_mutex;
    DebugCacheCounters &m_counters;
    QCache<QString, QList<TextRange>> m_objectRanges;
    QCache<QString, QList<TextRange>> m_eventRanges;
    QCache<QString, QString> m_linkified;
};

} // namespace DiscussionObjectLinks
