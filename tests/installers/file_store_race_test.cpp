// Another writer's change landing between any two of the store's file operations: through a
// file system double that hands control to "the user" before a chosen operation.
#include "installer_test_support.h"
#include "installers/installer_engine.h"
#include "installers/transactional_file_store.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace file_store_race_test {

using namespace InstallerTests;

namespace {

// The real file system, counting its operations by name and running `interrupt` before the
// chosen one; `refuse` makes named operations fail with an error number.
class InterleavingFileSystem final : public PosixFileSystem
{
public:
    // Mutable because the overridden operations are const, yet each one has to append here. The
    // entries are in call order, so the list size is also the index of the next operation.
    mutable QStringList operations;
    // Counted from 0, so 0 lands before the first operation and 11 before the twelfth. An index at
    // or beyond the number of operations a run takes lets the run finish undisturbed.
    std::optional<int> interruptBefore;
    std::function<void()> interrupt;
    // Maps an operation name to the error number it returns. It takes effect on read and on the
    // operations that go through run; status, resolveLinks and list are recorded but carry on
    // whatever is entered here.
    QHash<QString, int> refuse;
    // When set, only operations on this path are refused.
    std::optional<QString> refuseOnlyFor;

    Read read(const QString &path) const override
    {
        // A refused read reports EIO whatever number was entered in refuse. The qualified base
        // call reaches the real file; an unqualified one would come back to this override.
        return step(QStringLiteral("read"), path) ? PosixFileSystem::read(path)
                                                  : Read {Read::Status::Failed, {}, EIO};
    }
    std::optional<Status> status(const QString &path) const override
    {
        // The answer of step is dropped, so a status can be interrupted but not refused.
        step(QStringLiteral("status"), path);
        return PosixFileSystem::status(path);
    }
    QString resolveLinks(const QString &path) const override
    {
        step(QStringLiteral("resolveLinks"), path);
        return PosixFileSystem::resolveLinks(path);
    }
    int makeFolders(const QString &path) const override
    {
        // The real call is wrapped in a lambda so that run can record it first and, when it is
        // refused, return without touching the disk.
        return run(QStringLiteral("makeFolders"), path,
                   [&] { return PosixFileSystem::makeFolders(path); });
    }
    int writeNew(const QString &path, const QByteArray &bytes, mode_t mode,
                 const std::optional<Status> &owner) const override
    {
        return run(QStringLiteral("writeNew"), path,
                   [&] { return PosixFileSystem::writeNew(path, bytes, mode, owner); });
    }
    int exchange(const QString &first, const QString &second) const override
    {
        // Recorded, and matched against refuseOnlyFor, under the first path alone. The store
        // passes its temporary file first, so the log shows that name and not the file being
        // replaced.
        return run(QStringLiteral("exchange"), first,
                   [&] { return PosixFileSystem::exchange(first, second); });
    }
    int moveNoReplace(const QString &from, const QString &to) const override
    {
        return run(QStringLiteral("moveNoReplace"), from,
                   [&] { return PosixFileSystem::moveNoReplace(from, to); });
    }
    int move(const QString &from, const QString &to) const override
    {
        return run(QStringLiteral("move"), from, [&] { return PosixFileSystem::move(from, to); });
    }
    int remove(const QString &path) const override
    {
        return run(QStringLiteral("remove"), path, [&] { return PosixFileSystem::remove(path); });
    }
    std::optional<QStringList> list(const QString &folder) const override
    {
        step(QStringLiteral("list"), folder);
        return PosixFileSystem::list(folder);
    }

private:
    // Records the operation and lets the user in before it; false when a read is refused.
    bool step(const QString &name, const QString &path) const
    {
        // Runs before the append, while the size still equals the index of the operation about to
        // start. The append then moves the size past that index, so the interrupt fires once per
        // run.
        if (interruptBefore && *interruptBefore == operations.size() && interrupt)
            interrupt();
        // Names are cut to 14 characters, exactly the length of ".tallowin-tmp-" and
        // ".mcp.json.bak-". Whatever follows those prefixes is dropped, so logs of different runs
        // can be compared with fixed text.
        operations.append(name + QLatin1Char(' ') + QFileInfo(path).fileName().left(14));
        // True lets the operation go ahead: either its name is not refused, or the refusal is tied
        // to another path.
        return !refuse.contains(name) || (refuseOnlyFor && *refuseOnlyFor != path);
    }
    int run(const QString &name, const QString &path, const std::function<int()> &operation) const
    {
        // Returns the chosen error number in place of the operation's own result, with nothing
        // done on disk.
        if (!step(name, path))
            return refuse.value(name);
        return operation();
    }
};

// Two ways a write can land: into the file under its own name, or as a new file renamed over that
// name. After the second, the name leads to a different file than the one the store looked at
// before.
enum class UserWrite { InPlace, ByRename };

void userWrites(const QString &path, const QByteArray &bytes, UserWrite how)
{
    if (how == UserWrite::InPlace) {
        writeBytes(path, bytes);
        return;
    }
    // The swap file sits beside the target, so the rename stays within one file system. Its name
    // lacks the store's temporary prefix, so the checks for leftover files don't count it.
    const QString temporary = path + QStringLiteral(".editor-swap");
    writeBytes(temporary, bytes);
    ASSERT_TRUE(
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData())
        == 0);
}

