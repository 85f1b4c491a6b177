#pragma once

#include <QString>

#include <optional>

// A folder only this user can enter: "<per-user runtime folder>/tallowin/<name>", created with
// mode 0700 when missing. None when it cannot be made, or when what is there is not a folder of
// this user's (a link, another owner) or cannot be restricted to 0700. Files the application
// writes for itself and then runs (command scripts) go here rather than in the shared temporary
// folder, where another local user could plant or hold a predictable name first.
std::optional<QString> privateFolder(const QString &name);
