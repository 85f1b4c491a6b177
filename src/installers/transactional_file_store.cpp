/*
 * Swaps a planned change into a config file and keeps dated copies of the earlier content. An
 * apply runs in a fixed order: check the new content, compare the file with the plan, back it up,
 * write a temporary beside it, compare again, swap, read back. Removal takes the file aside under
 * a temporary name and compares it there. The free functions at the end thin old backups, using
 * the same name parser that tells the store's files from the user's. File access goes through the
 * shared ConfigFileSystem and time through the injected clock.
 */
#include "transactional_file_store.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cerrno>

namespace {

using Read = ConfigFileSystem::Read;

// Counted per backed-up file, not per folder, and the backup just made is one of them.
constexpr int keptBackups = 5;

// Works on the path's text alone, so it also answers for a file that does not exist yet.
QString folderOf(const QString &path)
{
    return QFileInfo(path).path();
}

// isTemporaryName() spells this prefix out again in its pattern. Change both together, or
// leftovers are no longer recognised and stay on disk.
const QString temporaryPrefix = QStringLiteral(".tallowin-tmp-");

// The temporary lies in the target's own folder because a rename cannot cross file systems. The
// upper-casing matters too: QUuid prints lower-case digits, which isTemporaryName() does not
// accept.
QString temporaryPathIn(const QString &folder)
{
    return folder + QLatin1Char('/') + temporaryPrefix
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The store's own temporary names and nothing wider: its prefix and an upper-case UUID.
bool isTemporaryName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.tallowin-tmp-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                       "[0-9A-F]{12}$"));
    return pattern.match(name).hasMatch();
}

FileSystemError readError(const QString &path, const Read &read)
{
    return {QStringLiteral("read"), path, read.failureText()};
}

// Does the file hold what the plan saw? No file when none was seen, or the same text. A file
// that exists but cannot be read as text never matches: there is nothing to compare or keep.
bool holdsPlannedContent(const Read &read, const std::optional<QString> &before)
{
    // A missing file and an empty one are different: with `before` unset, a file that exists does
    // not match, even when it is empty.
    if (read.status == Read::Status::Missing)
        return !before.has_value();
    const auto text = read.text();
    return text && before && *text == *before;
}

// Refusals by permissions or by a read-only file system name the path, so the user can act on
// them; other errors carry the system's own text.
InstallerError removalError(int error, const QString &path)
{
    if (error == EACCES || error == EPERM || error == EROFS)
        return InstallerError::permissionDenied(path);
    return InstallerError::io(ConfigFileSystem::errorText(error));
}

// A backup's file name in parts, so that backups can be ordered by time and then by counter.
// Counter 1 stands for a name without a suffix.
struct BackupName
{
    QString name;
    QString stamp;
    int counter = 1;
};

// Accepts just backups of `fileName`. For "a.json", the name "a.json.bak-2026-12-16T03-44-54Z-2"
// gives that stamp and counter 2, while "a.json.bak-old" gives nothing.
std::optional<BackupName> backupName(const QString &name, const QString &fileName)
{
    // The counter has at most nine digits and no leading zero, so toInt() below cannot overflow.
    static const QRegularExpression stampPattern(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}T\\d{2}-\\d{2}-\\d{2}Z)(?:-([1-9]\\d{0,8}))?$"));
    const QString prefix = fileName + QStringLiteral(".bak-");
    if (!name.startsWith(prefix))
        return std::nullopt;
    const auto match = stampPattern.match(QStringView(name).mid(prefix.size()));
    if (!match.hasMatch())
        return std::nullopt;
    const QString counter = match.captured(2);
    return BackupName {name, match.captured(1), counter.isEmpty() ? 1 : counter.toInt()};
}

// A folder that cannot be listed counts as having no subfolders, which lets a sweep go on with the
// rest. Plain files are left out.
QStringList subfolders(const QString &folder, const ConfigFileSystem &fs)
{
    QStringList result;
    const auto names = fs.list(folder);
    if (!names)
        return result;
    QStringList sorted = *names;
    std::sort(sorted.begin(), sorted.end());
    for (const QString &name : sorted) {
        const QString path = folder + QLatin1Char('/') + name;
        if (fs.isFolder(path))
            result.append(path);
    }
    return result;
}

} // namespace

