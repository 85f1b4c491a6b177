/*
 * Runs clients as the user nobody against a server of the test's own user, and checks that they
 * are refused on each listed route and can't crowd that user out. The fixture needs root to switch
 * accounts and skips before any server starts if it can't. The clients are separate processes, so
 * a test waits for their output or exit, and lets events run, before it judges the server.
 */
#include "loopback_client.h"
#include "mirror_on_server.h"
#include "tallowin_kit/connection_limits.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace loopback_peer_test {

using LoopbackTesting::exchange;
using LoopbackTesting::MirrorOnServer;

constexpr quint16 rangeBase = 24660;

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
    // A skip or a failed assertion here keeps the test body from running, so the bodies can rely
    // on runuser, curl and a port that isn't 0.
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
    // With an empty token the refusals could be put down to the token, so the test insists on a
    // real one.
    const QString token = server.mirror.writeToken().value_or(QString());
    ASSERT_FALSE(token.isEmpty());
    // As many at a time as one other account may hold (each is answered as it connects, and
    // held until its client goes).
    const qsizetype batch = TallowinKit::ServerConnectionLimits::loopback.perOtherAccount;
    // With a limit of 8, say, the 26 routes would go out in batches of 8, 8, 8 and 2.
    for (qsizetype first = 0; first < everyRoute.size(); first += batch) {
        QList<std::shared_ptr<QProcess>> clients;
        for (qsizetype i = first; i < std::min(first + batch, everyRoute.size()); ++i) {
            const Route &route = everyRoute[i];
            // QProcess can't be copied, which QList needs of its elements, so the list holds
            // shared pointers.
            auto client = std::make_shared<QProcess>();
            // -X keeps the route's method, since --data-binary alone would make curl send a POST.
            // -i puts the status line at the start of the output, where the check looks for it.
            // The method is compared with a QByteArray because two char pointers would compare
            // addresses, not text.
            client->start(runuser,
                          {"-u", "nobody", "--", curl, "-s", "-i", "--max-time", "10", "-X",
                           route.method, "-H", "X-Debug-Token: " + token, "-H",
                           "Content-Type: application/json", "--data-binary",
                           route.method == QByteArray("GET") ? QString() : QStringLiteral("{}"),
                           QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(route.path)});
            clients << client;
        }
        for (qsizetype i = 0; i < clients.size(); ++i) {
            const Route &route = everyRoute[first + i];
            QProcess &client = *clients[i];
            // curl gives up after 10 seconds, so 20 leave it time to exit by itself. A client that
            // failed to start is also NotRunning; its empty answer then fails the check on the
            // status line.
            ASSERT_TRUE(TestSupport::waitUntil(
                [&] { return client.state() == QProcess::NotRunning; }, std::chrono::seconds(20)))
                << route.path;
            const QByteArray answer = client.readAllStandardOutput();
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 403 Forbidden\r\n"))
                << route.method << " " << route.path << ": " << answer.left(200).toStdString()
                << client.readAllStandardError().toStdString();
            EXPECT_TRUE(answer.endsWith("this server answers only its own user\n")) << route.path;
        }
        // The server's thread takes in that those clients went.
        TestSupport::processEventsFor(std::chrono::milliseconds(200));
    }
    // The batches included POSTs to /say, /inject and /consult with the right token, so empty
    // lists show that the refusal came before the injector.
    EXPECT_TRUE(injector.injected.isEmpty());
    EXPECT_TRUE(injector.consulted.isEmpty());

    // This user's own client is served as before.
    const QByteArray own = exchange(port, "GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(own.startsWith("HTTP/1.1 200 OK\r\n")) << own.left(200).toStdString();
}

// Any local account could fill every slot with idle connections; another account's take only
// slots of their own.
TEST_F(LoopbackPeerTest, AnotherUsersIdleConnectionsLeaveThisUsersSlotsFree)
{
    // Only /usr/bin is searched, whatever PATH holds.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {"/usr/bin"});
    if (python.isEmpty())
        GTEST_SKIP() << "needs /usr/bin/python3";
    QProcess holder;
    // The list `held` keeps all 80 sockets referenced, so Python doesn't close them. The script
    // prints its word only once all are connected, then blocks on its input until the test closes
    // that channel.
    holder.start(runuser,
                 {"-u", "nobody", "--", python, "-c",
                  QStringLiteral("import socket, sys, time\n"
                                 "held = [socket.create_connection(('127.0.0.1', %1)) "
                                 "for _ in range(80)]\n"
                                 "print('open', flush=True)\n"
                                 "sys.stdin.read()\n")
                      .arg(port)});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return holder.readAllStandardOutput().contains("open"); }, std::chrono::seconds(20)))
        << holder.readAllStandardError().toStdString();
    // A connect can succeed in the kernel before the server accepts it, so the server gets time to
    // take the connections in.
    TestSupport::processEventsFor(std::chrono::milliseconds(200));

    // This has to be asked while the holder still runs; once it exits, its connections are gone
    // and the answer proves nothing.
    const QByteArray own = exchange(port, "GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(own.startsWith("HTTP/1.1 200 OK\r\n")) << own.left(200).toStdString();
    // End of input lets the script run to its end, so the process exits without being killed.
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(10000));
}

} // namespace loopback_peer_test
