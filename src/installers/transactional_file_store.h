#pragma once

#include "config_file_system.h"
#include "created_files.h"
#include "install_plan.h"

#include <QDateTime>

#include <chrono>

#include <functional>
#include <memory>

// Writes one planned change into a file that belongs to another tool or to the user, so that
// a file changed since the plan is never overwritten, content that fails its check is never
// written, the previous content survives as a time-stamped backup, and the file is swapped whole.
// Each file it creates is noted in `created`, so finding a tool never takes it for the tool's own.
// Blocking: callers run it off the main thread.
class TransactionalFileStore
{
public:
    using Now = std::function<QDateTime()>;

    // `created`: by default a list in memory alone.
    TransactionalFileStore(std::shared_ptr<const ConfigFileSystem> fs, Now now,
                           std::shared_ptr<CreatedFiles> created
                           = std::make_shared<CreatedFiles>());

    // Writes `change.after` where the file still holds `change.before`. A write by someone else
    // at any moment up to the read-back fails the apply with concurrentEdit and leaves their
    // content in place; a file that cannot be read (not a regular file, too large) and a failed
    // backup fail with the file system's error, naming the path.
    std::optional<InstallerFailure> apply(const ConfigChange &change) const;

    // Removes the file at `path` when it still holds exactly `before`: concurrentEdit when it is
    // missing, unreadable or different (also when it changes while being taken away);
    // permissionDenied with the path when the system refuses; io with its reason otherwise.
    std::optional<InstallerFailure> removeUnchanged(const QString &path,
                                                    const QString &before) const;

    // Copies the file beside itself as "<name>.bak-<stamp>", never over an existing backup (a
    // second backup in one second gets "-2", "-3", ...), keeping its permissions; then keeps
    // the five newest. None when there is no file.
    InstallerResult<std::optional<QString>> backup(const QString &path) const;

    // "2026-12-16T03-44-54Z": the UTC time with ":" and "." replaced by "-".
    static QString backupStamp(const QDateTime &at);

    // A temporary file of the store's own name this long untouched is what an apply killed
    // mid-way left behind, never one an apply running now still needs; the next apply in its
    // folder removes it.
    static constexpr std::chrono::milliseconds leftoverAge {std::chrono::minutes(1)};

    const ConfigFileSystem &fileSystem() const { return *m_fs; }
    const std::shared_ptr<CreatedFiles> &createdFiles() const { return m_created; }

    // A name the store gives its own files: a backup ("<name>.bak-<stamp>", perhaps with a
    // counter) or a temporary file of an apply.
    static bool isStoreFileName(const QString &name);

private:
    void removeLeftoverTemporaries(const QString &folder) const;

    std::shared_ptr<const ConfigFileSystem> m_fs;
    Now m_now;
    std::shared_ptr<CreatedFiles> m_created;
};

// Keeps the five newest backups of one file. Only names the store makes count: the file's name,
// ".bak-", a stamp and an optional counter; a user's "<name>.bak-before-update" is never
// touched. Never fails.
void pruneBackups(const QString &path, const ConfigFileSystem &fs);

// The files whose backups the sweep thins, relative to the home folder and to each managed
// project root.
const QStringList &homeManagedFiles();
const QStringList &projectManagedFiles();
// The home folder, then each folder in the workspaces folder followed by its own subfolders.
QStringList managedProjectRoots(const QString &home, const QString &workspacesFolder,
                                const ConfigFileSystem &fs);
// Thins the backups of every managed file. Never fails.
void pruneAllBackups(const QString &home, const QString &workspacesFolder,
                     const ConfigFileSystem &fs);
