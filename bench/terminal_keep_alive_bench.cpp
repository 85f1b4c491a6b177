// The cost of the terminal host's periodic work over one console of 20 agent panes: one tick
// of every runtime, and one keep-alive pass of the workspace model (which ticks them all, then
// reads each agent pane's screen work, auto-hide and status line). Ten panes are idle; ten
// have a dispatch waiting and a working title, as a busy team looks between two outputs. No
// child runs, so only the host's own work is measured.

#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_workspace_model.h"
#include "quiet_pane_parts.h"
#include "tallowin_kit/clock.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Console
{
    TallowinKit::SystemClock clock;
    TerminalRegistry registry;
    TestSupport::QuietPaneParts parts;
    std::unique_ptr<TerminalWorkspaceModel> model;

    Console()
    {
        model = std::make_unique<TerminalWorkspaceModel>(
            std::nullopt, parts.services(registry, TerminalRuntimeServices::quiet(clock, clock)));
        for (int i = 0; i < 20; ++i) {
            const QString agent = QStringLiteral("claude-%1").arg(i);
            const TerminalPane pane
                = model->launch(*TerminalProfiles::fromRawValue(QStringLiteral("claude")), {}, {},
                                {}, agent, std::nullopt);
            model->addTab(pane.title, pane);
            if (i % 2 == 1) {
                TerminalRuntime *runtime = model->runtime(pane.id);
                runtime->setTitle(QStringLiteral("\u2810 Working on the release notes"));
                runtime->appendDispatch({QStringLiteral("d_%1").arg(i),
                                         QStringLiteral("Please review the notes."),
                                         std::nullopt,
                                         {},
                                         clock.monotonicNow()});
            }
        }
    }
};

void BM_TickTwentyPanes(benchmark::State &state)
{
    Console console;
    const QList<TerminalRuntime *> runtimes = console.model->runtimes();
    for (auto _ : state) {
        for (TerminalRuntime *runtime : runtimes)
            runtime->tick();
    }
    state.SetItemsProcessed(state.iterations() * runtimes.size());
}
BENCHMARK(BM_TickTwentyPanes);

void BM_KeepAlivePassTwentyPanes(benchmark::State &state)
{
    Console console;
    for (auto _ : state)
        console.model->keepAlivePass();
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_KeepAlivePassTwentyPanes);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
