// The transactional file store on real files: checks, backups and their pruning, permissions,
// links, removals and the sweep.
#include "installer_test_support.h"
#include "installers/transactional_file_store.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// The file's own namespace: test programs compile several files as one unit.
namespace transactional_file_store_test {

using namespace InstallerTests;

namespace {

// Backup names carry this UTC time with dashes for the colons, so the expected names below end in
// .bak-2026-12-16T03-44-54Z or a few seconds later. Changing it means changing those literals too.
const QDateTime start(QDate(2026, 12, 16), QTime(3, 44, 54), Qt::UTC);

// Fixture that runs the store on the real file system under the test home, with a clock the test
// controls. A test moves time by assigning to now, which lets it predict backup names and the age
// of temporaries.
class StoreTest : public testing::Test
{
protected:
    QString home = TestSupport::testHome();
    QDateTime now = start;
    // The clock lambda captures this and reads now at call time, so a later change to now is seen
    // by the store. A copy of the value would freeze every stamp at the start time.
    TransactionalFileStore store {std::make_shared<PosixFileSystem>(), [this] { return now; }};

    QString path(const QString &relative) const { return home + QLatin1Char('/') + relative; }

    // Plans one edit. The before text is what the file must still hold, and std::nullopt means
    // that no file may be there. An empty describe() of the result means success.
    std::optional<InstallerFailure> apply(const QString &file, std::optional<QString> before,
                                          const QString &after)
    {
        return store.apply({file, std::move(before), after, QStringLiteral("test")});
    }

