/*
 * Decides which connections a server keeps, accepts them for it, and ends refused ones without
 * losing the answer. Listener takes clients from the kernel in batches and queues them;
 * ConnectionAdmission gives a connection a ticket by the account behind it, and that ticket must
 * come back through release for the counts to fall. SleeperTimeout runs one cancellable time,
 * holding a shared pointer to itself by which a late wake-up learns that it is gone. Descriptors
 * are the scarce resource: one is reserved for the account lookup, and a few are left free at each
 * accept.
 */
#include "tallowin_kit/connection_limits.h"

#include "tallowin_kit/clock.h"

#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace TallowinKit {

ConnectionAdmission::ConnectionAdmission(const ConnectionLimits &limits, Owner owner)
    : m_limits(limits)
    , m_owner(owner ? std::move(owner) : Owner([](const LoopbackPeer::Ends &ends) {
        return LoopbackPeer::owner(ends);
    }))
    , m_ownAccount(uint(::geteuid()))
    , m_spare(::open("/dev/null", O_RDONLY | O_CLOEXEC))
{ }

ConnectionAdmission::~ConnectionAdmission()
{
    // A value of -1 means /dev/null could not be opened, so there is nothing to give back.
    if (m_spare >= 0)
        ::close(m_spare);
}

ConnectionAdmission::Ticket ConnectionAdmission::admit(const LoopbackPeer::Ends &ends)
{
    Ticket ticket;
    ticket.account = m_owner(ends);
    // The kernel is asked through a descriptor of its own: with none left, the person's own
    // connection would be taken for another account's.
    if (!ticket.account && m_spare >= 0) {
        ::close(m_spare);
        // The second lookup runs in the gap between closing the spare and opening it again, so it
        // has that one descriptor to use.
        ticket.account = m_owner(ends);
        m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    // An empty optional never equals a number, so a client whose account is unknown goes on to the
    // stricter counts below.
    if (ticket.account == m_ownAccount) {
        if (m_own >= m_limits.ownAccount) {
            ticket.verdict = Verdict::Busy;
            return ticket;
        }
        ++m_own;
        ticket.verdict = Verdict::Serve;
        return ticket;
    }
    // Accounts are unsigned, so once widened to qint64 none can collide with -1, the key shared by
    // all clients of unknown account.
    int &held = m_byAccount[ticket.account ? qint64(*ticket.account) : -1];
    // Both caps must have room. With 4 per account and 8 in all, two accounts holding 4 each fill
    // the total, and a third account's first connection is dropped.
    if (held >= m_limits.perOtherAccount || m_others >= m_limits.otherAccounts) {
        ticket.verdict = Verdict::Drop;
        return ticket;
    }
    ++held;
    ++m_others;
    ticket.verdict = Verdict::OtherAccount;
    return ticket;
}

ConnectionAdmission::Ticket ConnectionAdmission::admit(const QTcpSocket &socket)
{
    // Asked at once, while the client's socket is surely still listed.
    return admit(LoopbackPeer::Ends {socket.peerAddress(), socket.peerPort(), socket.localAddress(),
                                     socket.localPort()});
}

// Call it once for each counted ticket, unchanged: its verdict picks the counter and its account
// the key. Busy and Drop tickets change nothing.
void ConnectionAdmission::release(const Ticket &ticket)
{
    if (ticket.verdict == Verdict::Serve) {
        --m_own;
        return;
    }
    if (ticket.verdict != Verdict::OtherAccount)
        return;
    const qint64 key = ticket.account ? qint64(*ticket.account) : -1;
    // An account's entry goes with its last connection, so the hash does not keep one for every
    // account that ever connected.
    if (--m_byAccount[key] <= 0)
        m_byAccount.remove(key);
    --m_others;
}

bool sendsNothing(const QTcpSocket &socket)
{
    if (socket.bytesAvailable() > 0)
        return false;
    int waiting = 0;
    // A failed ioctl counts as nothing sent, the same as an empty kernel buffer.
    return ::ioctl(int(socket.socketDescriptor()), FIONREAD, &waiting) != 0 || waiting == 0;
}

void answerAndClose(QTcpSocket *socket, const QByteArray &answer, Milliseconds linger)
{
    // Only the sending side is shut, and only when Qt's buffer is empty, so the client sees the
    // end after the whole answer while its own data can still be read.
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
        if (socket->bytesToWrite() == 0)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                     [socket] { socket->skip(socket->bytesAvailable()); });
    // The socket is the timer's context, so nothing fires if it is destroyed before `linger` is
    // over.
    QTimer::singleShot(linger, socket, [socket] { socket->abort(); });
    // Drops what was buffered before readyRead was connected, as no new signal is due for those
    // bytes.
    socket->skip(socket->bytesAvailable());
    socket->write(answer);
}

Listener::Listener(QObject *parent, Milliseconds pause)
    : QObject(parent)
    , m_pause(new QTimer(this))
{
    m_pause->setSingleShot(true);
    m_pause->setInterval(pause);
    connect(m_pause, &QTimer::timeout, this, &Listener::tryAgain);
}

Listener::~Listener()
{
    close();
}

