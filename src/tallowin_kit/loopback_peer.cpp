#include "tallowin_kit/loopback_peer.h"

#include <QFile>
#include <QList>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace TallowinKit::LoopbackPeer {

namespace {

// An address as the tables print it: each 32-bit word of the address as the machine reads it,
// in 8 hex digits (8 digits for IPv4, 32 for IPv6).
QByteArray tableAddress(const quint8 *bytes, int words)
{
    QByteArray text;
    for (int word = 0; word < words; ++word) {
        quint32 value = 0;
        std::memcpy(&value, bytes + word * 4, 4);
        text += QByteArray::number(value, 16).rightJustified(8, '0').toUpper();
    }
    return text;
}

// "address:port" in the table's form, for the IPv4 table (`v6` false) or the IPv6 one; none
// when the address has no form there.
std::optional<QByteArray> tableEnd(const QHostAddress &address, quint16 port, bool v6)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    QByteArray text;
    if (!v6) {
        if (!isV4)
            return std::nullopt;
        const quint32 network = htonl(v4);
        text = tableAddress(reinterpret_cast<const quint8 *>(&network), 1);
    } else {
        // A client on a dual-stack socket is listed with the IPv4-mapped address.
        const Q_IPV6ADDR six = isV4
            ? QHostAddress(QStringLiteral("::ffff:") + QHostAddress(v4).toString()).toIPv6Address()
            : address.toIPv6Address();
        text = tableAddress(six.c, 4);
    }
    return text + ':' + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
}

std::optional<uint> ownerIn(const QByteArray &table, const Ends &ends, bool v6)
{
    const std::optional<QByteArray> peer = tableEnd(ends.peer, ends.peerPort, v6);
    const std::optional<QByteArray> local = tableEnd(ends.local, ends.localPort, v6);
    if (!peer || !local)
        return std::nullopt;
    // The client's row: its own end first, ours second. One search over the whole table, as
    // it is read for every connection.
    const QByteArray needle = ' ' + *peer + ' ' + *local + ' ';
    const qsizetype at = table.indexOf(needle);
    if (at < 0)
        return std::nullopt;
    const qsizetype lineEnd = table.indexOf('\n', at);
    const QList<QByteArray> fields
        = table.mid(at, lineEnd < 0 ? -1 : lineEnd - at).simplified().split(' ');
    // local rem st tx:rx tr:when retrnsmt uid ...
    if (fields.size() < 7)
        return std::nullopt;
    bool parsed = false;
    const uint uid = fields[6].toUInt(&parsed, 10);
    return parsed ? std::optional<uint>(uid) : std::nullopt;
}

// The kernel's socket diagnostics, asked for the one socket by its four ends: what the tables
// say, without the kernel writing out every socket of the machine for each connection.
std::optional<uint> ownerByDiagnostics(const Ends &ends, bool v6)
{
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = v6 ? AF_INET6 : AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    // The client's socket: its source is the peer, its destination us.
    message.request.id.idiag_sport = htons(ends.peerPort);
    message.request.id.idiag_dport = htons(ends.localPort);
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    const auto place = [v6](const QHostAddress &address, __be32 *into) {
        bool isV4 = false;
        const quint32 v4 = address.toIPv4Address(&isV4);
        if (!v6) {
            if (!isV4)
                return false;
            into[0] = htonl(v4);
            return true;
        }
        const Q_IPV6ADDR six = isV4
            ? QHostAddress(QStringLiteral("::ffff:") + QHostAddress(v4).toString()).toIPv6Address()
            : address.toIPv6Address();
        std::memcpy(into, six.c, 16);
        return true;
    };
    if (!place(ends.peer, message.request.id.idiag_src)
        || !place(ends.local, message.request.id.idiag_dst))
        return std::nullopt;

    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return std::nullopt;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    std::optional<uint> uid;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr *>(&kernel),
                 sizeof kernel)
        == ssize_t(sizeof message)) {
        // The kernel answers within the send; nothing to wait for.
        alignas(nlmsghdr) char answer[8192];
        const ssize_t got = ::recv(fd, answer, sizeof answer, MSG_DONTWAIT);
        if (got >= ssize_t(NLMSG_LENGTH(sizeof(inet_diag_msg)))) {
            const auto *header = reinterpret_cast<const nlmsghdr *>(answer);
            if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY
                && header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                inet_diag_msg found {};
                std::memcpy(&found, NLMSG_DATA(header), sizeof found);
                uid = found.idiag_uid;
            }
        }
    }
    ::close(fd);
    return uid;
}

} // namespace

std::optional<uint> ownerIn(const QByteArray &table, const Ends &ends)
{
    // The table's kind shows in the width of its first address.
    const qsizetype colon = table.indexOf(": ");
    const bool v6 = colon >= 0 && table.indexOf(':', colon + 2) - (colon + 2) == 32;
    return ownerIn(table, ends, v6);
}

std::optional<uint> owner(const Ends &ends, const QString &procNet)
{
    for (const bool v6 : {false, true}) {
        if (const std::optional<uint> found = ownerByDiagnostics(ends, v6))
            return found;
    }
    // Where socket diagnostics are not offered, the tables the kernel writes out.
    for (const QString &name : {QStringLiteral("tcp"), QStringLiteral("tcp6")}) {
        QFile file(procNet + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The kernel's tables are generated on read; they have no size to trust.
        if (const std::optional<uint> found
            = ownerIn(file.readAll(), ends, name == QLatin1String("tcp6")))
            return found;
    }
    return std::nullopt;
}

bool isOwnUser(const Ends &ends, const QString &procNet)
{
    const std::optional<uint> found = owner(ends, procNet);
    return found && *found == uint(geteuid());
}

} // namespace TallowinKit::LoopbackPeer
