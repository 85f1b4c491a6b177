// The share of a core that ten working agent panes cost with no view open: each runs the fake
// Claude CLI in a real pseudo-terminal, in a turn that redraws its spinner status line (and its
// title's frame) ten times a second, as the real CLIs do while they work; the spinner drawn
// three ways (`spinner`: 0 the fake's status block, 1 a plain status line, 2 that line with a
// title that changes every frame). The figure is the
// process's CPU time, every thread of it (the pty readers included), over the wall time of the
// run, in percent of one core; the CLIs' own time is not counted.

#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_workspace_model.h"
#include "fake_cli_folder.h"
#include "quiet_pane_parts.h"
#include "tallowin_kit/clock.h"
#include "test_environment.h"

#include "loop_samples.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using BenchLoop::spinUntil;

constexpr int paneCount = 10;

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The event loop as the program runs it: asleep until something happens.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// How the spinner is drawn: as the fake Claude CLI draws it (its status block redrawn from
// above, the title's two frames turning), as a plain status line ("\r", colour, "ESC[K") with
// the title left alone between frames' glyphs, or that line with a title of ten frames that
// changes every frame (as Codex's does).
enum Spinner : int64_t { Block = 0, Line = 1, LineAndTitle = 2 };

// The fake Claude CLI at work for as long as the run lasts, its spinner turning ten times a
// second.
void spinForever(const TestSupport::FakeCliFolder &fake, int64_t spinner = Block)
{
    QString scenario = QStringLiteral("turn = working\nturn.spinner_ms = 100\n");
    if (spinner != Block)
        scenario += QStringLiteral("turn.spinner = line\n");
    if (spinner == LineAndTitle)
        scenario += QStringLiteral("turn.spinner_title = frame\n");
    fake.setScenario(QStringLiteral("claude"), scenario);
}

qsizetype submits(const TestSupport::FakeCliFolder &fake)
{
    const auto log = fake.log(QStringLiteral("claude"));
    return std::count_if(log.cbegin(), log.cend(),
                         [](const auto &entry) { return entry.kind == QLatin1String("submit"); });
}

// The share of a core over range(0) seconds of the event loop, and the outputs read meanwhile.
void measure(benchmark::State &state, const qint64 &chunks)
{
    // Past the typing's own follow-up, into the steady state of ten spinners.
    runFor(2000);
    for (auto _ : state) {
        const qint64 chunksBefore = chunks;
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runFor(static_cast<int>(state.range(0)) * 1000);
        const double wallSeconds = wall.nsecsElapsed() / 1e9;
        const double cpuSeconds = processCpuSeconds() - cpuBefore;
        state.SetIterationTime(wallSeconds);
        const std::string none = "the spinners ran no time: the bench measured nothing";
        BenchFigures::countPerSecond(state, "core_pct", 100.0 * cpuSeconds, wallSeconds, none);
        BenchFigures::countPerSecond(state, "outputs_per_s", double(chunks - chunksBefore),
                                     wallSeconds, none);
    }
}

