// What a connection may hold, on both HTTP servers of 127.0.0.1 (the local stand-in and the
// program's loopback server): each limit of the servers' own table against each real server,
// its times on a manual clock, other accounts of this computer as real processes of their own.
#include "diagnostics/loopback/debug_http_server.h"
#include "local_cloud_server.h"
#include "loopback_client.h"
#include "manual_clock.h"
#include "task_runner.h"

#include "tallowin_kit/connection_limits.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <unistd.h>

namespace connection_limits_test {

using LoopbackTesting::RawClient;
using TallowinKit::ConnectionLimit;
using TallowinKit::ConnectionLimits;
using TallowinKit::Milliseconds;
using TestSupport::ManualClock;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

// One server of the table, listening, its times on `clock`.
class Running
{
public:
    virtual ~Running() = default;
    virtual quint16 port() const = 0;
    virtual const ConnectionLimits &limits() const = 0;
    // A request as the person's program sends it, and whether an answer is its answer (not a
    // refusal of the connection).
    virtual QByteArray request() const = 0;
    static bool served(const QByteArray &answer)
    {
        return answer.startsWith("HTTP/1.1 200 ") || answer.startsWith("HTTP/1.1 404 ");
    }
    // Waits until the server has taken `connections` connections in (each runs one time).
    virtual bool settled(int connections) = 0;
    // From here on, the times the server begins are counted.
    void mark() { m_marked = clock.sleepRequests().size(); }
    // Waits until the server has begun `times` times of `duration` since the mark.
    bool armed(Milliseconds duration, int times = 1)
    {
        return waitUntil(
            [&] { return clock.sleepRequests().mid(m_marked).count(duration) >= times; });
    }
    void pass(Milliseconds step)
    {
        clock.advance(step);
        TestSupport::processEventsFor(20ms);
    }