// Any earlier listening ends first, even if the new attempt then fails. An address that is neither
// IPv4 nor IPv6 gives false.
bool Listener::listen(const QHostAddress &address, quint16 port)
{
    close();
    sockaddr_storage storage {};
    socklen_t length = 0;
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (v6) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        // Qt gives the IPv6 bytes in network order already, so they are copied as they are; the
        // IPv4 address comes as a host-order number and needs htonl.
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        length = sizeof(sockaddr_in6);
    } else if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *in4 = reinterpret_cast<sockaddr_in *>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        in4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    } else {
        return false;
    }
    const int descriptor
        = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    // As Qt's listener: a port left in TIME_WAIT by the last run is taken again.
    const int reuse = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (::bind(descriptor, reinterpret_cast<sockaddr *>(&storage), length) != 0
        || ::listen(descriptor, SOMAXCONN) != 0
        || ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&storage), &length) != 0) {
        ::close(descriptor);
        return false;
    }
    // getsockname has overwritten `storage` with the bound address, so asking for port 0 yields
    // the port the kernel chose.
    m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                      : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    m_descriptor = descriptor;
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Listener::acceptAll);
    return true;
}

void Listener::close()
{
    m_pause->stop();
    m_waiting = false;
    // The notifier goes before its descriptor is closed, so it never watches a number the system
    // may hand out again. Connections already queued stay in m_pending.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

QTcpSocket *Listener::nextPendingConnection()
{
    return m_pending.isEmpty() ? nullptr : m_pending.takeFirst();
}

namespace {

// Whether `count` more descriptors can be had (each tried, then let go again).
bool descriptorsFree(int descriptor, int count)
{
    // Room for 8 bounds the probe; acceptAll asks for keptFree + 1 = 4, one for the client and 3
    // to spare.
    int held[8];
    int taken = 0;
    while (taken < count && taken < 8) {
        held[taken] = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        if (held[taken] < 0)
            break;
        ++taken;
    }
    for (int i = 0; i < taken; ++i)
        ::close(held[i]);
    return taken == count;
}

} // namespace

void Listener::acceptAll()
{
    bool accepted = false;
    // A few at a time, each handed on before the next are taken: a burst of thousands would hold
    // a descriptor each until the server refused them.
    for (int taken = 0; m_descriptor >= 0 && taken < acceptedAtOnce; ++taken) {
        // A few are kept free: the connection taken still needs one to ask whose it is, and a
        // process with none left fails in every library that opens a file.
        int client = -1;
        if (descriptorsFree(m_descriptor, keptFree + 1))
            client = ::accept4(m_descriptor, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        else
            errno = EMFILE;
        if (client >= 0) {
            auto *socket = new QTcpSocket(this);
            if (socket->setSocketDescriptor(client)) {
                m_pending.append(socket);
                accepted = true;
            } else {
                ::close(client);
                delete socket;
            }
            continue;
        }
        // The client gave up or a signal broke in; the listener itself is fine, so the next one is
        // tried, at the cost of one of this turn's 32 tries.
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
            continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // Not again until a descriptor may be there: no turn of the loop is spent on it.
            m_waiting = true;
            // The unaccepted client keeps the descriptor readable, so an enabled notifier would
            // fire at every turn.
            m_notifier->setEnabled(false);
            if (m_makeRoom && m_makeRoom())
                QTimer::singleShot(0, this, &Listener::tryAgain);
            else
                m_pause->start();
        }
        break;
    }
    // One signal stands for the whole batch, so the receiver must call nextPendingConnection until
    // it gives null.
    if (accepted)
        Q_EMIT newConnection();
}

void Listener::tryAgain()
{
    // Makes the call harmless when nothing waits, so it can be made at the end of any connection,
    // and a queued retry does nothing after close.
    if (!m_waiting)
        return;
    m_waiting = false;
    m_pause->stop();
    if (m_notifier)
        m_notifier->setEnabled(true);
}

namespace {

QCoro::Task<> runOut(Sleeper &sleeper, Milliseconds duration, CancellationToken token,
                     std::weak_ptr<SleeperTimeout *> owner, std::function<void()> expired)
{
    const bool elapsed = co_await sleeper.sleep(duration, token);
    // The timeout may have been stopped or destroyed during the sleep, so all three are checked
    // before the callback. Token, owner and callback are the coroutine's own copies; the sleeper
    // is a reference and must outlive the sleep.
    if (!elapsed || token->isCancelled() || owner.expired())
        co_return;
    expired();
}

} // namespace

SleeperTimeout::SleeperTimeout(Sleeper &sleeper, std::function<void()> expired)
    : m_sleeper(sleeper)
    , m_expired(std::move(expired))
    , m_self(std::make_shared<SleeperTimeout *>(this))
{ }

SleeperTimeout::~SleeperTimeout()
{
    // The weak pointers expire before the cancel, so a coroutine resumed by it already finds its
    // owner gone.
    m_self.reset();
    stop();
}

void SleeperTimeout::start(Milliseconds duration)
{
    // A running time is not extended: start(10s) followed by start(30s) still ends after the first
    // 10 seconds.
    if (m_running)
        return;
    m_running = Cancellation::create();
    runOut(m_sleeper, duration, m_running, m_self,
           [self = std::weak_ptr(m_self), token = m_running] {
               // The token tells this run from a later one: after stop and a new start, the old
               // run's token no longer matches. m_running is cleared before m_expired, so the
               // callback can start the next time.
               const std::shared_ptr<SleeperTimeout *> alive = self.lock();
               if (!alive || (*alive)->m_running != token)
                   return;
               (*alive)->m_running.reset();
               (*alive)->m_expired();
           });
}

void SleeperTimeout::stop()
{
    // m_running is emptied before the cancel, so code that the cancel resumes sees no time
    // running.
    if (const CancellationToken running = std::exchange(m_running, nullptr))
        running->cancel();
}

quint64 raiseDescriptorLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    // A soft limit of 1024 under a hard limit of 4096 becomes 4096. If the raise fails, the old
    // soft limit is returned; 0 means the limit could not be read.
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return quint64(limit.rlim_cur);
}

} // namespace TallowinKit
