// The quit sequence: when it asks, what it leaves behind, and how long it waits for the hook.
#include "agents/agent_working_state.h"
#include "agents/terminal/terminal_pane_registry.h"
#include "app/quit_sequence.h"
#include "app/reset/relaunch.h"
#include "coordination/interrupted_work_store.h"
#include "coordination/live_agent_ledger.h"
#include "foundation/app_paths.h"
#include "manual_clock.h"
#include "tallowin_kit/connection_end.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QCoroSignal>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace quit_sequence_test {

using namespace std::chrono_literals;

namespace {

// Stands for the open panes. Its sweep writes the same text into the same log as the recorder's
// own callback, so the log reads alike whichever way the panes are ended.
class FakePanes final : public TerminalPaneRegistry
{
public:
    QStringList live;
    // Null until Recorder::collaborators() sets it, so that has to be called before a sweep.
    QStringList *calls = nullptr;
    QStringList liveAgentIds() const override { return live; }
    void terminateAll(const QString &reason) override
    {
        *calls << QStringLiteral("sweep:") + reason;
    }
    void relayoutAgentViews() override { }
};

// An agent counts as working when its id is in the list; the time passed in plays no part.
class FakeWorking final : public AgentWorkingState
{
public:
    QStringList working;
    bool isWorking(const QString &agentId, const QDateTime &) const override
    {
        return working.contains(agentId);
    }
    void shiftForSleep(std::chrono::milliseconds, const QDateTime &) override { }
    void retireByPublish(const QString &, const QDateTime &) override { }
};

// Plays the collaborators of a quit and records what is done to them. The callbacks hold a pointer
// to the recorder, so it must stay in place and outlive the sequence; the tests declare it before
// the sequence for that reason.
struct Recorder
{
    FakePanes panes;
    FakeWorking working;
    QStringList pausedAtRest;
    // Must be set before a quit begins, as it is dereferenced when the working agents are asked
    // for.
    TallowinKit::Clock *clock = nullptr;
    std::optional<bool> answer; // none: the alert is never expected
    // Without a value as long as no alert was shown, which is how the tests see that the quit did
    // not ask.
    std::optional<QuitConfirmationText> shown;
    QStringList calls;
    int terminations = 0;
    // The work in flight at the quit; none ends at once.
    std::function<QCoro::Task<>(TallowinKit::CancellationToken)> work;

