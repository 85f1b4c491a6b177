/*
 * Clears local state in two passes, first the entries of the data folder, then the stored
 * settings, and syncs the settings last. Both passes remove whatever the kept names in
 * IdentityBoundState do not list, so a new file or key is dropped unless it is added there.
 */
#include "identity_bound_state.h"

#include "foundation/logging.h"
#include "foundation/user_defaults.h"

#include <QDir>
#include <QFileInfo>

void purgeIdentityBoundLocalState(UserDefaults &defaults, const QString &dataFolder)
{
    if (!dataFolder.isEmpty()) {
        const QDir folder(dataFolder);
        // Hidden and System bring in dot files and broken links, which the listing would otherwise
        // leave out and so leave behind.
        const QFileInfoList entries = folder.entryInfoList(QDir::AllEntries | QDir::Hidden
                                                           | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            if (IdentityBoundState::keptEntries.contains(entry.fileName()))
                continue;
            // A link is removed itself, never what it points at.
            const bool removed = entry.isDir() && !entry.isSymLink()
                ? QDir(entry.filePath()).removeRecursively()
                : QFile::remove(entry.filePath());
            if (!removed)
                qCWarning(lcDesktop) << "could not remove" << entry.fileName();
        }
    }
    QStringList keys = defaults.keys(QStringLiteral("tallowin."));
    keys += defaults.keys(QStringLiteral("tw."));
    for (const QString &key : std::as_const(keys)) {
        if (key != IdentityBoundState::keptKey)
            defaults.remove(key);
    }
    defaults.sync();
}
