// The loopback server's artifact intake in the running program over the stand-in: launching
// starts it and writes both discovery files where an agent's identity prompt says they are,
// the transcript's Markdown cache counts into the counters the debug state reads, and quitting
// removes the address and keeps the token.
#include "agents/adapters/agent_identity_prompt.h"
#include "app/app_shell_delegate.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/conversation_services.h"

#include "started_program.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <sys/stat.h>

// The file's own namespace: test programs compile several files as one unit.
namespace local_intake_program_test {
namespace {

using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// A range of this test's own, so test programs running side by side never share a port.
constexpr quint16 firstPort = 23610;

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The intake's ping over a real socket; the whole reply once the server closes.
QByteArray pinged(quint16 port)
{
    QTcpSocket socket;
    QByteArray received;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket,
                     [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [&] { closed = true; });
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] {
        socket.write("GET /artifacts/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    });
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(waitUntil([&] { return closed; }));
    return received;
}

} // namespace

TEST(LocalIntakeProgram, LaunchPublishesTheIntakeWhereAgentsLookAndQuitWithdrawsItsAddress)
{
    auto cloud = LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    auto app = TestSupport::startProgram(cloud->baseUrl(), {}, nullptr, {},
                                         AppContext::Environment::LoopbackPorts {firstPort, 4});
    ASSERT_TRUE(app);
    LocalArtifactIntake &intake = app->context().diagnostics().localIntake;
    EXPECT_EQ(intake.serverURL(), std::nullopt) << "nothing listens before the launch";
    app->launch();
    ASSERT_TRUE(waitUntil([&] { return intake.serverURL().has_value(); }));
    const int port = intake.serverURL()->port();
    EXPECT_GE(port, firstPort);
    EXPECT_LT(port, firstPort + 4);
    EXPECT_TRUE(pinged(quint16(port)).startsWith("HTTP/1.1 204 No Content\r\n"));

    // Both files sit in the application folder of this computer's data home.
    const QString folder = TestSupport::testHome() + QStringLiteral("/.local/share/Tallowin/");
    EXPECT_EQ(intake.urlFilePath(), folder + "local-intake.url");
    EXPECT_EQ(intake.tokenFilePath(), folder + "local-intake.token");
    EXPECT_EQ(contentsOf(intake.urlFilePath()), "http://127.0.0.1:" + QByteArray::number(port));
    EXPECT_EQ(contentsOf(intake.tokenFilePath()), intake.token().toUtf8());
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(intake.tokenFilePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // An agent is told exactly those two files, as a shell user types them.
    const QString prompt = *agentIdentityPrompt(QStringLiteral("Ada"), {}, std::nullopt);
    for (const QString &path : {intake.urlFilePath(), intake.tokenFilePath()}) {
        const QString typed = QStringLiteral("~") + path.mid(QDir::homePath().size());
        EXPECT_TRUE(prompt.contains(u'`' + typed + u'`')) << typed.toStdString();
    }

    // The transcript's Markdown cache counts into the debug state's counters.
    LoopbackCacheCounters &counters = app->context().diagnostics().cacheCounters;
    const std::array<qint64, 9> before = counters.snapshot();
    MarkdownContentCache &markdown = app->context().conversations().markdown;
    markdown.rendering(QStringLiteral("**counted** once"));
    markdown.rendering(QStringLiteral("**counted** once"));
    const std::array<qint64, 9> after = counters.snapshot();
    EXPECT_EQ(after[0] - before[0], 1) << "one hit";
    EXPECT_EQ(after[1] - before[1], 1) << "one miss";

    const QByteArray token = contentsOf(intake.tokenFilePath());
    app->delegate().quitSequence().setSkipQuitConfirmation(true);
    app->delegate().quitSequence().requestQuit();
    EXPECT_EQ(intake.serverURL(), std::nullopt);
    EXPECT_FALSE(QFile::exists(intake.urlFilePath()));
    EXPECT_EQ(contentsOf(intake.tokenFilePath()), token) << "pages built earlier keep working";
}

} // namespace local_intake_program_test
