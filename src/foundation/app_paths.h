#pragma once

#include <QString>

// Where the application keeps its local files: the XDG data folder's "Tallowin" folder
// (~/.local/share/Tallowin by default), created on demand.
namespace AppPaths {

// The folder itself; created if missing. Empty if it cannot be created.
QString applicationSupportDir();

// Its path, whether or not it exists yet; nothing is created.
QString applicationSupportPath();

// A file or folder below it ("agents/live.json"); its parent folders are created.
QString applicationSupportFile(const QString &relativePath);

} // namespace AppPaths

namespace AppPaths {

// An id made a file name one to one: letters, digits, "-", "_" and "." stay, every other byte
// of its UTF-8 form becomes "%" and two hex digits ("a/b" -> "a%2Fb"); "." and ".." are
// spelled out the same way, so no id names another file or a folder.
QString fileNameForId(const QString &id);

} // namespace AppPaths
