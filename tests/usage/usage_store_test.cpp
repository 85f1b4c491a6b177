// The usage store on the injected clock: the fake CLI's panes read over real logs into both
// registries, no pane no poll, the newest poll the only one that writes (a later poll, a start
// or a stop overtakes one in flight), and plan refreshes and the Claude probe following the
// refresh interval while the application is active.
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_workspace_model.h"
#include "deferred_completions.h"
#include "fake_cli_folder.h"
#include "foundation/user_defaults.h"
#include "manual_clock.h"
#include "quiet_pane_parts.h"
#include "task_runner.h"
#include "terminal_doubles.h"
#include "terminal_workspace_double.h"
#include "test_environment.h"
#include "usage/agent_usage_registry.h"
#include "usage/application_activity.h"
#include "usage/claude_usage_probe.h"
#include "usage/native_usage_provider.h"
#include "usage/usage_store.h"
#include "usage_log_fixtures.h"

#include <QDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace usage_store_test {

namespace {

using namespace std::chrono_literals;
using namespace UsageLogFixtures;
using TestSupport::ManualClock;
using TestSupport::waitUntil;
using Readings = QHash<QString, AgentUsageReading>;

// The application's activity as a test sets it.
class SetActivity final : public ApplicationActivity
{
public:
    bool isActive() const override { return m_active; }
    // The signal goes out on each call with true, even if the application was active already, and
    // only after the flag is set, so a listener that asks sees the new state. Tests rely on the
    // repeated signal.
    void setActive(bool active)
    {
        m_active = active;
        if (active)
            Q_EMIT becameActive();
    }

private:
    // Active from the start, so a test that wants only the readings loop to poll must turn it off
    // before starting the store.
    bool m_active = true;
};

// Readings that come when the test says, each poll known by its number.
class HeldProvider final : public UsageProvider
{
public:
    // The poll's number is fixed before it waits, so polls begun later cannot change it. The first
    // poll is number 1, and each stays open until the test answers it, in whatever order the test
    // likes.
    QCoro::Task<Readings> readings(QList<UsageSourceRef> sources) override
    {
        asked.append(sources);
        const QString key = QString::number(asked.size());
        co_return co_await held.wait(key);
    }
    void answer(int poll, const Readings &readings)
    {
        held.complete(QString::number(poll), readings);
    }
    // Polls already answered are skipped; the rest get no readings at all.
    void answerAll()
    {
        for (int poll = 1; poll <= asked.size(); ++poll) {
            if (held.isWaiting(QString::number(poll)))
                answer(poll, {});
        }
    }

    // One entry for each poll, so its size is both the count of polls so far and the number of the
    // newest.
    QList<QList<UsageSourceRef>> asked;
    TestSupport::DeferredCompletions<Readings> held;
};

// The window is always 200000, so two of these readings differ only in the tokens used and the
// plan windows.
AgentUsageReading reading(qint64 used, QList<PlanWindow> windows = {})
{
    return AgentUsageReading {.context = ContextFill {used, 200000}, .planWindows = windows};
}

const PlanWindow weekly {"Weekly", 40, "—", std::nullopt};

// The store is declared last, so it is built after the parts it is given and destroyed before
// them.
class Store : public testing::Test
{
protected:
    QString home = TestSupport::testHome();
    ManualClock clock;
    UserDefaults defaults {home + "/defaults.conf"};
    SetActivity activity;
    AgentUsageRegistry registry;
    PlanLimitRegistry plans;
    HeldProvider provider;
    int probes = 0;
    // One Claude agent is online, which gives the probe something to ask about.
    QList<OnlineAgent> online {{"ada", "claude"}};
    ClaudeUsageProbe probe {
        [this](QString, TallowinKit::Milliseconds) -> QCoro::Task<CLIInvoke::CaptureResult> {
            // Counts the captures, which is how the tests see that a plan refresh reached the
            // probe.
            ++probes;
            co_return CLIInvoke::CaptureResult {true, QString("Session 9%"), {}};
        },
        [this] { return online; }};
    // The store gets a function that returns this list, not the list itself, so a test can change
    // the panes after the store is built.
    QList<UsageSourceRef> panes {UsageSourceRef::forAgent("ada", "claude", "/work/a")};
    // One manual clock fills both clock places, so a test moves the store's whole sense of time
    // together.
    UsageStore store {{provider, registry, plans, probe, activity, defaults, clock, clock,
                       [this] { return panes; }}};

