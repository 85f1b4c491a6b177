#pragma once

#include <QFutureWatcher>

#include <functional>
#include <utility>

// The helper's install verdict, taken on a worker thread. A read answers the last verdict at
// once and starts a fresh probe unless one is running, so a runtime that hangs never holds the
// thread that reads it (the debug snapshot reads it every two seconds on the GUI thread). A
// probe still running when the cache goes finishes on its own and is dropped. Main thread.
class HelperStatusCache
{
public:
    // Whether the helper is an executable file, and whether its runtime can run.
    using Verdict = std::pair<bool, bool>;

    // `probe` runs on a worker thread: it reads only what it holds by value. `before` is read
    // until the first probe has answered.
    HelperStatusCache(std::function<Verdict()> probe, Verdict before);

    Verdict current();
    bool probing() const { return m_probing; }

private:
    std::function<Verdict()> m_probe;
    Verdict m_verdict;
    bool m_probing = false;
    QFutureWatcher<Verdict> m_watcher;
};
