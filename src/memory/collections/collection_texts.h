#pragma once

#include "memory/collections/collection_records.h"

#include <QDateTime>
#include <QString>

// How the collections screens word their rows. Pure.
namespace CollectionTexts {

// "1 object", else "<n> objects" (0 included).
QString objectCountText(qint64 count);
// "Shares 1 object", else "Shares <n> objects".
QString sharesText(qint64 count);
// "Added “<title>”" (“an object” without one), "Removed “…”", "Renamed this collection",
// "Created this collection", "Updated this collection".
QString activityPhrase(const CollectionActivityDTO &activity);
// "Never" for an empty timestamp, "—" for one that does not read, else its age.
QString timeText(const QString &timestamp, const QDateTime &now);
// What follows "Added from ": "Search", "Objects", "an import", "the API", "manually",
// "another surface".
QString sourceLabel(CollectionMemberSource source);
// "Added from <source> · <time>".
QString memberSubtitle(const CollectionMemberDTO &member, const QDateTime &now);
// The type's label, else the type with "_" as spaces; empty for an empty type.
QString typeLabel(const QString &type);
// "Nothing here matches “<query>”."
QString noMatchMessage(const QString &query);

} // namespace CollectionTexts