    ManualClock clock;

private:
    qsizetype m_marked = 0;
};

class RunningCloud final : public Running
{
public:
    explicit RunningCloud(const ConnectionLimits &table)
        : m_limits(table)
    {
        // 512 of the person's connections would take 1,024 descriptors in this one process.
        m_limits.ownAccount = 16;
        m_cloud.setConnectionLimits(m_limits, {}, &clock);
        EXPECT_TRUE(m_cloud.listen());
    }
    quint16 port() const override { return quint16(m_cloud.baseUrl().port()); }
    const ConnectionLimits &limits() const override { return m_limits; }
    QByteArray request() const override
    {
        return "GET /api/workspaces HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
               "tmp-grantab\r\nConnection: close\r\n\r\n";
    }
    bool settled(int connections) override
    {
        return waitUntil([&] { return clock.pendingSleepers() == connections; });
    }

private:
    ConnectionLimits m_limits;
    LocalCloud::LocalCloudServer m_cloud;
};

class RunningLoopback final : public Running
{
public:
    // Each server of the table in a range of ports of its own.
    explicit RunningLoopback(const ConnectionLimits &table)
    {
        DebugHTTPServer::Options options;
        options.firstPort = 23400;
        options.portCount = 20;
        options.connections = table;
        // Every slot is the intake's and the routes' alike here.
        options.intakeReservedConnections = 0;
        m_server = std::make_unique<DebugHTTPServer>(clock, clock, options);
        std::optional<std::optional<QUrl>> ready;
        m_server->start([&ready](const std::optional<QUrl> &url) { ready = url; });
        EXPECT_TRUE(waitUntil([&] { return ready.has_value(); }));
        if (ready && *ready)
            m_port = quint16(ready->value().port());
    }
    quint16 port() const override { return m_port; }
    const ConnectionLimits &limits() const override { return m_server->options().connections; }
    QByteArray request() const override { return "GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }
    // With the stream keep-alive's.
    bool settled(int connections) override
    {
        return waitUntil([&] { return clock.pendingSleepers() == connections + 1; });
    }

private:
    std::unique_ptr<DebugHTTPServer> m_server;
    quint16 m_port = 0;
};

std::unique_ptr<Running> run(const TallowinKit::ServerConnectionLimits::Server &server)
{
    if (std::string_view(server.name) == "local_cloud")
        return std::make_unique<RunningCloud>(server.limits);
    if (std::string_view(server.name) == "loopback")
        return std::make_unique<RunningLoopback>(server.limits);
    return nullptr;
}

// What the person's own program gets on a connection of its own: the whole answer.
QByteArray ask(Running &server)
{
    return LoopbackTesting::exchange(server.port(), server.request());
}

// The system's own (another account cannot read one kept in a home folder).
QString python()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
}

// Other accounts' connections, held by processes of theirs until `end`: each account opens its
// connections, in the order given, once the account before it has opened all of its own; then
// each connection is read for what the server said at once. An outcome is "answered <status>",
// "closed" (an end or a reset without a word) or "open" (nothing yet).
class OtherAccounts
{
public:
    // `accounts`: uid and connections, in order.
    OtherAccounts(quint16 port, const QList<std::pair<uint, int>> &accounts)
    {
        QStringList plan;
        for (const auto &[uid, count] : accounts)
            plan << QStringLiteral("%1:%2").arg(uid).arg(count);
        static const QString script = QStringLiteral(R"(
import os, socket, sys
port = int(sys.argv[1])
plan = [tuple(int(x) for x in item.split(':')) for item in sys.argv[2].split(',')]
children = []
for uid, count in plan:
    up_r, up_w = os.pipe()
    down_r, down_w = os.pipe()
    if os.fork() == 0:
        os.close(up_r); os.close(down_w)
        os.setgroups([]); os.setgid(uid); os.setuid(uid)
        held = []
        for _ in range(count):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.connect(('127.0.0.1', port))
            held.append(s)
        os.write(up_w, b'open\n')
        os.read(down_r, 1)
        outcomes = []
        for s in held:
            s.settimeout(1.0)
            try:
                data = s.recv(4096)
                outcomes.append('answered_' + data.split(b' ')[1].decode() if data else 'closed')
            except (ConnectionResetError, BrokenPipeError):
                outcomes.append('closed')
            except socket.timeout:
                outcomes.append('open')
        os.write(up_w, (' '.join(outcomes) + '\n').encode())
        os.read(down_r, 1)
        os._exit(0)
    os.close(up_w); os.close(down_r)
    up = os.fdopen(up_r)
    if up.readline().strip() != 'open':
        sys.exit(1)
    children.append((up, down_w))
for up, down in children:
    os.write(down, b'g')
    print(up.readline().strip(), flush=True)
sys.stdin.read()
for up, down in children:
    os.write(down, b'e')
for _ in children:
    os.wait()
)");
        m_holder.start(python(),
                       {QStringLiteral("-c"), script, QString::number(port), plan.join(u',')});
        const qsizetype lines = accounts.size();
        waitUntil(
            [&] {
                m_read += m_holder.readAllStandardOutput();
                return m_read.count('\n') >= lines || m_holder.state() == QProcess::NotRunning;
            },
            20s);
        for (const QByteArray &line : m_read.split('\n')) {
            for (const QByteArray &outcome : line.split(' ')) {
                if (!outcome.isEmpty())
                    outcomes << QString::fromLatin1(outcome);
            }
        }
    }
    ~OtherAccounts()
    {
        m_holder.closeWriteChannel();
        if (!m_holder.waitForFinished(10000))
            m_holder.kill();
    }
    QString error() { return QString::fromUtf8(m_holder.readAllStandardError()); }

    // Every connection's outcome, account after account.
    QStringList outcomes;

private:
    QProcess m_holder;
    QByteArray m_read;
};

// Unused accounts of this computer: processes may run as any uid.
constexpr uint firstOtherAccount = 64000;

bool canRunAsOthers()
{
    return ::geteuid() == 0 && !python().isEmpty();
}

using Row
    = std::tuple<TallowinKit::ServerConnectionLimits::Server, TallowinKit::NamedConnectionLimit>;

class ConnectionLimitTable : public testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        server = run(std::get<0>(GetParam()));
        ASSERT_TRUE(server) << "no way to run " << std::get<0>(GetParam()).name;
        ASSERT_NE(server->port(), 0);
        ASSERT_TRUE(server->settled(0));
    }
    std::unique_ptr<Running> server;
};