    // Keeps the permission and special bits and masks off the file type, so the result compares
    // directly with 0600. It follows links, and a path that can't be examined gives 0 because info
    // starts zeroed.
    static mode_t modeOf(const QString &file)
    {
        struct stat info
        {
        };
        ::stat(QFile::encodeName(file).constData(), &info);
        return info.st_mode & 07777;
    }
};

} // namespace

// Neither p nor p/.claude exists beforehand. The folder listing must hold the one new name, which
// rules out a leftover temporary as well as a backup.
TEST_F(StoreTest, CreatesANewFileAndItsFoldersWithoutABackup)
{
    const QString file = path(QStringLiteral("p/.claude/settings.local.json"));
    EXPECT_EQ(describe(apply(file, std::nullopt, QStringLiteral("{}\n"))), QString());
    EXPECT_EQ(readBytes(file), QByteArray("{}\n"));
    EXPECT_EQ(namesIn(QFileInfo(file).path()), QStringList {QStringLiteral("settings.local.json")});
    EXPECT_EQ(modeOf(file), ConfigFileSystem::defaultFileMode());
}

TEST_F(StoreTest, NotesTheFilesItCreatesAndNotThoseItReplacesOrFailsToWrite)
{
    const QString record = path(QStringLiteral("data/created-tool-files"));
    auto created = std::make_shared<CreatedFiles>(record);
    // A second store with the same clock, given the optional record of created files. The test
    // keeps its own pointer to that record, so it can ask it directly after the applies.
    const TransactionalFileStore noting(
        std::make_shared<PosixFileSystem>(), [this] { return now; }, created);
    const QString made = path(QStringLiteral(".codex/skills/twx/SKILL.md"));
    const QString edited = path(QStringLiteral(".codex/config.toml"));
    const QString refused = path(QStringLiteral(".codex/hooks.json"));
    writeBytes(edited, "[a]\n");
    writeBytes(refused, "{}");
    EXPECT_EQ(describe(noting.apply({made, std::nullopt, "# twx\n", "skill"})), QString());
    EXPECT_EQ(describe(noting.apply({edited, "[a]\n", "[a]\n[b]\n", "config"})), QString());
    // The plan says no file exists while hooks.json holds "{}", so the apply fails. The path must
    // then stay out of the record, or a file the user made would count as one of the store's
    // creations.
    EXPECT_FALSE(describe(noting.apply({refused, std::nullopt, "{\"a\": 1}", "hooks"})).isEmpty());
    EXPECT_TRUE(created->contains(made));
    EXPECT_FALSE(created->contains(edited));
    EXPECT_FALSE(created->contains(refused));
    // Kept in its file: another run reads it back.
    EXPECT_TRUE(CreatedFiles(record).contains(made));
    // Built from the same record path, this object knows just what was saved to disk, so the
    // replaced file must be missing there as well.
    EXPECT_FALSE(CreatedFiles(record).contains(edited));
    // A backup name is recognised by its full time stamp with an optional counter such as -3. A
    // .bak- ending with other words, or the plain configuration file, is not the store's.
    EXPECT_TRUE(TransactionalFileStore::isStoreFileName("config.toml.bak-2026-12-16T03-44-54Z"));
    EXPECT_TRUE(TransactionalFileStore::isStoreFileName("config.toml.bak-2026-12-16T03-44-54Z-3"));
    EXPECT_FALSE(TransactionalFileStore::isStoreFileName("config.toml.bak-before-update"));
    EXPECT_FALSE(TransactionalFileStore::isStoreFileName("config.toml"));
}

TEST_F(StoreTest, ReplacesAFileThatStillHoldsThePlannedTextKeepingABackup)
{
    const QString file = path(QStringLiteral(".mcp.json"));
    writeBytes(file, "{\"a\":1}");
    EXPECT_EQ(describe(apply(file, QStringLiteral("{\"a\":1}"), QStringLiteral("{\"a\":2}\n"))),
              QString());
    EXPECT_EQ(readBytes(file), QByteArray("{\"a\":2}\n"));
    const QString backup = QStringLiteral(".mcp.json.bak-2026-12-16T03-44-54Z");
    // The dot at the end of the prefix leaves .mcp.json itself out of the listing, so one entry
    // means exactly one backup. That backup holds the old bytes.
    EXPECT_EQ(namesIn(home, QStringLiteral(".mcp.json.")), QStringList {backup});
    EXPECT_EQ(readBytes(path(backup)), QByteArray("{\"a\":1}"));
}

// Equal before and after texts are no shortcut: the apply still succeeds and still leaves one
// backup.
TEST_F(StoreTest, WritesEvenWhenTheTextIsUnchanged)
{
    const QString file = path(QStringLiteral("notes.md"));
    writeBytes(file, "same\n");
    EXPECT_EQ(describe(apply(file, QStringLiteral("same\n"), QStringLiteral("same\n"))), QString());
    EXPECT_EQ(namesIn(home, QStringLiteral("notes.md.bak-")).size(), 1);
}

// One refused apply: what is on disk, what the plan expected there, what it would write, and the
// kind of error that must result.
struct RefusalCase
{
    // Becomes part of the generated test's name, so it must be unique among the cases and hold
    // only letters, digits and underscores.
    const char *name;
    std::optional<QByteArray> onDisk; // none: no file
    // None means the plan expected no file at this path.
    std::optional<QString> before;
    QString after;
    InstallerError::Kind kind;
};

class StoreRefusal : public testing::TestWithParam<RefusalCase>
{
};

// Besides the error kind and the path it names, a refusal must leave the disk alone: the same
// bytes if a file was there, no file if none was, and neither a backup nor a temporary.
TEST_P(StoreRefusal, LeavesTheFileAsItWas)
{
    const RefusalCase &c = GetParam();
    const QString file = TestSupport::testHome() + QStringLiteral("/dir/config.json");
    if (c.onDisk)
        writeBytes(file, *c.onDisk);
    TransactionalFileStore store(std::make_shared<PosixFileSystem>(), [] { return start; });
    const auto failure = store.apply({file, c.before, c.after, {}});
    ASSERT_TRUE(failure);
    // std::get throws if the failure holds another alternative, so a different sort of failure
    // fails the test here too.
    EXPECT_EQ(std::get<InstallerError>(*failure).kind(), c.kind);
    EXPECT_EQ(std::get<InstallerError>(*failure).text(), file);
    EXPECT_EQ(exists(file), c.onDisk.has_value());
    if (c.onDisk) {
        EXPECT_EQ(readBytes(file), *c.onDisk);
    }
    EXPECT_EQ(namesIn(QFileInfo(file).path(), QStringLiteral("config.json.bak")), QStringList());
    EXPECT_EQ(namesIn(QFileInfo(file).path(), QStringLiteral(".tallowin-tmp-")), QStringList());
}

// Bytes such as 0xff can't occur in valid UTF-8, yet those cases expect a concurrent edit like any
// other mismatch with the plan. In the last case the disk matches the plan, which leaves the
// unfinished "{" as the one reason to refuse.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreRefusal,
    testing::Values(RefusalCase {"FileAppearedSincePlanning", QByteArray("{\"user\":1}"),
                                 std::nullopt, QStringLiteral("{}"),
                                 InstallerError::Kind::ConcurrentEdit},
                    RefusalCase {"FileVanishedSincePlanning", std::nullopt, QStringLiteral("{}"),
                                 QStringLiteral("{\"a\":1}"), InstallerError::Kind::ConcurrentEdit},
                    RefusalCase {"FileChangedSincePlanning", QByteArray("{\"a\":2}"),
                                 QStringLiteral("{\"a\":1}"), QStringLiteral("{\"a\":3}"),
                                 InstallerError::Kind::ConcurrentEdit},
                    RefusalCase {"FileIsNotTextAndNoneWasPlanned", QByteArray("{\"a\":\"\xff\"}"),
                                 std::nullopt, QStringLiteral("{}"),
                                 InstallerError::Kind::ConcurrentEdit},
                    RefusalCase {"FileIsNotTextThoughTextWasPlanned", QByteArray("\xfe\xff"),
                                 QStringLiteral("{}"), QStringLiteral("{}"),
                                 InstallerError::Kind::ConcurrentEdit},
                    RefusalCase {"NewContentIsNotJSON", QByteArray("{}"), QStringLiteral("{}"),
                                 QStringLiteral("{"), InstallerError::Kind::ValidationFailed}),
    [](const testing::TestParamInfo<RefusalCase> &info) { return info.param.name; });

