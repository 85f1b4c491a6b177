#include "rooms/supervision/fact_room_coordinator_override_registry.h"

#include "facts.h"
#include "fault_script.h"
#include "realtime/subscription_client.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using LocalCloud::Fault;
using TestSupport::waitUntil;

const QString key1 = QStringLiteral("room-coordinator:r1");

// One registry of a computer of the workspace, against the shared stand-in.
struct Computer
{
    // Each computer has its own registry and client but shares the cloud, the clock and, if the
    // test passes the same path, the legacy folder. The subscriber name is what tells their writes
    // apart in `setBy`.
    Computer(TestSupport::StandInClient &standIn, const QString &legacyFolder,
             const QString &subscriber)
        : registry(standIn.clock, legacyFolder)
        , subscriber(subscriber)
        , client(std::make_shared<SubscriptionClient>(*standIn.client))
    {
        // The callback captures `this`, so a Computer has to stay where it was constructed. A test
        // that installs its own callback replaces this one, and `firstResolves` then stays at 0.
        registry.onFirstResolve = [this] { ++firstResolves; };
    }
    // May be called again, with another workspace to switch or with the same one to pull once
    // more.
    void bind(const QString &workspaceId) { registry.configure(workspaceId, client, subscriber); }
    // A pull that has run to its end.
    void pulled() { TestSupport::runTask(registry.pull()); }

    FactRoomCoordinatorOverrideRegistry registry;
    QString subscriber;
    std::shared_ptr<SubscriptionClient> client;
    int firstResolves = 0;
};

class FactOverrides : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the bodies use `standIn.cloud`
    // without checking it.
    void SetUp() override { ASSERT_TRUE(standIn.cloud); }

    // Direct access to the state of the cloud. What is read or put here sends no request and so
    // never shows up in `writesOf`.
    LocalCloud::Facts &facts() { return standIn.cloud->state().area<LocalCloud::Facts>(); }
    // The fact's `value` is a string that itself holds the record as JSON. A missing fact becomes
    // an empty object, whose `value` is not a string, so it gives `nullopt`, as does a string that
    // `fromFactValue` rejects.
    std::optional<RoomCoordinatorRecord> storedRecord(const QString &room)
    {
        const QJsonValue value = facts()
                                     .find(standIn.ws, "room-coordinator:" + room)
                                     .value_or(QJsonObject())
                                     .value(QStringLiteral("value"));
        return value.isString() ? RoomCoordinatorRecord::fromFactValue(value.toString())
                                : std::nullopt;
    }
    // Stores a fact as if another computer had written it; the value goes in unchecked, so broken
    // records can be planted too.
    void seedFact(const QString &key, const QString &value)
    {
        facts().put(standIn.ws, key, QJsonObject {{"key", key}, {"value", value}});
    }
    QString factsPath() const { return TallowinKit::workspacePath(standIn.ws) + "/facts"; }
    // Counts the PUTs that reached the cloud, including those it answered with an error or whose
    // reply is still held.
    int writesOf(const QString &room) const
    {
        return standIn.cloud->countReceived("PUT", factsPath() + "/room-coordinator:" + room);
    }
    // Binds and waits for the first pull, after which the registry knows the facts of the
    // workspace. It checks with EXPECT because ASSERT returns without a value and cannot be used
    // in a function that returns one.
    Computer &resolved(Computer &computer)
    {
        computer.bind(standIn.ws);
        EXPECT_TRUE(waitUntil([&] { return computer.registry.isResolved(); }));
        return computer;
    }
    QString legacyFile(const QString &ws) const
    {
        return RoomCoordinatorOverrideStore::fileURL(legacy.path(), ws);
    }
    // Has to run before the binding if the registry is to import the file. The file is closed, and
    // so flushed, when `file` goes out of scope.
    void writeLegacy(const QByteArray &bytes)
    {
        QFile file(legacyFile(standIn.ws));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The fixture's members outlive the computers, which are locals of the test bodies and keep
    // using the cloud and the clock.
    TestSupport::StandInClient standIn;
    QTemporaryDir legacy;
};

