// Ten panes' homes beside a process holding a heap of the desktop program's size, and the
// proportional set size of each (`home_pss_kib`, the largest; `homes_pss_kib`, all ten): once
// their programs run, and again after the heap was written over, as the program's heap churns
// while its panes live (a forked home's copy-on-write pages become its own then). Side by side
// in one run: the home as its own small program (`program`, tallowin-pane-home, as the desktop
// program starts it) and as a fork of this process (`fork`, as it is where there is none).
#include "agents/terminal/pty_process.h"

#include "loop_samples.h"
#include "process_gauge.h"

#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int panes = 10;
constexpr std::size_t heapBytes = 64 * 1024 * 1024;

// The heap of a program that has been running a while: every page of it written.
std::vector<char> &heap()
{
    static std::vector<char> bytes(heapBytes, 1);
    return bytes;
}

// The home's program runs below it: the home has a child, and it is the home's own image.
bool settled(const PtyProcess &process, bool ownProgram)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(process.pid()));
    if (!children.open(QIODevice::ReadOnly) || children.readAll().trimmed().isEmpty())
        return false;
    const QString image
        = QFileInfo(QStringLiteral("/proc/%1/exe").arg(process.pid())).symLinkTarget();
    return !ownProgram || QFileInfo(image).fileName() == QLatin1String("tallowin-pane-home");
}

void homes(benchmark::State &state)
{
    const bool ownProgram = state.range(0) == 0;
    state.SetLabel(ownProgram ? "program" : "fork");
    const QString before = PtyProcess::homeProgram();
    PtyProcess::setHomeProgram(
        ownProgram ? TestSupport::buildTreePath(QStringLiteral(PANE_HOME_PROGRAM)) : QString());
    heap();
    QList<double> running;
    QList<double> churned;
    double allRunning = 0;
    double allChurned = 0;
    for (auto _ : state) {
        DescriptorWatch watch;
        std::vector<std::unique_ptr<PtyProcess>> started;
        for (int i = 0; i < panes; ++i) {
            auto process = std::make_unique<PtyProcess>(watch);
            QString error;
            if (!process->start({QStringLiteral("/bin/sleep"),
                                 {QStringLiteral("300")},
                                 {QStringLiteral("PATH=/usr/bin:/bin")},
                                 {},
                                 80,
                                 24},
                                &error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            started.push_back(std::move(process));
        }
        const bool allSettled = BenchLoop::spinUntil([&] {
            for (const auto &process : started) {
                if (!settled(*process, ownProgram))
                    return false;
            }
            return true;
        });
        if (!allSettled || started.size() != panes) {
            if (!allSettled)
                state.SkipWithError("the panes' programs did not start below their homes");
            break;
        }
        allRunning = 0;
        for (const auto &process : started) {
            running.append(ProcessGauge::proportionalKiB(process->pid()));
            allRunning += running.back();
        }
        // The heap written over, as the program's churns.
        for (std::size_t at = 0; at < heapBytes; at += 4096)
            heap()[at] = char(heap()[at] + 1);
        allChurned = 0;
        for (const auto &process : started) {
            churned.append(ProcessGauge::proportionalKiB(process->pid()));
            allChurned += churned.back();
        }
        for (const auto &process : started)
            process->kill();
        BenchLoop::spinUntil([&] {
            for (const auto &process : started) {
                if (process->isRunning())
                    return false;
            }
            return true;
        });
    }
    PtyProcess::setHomeProgram(before);
    BenchFigures::count(state, "home_pss_kib",
                        SampleFigures::Sample(running, "no pane's home was measured").most());
    BenchFigures::count(state, "churned_home_pss_kib",
                        SampleFigures::Sample(churned, "no pane's home was measured").most());
    state.counters["homes_pss_kib"] = allRunning;
    state.counters["churned_homes_pss_kib"] = allChurned;
    state.counters["self_pss_kib"] = ProcessGauge::proportionalKiB(::getpid());
}
BENCHMARK(homes)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchLoop::runIsolated<QCoreApplication>(argc, argv);
}