    // Polls still waiting end with nothing, written nowhere.
    void TearDown() override
    {
        // The store stops first so that the late answers write nothing, and the event loop then
        // runs briefly to let the waiting coroutines finish before the fixture's parts go away.
        store.stop();
        provider.answerAll();
        TestSupport::processEventsFor(10ms);
    }

    // Runs a plan refresh to its end, answering the readings poll it asks for.
    void refreshPlans(bool force)
    {
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await store.refreshPlanLimits(force, clock.now());
            done = true;
        };
        // Counted before the refresh begins, because the coroutine runs at once and may ask for
        // its poll before the call returns.
        const int before = provider.asked.size();
        auto task = run();
        // Waits for either outcome, since a refresh that has nothing to do can end without asking
        // for a poll. Only a poll that was really asked for is answered.
        if (waitUntil([&] { return done || provider.asked.size() > before; }, 2s) && !done)
            provider.answer(provider.asked.size(), {});
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
};

// With no pane the refresh does not even count as a poll: the generation stays 0, and the reading
// already held is left alone.
TEST_F(Store, WithoutAPaneThereIsNoPoll)
{
    panes.clear();
    registry.update({{"ada", reading(5)}}, clock.now());
    TestSupport::runTask(store.refreshNow());
    EXPECT_TRUE(provider.asked.isEmpty());
    EXPECT_EQ(store.generation(), 0u);
    EXPECT_TRUE(registry.snapshot("ada"));
}

TEST_F(Store, StartEmptiesBothRegistriesThenPollsAtOnceAndEveryTenSeconds)
{
    // In the background the plan loop asks for nothing, so the polls counted below belong to the
    // readings loop alone.
    activity.setActive(false);
    registry.update({{"ada", reading(5)}}, clock.now());
    plans.update({{"ada", {weekly}}});
    store.start();
    // Checked before any events run, so the registries are emptied by the start itself and not by
    // the first poll's answer.
    EXPECT_TRUE(registry.byAgent().isEmpty());
    EXPECT_TRUE(plans.byAgent().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return provider.asked.size() == 1; }));
    EXPECT_EQ(provider.asked.first(), panes);
    // One answer feeds both registries: the reading goes to one and its windows to the other.
    provider.answer(1, {{"ada", reading(120000, {weekly})}});
    ASSERT_TRUE(waitUntil([&] { return registry.snapshot("ada").has_value(); }));
    EXPECT_EQ(registry.snapshot("ada")->refreshedAt, clock.now());
    EXPECT_EQ(plans.windows("ada"), QList<PlanWindow> {weekly});
    // Nine seconds and then one more pin the ten-second period from both sides. The events run in
    // between give a poll that came too early the chance to show.
    clock.advance(9s);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(provider.asked.size(), 1);
    clock.advance(1s);
    EXPECT_TRUE(waitUntil([&] { return provider.asked.size() == 2; }));
    EXPECT_EQ(probes, 0) << "no plan refresh while in the background";
    store.stop();
}

TEST_F(Store, APollOvertakenByALaterPollWritesNothing)
{
    auto first = store.refreshNow();
    auto second = store.refreshNow();
    // The newer poll is answered first, so the older one comes back after its result is in place.
    provider.answer(2, {{"ada", reading(2)}});
    ASSERT_TRUE(waitUntil([&] { return registry.snapshot("ada").has_value(); }));
    // The older answer also names an agent the newer one lacks, which shows that it is dropped
    // whole and not merged.
    provider.answer(1, {{"ada", reading(1)}, {"bea", reading(1)}});
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(registry.snapshot("ada")->reading, reading(2));
    EXPECT_FALSE(registry.snapshot("bea"));
}

