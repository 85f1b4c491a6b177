#pragma once

#include <QString>
#include <QStringList>

// Text cuts of the memory records, counted in user-perceived characters (grapheme clusters).
namespace MemoryText {

// The pieces between line feeds, empty ones kept; a carriage return and line feed together are
// one character that is no line feed, so they do not split.
QStringList linesAtLineFeeds(const QString &text);
// The text when it has at most `limit` characters, else its first `limit` - 1 and "…".
QString truncatedWithEllipsis(const QString &text, int limit);

} // namespace MemoryText
