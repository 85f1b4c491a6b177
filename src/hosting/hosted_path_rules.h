#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What may go into a hosted project: which names are left out, which relative paths the
// hosting accepts, the type each file is served with, the kinds of file a published page may
// carry and whether a page's file list may be published. Pure functions; any thread.

// Why a file or folder name (one path component) is left out of a published build, or none.
// ".well-known" is never left out by name; a walker skips a refused folder's whole contents.
std::optional<QString> hostedNameRefusal(const QString &name);

// The first problem of a root-relative "/"-separated path ("empty", "too_long", "absolute",
// "backslash", "control_character", "encoded_separator", "empty_segment", "traversal",
// "dotfile", "reserved", "source_map"), or none when the hosting accepts it unchanged. A
// component that begins with a dot is refused, ".well-known" included, so nothing below it is
// published.
std::optional<QString> hostedPathProblem(const QString &path);

// The user text of a path problem code; "Can't be published" for any code without one.
QString hostedPathProblemMessage(const QString &code);

// The type a file is served with, by its extension (lower-cased); none outside the table.
std::optional<QString> hostedMimeType(const QString &path);

// Whether a published page may carry a file of this kind.
bool isHostedPageFileType(const QString &path);

// The first problem of a page's final file list, in upload order ("missing_index",
// "too_many_files", "type_not_allowed", "too_large"), or none. Without `maxPageFiles` a page is
// one file; without `maxPageBytes` there is no size check.
std::optional<QString> hostedPageManifestProblem(const QList<std::pair<QString, qint64>> &files,
                                                 std::optional<qint64> maxPageFiles,
                                                 std::optional<qint64> maxPageBytes);

// Whether a text holds a control or invisible formatting character (U+0000–U+001F,
// U+007F–U+009F, U+200B–U+200F, U+202A–U+202E, U+2066–U+2069, U+FEFF).
bool containsInvisibleCharacters(const QString &text);
// Whether one Unicode scalar is such a character.
bool isInvisibleCharacter(char32_t scalar);