TEST_F(Store, APollOvertakenByAStartOrAStopWritesNothing)
{
    activity.setActive(false);
    // Poll 1 is begun by hand and the start begins poll 2, so answering the first afterwards tests
    // the start, and answering the second after the stop tests the stop.
    auto beforeStart = store.refreshNow();
    store.start();
    ASSERT_TRUE(waitUntil([&] { return provider.asked.size() == 2; }));
    provider.answer(1, {{"ada", reading(1)}});
    TestSupport::processEventsFor(20ms);
    EXPECT_TRUE(registry.byAgent().isEmpty());

    store.stop();
    provider.answer(2, {{"ada", reading(2)}, {"bea", reading(2, {weekly})}});
    TestSupport::processEventsFor(20ms);
    EXPECT_TRUE(registry.byAgent().isEmpty()) << "stopping keeps a poll in flight from writing";
    EXPECT_TRUE(plans.byAgent().isEmpty());
    // An hour is longer than the ten-second poll and as long as the default plan interval, so
    // either loop would have woken by now.
    clock.advance(1h);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(provider.asked.size(), 2) << "no loop runs after a stop";
}

TEST_F(Store, AnAgentWithoutWindowsKeepsItsLastOnesUntilTheNextStart)
{
    auto first = store.refreshNow();
    provider.answer(1, {{"ada", reading(1, {weekly})}});
    // The first poll must be written before the second begins; otherwise it would be overtaken and
    // there would be no windows to keep.
    ASSERT_TRUE(waitUntil([&] { return !plans.windows("ada").isEmpty(); }));
    auto second = store.refreshNow();
    // The new reading replaces the old one but has no windows, and that leaves the plan registry
    // as it was. Only a start clears it.
    provider.answer(2, {{"ada", reading(2)}});
    ASSERT_TRUE(waitUntil([&] { return registry.snapshot("ada")->reading == reading(2); }));
    EXPECT_EQ(plans.windows("ada"), QList<PlanWindow> {weekly});
    activity.setActive(false);
    store.start();
    EXPECT_TRUE(plans.windows("ada").isEmpty());
    store.stop();
}

