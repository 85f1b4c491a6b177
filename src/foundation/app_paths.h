#pragma once

#include <QString>

#include <optional>

// Where the application keeps its local files: the XDG data folder's "Tallowin" folder
// (~/.local/share/Tallowin by default), created on demand.
namespace AppPaths {

// The folder itself; created if missing. Empty if it cannot be created.
QString applicationSupportDir();

// Its path, whether or not it exists yet; nothing is created.
QString applicationSupportPath();

// The folder, with a trailing slash, whose files agents are told about ("local-intake.url"):
// what their prompt names and where the files are written come from here alone.
QString applicationFolderForAgents();

// A file or folder below it ("agents/live.json"); its parent folders are created.
QString applicationSupportFile(const QString &relativePath);

// The name every per-workspace (or per-id) file takes for its id, before its suffix: the id
// percent-encoded but for letters, digits and "-._~", so no two ids share a file and no id
// leaves the folder. idFromFileStem reads it back (none for a name no id gives).
QString idFileStem(const QString &id);
std::optional<QString> idFromFileStem(const QString &stem);

// The ".json" file of one id in a folder below the application's own, the folder created; empty
// where there is no such folder.
QString idFile(const QString &folder, const QString &id);

} // namespace AppPaths
