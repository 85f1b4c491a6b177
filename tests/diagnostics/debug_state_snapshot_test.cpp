/*
 * Checks the debug-state document that is built from a set of reader callbacks and a manual clock.
 * The fixture starts with blank readers; a test replaces those it cares about, and document() then
 * builds a new snapshot and returns its JSON for comparison. Because each call builds anew, a test
 * can change a reader or a captured variable and ask again. The StateSnapshotRules tests skip the
 * readers and call the calculation and encoding functions directly. The last test attaches the
 * same builder to a loopback HTTP server and reads the document back through a socket.
 */
#include "blank_debug_state.h"
#include "diagnostics/debug_mirror/debug_json_encoder.h"
#include "diagnostics/debug_mirror/debug_state_builder.h"
#include "diagnostics/loopback/debug_http_server.h"
#include "loopback_client.h"
#include "manual_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace debug_state_snapshot_test {
namespace {

using TestSupport::ManualClock;
using Inputs = DebugStateInputs;
using Snapshot = DebugStateSnapshot;

// The top-level keys of a complete document. Their order here does not matter, since both sides
// are sorted before comparison, but a key added to or removed from the document must be changed
// here too.
const QStringList goldenKeys {
    "at",        "agents",           "liveHostIDs", "terminals",    "usage",
    "attention", "paused",           "waking",      "busy",         "thinking",
    "health",    "settings",         "realtime",    "delivery",     "deliveryVerdict",
    "caches",    "terminalChildren", "replyArcs",   "coordination", "work",
    "feed"};

// List equality depends on order, so this and sortedGolden() use the same default sort to make the
// two sides comparable.
QStringList sortedKeys(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

// The names in `without` are the keys a test expects to be absent. A misspelt name there removes
// nothing, and the comparison then fails on the key that is missing from the document.
QStringList sortedGolden(const QStringList &without = {})
{
    QStringList keys;
    for (const QString &key : goldenKeys)
        if (!without.contains(key))
            keys.append(key);
    keys.sort();
    return keys;
}

// Holds the readers and the clock that the tests share. Changes to `inputs` last for one test, as
// gtest builds a new fixture object for each.
class StateSnapshot : public ::testing::Test
{
protected:
    // The 678 milliseconds are there on purpose: the document must say 03:04:05, which shows that
    // fractions are cut off and not rounded up to 06.
    ManualClock clock {QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC)};
    Inputs inputs = LoopbackTesting::blankDebugStateInputs();

    // A snapshot over the readers as the test has set them.
    DebugStateSnapshots snapshots() const { return {inputs, clock}; }
    // When the builder answers an array instead of an object, toObject() yields an empty object,
    // so a document that could not be written shows up here as missing keys. Tests of that case
    // call snapshots().document() themselves.
    QJsonObject document() const { return snapshots().document().toObject(); }
    // Counts back from the manual clock, not the system time, so ages are exact to the second and
    // the limits can be tested on either side.
    QDateTime ago(int seconds) const { return clock.now().addSecs(-seconds); }
};

// Blank readers separate two kinds of nothing: a list with no entries is written as [], while a
// value that is not known has no key at all.
TEST_F(StateSnapshot, AFreshProgramWritesEveryListEmptyAndLeavesOutWhatIsNotKnown)
{
    const QJsonObject json = document();
    // Realtime and feed are the two top-level parts that disappear when their reader has no
    // answer; the other nineteen keys stay.
    EXPECT_EQ(sortedKeys(json), sortedGolden({"realtime", "feed"}));
    for (const char *list : {"agents", "liveHostIDs", "terminals", "usage", "attention", "paused",
                             "waking", "busy", "thinking", "replyArcs", "work"}) {
        // toArray() also returns an empty array for a missing key, so the type has to be checked
        // first or an absent list would pass.
        ASSERT_TRUE(json.value(QLatin1String(list)).isArray()) << list;
        EXPECT_TRUE(json.value(QLatin1String(list)).toArray().isEmpty()) << list;
    }
    EXPECT_EQ(json.value("at").toString(), "2026-01-02T03:04:05Z");
    // Before the first pass there are no tick times to write, only the counter, and the verdict is
    // "idle".
    EXPECT_EQ(json.value("delivery").toObject(), (QJsonObject {{"abandonedTicks", 0}}));
    EXPECT_EQ(json.value("deliveryVerdict").toString(), "idle");
    const QJsonObject settings = json.value("settings").toObject();
    EXPECT_TRUE(settings.value("launchFlags").isObject());
    EXPECT_TRUE(settings.value("launchFlags").toObject().isEmpty());
    // The default of true makes a missing key fail the check, so this proves that the key is
    // present and false. The same trick is used for the other false values in these tests.
    EXPECT_FALSE(settings.value("useDevAuth").toBool(true));
    // With no stored preference, app-managed delivery is on, whereas the other switches checked
    // here default to off.
    EXPECT_TRUE(settings.value("appManagedDelivery").toBool());
    EXPECT_FALSE(settings.contains("workspaceId"));
    const QJsonObject children = json.value("terminalChildren").toObject();
    EXPECT_EQ(sortedKeys(children), QStringList({"exited", "owned", "spawned", "unaccounted"}));
    const QJsonObject coordination = json.value("coordination").toObject();
    EXPECT_FALSE(coordination.value("workspaceDefaultResolved").toBool(true));
    EXPECT_FALSE(coordination.contains("workspaceDefault"));
    EXPECT_TRUE(coordination.value("rooms").toArray().isEmpty());
    // No null anywhere: the encoder's text holds none.
    const auto text = debugJSONEncoder().encode(json);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->contains("null"));
}

// Adds the two optional parts that the blank readers leave out, which completes the key list
// without touching any other reader.
TEST_F(StateSnapshot, WithEverySourcePresentTheDocumentHoldsTheTwentyOneKeys)
{
    inputs.flow.realtime = [] {
        return Snapshot::RealtimeStatus {true, 4, 1, QDateTime(QDate(2026, 1, 2), QTime(3, 0)),
                                         101};
    };
    inputs.flow.feed = [] {
        Snapshot::FeedState feed;
        feed.scope = "general";
        feed.viewportHeight = 500;
        feed.contentHeight = 1200;
        feed.sentinelInViewport = 480;
        feed.placeholder = "none";
        feed.phase = "ready";
        return std::optional<Snapshot::FeedState>(feed);
    };
    const QJsonObject json = document();
    EXPECT_EQ(sortedKeys(json), sortedGolden());
    EXPECT_EQ(json.value("realtime").toObject(),
              (QJsonObject {{"connected", true},
                            {"framesReceived", 4},
                            {"disconnects", 1},
                            {"lastFrameAt", "2026-01-02T03:00:00Z"},
                            {"lastHandshakeStatus", 101}}));
    const QJsonObject feed = json.value("feed").toObject();
    // The offset is content height minus sentinel position, 1200 - 480 = 720. The largest offset
    // is content minus viewport, 1200 - 500 = 700, so the view stands 20 past the end and counts
    // as parked.
    EXPECT_EQ(feed.value("scrollOffset").toDouble(), 720);
    EXPECT_EQ(feed.value("maxOffset").toDouble(), 700);
    EXPECT_TRUE(feed.value("parkedPastEnd").toBool());
    EXPECT_TRUE(feed.value("blankEpisodes").toArray().isEmpty());
}