TransactionalFileStore::TransactionalFileStore(std::shared_ptr<const ConfigFileSystem> fs, Now now,
                                               std::shared_ptr<CreatedFiles> created)
    : m_fs(std::move(fs))
    , m_now(std::move(now))
    , m_created(std::move(created))
{ }

bool TransactionalFileStore::isStoreFileName(const QString &name)
{
    if (isTemporaryName(name))
        return true;
    // The last marker is the one that counts, since the backed-up file may have ".bak-" in its own
    // name. The marker must not be at position 0: a backup needs a file name in front of it.
    const qsizetype marker = name.lastIndexOf(QStringLiteral(".bak-"));
    return marker > 0 && backupName(name, name.left(marker)).has_value();
}

// UTC and fixed-width fields make the text order of stamps their time order, which pruneBackups()
// relies on.
QString TransactionalFileStore::backupStamp(const QDateTime &at)
{
    QString stamp = at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    stamp.replace(QLatin1Char('.'), QLatin1Char('-'));
    return stamp;
}

// An unset result means success. A failure before the swap leaves the target as it was, though a
// backup may already have been made.
std::optional<InstallerFailure> TransactionalFileStore::apply(const ConfigChange &change) const
{
    const QString &path = change.path;
    if (!isValidConfigContent(path, change.after))
        return InstallerError::validationFailed(path);

    // A linked file is written where the link points; the link stays a link.
    const QString target = m_fs->resolveLinks(path);
    const Read found = m_fs->read(target);
    // Tested before the comparison, which would otherwise report an unreadable file as someone's
    // edit and lose the real reason.
    if (found.status == Read::Status::Failed)
        return readError(path, found);
    if (!holdsPlannedContent(found, change.before))
        return InstallerError::concurrentEdit(path);
    // Settled once, from the first read. It selects the swap used below, and each swap detects the
    // opposite case itself: a target that vanished or one that appeared.
    const bool replacing = found.status == Read::Status::Ok;

    const QString folder = folderOf(target);
    if (m_fs->makeFolders(folder) != 0)
        return InstallerError::permissionDenied(folder);
    removeLeftoverTemporaries(folder);

    if (replacing) {
        // Made from `path`, not from the resolved target, so the backup lies beside the link,
        // where the later sweep by managed path looks for it.
        const auto made = backup(path);
        if (!made)
            return made.failure();
    }

    // The new content takes the target's permissions and owner before it is swapped in: these
    // files can hold other servers' keys.
    const auto status = replacing ? m_fs->status(target) : std::nullopt;
    const QString temporary = temporaryPathIn(folder);
    const mode_t mode = status ? status->mode : ConfigFileSystem::defaultFileMode();
    // A failed write removes its own file; the name was never anyone else's.
    if (m_fs->writeNew(temporary, change.after.toUtf8(), mode, status) != 0)
        return InstallerError::permissionDenied(temporary);
    // From here on the temporary exists, so a failure up to the end of the swap has to pass
    // through here or the file stays behind.
    const auto abandon = [&](InstallerError error) -> std::optional<InstallerFailure> {
        m_fs->remove(temporary);
        return error;
    };

    // The tools rewrite their files on their own: look again right before the swap.
    if (!holdsPlannedContent(m_fs->read(target), change.before))
        return abandon(InstallerError::concurrentEdit(path));
    const InstallerError replaceFailed
        = InstallerError::io(QStringLiteral("atomic replace failed for ") + path);

    if (replacing) {
        // An exchange trades the two names in one step, so the old content survives under the
        // temporary name and can still be checked. A plain rename would discard it unseen.
        const int exchanged = m_fs->exchange(temporary, target);
        if (exchanged == EINVAL || exchanged == ENOSYS || exchanged == EOPNOTSUPP) {
            // No atomic exchange on this file system: a plain rename, after the check above.
            if (m_fs->move(temporary, target) != 0)
                return abandon(replaceFailed);
        } else if (exchanged == ENOENT) {
            // One of the two names is gone, as when the target was deleted after the check.
            // Nothing was swapped.
            return abandon(InstallerError::concurrentEdit(path));
        } else if (exchanged != 0) {
            return abandon(replaceFailed);
        } else if (!holdsPlannedContent(m_fs->read(temporary), change.before)) {
            // What came out is someone's write that landed after the check: put it back.
            m_fs->exchange(temporary, target);
            return abandon(InstallerError::concurrentEdit(path));
        } else {
            // The temporary now holds the old content, which matched the plan, so it can go.
            m_fs->remove(temporary);
        }
    } else {
        // No file was there when the plan was checked. A plain rename would overwrite one created
        // since; this call reports EEXIST instead.
        const int moved = m_fs->moveNoReplace(temporary, target);
        if (moved == EEXIST)
            return abandon(InstallerError::concurrentEdit(path));
        if (moved != 0)
            return abandon(replaceFailed);
    }

    // A different read-back is someone's newer write: it stays.
    const Read written = m_fs->read(target);
    if (written.status == Read::Status::Failed)
        return InstallerError::verificationFailed(path);
    if (written.text() != std::optional<QString>(change.after))
        return InstallerError::concurrentEdit(path);
    // Noted only after the read-back matched, and only for a file that did not exist before; a
    // replaced file still belongs to its tool.
    if (!replacing)
        m_created->note(path);
    return std::nullopt;
}

