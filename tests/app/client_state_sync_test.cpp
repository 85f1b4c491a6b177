// The per-device copy of the library and settings, against the stand-in: hydration into an empty
// library, the key filter on restore, debounced and limited pushes, and the device report.
#include "app/client_state_sync.h"
#include "hostile_numbers.h"

#include "agents/adapters/cli_readiness_store.h"
#include "app/device_telemetry_reporter.h"
#include "app/shell_notifications.h"
#include "client_state_copies.h"
#include "fault_script.h"
#include "foundation/snapshot_file.h"
#include "foundation/user_defaults.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace client_state_sync_test {

using namespace std::chrono_literals;
using Outcome = ClientStateSync::HydrationOutcome;
using TestSupport::runTask;
using TestSupport::waitUntil;

// Defined before putPath because that path is built from it, and initialisation within one source
// file follows the order of definition. The same id keys the stored copy, and the path serves GET
// as well as PUT.
const QString device = QStringLiteral("5B1D7A2E-0C4F-4B7A-9E51-2F3C8D6A1B90");
const QString putPath = QStringLiteral("/api/client-state/") + device;

// One computer's home: its data folder, its settings file and a sync over the stand-in.
struct Home
{
    Home(TestSupport::StandInClient &standIn, ShellNotificationHub &hub)
        : defaults(folder.filePath(QStringLiteral("defaults.ini")))
        , data(folder.filePath(QStringLiteral("Tallowin")))
    {
        QDir().mkpath(data);
        sync = std::make_unique<ClientStateSync>(
            ClientStateSync::Services {*standIn.client, defaults, hub, standIn.clock, standIn.clock,
                                       [] { return device; }, data, [this] { ++reloads; }});
    }