TEST_P(ConnectionLimitTable, holdsAgainstTheRealServer)
{
    const ConnectionLimits &limits = server->limits();
    switch (std::get<1>(GetParam()).limit) {
    case ConnectionLimit::RequestTime: {
        // A head a byte at a time is answered 408 once its time has passed, however it drips.
        server->mark();
        RawClient dripping(server->port());
        const QByteArray head = server->request();
        dripping.send(head.left(1));
        ASSERT_TRUE(server->armed(limits.requestTime));
        qsizetype sent = 1;
        const Milliseconds step = limits.requestTime / 4;
        for (int i = 0; i < 3; ++i) {
            server->pass(step);
            dripping.send(head.mid(sent++, 1));
        }
        server->pass(step - 1ms);
        EXPECT_FALSE(dripping.closed());
        server->pass(1ms);
        ASSERT_TRUE(dripping.waitClosed());
        EXPECT_TRUE(dripping.received().startsWith("HTTP/1.1 408 ")) << dripping.received().data();

        // A request whole just within its time is served.
        server->mark();
        RawClient prompt(server->port());
        prompt.send(head.left(10));
        ASSERT_TRUE(server->armed(limits.requestTime));
        server->pass(limits.requestTime - 1ms);
        prompt.send(head.mid(10));
        ASSERT_TRUE(prompt.waitClosed());
        EXPECT_TRUE(Running::served(prompt.received())) << prompt.received().data();
        break;
    }
    case ConnectionLimit::IdleTime: {
        // A connection that sends nothing is let go at its idle time, without a word.
        server->mark();
        RawClient silent(server->port());
        ASSERT_TRUE(server->armed(limits.idleTime));
        server->pass(limits.idleTime - 1ms);
        EXPECT_FALSE(silent.closed());
        server->pass(1ms);
        ASSERT_TRUE(silent.waitClosed());
        EXPECT_TRUE(silent.received().isEmpty()) << silent.received().data();

        // So is one kept alive after its answer (where the server keeps connections alive).
        server->mark();
        RawClient kept(server->port());
        QByteArray request = server->request();
        kept.send(request.replace("Connection: close\r\n", ""));
        ASSERT_TRUE(kept.waitFor("\r\n\r\n"));
        if (kept.received().contains("Connection: keep-alive")) {
            // Idle once connected, and again after the answer.
            ASSERT_TRUE(server->armed(limits.idleTime, 2)) << [&] {
                std::string all;
                for (const Milliseconds d : server->clock.sleepRequests())
                    all += std::to_string(d.count()) + " ";
                return all;
            }();
            TestSupport::processEventsFor(20ms);
            const QByteArray answer = kept.received();
            server->pass(limits.idleTime - 1ms);
            EXPECT_FALSE(kept.closed());
            server->pass(1ms);
            ASSERT_TRUE(kept.waitClosed());
            EXPECT_EQ(kept.received(), answer);
        }
        break;
    }
    case ConnectionLimit::OwnAccount: {
        // The person's own connections, each with a request under way, fill every slot: the
        // newest is refused at once.
        std::vector<std::unique_ptr<RawClient>> busy;
        for (int i = 0; i < limits.ownAccount; ++i) {
            busy.push_back(std::make_unique<RawClient>(server->port()));
            busy.back()->send(server->request().left(5));
        }
        ASSERT_TRUE(server->settled(limits.ownAccount));
        RawClient newest(server->port());
        newest.send(server->request());
        ASSERT_TRUE(newest.waitClosed());
        EXPECT_TRUE(newest.received().startsWith("HTTP/1.1 503 ")) << newest.received().data();
        for (const auto &client : busy)
            EXPECT_FALSE(client->closed());

        // Connections that send nothing keep no one out: the oldest makes room.
        busy.clear();
        ASSERT_TRUE(server->settled(0));
        std::vector<std::unique_ptr<RawClient>> idle;
        for (int i = 0; i < limits.ownAccount; ++i)
            idle.push_back(std::make_unique<RawClient>(server->port()));
        ASSERT_TRUE(server->settled(limits.ownAccount));
        const QByteArray answer = ask(*server);
        EXPECT_TRUE(Running::served(answer)) << answer.data();
        EXPECT_TRUE(idle.front()->waitClosed());
        for (std::size_t i = 1; i < idle.size(); ++i)
            EXPECT_FALSE(idle[i]->closed()) << i;
        break;
    }
    case ConnectionLimit::PerOtherAccount: {
        if (!canRunAsOthers())
            GTEST_SKIP() << "needs root and /usr/bin/python3 to run clients as other accounts";
        // Another account's connections are answered 403 the moment they connect, before they
        // send a byte; past its cap they are closed at once; the person is served meanwhile.
        OtherAccounts other(server->port(), {{firstOtherAccount, limits.perOtherAccount + 2}});
        QStringList expected;
        for (int i = 0; i < limits.perOtherAccount; ++i)
            expected << QStringLiteral("answered_403");
        expected << QStringLiteral("closed") << QStringLiteral("closed");
        EXPECT_EQ(other.outcomes.join(u' ').toStdString(), expected.join(u' ').toStdString())
            << other.error().toStdString();
        const QByteArray answer = ask(*server);
        EXPECT_TRUE(Running::served(answer)) << answer.data();
        break;
    }
    case ConnectionLimit::OtherAccounts: {
        if (!canRunAsOthers())
            GTEST_SKIP() << "needs root and /usr/bin/python3 to run clients as other accounts";
        // Accounts within their own caps, together past the cap of all of them.
        QList<std::pair<uint, int>> accounts;
        int connections = 0;
        for (uint uid = firstOtherAccount; connections <= limits.otherAccounts; ++uid) {
            accounts.append({uid, limits.perOtherAccount});
            connections += limits.perOtherAccount;
        }
        OtherAccounts others(server->port(), accounts);
        QStringList expected;
        for (int i = 0; i < connections; ++i)
            expected << (i < limits.otherAccounts ? QStringLiteral("answered_403")
                                                  : QStringLiteral("closed"));
        EXPECT_EQ(others.outcomes.join(u' ').toStdString(), expected.join(u' ').toStdString())
            << others.error().toStdString();
        const QByteArray answer = ask(*server);
        EXPECT_TRUE(Running::served(answer)) << answer.data();
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConnectionLimitTable,
    testing::Combine(testing::ValuesIn(TallowinKit::ServerConnectionLimits::all),
                     testing::ValuesIn(TallowinKit::everyConnectionLimit)),
    [](const testing::TestParamInfo<Row> &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// The table is what each server runs with, when no test says otherwise.
TEST(ConnectionLimitDefaults, eachServerRunsWithItsRowOfTheTable)
{
    const auto same = [](const ConnectionLimits &a, const ConnectionLimits &b) {
        return a.requestTime == b.requestTime && a.idleTime == b.idleTime
            && a.ownAccount == b.ownAccount && a.perOtherAccount == b.perOtherAccount
            && a.otherAccounts == b.otherAccounts;
    };
    LocalCloud::HttpServer cloud(
        [](LocalCloud::HttpRequest &) { return LocalCloud::HttpResponse {}; }, {});
    EXPECT_TRUE(same(cloud.connectionLimits(), TallowinKit::ServerConnectionLimits::localCloud));
    EXPECT_TRUE(same(DebugHTTPServer::Options {}.connections,
                     TallowinKit::ServerConnectionLimits::loopback));
}

} // namespace

} // namespace connection_limits_test