// `before` is a plain string here, so a missing file cannot match and is reported as a concurrent
// edit. Links are not resolved, unlike in apply().
std::optional<InstallerFailure> TransactionalFileStore::removeUnchanged(const QString &path,
                                                                        const QString &before) const
{
    if (!holdsPlannedContent(m_fs->read(path), before))
        return InstallerError::concurrentEdit(path);
    // Take the entry out of place first, then look at what was taken: a write that landed after
    // the check goes back.
    const QString temporary = temporaryPathIn(folderOf(path));
    const int taken = m_fs->moveNoReplace(path, temporary);
    if (taken == ENOENT)
        return InstallerError::concurrentEdit(path);
    if (taken != 0)
        return removalError(taken, path);
    const auto putBack = [&] {
        // A file made at the path meanwhile is newer still; the one taken out then goes.
        if (m_fs->moveNoReplace(temporary, path) != 0)
            m_fs->remove(temporary);
    };
    if (!holdsPlannedContent(m_fs->read(temporary), before)) {
        putBack();
        return InstallerError::concurrentEdit(path);
    }
    // A non-zero result is the error number. The file goes back to its place first, so a refused
    // removal does not leave it under the temporary name.
    if (const int removed = m_fs->remove(temporary)) {
        putBack();
        return removalError(removed, path);
    }
    return std::nullopt;
}

// Success with an unset name means there was nothing to back up, which callers must tell apart
// from a failure.
InstallerResult<std::optional<QString>> TransactionalFileStore::backup(const QString &path) const
{
    const Read found = m_fs->read(path);
    if (found.status == Read::Status::Missing)
        return std::optional<QString>();
    if (found.status == Read::Status::Failed)
        return FileSystemError {QStringLiteral("back up"), path, found.failureText()};
    const auto status = m_fs->status(path);
    // With the permissions unknown, the copy is readable by its owner alone, as the content may
    // hold keys.
    const mode_t mode = status ? status->mode : 0600;
    const QString base = path + QStringLiteral(".bak-") + backupStamp(m_now());
    // Exclusive creation: an existing backup is never replaced, even one made this second.
    for (int counter = 1; counter < 10000; ++counter) {
        const QString name
            = counter == 1 ? base : base + QLatin1Char('-') + QString::number(counter);
        // Writes the raw bytes, not decoded text, so the backup is exact whatever the encoding.
        const int error = m_fs->writeNew(name, found.bytes, mode, status);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return FileSystemError {QStringLiteral("back up"), path,
                                    ConfigFileSystem::errorText(error)};
        // Runs only after the copy is written, so a failed backup costs no older one.
        pruneBackups(path, *m_fs);
        return std::optional<QString>(name);
    }
    return FileSystemError {QStringLiteral("back up"), path, ConfigFileSystem::errorText(EEXIST)};
}