    void write(const QString &relative, const QByteArray &bytes) const
    {
        const QString path = QDir(data).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failed ASSERT leaves only this helper, not the calling test, and it compiles only in
        // functions that return void; read therefore reports an unopened file as an empty array.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file of `size` bytes that takes no room (sparse).
    void writeSized(const QString &relative, qint64 size) const
    {
        const QString path = QDir(data).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }
    QByteArray read(const QString &relative) const
    {
        QFile file(QDir(data).filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The order of the members matters: folder must exist before defaults and data take their
    // paths from it. Destruction runs backwards, so sync goes first and the temporary folder is
    // removed last.
    QTemporaryDir folder;
    UserDefaults defaults;
    QString data;
    int reloads = 0;
    std::unique_ptr<ClientStateSync> sync;
};

class ClientStateSyncTest : public testing::Test
{
protected:
    // gtest skips the test body when SetUp fails fatally, so puts and storedCopy may dereference
    // cloud without a check.
    void SetUp() override { ASSERT_TRUE(standIn.cloud); }

    // A request counts as soon as the server receives it, even while its answer is held back.
    // Waits for a finished push therefore also require isPushing to be false.
    int puts() const { return standIn.cloud->countReceived("PUT", putPath); }
    // Returns a reference into the server's own state, so a test can read what was pushed or
    // assign to it to plant a copy before a home hydrates.
    QByteArray &storedCopy()
    {
        return standIn.cloud->state()
            .area<LocalCloud::ClientStateCopies>()
            .stateByUser[LocalCloud::LocalCloudServer::developmentUser.id][device];
    }
    // Runs a push to its end: the 5 s wait on the manual clock, then the PUT.
    void pushAfterDelay(Home &home)
    {
        // The count is compared with its earlier value, not with 1, so the helper also works after
        // other pushes in the same test.
        const int before = puts();
        home.sync->schedulePush();
        standIn.clock.advance(ClientStateSync::pushDelay);
        ASSERT_TRUE(waitUntil([&] { return puts() == before + 1 && !home.sync->isPushing(); }));
    }

    TestSupport::StandInClient standIn;
    ShellNotificationHub hub;
};

const QByteArray teams = R"({"schemaVersion":1,"teams":[{"id":"t1","name":"Crew"}]})";
const QByteArray profile = R"({"version":1,"answers":{"speed":2}})";

TEST_F(ClientStateSyncTest, ALibraryWrittenInOneHomeHydratesAnEmptyOneWithIdenticalPrivateFiles)
{
    Home first(standIn, hub);
    first.write(QStringLiteral("recipes/teams.json"), teams);
    first.write(QStringLiteral("profile/profile.json"), profile);
    first.defaults.setValue(QStringLiteral("tallowin.prefs.welcomeSeen"), true);
    first.defaults.setValue(QStringLiteral("tw.zoom"), 1.25);
    // This key and the device id below must stay out of the copy for different reasons:
    // "other.key" has neither of the synced prefixes, while "tallowin.deviceUserID" is held back
    // although it starts with "tallowin.".
    first.defaults.setValue(QStringLiteral("other.key"), QStringLiteral("stays home"));
    first.defaults.setValue(QStringLiteral("tallowin.deviceUserID"), device);
    ASSERT_TRUE(runTask(first.sync->hydrate()));
    EXPECT_EQ(first.sync->hydrationOutcome(), Outcome::NotNeeded);
    EXPECT_EQ(standIn.cloud->countReceived("GET", putPath), 0)
        << "a library with data asks nothing";
    pushAfterDelay(first);

    const auto pushed = ClientStateSync::Envelope::fromJson(storedCopy());
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->defaults.keys(), (QList<QString> {"tallowin.prefs.welcomeSeen", "tw.zoom"}));
    EXPECT_EQ(pushed->defaults.value("tallowin.prefs.welcomeSeen"), TWDefaultValue {true});

    Home second(standIn, hub);
    ASSERT_TRUE(runTask(second.sync->hydrate()));
    EXPECT_EQ(second.sync->hydrationOutcome(), Outcome::Restored);
    EXPECT_TRUE(second.sync->mayPush());
    EXPECT_EQ(second.reloads, 1);
    for (const QString &relative :
         {QStringLiteral("recipes/teams.json"), QStringLiteral("profile/profile.json")}) {
        EXPECT_EQ(second.read(relative), first.read(relative)) << relative.toStdString();
        // Qt reports the current user's rights in separate User flags beside the Owner flags.
        // Those are masked out, so what remains must be exactly read and write for the owner. A
        // file with mode 0644 would still show ReadGroup and ReadOther and fail.
        const QFileDevice::Permissions everyoneButTheUser
            = QFile::permissions(QDir(second.data).filePath(relative))
            & ~QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser
                                        | QFileDevice::ExeUser);
        EXPECT_EQ(everyoneButTheUser, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    EXPECT_EQ(second.defaults.value(QStringLiteral("tallowin.prefs.welcomeSeen")), QVariant(true));
    EXPECT_EQ(second.defaults.value(QStringLiteral("tw.zoom")), QVariant(1.25));
    EXPECT_FALSE(second.defaults.contains(QStringLiteral("other.key")));
}

TEST_F(ClientStateSyncTest, ATamperedCopyCannotSetTheDeviceKeysOrLeaveTheLibrary)
{
    ClientStateSync::Envelope tampered;
    tampered.capturedAt = QDateTime::currentDateTimeUtc();
    tampered.files.insert(QStringLiteral("recipes/teams.json"), teams);
    tampered.files.insert(QStringLiteral("../recipes/teams.json"), teams);
    // Both this entry and the next have an acceptable place in the library but not an acceptable
    // content: one has schemaVersion 2 where the valid teams file has 1, the other is an array
    // instead of an object.
    tampered.files.insert(QStringLiteral("recipes/custom.json"), R"({"schemaVersion":2})");
    tampered.files.insert(QStringLiteral("recipes/seats.json"), R"([1,2])");
    tampered.defaults.insert(QStringLiteral("tallowin.deviceUserID"), {QStringLiteral("evil")});
    tampered.defaults.insert(QStringLiteral("tallowin.lastSignedInUserId"),
                             {QStringLiteral("someone")});
    // An ordinary preference among the refused keys shows that the filter works key by key: this
    // one has to arrive although its neighbours are dropped.
    tampered.defaults.insert(QStringLiteral("tallowin.prefs.firstRunReplay"), {false});
    storedCopy() = tampered.toJson();

    Home home(standIn, hub);
    home.defaults.setValue(QStringLiteral("tallowin.deviceUserID"), device);
    ASSERT_TRUE(runTask(home.sync->hydrate()));
    EXPECT_EQ(home.sync->hydrationOutcome(), Outcome::Restored);
    EXPECT_EQ(home.defaults.stringValue(QStringLiteral("tallowin.deviceUserID")), device);
    EXPECT_FALSE(home.defaults.contains(QStringLiteral("tallowin.lastSignedInUserId")));
    EXPECT_TRUE(home.defaults.contains(QStringLiteral("tallowin.prefs.firstRunReplay")));
    EXPECT_EQ(QDir(home.data).entryList({"*.json"}, QDir::Files, QDir::Name), QStringList())
        << "nothing lands beside the library";
    EXPECT_EQ(QDir(QDir(home.data).filePath(QStringLiteral("recipes"))).entryList(QDir::Files),
              QStringList {QStringLiteral("teams.json")});
}

// A copy of another version comes from a newer client: nothing of it is restored, and the
// unreconciled local state never overwrites it.
TEST_F(ClientStateSyncTest, AnotherVersionRestoresNothingAndKeepsPushesOff)
{
    ClientStateSync::Envelope newer;
    // The rest of the envelope is valid, so the version number alone must cause the failure.
    newer.envelopeVersion = 2;
    newer.capturedAt = QDateTime::currentDateTimeUtc();
    newer.files.insert(QStringLiteral("recipes/teams.json"), teams);
    newer.defaults.insert(QStringLiteral("tw.flag"), {true});
    storedCopy() = newer.toJson();

    Home home(standIn, hub);
    ASSERT_TRUE(runTask(home.sync->hydrate()));
    EXPECT_EQ(home.sync->hydrationOutcome(), Outcome::Failed);
    EXPECT_FALSE(home.defaults.contains(QStringLiteral("tw.flag")));
    // The home now has a file worth pushing, so the zero PUTs below come from the failed hydration
    // and not from an empty library.
    home.write(QStringLiteral("recipes/teams.json"), teams);
    home.sync->schedulePush();
    standIn.clock.advance(ClientStateSync::pushDelay);
    QCoreApplication::processEvents();
    EXPECT_EQ(puts(), 0);
}

// A library file too big to be a library file, or no regular file at all, is left out of the
// copy, and nothing is restored over it.
TEST_F(ClientStateSyncTest, AnOversizedOrIrregularLibraryFileIsLeftOutAndKept)
{
    Home first(standIn, hub);
    first.write(QStringLiteral("recipes/teams.json"), teams);
    // One byte above the limit is the smallest size that must be left out. The folder made below
    // under the name seats.json covers the irregular case.
    first.writeSized(QStringLiteral("profile/profile.json"), SnapshotFile::maxFileBytes + 1);
    ASSERT_TRUE(QDir().mkpath(QDir(first.data).filePath(QStringLiteral("recipes/seats.json"))));
    ASSERT_TRUE(runTask(first.sync->hydrate()));
    pushAfterDelay(first);
    const auto pushed = ClientStateSync::Envelope::fromJson(storedCopy());
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->files.keys(), QList<QString> {QStringLiteral("recipes/teams.json")});

    Home second(standIn, hub);
    second.writeSized(QStringLiteral("profile/profile.json"), SnapshotFile::maxFileBytes + 1);
    const QString kept = QDir(second.data).filePath(QStringLiteral("profile/profile.json"));
    ASSERT_TRUE(runTask(second.sync->hydrate()));
    // The oversized file is never copied, yet it still counts as local data: hydration restores
    // nothing at all, so even teams.json, which this home lacks, stays absent.
    EXPECT_EQ(second.sync->hydrationOutcome(), Outcome::NotNeeded);
    EXPECT_EQ(QFileInfo(kept).size(), SnapshotFile::maxFileBytes + 1);
    EXPECT_FALSE(
        QFileInfo::exists(QDir(second.data).filePath(QStringLiteral("recipes/teams.json"))));
}

TEST_F(ClientStateSyncTest, NothingStoredOrAnUnreadableCopyDecideWhetherPushesMayFollow)
{
    Home empty(standIn, hub);
    ASSERT_TRUE(runTask(empty.sync->hydrate()));
    EXPECT_EQ(empty.sync->hydrationOutcome(), Outcome::NotNeeded) << "404 until the first PUT";
    EXPECT_TRUE(empty.sync->mayPush());

    storedCopy() = "not an envelope";
    // A fresh home is needed because each sync keeps its own hydration outcome, and the first one
    // has already settled on NotNeeded.
    Home garbled(standIn, hub);
    ASSERT_TRUE(runTask(garbled.sync->hydrate()));
    EXPECT_EQ(garbled.sync->hydrationOutcome(), Outcome::Failed);
    EXPECT_FALSE(garbled.sync->mayPush());
    garbled.sync->reset();
    EXPECT_EQ(garbled.sync->hydrationOutcome(), Outcome::NotAttempted);
}

TEST_F(ClientStateSyncTest, TenEditsWithinFiveSecondsGiveOnePutFiveSecondsAfterTheLast)
{
    Home home(standIn, hub);
    home.write(QStringLiteral("recipes/teams.json"), teams);
    ASSERT_TRUE(runTask(home.sync->hydrate()));
    for (int i = 0; i < 10; ++i) {
        // The edits alternate between the hub notification and a direct call, so both routes have
        // to restart the same delay.
        if (i % 2)
            home.sync->schedulePush();
        else
            hub.post(ShellNotification::decisionProfileChanged);
        standIn.clock.advance(400ms);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(puts(), 0);
    // The last edit falls at 9 × 400 ms = 3.6 s and the loop leaves the clock at 4.0 s. Advancing
    // 5 s − 400 ms = 4.6 s reaches 8.6 s, exactly 5 s after that edit.
    standIn.clock.advance(ClientStateSync::pushDelay - 400ms);
    ASSERT_TRUE(waitUntil([&] { return puts() == 1 && !home.sync->isPushing(); }));
    standIn.clock.advance(10s);
    QCoreApplication::processEvents();
    EXPECT_EQ(puts(), 1);
}

TEST_F(ClientStateSyncTest, AnEditDuringAPutIsPushedWhenThatPutEnds)
{
    Home home(standIn, hub);
    home.write(QStringLiteral("recipes/teams.json"), teams);
    ASSERT_TRUE(runTask(home.sync->hydrate()));
    standIn.cloud->faults().add(LocalCloud::Fault::delayed(300ms).on("PUT", putPath).times(1));
    home.sync->schedulePush();
    standIn.clock.advance(ClientStateSync::pushDelay);
    // The server has the request but is holding its answer, so the file written next is missing
    // from the first copy and its edit falls within the running PUT.
    ASSERT_TRUE(waitUntil([&] { return puts() == 1; }));
    home.write(QStringLiteral("profile/profile.json"), profile);
    home.sync->schedulePush();
    standIn.clock.advance(ClientStateSync::pushDelay);
    standIn.clock.advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return puts() == 2 && !home.sync->isPushing(); }));
    const auto last = ClientStateSync::Envelope::fromJson(storedCopy());
    ASSERT_TRUE(last);
    // Checking the content as well as the count shows that the second PUT read the library again
    // instead of repeating the first copy.
    EXPECT_TRUE(last->files.contains(QStringLiteral("profile/profile.json")));
}