// Ten agent panes as the program runs them with no view: the workspace model's runtimes over
// their sessions, each given a dispatch that starts the turn.
void BM_TenSpinnerPanes(benchmark::State &state)
{
    TestSupport::FakeCliFolder fake({QStringLiteral("claude")});
    spinForever(fake, state.range(1));
    TallowinKit::SystemClock clock;
    TerminalRegistry registry;
    TestSupport::QuietPaneParts parts;
    TerminalWorkspaceServices services
        = parts.services(registry, TerminalRuntimeServices::quiet(clock, clock));
    TerminalWorkspaceModel panes(TestSupport::testHome(), services);
    PaneSpawnSettings settings;
    settings.shell = QStringLiteral("/bin/sh");
    settings.homeFolder = TestSupport::testHome();
    DescriptorWatch watch {clock};
    TerminalChildLedger ledger;
    DebugMirrorRecording mirror;
    QList<TerminalRuntime *> runtimes;
    qint64 chunks = 0;
    for (int i = 0; i < paneCount; ++i) {
        const TerminalPane pane
            = panes.launch(*TerminalProfiles::fromRawValue(QStringLiteral("claude")), {}, {}, {},
                           QStringLiteral("claude-%1").arg(i), std::nullopt);
        panes.addTab(pane.title, pane);
        TerminalRuntime *runtime = panes.runtime(pane.id);
        TerminalSession *session
            = runtime ? ensurePaneSession(*runtime, settings, watch, ledger, mirror) : nullptr;
        if (!session) {
            state.SkipWithError("a fake CLI pane did not start");
            return;
        }
        QObject::connect(session, &TerminalSession::outputReceived, session,
                         [&chunks] { ++chunks; });
        runtime->appendDispatch({QStringLiteral("d_%1").arg(i),
                                 QStringLiteral("Please review the release notes."),
                                 std::nullopt,
                                 {},
                                 clock.monotonicNow()});
        runtimes << runtime;
    }
    // Each pane takes its dispatch once its CLI is ready, and the turn then works on.
    const bool working = spinUntil(
        [&] {
            for (TerminalRuntime *runtime : runtimes)
                runtime->tick();
            return submits(fake) >= paneCount;
        },
        60000);
    if (!working) {
        state.SkipWithError("the panes never started working");
        return;
    }
    measure(state, chunks);
}
// TALLOWIN_SPINNER_SECONDS sets how long each case runs (10 s by default).
BENCHMARK(BM_TenSpinnerPanes)
    ->ArgNames({"seconds", "spinner"})
    ->Args({BenchLoop::countFromEnvironment("TALLOWIN_SPINNER_SECONDS", 10), Block})
    ->Args({BenchLoop::countFromEnvironment("TALLOWIN_SPINNER_SECONDS", 10), Line})
    ->Args({BenchLoop::countFromEnvironment("TALLOWIN_SPINNER_SECONDS", 10), LineAndTitle})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The floor under that: the same ten children in bare sessions (the pty, its reader thread
// and the emulator), with no runtime reading them; the dispatch is typed straight in.
void BM_TenBareSpinnerSessions(benchmark::State &state)
{
    TestSupport::FakeCliFolder fake({QStringLiteral("claude")});
    spinForever(fake);
    DescriptorWatch watch;
    std::vector<std::unique_ptr<TerminalSession>> sessions;
    qint64 chunks = 0;
    for (int i = 0; i < paneCount; ++i) {
        auto session = std::make_unique<TerminalSession>(QSize(97, 28), watch);
        PtyLaunch launch;
        launch.program = fake.programPath(QStringLiteral("claude"));
        launch.environment = QProcessEnvironment::systemEnvironment().toStringList();
        launch.workingDirectory = TestSupport::testHome();
        launch.columns = 97;
        launch.rows = 28;
        if (!session->start(launch)) {
            state.SkipWithError("a fake CLI session did not start");
            return;
        }
        QObject::connect(session.get(), &TerminalSession::outputReceived, session.get(),
                         [&chunks] { ++chunks; });
        sessions.push_back(std::move(session));
    }
    const auto atPrompt = [](const TerminalSession &session) {
        return session.visibleRows().join(QLatin1Char('\n')).contains(QStringLiteral("\u276F"));
    };
    for (const auto &session : sessions) {
        if (!spinUntil([&] { return atPrompt(*session); }, 60000)) {
            state.SkipWithError("a fake CLI never showed its prompt");
            return;
        }
        session->sendText(QStringLiteral("Please review the release notes.\r"));
    }
    if (!spinUntil([&] { return submits(fake) >= paneCount; }, 60000)) {
        state.SkipWithError("the sessions never started working");
        return;
    }
    measure(state, chunks);
    for (const auto &session : sessions)
        session->kill();
}
BENCHMARK(BM_TenBareSpinnerSessions)
    ->Arg(BenchLoop::countFromEnvironment("TALLOWIN_SPINNER_SECONDS", 10))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchLoop::runIsolated<QGuiApplication>(argc, argv);
}
