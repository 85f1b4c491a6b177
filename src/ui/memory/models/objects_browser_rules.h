#pragma once

#include "api/list_pages.h"
#include "memory/memory_home.h"
#include "memory/memory_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class APIError;

// The objects browser's filters. `type`, `author` and `tags` go to the server with every page;
// `type` and `dateAfter` also narrow the rows already loaded.
struct ObjectFilters
{
    std::optional<QString> type; // a wire type, matched exactly
    std::optional<QString> collectionId; // asked of the server only
    std::optional<QString> author;
    QStringList tags; // one "tag" each, in order
    std::optional<QDateTime> dateAfter; // on the object's `updated_at`

    bool isEmpty() const
    {
        return !type && !collectionId && !author && tags.isEmpty() && !dateAfter;
    }
    // Whether both ask the server for the same pages.
    bool sameServerQuery(const ObjectFilters &other) const;
    friend bool operator==(const ObjectFilters &a, const ObjectFilters &b);
};

// One row of the objects list.
struct ObjectRowModel
{
    QString id;
    QString title; // the display title
    QString typeSlug; // the wire type
    QString typeLabel; // the kind's word (ObjectNaming::kind)
    QString source; // who wrote it, before the roster names an agent (ObjectNaming::source)
    std::optional<QString> writer; // the metadata's text "source", as stored
    QString timeLabel; // how long ago it was updated, "—" when that does not read
    QString updatedAt;
    std::optional<MemoryFactDTO> fact; // a fact object's fact, whose sentence is its title

    bool operator==(const ObjectRowModel &) const = default;
};

// The browser's rules as pure functions.
namespace ObjectsBrowser {

// Why nothing can be saved, and what a request that failed offline shows.
inline const QString writeDisabledReason
    = QStringLiteral("Saving needs a connection. You're offline.");

// "limit=50", then the cursor, type, author and each tag, every value percent-encoded.
QString pageQuery(int pageSize, const std::optional<QString> &cursor, const ObjectFilters &filters);
// The workspace's objects the filters ask the server for, in pages that go on from the last
// object's id the server sent when the page was full.
CursorList objectsList(const QString &workspaceId, const ObjectFilters &filters);
ObjectRowModel row(const MemoryObjectDTO &object, const QDateTime &now);
// The objects the filters keep (a type exactly; a date unless `updated_at` does not read),
// newest `updated_at` text first, equal ones by ascending id.
QList<ObjectRowModel> rows(const QList<MemoryObjectDTO> &objects, const ObjectFilters &filters,
                           const QDateTime &now);
// The text a failed page or save shows.
QString errorText(const APIError &error);

} // namespace ObjectsBrowser
