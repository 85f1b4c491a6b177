#pragma once

#include <QString>

#include <optional>

// The one rule for private scratch folders. A fresh, empty folder of its own for one use (a CLI
// run's working folder, a file opened for the user, a command script the application writes and
// then runs): made by mkdtemp, so mode 0700 under a name nobody held, in the per-user runtime
// folder's "tallowin" (a folder of this user's alone, 0700, never a link), else in the cache
// location; never the shared temporary folder, where another local user could plant or hold a
// predictable name first. None when it cannot be made.
std::optional<QString> freshPrivateFolder(const QString &prefix);

// Removes a folder and everything in it without following any link: a link inside, or a link
// put where the folder was, is itself removed and what it points at stays. True when nothing
// is left.
bool removeFolderTree(const QString &path);