TEST_F(FactOverrides, TwoComputersConvergeOnTheSameCoordinatorsThroughFacts)
{
    Computer first(standIn, legacy.path(), "console-native:first");
    Computer second(standIn, legacy.path(), "console-native:second");
    resolved(first);
    resolved(second);

    first.registry.setCoordinator("r1", "Claude-MCP", RoomCoordinatorChangeReason::Set);
    // Checked without waiting: the local change, with the agent's id in canonical form, does not
    // depend on the write.
    EXPECT_EQ(first.registry.overrides().value("r1"), QStringLiteral("claude"));
    ASSERT_TRUE(waitUntil([&] { return storedRecord("r1").has_value(); }));
    EXPECT_EQ(storedRecord("r1")->setBy, QStringLiteral("console-native:first"));
    EXPECT_EQ(storedRecord("r1")->reason, QStringLiteral("set"));
    EXPECT_EQ(storedRecord("r1")->setAt.size(), 24);

    // A change made elsewhere arrives only with a pull, so the second computer still had no
    // coordinator for the room until here.
    second.pulled();
    EXPECT_EQ(second.registry.overrides().value("r1"), QStringLiteral("claude"));
    EXPECT_EQ(second.registry.record("r1"), first.registry.record("r1"));

    second.registry.clearCoordinator("r1", RoomCoordinatorChangeReason::Clear);
    // Clearing does not delete the fact. It writes a record without a coordinator, which is how
    // the other computer learns of the change and its reason.
    ASSERT_TRUE(waitUntil([&] { return !storedRecord("r1")->coordinator; }));
    first.pulled();
    EXPECT_FALSE(first.registry.overrides().contains("r1"));
    EXPECT_EQ(first.registry.record("r1")->reason, QStringLiteral("clear"));
    EXPECT_EQ(first.firstResolves, 1);
    EXPECT_EQ(second.firstResolves, 1);
}

// A listing that stopped at its page cap holds only the first rooms: a room past its end is
// not taken for one the workspace dropped.
TEST_F(FactOverrides, ARoomPastTheEndOfATruncatedListingIsKept)
{
    Computer computer(standIn, legacy.path(), "me");
    resolved(computer);
    computer.registry.setCoordinator("zz", "Claude-MCP", RoomCoordinatorChangeReason::Set);
    ASSERT_TRUE(waitUntil([&] { return storedRecord("zz").has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return writesOf("zz") == 1; }));
    // Lets the reply to the write get back to the registry. While the write was unconfirmed the
    // pull would leave the room alone anyway, and the test would prove nothing about the truncated
    // listing.
    TestSupport::processEventsFor(std::chrono::milliseconds(10));
    // Exactly as many facts as a listing can hold, with keys from `a00000` on that sort before
    // `zz` and push it past the end. Their value `x` is no valid record, so none of them adds a
    // room.
    for (int i = 0; i < SubscriptionClient::maxFactPages * SubscriptionClient::factPageSize; ++i)
        seedFact(QStringLiteral("room-coordinator:a%1").arg(i, 5, 10, QLatin1Char('0')), "x");
    // The pull walks through every page up to the cap, hence the longer time limit.
    TestSupport::runTask(computer.registry.pull(), std::chrono::seconds(60));
    EXPECT_EQ(computer.registry.overrides().value("zz"), QStringLiteral("claude"));
}

TEST_F(FactOverrides, SettingTheSameAgentAgainOrAnEmptyOneChangesNothing)
{
    Computer computer(standIn, legacy.path(), "me");
    resolved(computer);
    computer.registry.setCoordinator("r1", "claude", RoomCoordinatorChangeReason::Set);
    ASSERT_TRUE(waitUntil([&] { return writesOf("r1") == 1 && storedRecord("r1"); }));
    const RoomCoordinatorRecord before = *computer.registry.record("r1");
    QSignalSpy records(&computer.registry, &FactRoomCoordinatorOverrideRegistry::recordsChanged);

    // With the clock moved on, a record that was stamped again would differ from `before`, even
    // with the same agent in it.
    standIn.clock.advance(std::chrono::seconds(5));
    // `claude-code` is the same agent in canonical form, and a different reason alone does not
    // make it a change.
    computer.registry.setCoordinator("r1", "claude-code", RoomCoordinatorChangeReason::Seed);
    // An empty agent is not a way to clear a room; the call is ignored and `claude` stays.
    computer.registry.setCoordinator("r1", "", RoomCoordinatorChangeReason::Set);
    computer.registry.setCoordinator("", "codex", RoomCoordinatorChangeReason::Set);
    computer.registry.clearCoordinator("", RoomCoordinatorChangeReason::Clear);
    // A room without a record, after the first pull: nothing to clear.
    computer.registry.clearCoordinator("r9", RoomCoordinatorChangeReason::Clear);
    // Gives an unwanted write the time to reach the cloud before the counts are read.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(computer.registry.record("r1"), before);
    EXPECT_EQ(records.count(), 0);
    EXPECT_EQ(writesOf("r1"), 1);
    EXPECT_EQ(writesOf("r9"), 0);
    EXPECT_EQ(computer.registry.coordinator(""), std::nullopt);
}

