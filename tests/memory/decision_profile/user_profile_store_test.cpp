// The profile store against real files in the test's own data folder: the file's shape and
// strict reading, its owner-only mode, the change notices, clearing and failed writes.
#include "foundation/seconds_since_2001.h"
#include "log_lines.h"
#include "manual_clock.h"
#include "memory/decision_profile/intake_deck.h"
#include "memory/decision_profile/profile_file.h"
#include "memory/decision_profile/user_profile_store.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace user_profile_store_test {

namespace {

// These tests run UserProfileStore against a real profile.json below the test home. A store reads
// the file when it is built, an intake or a clear changes the profile in memory and on disk, and
// the changed signal tells listeners. Tests either put bytes in place before building the store or
// inspect the file afterwards, often with a second store on the same folder. The fixture's clock
// supplies the timestamps, so they can be compared exactly.
class ProfileStore : public testing::Test
{
protected:
    QString directory() const { return TestSupport::testHome() + QStringLiteral("/data/profile"); }
    QString path() const { return directory() + QStringLiteral("/profile.json"); }
    // The folder has to be made first, since opening a file for writing does not create it. The
    // bytes reach the disk when the QFile closes at the end of the scope, before a test builds its
    // store. A failed ASSERT leaves only this helper, not the calling test.
    void writeFile(const QByteArray &bytes) const
    {
        QDir().mkpath(directory());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file and an empty one both read as no bytes, so tests that care about absence ask
    // QFile::exists instead.
    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The 250 milliseconds are there to show that fractions of a second survive being written and
    // read back.
    TestSupport::ManualClock clock {QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 250), Qt::UTC)};
};

TEST_F(ProfileStore, StartsEmptyWithoutAFileAndWritesNothing)
{
    UserProfileStore store(directory(), clock);
    EXPECT_EQ(store.profile(), UserDecisionProfile {});
    EXPECT_TRUE(store.directives().isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
    // Merely building a store must not create the folder either.
    EXPECT_FALSE(QFile::exists(directory()));
}

TEST_F(ProfileStore, AnIntakeIsSavedWithItsTimestampsAndReadBack)
{
    UserProfileStore store(directory(), clock);
    // The spy is attached after construction, so it counts only what the intake announces.
    QSignalSpy changed(&store, &UserProfileStore::changed);
    store.completeIntake({{DecisionAxis::Detail, 0.85}}, {{"E1", 0.9}, {"A2", 0.1}, {"A3", 0.2}});
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(store.profile().updatedAt, clock.now());

    const QJsonObject file = QJsonDocument::fromJson(fileBytes()).object();
    // The expected number is worked out here from the calendar and not with secondsSince2001, so
    // an error in that function cannot hide itself.
    const double expectedSeconds
        = double(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).msecsTo(clock.now())) / 1000.0;
    EXPECT_EQ(file.value("version"), 1);
    EXPECT_DOUBLE_EQ(file.value("intakeCompletedAt").toDouble(), expectedSeconds);
    EXPECT_DOUBLE_EQ(file.value("updatedAt").toDouble(), expectedSeconds);
    // The array is flat, an axis name followed by its reading, so three axes (Detail, Novelty and
    // Reversibility) take six entries.
    EXPECT_EQ(file.value("readings").toArray().size(), 6);
    // Written compactly.
    EXPECT_FALSE(fileBytes().contains('\n'));

    UserProfileStore again(directory(), clock);
    EXPECT_EQ(again.profile(), store.profile());
    // A2 and A3 gave 0.1 and 0.2. Their mean is 0.15, each lies 0.05 from it, and 1 - 2 * 0.05
    // makes the confidence 0.9.
    const AxisReading reversibility = again.profile().readings.value(DecisionAxis::Reversibility);
    EXPECT_FALSE(reversibility.stated);
    // A missing value becomes -1, which fails the comparison instead of dereferencing an empty
    // optional.
    EXPECT_NEAR(reversibility.inferred.value_or(-1), 0.15, 1e-9);
    EXPECT_NEAR(reversibility.confidence.value_or(-1), 0.9, 1e-9);
}