// Every reader answers something: the whole document, byte for byte.
TEST_F(StateSnapshot, EveryReaderAnsweringWritesTheWholeDocumentByteForByte)
{
    const QDateTime at(QDate(2026, 1, 2), QTime(2, 0), Qt::UTC);
    // Its address serves as the runtime's identity. Being static, it can be used inside the lambda
    // without a capture, and it outlives every call of the reader.
    static int identity = 0;
    inputs.agents.rosterAgents = [] {
        return QList<Inputs::RosterAgent> {{"claude-reviewer", "Reviewer", QString("online"),
                                            QString("claude"), QStringList {"lead"},
                                            QString("host-1")}};
    };
    inputs.agents.roomOfAgent = [](const QString &) { return std::optional<QString>("obj_room"); };
    inputs.agents.naming = [](const QString &) {
        return std::optional(Inputs::ObjectNaming {"Room", QString("Kitchen")});
    };
    inputs.terminals.terminalRuntimes = [at] {
        // The runtime has exited with code 1, yet still has a live view and needs attention: these
        // are independent fields, and the exit code is written because one is given.
        return QList<Inputs::TerminalRuntime> {{&identity, "claude-reviewer", false, "claude",
                                                QString("claude-reviewer"), true, 1, true, true,
                                                at}};
    };
    inputs.terminals.ownedTerminalViews = [] { return qint64(1); };
    // Codex is not in the roster. It becomes a candidate for the attention, waking and thinking
    // lists through its live terminal alone.
    inputs.terminals.liveTerminalAgentIDs = [] { return QStringList {"codex"}; };
    // Four children spawned, one exited and one view owned leave 4 - 1 - 1 = 2 unaccounted for.
    inputs.terminals.terminalChildCounts = [] { return Inputs::ChildCounts {4, 1}; };
    inputs.agents.usage = [] {
        // The share is 1000 of 4000, or 25 percent. Lifetime tokens add the first, second and
        // fourth of the last four numbers, 1 + 2 + 4 = 7; the third is left out.
        return QList<Inputs::UsageReading> {
            {"claude-reviewer", QString("opus"), 1000, 4000, 1, 2, 3, 4}};
    };
    inputs.agents.liveHostIDs = [] { return QStringList {"host-1"}; };
    inputs.agents.canonicalAgentID = [](const QString &id) { return id.toLower(); };
    inputs.terminals.hasAttention = [](const QString &id) { return id == "codex"; };
    inputs.terminals.isPaused = [](const QString &id) { return id == "claude-reviewer"; };
    inputs.terminals.isWaking = [](const QString &id) { return id == "codex"; };
    inputs.terminals.isBusy = [](const QString &id) { return id == "claude-reviewer"; };
    inputs.work.isThinking = [](const QString &id) { return id == "codex"; };
    inputs.flow.realtime = [at] {
        return std::optional(Snapshot::RealtimeStatus {true, 7, 2, at, 101});
    };
    // The pass ended one second after it began, but it began over an hour before the clock's
    // 03:04:05, so the verdict is "stalled" rather than "healthy".
    inputs.flow.delivery = [at] { return Snapshot::DeliveryStatus {at, at.addSecs(1), 3}; };
    // Each triple is hits, misses, bypasses, and the triples stand for markdownContent, linkify
    // and linkableRanges in that order. Nine different numbers make any swap visible in the text.
    inputs.flow.caches = [] { return Snapshot::CacheCounters {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}; };
    inputs.flow.replyArcs = [] {
        return QList<Inputs::ReplyArc> {{"ev-1", "general", "answered"}};
    };
    inputs.work.workingEntry
        = [at](const QString &id, const QDateTime &) -> std::optional<Inputs::WorkingEntry> {
        if (id != "claude-reviewer")
            return std::nullopt;
        // The four values are the start, the last progress, the time since which the agent is
        // unobserved, and the scope. The different offsets of 60 and 90 seconds keep the two later
        // times apart in the output.
        return Inputs::WorkingEntry {at, at.addSecs(60), at.addSecs(90), QString("obj_room")};
    };
    // The entry above has an unobservedSince time, yet barShown is expected to be true: the bar
    // follows this reader's answer and not the presence of that time.
    inputs.work.isUnobserved = [](const QString &, const QDateTime &) { return false; };
    inputs.work.isAwaitingBackgroundTask
        = [](const QString &id, const QDateTime &) { return id == "claude-reviewer"; };
    inputs.work.horizon = [at](const QString &id) -> std::optional<Inputs::Horizon> {
        if (id != "claude-reviewer")
            return std::nullopt;
        // Two hours declared at 02:00 end at 04:00. At 03:04:05 about 3845 of 7200 seconds have
        // passed, which is 53.4 percent and is written as 53.
        return Inputs::Horizon {120, at, QString("lead")};
    };
    inputs.coordination.currentTeamId = [] { return std::optional<QString>("team-1"); };
    inputs.coordination.deployedTeams = [] {
        return QList<Inputs::DeployedTeam> {{"team-1", "Builders", "claude-reviewer"}};
    };
    inputs.coordination.roomsWithTeams = [] { return QStringList {"obj_room"}; };
    inputs.coordination.teamOfRoom = [](const QString &) {
        return std::optional(Inputs::DeployedTeam {"team-1", "Builders", "claude-reviewer"});
    };
    inputs.coordination.leadOfRoom
        = [](const QString &) { return std::optional<QString>("claude-reviewer"); };
    inputs.coordination.workspaceCoordinator = [] {
        return Inputs::WorkspaceCoordinator {Inputs::CoordinatorCase::Agent, "claude-reviewer"};
    };
    // The override differs from the team's bound lead, so the output can show that pin and
    // liveLead take the override while boundLead keeps the team's own.
    inputs.coordination.roomOverride
        = [](const QString &) { return std::optional<QString>("codex"); };
    inputs.coordination.roomRecordsResolved = [] { return true; };
    inputs.coordination.roomRecord = [](const QString &) {
        // The record holds an agent, the time it was set, who set it and the reason. Having an
        // agent is what makes recordState "set" here.
        return std::optional(
            Inputs::RoomRecord {QString("codex"), "2026-01-01T00:00:00.000Z", "me", "pinned"});
    };
    // This shorter list must lose to currentTeamAgentIDs below: the expected reachCast has both
    // agents, sorted by name.
    inputs.coordination.roomTeamAgentIDs = [](const QString &) { return QStringList {"codex"}; };
    inputs.coordination.parentRoom = [](const QString &) { return std::optional<QString>(); };
    inputs.coordination.currentTeamAgentIDs = [](const QString &) {
        return std::optional(QStringList {"codex", "claude-reviewer"});
    };
    inputs.coordination.isHeld = [](const QString &) { return true; };
    inputs.settings.workspaceId = [] { return std::optional<QString>("ws-1"); };
    inputs.settings.deviceUserID = [] { return QString("device-1"); };
    inputs.settings.apiBaseURL = [] { return QString("https://api.example"); };
    inputs.settings.approvalMode = [] { return QString("none"); };
    // Answers for one key and leaves the rest unset, so the other switches in the expected text
    // show their defaults.
    inputs.settings.preference = [](const QString &key) -> std::optional<bool> {
        return key == "tallowin.prefs.debugMirror" ? std::optional(true) : std::nullopt;
    };
    inputs.settings.preferenceText = [](const QString &key) -> std::optional<QString> {
        if (key == "tallowin.prefs.launchFlags.codex")
            return QString("--full-auto");
        if (key == "tallowin.state.helperDegradedFallback")
            return QString("copied");
        return std::nullopt;
    };
    inputs.settings.resolvedPATH = [] { return std::optional<QString>("/usr/bin:/bin"); };
    inputs.settings.hostingLaunch = [] { return true; };
    inputs.settings.loginItemStatus = [] { return QString("enabled"); };
    inputs.settings.dashboardOpen = [] { return true; };
    inputs.health.helperRuntimeStatus = [] { return std::pair(true, true); };
    inputs.health.helperGroup = [] { return std::optional<QString>("team.com.tallowin.shared"); };
    // No session workspace is known for the agent, so its credential is looked up and not reported
    // as stale.
    inputs.health.sessionWorkspace = [](const QString &) { return std::optional<QString>(); };
    // The generic parameter pack accepts the reader's four arguments without naming them, since
    // the answer does not depend on them.
    inputs.health.loadCredential = [](auto &&...) { return Inputs::CredentialLookup::Present; };
    inputs.health.clientConfigs = [](const QString &) {
        // helperPathOK is not set here and still appears as true in the expected text, so a change
        // of that field's default breaks this comparison.
        Snapshot::ClientConfigState state;
        state.clientId = "claude-desktop";
        state.installed = true;
        state.status = "configured";
        state.configuredWorkspace = "ws-1";
        state.repairSkipped = "newer";
        return QList<Snapshot::ClientConfigState> {state};
    };
    inputs.flow.feed = [at] {
        Snapshot::FeedState feed;
        feed.scope = "general";
        feed.viewportHeight = 500;
        feed.contentHeight = 1200;
        feed.sentinelInViewport = 480;
        feed.placeholder = "none";
        feed.phase = "ready";
        feed.at = at;
        return std::optional(feed);
    };
    const auto text = debugJSONEncoder().encode(document());
    ASSERT_TRUE(text);
    // Adjacent raw literals are joined with nothing between them, so the breaks are only for line
    // length and the text is one line. Keys are in sorted order at each level. A new field
    // anywhere in the document has to be inserted at its sorted place.
    EXPECT_EQ(
        *text,
        QByteArray(
            R"({"agents":[{"effectiveStatus":"online","hostedBy":"host-1","id":"claude-reviewer",)"
            R"("isOnline":true,"kind":"claude","name":"Reviewer","roles":["lead"],"room":"obj_room",)"
            R"("roomTitle":"Kitchen"}],"at":"2026-01-02T03:04:05Z","attention":["codex"],)"
            R"("busy":["claude-reviewer"],"caches":{"linkableRanges":{"bypasses":9,"hits":7,)"
            R"("misses":8},"linkify":{"bypasses":6,"hits":4,"misses":5},"markdownContent":{"bypasses":3,)"
            R"("hits":1,"misses":2}},"coordination":{"roomRecordsResolved":true,"rooms":[{"boundLead":"claude-reviewer",)"
            R"("boundTeam":"Builders","held":true,"liveLead":"codex","persistedLead":"codex",)"
            R"("pin":"codex","reachCast":["claude-reviewer","codex"],"recordReason":"pinned",)"
            R"("recordSetAt":"2026-01-01T00:00:00.000Z","recordSetBy":"me","recordState":"set",)"
            R"("room":"obj_room","roomTitle":"Kitchen"}],"selectedTeamId":"team-1","selectedTeamLead":"claude-reviewer",)"
            R"("selectedTeamName":"Builders","workspaceDefault":"claude-reviewer","workspaceDefaultResolved":true},)"
            R"("delivery":{"abandonedTicks":3,"tickFinishedAt":"2026-01-02T02:00:01Z",)"
            R"("tickStartedAt":"2026-01-02T02:00:00Z"},"deliveryVerdict":"stalled","feed":{"at":"2026-01-02T02:00:00Z",)"
            R"("atBottom":false,"blankEpisodes":[],"contentHeight":1200,"drawnRows":0,)"
            R"("followTail":false,"hasGap":false,"maxOffset":700,"parkedPastEnd":true,)"
            R"("phase":"ready","placeholder":"none","rawEvents":0,"rowBuildsSinceLastSample":0,)"
            R"("rowBuildsThisScope":0,"scope":"general","scrollOffset":720,"sentinelInViewport":480,)"
            R"("switchingScope":false,"typingRows":0,"unknownDrops":0,"viewportHeight":500,)"
            R"("visibleRows":0,"windowOccluded":false},"health":{"clients":[{"clientId":"claude-desktop",)"
            R"("configuredWorkspace":"ws-1","helperPathOK":true,"installed":true,"repairSkipped":"newer",)"
            R"("status":"configured"}],"credentials":[{"agentId":"claude-reviewer","requiresOwnKey":true,)"
            R"("status":"present"}],"degradedFallback":"copied","helperEntitled":true,)"
            R"("helperExecutable":true,"helperGroup":"team.com.tallowin.shared","runtimeExecutable":true},)"
            R"("liveHostIDs":["host-1"],"paused":["claude-reviewer"],"realtime":{"connected":true,)"
            R"("disconnects":2,"framesReceived":7,"lastFrameAt":"2026-01-02T02:00:00Z",)"
            R"("lastHandshakeStatus":101},"replyArcs":[{"eventId":"ev-1","scope":"general",)"
            R"("stage":"answered","terminal":true}],"settings":{"apiBaseURL":"https://api.example",)"
            R"("appManagedDelivery":true,"approvalMode":"none","dashboardOpen":true,"debugMirrorEnabled":true,)"
            R"("deviceUserID":"device-1","embeddedEnabled":false,"hostingLaunch":true,)"
            R"("hostingMode":false,"launchFlags":{"codex":"--full-auto"},"loginItemStatus":"enabled",)"
            R"("remoteDebuggerEnabled":false,"resolvedPATH":"/usr/bin:/bin","useDevAuth":false,)"
            R"("workspaceId":"ws-1"},"terminalChildren":{"exited":1,"owned":1,"spawned":4,)"
            R"("unaccounted":2},"terminals":[{"agentId":"claude-reviewer","exitCode":1,)"
            R"("hasLiveView":true,"isExited":true,"lastActivity":"2026-01-02T02:00:00Z",)"
            R"("needsAttention":true}],"thinking":["codex"],"usage":[{"agentId":"claude-reviewer",)"
            R"("contextUsed":1000,"contextWindow":4000,"lifetimeTokens":7,"model":"opus",)"
            R"("usedPercent":25}],"waking":["codex"],"work":[{"agentId":"claude-reviewer",)"
            R"("awaitingBackgroundTask":true,"barShown":true,"horizonDeclaredAt":"2026-01-02T02:00:00Z",)"
            R"("horizonEstimatedBy":"lead","horizonFill":53,"horizonMinutes":120,"horizonUntil":"2026-01-02T04:00:00Z",)"
            R"("lastProgressAt":"2026-01-02T02:01:00Z","scope":"obj_room","startedAt":"2026-01-02T02:00:00Z",)"
            R"("unobservedSince":"2026-01-02T02:01:30Z"}]})"));
}