TEST_F(FactOverrides, AClearBeforeTheFirstPullIsStoredAndWritten)
{
    Computer computer(standIn, legacy.path(), "me");
    // Holds back the reply to the first listing, so the registry stays unresolved until the gate
    // opens.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    standIn.cloud->faults().add(Fault::held(gate).on("GET", factsPath()));
    computer.bind(standIn.ws);
    // Before the first pull the registry cannot know whether the workspace has a coordinator for
    // this room. The clear is therefore kept as a record, where a resolved registry would find
    // nothing to clear.
    computer.registry.clearCoordinator("r1", RoomCoordinatorChangeReason::Unbind);
    EXPECT_FALSE(computer.registry.isResolved());
    ASSERT_TRUE(computer.registry.record("r1"));
    EXPECT_FALSE(computer.registry.overrides().contains("r1"));
    // The write does not wait for the first pull: it arrives while the listing is still held.
    ASSERT_TRUE(waitUntil([&] { return storedRecord("r1").has_value(); }));
    EXPECT_EQ(storedRecord("r1")->reason, QStringLiteral("unbind"));
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return computer.registry.isResolved(); }));
    // The held listing was read before the write; the next one holds the cleared record.
    computer.pulled();
    ASSERT_TRUE(computer.registry.record("r1"));
    EXPECT_EQ(computer.registry.record("r1")->reason, QStringLiteral("unbind"));
}

TEST_F(FactOverrides, InvalidFactsAreIgnoredAndALaterValidFactWins)
{
    // The first four facts each fail in one way: another version, a blank coordinator, a room that
    // does not match the key, and text that is not JSON.
    seedFact("room-coordinator:v2", R"({"v":2,"room":"v2","coordinator":"claude"})");
    seedFact("room-coordinator:blank", R"({"v":1,"room":"blank","coordinator":"  "})");
    seedFact("room-coordinator:other", R"({"v":1,"room":"elsewhere","coordinator":"claude"})");
    seedFact("room-coordinator:text", "claude");
    // A `null` coordinator is valid and means cleared, so this room has a record but no override.
    seedFact("room-coordinator:cleared", R"({"v":1,"room":"cleared","coordinator":null})");
    seedFact("room-coordinator:good", R"({"v":1,"room":"good","coordinator":" codex "})");
    Computer computer(standIn, legacy.path(), "me");
    resolved(computer);
    // The override keeps the spaces as stored; they are trimmed only where `coordinator` reads it.
    EXPECT_EQ(computer.registry.overrides(), (QHash<QString, QString> {{"good", " codex "}}));
    EXPECT_EQ(QStringList(computer.registry.records().keys()), (QStringList {"cleared", "good"}));
    // The one coordinator the workspace table reads is trimmed.
    EXPECT_EQ(computer.registry.coordinator("good"), QStringLiteral("codex"));

    // A room whose fact turns invalid, with no write of its own, loses its record.
    seedFact("room-coordinator:good", R"({"v":1,"room":"good","coordinator":""})");
    computer.pulled();
    EXPECT_FALSE(computer.registry.record("good"));
    EXPECT_TRUE(computer.registry.overrides().isEmpty());
}