TEST_F(ProfileStore, TheFileIsTheOwnersAlone)
{
    UserProfileStore store(directory(), clock);
    store.completeIntake({{DecisionAxis::Detail, 0.85}}, {});
    // The word struct is required, because the function stat hides the type of the same name.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    // The mask removes the file type bits from the mode and leaves the permissions: read and write
    // for the owner, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ProfileStore, SavingTheSameProfileTwiceWritesTheSameBytes)
{
    UserProfileStore store(directory(), clock);
    store.completeIntake({{DecisionAxis::Detail, 0.85}, {DecisionAxis::Horizon, 0.1}},
                         {{"F1", 0.9}});
    // Saving must be repeatable: the readings have to go out in the same order each time, or the
    // file would change while the profile did not.
    const QByteArray first = fileBytes();
    store.save();
    EXPECT_EQ(fileBytes(), first);
}

struct ReadCase
{
    const char *name;
    QByteArray file;
    std::optional<QMap<DecisionAxis, AxisReading>> readings; // none: unreadable
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class StrictReading
    : public ProfileStore
    , public testing::WithParamInterface<ReadCase>
{
};

TEST_P(StrictReading, RefusesTheWholeFileOnAnyBrokenRule)
{
    writeFile(GetParam().file);
    UserProfileStore store(directory(), clock);
    // Nothing is salvaged from a refused file. In the oddArray case a valid reading for Detail
    // stands before the lone "novelty", and the profile is empty all the same.
    if (!GetParam().readings) {
        EXPECT_EQ(store.profile(), UserDecisionProfile {});
    } else {
        EXPECT_EQ(store.profile().readings, *GetParam().readings);
    }
    // An unreadable file is left for the next save or clear.
    EXPECT_EQ(fileBytes(), GetParam().file);
}

using Readings = QMap<DecisionAxis, AxisReading>;

// Absent and null are different things here: a reading without "stated" is accepted, one with
// "stated":null refuses the file, and the same holds for timestamps. Numbers are not converted, so
// neither "1" nor 1.5 passes as a version. A repeated axis is no error; the later reading replaces
// the earlier, 0.9 over 0.1.
INSTANTIATE_TEST_SUITE_P(
    Files, StrictReading,
    testing::Values(
        ReadCase {
            "example",
            R"({"version":1,"readings":["detail",{"stated":0.85},"novelty",{"inferred":0.9,"confidence":0.5}]})",
            Readings {{DecisionAxis::Detail, {0.85, {}, {}}},
                      {DecisionAxis::Novelty, {{}, 0.9, 0.5}}}},
        ReadCase {"noReadings", R"({"version":1,"readings":[]})", Readings {}},
        ReadCase {"emptyReading", R"({"version":1,"readings":["horizon",{}]})",
                  Readings {{DecisionAxis::Horizon, {}}}},
        ReadCase {"laterDuplicateWins",
                  R"({"version":1,"readings":["detail",{"stated":0.1},"detail",{"stated":0.9}]})",
                  Readings {{DecisionAxis::Detail, {0.9, {}, {}}}}},
        ReadCase {"unknownAxis", R"({"version":1,"readings":["latency",{"stated":0.9}]})",
                  std::nullopt},
        ReadCase {"oddArray", R"({"version":1,"readings":["detail",{"stated":0.9},"novelty"]})",
                  std::nullopt},
        ReadCase {"noVersion", R"({"readings":[]})", std::nullopt},
        ReadCase {"noReadingsKey", R"({"version":1})", std::nullopt},
        ReadCase {"versionAsText", R"({"version":"1","readings":[]})", std::nullopt},
        ReadCase {"fractionalVersion", R"({"version":1.5,"readings":[]})", std::nullopt},
        ReadCase {"readingsAsObject", R"({"version":1,"readings":{"detail":{"stated":0.9}}})",
                  std::nullopt},
        ReadCase {"axisAsNumber", R"({"version":1,"readings":[3,{"stated":0.9}]})", std::nullopt},
        ReadCase {"readingAsNumber", R"({"version":1,"readings":["detail",0.9]})", std::nullopt},
        ReadCase {"statedAsText", R"({"version":1,"readings":["detail",{"stated":"0.9"}]})",
                  std::nullopt},
        ReadCase {"timestampAsText", R"({"version":1,"readings":[],"updatedAt":"yesterday"})",
                  std::nullopt},
        ReadCase {"statedAsNull", R"({"version":1,"readings":["detail",{"stated":null}]})",
                  std::nullopt},
        ReadCase {"timestampAsNull", R"({"version":1,"readings":[],"updatedAt":null})",
                  std::nullopt},
        ReadCase {"versionAsNull", R"({"version":null,"readings":[]})", std::nullopt},
        ReadCase {"notJSON", "{\"version\":1,", std::nullopt},
        ReadCase {"anArray", "[1]", std::nullopt}, ReadCase {"empty", "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProfileStore, MissingTimestampsStayAbsentAndPresentOnesAreRead)
{
    writeFile(R"({"version":1,"readings":[],"intakeCompletedAt":1.5})");
    UserProfileStore store(directory(), clock);
    // 1.5 seconds after the start of 2001 in UTC, with the half second kept.
    EXPECT_EQ(store.profile().intakeCompletedAt,
              QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC));
    EXPECT_FALSE(store.profile().updatedAt);
}

TEST_F(ProfileStore, EveryReloadIsAnnouncedEvenWhenNothingChanged)
{
    UserProfileStore store(directory(), clock);
    QSignalSpy changed(&store, &UserProfileStore::changed);
    // There is no file yet and the profile stays empty, but the reload is still announced.
    // Listeners cannot take the signal as proof that something changed.
    store.loadFromDisk();
    EXPECT_EQ(changed.size(), 1);
    writeFile(R"({"version":1,"readings":["detail",{"stated":0.9}]})");
    store.loadFromDisk();
    EXPECT_EQ(changed.size(), 2);
    // The stated 0.9 lies outside the dead zone, so the reloaded file shows up as one directive.
    EXPECT_EQ(store.directives().size(), 1);
    // The file gone (as after the identity purge): the empty profile.
    QFile::remove(path());
    store.loadFromDisk();
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(store.profile(), UserDecisionProfile {});
}

TEST_F(ProfileStore, ClearForgetsTheProfileAndRemovesTheFile)
{
    UserProfileStore store(directory(), clock);
    store.completeIntake({{DecisionAxis::Detail, 0.85}}, {});
    // Makes sure there is a file to remove; without it the check after clear would prove nothing.
    ASSERT_TRUE(QFile::exists(path()));
    QSignalSpy changed(&store, &UserProfileStore::changed);
    store.clear();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(store.profile(), UserDecisionProfile {});
    // Clearing again writes no empty file.
    store.clear();
    // Like a reload, a clear is announced even when there was nothing left to forget.
    EXPECT_EQ(changed.size(), 2);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ProfileStore, AFailedWriteKeepsTheProfileInMemory)
{
    // A file where the folder should be: nothing can be written below it.
    QDir().mkpath(QFileInfo(directory()).path());
    // Only the parent folder was made above, which leaves the folder's own name free for this
    // plain file.
    QFile blocker(directory());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserProfileStore store(directory(), clock);
    QSignalSpy changed(&store, &UserProfileStore::changed);
    // Collecting has to begin before the intake, because the failed write is logged during that
    // call.
    TestSupport::LogLines log("could not write decision profile");
    store.completeIntake({{DecisionAxis::Detail, 0.85}}, {});
    // The new profile takes effect and is announced although it could not be stored, so it lasts
    // only as long as this store does.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(store.directives().size(), 1);
    // The log says why, not where.
    ASSERT_EQ(log.lines().size(), 1);
    // Cuts off the fixed prefix; what is left has to be an actual reason and not blank.
    const QString reason
        = log.lines().first().mid(QStringLiteral("could not write decision profile: ").size());
    EXPECT_FALSE(reason.trimmed().isEmpty()) << log.lines().first().toStdString();
    EXPECT_FALSE(log.lines().first().contains(directory())) << log.lines().first().toStdString();
}

TEST_F(ProfileStore, DirectivesAreGroupedProcessCommunicationOutput)
{
    UserProfileStore store(directory(), clock);
    // B1 and B2 put Thoroughness at 0.9, D2 and D5 put Interruption at 0.8, all outside the dead
    // zone. E1 leaves Novelty at 0.5, which gives no directive, so Novelty is missing from the
    // output group below.
    store.completeIntake({{DecisionAxis::Detail, 0.1}, {DecisionAxis::Reversibility, 0.9}},
                         {{"B1", 0.9}, {"B2", 0.9}, {"D2", 0.8}, {"D5", 0.8}, {"E1", 0.5}});
    QList<std::pair<AxisScope, QList<DecisionAxis>>> groups;
    for (const UserProfileStore::ScopeGroup &group : store.directivesByScope()) {
        QList<DecisionAxis> axes;
        for (const ProfileCompiler::Directive &directive : group.directives)
            axes.append(directive.axis);
        groups.append({group.scope, axes});
    }
    // The groups come in this fixed order of scopes; inside a group the axes keep their usual
    // order.
    const QList<std::pair<AxisScope, QList<DecisionAxis>>> expected {
        {AxisScope::Process, {DecisionAxis::Reversibility, DecisionAxis::Interruption}},
        {AxisScope::Communication, {DecisionAxis::Detail}},
        {AxisScope::Output, {DecisionAxis::Thoroughness}}};
    EXPECT_EQ(groups, expected);
}

TEST_F(ProfileStore, ItsInstructionsFollowTheCurrentProfile)
{
    UserProfileStore store(directory(), clock);
    // Taken once, while the profile is still empty, and called again after each change. It must
    // look up the store's profile at the time of the call; a copy made here would keep answering
    // with nothing.
    const DecisionProfileInstructions instructions = store.instructions();
    EXPECT_FALSE(instructions(false));
    store.completeIntake({{DecisionAxis::Detail, 0.1}, {DecisionAxis::Novelty, 0.9}}, {});
    // The lines follow the order of the axes, not the scope groups: Novelty, an output axis, comes
    // before Detail, a communication one.
    EXPECT_EQ(instructions(false),
              QStringLiteral("How your human collaborator prefers decisions made:\n"
                             "- Trying a less familiar approach is welcome when it genuinely "
                             "fits.\n- Lead with the outcome. Detail only if asked."));
    // With true the output line for Novelty drops out and Detail stays.
    EXPECT_EQ(instructions(true),
              QStringLiteral("How your human collaborator prefers decisions "
                             "made:\n- Lead with the outcome. Detail only "
                             "if asked."));
    store.clear();
    EXPECT_FALSE(instructions(false));
}

TEST(DecisionProfileFile, TimestampsAreSecondsSinceTheStartOf2001)
{
    // One whole day is 86400 seconds, and the half second is added as a fraction.
    EXPECT_DOUBLE_EQ(secondsSince2001(QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC)),
                     86400.5);
    // Times before 2001 are negative and count backwards, so -1 is the last second of the year
    // 2000.
    EXPECT_EQ(dateFromSecondsSince2001(-1.0),
              QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59), Qt::UTC));
}

} // namespace

} // namespace user_profile_store_test