// The three texts all differ, so comparing the file's bytes tells whose write came last: planned
// is what the store expects to find, wanted is what it writes, usersOwn is the competing edit.
const QByteArray planned = "{\"servers\":{}}\n";
const QByteArray wanted = "{\"servers\":{\"tallowin\":{}}}\n";
const QByteArray usersOwn = "{\"servers\":{},\"theirs\":true}\n";

struct ApplyRun
{
    // Empty when the apply succeeded.
    std::optional<InstallerFailure> failure;
    QStringList operations;
};

enum class Start { Existing, Missing };

// One apply of `wanted` over `planned` (or into no file), the user writing before the given
// operation.
ApplyRun applyWithUser(Start start, std::optional<int> before, UserWrite how)
{
    const QString folder = TestSupport::testHome() + QStringLiteral("/race");
    const QString path = folder + QStringLiteral("/.mcp.json");
    // A clean folder each run, so every run takes the same operations.
    QDir(folder).removeRecursively();
    if (start == Start::Existing)
        writeBytes(path, planned);
    // Shared with the store and kept here as well, because the operation log is read after the
    // apply.
    auto fs = std::make_shared<InterleavingFileSystem>();
    fs->interruptBefore = before;
    fs->interrupt = [&] { userWrites(path, usersOwn, how); };
    const TransactionalFileStore store(fs, [] { return QDateTime::currentDateTimeUtc(); });
    // No text means the plan expects that no file exists, which is a different promise from
    // expecting an empty one.
    const std::optional<QString> before_ = start == Start::Existing
        ? std::optional<QString>(QString::fromUtf8(planned))
        : std::nullopt;
    ApplyRun run;
    run.failure = store.apply({path, before_, QString::fromUtf8(wanted), {}});
    run.operations = fs->operations;
    // An interrupt that fired leaves more than `before` entries in the log, so this holds only
    // when it did not fire. With 15 operations and before 15, the write lands here, after the
    // apply has returned.
    if (before && *before >= run.operations.size())
        userWrites(path, usersOwn, how);
    return run;
}

struct RaceCase
{
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    Start start;
    UserWrite how;
};

class StoreRace : public testing::TestWithParam<RaceCase>
{
};

} // namespace

TEST(StoreProtocolTest, ReplacingTakesTheseOperationsInThisOrder)
{
    // The list compares in order. The read just before the exchange is the last recheck. The
    // exchange leaves the file's former content under the temporary name, so the read after it
    // shows a write that slipped in between: with before 11, the user's bytes turn up there. Only
    // then is the temporary file removed, and the final read catches a write made after the swap.
    EXPECT_EQ(
        applyWithUser(Start::Existing, std::nullopt, UserWrite::InPlace).operations,
        QStringList({QStringLiteral("resolveLinks .mcp.json"), QStringLiteral("read .mcp.json"),
                     QStringLiteral("makeFolders race"), QStringLiteral("list race"),
                     QStringLiteral("read .mcp.json"), QStringLiteral("status .mcp.json"),
                     QStringLiteral("writeNew .mcp.json.bak-"), QStringLiteral("list race"),
                     QStringLiteral("status .mcp.json"), QStringLiteral("writeNew .tallowin-tmp-"),
                     QStringLiteral("read .mcp.json"), QStringLiteral("exchange .tallowin-tmp-"),
                     QStringLiteral("read .tallowin-tmp-"), QStringLiteral("remove .tallowin-tmp-"),
                     QStringLiteral("read .mcp.json")}));
    // With no file to keep there is no backup and no exchange. The move that refuses to replace
    // takes its place, so a file that appeared after the recheck is not overwritten.
    EXPECT_EQ(
        applyWithUser(Start::Missing, std::nullopt, UserWrite::InPlace).operations,
        QStringList({QStringLiteral("resolveLinks .mcp.json"), QStringLiteral("read .mcp.json"),
                     QStringLiteral("makeFolders race"), QStringLiteral("list race"),
                     QStringLiteral("writeNew .tallowin-tmp-"), QStringLiteral("read .mcp.json"),
                     QStringLiteral("moveNoReplace .tallowin-tmp-"),
                     QStringLiteral("read .mcp.json")}));
}

