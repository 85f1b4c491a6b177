#pragma once

#include "cancellation.h"
#include "duration.h"
#include "loopback_peer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QHostAddress;
class QSocketNotifier;
class QTcpSocket;
class QTimer;

namespace TallowinKit {

class Sleeper;

// What a server of ours on 127.0.0.1 (the local stand-in of the cloud, the program's loopback
// server) lets connections hold, so that no client that sends nothing, or sends it a byte at a
// time, can shut the person out. Other accounts of this computer reach 127.0.0.1 too: their
// connections are counted apart from the person's and answered 403 the moment they connect.
struct ConnectionLimits
{
    // From a request's first byte until the whole of it is in; past it the request is answered
    // 408 and the connection closes.
    Milliseconds requestTime;
    // A connection with no request begun (a new one, or one kept alive after its answer) is
    // closed without a word past it.
    Milliseconds idleTime;
    // Connections of the account the server runs as, held at once; the newest past it is
    // refused at once.
    int ownAccount;
    // Connections one other account holds while they are refused, and all other accounts
    // together; the newest past either is closed at once, unanswered.
    int perOtherAccount;
    int otherAccounts;
};

// Each server's limits, as the servers and their tests read them.
namespace ServerConnectionLimits {

using namespace std::chrono_literals;

inline constexpr ConnectionLimits localCloud {10s, 30s, 512, 4, 16};
inline constexpr ConnectionLimits loopback {10s, 10s, 64, 4, 8};

struct Server
{
    const char *name;
    ConnectionLimits limits;
};
inline constexpr std::array<Server, 2> all {{{"local_cloud", localCloud}, {"loopback", loopback}}};

} // namespace ServerConnectionLimits

// Every limit of `ConnectionLimits`, by name, for the tables that cover each.
enum class ConnectionLimit { RequestTime, IdleTime, OwnAccount, PerOtherAccount, OtherAccounts };
struct NamedConnectionLimit
{
    ConnectionLimit limit;
    const char *name;
};
inline constexpr std::array<NamedConnectionLimit, 5> everyConnectionLimit {{
    {ConnectionLimit::RequestTime, "request_time"},
    {ConnectionLimit::IdleTime, "idle_time"},
    {ConnectionLimit::OwnAccount, "own_account"},
    {ConnectionLimit::PerOtherAccount, "per_other_account"},
    {ConnectionLimit::OtherAccounts, "other_accounts"},
}};

// Which accepted connections a server takes, decided the moment each connects, by the account
// that owns the client's socket (as the kernel lists it, `LoopbackPeer`): the person's are served
// up to their cap, another account's are refused (answered 403 and closed) up to theirs, and the
// newest past a cap is refused at once. A connection counts from `admit` to `release`.
class ConnectionAdmission
{
public:
    enum class Verdict {
        Serve,
        // The server's own account past its cap: answered at once that the server is busy.
        Busy,
        // Another account: answered 403 at once, and closed.
        OtherAccount,
        // Another account past its cap, or all of theirs past theirs: closed unanswered.
        Drop,
    };
    struct Ticket
    {
        Verdict verdict = Verdict::Drop;
        // The client's account; none when the kernel does not say (taken for another's).
        std::optional<uint> account;
    };
    // The owner of a connection's client socket.
    using Owner = std::function<std::optional<uint>(const LoopbackPeer::Ends &)>;

    // Without `owner`, the kernel's lists are asked (`LoopbackPeer::owner`).
    explicit ConnectionAdmission(const ConnectionLimits &limits, Owner owner = {});
    ~ConnectionAdmission();
    ConnectionAdmission(const ConnectionAdmission &) = delete;
    ConnectionAdmission &operator=(const ConnectionAdmission &) = delete;

    Ticket admit(const LoopbackPeer::Ends &ends);
    Ticket admit(const QTcpSocket &socket);
    // A Serve or OtherAccount connection has ended; the others were never counted.
    void release(const Ticket &ticket);

    int ownHeld() const { return m_own; }
    int othersHeld() const { return m_others; }

private:
    ConnectionLimits m_limits;
    Owner m_owner;
    uint m_ownAccount;
    // A descriptor kept for asking the kernel when a connection took the last one.
    int m_spare;
    int m_own = 0;
    int m_others = 0;
    // Each other account's count; the key of none is an account the kernel did not name.
    QHash<qint64, int> m_byAccount;
};

// The client has sent nothing yet that is not read: none in the socket's buffer, none waiting in
// the kernel's (which an event not yet handled would bring in).
bool sendsNothing(const QTcpSocket &socket);

// How long a refused client may go on sending before its connection is cut.
inline constexpr Milliseconds lingerAfterRefusal {2000};

// Writes `answer` and ends the connection once it is out; what the client still sends (the body
// refused) is read and dropped for `linger`, so the answer reaches a client that is still sending
// instead of being lost to a reset; then the socket is aborted (its owner frees it once it reports
// the end).
void answerAndClose(QTcpSocket *socket, const QByteArray &answer,
                    Milliseconds linger = lingerAfterRefusal);

// A listening TCP socket that accepts without spinning when no descriptor is left: Qt's own
// listener, given none, stops accepting for good, or tries again at every turn of the event loop.
// It keeps a few descriptors free; out of the rest, it asks `makeRoom` to free one (a connection
// that sends nothing let go) and accepts again at once if it did; otherwise it waits `pause`, or
// until a connection ends (`tryAgain`). Accepted connections are handed out as Qt's listener hands
// them.
class Listener : public QObject
{
    Q_OBJECT
public:
    static constexpr Milliseconds defaultPause {100};
    // Descriptors left free when it accepts, and the connections taken at a turn of the loop.
    static constexpr int keptFree = 3;
    static constexpr int acceptedAtOnce = 32;
    explicit Listener(QObject *parent = nullptr, Milliseconds pause = defaultPause);
    ~Listener() override;

    void setMakeRoom(std::function<bool()> makeRoom) { m_makeRoom = std::move(makeRoom); }
    bool listen(const QHostAddress &address, quint16 port);
    bool isListening() const { return m_descriptor >= 0; }
    quint16 serverPort() const { return m_port; }
    void close();
    // The next connection accepted, or null; it is the listener's child until taken elsewhere.
    QTcpSocket *nextPendingConnection();
    // A descriptor came back: accept again now if waiting for one.
    void tryAgain();
    bool waiting() const { return m_waiting; }

Q_SIGNALS:
    void newConnection();

private:
    void acceptAll();

    int m_descriptor = -1;
    quint16 m_port = 0;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_pause;
    std::function<bool()> m_makeRoom;
    QList<QTcpSocket *> m_pending;
    bool m_waiting = false;
};

// One time at a time on a sleeper (a connection's idle time, say): started unless one runs,
// stopped, or run out, which calls `expired`. Its end stops it.
class SleeperTimeout
{
public:
    SleeperTimeout(Sleeper &sleeper, std::function<void()> expired);
    ~SleeperTimeout();
    SleeperTimeout(const SleeperTimeout &) = delete;
    SleeperTimeout &operator=(const SleeperTimeout &) = delete;

    void start(Milliseconds duration);
    void stop();
    bool running() const { return bool(m_running); }

private:
    Sleeper &m_sleeper;
    std::function<void()> m_expired;
    CancellationToken m_running;
    std::shared_ptr<SleeperTimeout *> m_self;
};

// Raises this process's limit of open descriptors to its hard limit (as a server that holds a
// descriptor a connection should at start) and gives the limit now in force.
quint64 raiseDescriptorLimit();

} // namespace TallowinKit
