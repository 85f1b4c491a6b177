#include "diagnostics/loopback/loopback_peer.h"
#include "loopback_client.h"
#include "mirror_on_server.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace loopback_peer_test {

using LoopbackTesting::exchange;
using LoopbackTesting::MirrorOnServer;

constexpr quint16 rangeBase = 24660;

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
    EXPECT_EQ(LoopbackPeer::ownerIn(v4Table, {local, 54321, local, 8765}), 65534u);
    EXPECT_EQ(LoopbackPeer::ownerIn(v4Table, {local, 54322, local, 8765}), std::nullopt);
    EXPECT_EQ(LoopbackPeer::ownerIn(v4Table, {QHostAddress("127.0.0.2"), 54321, local, 8765}),
              std::nullopt);
    // A client on a dual-stack socket is listed in the IPv6 table with a mapped address.
    EXPECT_EQ(LoopbackPeer::ownerIn(v6Table, {local, 54322, local, 8765}), 1000u);
    EXPECT_EQ(LoopbackPeer::ownerIn("", {local, 54321, local, 8765}), std::nullopt);
    EXPECT_EQ(LoopbackPeer::ownerIn("header\n   0: zz:zz yy:yy 01 a b c 7 d e\n",
                                    {local, 54321, local, 8765}),
              std::nullopt);
}

struct Route
{
    const char *method;
    const char *path;
};

// Every route the server has, with the mirror attached.
const QList<Route> everyRoute {
    {"GET", "/"},
    {"GET", "/events"},
    {"GET", "/state"},
    {"GET", "/log"},
    {"GET", "/agents"},
    {"GET", "/discussions"},
    {"GET", "/experts"},
    {"POST", "/say"},
    {"POST", "/inject"},
    {"POST", "/consult"},
    {"GET", "/room"},
    {"POST", "/room"},
    {"GET", "/object-name?id=obj_1"},
    {"GET", "/broadcast"},
    {"GET", "/viewer"},
    {"GET", "/cast"},
    {"GET", "/export"},
    {"GET", "/takes"},
    {"GET", "/takes/take-a.json"},
    {"POST", "/takes/open"},
    {"GET", "/rooms"},
    {"DELETE", "/rooms/obj_1"},
    {"GET", "/teams"},
    {"GET", "/artifacts"},
    {"POST", "/artifacts"},
    {"GET", "/nowhere"},
};

// Requests from another account of this computer, as any local process could send them.
class LoopbackPeerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to run a client as another user";
        runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
        curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
        if (runuser.isEmpty() || curl.isEmpty())
            GTEST_SKIP() << "needs runuser and curl";
        server.mirror.setInjector(&injector);
        port = server.start();
        ASSERT_NE(port, 0);
    }

    MirrorOnServer server {rangeBase};
    LoopbackTesting::InjectorDouble injector;
    QString runuser;
    QString curl;
    quint16 port = 0;
};

TEST_F(LoopbackPeerTest, AnotherUsersClientIsRefusedOnEveryRouteWithTheWriteTokenAtHand)
{
    const QString token = server.mirror.writeToken().value_or(QString());
    ASSERT_FALSE(token.isEmpty());
    QList<std::shared_ptr<QProcess>> clients;
    for (const Route &route : everyRoute) {
        auto client = std::make_shared<QProcess>();
        client->start(runuser,
                      {"-u", "nobody", "--", curl, "-s", "-i", "--max-time", "10", "-X",
                       route.method, "-H", "X-Debug-Token: " + token, "-H",
                       "Content-Type: application/json", "--data-binary",
                       route.method == QByteArray("GET") ? QString() : QStringLiteral("{}"),
                       QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(route.path)});
        clients << client;
    }
    for (qsizetype i = 0; i < clients.size(); ++i) {
        const Route &route = everyRoute[i];
        QProcess &client = *clients[i];
        ASSERT_TRUE(TestSupport::waitUntil([&] { return client.state() == QProcess::NotRunning; },
                                           std::chrono::seconds(20)))
            << route.path;
        const QByteArray answer = client.readAllStandardOutput();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 403 Forbidden\r\n"))
            << route.method << " " << route.path << ": " << answer.left(200).toStdString()
            << client.readAllStandardError().toStdString();
        EXPECT_TRUE(answer.endsWith("this server answers only its own user\n")) << route.path;
    }
    EXPECT_TRUE(injector.injected.isEmpty());
    EXPECT_TRUE(injector.consulted.isEmpty());

    // This user's own client is served as before.
    const QByteArray own = exchange(port, "GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(own.startsWith("HTTP/1.1 200 OK\r\n")) << own.left(200).toStdString();
}

} // namespace loopback_peer_test
