/*
 * Watches many descriptors through one epoll set, whose own descriptor is followed by a single Qt
 * notifier. A ready event leads to dispatch(), which finds the entry by id and either calls its
 * callback or, when the entry asks for pacing, takes it out of the set until a shared beat.
 * Descriptors the set cannot take get a notifier of their own and are not paced. Callers hold a
 * movable Registration that ends the watch when reset or destroyed.
 */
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

DescriptorWatch::DescriptorWatch()
    : m_epoll(epoll_create1(EPOLL_CLOEXEC))
    , m_beatInterval(defaultBeat)
{
    // Without a set there is no shared notifier, and watch() gives each descriptor its own.
    if (m_epoll < 0) {
        qCWarning(lcTerminal) << "no epoll set for the terminals:" << strerror(errno);
        return;
    }
    // An epoll descriptor becomes readable when a member of its set is ready, so one notifier
    // serves them all.
    m_notifier = std::make_unique<QSocketNotifier>(m_epoll, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DescriptorWatch::dispatch);
}

DescriptorWatch::DescriptorWatch(TallowinKit::Sleeper &sleeper, std::chrono::milliseconds beat)
    : DescriptorWatch()
{
    m_sleeper = &sleeper;
    m_beatInterval = beat;
}

DescriptorWatch::~DescriptorWatch()
{
    m_lifetime->cancel();
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    m_entries.clear();
    if (m_epoll >= 0)
        close(m_epoll);
}

DescriptorWatch::Registration DescriptorWatch::watch(int fd, std::function<void()> ready,
                                                     std::function<bool()> paced)
{
    // Events carry this id rather than the descriptor number, which the system reuses after a
    // close; a late event then finds no entry instead of a newer registration.
    const std::uint64_t id = m_nextId++;
    Entry entry;
    entry.fd = fd;
    entry.ready = std::move(ready);
    entry.paced = std::move(paced);
    if (m_epoll < 0 || !add(id, entry)) {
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

bool DescriptorWatch::add(std::uint64_t id, const Entry &entry)
{
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = id;
    // No edge-triggered flag is set, so unread data is reported again.
    return epoll_ctl(m_epoll, EPOLL_CTL_ADD, entry.fd, &event) == 0;
}

void DescriptorWatch::dispatch()
{
    std::array<epoll_event, eventsPerTurn> events {};
    // A zero timeout keeps the event loop from blocking, and an error result of -1 skips the loop.
    const int n = epoll_wait(m_epoll, events.data(), eventsPerTurn, 0);
    for (int i = 0; i < n; ++i) {
        // Each call may drop any registration, its own or another's.
        const std::uint64_t id = events[std::size_t(i)].data.u64;
        const auto it = m_entries.find(id);
        // An earlier callback in this batch may have removed or disabled this entry after its
        // event was fetched.
        if (it == m_entries.end() || !it->second.enabled || it->second.waiting)
            continue;
        Entry &entry = it->second;
        if (m_sleeper && entry.paced()) {
            // Out of the set, or it would be reported on every turn until the beat.
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, entry.fd, nullptr);
            entry.waiting = true;
            m_waiting.push_back(id);
            // The first entry to wait starts the beat and later ones join it. With a 100 ms beat
            // started at 0, an entry that joins at 60 waits about 40.
            if (!std::exchange(m_beatDue, true))
                awaitBeat();
            continue;
        }
        const std::function<void()> ready = entry.ready;
        ready();
    }
}

QCoro::Task<> DescriptorWatch::awaitBeat()
{
    // The watch may be destroyed during the sleep, so members are touched only after this pointer
    // and the token are checked.
    QPointer<DescriptorWatch> self = this;
    const TallowinKit::CancellationToken lifetime = m_lifetime;
    co_await m_sleeper->sleep(m_beatInterval, lifetime);
    if (!self || lifetime->isCancelled())
        co_return;
    // Cleared before the callbacks run, so a descriptor that starts waiting from here on gets a
    // new beat.
    m_beatDue = false;
    beat();
}

void DescriptorWatch::beat()
{
    // Taken out whole, so callbacks can change m_waiting without disturbing this loop.
    const std::vector<std::uint64_t> waiting = std::exchange(m_waiting, {});
    for (const std::uint64_t id : waiting) {
        const auto it = m_entries.find(id);
        // resume() and remove() leave their ids in the list. An id resumed and paced again can be
        // listed twice; the first visit clears the flag and the second is skipped here.
        if (it == m_entries.end() || !it->second.waiting)
            continue;
        Entry &entry = it->second;
        entry.waiting = false;
        // Disabled while waiting: it stays out of the set until setEnabled() adds it.
        if (!entry.enabled)
            continue;
        // Done before the callback, which may erase the entry.
        add(id, entry);
        // Read in this turn: what it leaves is reported again on the next.
        ++m_pacedCalls;
        const std::function<void()> ready = entry.ready;
        ready();
    }
}

void DescriptorWatch::setEnabled(std::uint64_t id, bool enabled)
{
    const auto it = m_entries.find(id);
    // An unchanged state returns early, as adding a descriptor already in the set would fail.
    if (it == m_entries.end() || it->second.enabled == enabled)
        return;
    Entry &entry = it->second;
    entry.enabled = enabled;
    if (entry.ownNotifier) {
        entry.ownNotifier->setEnabled(enabled);
        return;
    }
    // One waiting for the beat is out of the set already and comes back at the beat.
    if (entry.waiting)
        return;
    if (!enabled) {
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, entry.fd, nullptr);
        return;
    }
    if (!add(id, entry))
        qCWarning(lcTerminal) << "a terminal descriptor left the epoll set:" << strerror(errno);
}

// Ends a pacing wait before its beat; does nothing for an entry that is not waiting.
void DescriptorWatch::resume(std::uint64_t id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->second.waiting)
        return;
    Entry &entry = it->second;
    entry.waiting = false;
    // Level triggered: what is there to read is reported on the next turn.
    if (entry.enabled)
        add(id, entry);
}

void DescriptorWatch::remove(std::uint64_t id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    const Entry &entry = it->second;
    // Disabled, waiting and self-notified entries are not in the set. The removal goes by
    // descriptor number, so it must come before the descriptor is closed.
    if (entry.enabled && !entry.waiting && !entry.ownNotifier)
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, entry.fd, nullptr);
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
        // Ends the watch held so far, which would otherwise lose its handle and stay registered.
        // The self-check above keeps a self-assignment from ending its own watch.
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

void DescriptorWatch::Registration::resume()
{
    if (m_watch && m_id != 0)
        m_watch->resume(m_id);
}

void DescriptorWatch::Registration::reset()
{
    // Both members are emptied before remove() runs, so a repeated reset finds nothing to do.
    const std::uint64_t id = std::exchange(m_id, 0);
    if (DescriptorWatch *watch = std::exchange(m_watch, nullptr); watch && id != 0)
        watch->remove(id);
}
