/*
 * Keeps a table of what the program leaves outside its data folder, and walks it to remove each
 * entry or to record why it stays. A row pairs a rule with a function that lists the paths
 * present, and the places are passed in, so the table itself holds no paths.
 * takeBackOutsideEntries() gives back log lines and the first failure, while
 * outsideEntriesLeftSentence() words the rows that stay for the reset screen. The coding tools'
 * own files are only checked here, not deleted.
 */
#include "outside_entries.h"

#include "app/reset/live_factory_reset.h"
#include "foundation/app_paths.h"
#include "installers/transactional_file_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// The tools' files the installers write, under the home folder.
QStringList toolFiles(const QString &home)
{
    QStringList files;
    // The files meant for a project are looked up under the home folder as well, since both lists
    // hold relative paths.
    for (const QStringList *list : {&homeManagedFiles(), &projectManagedFiles()})
        for (const QString &relative : *list)
            files.append(QDir(home).filePath(relative));
    return files;
}

// A tool's file that names this program: its server, hook, skill marker or an approval of one
// of its agents' folders. Read only as a regular file of bounded size.
bool namesThisProgram(const QString &path)
{
    // 4 MiB, or 4194304 bytes. A file of exactly that size is still read; one byte more and it
    // counts as not naming the program.
    constexpr qint64 mostRead = 4 * 1024 * 1024;
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() > mostRead)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Lowering the case first makes the search ignore capitals. The limit is passed again so that
    // a file that grew since the size test is not read without bound.
    return file.read(mostRead).toLower().contains("tallowin");
}

QStringList toolEntriesPresent(const OutsidePlaces &places)
{
    QStringList present;
    for (const QString &path : toolFiles(places.home)) {
        if (namesThisProgram(path))
            present.append(path);
    }
    return present;
}

QStringList toolBackupsPresent(const OutsidePlaces &places)
{
    QStringList present;
    for (const QString &path : toolFiles(places.home)) {
        const QFileInfo target(path);
        // For a file called settings.json this looks for settings.json.bak-* in the same folder.
        const QString prefix = target.fileName() + QStringLiteral(".bak-");
        const QDir folder = target.dir();
        if (!folder.exists())
            continue;
        for (const QString &name : folder.entryList({prefix + QLatin1Char('*')},
                                                    QDir::Files | QDir::Hidden | QDir::System)) {
            // The wildcard accepts anything after the prefix, so the file store's own test decides
            // whether the name is one it gives. A match that fails it is not listed and therefore
            // not deleted.
            if (TransactionalFileStore::isStoreFileName(name))
                present.append(folder.filePath(name));
        }
    }
    return present;
}

QStringList existing(const QStringList &paths)
{
    QStringList present;
    for (const QString &path : paths) {
        // A link whose target is missing does not exist for QFileInfo, yet it is still an entry to
        // remove, hence the second test. Paths that name nothing are dropped, so they never reach
        // the removal.
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            present.append(path);
    }
    return present;
}

// For rows with no paths to delete in this walk: those that stay, and the keyring and the
// settings, which have steps of their own.
QStringList nothingHere(const OutsidePlaces &)
{
    return {};
}

} // namespace

OutsidePlaces OutsidePlaces::standard(const QString &loginItem)
{
    OutsidePlaces places;
    places.home = QDir::homePath();
    places.loginItem = loginItem;
    // This location is the application's own, so the whole folder may go. The generic one below is
    // shared with other programs, so only the subfolder is listed.
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!caches.isEmpty())
        places.cacheFolders.append(caches);
    const QString shared = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Qt answers an empty string when it cannot determine a location. Without the test, the joined
    // path would start at the root of the file system.
    if (!shared.isEmpty())
        places.cacheFolders.append(shared + QStringLiteral("/Tallowin/hub"));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        places.runtimeScratch = runtime + QStringLiteral("/tallowin");
    places.workspacesFolder = AppPaths::applicationSupportPath() + QStringLiteral("/workspaces");
    return places;
}

