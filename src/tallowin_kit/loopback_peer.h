#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <optional>

// Who is at the other end of a TCP connection on this machine. 127.0.0.1 is reachable by
// every account, so a server there (the program's loopback server, the local stand-in of the
// cloud) asks, for each accepted connection, which user owns the client's socket: the kernel
// lists it (socket diagnostics, and the tables /proc/net/tcp and /proc/net/tcp6) with the peer's
// address and port as its local end and ours as its remote.
namespace TallowinKit::LoopbackPeer {

struct Ends
{
    QHostAddress peer;
    quint16 peerPort = 0;
    QHostAddress local;
    quint16 localPort = 0;
};

// The owner's uid of the socket whose local end is `ends.peer` and remote end `ends.local`, in
// one table's text (the header line first, as the kernel writes it); none when no row matches.
std::optional<uint> ownerIn(const QByteArray &table, const Ends &ends);

// The same as the kernel's socket diagnostics give it for that one socket, else from the tables
// in `procNet` ("/proc/net" by default); none when neither knows it.
std::optional<uint> owner(const Ends &ends, const QString &procNet = QStringLiteral("/proc/net"));

// The connection's client runs as this process's effective user.
bool isOwnUser(const Ends &ends, const QString &procNet = QStringLiteral("/proc/net"));

} // namespace TallowinKit::LoopbackPeer
