// Who owns a connection's client socket on this machine: the kernel's tables read for the one
// row of the client, and its socket diagnostics asked for a real connection.
#include "tallowin_kit/loopback_peer.h"
#include "task_runner.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

// The file's own namespace: test programs compile several files as one unit.
namespace loopback_peer_test {

const QByteArray v4Table
    = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode\n"
      "   0: 0100007F:223D 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        "
      "0 1001 1 0000000000000000 100 0 0 10 0\n"
      "   1: 0100007F:D431 0100007F:223D 01 00000000:00000000 00:00000000 00000000 65534        "
      "0 1002 1 0000000000000000 20 4 30 10 -1\n"
      "   2: 0100007F:223D 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0        "
      "0 1003 1 0000000000000000 20 4 30 10 -1\n";
const QByteArray v6Table
    = "  sl  local_address                         remote_address                        st "
      "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0000000000000000FFFF00000100007F:D432 0000000000000000FFFF00000100007F:223D 01 "
      "00000000:00000000 00:00000000 00000000  1000        0 2001 1 0000000000000000 20 4 0 10 "
      "-1\n";

TEST(LoopbackPeer, TheClientsRowGivesItsOwnerAndOursIsNotTakenForIt)
{
    const QHostAddress local(QStringLiteral("127.0.0.1"));
    // Port 8765 is 0x223D; 54321 is 0xD431.
    EXPECT_EQ(TallowinKit::LoopbackPeer::ownerIn(v4Table, {local, 54321, local, 8765}), 65534u);
    EXPECT_EQ(TallowinKit::LoopbackPeer::ownerIn(v4Table, {local, 54322, local, 8765}),
              std::nullopt);
    EXPECT_EQ(TallowinKit::LoopbackPeer::ownerIn(v4Table,
                                                 {QHostAddress("127.0.0.2"), 54321, local, 8765}),
              std::nullopt);
    // A client on a dual-stack socket is listed in the IPv6 table with a mapped address.
    EXPECT_EQ(TallowinKit::LoopbackPeer::ownerIn(v6Table, {local, 54322, local, 8765}), 1000u);
    EXPECT_EQ(TallowinKit::LoopbackPeer::ownerIn("", {local, 54321, local, 8765}), std::nullopt);
    EXPECT_EQ(TallowinKit::LoopbackPeer::ownerIn("header\n   0: zz:zz yy:yy 01 a b c 7 d e\n",
                                                 {local, 54321, local, 8765}),
              std::nullopt);
}

// The kernel's socket diagnostics answer for the one socket, without the tables.
TEST(LoopbackPeer, AConnectionsClientIsFoundWithoutTheTables)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return listener.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> accepted(listener.nextPendingConnection());
    const TallowinKit::LoopbackPeer::Ends ends {accepted->peerAddress(), accepted->peerPort(),
                                                accepted->localAddress(), accepted->localPort()};
    EXPECT_EQ(TallowinKit::LoopbackPeer::owner(ends, "/nonexistent"), uint(::geteuid()));
    EXPECT_TRUE(TallowinKit::LoopbackPeer::isOwnUser(ends));
    // A port no client uses has no owner.
    EXPECT_EQ(
        TallowinKit::LoopbackPeer::owner(
            {ends.peer, quint16(ends.peerPort + 1), ends.local, ends.localPort}, "/nonexistent"),
        std::nullopt);
}

} // namespace loopback_peer_test
