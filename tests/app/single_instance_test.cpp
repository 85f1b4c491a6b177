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
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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
    const QString firstErrors = QString::fromUtf8(first.readAllStandardError());
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << firstErrors.toStdString();
    EXPECT_TRUE(firstErrors.contains(QStringLiteral("a newer copy started")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFileInfo::exists(m_socket); }))
        << "the newer copy takes the socket over";
    EXPECT_EQ(second.state(), QProcess::Running);

    // A termination signal goes through the quit sequence too.
    ::kill(pid_t(second.processId()), SIGTERM);
    ASSERT_TRUE(finishes(second));
    const QString secondErrors = QString::fromUtf8(second.readAllStandardError());
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << secondErrors.toStdString();
    EXPECT_TRUE(secondErrors.contains(QStringLiteral("[quit] terminating")));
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

// The program's quit, seen from outside: a termination signal while the stand-in holds a reply.
class ProgramQuit : public TwoCopiesTest
{
};

// The stand-in never answers the host's presence report: the quit's report that the host goes
// offline waits for it, and is cut off at the quit's limit. The program still ends, cleanly, with
// no task left behind for the leak check to find.
TEST_F(ProgramQuit, ASignalWhileAPeerHoldsItsAnswerStillEndsTheProgramCleanly)
{
    const QString ws = m_cloud->state()
                           .createWorkspace(QStringLiteral("Harbour"), QStringLiteral("harbour"),
                                            LocalCloud::LocalCloudServer::developmentUser.id)
                           .id;
    const QString presence = "/api/workspaces/" + ws + "/agents/presence";
    // Asked for once the workspace's stores are bound, after the termination hook is installed.
    const QString permissions = "/api/workspaces/" + ws + "/permission-requests";
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    m_cloud->faults().add(LocalCloud::Fault::held(gate).on("POST", presence));
    QProcess &program = startListening();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return m_cloud->countReceived("POST", presence) >= 1
                && m_cloud->countReceived("GET", permissions) >= 1;
        },
        std::chrono::seconds(30)));

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(finishes(program)) << "the quit waited for the held answer";
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("[quit] terminating")));
    EXPECT_FALSE(errors.contains(QStringLiteral("LeakSanitizer"))) << errors.toStdString();
    gate->open();
}

// Peers connected to `path` that send nothing; empty when one could not connect.
std::vector<std::unique_ptr<QLocalSocket>> connectedPeers(const QString &path, int count)
{
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    for (int i = 0; i < count; ++i) {
        auto peer = std::make_unique<QLocalSocket>();
        peer->connectToServer(path);
        if (!peer->waitForConnected(2000))
            return {};
        peers.push_back(std::move(peer));
    }
    return peers;
}

// A peer that sends half a line, or only opens connections, cannot hold the socket.
TEST(SingleInstanceTest, SilentAndSurplusConnectionsAreClosed)
{
    TestSupport::ManualClock clock;
    const QString path = TestSupport::testHome() + QStringLiteral("/instance.sock");
    SingleInstance instance(path);
    instance.setSleeper(clock);
    ASSERT_TRUE(instance.listen());

    const std::vector<std::unique_ptr<QLocalSocket>> peers
        = connectedPeers(path, SingleInstance::maxConnections + 3);
    ASSERT_FALSE(peers.empty());
    peers.front()->write("{\"command\":\"op"); // never finished
    peers.front()->flush();
    const auto closed = [&] {
        return std::count_if(peers.cbegin(), peers.cend(), [](const auto &peer) {
            return peer->state() == QLocalSocket::UnconnectedState;
        });
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return closed() == 3; })); // the surplus ones
    // Every connection taken in got its deadline, those closed to make room too.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return clock.pendingSleepers() == int(peers.size()); }));
    clock.advance(SingleInstance::readDeadline);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return closed() == int(peers.size()); }));
}