const QList<OutsideRow> &outsideEntries()
{
    using enum OutsideReset;
    // Built once, on first use. The order of the rows is the order of the log lines and of the
    // names in the sentence on the screen, and it decides which failure counts as the first.
    static const QList<OutsideRow> rows {
        {OutsideEntry::LoginItem,
         QStringLiteral("the login item"),
         Removes,
         {},
         [](const OutsidePlaces &places) { return existing({places.loginItem}); }},
        {OutsideEntry::ToolEntries, QStringLiteral("Tallowin's MCP setup in the coding tools"),
         RemovesWithTheTools, QStringLiteral("you chose to keep it"), &toolEntriesPresent},
        {OutsideEntry::ToolBackups, QStringLiteral("the backups of the coding tools' files"),
         RemovesWithTheTools, QStringLiteral("they go with the setup they were made for"),
         &toolBackupsPresent},
        {OutsideEntry::Caches,
         QStringLiteral("the caches"),
         Removes,
         {},
         [](const OutsidePlaces &places) { return existing(places.cacheFolders); }},
        {OutsideEntry::RuntimeScratch,
         QStringLiteral("the scratch folders"),
         Removes,
         {},
         [](const OutsidePlaces &places) {
             return places.runtimeScratch ? existing({*places.runtimeScratch}) : QStringList();
         }},
        {OutsideEntry::Keyring, QStringLiteral("the keyring items"), Removes, {}, &nothingHere},
        {OutsideEntry::Settings, QStringLiteral("the settings"), Removes, {}, &nothingHere},
        {OutsideEntry::LauncherEntry, QStringLiteral("the app's launcher entry"), Leaves,
         QStringLiteral("it belongs to the installation, which the app starts again from"),
         &nothingHere},
        {OutsideEntry::InstalledTools, QStringLiteral("the coding tools you installed"), Leaves,
         QStringLiteral("they are programs of your own, used outside Tallowin too"), &nothingHere},
        {OutsideEntry::ToolHistories, QStringLiteral("the tools' own session histories"), Leaves,
         QStringLiteral("each tool keeps them as its own records"), &nothingHere},
    };
    return rows;
}

OutsideTakeBack takeBackOutsideEntries(const OutsidePlaces &places, bool toolsDisconnected)
{
    OutsideTakeBack done;
    for (const OutsideRow &row : outsideEntries()) {
        // The tools' rows are taken only if the disconnect step ran. Otherwise the backups, for
        // example, are logged as left with the reason that they go with the setup they were made
        // for.
        const bool takes = row.reset == OutsideReset::Removes
            || (row.reset == OutsideReset::RemovesWithTheTools && toolsDisconnected);
        if (!takes) {
            done.lines.append(QStringLiteral("left ") + row.name + QStringLiteral(": ") + row.why);
            continue;
        }
        // The disconnect step took the tools' entries out of files that are the tools' own:
        // what names this program still is left, and said.
        const bool removesFiles = row.entry != OutsideEntry::ToolEntries;
        QStringList stayed;
        // For the tools' entries the path itself stands in as the failure, so each file still
        // listed lands in `stayed` without being touched. For other rows the path is removed, and
        // only a real failure gets that far.
        for (const QString &path : row.present(places)) {
            const std::optional<QString> failure
                = removesFiles ? removeDataFolder(path) : std::optional<QString>(path);
            if (!failure)
                continue;
            stayed.append(QDir::toNativeSeparators(path));
            if (removesFiles && !done.failure)
                done.failure = failure;
        }
        // A row with nothing present also counts as removed, so this line tells that nothing is
        // left, not that something was deleted.
        if (stayed.isEmpty())
            done.lines.append(QStringLiteral("removed ") + row.name);
        else
            done.lines.append(QStringLiteral("left ") + row.name + QStringLiteral(" in ")
                              + stayed.join(QStringLiteral(", ")));
        // The failure names only the first file, while the log line above lists them all. It gives
        // way to a failure recorded by an earlier row.
        if (!removesFiles && !stayed.isEmpty() && !done.failure)
            done.failure = QStringLiteral("%1 still names Tallowin").arg(stayed.first());
    }
    return done;
}

QString outsideEntriesLeftSentence()
{
    QStringList left;
    for (const OutsideRow &row : outsideEntries()) {
        if (row.reset == OutsideReset::Leaves)
            left.append(row.name);
    }
    // takeLast() needs a list that is not empty, so a table with no row that stays gives an empty
    // sentence instead.
    if (left.isEmpty())
        return {};
    const QString last = left.takeLast();
    // Names A, B and C become "Leaves A, B and C", and a single name stands alone without commas
    // or "and".
    return QStringLiteral("Leaves ")
        + (left.isEmpty() ? last : left.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last)
        + QStringLiteral(": they are not Tallowin's local data.");
}