TEST_F(FactOverrides, AFailedWriteIsKeptOutOfMergesAndSentAgainAtTheNextPull)
{
    Computer computer(standIn, legacy.path(), "me");
    Computer other(standIn, legacy.path(), "other");
    resolved(computer);
    resolved(other);
    standIn.cloud->faults().add(
        Fault::status(500, "boom", "Broken").on("PUT", factsPath() + "/room-coordinator:r1"));
    computer.registry.setCoordinator("r1", "claude", RoomCoordinatorChangeReason::Set);
    ASSERT_TRUE(waitUntil([&] { return writesOf("r1") == 1; }));
    // Lets the error reply arrive, so that the registry knows its write failed before the other
    // computer writes.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(storedRecord("r1"));

    // Meanwhile another computer names someone else; the unconfirmed change here still wins.
    other.registry.setCoordinator("r1", "codex", RoomCoordinatorChangeReason::Set);
    ASSERT_TRUE(waitUntil([&] { return storedRecord("r1").has_value(); }));
    // The merge leaves out `r1`, although the cloud now says `codex`, and the pull sends the
    // failed record again, this time with success.
    computer.pulled();
    EXPECT_EQ(computer.registry.overrides().value("r1"), QStringLiteral("claude"));
    ASSERT_TRUE(waitUntil([&] { return storedRecord("r1")->coordinator == "claude"; }));
    // The failed write, the other computer's `codex` and the repeated `claude` make 3.
    EXPECT_EQ(writesOf("r1"), 3);

    // Confirmed: the next pull merges again, and another computer's change arrives.
    other.pulled();
    other.registry.setCoordinator("r1", "gemini", RoomCoordinatorChangeReason::Set);
    ASSERT_TRUE(waitUntil([&] { return storedRecord("r1")->coordinator == "gemini"; }));
    computer.pulled();
    EXPECT_EQ(computer.registry.overrides().value("r1"), QStringLiteral("gemini"));
    // Only the other computer's `gemini` was added, so this pull sent nothing of its own.
    EXPECT_EQ(writesOf("r1"), 4);
}

TEST_F(FactOverrides, ChangesDuringAWriteFoldIntoOneMoreWriteOfTheNewestRecord)
{
    Computer computer(standIn, legacy.path(), "me");
    resolved(computer);
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // The first write stays open until the gate opens, so the next two changes fall into the time
    // it is running.
    standIn.cloud->faults().add(Fault::held(gate).on("PUT", factsPath() + "/room-coordinator:r1"));
    computer.registry.setCoordinator("r1", "claude", RoomCoordinatorChangeReason::Set);
    ASSERT_TRUE(waitUntil([&] { return writesOf("r1") == 1; }));
    // `codex` is replaced by `gemini` before the running write ends, so it is never sent: three
    // changes give two writes.
    computer.registry.setCoordinator("r1", "codex", RoomCoordinatorChangeReason::Set);
    computer.registry.setCoordinator("r1", "gemini", RoomCoordinatorChangeReason::CastFollow);

    // A pull while the write runs neither overwrites nor removes the room.
    seedFact(key1, R"({"v":1,"room":"r1","coordinator":"someone"})");
    computer.pulled();
    EXPECT_EQ(computer.registry.overrides().value("r1"), QStringLiteral("gemini"));

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return writesOf("r1") == 2; }));
    ASSERT_TRUE(waitUntil([&] { return storedRecord("r1")->coordinator == "gemini"; }));
    EXPECT_EQ(storedRecord("r1")->reason, QStringLiteral("cast-follow"));
    // Time for a third write to show itself, in case the folded changes were sent one by one.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(writesOf("r1"), 2);
}