// The parent of child.toml is a regular file, so the path can't be read or written. Blank content
// still yields a validation error, which shows that the content is judged first. With valid
// content the same path fails on permission, and the error names the blocking file plain, not the
// child.
TEST_F(StoreTest, ChecksNewContentBeforeLookingAtTheDisk)
{
    const QString underAFile = path(QStringLiteral("plain/child.toml"));
    writeBytes(path(QStringLiteral("plain")), "a file, not a folder");
    const auto failure = apply(underAFile, QStringLiteral("x"), QStringLiteral(" \n\n "));
    EXPECT_EQ(std::get<InstallerError>(*failure), InstallerError::validationFailed(underAFile));
    const auto blocked = apply(underAFile, std::nullopt, QStringLiteral("x = 1\n"));
    EXPECT_EQ(std::get<InstallerError>(*blocked),
              InstallerError::permissionDenied(path(QStringLiteral("plain"))));
}

TEST_F(StoreTest, KeepsTheFilesPermissionsInTheResultAndTheBackup)
{
    const QString file = path(QStringLiteral(".claude.json"));
    writeBytes(file, "{\"key\":\"secret\"}");
    // Narrows the file to 0600 before the apply. The backup holds the same private text as the
    // original, so it must not be readable by more users than the original was.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(describe(apply(file, QStringLiteral("{\"key\":\"secret\"}"), QStringLiteral("{}"))),
              QString());
    EXPECT_EQ(modeOf(file), mode_t(0600));
    EXPECT_EQ(modeOf(path(QStringLiteral(".claude.json.bak-2026-12-16T03-44-54Z"))), mode_t(0600));
}

// The new text must land in the link's target. Replacing the path itself would turn the link into
// a regular file and leave the target with the old text.
TEST_F(StoreTest, WritesThroughALinkWhichStaysALink)
{
    const QString target = path(QStringLiteral("dotfiles/mcp.json"));
    const QString link = path(QStringLiteral("project/.mcp.json"));
    writeBytes(target, "{}");
    // The link's folder has to exist before the link can be made. The relative target is resolved
    // from that folder, so ../dotfiles leads back to the home's dotfiles.
    QDir().mkpath(QFileInfo(link).path());
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/mcp.json"), link));
    ASSERT_EQ(describe(apply(link, QStringLiteral("{}"), QStringLiteral("{\"a\":1}"))), QString());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(target), QByteArray("{\"a\":1}"));
    // The backup is expected beside the link and under the link's name, although the bytes saved
    // are the target's.
    EXPECT_EQ(namesIn(path(QStringLiteral("project")), QStringLiteral(".mcp.json.bak-")).size(), 1);
    EXPECT_EQ(namesIn(path(QStringLiteral("dotfiles")), QStringLiteral(".tallowin-tmp-")),
              QStringList());
}

