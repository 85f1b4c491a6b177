#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

class QSocketNotifier;

// Watches many descriptors for reading on the owning thread through one epoll set behind a
// single socket notifier. A wake of the thread's event loop then polls that one descriptor
// instead of every pane's terminal and child: with ten working panes, the kernel's poll of
// twenty descriptors on each of their outputs cost more than reading and parsing them.
// Level triggered, as a socket notifier is: a descriptor left unread is reported again on the
// next turn. A descriptor the set cannot hold (epoll refuses it) gets a notifier of its own.
// One for the run per thread that owns terminals; it outlives every registration.
class DescriptorWatch : public QObject
{
    Q_OBJECT
public:
    class Registration;

    explicit DescriptorWatch(QObject *parent = nullptr);
    ~DescriptorWatch() override;
    DescriptorWatch(const DescriptorWatch &) = delete;
    DescriptorWatch &operator=(const DescriptorWatch &) = delete;

    // Calls `ready` on the owning thread while `fd` has something to read (or hung up), until
    // the registration is disabled or dropped. `fd` stays open for as long as it is watched.
    [[nodiscard]] Registration watch(int fd, std::function<void()> ready);

    // How many descriptors are watched (enabled or not).
    std::size_t watched() const { return m_entries.size(); }

private:
    struct Entry
    {
        int fd = -1;
        bool enabled = true;
        std::function<void()> ready;
        // Set only when the epoll set refused the descriptor.
        std::unique_ptr<QSocketNotifier> ownNotifier;
    };

    void dispatch();
    void setEnabled(std::uint64_t id, bool enabled);
    void remove(std::uint64_t id);

    int m_epoll = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::uint64_t m_nextId = 1;
    std::unordered_map<std::uint64_t, Entry> m_entries;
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
