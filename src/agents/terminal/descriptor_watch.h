#pragma once

#include "foundation/hook.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QSocketNotifier;

// Watches many descriptors for reading on the owning thread through one epoll set behind a
// single socket notifier. A wake of the thread's event loop then polls that one descriptor
// instead of every pane's terminal and child: with ten working panes, the kernel's poll of
// twenty descriptors on each of their outputs cost more than reading and parsing them.
// Level triggered, as a socket notifier is: a descriptor left unread is reported again on the
// next turn. A descriptor the set cannot hold (epoll refuses it) gets a notifier of its own.
// A paced descriptor that turns ready while its gate says so waits for the next beat (timed by
// the sleeper), and every one waiting then is handed over in the same turn: ten panes nobody
// looks at, their spinners turning ten times a second, are read four times a second, all at
// once. A watch made without a sleeper never paces.
// One for the run per thread that owns terminals; it outlives every registration.
class DescriptorWatch : public QObject
{
    Q_OBJECT
public:
    class Registration;

    // How long a paced descriptor may wait for the others: a pane's reading of its output waits
    // as long (TerminalScreenReader::readingInterval), and a spinner's frames come faster.
    static constexpr std::chrono::milliseconds defaultBeat {250};

    DescriptorWatch();
    explicit DescriptorWatch(TallowinKit::Sleeper &sleeper,
                             std::chrono::milliseconds beat = defaultBeat);
    ~DescriptorWatch() override;
    DescriptorWatch(const DescriptorWatch &) = delete;
    DescriptorWatch &operator=(const DescriptorWatch &) = delete;

    // Calls `ready` on the owning thread while `fd` has something to read (or hung up), until
    // the registration is disabled or dropped. `fd` stays open for as long as it is watched.
    // `paced`, asked each time the descriptor turns ready, says whether it waits for the beat
    // (none: never).
    [[nodiscard]] Registration watch(int fd, std::function<void()> ready,
                                     std::function<bool()> paced = {});

    // How many descriptors are watched (enabled or not).
    std::size_t watched() const { return m_entries.size(); }
    std::chrono::milliseconds beatInterval() const { return m_beatInterval; }
    // How many times a descriptor was handed over at a beat.
    qint64 pacedCalls() const { return m_pacedCalls; }

private:
    struct Entry
    {
        int fd = -1;
        bool enabled = true;
        // Out of the set until the beat.
        bool waiting = false;
        std::function<void()> ready;
        Hook<bool()> paced;
        // Set only when the epoll set refused the descriptor.
        std::unique_ptr<QSocketNotifier> ownNotifier;
    };

    void dispatch();
    QCoro::Task<> awaitBeat();
    void beat();
    // Back into the set; false when epoll refused it.
    bool add(std::uint64_t id, const Entry &entry);
    void setEnabled(std::uint64_t id, bool enabled);
    void resume(std::uint64_t id);
    void remove(std::uint64_t id);

    int m_epoll = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    TallowinKit::Sleeper *m_sleeper = nullptr;
    std::chrono::milliseconds m_beatInterval;
    bool m_beatDue = false;
    TallowinKit::CancellationToken m_lifetime = TallowinKit::Cancellation::create();
    std::uint64_t m_nextId = 1;
    std::unordered_map<std::uint64_t, Entry> m_entries;
    std::vector<std::uint64_t> m_waiting;
    qint64 m_pacedCalls = 0;
};

// One descriptor's watch; moves, and stops watching when dropped.
class DescriptorWatch::Registration
{
public:
    Registration() = default;
    Registration(Registration &&other) noexcept;
    Registration &operator=(Registration &&other) noexcept;
    ~Registration();

    // A disabled descriptor is not polled at all (epoll would report a hang-up regardless).
    void setEnabled(bool enabled);
    // A descriptor waiting for the beat is watched again at once (its reader wants what comes
    // next without delay: the echo of what was just written).
    void resume();
    bool isActive() const { return m_id != 0; }
    void reset();

private:
    friend class DescriptorWatch;
    Registration(DescriptorWatch *watch, std::uint64_t id)
        : m_watch(watch)
        , m_id(id)
    { }

    // A window the run's end leaves behind may drop its registration after the watch.
    QPointer<DescriptorWatch> m_watch;
    std::uint64_t m_id = 0;
};