TEST_F(FactOverrides, ALegacyFileIsImportedOnceThenDeleted)
{
    // Room `b` already has a fact, so the import must leave it alone and ignore the `x` in the
    // file.
    seedFact("room-coordinator:b", R"({"v":1,"room":"b","coordinator":"gemini"})");
    writeLegacy(R"({"schemaVersion":1,"overrides":{"c":"Claude-MCP","a":"codex","b":"x"}})");
    Computer computer(standIn, legacy.path(), "console-native:me");
    bool fileGoneAtFirstResolve = false;
    // Looks at the disk at the moment of the callback, which shows that the import and the
    // deletion are finished before the first resolve is announced.
    computer.registry.onFirstResolve
        = [&] { fileGoneAtFirstResolve = !QFile::exists(legacyFile(standIn.ws)); };
    resolved(computer);
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(legacyFile(standIn.ws)); }));
    EXPECT_TRUE(fileGoneAtFirstResolve);
    // An imported room goes through the same canonical form as a set one and carries this
    // computer's name, with `import` as the reason.
    EXPECT_EQ(storedRecord("c")->coordinator, QStringLiteral("claude"));
    EXPECT_EQ(storedRecord("c")->reason, QStringLiteral("import"));
    EXPECT_EQ(storedRecord("c")->setBy, QStringLiteral("console-native:me"));
    EXPECT_EQ(storedRecord("a")->coordinator, QStringLiteral("codex"));
    EXPECT_EQ(storedRecord("b")->coordinator, QStringLiteral("gemini"));
    EXPECT_EQ(writesOf("b"), 0);
    EXPECT_EQ(computer.registry.overrides(),
              (QHash<QString, QString> {{"a", "codex"}, {"b", "gemini"}, {"c", "claude"}}));

    // Written again, it is not read again in the same binding.
    writeLegacy(R"({"schemaVersion":1,"overrides":{"d":"codex"}})");
    computer.pulled();
    EXPECT_TRUE(QFile::exists(legacyFile(standIn.ws)));
    EXPECT_FALSE(computer.registry.record("d"));
}

TEST_F(FactOverrides, ALegacyFileIsKeptWhenAWriteFailsAndTheRoomGoesAgainLater)
{
    writeLegacy(R"({"schemaVersion":1,"overrides":{"a":"codex","b":"claude"}})");
    // Only room `a` is refused. The write of `b` goes through, which shows that one failure does
    // not stop the rest of the import.
    standIn.cloud->faults().add(
        Fault::status(500, "boom", "Broken").on("PUT", factsPath() + "/room-coordinator:a"));
    Computer computer(standIn, legacy.path(), "me");
    // The registry resolves although a write of the import failed; resolving depends on the
    // listing, not on the writes.
    resolved(computer);
    ASSERT_TRUE(waitUntil([&] { return storedRecord("b").has_value(); }));
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    // The file is still the only stored copy of room `a`, so it has to stay.
    EXPECT_TRUE(QFile::exists(legacyFile(standIn.ws)));
    EXPECT_FALSE(storedRecord("a"));
    // The next pull sends the missing room again, and this time the cloud accepts it.
    computer.pulled();
    ASSERT_TRUE(waitUntil([&] { return storedRecord("a").has_value(); }));
    EXPECT_EQ(computer.registry.overrides().value("a"), QStringLiteral("codex"));
}

