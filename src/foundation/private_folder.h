#pragma once

#include <QString>

#include <optional>

// A folder only this user can enter: "<per-user runtime folder>/tallowin/<name>", created with
// mode 0700 when missing. None when it cannot be made, or when what is there is not a folder of
// this user's (a link, another owner) or cannot be restricted to 0700. Files the application
// writes for itself and then runs (command scripts) go here rather than in the shared temporary
// folder, where another local user could plant or hold a predictable name first.
std::optional<QString> privateFolder(const QString &name);

// A fresh, empty folder of its own for one use (a CLI run's working folder, a file opened for
// the user): made by mkdtemp, so mode 0700 under a name nobody held, in the runtime folder's
// "tallowin", else in the cache location. None when it cannot be made.
std::optional<QString> freshPrivateFolder(const QString &prefix);

// Removes a folder and everything in it without following any link: a link inside, or a link
// put where the folder was, is itself removed and what it points at stays. True when nothing
// is left.
bool removeFolderTree(const QString &path);