    QuitCollaborators collaborators()
    {
        panes.calls = &calls;
        return QuitCollaborators {
            .workingAgentIds =
                [this] {
                    // The real function chooses the agents from the fakes. With panes for claude
                    // and codex, both working and claude paused at rest, one agent remains. With a
                    // pane for claude while only codex works, none does.
                    return workingAgentIds(panes, working, clock->now(), [this](const QString &id) {
                        return pausedAtRest.contains(id);
                    });
                },
            .confirm =
                [this](const QuitConfirmationText &text) {
                    shown = text;
                    // An alert that no case expects is answered with "quit", so the sequence goes
                    // on, and the recorded text makes the test fail.
                    return answer.value_or(true);
                },
            .terminateAllPanes
            = [this](const QString &reason) { calls << QStringLiteral("sweep:") + reason; },
            .markCleanExit = [this] { calls << QStringLiteral("clean-exit"); },
            .stopLocalServers = [this] { calls << QStringLiteral("stop-servers"); },
            .endWorkInFlight = [this](TallowinKit::CancellationToken limit) -> QCoro::Task<> {
                // With no work set the task ends without suspending, so a quit that has no hook
                // either can terminate at once. Otherwise the work gets the token that is
                // cancelled at the limit.
                if (work)
                    co_await work(std::move(limit));
            },
            .terminate = [this] { ++terminations; },
        };
    }
};

void writeLedger(const QString &fileName, const QByteArray &bytes)
{
    QFile file(QDir(LiveAgentLedger::directory()).filePath(fileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file and folder below the root, sorted.
QStringList entriesBelow(const QString &root)
{
    QStringList entries;
    // Hidden entries are included, because a comparison of two listings would otherwise miss a new
    // dot file.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    // The iterator gives no fixed order, and two listings can be compared only when both are
    // sorted.
    entries.sort();
    return entries;
}

// Builds a ledger with a schema version of the test's choice, so that a version the quit does not
// accept can be tried as well.
QByteArray ledger(int schemaVersion, const QStringList &agentIds)
{
    return QJsonDocument(
               QJsonObject {{QStringLiteral("schemaVersion"), schemaVersion},
                            {QStringLiteral("agentIds"), QJsonArray::fromStringList(agentIds)},
                            {QStringLiteral("updatedAt"), QStringLiteral("2026-01-01T00:00:00Z")}})
        .toJson();
}

struct ConfirmCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    QStringList livePanes;
    QStringList working;
    bool skipConfirmation;
    std::optional<bool> answer;
    // No value means that no alert may appear. A case that sets it must set the informative text
    // too, since both are dereferenced together.
    std::optional<QString> expectedMessage;
    std::optional<QString> expectedInformative;
    QuitSequence::Reply expectedReply;
    // Comes last and has a default, so the cases without a paused agent can leave it out.
    QStringList pausedAtRest = {};
};

class QuitConfirmation : public testing::TestWithParam<ConfirmCase>
{
};

TEST_P(QuitConfirmation, AsksOnlyWhileAgentsWork)
{
    const ConfirmCase &c = GetParam();
    TestSupport::ManualClock clock;
    AppShellHooks hooks;
    Recorder recorder;
    recorder.clock = &clock;
    recorder.panes.live = c.livePanes;
    recorder.working.working = c.working;
    recorder.pausedAtRest = c.pausedAtRest;
    recorder.answer = c.answer;
    QuitSequence quit(recorder.collaborators(), hooks, clock, clock);
    quit.setSkipQuitConfirmation(c.skipConfirmation);
    // A ledger on disk shows afterwards whether the quit ran: it is consumed when the quit goes
    // ahead and stays when it is cancelled.
    writeLedger(QStringLiteral("ws_1.json"), ledger(1, {QStringLiteral("claude")}));

    EXPECT_EQ(quit.applicationShouldTerminate(), c.expectedReply);

    // Checked before the texts, so a missing alert and an unexpected one both fail, and the texts
    // are compared only when both exist.
    EXPECT_EQ(recorder.shown.has_value(), c.expectedMessage.has_value());
    if (recorder.shown && c.expectedMessage) {
        EXPECT_EQ(recorder.shown->message, *c.expectedMessage);
        EXPECT_EQ(recorder.shown->informativeText, *c.expectedInformative);
    }
    const bool cancelled = c.expectedReply == QuitSequence::Reply::Cancel;
    // A cancelled quit touches nothing: ledgers, panes and servers stay as they were.
    EXPECT_EQ(recorder.calls.isEmpty(), cancelled);
    // After a cancel the sequence must not count as quitting, or the next request would end the
    // app without asking.
    EXPECT_EQ(quit.isQuitting(), !cancelled);
    EXPECT_EQ(
        QFile::exists(QDir(LiveAgentLedger::directory()).filePath(QStringLiteral("ws_1.json"))),
        cancelled);
}

// The next start asks before it resumes anything: the alert says so, not that the work is lost.
const QString one
    = QStringLiteral("Quitting ends their sessions. When Dizuri starts again, it asks "
                     "whether to resume its work: nothing it was given is typed in "
                     "again until you choose Resume.");
// For two or more agents; a single one gets the singular text above. The message follows the same
// count: "An agent is" for one, "2 agents are" for two.
const QString several = QStringLiteral(
    "Quitting ends their sessions. When Dizuri starts again, it asks whether to "
    "resume their work: nothing they were given is typed in again until you choose "
    "Resume.");

const QString claude = QStringLiteral("claude");
const QString codex = QStringLiteral("codex");

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, QuitConfirmation,
    testing::Values(
        ConfirmCase{"NoPaneQuitsAtOnce", {}, {}, false, std::nullopt, std::nullopt, std::nullopt,
                    QuitSequence::Reply::TerminateNow},
        ConfirmCase{"IdlePaneDoesNotAsk", {claude}, {codex}, false, std::nullopt, std::nullopt,
                    std::nullopt, QuitSequence::Reply::TerminateNow},
        ConfirmCase{"OneWorkingAgentCancelled", {claude, codex}, {claude}, false, false,
                    QStringLiteral("An agent is still working"), one, QuitSequence::Reply::Cancel},
        ConfirmCase{"TwoWorkingAgentsQuitAnyway", {claude, codex}, {claude, codex}, false, true,
                    QStringLiteral("2 agents are still working"), several,
                    QuitSequence::Reply::TerminateNow},
        ConfirmCase{"SkippedAfterAFactoryReset", {claude}, {claude}, true, std::nullopt,
                    std::nullopt, std::nullopt, QuitSequence::Reply::TerminateNow},
        // Paused, its pane showing no turn: it reads "Paused" everywhere, and is not working.
        ConfirmCase{"APausedAgentAtRestDoesNotAsk", {claude, codex}, {claude, codex}, false, false,
                    QStringLiteral("An agent is still working"), one, QuitSequence::Reply::Cancel,
                    {claude}}),
    [](const testing::TestParamInfo<ConfirmCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST(QuitSequenceTest, EndsEveryPaneAfterMarkingACleanExit)
{
    // No pane is live, so the quit does not ask, and with neither a hook nor work it runs through
    // within requestQuit(). The recorded calls can be compared right after it.
    TestSupport::ManualClock clock;
    AppShellHooks hooks;
    Recorder recorder;
    recorder.clock = &clock;
    QuitSequence quit(recorder.collaborators(), hooks, clock, clock);
    quit.requestQuit();
    EXPECT_EQ(recorder.calls,
              QStringList({QStringLiteral("clean-exit"), QStringLiteral("sweep:app-quit sweep"),
                           QStringLiteral("stop-servers")}));
    EXPECT_EQ(recorder.terminations, 1);
    // The sequence has already run, so this request goes straight to terminate: the count rises to
    // 2 while the log keeps its three entries.
    quit.requestQuit();
    EXPECT_EQ(recorder.terminations, 2) << "a second request while quitting ends it again";
    EXPECT_EQ(recorder.calls.size(), 3) << "without running the sequence twice";
}

TEST(QuitSequenceTest, AQuitAfterAFactoryResetWritesNoFile)
{
    TestSupport::ManualClock clock;
    AppShellHooks hooks;
    Recorder recorder;
    recorder.clock = &clock;
    // A live pane with a working agent would make an ordinary quit ask, so the missing alert below
    // is due to the relaunch alone.
    recorder.panes.live = {QStringLiteral("claude")};
    recorder.working.working = {QStringLiteral("claude")};
    QuitSequence quit(recorder.collaborators(), hooks, clock, clock);
    writeLedger(QStringLiteral("ws_1.json"), ledger(1, {QStringLiteral("claude")}));
    // What the reset's purge leaves: no data folder at all.
    ASSERT_TRUE(QDir(AppPaths::applicationSupportPath()).removeRecursively());
    // Listed after the folder is removed, so whatever the quit creates, even an empty folder,
    // makes the second listing differ.
    const QStringList before = entriesBelow(TestSupport::testHome());
    setRelaunchInProgress(true);

    quit.requestQuit();
    // The flag is shared by the whole process. It is put back before the checks, so the tests that
    // follow do not run as a relaunch.
    setRelaunchInProgress(false);
    EXPECT_FALSE(recorder.shown) << "a relaunch never asks";
    EXPECT_EQ(recorder.terminations, 1);
    EXPECT_FALSE(QFileInfo::exists(AppPaths::applicationSupportPath()));
    EXPECT_EQ(entriesBelow(TestSupport::testHome()), before);
}

// Each ledger file stands for one rule of the conversion: which names and contents become a
// snapshot, which are dropped, and which files are not touched.
TEST(QuitSequenceTest, LedgersBecomeOwnerOnlyInterruptedWorkSnapshots)
{
    TestSupport::ManualClock clock;
    AppShellHooks hooks;
    Recorder recorder;
    recorder.clock = &clock;
    QuitSequence quit(recorder.collaborators(), hooks, clock, clock);
    writeLedger(QStringLiteral("ws_1.json"),
                ledger(1, {QStringLiteral("codex"), QStringLiteral("claude")}));
    // The version is not the one that the other ledgers use, so no snapshot is made from it,
    // although the rest of the content is valid.
    writeLedger(QStringLiteral("ws_2.json"), ledger(2, {QStringLiteral("claude")}));
    writeLedger(QStringLiteral("ws_3.json"), QByteArrayLiteral("{not json"));
    // The extension is compared with its case, so this file and the text file below are not taken
    // for ledgers.
    writeLedger(QStringLiteral("ws_4.JSON"), ledger(1, {QStringLiteral("claude")}));
    writeLedger(QStringLiteral("notes.txt"), ledger(1, {QStringLiteral("claude")}));
    // An older snapshot exists and the ledger names no agent: the quit must remove the snapshot,
    // or the next start would offer work that had already ended.
    InterruptedWorkStore::save(QStringLiteral("ws_5"), {QStringLiteral("old")}, clock.now());
    writeLedger(QStringLiteral("ws_5.json"), ledger(1, {}));
    // The file name holds the workspace id percent-encoded: "ws%2F6" is decoded to "ws/6", and the
    // snapshot must be found under the decoded id.
    writeLedger(QStringLiteral("ws%2F6.json"), ledger(1, {QStringLiteral("claude")}));

    quit.requestQuit();

    const auto slashed = InterruptedWorkStore::load(QStringLiteral("ws/6"));
    ASSERT_TRUE(slashed.has_value());
    EXPECT_EQ(slashed->agentIds, QStringList {QStringLiteral("claude")});
    EXPECT_FALSE(InterruptedWorkStore::load(QStringLiteral("ws_6")));

    const auto snapshot = InterruptedWorkStore::load(QStringLiteral("ws_1"));
    ASSERT_TRUE(snapshot.has_value());
    // The ledger lists codex first; the snapshot holds the ids sorted.
    EXPECT_EQ(snapshot->agentIds, QStringList({QStringLiteral("claude"), QStringLiteral("codex")}));
    EXPECT_EQ(snapshot->recordedAt, clock.now());
    // Masks the permissions with the group and other bits; an empty result means that none of
    // these is set.
    EXPECT_EQ(QFile(InterruptedWorkStore::filePath(QStringLiteral("ws_1"))).permissions()
                  & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    for (const char *skipped : {"ws_2", "ws_3", "ws_4", "notes", "ws_5"})
        EXPECT_FALSE(InterruptedWorkStore::load(QString::fromLatin1(skipped))) << skipped;
    // The ledgers are removed even when they gave no snapshot, such as the broken one and the one
    // of another version. The two files that are not ledgers by name remain.
    EXPECT_EQ(QDir(LiveAgentLedger::directory()).entryList(QDir::Files),
              QStringList({QStringLiteral("notes.txt"), QStringLiteral("ws_4.JSON")}));
}

// How long a hook or the work in flight takes: a time on the clock, which the quit's limit cuts
// short; or for ever, heeding no cut-off (a peer that never answers).
struct Takes
{
    std::chrono::milliseconds time {0};
    // When false, the time is not used and the cut-off has no effect.
    bool heedsTheLimit = true;
};

struct HookCase
{
    const char *name;
    std::optional<Takes> hookTakes; // none: no hook installed
    std::optional<Takes> workTakes; // none: nothing in flight
    QuitSequence::Reply expectedReply;
    // The clock's monotonic time when the app is terminated, counted from zero, so it is the exact
    // length of the wait.
    std::chrono::milliseconds expectedEnd;
};

class TerminationHook : public testing::TestWithParam<HookCase>
{
};

// The settings and the token are passed by value and live in the coroutine's frame while it is
// suspended. The sleeper and the signal are references and must outlive it.
QCoro::Task<> taking(TallowinKit::Sleeper &sleeper, TallowinKit::ConnectionEnd &silence,
                     Takes takes, TallowinKit::CancellationToken limit)
{
    if (takes.heedsTheLimit)
        co_await sleeper.sleep(takes.time, limit);
    else
        co_await qCoro(&silence, &TallowinKit::ConnectionEnd::ended);
}

TEST_P(TerminationHook, IsGivenAtMostOneAndAHalfSeconds)
{
    TestSupport::ManualClock clock;
    TallowinKit::ConnectionEnd silence; // never fired: what waits for it waits for ever
    AppShellHooks hooks;
    if (const auto takes = GetParam().hookTakes) {
        // The lambda is not a coroutine itself: it hands its values to taking() and returns the
        // task, so nothing in the running task depends on the lambda's captures.
        hooks.onTerminate
            = [&clock, &silence, takes = *takes](TallowinKit::CancellationToken token) {
                  return taking(clock, silence, takes, std::move(token));
              };
    }
    Recorder recorder;
    recorder.clock = &clock;
    if (const auto takes = GetParam().workTakes) {
        recorder.work = [&clock, &silence, takes = *takes](TallowinKit::CancellationToken limit) {
            return taking(clock, silence, takes, std::move(limit));
        };
    }
    QuitSequence quit(recorder.collaborators(), hooks, clock, clock);

    EXPECT_EQ(quit.applicationShouldTerminate(), GetParam().expectedReply);
    if (GetParam().expectedReply == QuitSequence::Reply::TerminateLater) {
        // The reply promised a later end, so terminating already here would mean that nothing was
        // waited for.
        EXPECT_EQ(recorder.terminations, 0);
        // The limit, then the grace after it: never more.
        for (int step = 0; step < 2 && recorder.terminations == 0; ++step) {
            // Moves to the nearest deadline instead of by a fixed amount. With a hook of 200 ms
            // and work of 700 ms the two steps stop at 200 and 700. With an hour-long hook the
            // first stop is the limit at 1500 ms.
            clock.advanceToNextDeadline();
            // The continuations run in the event loop and need real time. The result is not
            // checked, because the first of two steps may rightly end without a termination.
            TestSupport::waitUntil([&] { return recorder.terminations == 1; }, 200ms);
        }
        ASSERT_EQ(recorder.terminations, 1);
    }
    // The steps land exactly on deadlines, so a wait that is too long or too short shows as a
    // different time.
    EXPECT_EQ(clock.monotonicNow(), GetParam().expectedEnd);
    // Every wait the quit began has ended; a task that heeds no cut-off was left waiting, and is
    // let go here so it does not outlive the test.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return clock.pendingSleepers() == 0; }));
    // Releases a task that waits on the signal, while the signal and the clock it refers to still
    // exist.
    silence.fire();
    TestSupport::processEventsFor(10ms);
}

// The zero has no meaning here, since a wait that heeds no limit does not read its time.
constexpr Takes forEver {0ms, false};

// A quit whose work never ends, and the sequence gone before its limit (a test's program torn
// down, the process ending): the limit's sleep ends with it, not later on a sleeper gone too.
TEST(QuitSequenceTest, TheLimitsSleepEndsWithTheSequence)
{
    TestSupport::ManualClock clock;
    TallowinKit::ConnectionEnd silence;
    Recorder recorder;
    recorder.clock = &clock;
    recorder.work = [&clock, &silence](TallowinKit::CancellationToken limit) {
        return taking(clock, silence, forEver, std::move(limit));
    };
    AppShellHooks hooks;
    // Held by a pointer, so the test can destroy the sequence while its wait is still running.
    auto quit = std::make_unique<QuitSequence>(recorder.collaborators(), hooks, clock, clock);
    ASSERT_EQ(quit->applicationShouldTerminate(), QuitSequence::Reply::TerminateLater);
    // The work waits on the signal and not on the clock, so the one sleeper is the limit of the
    // quit.
    ASSERT_EQ(clock.pendingSleepers(), 1);

    quit.reset();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return clock.pendingSleepers() == 0; }));
    // The sequence is gone, so the end of its sleep must not lead to a termination through the
    // recorder.
    EXPECT_EQ(recorder.terminations, 0);
    silence.fire();
    TestSupport::processEventsFor(10ms);
}

// The hook and the work are waited for side by side: 200 ms and 700 ms end at 700, not 900. What
// heeds the limit ends at 1500 ms; what does not is left behind after the limit and the grace
// together.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminationHook,
    testing::Values(HookCase {"NoHookTerminatesNow", std::nullopt, std::nullopt,
                              QuitSequence::Reply::TerminateNow, 0ms},
                    HookCase {"QuickHookEndsTheWait", Takes {200ms}, std::nullopt,
                              QuitSequence::Reply::TerminateLater, 200ms},
                    HookCase {"HangingHookIsCutOff", Takes {1h}, std::nullopt,
                              QuitSequence::Reply::TerminateLater, 1500ms},
                    HookCase {"AHookThatHeedsNoCutOffIsLeftAfterTheGrace", forEver, std::nullopt,
                              QuitSequence::Reply::TerminateLater,
                              QuitSequence::hookLimit + QuitSequence::endGrace},
                    HookCase {"WorkInFlightIsWaitedFor", std::nullopt, Takes {300ms},
                              QuitSequence::Reply::TerminateLater, 300ms},
                    HookCase {"TheHookAndTheWorkAreBothWaitedFor", Takes {200ms}, Takes {700ms},
                              QuitSequence::Reply::TerminateLater, 700ms},
                    HookCase {"WorkInFlightIsCutOffAtTheLimit", Takes {100ms}, Takes {1h},
                              QuitSequence::Reply::TerminateLater, 1500ms},
                    HookCase {"WorkThatHeedsNoCutOffIsLeftAfterTheGrace", std::nullopt, forEver,
                              QuitSequence::Reply::TerminateLater,
                              QuitSequence::hookLimit + QuitSequence::endGrace}),
    [](const testing::TestParamInfo<HookCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace quit_sequence_test