TEST_F(Store, TwoPanesOfOneAgentAreOneSource)
{
    TerminalRegistry terminals;
    FakeTerminalWorkspace console;
    terminals.registerWorkspace(&console);
    const TerminalRuntimeServices quiet = TerminalRuntimeServices::quiet(clock, clock);
    console.open("p1", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude", quiet)
        ->setCwd("/work/a");
    // Another name for the same agent in the same folder; both panes fold into the single source
    // "claude".
    console
        .open("p2", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude-code", quiet)
        ->setCwd("/work/a");
    console.open("p3", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "codex", quiet);
    // A plain shell runs no agent, so it is not a source. The codex pane above has no folder set
    // and still is one, with an empty folder.
    console.open("p4", TerminalProfile::Shell, "", quiet);
    QList<UsageSourceRef> sources = UsageStore::paneSources(terminals);
    // Sorted so that the comparison does not depend on the order in which the panes are gathered.
    std::sort(sources.begin(), sources.end(),
              [](const auto &a, const auto &b) { return a.agentID < b.agentID; });
    EXPECT_EQ(sources,
              (QList<UsageSourceRef> {UsageSourceRef::forAgent("claude", "claude", "/work/a"),
                                      UsageSourceRef::forAgent("codex", "codex", {})}));
}

TEST_F(Store, BecomingActiveRefreshesOnlyOnceTheIntervalHasPassed)
{
    defaults.setValue(UsageStore::refreshIntervalKey, "hours2");
    // Sets the moment from which the two hours are counted. It uses up poll 1 and probe 1, so the
    // start's own poll is number 2.
    refreshPlans(true);
    ASSERT_EQ(probes, 1);
    const QDateTime refreshed = clock.now();
    ASSERT_EQ(store.lastPlanLimitRefreshAt(), refreshed);
    activity.setActive(false);
    store.start();
    ASSERT_TRUE(waitUntil([&] { return provider.asked.size() == 2; }));
    // The start's forced plan refresh waited for the application; now it comes back.
    const auto comeBackAfter = [&](int minutes) {
        // The minutes are counted from the first refresh, not from the previous call, so the
        // second return comes 30 minutes after the first.
        clock.setWallClock(refreshed.addSecs(minutes * 60));
        activity.setActive(false);
        activity.setActive(true);
        TestSupport::processEventsFor(20ms);
    };
    const int polls = provider.asked.size();
    comeBackAfter(90);
    EXPECT_EQ(provider.asked.size(), polls) << "90 minutes is not yet due";
    // Exactly 120 minutes is already due: the limit itself counts as passed.
    comeBackAfter(120);
    ASSERT_TRUE(waitUntil([&] { return provider.asked.size() == polls + 1; }));
    // The plan refresh polls the readings before it runs the probe, so the second probe comes only
    // after this answer.
    provider.answer(polls + 1, {});
    ASSERT_TRUE(waitUntil([&] { return probes == 2; }));
    EXPECT_EQ(store.lastPlanLimitRefreshAt(), refreshed.addSecs(120 * 60));
}

TEST_F(Store, TheBecameActiveObserverFollowsTheStartAndTheStop)
{
    defaults.setValue(UsageStore::refreshIntervalKey, "minutes15");
    refreshPlans(true);
    // A refresh is now due by time, so the only thing holding it back is that the store does not
    // listen before its start.
    clock.setWallClock(clock.now().addSecs(15 * 60));
    activity.setActive(true);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(provider.asked.size(), 1) << "not observed before a start";
    store.start();
    ASSERT_TRUE(waitUntil([&] { return provider.asked.size() >= 2; }));
    store.stop();
    const int asked = provider.asked.size();
    // Again well past the fifteen minutes, so only the ended listening can explain that no poll
    // follows.
    clock.setWallClock(clock.now().addSecs(3600));
    activity.setActive(true);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(provider.asked.size(), asked) << "not observed after a stop";
}

TEST_F(Store, ThePlanLoopSleepsTheIntervalTheDefaultsHold)
{
    activity.setActive(false);
    store.start();
    // No interval has been set yet, which means one hour, or 3600000 milliseconds. The loop sleeps
    // for its interval in the background too.
    ASSERT_TRUE(waitUntil(
        [&] { return clock.sleepRequests().contains(TallowinKit::Milliseconds(3600000)); }));
    defaults.setValue(UsageStore::refreshIntervalKey, "sometimes");
    // Earlier requests are forgotten, or the hour asked for by the first loop would satisfy the
    // next wait.
    clock.clearSleepRequests();
    store.startPlanLoop();
    ASSERT_TRUE(waitUntil([&] {
        return clock.sleepRequests().contains(TallowinKit::Milliseconds(3600000));
    })) << "an unknown value means one hour";
    defaults.setValue(UsageStore::refreshIntervalKey, "minutes30");
    clock.clearSleepRequests();
    // Ends the current sleep and begins one of the new length: 30 minutes are 1800000
    // milliseconds.
    store.refreshIntervalChanged();
    ASSERT_TRUE(waitUntil(
        [&] { return clock.sleepRequests().contains(TallowinKit::Milliseconds(1800000)); }));
    store.stop();
}

TEST_F(Store, AnIntervalChangeDuringTheSleepRefreshesAtOnceOnlyWhileActive)
{
    store.start();
    // Started while active, both loops ask at once, one for the readings and one as part of the
    // plan refresh.
    ASSERT_TRUE(waitUntil([&] { return provider.asked.size() == 2; }));
    provider.answer(1, {});
    provider.answer(2, {});
    ASSERT_TRUE(waitUntil([&] { return probes == 1; }));
    // Long enough to pass the ten-second poll but far short of the one-hour plan interval. Polls
    // this wakes are answered below, so that none is left open.
    clock.advance(2min);
    const int before = provider.asked.size();
    provider.answerAll();

    activity.setActive(false);
    store.refreshIntervalChanged();
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(provider.asked.size(), before);

    activity.setActive(true);
    // Becoming active within the interval refreshes nothing; the changed interval does.
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(provider.asked.size(), before);
    // A changed interval refreshes without regard to the time passed: only two minutes have gone
    // by since the last refresh.
    store.refreshIntervalChanged();
    ASSERT_TRUE(waitUntil([&] { return provider.asked.size() == before + 1; }));
    provider.answer(before + 1, {});
    ASSERT_TRUE(waitUntil([&] { return probes == 2; }));
    store.stop();
}

TEST_F(Store, ReleasingAPollingStoreEndsBothLoopsSleeps)
{
    activity.setActive(false);
    // A second store on the same parts, held by pointer so that the test can destroy it midway.
    // The fixture's own store is never started here, so the sleepers counted are this one's.
    auto leaving = std::make_unique<UsageStore>(
        UsageStore::Collaborators {provider, registry, plans, probe, activity, defaults, clock,
                                   clock, [this] { return panes; }});
    leaving->start();
    ASSERT_TRUE(waitUntil([&] { return provider.asked.size() == 1; }));
    provider.answer(1, {});
    // One sleeper is the readings loop, which had to have its poll answered first, and the other
    // is the plan loop.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 2; }));
    // Destroyed without a stop, so the destructor itself has to end both sleeps.
    leaving.reset();
    // Cut short, not left for a clock that may never wake them (a real one does not).
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 0; }));
    clock.advance(2h);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(provider.asked.size(), 1);
}