// The applies run at seconds 54 to 60, the last one being 03:45:00. Five backups may stay, so
// those of 54 and 55 go and 56 to 00 remain.
TEST_F(StoreTest, SevenAppliesKeepFiveBackupsAndTwoInOneSecondKeepBoth)
{
    const QString file = path(QStringLiteral(".claude.json"));
    // Two decoys that pruning .claude.json must neither delete nor count: one has no time stamp,
    // the other has a valid stamp but belongs to .claude.json.old.
    writeBytes(path(QStringLiteral(".claude.json.bak-before-update")), "the user's own copy");
    writeBytes(path(QStringLiteral(".claude.json.old.bak-2020-01-01T00-00-00Z")), "another file's");
    writeBytes(file, "{\"n\":0}");
    QString current = QStringLiteral("{\"n\":0}");
    for (int n = 1; n <= 7; ++n) {
        const QString next = QStringLiteral("{\"n\":%1}").arg(n);
        ASSERT_EQ(describe(apply(file, current, next)), QString());
        current = next;
        // Moves the clock one second after each apply, so each backup gets its own stamp. After
        // the loop it stands at 03:45:01, the stamp expected for again.toml below.
        now = now.addSecs(1);
    }
    // The 2 that begins the year keeps .bak-before-update out of this listing.
    const QStringList kept = namesIn(home, QStringLiteral(".claude.json.bak-2"));
    EXPECT_EQ(kept,
              QStringList({QStringLiteral(".claude.json.bak-2026-12-16T03-44-56Z"),
                           QStringLiteral(".claude.json.bak-2026-12-16T03-44-57Z"),
                           QStringLiteral(".claude.json.bak-2026-12-16T03-44-58Z"),
                           QStringLiteral(".claude.json.bak-2026-12-16T03-44-59Z"),
                           QStringLiteral(".claude.json.bak-2026-12-16T03-45-00Z")}));
    EXPECT_TRUE(exists(path(QStringLiteral(".claude.json.bak-before-update"))));
    EXPECT_TRUE(exists(path(QStringLiteral(".claude.json.old.bak-2020-01-01T00-00-00Z"))));

    // Two within one second: the first backup, holding the older text, stays.
    const QString second = path(QStringLiteral("again.toml"));
    writeBytes(second, "a = 1\n");
    ASSERT_EQ(describe(apply(second, QStringLiteral("a = 1\n"), QStringLiteral("a = 2\n"))),
              QString());
    ASSERT_EQ(describe(apply(second, QStringLiteral("a = 2\n"), QStringLiteral("a = 3\n"))),
              QString());
    const QStringList both = namesIn(home, QStringLiteral("again.toml.bak-"));
    // The second backup in the same second gets the counter -2 instead of overwriting the first.
    // In that way both earlier texts, a = 1 and a = 2, can still be recovered.
    ASSERT_EQ(both,
              QStringList({QStringLiteral("again.toml.bak-2026-12-16T03-45-01Z"),
                           QStringLiteral("again.toml.bak-2026-12-16T03-45-01Z-2")}));
    EXPECT_EQ(readBytes(path(both[0])), QByteArray("a = 1\n"));
    EXPECT_EQ(readBytes(path(both[1])), QByteArray("a = 2\n"));
}

// Six backups share one second, one more than the five kept. The name without a counter is the
// oldest and goes, while -2 to -11 stay. The expected list is in text order, which puts -10 before
// -2, unlike the order of age.
TEST_F(StoreTest, PruningOrdersCountersWithinASecondByNumber)
{
    const QString file = path(QStringLiteral("f.json"));
    writeBytes(file, "{}");
    for (const char *suffix : {"", "-2", "-3", "-9", "-10", "-11"})
        writeBytes(file + QStringLiteral(".bak-2026-12-16T03-44-54Z") + QLatin1String(suffix),
                   "{}");
    pruneBackups(file, PosixFileSystem());
    EXPECT_EQ(namesIn(home, QStringLiteral("f.json.bak-")),
              QStringList({QStringLiteral("f.json.bak-2026-12-16T03-44-54Z-10"),
                           QStringLiteral("f.json.bak-2026-12-16T03-44-54Z-11"),
                           QStringLiteral("f.json.bak-2026-12-16T03-44-54Z-2"),
                           QStringLiteral("f.json.bak-2026-12-16T03-44-54Z-3"),
                           QStringLiteral("f.json.bak-2026-12-16T03-44-54Z-9")}));
}

