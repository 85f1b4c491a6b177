#include "agents/terminal/descriptor_watch.h"

#include "agents/terminal/terminal_logging.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <unistd.h>
#include <utility>

namespace {

// Ready descriptors taken per turn; more are reported again on the next one.
constexpr int eventsPerTurn = 64;

} // namespace

DescriptorWatch::DescriptorWatch(QObject *parent)
    : QObject(parent)
    , m_epoll(epoll_create1(EPOLL_CLOEXEC))
{
    if (m_epoll < 0) {
        qCWarning(lcTerminal) << "no epoll set for the terminals:" << strerror(errno);
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_epoll, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DescriptorWatch::dispatch);
}

DescriptorWatch::~DescriptorWatch()
{
    m_notifier.reset();
    m_entries.clear();
    if (m_epoll >= 0)
        close(m_epoll);
}

DescriptorWatch::Registration DescriptorWatch::watch(int fd, std::function<void()> ready)
{
    const std::uint64_t id = m_nextId++;
    Entry entry;
    entry.fd = fd;
    entry.ready = std::move(ready);
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = id;
    if (m_epoll < 0 || epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
        entry.ownNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(entry.ownNotifier.get(), &QSocketNotifier::activated, this, [this, id] {
            const auto it = m_entries.find(id);
            if (it == m_entries.end())
                return;
            // A copy: the call may drop its own registration.
            const std::function<void()> ready = it->second.ready;
            ready();
        });
    }
    m_entries.emplace(id, std::move(entry));
    return Registration(this, id);
}

void DescriptorWatch::dispatch()
{
    std::array<epoll_event, eventsPerTurn> events {};
    const int n = epoll_wait(m_epoll, events.data(), eventsPerTurn, 0);
    for (int i = 0; i < n; ++i) {
        // Each call may drop any registration, its own or another's.
        const auto it = m_entries.find(events[std::size_t(i)].data.u64);
        if (it == m_entries.end() || !it->second.enabled)
            continue;
        const std::function<void()> ready = it->second.ready;
        ready();
    }
}

void DescriptorWatch::setEnabled(std::uint64_t id, bool enabled)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end() || it->second.enabled == enabled)
        return;
    Entry &entry = it->second;
    entry.enabled = enabled;
    if (entry.ownNotifier) {
        entry.ownNotifier->setEnabled(enabled);
        return;
    }
    if (!enabled) {
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, entry.fd, nullptr);
        return;
    }
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = id;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, entry.fd, &event) != 0)
        qCWarning(lcTerminal) << "a terminal descriptor left the epoll set:" << strerror(errno);
}

void DescriptorWatch::remove(std::uint64_t id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    if (it->second.enabled && !it->second.ownNotifier)
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->second.fd, nullptr);
    m_entries.erase(it);
}

DescriptorWatch::Registration::Registration(Registration &&other) noexcept
    : m_watch(std::exchange(other.m_watch, nullptr))
    , m_id(std::exchange(other.m_id, 0))
{ }

DescriptorWatch::Registration &
DescriptorWatch::Registration::operator=(Registration &&other) noexcept
{
    if (this != &other) {
        reset();
        m_watch = std::exchange(other.m_watch, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

DescriptorWatch::Registration::~Registration()
{
    reset();
}

void DescriptorWatch::Registration::setEnabled(bool enabled)
{
    if (m_watch && m_id != 0)
        m_watch->setEnabled(m_id, enabled);
}

void DescriptorWatch::Registration::reset()
{
    const std::uint64_t id = std::exchange(m_id, 0);
    if (DescriptorWatch *watch = std::exchange(m_watch, nullptr); watch && id != 0)
        watch->remove(id);
}