// The fake CLI's panes in two project folders, over logs as the CLIs write them.
TEST(StoreOverPanes, OnePollReadsEveryPaneIntoBothRegistries)
{
    const QString home = TestSupport::testHome();
    const QString alpha = home + "/work/alpha";
    const QString beta = home + "/work/beta";
    QDir().mkpath(alpha);
    QDir().mkpath(beta);
    const QString projects = home + "/.claude/projects/";
    // One message with its tokens and a tool call that claims task T1, followed by a tool result
    // and an API error, neither of which may add to the counts.
    writeLog(
        projects + encodedProjectDir(alpha) + "/s1.jsonl",
        {claudeAssistant("msg_1", toolUse("mcp__tallowin__tallowin_claim_task", {{"taskId", "T1"}}),
                         {3, 120, 15000, 1200}),
         claudeToolResult(), claudeApiError()});
    writeLog(projects + encodedProjectDir(beta) + "/s2.jsonl",
             {claudeAssistant("msg_2", text("Hi"), {9, 90, 9000, 900}, "claude-haiku-4-5")});
    const QString rollout
        = home + "/.codex/sessions/2026/01/01/rollout-2026-01-01T00-00-00-a.jsonl";
    // Codex's own session, begun in the pane's folder.
    writeLog(rollout,
             {codexSessionMeta("2025-12-31T22:00:00.000Z", alpha), codexTurnContext("gpt-5-codex"),
              codexTokenCount("2025-12-31T23:00:00.000Z", codexUsage(500, 100, 50, 20),
                              codexUsage(400, 100, 10, 0), 272000,
                              codexWindow(54, 300, std::nullopt, 7200), QJsonValue())});

    TestSupport::FakeCliFolder fake;
    ManualClock clock;
    TerminalRegistry terminals;
    TestSupport::QuietPaneParts parts;
    DescriptorWatch watch;
    TerminalChildLedger ledger;
    const TerminalRuntimeServices quiet = TerminalRuntimeServices::quiet(clock, clock);
    RecordingMirror mirror;
    // Declared after the parts the consoles use, so the consoles are destroyed before them.
    std::vector<std::unique_ptr<TerminalWorkspaceModel>> consoles;
    // Returns nothing because a fatal check is allowed only in a void function. A failure leaves
    // this lambda, not the test.
    const auto start = [&](const QString &folder, TerminalProfile profile, const QString &agent) {
        consoles.push_back(
            std::make_unique<TerminalWorkspaceModel>(folder, parts.services(terminals, quiet)));
        TerminalWorkspaceModel &console = *consoles.back();
        const TerminalPane pane = console.launch(profile, {}, {}, {}, agent, {});
        // The pane is added to the workspace before its runtime is looked up by id.
        console.addTab(pane.title, pane);
        PaneSpawnSettings settings;
        settings.shell = QStringLiteral("/bin/sh");
        settings.homeFolder = home;
        ASSERT_TRUE(ensurePaneSession(*console.runtime(pane.id), settings, watch, ledger, mirror));
    };
    start(alpha, *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "ada");
    start(beta, *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "bea");
    // Shares a folder with the first pane, so the two can be told apart only by the tool they run.
    start(alpha, *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "cody");

    NativeUsageProvider provider({home + "/.claude/projects", home + "/.codex/sessions"}, clock,
                                 {QLocale::c(), QTimeZone::utc()});
    UserDefaults defaults(home + "/defaults.conf");
    SetActivity activity;
    AgentUsageRegistry registry;
    PlanLimitRegistry plans;
    // Captures nothing and sees nobody online, so the plan windows checked below can come only
    // from the logs.
    ClaudeUsageProbe probe(
        [](QString, TallowinKit::Milliseconds) -> QCoro::Task<CLIInvoke::CaptureResult> {
            co_return CLIInvoke::CaptureResult {};
        },
        [] { return QList<OnlineAgent>(); });
    UsageStore store({provider, registry, plans, probe, activity, defaults, clock, clock,
                      [&terminals] { return UsageStore::paneSources(terminals); }});
    // A single poll without a start, so neither loop runs and nothing needs stopping.
    TestSupport::runTask(store.refreshNow());

    ASSERT_EQ(registry.byAgent().size(), 3);
    const AgentUsageReading ada = registry.snapshot("ada")->reading;
    EXPECT_EQ(ada.lifetime, (TokenUsage {3, 120, 15000, 1200}));
    // The message that claims the task already counts towards it, so here the task's tokens equal
    // the lifetime ones.
    EXPECT_EQ(ada.taskTokens, (QHash<QString, TokenUsage> {{"T1", {3, 120, 15000, 1200}}}));
    // Context is the input with both cache counts, 3 + 15000 + 1200 = 16203; the 120 output tokens
    // are left out. The second Claude agent's 9 + 9000 + 900 = 9909 follows the same rule.
    EXPECT_EQ(ada.context, (ContextFill {16203, 1000000}));
    EXPECT_EQ(ada.model, QString("claude-sonnet-4-5-20250929"));
    EXPECT_EQ(registry.snapshot("bea")->reading.context, (ContextFill {9909, 200000}));
    // Codex counts cached tokens within its input, so 500 less 100 gives 400 input, and the 100
    // stand in their own place.
    EXPECT_EQ(registry.snapshot("cody")->reading.lifetime, (TokenUsage {400, 50, 100, 0}));
    // Fatal on failure, because the next line reads the first window.
    ASSERT_EQ(plans.windows("cody").size(), 1);
    EXPECT_EQ(plans.windows("cody").first().usedPercent, 54);
    EXPECT_TRUE(plans.windows("ada").isEmpty());
    // Ends the sessions started above while the parts they use still exist.
    for (const auto &console : consoles)
        console->terminateAll("test over");
}

} // namespace

} // namespace usage_store_test
