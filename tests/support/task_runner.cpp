#include "task_runner.h"

namespace TestSupport {

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds bound)
{
    if (done())
        return true;
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    // What held once is the answer: asking again after the loop could catch a passing state
    // (a process read in /proc while it execs, say) and report a wait that succeeded as failed.
    bool held = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        held = done();
        if (held || elapsed.elapsed() >= bound.count())
            loop.quit();
    });
    poll.start();
    loop.exec();
    return held || done();
}

void processEventsFor(std::chrono::milliseconds duration)
{
    QElapsedTimer elapsed;
    elapsed.start();
    waitUntil([&] { return elapsed.elapsed() >= duration.count(); }, duration + 1s);
}

bool runTask(QCoro::Task<void> task, std::chrono::milliseconds bound)
{
    auto outcome = std::make_shared<detail::TaskOutcome<void>>();
    auto driver = [](QCoro::Task<void> inner,
                     std::shared_ptr<detail::TaskOutcome<void>> out) -> QCoro::Task<void> {
        co_await std::move(inner);
        out->finished = true;
    };
    auto running = driver(std::move(task), outcome);
    if (!waitUntil([&] { return outcome->finished; }, bound)) {
        ADD_FAILURE() << "task did not finish within " << bound.count() << " ms";
        return false;
    }
    return true;
}

} // namespace TestSupport