// The planned text must match to the last byte: a missing final newline is enough to refuse and
// keep the file. A successful removal leaves no backup in the folder.
TEST_F(StoreTest, RemovesAFileOnlyWhileItHoldsThePlannedText)
{
    const QString file = path(QStringLiteral("skills/twx/SKILL.md"));
    writeBytes(file, "<!-- tallowin-mode -->\nbody\n");
    const auto changed
        = store.removeUnchanged(file, QStringLiteral("<!-- tallowin-mode -->\nbody"));
    EXPECT_EQ(std::get<InstallerError>(*changed), InstallerError::concurrentEdit(file));
    EXPECT_TRUE(exists(file));
    EXPECT_EQ(
        describe(store.removeUnchanged(file, QStringLiteral("<!-- tallowin-mode -->\nbody\n"))),
        QString());
    EXPECT_FALSE(exists(file));
    EXPECT_EQ(namesIn(QFileInfo(file).path()), QStringList());
    // Removing a file that is already gone is not a silent success; it reports the same concurrent
    // edit as a changed file.
    const auto gone = store.removeUnchanged(file, QStringLiteral("x"));
    EXPECT_EQ(std::get<InstallerError>(*gone), InstallerError::concurrentEdit(file));
}

TEST_F(StoreTest, TheSweepThinsHomeAndManagedProjectFiles)
{
    const QString workspaces = path(QStringLiteral(".local/share/Tallowin/workspaces"));
    // Places the sweep must reach: known files under the home, a workspace folder, a direct
    // subfolder of one, and a workspace whose name starts with a dot.
    const QStringList files = {
        path(QStringLiteral(".claude.json")),
        path(QStringLiteral(".config/Claude/claude_desktop_config.json")),
        path(QStringLiteral(".codex/config.toml")),
        workspaces + QStringLiteral("/ws_1/.mcp.json"),
        workspaces + QStringLiteral("/ws_1/room-a/.cursor/hooks.json"),
        workspaces + QStringLiteral("/.hidden/.codex/skills/twx/SKILL.md"),
    };
    // Lies one level below room-a, deeper than the sweep goes, so its seven backups must all
    // survive, as must those under src/app in the home.
    const QString deep = workspaces + QStringLiteral("/ws_1/room-a/deeper/.mcp.json");
    const QString homeSubfolder = path(QStringLiteral("src/app/.mcp.json"));
    for (const QString &file : files + QStringList {deep, homeSubfolder}) {
        // Writes backups for seconds 00 to 06 but not the configuration files themselves, so the
        // sweep has to thin backups whose original doesn't exist.
        for (int second = 0; second < 7; ++second)
            writeBytes(file + QStringLiteral(".bak-2026-12-16T03-44-0%1Z").arg(second), "x");
    }
    pruneAllBackups(home, workspaces, PosixFileSystem());
    for (const QString &file : files) {
        const QFileInfo info(file);
        EXPECT_EQ(namesIn(info.path(), info.fileName() + QStringLiteral(".bak-")).size(), 5)
            << qPrintable(file);
    }
    // Only the workspaces' folders and their own subfolders are walked, never the home's.
    for (const QString &file : {deep, homeSubfolder}) {
        const QFileInfo info(file);
        EXPECT_EQ(namesIn(info.path(), info.fileName() + QStringLiteral(".bak-")).size(), 7);
    }
    // A missing workspaces folder is no error: the home is then the single root.
    EXPECT_EQ(managedProjectRoots(home, path(QStringLiteral("absent")), PosixFileSystem()),
              QStringList {home});
}

// A configuration path holding no regular file of a sane size is refused at once, naming the
// path: nothing blocks on a FIFO, reads an endless device or takes in a huge file.
struct UnreadableCase
{
    const char *name;
    // Puts the unreadable thing at the given path, whose parent folder already exists.
    std::function<void(const QString &)> make;
};

// GoogleTest finds this by the argument's type and shows the case's name instead of a dump of the
// struct's raw bytes.
void PrintTo(const UnreadableCase &c, std::ostream *out)
{
    *out << c.name;
}

class UnreadableConfigPath : public testing::TestWithParam<UnreadableCase>
{
};

