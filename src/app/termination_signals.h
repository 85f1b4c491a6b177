#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a queued quit request on the main thread (a self-pipe: the
// signal handler only writes one byte). A watcher thread gives the main thread `grace` to take
// each signal; a main thread too busy to take it in time (stuck in a layout, say) does not keep
// the process alive: the signal then ends it as it would without a handler. One instance per
// process.
class TerminationSignals final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultGrace {5000};

    explicit TerminationSignals(QObject *parent = nullptr,
                                std::chrono::milliseconds grace = defaultGrace);
    ~TerminationSignals() override;

Q_SIGNALS:
    void quitRequested(int signalNumber);

private:
    void drain();
    void watch();

    // Read end first: to the main thread's notifier, and to the watcher.
    int m_signalPipe[2] = {-1, -1};
    int m_watchPipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    const std::chrono::milliseconds m_grace;
    // Signals the main thread has taken, under the mutex; the watcher waits on the condition.
    std::mutex m_mutex;
    std::condition_variable m_taken;
    int m_drained = 0;
    bool m_stopping = false;
    std::thread m_watcher;
};