// Before every operation up to and including the read-back, the user's write wins: the apply
// fails with concurrentEdit, their bytes are in the file and no temporary file is left. A write
// after the read-back simply comes later.
TEST_P(StoreRace, TheUsersWriteIsNeverLost)
{
    const RaceCase &c = GetParam();
    const QString folder = TestSupport::testHome() + QStringLiteral("/race");
    const QString path = folder + QStringLiteral("/.mcp.json");
    // An undisturbed run gives the number of operations, 15 when replacing and 8 when creating.
    // The loop includes the count itself, making 16 and 9 runs, the last with the write after the
    // apply.
    const int count = int(applyWithUser(c.start, std::nullopt, c.how).operations.size());
    for (int before = 0; before <= count; ++before) {
        const ApplyRun run = applyWithUser(c.start, before, c.how);
        // The operation at index `before` is the one the write preceded, since step logs it right
        // after the interrupt.
        SCOPED_TRACE(before < count ? "before " + run.operations.value(before).toStdString()
                                    : std::string("after the read-back"));
        SCOPED_TRACE(run.operations.join(QStringLiteral(", ")).toStdString());
        EXPECT_EQ(readBytes(path), usersOwn);
        EXPECT_EQ(namesIn(folder, QStringLiteral(".tallowin-tmp-")), QStringList());
        // An empty description stands for success, expected only for the write that comes after
        // the read-back.
        const QString expected
            = before < count ? InstallerError::concurrentEdit(path).description() : QString();
        EXPECT_EQ(describe(run.failure), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreRace,
    testing::Values(RaceCase {"ReplacingInPlace", Start::Existing, UserWrite::InPlace},
                    RaceCase {"ReplacingByRename", Start::Existing, UserWrite::ByRename},
                    RaceCase {"CreatingInPlace", Start::Missing, UserWrite::InPlace},
                    RaceCase {"CreatingByRename", Start::Missing, UserWrite::ByRename}),
    [](const testing::TestParamInfo<RaceCase> &info) { return info.param.name; });

TEST(StoreRaceTest, ARemovalNeverTakesAWriteThatLandedAfterItsCheck)
{
    const QString folder = TestSupport::testHome() + QStringLiteral("/race");
    const QString path = folder + QStringLiteral("/SKILL.md");
    const QByteArray ours = "<!-- tallowin-mode -->\nours\n";
    // An undisturbed removal takes four operations, so the indexes 0 to 3 cover the gap before
    // each of them.
    for (int before = 0; before < 4; ++before) {
        for (const UserWrite how : {UserWrite::InPlace, UserWrite::ByRename}) {
            // Written anew each turn, because the turn before left the user's bytes in the file.
            writeBytes(path, ours);
            auto fs = std::make_shared<InterleavingFileSystem>();
            fs->interruptBefore = before;
            fs->interrupt = [&] { userWrites(path, usersOwn, how); };
            const TransactionalFileStore store(fs, [] { return QDateTime::currentDateTimeUtc(); });
            const auto failure = store.removeUnchanged(path, QString::fromUtf8(ours));
            SCOPED_TRACE(fs->operations.join(QStringLiteral(", ")).toStdString());
            // A write before the first operation is seen by that check, and the removal stops
            // after one. Later writes let all four run.
            ASSERT_EQ(fs->operations.size(), before == 0 ? 1 : 4);
            // Once the planned file is out of place, a write makes a new file that stays.
            EXPECT_EQ(readBytes(path), usersOwn);
            // At index 1 the write lands after the check but before the file is taken away, so the
            // edit has to be noticed and put back. At 2 and 3 the planned file is already gone
            // from its name, and the removal succeeds beside the user's new file.
            EXPECT_EQ(describe(failure),
                      before < 2 ? InstallerError::concurrentEdit(path).description() : QString());
            EXPECT_EQ(namesIn(folder, QStringLiteral(".tallowin-tmp-")), QStringList());
        }
    }
}

TEST(StoreRaceTest, AFailedSwapLeavesTheFileAndNoTemporaryFile)
{
    const QString folder = TestSupport::testHome() + QStringLiteral("/race");
    const QString path = folder + QStringLiteral("/.mcp.json");
    writeBytes(path, planned);
    auto fs = std::make_shared<InterleavingFileSystem>();
    // EIO is a real failure of the swap, unlike the EINVAL of the next test, so the store must
    // give up and not try a plain rename.
    fs->refuse.insert(QStringLiteral("exchange"), EIO);
    const TransactionalFileStore store(fs, [] { return QDateTime::currentDateTimeUtc(); });
    const auto failure
        = store.apply({path, QString::fromUtf8(planned), QString::fromUtf8(wanted), {}});
    EXPECT_EQ(describe(failure), QStringLiteral("atomic replace failed for ") + path);
    EXPECT_EQ(readBytes(path), planned);
    EXPECT_EQ(namesIn(folder, QStringLiteral(".tallowin-tmp-")), QStringList());
    // The backup is written before the swap is tried, so it remains after the failure.
    EXPECT_EQ(namesIn(folder, QStringLiteral(".mcp.json.bak-")).size(), 1);
}

TEST(StoreRaceTest, WithoutAnAtomicExchangeAPlainRenameFollowsTheRecheck)
{
    const QString folder = TestSupport::testHome() + QStringLiteral("/race");
    const QString path = folder + QStringLiteral("/.mcp.json");
    writeBytes(path, planned);
    auto fs = std::make_shared<InterleavingFileSystem>();
    // EINVAL is what the system answers when the file system does not support the exchange, and it
    // sends the store to the plain move.
    fs->refuse.insert(QStringLiteral("exchange"), EINVAL);
    const TransactionalFileStore store(fs, [] { return QDateTime::currentDateTimeUtc(); });
    EXPECT_EQ(
        describe(store.apply({path, QString::fromUtf8(planned), QString::fromUtf8(wanted), {}})),
        QString());
    EXPECT_EQ(readBytes(path), wanted);
    // Entries are compared whole, so a "moveNoReplace" entry would not satisfy this.
    EXPECT_TRUE(fs->operations.contains(QStringLiteral("move .tallowin-tmp-")));
}

struct RefusedRemovalCase
{
    const char *name;
    const char *operation;
    int error;
    // Chooses the expected error: permissionDenied with the file's path for EACCES and EPERM, or
    // io with the system's error text for EIO.
    bool permission;
    // Needed when moveNoReplace is refused, because creating first.toml uses the same operation.
    // Its source there is a temporary file, so tying the refusal to doomed.md lets it pass. A
    // refused remove needs no such limit, as creating a file removes nothing.
    bool onlyTheDoomedFile;
};

class RefusedRemoval : public testing::TestWithParam<RefusedRemovalCase>
{
};

// A plan of three changes whose middle removal the system refuses: the first stays written, the
// file to remove stays, the third is never tried.
TEST_P(RefusedRemoval, FailsTheApplyWithItsPath)
{
    const RefusedRemovalCase &c = GetParam();
    const QString folder = TestSupport::testHome() + QStringLiteral("/plan");
    const QString first = folder + QStringLiteral("/first.toml");
    const QString doomed = folder + QStringLiteral("/doomed.md");
    const QString third = folder + QStringLiteral("/third.toml");
    writeBytes(doomed, "<!-- tallowin-mode -->\n");
    auto fs = std::make_shared<InterleavingFileSystem>();
    fs->refuse.insert(QString::fromLatin1(c.operation), c.error);
    if (c.onlyTheDoomedFile)
        fs->refuseOnlyFor = doomed;
    OnboardingLiveInstallerEngine engine {
        ClientDiscovery(),
        TransactionalFileStore(fs, [] { return QDateTime::currentDateTimeUtc(); }),
        {},
        {},
        TestSupport::testHome(),
        {}};
    // The changes are applied in order, which is what lets the checks below tell the finished one,
    // the refused one and the untried one apart.
    const auto failure = engine.applyFileChanges(
        {{first, std::nullopt, QStringLiteral("a = 1\n"), {}},
         {doomed, QStringLiteral("<!-- tallowin-mode -->\n"), QString(), {}},
         {third, std::nullopt, QStringLiteral("b = 2\n"), {}}});
    // An assertion, not an expectation, because the next line dereferences the failure.
    ASSERT_TRUE(failure);
    const auto &error = std::get<InstallerError>(*failure);
    const InstallerError expected = c.permission
        ? InstallerError::permissionDenied(doomed)
        : InstallerError::io(ConfigFileSystem::errorText(c.error));
    // In the cases that refuse remove, the file has already been moved aside when the error comes,
    // yet the error must name doomed.md and not the temporary name.
    EXPECT_EQ(error, expected);
    EXPECT_EQ(readBytes(first), QByteArray("a = 1\n"));
    // With remove refused for every path, the file can only return, and the temporary name only
    // vanish, by being moved back.
    EXPECT_EQ(readBytes(doomed), QByteArray("<!-- tallowin-mode -->\n"));
    EXPECT_FALSE(exists(third));
    EXPECT_EQ(namesIn(folder, QStringLiteral(".tallowin-tmp-")), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRemoval,
    testing::Values(RefusedRemovalCase {"TakingItAwayIsDenied", "moveNoReplace", EACCES, true,
                                        true},
                    RefusedRemovalCase {"DeletingIsDenied", "remove", EPERM, true, false},
                    RefusedRemovalCase {"DeletingFails", "remove", EIO, false, false}),
    [](const testing::TestParamInfo<RefusedRemovalCase> &info) { return info.param.name; });

} // namespace file_store_race_test