// Contents of a legacy file, and whether it must be gone after the first resolve.
struct LegacyCase
{
    const char *name;
    const char *contents;
    bool deleted;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// `testing::Test` base next to the one from FactOverrides.
class LegacyFiles
    : public FactOverrides
    , public testing::WithParamInterface<LegacyCase>
{
};

TEST_P(LegacyFiles, AreDeletedOnlyOnceEveryRoomHasAFact)
{
    seedFact("room-coordinator:a", R"({"v":1,"room":"a","coordinator":"gemini"})");
    writeLegacy(GetParam().contents);
    Computer computer(standIn, legacy.path(), "me");
    resolved(computer);
    ASSERT_TRUE(waitUntil([&] { return computer.firstResolves == 1; }));
    // The file can be checked straight after the first resolve, because a deletion comes before
    // that callback.
    EXPECT_EQ(QFile::exists(legacyFile(standIn.ws)), !GetParam().deleted);
    // Room `a` has a fact in every case, so the `x` of the first file must not be written over it.
    EXPECT_EQ(writesOf("a"), 0);
}

// Only a file that was understood and whose rooms all have facts is deleted. Another version, an
// empty list and broken JSON leave it on disk, since nothing shows that its contents were taken
// over.
INSTANTIATE_TEST_SUITE_P(
    Contents, LegacyFiles,
    testing::Values(
        LegacyCase {"AllRoomsHaveFacts", R"({"schemaVersion":1,"overrides":{"a":"x"}})", true},
        LegacyCase {"VersionTwo", R"({"schemaVersion":2,"overrides":{"b":"x"}})", false},
        LegacyCase {"NoOverrides", R"({"schemaVersion":1,"overrides":{}})", false},
        LegacyCase {"Unreadable", "{not json", false}),
    [](const testing::TestParamInfo<LegacyCase> &info) { return std::string(info.param.name); });

TEST_F(FactOverrides, AWorkspaceSwitchDuringAPullDropsItsResult)
{
    const QString otherWs
        = standIn.cloud->state()
              .createWorkspace("Other", "other", LocalCloud::LocalCloudServer::developmentUser.id)
              .id;
    // Each workspace gets a different room, so a late result from the first would show up as `r1`
    // among the overrides.
    seedFact(key1, R"({"v":1,"room":"r1","coordinator":"claude"})");
    facts().put(otherWs, "room-coordinator:r2",
                QJsonObject {{"key", "room-coordinator:r2"},
                             {"value", R"({"v":1,"room":"r2","coordinator":"codex"})"}});
    Computer computer(standIn, legacy.path(), "me");
    QSignalSpy resolvedChanges(&computer.registry,
                               &FactRoomCoordinatorOverrideRegistry::resolvedChanged);
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // The path names the first workspace, so only its listing is held and the other one is
    // answered at once.
    standIn.cloud->faults().add(Fault::held(gate).on("GET", factsPath()));
    computer.bind(standIn.ws);
    // The switch has to come while the first listing is under way; otherwise there would be no old
    // result to drop.
    ASSERT_TRUE(waitUntil([&] { return standIn.cloud->countReceived("GET", factsPath()) == 1; }));
    computer.bind(otherWs);
    ASSERT_TRUE(waitUntil([&] { return computer.registry.isResolved(); }));
    gate->open();
    // The old reply arrives now, after the switch, and gets time to do harm if it were still
    // merged.
    TestSupport::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(computer.registry.overrides(), (QHash<QString, QString> {{"r2", "codex"}}));
    EXPECT_EQ(computer.firstResolves, 1);
    // The dropped pull neither resolves the registry a second time nor changes the signal count:
    // one change, from the second workspace.
    EXPECT_EQ(resolvedChanges.count(), 1);

    // The same workspace again keeps what it has, and still pulls.
    const int listed
        = standIn.cloud->countReceived("GET", TallowinKit::workspacePath(otherWs) + "/facts");
    computer.bind(otherWs);
    // Checked without waiting: binding the same workspace again does not go back to unresolved
    // while the new pull runs.
    EXPECT_TRUE(computer.registry.isResolved());
    ASSERT_TRUE(waitUntil([&] {
        return standIn.cloud->countReceived("GET", TallowinKit::workspacePath(otherWs) + "/facts")
            == listed + 1;
    }));
    EXPECT_EQ(computer.registry.overrides(), (QHash<QString, QString> {{"r2", "codex"}}));
}

TEST_F(FactOverrides, AFailedPullLeavesItUnresolvedUntilOneSucceeds)
{
    standIn.cloud->faults().add(Fault::status(500, "boom", "Broken").on("GET", factsPath()));
    Computer computer(standIn, legacy.path(), "me");
    computer.bind(standIn.ws);
    ASSERT_TRUE(waitUntil([&] { return standIn.cloud->countReceived("GET", factsPath()) == 1; }));
    // The request has been counted, but its error reply may still be on the way; this lets it
    // arrive before the state is read.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(computer.registry.isResolved());
    EXPECT_EQ(computer.firstResolves, 0);
    // The fault applied to one request only, so this pull succeeds and counts as the first
    // resolve.
    computer.pulled();
    EXPECT_TRUE(computer.registry.isResolved());
    EXPECT_EQ(computer.firstResolves, 1);
}

TEST_F(FactOverrides, AChangeBeforeAnyWorkspaceStaysLocalAndTheFirstBindingDropsIt)
{
    Computer computer(standIn, legacy.path(), "me");
    // There is no workspace and no client yet, so the change lives in memory alone.
    computer.registry.setCoordinator("r1", "claude", RoomCoordinatorChangeReason::Set);
    EXPECT_EQ(computer.registry.overrides().value("r1"), QStringLiteral("claude"));
    resolved(computer);
    // Binding starts from the facts of the workspace. The earlier change belonged to none, so it
    // is dropped and not written into the first one that comes along.
    EXPECT_TRUE(computer.registry.overrides().isEmpty());
    EXPECT_EQ(writesOf("r1"), 0);
}

} // namespace