// JSON has no form for NaN or infinity. One such number voids the whole document, and the answer
// is an empty array rather than an object with that field dropped or set to null.
TEST_F(StateSnapshot, ANumberWithoutJSONFormTurnsTheWholeDocumentIntoAnEmptyList)
{
    inputs.flow.feed = [] {
        Snapshot::FeedState feed;
        feed.viewportHeight = std::numeric_limits<double>::quiet_NaN();
        return std::optional<Snapshot::FeedState>(feed);
    };
    // Calls the builder directly because the fixture's document() would turn the array into an
    // empty object and hide the difference.
    EXPECT_EQ(snapshots().document(), QJsonValue(QJsonArray()));
    EXPECT_EQ(debugJSONEncoder().encode(snapshots().document()), QByteArray("[]"));
}

// The three agents cover a complete entry, one with near-miss spellings and one with the optional
// fields unset.
TEST_F(StateSnapshot, AgentsCarryTheirRoomTitleOnlyForARoomNamingAndAreOnlineOnlyWhenSaidSo)
{
    inputs.agents.rosterAgents = [] {
        return QList<Inputs::RosterAgent> {
            {"claude", "Claude", QString("online"), QString("claude"), std::nullopt,
             QString("host-1")},
            {"codex", "Codex", QString("Online"), QString("codex"), QStringList {"lead"},
             std::nullopt},
            {"cursor", "Cursor", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        };
    };
    inputs.agents.roomOfAgent = [](const QString &id) -> std::optional<QString> {
        if (id == "claude")
            return QString("obj_room");
        if (id == "codex")
            return QString("obj_task");
        return std::nullopt;
    };
    inputs.agents.naming = [](const QString &id) -> std::optional<Inputs::ObjectNaming> {
        if (id == "obj_room")
            return Inputs::ObjectNaming {"Room", QString("Kitchen")};
        // The naming type is compared exactly as well. Lower-case "room" is not "Room", so the
        // agent keeps its room id but gets no roomTitle.
        if (id == "obj_task")
            return Inputs::ObjectNaming {"room", QString("Not a room")};
        return std::nullopt;
    };
    const QJsonArray agents = document().value("agents").toArray();
    ASSERT_EQ(agents.size(), 3);
    EXPECT_EQ(agents[0].toObject(),
              (QJsonObject {{"id", "claude"},
                            {"name", "Claude"},
                            {"isOnline", true},
                            {"effectiveStatus", "online"},
                            {"kind", "claude"},
                            {"roles", QJsonArray()},
                            {"hostedBy", "host-1"},
                            {"room", "obj_room"},
                            {"roomTitle", "Kitchen"}}));
    EXPECT_FALSE(agents[1].toObject().value("isOnline").toBool(true));
    EXPECT_EQ(agents[1].toObject().value("room").toString(), "obj_task");
    EXPECT_FALSE(agents[1].toObject().contains("roomTitle"));
    EXPECT_EQ(agents[1].toObject().value("roles").toArray(), QJsonArray({"lead"}));
    // With status, kind, roles, host and room all unknown, these four keys are what remains.
    EXPECT_EQ(sortedKeys(agents[2].toObject()), QStringList({"id", "isOnline", "name", "roles"}));
}

// One runtime can be reached under several names, and the child counts come from separate readers
// that may disagree for a moment. Neither may produce a duplicate entry or a negative number.
TEST_F(StateSnapshot, ARuntimeReachedTwiceIsListedOnceAndChildrenAreNeverNegative)
{
    // The values are never read; the addresses of the two variables give the runtimes distinct
    // identities.
    int runtime = 0;
    int shell = 0;
    const QDateTime active(QDate(2026, 1, 2), QTime(1, 0, 0, 500), Qt::UTC);
    inputs.terminals.terminalRuntimes = [&] {
        Inputs::TerminalRuntime claude {&runtime, "claude",     false, "claude", std::nullopt,
                                        false,    std::nullopt, true,  false,    active};
        Inputs::TerminalRuntime again = claude;
        // The copy keeps the identity pointer and changes only the name it is reached under. The
        // first entry wins, so the list shows "claude" and not "claude-code".
        again.reachedUnder = "claude-code";
        Inputs::TerminalRuntime pane {&shell, "reviewer", true,  "shell", std::nullopt,
                                      true,   2,          false, true,    active};
        return QList<Inputs::TerminalRuntime> {claude, again, pane};
    };
    inputs.terminals.ownedTerminalViews = [] { return qint64(0); };
    // Zero owned, three spawned and five exited would give 3 - 0 - 5 = -2, which is raised to 0.
    // The raw counts are still written as they were read.
    inputs.terminals.terminalChildCounts = [] { return Inputs::ChildCounts {3, 5}; };
    const QJsonObject json = document();
    const QJsonArray terminals = json.value("terminals").toArray();
    ASSERT_EQ(terminals.size(), 2);
    EXPECT_EQ(terminals[0].toObject(),
              (QJsonObject {{"agentId", "claude"},
                            {"isExited", false},
                            {"hasLiveView", true},
                            {"needsAttention", false},
                            {"lastActivity", "2026-01-02T01:00:00Z"}}));
    EXPECT_EQ(terminals[1].toObject().value("agentId").toString(), "reviewer");
    EXPECT_EQ(terminals[1].toObject().value("exitCode").toInt(), 2);
    EXPECT_EQ(json.value("terminalChildren").toObject(),
              (QJsonObject {{"owned", 0}, {"spawned", 3}, {"exited", 5}, {"unaccounted", 0}}));
}

// The percentage is kept between 0 and 100, and a window of zero gives 0 instead of a division by
// zero.
TEST(StateSnapshotRules, ContextShareRoundsHalvesAwayFromZeroAndNeedsAWindow)
{
    struct Case
    {
        qint64 used, window, percent;
    };
    // 150000 of 200000 is 75; 250000 of 200000 would be 125 and is cut to 100; 1 of 200 is 0.5 and
    // rounds up to 1; a negative use gives 0.
    for (const Case &c : {Case {150000, 200000, 75}, Case {250000, 200000, 100}, Case {5, 0, 0},
                          Case {1, 200, 1}, Case {-5, 100, 0}})
        EXPECT_EQ(contextUsedPercent(c.used, c.window), c.percent) << c.used << "/" << c.window;
}

// The context fields appear together or not at all, while the token total does not depend on a
// measurement.
TEST_F(StateSnapshot, UsageWithoutAContextMeasurementHasNoneOfItsThreeFields)
{
    inputs.agents.usage = [] {
        // The lifetime total is 10 + 20 + 5 = 35. The large 1000 in third place makes it obvious
        // if that number is ever added in.
        Inputs::UsageReading measured {"claude", QString("opus"), 150000, 200000, 10, 20, 1000, 5};
        Inputs::UsageReading bare {"codex", std::nullopt, std::nullopt, std::nullopt, 1, 2, 3, 4};
        return QList<Inputs::UsageReading> {measured, bare};
    };
    const QJsonArray usage = document().value("usage").toArray();
    ASSERT_EQ(usage.size(), 2);
    EXPECT_EQ(usage[0].toObject(),
              (QJsonObject {{"agentId", "claude"},
                            {"model", "opus"},
                            {"contextUsed", 150000},
                            {"contextWindow", 200000},
                            {"usedPercent", 75},
                            {"lifetimeTokens", 35}}));
    EXPECT_EQ(usage[1].toObject(), (QJsonObject {{"agentId", "codex"}, {"lifetimeTokens", 7}}));
}

// Candidates come from the roster and from live terminals. The state readers are asked about those
// ids and cannot add agents of their own.
TEST_F(StateSnapshot, TheFiveListsHoldOnlyCandidatesLookedUpCanonically)
{
    inputs.agents.rosterAgents = [] {
        return QList<Inputs::RosterAgent> {
            {"Claude", "Claude", std::nullopt, QString("claude"), std::nullopt, std::nullopt}};
    };
    inputs.terminals.liveTerminalAgentIDs = [] { return QStringList {"codex"}; };
    // Host ids are sorted but keep their spelling, so "Alpha" stays capitalised.
    inputs.agents.liveHostIDs = [] { return QStringList {"zeta", "Alpha"}; };
    // "stranger" would be reported as paused if it were asked about. It is neither in the roster
    // nor in a terminal, so it must not appear.
    const QSet<QString> everyone {"claude", "codex", "stranger"};
    inputs.terminals.isPaused = [&](const QString &id) { return everyone.contains(id); };
    inputs.terminals.hasAttention = [](const QString &id) { return id == "codex"; };
    inputs.work.isThinking = [](const QString &id) { return id == "claude"; };
    const QJsonObject json = document();
    EXPECT_EQ(json.value("paused").toArray(), QJsonArray({"claude", "codex"}));
    EXPECT_EQ(json.value("attention").toArray(), QJsonArray({"codex"}));
    EXPECT_EQ(json.value("thinking").toArray(), QJsonArray({"claude"}));
    EXPECT_TRUE(json.value("busy").toArray().isEmpty());
    EXPECT_EQ(json.value("liveHostIDs").toArray(), QJsonArray({"Alpha", "zeta"}));
}

// The verdict depends on whether the last pass has finished and on how long ago it started.
TEST_F(StateSnapshot, TheDeliveryVerdictFollowsTheLoopsLastPass)
{
    struct Case
    {
        // Ages in seconds before the clock's now; nullopt means that the time was never recorded.
        std::optional<int> startedAgo, finishedAgo;
        const char *verdict;
    };
    // An unfinished pass is "running" up to 60 seconds and "hung" from 61; a finish time older
    // than the start belongs to an earlier pass, as in 61/120. A finished pass is "healthy" while
    // its start is at most 90 seconds old and "stalled" at 91. Equal times, 5/5, count as
    // finished.
    for (const Case &c : {Case {61, 120, "hung"}, Case {61, std::nullopt, "hung"},
                          Case {60, std::nullopt, "running"}, Case {91, 89, "stalled"},
                          Case {90, 89, "healthy"}, Case {10, 9, "healthy"}, Case {5, 5, "healthy"},
                          Case {std::nullopt, std::nullopt, "idle"}}) {
        // A new status for each case, so that a time set by the previous one cannot leak into a
        // case that has none.
        Snapshot::DeliveryStatus status;
        if (c.startedAgo)
            status.tickStartedAt = ago(*c.startedAgo);
        if (c.finishedAgo)
            status.tickFinishedAt = ago(*c.finishedAgo);
        status.abandonedTicks = 2;
        inputs.flow.delivery = [status] { return status; };
        const QJsonObject json = document();
        // The failure message prints -1 for a time that the case leaves out.
        EXPECT_EQ(json.value("deliveryVerdict").toString(), c.verdict)
            << c.startedAgo.value_or(-1) << " " << c.finishedAgo.value_or(-1);
        EXPECT_EQ(json.value("delivery").toObject().value("abandonedTicks").toInt(), 2);
    }
}

// "delivered" is not an end state, as a reply is still awaited; "nobodyAvailable" and "needsYou"
// are.
TEST_F(StateSnapshot, ReplyArcsAreTerminalOnlyOnceSettled)
{
    inputs.flow.replyArcs = [] {
        return QList<Inputs::ReplyArc> {{"ev-1", "general", "chasing"},
                                        {"ev-2", "obj_1", "delivered"},
                                        {"ev-3", "obj_1", "nobodyAvailable"},
                                        {"ev-4", "obj_1", "needsYou"}};
    };
    const QJsonArray arcs = document().value("replyArcs").toArray();
    ASSERT_EQ(arcs.size(), 4);
    EXPECT_EQ(
        arcs[0].toObject(),
        (QJsonObject {
            {"eventId", "ev-1"}, {"scope", "general"}, {"stage", "chasing"}, {"terminal", false}}));
    EXPECT_FALSE(arcs[1].toObject().value("terminal").toBool(true));
    EXPECT_TRUE(arcs[2].toObject().value("terminal").toBool());
    EXPECT_TRUE(arcs[3].toObject().value("terminal").toBool());
}

// The counters are unsigned 64-bit, while JSON integers in Qt are signed, so the upper half of the
// range needs care.
TEST_F(StateSnapshot, CacheCountersPastTheSignedRangeStayNumbers)
{
    inputs.flow.caches = [] {
        Snapshot::CacheCounters caches;
        caches.markdownContent = {3, 2, 1};
        // A plain cast of this value to a signed number would give -1.
        caches.linkify.hits = std::numeric_limits<quint64>::max();
        return caches;
    };
    const QJsonObject caches = document().value("caches").toObject();
    EXPECT_EQ(caches.value("markdownContent").toObject(),
              (QJsonObject {{"hits", 3}, {"misses", 2}, {"bypasses", 1}}));
    EXPECT_TRUE(caches.value("linkify").toObject().value("hits").isDouble());
    // toInteger() falls back to 0 for a number that does not fit a qint64, so a result above 0
    // rules out both a wrapped negative value and one written as too large a double.
    EXPECT_GT(caches.value("linkify").toObject().value("hits").toInteger(), 0);
}

// The fill is rounded down, so a running horizon never shows 100. Once its length has passed there
// is no value at all.
TEST(StateSnapshotRules, AHorizonFillsUpToNinetyNineAndEndsAtItsLength)
{
    const QDateTime now(QDate(2026, 1, 2), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(horizonFillPercent(30, now.addSecs(-15 * 60), now), 50);
    // 1799 of 1800 seconds is 99.9 percent and still gives 99; ordinary rounding would give 100.
    EXPECT_EQ(horizonFillPercent(30, now.addSecs(-(29 * 60 + 59)), now), 99);
    EXPECT_EQ(horizonFillPercent(30, now.addSecs(-10 * 60), now), 33);
    EXPECT_EQ(horizonFillPercent(30, now.addSecs(-30 * 60), now), std::nullopt);
    // A horizon of no length is over the moment it is declared, which also avoids dividing by
    // zero.
    EXPECT_EQ(horizonFillPercent(0, now, now), std::nullopt);
    // A declaration one minute in the future, as clocks that disagree can produce, gives 0 and not
    // a negative share.
    EXPECT_EQ(horizonFillPercent(30, now.addSecs(60), now), 0);
}

// Three agents show the rule: "idle" has neither source and gets no record, "planner" has a
// horizon alone, and "worker" has both.
TEST_F(StateSnapshot, WorkRecordsNeedAWorkingStretchOrAHorizon)
{
    const QDateTime now = clock.now();
    inputs.agents.rosterAgents = [] {
        return QList<Inputs::RosterAgent> {
            {"idle", "Idle", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            {"planner", "Planner", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            {"worker", "Worker", std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    };
    // The reader below captures this by reference, so changing it later alters the next document
    // without setting the reader again.
    bool unobserved = false;
    inputs.work.workingEntry
        = [&](const QString &id, const QDateTime &) -> std::optional<Inputs::WorkingEntry> {
        if (id != "worker")
            return std::nullopt;
        // The stretch began ten minutes ago with progress five seconds ago, and no unobservedSince
        // time is given.
        return Inputs::WorkingEntry {now.addSecs(-600), now.addSecs(-5), std::nullopt,
                                     QString("obj_1")};
    };
    inputs.work.isUnobserved = [&](const QString &, const QDateTime &) { return unobserved; };
    inputs.work.horizon = [&](const QString &id) -> std::optional<Inputs::Horizon> {
        if (id == "idle")
            return std::nullopt;
        return Inputs::Horizon {30, now.addSecs(-600),
                                id == "planner" ? std::optional<QString>("lead") : std::nullopt};
    };
    QJsonArray work = document().value("work").toArray();
    ASSERT_EQ(work.size(), 2);
    const QJsonObject planner = work[0].toObject();
    EXPECT_EQ(planner.value("agentId").toString(), "planner");
    // A record based on a horizon alone has no start time and shows no bar, since nobody has been
    // seen working.
    EXPECT_FALSE(planner.contains("startedAt"));
    EXPECT_FALSE(planner.value("barShown").toBool(true));
    EXPECT_EQ(planner.value("horizonEstimatedBy").toString(), "lead");
    EXPECT_FALSE(planner.value("awaitingBackgroundTask").toBool(true));
    const QJsonObject worker = work[1].toObject();
    // Ten of thirty minutes have passed, so the fill is 33. The end is 03:04:05 less ten minutes
    // plus thirty, or 03:24:05.
    EXPECT_EQ(worker.value("horizonFill").toInt(), 33);
    EXPECT_TRUE(worker.value("barShown").toBool());
    EXPECT_EQ(worker.value("scope").toString(), "obj_1");
    EXPECT_EQ(worker.value("horizonUntil").toString(), "2026-01-02T03:24:05Z");
    // The working entry stays as it was; the agent merely counts as unobserved now, and that alone
    // hides the bar while the record remains.
    unobserved = true;
    work = document().value("work").toArray();
    EXPECT_FALSE(work[1].toObject().value("barShown").toBool(true));
}

// Room-a has an override and a cleared record; room-b has neither but has a parent room. Together
// they cover the fallbacks for lead, members and record state.
TEST_F(StateSnapshot, CoordinationSeatsFollowTheTeamsTheOverridesAndTheRecords)
{
    // The selected team is not among the deployed ones. Its id is still written, but there is no
    // name or lead to go with it.
    inputs.coordination.currentTeamId = [] { return std::optional<QString>("team-gone"); };
    inputs.coordination.deployedTeams = [] {
        return QList<Inputs::DeployedTeam> {{"team-1", "Builders", "lead-1"}};
    };
    inputs.coordination.workspaceCoordinator = [] {
        return Inputs::WorkspaceCoordinator {Inputs::CoordinatorCase::Agent, "lead-1"};
    };
    // Given in reverse order to show that the rooms are sorted by id in the output.
    inputs.coordination.roomsWithTeams = [] { return QStringList {"room-b", "room-a"}; };
    inputs.coordination.teamOfRoom = [](const QString &) {
        return std::optional<Inputs::DeployedTeam>({"team-1", "Builders", "lead-1"});
    };
    inputs.coordination.leadOfRoom
        = [](const QString &) { return std::optional<QString>(" lead-1\n"); };
    inputs.coordination.roomOverride = [](const QString &room) -> std::optional<QString> {
        return room == "room-a" ? std::optional<QString>("agent-x") : std::nullopt;
    };
    inputs.coordination.roomRecord = [](const QString &room) -> std::optional<Inputs::RoomRecord> {
        if (room != "room-a")
            return std::nullopt;
        // A record without an agent means that the lead was cleared on purpose. It is reported as
        // "cleared" with its author, time and reason, unlike a room with no record, which is
        // "none".
        return Inputs::RoomRecord {std::nullopt, "2026-01-01T00:00:00.000Z", "me", "clear"};
    };
    // Used for room-a, for which the current-team reader has no answer. The result is sorted to a,
    // b.
    inputs.coordination.roomTeamAgentIDs = [](const QString &) { return QStringList {"b", "a"}; };
    inputs.coordination.parentRoom = [](const QString &room) -> std::optional<QString> {
        return room == "room-b" ? std::optional<QString>("room-parent") : std::nullopt;
    };
    inputs.coordination.currentTeamAgentIDs
        = [](const QString &room) -> std::optional<QStringList> {
        // Has no answer for room-b itself but has one for its parent, so room-b's reachCast is the
        // parent's members, sorted to y, z, in preference to the room's own a, b.
        return room == "room-parent" ? std::optional<QStringList>({"z", "y"}) : std::nullopt;
    };
    inputs.coordination.isHeld = [](const QString &room) { return room == "room-b"; };
    inputs.coordination.roomRecordsResolved = [] { return true; };
    const QJsonObject c = document().value("coordination").toObject();
    EXPECT_EQ(c.value("workspaceDefault").toString(), "lead-1");
    EXPECT_TRUE(c.value("workspaceDefaultResolved").toBool());
    EXPECT_EQ(c.value("selectedTeamId").toString(), "team-gone");
    EXPECT_FALSE(c.contains("selectedTeamName"));
    EXPECT_FALSE(c.contains("selectedTeamLead"));
    EXPECT_TRUE(c.value("roomRecordsResolved").toBool());
    const QJsonArray rooms = c.value("rooms").toArray();
    ASSERT_EQ(rooms.size(), 2);
    // The override decides pin, liveLead and persistedLead alike, even though the stored record is
    // cleared.
    EXPECT_EQ(rooms[0].toObject(),
              (QJsonObject {{"room", "room-a"},
                            {"boundTeam", "Builders"},
                            {"boundLead", "lead-1"},
                            {"pin", "agent-x"},
                            {"liveLead", "agent-x"},
                            {"persistedLead", "agent-x"},
                            {"reachCast", QJsonArray({"a", "b"})},
                            {"held", false},
                            {"recordState", "cleared"},
                            {"recordReason", "clear"},
                            {"recordSetBy", "me"},
                            {"recordSetAt", "2026-01-01T00:00:00.000Z"}}));
    const QJsonObject b = rooms[1].toObject();
    EXPECT_EQ(b.value("reachCast").toArray(), QJsonArray({"y", "z"}));
    EXPECT_TRUE(b.value("held").toBool());
    EXPECT_EQ(b.value("recordState").toString(), "none");
    EXPECT_FALSE(b.contains("recordReason"));
    EXPECT_FALSE(b.contains("pin"));
}

// "None" is a definite answer, that the workspace has no default coordinator, while "Unknown"
// means that it has not been learnt yet. Neither names a default, so workspaceDefaultResolved is
// what tells them apart.
TEST_F(StateSnapshot, WorkspaceCoordinatorCasesAreResolvedOnceKnown)
{
    for (const auto &[which, resolved] : {std::pair {Inputs::CoordinatorCase::Unknown, false},
                                          std::pair {Inputs::CoordinatorCase::None, true}}) {
        // The init capture gives the reader its own copy; before C++20 a lambda could not capture
        // a structured binding by its plain name.
        inputs.coordination.workspaceCoordinator = [which = which] {
            return Inputs::WorkspaceCoordinator {which, {}};
        };
        const QJsonObject c = document().value("coordination").toObject();
        EXPECT_FALSE(c.contains("workspaceDefault"));
        // The default is the opposite of the expected value, so a missing key fails in both cases.
        EXPECT_EQ(c.value("workspaceDefaultResolved").toBool(!resolved), resolved);
    }
}

// Three clients show the rule: leading spaces are removed, a value of blanks alone is left out of
// the object, and a trailing newline is kept as part of the flags.
TEST_F(StateSnapshot, LaunchFlagsAreTrimmedOfSpacesAndTabsOnly)
{
    inputs.settings.preferenceText = [](const QString &key) -> std::optional<QString> {
        if (key == "tallowin.prefs.launchFlags.codex")
            return QString("  --full-auto");
        if (key == "tallowin.prefs.launchFlags.claude")
            return QString("   ");
        if (key == "tallowin.prefs.launchFlags.cursor")
            return QString("--x\n");
        return std::nullopt;
    };
    inputs.settings.preference = [](const QString &key) -> std::optional<bool> {
        if (key == "tallowin.prefs.debugMirror")
            return true;
        return std::nullopt;
    };
    inputs.settings.loginItemStatus = [] { return QString("notRegistered"); };
    const QJsonObject settings = document().value("settings").toObject();
    EXPECT_EQ(settings.value("launchFlags").toObject(),
              (QJsonObject {{"codex", "--full-auto"}, {"cursor", "--x\n"}}));
    EXPECT_TRUE(settings.value("debugMirrorEnabled").toBool());
    // The mirror's preference is set and the remote debugger's is not, so this also shows that the
    // two switches are read from different keys.
    EXPECT_FALSE(settings.value("remoteDebuggerEnabled").toBool(true));
    EXPECT_EQ(settings.value("loginItemStatus").toString(), "notRegistered");
}

// The five agents lead to four entries. An agent whose canonical id equals its kind shares that
// kind's key; one with another id needs its own; one without a kind is skipped.
TEST_F(StateSnapshot, CredentialStatesLookUpOnlyAgentsWithAKeyOfTheirOwn)
{
    inputs.settings.workspaceId = [] { return std::optional<QString>("ws-1"); };
    inputs.agents.rosterAgents = [] {
        return QList<Inputs::RosterAgent> {
            {"CLAUDE ", "Claude", std::nullopt, QString("claude"), std::nullopt, std::nullopt},
            {"claude-reviewer", "Reviewer", std::nullopt, QString("claude"), std::nullopt,
             std::nullopt},
            {"claude-elsewhere", "Elsewhere", std::nullopt, QString("claude"), std::nullopt,
             std::nullopt},
            {"claude-locked", "Locked", std::nullopt, QString("claude"), std::nullopt,
             std::nullopt},
            {"kindless", "Kindless", std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    };
    inputs.health.sessionWorkspace = [](const QString &id) -> std::optional<QString> {
        // This agent's session belongs to ws-2 while ws-1 is selected, so it is reported as stale
        // without a lookup.
        return id == "claude-elsewhere" ? std::optional<QString>("ws-2") : std::nullopt;
    };
    QStringList looked;
    inputs.health.loadCredential = [&](const QString &workspace, const QString &kind,
                                       const QString &agent, const std::optional<QString> &group) {
        // Records the arguments of each lookup, so the test can prove which agents were asked
        // about and not just what was reported.
        looked.append(workspace + ":" + kind + ":" + agent + ":" + group.value_or("none"));
        return agent == "claude-locked" ? Inputs::CredentialLookup::Locked
                                        : Inputs::CredentialLookup::Missing;
    };
    const QJsonObject health = document().value("health").toObject();
    const QJsonArray credentials = health.value("credentials").toArray();
    ASSERT_EQ(credentials.size(), 4);
    EXPECT_EQ(
        credentials[0].toObject(),
        (QJsonObject {{"agentId", "CLAUDE "}, {"requiresOwnKey", false}, {"status", "shared"}}));
    EXPECT_EQ(credentials[1].toObject().value("status").toString(), "missing");
    EXPECT_EQ(credentials[2].toObject().value("status").toString(), "stale_workspace");
    EXPECT_EQ(credentials[3].toObject().value("status").toString(), "locked");
    // Two lookups for five agents: the shared, the stale and the kindless one cause none. The
    // group is "none" because no helper group is set.
    EXPECT_EQ(looked,
              QStringList({"ws-1:claude:claude-reviewer:none", "ws-1:claude:claude-locked:none"}));
    EXPECT_FALSE(health.value("helperEntitled").toBool(true));
    EXPECT_FALSE(health.contains("helperGroup"));
}

// Credentials and client settings belong to a workspace, so without one their readers must not be
// called at all, not merely have their answers dropped.
TEST_F(StateSnapshot, WithoutASelectedWorkspaceNoCredentialOrClientIsRead)
{
    bool read = false;
    inputs.agents.rosterAgents = [] {
        return QList<Inputs::RosterAgent> {
            {"claude-reviewer", "R", std::nullopt, QString("claude"), std::nullopt, std::nullopt}};
    };
    inputs.health.loadCredential = [&](auto &&...) {
        read = true;
        return Inputs::CredentialLookup::Present;
    };
    inputs.health.clientConfigs = [&](const QString &) {
        read = true;
        return QList<Snapshot::ClientConfigState>();
    };
    inputs.health.helperGroup = [] { return std::optional<QString>("team.com.tallowin.shared"); };
    const QJsonObject health = document().value("health").toObject();
    EXPECT_FALSE(read);
    EXPECT_TRUE(health.value("credentials").toArray().isEmpty());
    EXPECT_TRUE(health.value("clients").toArray().isEmpty());
    // Entitlement follows from having a helper group and does not need a workspace.
    EXPECT_TRUE(health.value("helperEntitled").toBool());
}

// Both flags come from one probe, the helper first and the runtime second. Different values in the
// pair would expose a swap, and the counter a second probe.
TEST_F(StateSnapshot, TheHelperAndRuntimeAreProbedOncePerSnapshot)
{
    int probes = 0;
    inputs.health.helperRuntimeStatus = [&probes] {
        ++probes;
        return std::pair(true, false);
    };
    const QJsonObject health = document().value("health").toObject();
    EXPECT_EQ(probes, 1);
    EXPECT_TRUE(health.value("helperExecutable").toBool());
    EXPECT_FALSE(health.value("runtimeExecutable").toBool(true));
}

// fillFeedGeometry() derives its three results from the viewport height, the content height and
// the sentinel's position, and writes them into the same object.
TEST(StateSnapshotRules, FeedGeometryFollowsTheSentinel)
{
    struct Case
    {
        double viewport, content, sentinel, offset, maxOffset;
        bool parked;
    };
    // The offset may exceed its maximum by up to 8 before the view counts as parked: 708 against
    // 700 does not, 708.5 does. Content shorter than the viewport has a maximum of 0 and is not
    // parked, and neither is a viewport of height 0, although 30 is 20 past its maximum of 10.
    for (const Case &c :
         {Case {500, 1200, 480, 720, 700, true}, Case {500, 1200, 495, 705, 700, false},
          Case {500, 300, 100, 200, 0, false}, Case {500, 1200, 492, 708, 700, false},
          Case {500, 1200, 491.5, 708.5, 700, true}, Case {0, 10, -20, 30, 10, false}}) {
        Snapshot::FeedState feed;
        feed.viewportHeight = c.viewport;
        feed.contentHeight = c.content;
        feed.sentinelInViewport = c.sentinel;
        fillFeedGeometry(feed);
        // Exact comparison of doubles works here because whole numbers and halves have an exact
        // binary form.
        EXPECT_EQ(feed.scrollOffset, c.offset) << c.sentinel;
        EXPECT_EQ(feed.maxOffset, c.maxOffset) << c.sentinel;
        EXPECT_EQ(feed.parkedPastEnd, c.parked) << c.viewport << " " << c.sentinel;
    }
}

// Encodes a hand-made snapshot with debugStateJSON(), without readers or a clock.
TEST(StateSnapshotRules, OpenAndClosedBlankEpisodesDifferOnlyInTheirEnd)
{
    Snapshot snapshot;
    Snapshot::FeedState feed;
    Snapshot::BlankEpisode open;
    open.reason = "nothingDrawn";
    open.startedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 0, 0, 250), Qt::UTC);
    Snapshot::BlankEpisode closed = open;
    // The closed episode is a copy of the open one, so the added end and scope age are the
    // differences between the two.
    closed.endedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 0, 9), Qt::UTC);
    closed.scopeAgeMsAtStart = 120;
    feed.blankEpisodes = {open, closed};
    snapshot.feed = feed;
    const auto json = debugStateJSON(snapshot);
    ASSERT_TRUE(json);
    const QJsonArray episodes = json->value("feed").toObject().value("blankEpisodes").toArray();
    ASSERT_EQ(episodes.size(), 2);
    EXPECT_FALSE(episodes[0].toObject().contains("endedAt"));
    EXPECT_FALSE(episodes[0].toObject().contains("scopeAgeMsAtStart"));
    EXPECT_EQ(episodes[0].toObject().value("startedAt").toString(), "2026-01-02T03:00:00Z");
    EXPECT_EQ(episodes[1].toObject().value("endedAt").toString(), "2026-01-02T03:00:09Z");
    EXPECT_EQ(episodes[1].toObject().value("scopeAgeMsAtStart").toDouble(), 120);
    // Fields that are set by default are written even in an open episode, 17 in number here.
    // Adding a field to the episode changes this count.
    EXPECT_EQ(episodes[0].toObject().keys().size(), 17);
}

// "/state" on the real loopback server answers the document the builder writes.
TEST_F(StateSnapshot, TheStateRouteAnswersTheDocumentAndAnEmptyListWhenItCannotBeWritten)
{
    DebugHTTPServer::Options options;
    options.firstPort = 24570;
    options.portCount = 3;
    DebugHTTPServer server(clock, clock, options);
    // The outer optional says whether the callback has run, the inner one whether it brought a
    // URL. Waiting on the outer one alone lets a failed start end the wait and be reported by the
    // next check.
    std::optional<std::optional<QUrl>> ready;
    server.start([&ready](const std::optional<QUrl> &url) { ready = url; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return ready.has_value(); }));
    ASSERT_TRUE(ready->has_value());
    // The port is taken from the reported URL, since the server may have bound another one than
    // the first in its range.
    const quint16 port = quint16(ready->value().port());
    DebugMirrorAttachment attachment;
    // The coroutine reaches the fixture through the lambda's own capture, so the lambda object has
    // to outlive a task that is still running.
    attachment.snapshotProvider
        = [this]() -> QCoro::Task<QJsonValue> { co_return snapshots().document(); };
    server.attachMirror(attachment);
    // Set after attaching, yet seen by the request, because the provider builds its snapshot when
    // it is called.
    inputs.flow.realtime
        = [] { return std::optional<Snapshot::RealtimeStatus>(Snapshot::RealtimeStatus {}); };
    inputs.flow.feed = [] { return std::optional<Snapshot::FeedState>(Snapshot::FeedState {}); };

    const QByteArray answer
        = LoopbackTesting::exchange(port, "GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // The blank line ends the headers. indexOf() gives -1 when there is none, which the check
    // below stops before the position is used; the body starts four bytes further on.
    const qsizetype split = answer.indexOf("\r\n\r\n");
    ASSERT_GT(split, 0) << answer.constData();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\nContent-Type: application/json"))
        << answer.left(split).constData();
    const QJsonObject json = QJsonDocument::fromJson(answer.mid(split + 4)).object();
    EXPECT_EQ(sortedKeys(json), sortedGolden());

    inputs.flow.feed = [] {
        Snapshot::FeedState feed;
        // Infinity has no JSON form either. The route still answers 200, with [] as the body, and
        // here the whole reply is compared, headers included.
        feed.contentHeight = std::numeric_limits<double>::infinity();
        return std::optional<Snapshot::FeedState>(feed);
    };
    EXPECT_EQ(LoopbackTesting::exchange(port, "GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
              LoopbackTesting::reply("200 OK", "application/json", "[]"));
    // The provider calls into this fixture, so it is detached while the fixture and its readers
    // are still in place.
    server.detachMirror();
}

} // namespace
} // namespace debug_state_snapshot_test