void TransactionalFileStore::removeLeftoverTemporaries(const QString &folder) const
{
    const auto names = m_fs->list(folder);
    if (!names)
        return;
    // With the clock at 12:00:00, only temporaries last modified before 11:59:00 go; a younger one
    // may belong to an apply still running.
    const QDateTime before = m_now().addMSecs(-leftoverAge.count());
    for (const QString &name : *names) {
        if (!isTemporaryName(name))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        const auto status = m_fs->status(path);
        // An invalid time sorts before every valid one in Qt, so without the validity test a file
        // of unknown age would be deleted as old.
        if (status && status->modified.isValid() && status->modified < before)
            m_fs->remove(path);
    }
}

void pruneBackups(const QString &path, const ConfigFileSystem &fs)
{
    const QFileInfo file(path);
    const auto names = fs.list(file.path());
    if (!names)
        return;
    QList<BackupName> backups;
    for (const QString &name : *names) {
        if (const auto parsed = backupName(name, file.fileName()))
            backups.append(*parsed);
    }
    if (backups.size() <= keptBackups)
        return;
    std::sort(backups.begin(), backups.end(), [](const BackupName &a, const BackupName &b) {
        // Counters compare as numbers: as text, "-10" would sort before "-2" and the wrong backup
        // would go.
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.counter < b.counter;
    });
    // Oldest first: with seven backups, indexes 0 and 1 are removed and five remain.
    for (qsizetype i = 0; i < backups.size() - keptBackups; ++i)
        fs.remove(file.path() + QLatin1Char('/') + backups[i].name);
}

const QStringList &homeManagedFiles()
{
    static const QStringList files = {
        QStringLiteral(".claude.json"),
        QStringLiteral(".config/Claude/claude_desktop_config.json"),
        QStringLiteral(".codex/version.json"),
    };
    return files;
}

// Joined to each root by pruneAllBackups(). A file not listed here is thinned only when a new
// backup of it is made.
const QStringList &projectManagedFiles()
{
    static const QStringList files = {
        QStringLiteral(".mcp.json"),
        QStringLiteral(".claude/settings.local.json"),
        QStringLiteral(".claude/skills/twx/SKILL.md"),
        QStringLiteral(".claude/skills/tallowin/SKILL.md"),
        QStringLiteral(".cursor/mcp.json"),
        QStringLiteral(".cursor/hooks.json"),
        QStringLiteral(".cursor/rules/tallowin.mdc"),
        QStringLiteral(".cursor/commands/twx.md"),
        QStringLiteral(".cursor/commands/tallowin.md"),
        QStringLiteral(".codex/hooks.json"),
        QStringLiteral(".codex/config.toml"),
        QStringLiteral(".codex/skills/twx/SKILL.md"),
        QStringLiteral(".codex/skills/tallowin/SKILL.md"),
    };
    return files;
}

QStringList managedProjectRoots(const QString &home, const QString &workspacesFolder,
                                const ConfigFileSystem &fs)
{
    // Home counts as a project root as well, so project files kept directly under it are swept
    // too.
    QStringList roots {home};
    for (const QString &workspace : subfolders(workspacesFolder, fs)) {
        roots.append(workspace);
        roots.append(subfolders(workspace, fs));
    }
    return roots;
}

void pruneAllBackups(const QString &home, const QString &workspacesFolder,
                     const ConfigFileSystem &fs)
{
    for (const QString &file : homeManagedFiles())
        pruneBackups(home + QLatin1Char('/') + file, fs);
    for (const QString &root : managedProjectRoots(home, workspacesFolder, fs)) {
        for (const QString &file : projectManagedFiles())
            pruneBackups(root + QLatin1Char('/') + file, fs);
    }
}
