#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The string operations that move a page between the paths of its source files, the addresses
// written in its pages and the paths of its published files. Paths are "/"-joined components
// without a leading "/"; the empty path is the root. Nothing touches the disk or fails. Pure;
// any thread.
namespace HostedPagePaths {

// "." dropped, ".." removing the component before it, empty components dropped; none when a
// ".." climbs above the root.
std::optional<QString> normalized(const QString &path);

// The address split at its first "?" or "#": (path part, suffix with its separator).
std::pair<QString, QString> splitSuffix(const QString &address);

// The text with percent-encoding removed; none when a "%" lacks two hex digits or the bytes
// are not UTF-8.
std::optional<QString> percentDecoded(const QString &text);

// The files an address may load once resolved and normalised: the index of a folder when it
// ends with "/" or is the root, the path alone when its last component has a ".", else the
// path, the path + ".html" and the path + "/index.html".
QStringList fileCandidates(const QString &normalizedPath, bool namesFolder);

// The files an address's path part written in the file at `documentPath` may load: percent-
// decoded when it decodes, a leading "/" starting at `rootDir` (the published root by default);
// empty when it climbs above the root.
QStringList candidates(const QString &pathPart, const QString &documentPath,
                       const QString &rootDir = {});

// The relative address from one published file to another, each component percent-encoded for
// a path segment.
QString relativeURL(const QString &documentPath, const QString &targetPath);

// The path unchanged when the hosting accepts it, else mended so it does.
QString publishable(const QString &path);

// One component without control and invisible characters, "%" and "\" as "-", leading dots
// stripped; "file" when nothing is left.
QString sanitizedComponent(const QString &component);

// The sibling name numbered n (n >= 2): "-n" before the name's last extension, or after it.
QString numbered(const QString &path, int n);

} // namespace HostedPagePaths
