#pragma once

#include <QString>
#include <QStringList>

class UserDefaults;

// What signing out (or another person signing in) removes of this computer's local state. The
// device's own identity ("device-id", "tallowin.deviceUserID"), the helper's Node path, the
// agents' working folders ("workspaces", whose files the agents made) and the list of files this
// program created in the AI tools' folders, which stay there too, stay.
namespace IdentityBoundState {

// The list of the files this program created in the AI tools' folders: without it, what it left
// there would count as the tools' own after the next sign-in.
inline const QString createdToolFilesEntry = QStringLiteral("created-tool-files");
// The entries of the data folder that survive.
inline const QStringList keptEntries {QStringLiteral("device-id"), QStringLiteral("node-path"),
                                      QStringLiteral("workspaces"), createdToolFilesEntry};
// The settings key that survives; every other key under "tallowin." or "tw." goes.
inline const QString keptKey = QStringLiteral("tallowin.deviceUserID");

} // namespace IdentityBoundState

// Removes every file and folder directly in `dataFolder` but the kept entries (an entry that
// cannot be removed is skipped; an empty path removes nothing), then every settings key under
// "tallowin." or "tw." but the kept key.
void purgeIdentityBoundLocalState(UserDefaults &defaults, const QString &dataFolder);