// Silent peers holding every slot do not keep a real launch out: the oldest silent one makes
// room, and the launch's links come through.
TEST(SingleInstanceTest, SilentPeersHoldingTheCapMakeRoomForARealLaunch)
{
    TestSupport::ManualClock clock;
    const QString path = TestSupport::testHome() + QStringLiteral("/instance.sock");
    SingleInstance instance(path);
    instance.setSleeper(clock);
    ASSERT_TRUE(instance.listen());
    QList<QUrl> received;
    QObject::connect(&instance, &SingleInstance::urlsReceived, &instance,
                     [&](const QList<QUrl> &urls) { received = urls; });

    const std::vector<std::unique_ptr<QLocalSocket>> silent
        = connectedPeers(path, SingleInstance::maxConnections);
    ASSERT_FALSE(silent.empty());
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return clock.pendingSleepers() == SingleInstance::maxConnections; }));

    QLocalSocket launch;
    launch.connectToServer(path);
    ASSERT_TRUE(launch.waitForConnected(2000));
    launch.write(R"({"command":"open","urls":["tallowin://workspace/ws_1"]})"
                 "\n");
    QByteArray answer;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        answer += launch.readAll();
        return answer.contains('\n') || launch.state() == QLocalSocket::UnconnectedState;
    }));
    EXPECT_EQ(answer, "ok\n");
    EXPECT_EQ(received, QList<QUrl> {QUrl("tallowin://workspace/ws_1")});
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return silent.front()->state() == QLocalSocket::UnconnectedState;
    })) << "the oldest silent peer made room";
}

// Without a runtime folder of the user's own, the socket goes into a private folder, never into
// the shared temporary folder where anyone could listen first.
TEST(SingleInstanceTest, WithoutARuntimeFolderTheSocketStaysInAPrivateFolder)
{
    const QString shared = TestSupport::testHome() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(shared));
    TestSupport::unsetTestEnv("XDG_RUNTIME_DIR");
    TestSupport::setTestEnv("TMPDIR", shared);
    // Qt's own fallback folder is taken by something else (as another user could).
    const passwd *user = ::getpwuid(::getuid());
    ASSERT_TRUE(user);
    QFile taken(
        QDir(shared).filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(user->pw_name)));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const QString own
        = QDir(shared).filePath(QStringLiteral("com.test.app-") + QString::number(::getuid()));
    // A folder of that name left open to others is closed first.
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);

    const QString path = SingleInstance::socketPath(QStringLiteral("com.test.app"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).absolutePath(), own);
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    SingleInstance instance(path);
    EXPECT_TRUE(instance.listen());

    // A link where the private folder should be is no folder of ours: no socket at all.
    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_TRUE(QFile::link(shared, own));
    EXPECT_TRUE(SingleInstance::socketPath(QStringLiteral("com.test.app")).isEmpty());
}

// A launch hands its links (which may carry a sign-in code) only to a copy of the same user:
// a listener of another user gets nothing, and the launch does not believe it handed them over.
TEST(SingleInstanceTest, ALaunchHandsNothingToAnotherUsersListener)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    const QString folder = TestSupport::testHome() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/instance.sock");
    const QByteArray name = QFile::encodeName(path);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t listener = ::fork();
    ASSERT_GE(listener, 0);
    if (listener == 0) {
        // The other user: bound here, listening as "nobody", answering as our copy would.
        ::close(report[0]);
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
        if (server < 0
            || ::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(server, 4) != 0)
            ::_exit(1);
        char ready = 'r';
        (void)::write(report[1], &ready, 1);
        const int peer = ::accept(server, nullptr, nullptr);
        char bytes[4096];
        ssize_t heard = 0;
        for (ssize_t got = 1; peer >= 0 && got > 0;) {
            got = ::read(peer, bytes, sizeof bytes);
            if (got > 0) {
                heard += got;
                (void)::write(peer, "ok\n", 3);
            }
        }
        char count = heard > 0 ? 'h' : 'n';
        (void)::write(report[1], &count, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    char ready = 0;
    ASSERT_EQ(::read(report[0], &ready, 1), 1);

    SingleInstance launch(path);
    EXPECT_FALSE(launch.handOver({QUrl("com.tallowin.desktop://callback?code=secret")}));
    char heard = 0;
    ASSERT_EQ(::read(report[0], &heard, 1), 1);
    EXPECT_EQ(heard, 'n') << "the other user's listener heard nothing";
    ::close(report[0]);
    int status = 0;
    ::waitpid(listener, &status, 0);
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
