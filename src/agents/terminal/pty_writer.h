#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Writes into a pseudo-terminal's master on a thread of its own what the terminal did not take
// at once: the rest of a paste, typed work or a reply that met a full terminal. It keeps every
// byte, in order, and writes as much as the terminal takes each time it has room, so the
// owning thread never loops on a slow reader and never blocks. The owner writes on its own
// thread only while nothing waits here (a key's echo waits for no thread), and hands the rest
// over. The owner is woken (through `wake`, called on the writer's thread) when the replies it
// holds fall to half of what holds a flood's reading, when it has written everything, and when a
// write failed, which drops what was left.
class PtyWriter
{
public:
    // What a failed write left unwritten: the person's and the runtime's bytes (replies to the
    // program's queries not counted), and why.
    struct Failure
    {
        qint64 inputBytes = 0;
        QString reason;
    };

    PtyWriter(int master, qint64 replyMark, std::function<void()> wake);
    ~PtyWriter();
    PtyWriter(const PtyWriter &) = delete;
    PtyWriter &operator=(const PtyWriter &) = delete;

    // Queues the bytes behind what waits. `reply`: an answer to the program, not its input.
    void push(QByteArray bytes, bool reply);
    // The bytes waiting, all and those that are replies.
    qint64 pending() const { return m_pending.load(std::memory_order_acquire); }
    qint64 pendingReplies() const { return m_pendingReplies.load(std::memory_order_acquire); }
    // The failure since the last call, if a write failed.
    std::optional<Failure> takeFailure();
    // Ends the thread; what it held is dropped and counted as in a failure (none when it held
    // nothing but replies).
    std::optional<Failure> stop(const QString &reason);

private:
    struct Chunk
    {
        QByteArray bytes;
        qsizetype written = 0;
        bool reply = false;
    };
    void run();
    // Writes from the front chunk; false when the terminal is full.
    bool writeSome();
    std::optional<Failure> dropAll(const QString &reason);
    // Drops what is left, keeps it as the failure and wakes the owner.
    void fail(const QString &reason);

    const int m_master;
    const int m_stop;
    const qint64 m_replyMark;
    std::function<void()> m_wake;
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<Chunk> m_chunks; // under m_mutex; the front one's bytes are read unlocked
    bool m_stopping = false; // under m_mutex
    std::optional<Failure> m_failure; // under m_mutex
    std::atomic<qint64> m_pending = 0;
    std::atomic<qint64> m_pendingReplies = 0;
    std::thread m_thread;
};