TEST_F(ClientStateSyncTest, AHangingPutLetsTheSignOutFlushReturnAfterFiveSeconds)
{
    Home home(standIn, hub);
    home.write(QStringLiteral("recipes/teams.json"), teams);
    ASSERT_TRUE(runTask(home.sync->hydrate()));
    standIn.cloud->faults().add(LocalCloud::Fault::delayed(1h).on("PUT", putPath));
    bool flushed = false;
    // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
    // named variable that outlives the suspension; a temporary would be gone by the time the
    // coroutine resumes.
    auto flush = [&]() -> QCoro::Task<> {
        co_await home.sync->flushPush(ClientStateSync::signOutFlushLimit);
        flushed = true;
    };
    flush();
    // The clock has not moved since the flush began, so the PUT must go out at once, without the
    // usual push delay.
    ASSERT_TRUE(waitUntil([&] { return puts() == 1; }));
    standIn.clock.advance(4s);
    QCoreApplication::processEvents();
    // At 4 s the flush must still be waiting; the next second reaches its limit, and it has to
    // return although the PUT is unanswered.
    EXPECT_FALSE(flushed);
    standIn.clock.advance(1s);
    EXPECT_TRUE(waitUntil([&] { return flushed; }));
}

// Probes that find only Claude, signed in or not.
class ClaudeOnlyProbes final : public CLIReadinessProbes
{
public:
    QCoro::Task<QSet<QString>> presence(TallowinKit::Milliseconds) override
    {
        ++presenceCalls;
        co_return QSet<QString> {QStringLiteral("claude")};
    }
    QCoro::Task<QHash<QString, CLIAuthProbe::AuthState>> signIn(QSet<QString>,
                                                                TallowinKit::Milliseconds) override
    {
        // No tool gets a sign-in state, so the report expected below rests on presence alone.
        co_return QHash<QString, CLIAuthProbe::AuthState> {};
    }
    QCoro::Task<std::optional<QString>> version(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QStringList>> models(QString, std::optional<QStringList>) override
    {
        co_return std::nullopt;
    }
    int presenceCalls = 0;
};

TEST_F(ClientStateSyncTest, OneDeviceReportPerRunListingTheToolsTheFirstProbeFound)
{
    ClaudeOnlyProbes probes;
    CLICatalogSource catalog;
    CLIReadinessStore readiness(probes, catalog, standIn.clock);
    // The slash and the space make encoding visible: sent raw, the id would split into two path
    // segments, "dev" and "ice id", and the server would not get it back whole.
    const QString oddId = QStringLiteral("dev/ice id");
    DeviceTelemetryReporter reporter(
        *standIn.client, readiness, [oddId] { return oddId; }, QStringLiteral("1.2.3"));
    reporter.reportIfNeeded();
    // This second call comes before the event loop has run, so it must be ignored while the first
    // report is still under way. The later third call covers the case after the report has
    // arrived.
    reporter.reportIfNeeded();
    auto &reports = standIn.cloud->state().area<LocalCloud::ClientStateCopies>().reports;
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 1; }));
    EXPECT_EQ(probes.presenceCalls, 1);
    EXPECT_EQ(reports.first().deviceId, oddId) << "the id travels encoded as one segment";
    const QJsonObject body = reports.first().body;
    EXPECT_EQ(body.value("app_version").toString(), QStringLiteral("1.2.3"));
    EXPECT_EQ(body.value("models").toArray(), QJsonArray {QStringLiteral("claude")});
    // The value depends on the machine running the test, so only its presence is checked.
    EXPECT_FALSE(body.value("os_version").toString().isEmpty());
    reporter.reportIfNeeded();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 1);
}

class CaptureTimes : public testing::TestWithParam<TestSupport::HostileNumber>
{
};

// A capture time no date holds makes the blob unreadable, as any malformed one.
TEST_P(CaptureTimes, ANumberNoDateHoldsIsRefused)
{
    // The number is spliced in as raw text so that it reaches the parser exactly as written. The
    // other fields form a valid empty envelope of version 1, which leaves capturedAt as the sole
    // reason for refusal.
    EXPECT_FALSE(ClientStateSync::Envelope::fromJson(R"({"envelopeVersion":1,"capturedAt":)"
                                                     + GetParam().json
                                                     + R"(,"files":{},"defaults":{}})"));
}

INSTANTIATE_TEST_SUITE_P(Hostile, CaptureTimes, testing::ValuesIn(TestSupport::hostileNumbers()),
                         TestSupport::hostileNumberName);

} // namespace client_state_sync_test
