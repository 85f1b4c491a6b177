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
