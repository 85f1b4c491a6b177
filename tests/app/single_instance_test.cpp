// One running copy per user, seen with two real program processes.
#include "app/single_instance.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

// The file's own namespace: test programs compile several files as one unit.
namespace single_instance_test {

using namespace std::chrono_literals;

namespace {

class TwoCopiesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString home = TestSupport::testHome();
        const QString runtime = home + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_cloud = LocalCloud::LocalCloudServer::start();
        ASSERT_TRUE(m_cloud);
        m_env = QProcessEnvironment::systemEnvironment();
        // Signed in with the development provider against the stand-in on this computer.
        m_env.insert(QStringLiteral("TallowinAPIBaseURL"), m_cloud->baseUrl().toString());
        m_env.remove(QStringLiteral("TallowinClerkPublishableKey"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("QT_LOGGING_RULES"),
                     QStringLiteral("com.tallowin.*.info=true"));
        m_socket = QDir(runtime).filePath(QStringLiteral("com.tallowin.desktop.instance"));
    }

    void TearDown() override
    {
        for (auto &copy : m_copies) {
            if (copy->state() != QProcess::NotRunning) {
                copy->kill();
                copy->waitForFinished(2000);
            }
        }
    }

    QProcess &start(const QStringList &arguments)
    {
        auto copy = std::make_unique<QProcess>();
        copy->setProcessEnvironment(m_env);
        copy->start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_PROGRAM)), arguments);
        EXPECT_TRUE(copy->waitForStarted(5000));
        m_copies.push_back(std::move(copy));
        return *m_copies.back();
    }

    // Started and answering on the instance socket.
    QProcess &startListening(const QStringList &arguments = {})
    {
        QFile::remove(m_socket);
        QProcess &copy = start(arguments);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return QFileInfo::exists(m_socket); }))
            << copy.readAllStandardError().toStdString();
        return copy;
    }

    // A whole program starts and quits here: a loaded machine needs more than the usual bound.
    static bool finishes(QProcess &copy)
    {
        return TestSupport::waitUntil([&] { return copy.state() == QProcess::NotRunning; },
                                      std::chrono::seconds(30));
    }

    std::unique_ptr<LocalCloud::LocalCloudServer> m_cloud;
    QProcessEnvironment m_env;
    QString m_socket;
    std::vector<std::unique_ptr<QProcess>> m_copies;
};

TEST_F(TwoCopiesTest, APlainSecondLaunchMakesTheFirstQuit)
{
    QProcess &first = startListening();
    QProcess &second = start({});

    ASSERT_TRUE(finishes(first));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(first.readAllStandardError())
                    .contains(QStringLiteral("a newer copy started")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFileInfo::exists(m_socket); }))
        << "the newer copy takes the socket over";
    EXPECT_EQ(second.state(), QProcess::Running);

    // A termination signal goes through the quit sequence too.
    ::kill(pid_t(second.processId()), SIGTERM);
    ASSERT_TRUE(finishes(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError())
                    .contains(QStringLiteral("[quit] terminating")));
}

TEST_F(TwoCopiesTest, ALaunchWithALinkHandsItOverAndExits)
{
    QProcess &first = startListening();
    QProcess &second = start({QStringLiteral("tallowin://workspace/ws_handed_over_link")});

    ASSERT_TRUE(finishes(second));
    EXPECT_EQ(second.exitCode(), 0);
    QString log;
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        log += QString::fromUtf8(first.readAllStandardError());
        return log.contains(QStringLiteral("received 1 link(s)"));
    })) << log.toStdString();
    // The stand-in's own workspaces are named ws_1, ws_2…, which the first copy may log.
    EXPECT_FALSE(log.contains(QStringLiteral("ws_handed_over_link"))) << "links are never logged";
    TestSupport::processEventsFor(300ms);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first copy stays up";
}

TEST_F(TwoCopiesTest, TheProgramSignsInAndLoadsTheWorkspaceListFromTheLocalCloud)
{
    m_cloud->state().createWorkspace(QStringLiteral("Harbour"), QStringLiteral("harbour"),
                                     LocalCloud::LocalCloudServer::developmentUser.id);
    startListening();
    const QString list = QStringLiteral("/api/workspaces");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return m_cloud->countReceived("GET", list) >= 1; }));
    for (const LocalCloud::HttpRequest &request : m_cloud->received()) {
        if (request.path == list) {
            EXPECT_EQ(request.header("authorization"),
                      "Bearer " + LocalCloud::LocalCloudServer::developmentToken.toUtf8());
        }
    }
}

// A peer that sends half a line, or only opens connections, cannot hold the socket.
TEST(SingleInstanceTest, SilentAndSurplusConnectionsAreClosed)
{
    TestSupport::ManualClock clock;
    const QString path = TestSupport::testHome() + QStringLiteral("/instance.sock");
    SingleInstance instance(path);
    instance.setSleeper(clock);
    ASSERT_TRUE(instance.listen());

    std::vector<std::unique_ptr<QLocalSocket>> peers;
    for (int i = 0; i < SingleInstance::maxConnections + 3; ++i) {
        auto peer = std::make_unique<QLocalSocket>();
        peer->connectToServer(path);
        ASSERT_TRUE(peer->waitForConnected(2000));
        peers.push_back(std::move(peer));
    }
    peers.front()->write("{\"command\":\"op"); // never finished
    peers.front()->flush();
    const auto closed = [&] {
        return std::count_if(peers.cbegin(), peers.cend(), [](const auto &peer) {
            return peer->state() == QLocalSocket::UnconnectedState;
        });
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return closed() == 3; })); // the surplus ones
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return clock.pendingSleepers() == SingleInstance::maxConnections; }));
    clock.advance(SingleInstance::readDeadline);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return closed() == int(peers.size()); }));
}

TEST(SingleInstanceTest, LaunchLinksAreTheTallowinAndCallbackSchemesOnly)
{
    const QStringList arguments {QStringLiteral("tallowin"),
                                 QStringLiteral("--hosting-launch"),
                                 QStringLiteral("tallowin://workspace/ws_1"),
                                 QStringLiteral("com.tallowin.desktop://callback?code=x"),
                                 QStringLiteral("https://example.com/"),
                                 QStringLiteral("/home/someone/project")};
    const QList<QUrl> urls
        = SingleInstance::urlsFromArguments(arguments, QStringLiteral("com.tallowin.desktop"));
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].host(), QStringLiteral("workspace"));
    EXPECT_EQ(urls[1].host(), QStringLiteral("callback"));
}

} // namespace

} // namespace single_instance_test
