/*
 * Queues bytes and writes them to a descriptor from one background thread, which sleeps on a
 * condition variable while the queue is empty and in ppoll while the terminal is full. push()
 * feeds the queue, run() loops over writeSome(), and a failed write goes through fail() to
 * dropAll(). The mutex guards the queue, the stop flag and the kept failure, and is let go around
 * the write itself and the wake callback. stop() joins the thread before it empties the queue.
 */
#include "agents/terminal/pty_writer.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// The thread starts in the initializer list and may use every member at once: m_thread has to stay
// the last one declared, so that the mutex, queue and counters exist before run() does.
PtyWriter::PtyWriter(int master, qint64 replyMark, std::function<void()> wake)
    : m_master(master)
    , m_stop(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_replyMark(replyMark)
    , m_wake(std::move(wake))
    , m_thread([this] { run(); })
{ }

PtyWriter::~PtyWriter()
{
    stop(QString());
}

void PtyWriter::push(QByteArray bytes, bool reply)
{
    if (bytes.isEmpty())
        return;
    const qint64 size = bytes.size();
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_chunks.push_back(Chunk {std::move(bytes), 0, reply});
        // Counted under the lock that publishes the chunk, so writeSome() cannot subtract bytes
        // not yet added.
        m_pending.fetch_add(size, std::memory_order_release);
        if (reply)
            m_pendingReplies.fetch_add(size, std::memory_order_release);
    }
    m_queued.notify_one();
}

std::optional<PtyWriter::Failure> PtyWriter::takeFailure()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_failure, std::nullopt);
}

// Must not run on the writer's thread, so not from the wake callback either: a thread cannot join
// itself. A second call finds nothing to join and leaves the descriptor alone.
std::optional<PtyWriter::Failure> PtyWriter::stop(const QString &reason)
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        // The thread sleeps in one of two places: the notify reaches the wait on the queue, the
        // eventfd reaches ppoll.
        m_queued.notify_all();
        if (m_stop >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(m_stop, &one, sizeof one);
        }
        m_thread.join();
        if (m_stop >= 0)
            close(m_stop);
    }
    std::optional<Failure> failure = takeFailure();
    // An earlier failure keeps its reason and takes in the rest: 30 bytes lost then and 20 still
    // queued give 50.
    if (std::optional<Failure> left = dropAll(reason)) {
        if (failure)
            failure->inputBytes += left->inputBytes;
        else
            failure = left;
    }
    return failure;
}

std::optional<PtyWriter::Failure> PtyWriter::dropAll(const QString &reason)
{
    const std::lock_guard lock(m_mutex);
    qint64 input = 0;
    // A chunk of 100 bytes with 40 written counts as 60 lost.
    for (const Chunk &chunk : m_chunks) {
        if (!chunk.reply)
            input += chunk.bytes.size() - chunk.written;
    }
    m_chunks.clear();
    m_pending.store(0, std::memory_order_release);
    m_pendingReplies.store(0, std::memory_order_release);
    if (input == 0)
        return std::nullopt;
    return Failure {input, reason};
}

// Call it without the lock: dropAll() takes the same mutex, which is not recursive. The owner is
// woken even when only replies were lost and no failure is kept.
void PtyWriter::fail(const QString &reason)
{
    if (std::optional<Failure> lost = dropAll(reason)) {
        const std::lock_guard lock(m_mutex);
        if (m_failure)
            m_failure->inputBytes += lost->inputBytes;
        else
            m_failure = lost;
    }
    m_wake();
}

void PtyWriter::run()
{
    pollfd fds[2] = {{m_master, POLLOUT, 0}, {m_stop, POLLIN, 0}};
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] { return m_stopping || !m_chunks.empty(); });
            if (m_stopping)
                return;
        }
        if (writeSome())
            continue;
        // The terminal is full: wait until it has room (or the owner stops the thread). Without
        // its stop descriptor the thread looks for the stop now and then.
        if (ppoll(fds, m_stop >= 0 ? 2 : 1, nullptr, nullptr) < 0 && errno != EINTR)
            fds[0].revents = POLLERR;
        if (fds[1].revents != 0)
            return;
        // An error or hang-up gets one more write. If that fails outright, writeSome() has
        // reported it and returned true, so only a terminal that is still full comes to fail()
        // here.
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && !writeSome()) {
            // Room never comes on a terminal whose other side has closed.
            fail(QStringLiteral("the program ended before it read them"));
        }
    }
}

bool PtyWriter::writeSome()
{
    const char *data = nullptr;
    qsizetype left = 0;
    bool reply = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_chunks.empty())
            return true;
        // Only this thread takes chunks off the front, and push() never touches one queued: its
        // bytes stay where they are while they are written.
        const Chunk &front = m_chunks.front();
        data = front.bytes.constData() + front.written;
        left = front.bytes.size() - front.written;
        reply = front.reply;
    }
    const ssize_t n = ::write(m_master, data, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR)
        return true;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return false;
    if (n < 0) {
        // EIO: every holder of the other side is gone.
        fail(errno == EIO ? QStringLiteral("the program ended before it read them")
                          : QString::fromLocal8Bit(strerror(errno)));
        return true;
    }
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        Chunk &front = m_chunks.front();
        front.written += n;
        if (front.written == front.bytes.size())
            m_chunks.pop_front();
        m_pending.fetch_sub(n, std::memory_order_release);
        if (reply) {
            // Only the write that crosses the half wakes: with a mark of 1000, going from 600 to
            // 450 passes 500 and does, going on from 450 to 300 does not.
            const qint64 before = m_pendingReplies.fetch_sub(n, std::memory_order_release);
            wake = before > m_replyMark / 2 && before - n <= m_replyMark / 2;
        }
        wake = wake || m_chunks.empty();
    }
    if (wake)
        m_wake();
    return true;
}
