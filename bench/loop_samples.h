#pragma once

#include "counted_figures.h"
#include "test_environment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>

#include <benchmark/benchmark.h>

#include <functional>

// What the latency benchmarks share: waiting on the event loop, and their main.
namespace BenchLoop {

// Runs the event loop until `done` or the bound; false on the bound.
inline bool spinUntil(const std::function<bool()> &done, int boundMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        // The program's own loop frees what was let go with deleteLater; processEvents alone
        // never does outside a running loop, and the widgets left behind would be painted on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// A count a benchmark takes from the environment (the short pass in CI sets small ones), or
// `fallback` when it is not set.
inline int countFromEnvironment(const char *name, int fallback)
{
    const int set = qEnvironmentVariableIntValue(name);
    return set > 0 ? set : fallback;
}

// The main of a benchmark over real parts: an application of type App (offscreen unless a
// platform is set) and the tests' isolation (a home of its own) around the run.
template<typename App> int runIsolated(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    TestSupport::beginTestIsolation();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TestSupport::endTestIsolation();
    return 0;
}

} // namespace BenchLoop