// The same refusal is checked at three levels: the file system's read, an apply, and the JSON
// reader. The latter two must give the same message, built from the path and the reason that read
// reports.
TEST_P(UnreadableConfigPath, IsRefusedAtOnceWithAClearError)
{
    const QString folder = TestSupport::testHome() + QStringLiteral("/.codex");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/config.toml");
    GetParam().make(file);
    // Lets a reader that did block on a FIFO go, whatever the outcome.
    const auto unblock = qScopeGuard([&] {
        // Without O_NONBLOCK, opening a FIFO for writing would wait for a reader. With it the call
        // fails at once when there is none, hence the check before closing.
        const int writer = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    });
    // HugeFile is a regular file and is refused for its size; the other cases are refused for
    // their type. Renaming that case would make this pick the wrong reason.
    const bool large = QString(GetParam().name) == QLatin1String("HugeFile");
    const QString reason
        = large ? QStringLiteral("larger than 256 MiB") : QStringLiteral("not a regular file");

    const auto fs = std::make_shared<PosixFileSystem>();
    const ConfigFileSystem::Read read = fs->read(file);
    EXPECT_EQ(read.status, ConfigFileSystem::Read::Status::Failed);
    EXPECT_EQ(read.failureText(), reason);
    // A failed read hands over no bytes, not even part of the content.
    EXPECT_TRUE(read.bytes.isEmpty());

    const QString expected = QStringLiteral("Couldn't read %1: %2").arg(file, reason);
    TransactionalFileStore store(fs, [] { return start; });
    // The plan expects no file and something is there, yet the result is the read failure with its
    // reason, not a concurrent edit.
    EXPECT_EQ(describe(store.apply({file, std::nullopt, QStringLiteral("a = 1\n"), {}})), expected);
    // A successful read would become std::nullopt, which describes as an empty text and so fails
    // the comparison.
    EXPECT_EQ(describe(readJSONObject(file, *fs).ok()
                           ? std::nullopt
                           : std::optional<InstallerFailure>(readJSONObject(file, *fs).failure())),
              expected);
    EXPECT_EQ(namesIn(folder, QStringLiteral(".tallowin-tmp-")), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnreadableConfigPath,
    testing::Values(
        UnreadableCase {"Fifo",
                        [](const QString &file) {
                            // An assertion in a maker returns from the maker alone; the test is
                            // marked as failed but its body goes on.
                            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
                        }},
        UnreadableCase {"LinkToAnEndlessDevice",
                        [](const QString &file) { ASSERT_TRUE(QFile::link("/dev/zero", file)); }},
        UnreadableCase {"Folder", [](const QString &file) { ASSERT_TRUE(QDir().mkpath(file)); }},
        UnreadableCase {"HugeFile",
                        [](const QString &file) {
                            QFile huge(file);
                            ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
                            // One byte over the limit is the smallest size that must be refused.
                            // Growing the file by resize writes no data, so it needs hardly any
                            // disk space.
                            ASSERT_TRUE(huge.resize(ConfigFileSystem::maxReadBytes + 1)); // sparse
                        }}),
    [](const testing::TestParamInfo<UnreadableCase> &info) {
        return std::string(info.param.name);
    });

// What an apply killed mid-way left behind goes with the next apply in its folder: only the
// store's own temporary names, and only those no running apply can still be writing.
TEST_F(StoreTest, TheNextApplyRemovesTemporariesAKilledApplyLeft)
{
    const QString folder = path(QStringLiteral("p/.codex"));
    // Writes a file and then sets its modification time, in that order because writing would
    // refresh the time. Setting it needs an open handle. The ages are relative to start, which is
    // also what the fixture's clock returns.
    const auto place = [&](const QString &name, const QDateTime &modified) {
        const QString file = folder + QLatin1Char('/') + name;
        writeBytes(file, "left\n");
        QFile handle(file);
        EXPECT_TRUE(handle.open(QIODevice::ReadWrite));
        EXPECT_TRUE(handle.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    // The one file that must go: the store's prefix, an identifier in capital hex digits, and an
    // hour of age.
    const QString leftover = QStringLiteral(".tallowin-tmp-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    const QString writing = QStringLiteral(".tallowin-tmp-11111111-2222-3333-4444-555555555555");
    place(leftover, start.addSecs(-3600));
    place(writing, start.addSecs(-5)); // another apply's, still being written
    // Old enough to go, but what follows the prefix is no such identifier, so it stays.
    place(QStringLiteral(".tallowin-tmp-notes"), start.addSecs(-3600));
    // The same identifier as the leftover but in lower case, which doesn't count as the store's
    // own form. Matching without regard to case would delete it.
    place(QStringLiteral(".tallowin-tmp-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"),
          start.addSecs(-3600));
    place(QStringLiteral("notes.tmp"), start.addSecs(-3600));

    EXPECT_EQ(describe(apply(folder + QStringLiteral("/config.toml"), std::nullopt,
                             QStringLiteral("a = 1\n"))),
              QString());
    // Four of the five placed files remain beside the new config.toml. There is no backup, since
    // the apply created the file, and no temporary of its own.
    EXPECT_EQ(namesIn(folder),
              (QStringList {QStringLiteral(".tallowin-tmp-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"),
                            writing, QStringLiteral(".tallowin-tmp-notes"),
                            QStringLiteral("config.toml"), QStringLiteral("notes.tmp")}));
}

} // namespace transactional_file_store_test
