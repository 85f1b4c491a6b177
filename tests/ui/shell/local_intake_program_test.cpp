// The loopback server's artifact intake in the running program over the stand-in: launching
// starts it and writes both discovery files where an agent's identity prompt says they are,
// the transcript's Markdown cache counts into the counters the debug state reads, quitting
// removes the address and keeps the token, and a page an agent sent is found in Search naming
// that agent.
#include "agents/adapters/agent_identity_prompt.h"
#include "app/app_shell_delegate.h"
#include "board_objects.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/conversation_services.h"
#include "program_test.h"
#include "quit_to_the_end.h"
#include "realtime/workspace_roster_store.h"
#include "roster.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/labels.h"
#include "ui/memory/search/search_view.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"

#include "screenshots.h"
#include "started_program.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QTcpSocket>
#include <QTest>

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

// One request over a real socket; the whole reply once the server closes.
QByteArray exchanged(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    QByteArray received;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket,
                     [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [&] { closed = true; });
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] { socket.write(request); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(waitUntil([&] { return closed; }, std::chrono::seconds(30)));
    return received;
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

using LocalIntakeProgram = TestSupport::ProgramTest;

} // namespace

TEST_F(LocalIntakeProgram, LaunchPublishesTheIntakeWhereAgentsLookAndQuitWithdrawsItsAddress)
{
    // A first start: no workspace yet, the welcome ahead.
    cloud = LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    ASSERT_NO_FATAL_FAILURE(
        startProgram({.loopbackPorts = AppContext::Environment::LoopbackPorts {firstPort, 4}}));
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
    EXPECT_TRUE(TestSupport::quitToTheEnd(app->delegate().quitSequence(), [&] {
        EXPECT_EQ(intake.serverURL(), std::nullopt);
        EXPECT_FALSE(QFile::exists(intake.urlFilePath()));
        EXPECT_EQ(contentsOf(intake.tokenFilePath()), token) << "pages built earlier keep working";
    }));
}

// A page an agent built, posted to the intake as the agent's identity prompt says, is found in
// Search naming the agent that sent it.
TEST_F(LocalIntakeProgram, APageAnAgentSentIsFoundInSearchFromThatAgent)
{
    ASSERT_NO_FATAL_FAILURE(
        startCloud({.agents = {QJsonObject {{"id", "agt_kit"},
                                            {"agent_id", "claude-kit"},
                                            {"display_name", "Kit"},
                                            {"kind", "claude"},
                                            {"created_at", "2026-03-01T12:00:00Z"}}}}));
    // Kit runs on another computer of the workspace: online, so the page can credit it.
    cloud->state().area<LocalCloud::Roster>().workspaces[ws].hosts.append(
        {.id = "host-2",
         .name = "Studio",
         .platform = "linux",
         .agentIds = {"claude-kit"},
         .lastSeen = QDateTime::currentDateTimeUtc()});
    const QString room = cloud->state()
                             .area<LocalCloud::BoardObjects>()
                             .addWorkPackage(cloud->state(), ws, "Ship the beta")
                             .value("id")
                             .toString();
    ASSERT_NO_FATAL_FAILURE(
        startProgram({.loopbackPorts = AppContext::Environment::LoopbackPorts {firstPort + 4, 4},
                      .awaitWorkspace = true,
                      .stepsTakenOut = true,
                      .lookAroundDismissed = true}));
    app->launch();
    LocalArtifactIntake &intake = app->context().diagnostics().localIntake;
    ASSERT_TRUE(waitUntil([&] { return intake.serverURL().has_value(); }));
    const WorkspaceRosterStore &roster = app->context().realtime().roster();
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<DiscussionAgent> kit
                = WorkspaceRosterStore::resolveAgent(QString("claude-kit"), roster.agents());
            return kit && kit->isOnline();
        },
        std::chrono::seconds(30)))
        << "the roster sees Kit online";

    const quint16 port = quint16(intake.serverURL()->port());
    const QByteArray body = QJsonDocument(QJsonObject {{"token", intake.token()},
                                                       {"room", room},
                                                       {"filename", "survey-results.html"},
                                                       {"content", "<p>Survey results</p>"},
                                                       {"agent_id", "claude-kit"},
                                                       {"page", "Survey"}})
                                .toJson(QJsonDocument::Compact);
    const QByteArray received
        = exchanged(port,
                    "POST /artifacts HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                        + "\r\nContent-Type: application/json\r\nAccept: application/json\r\n"
                          "Content-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(received.startsWith("HTTP/1.1 200")) << received.toStdString();

    DashboardWindow *window = app->dashboardIfOpen();
    ASSERT_TRUE(window);
    window->resize(1280, 800);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The intake brought the room forward; Search is one Go menu entry away.
    app->router().select(AppDestination::Search);
    SearchView *search = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            search = window->findChild<SearchView *>();
            return search && search->isVisible();
        },
        std::chrono::seconds(30)));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The field takes the focus once the screen has started; a query typed before the screen
    // binds its workspace would be cleared by that binding.
    ASSERT_TRUE(waitUntil(
        [&] { return search->field()->field()->hasFocus() && search->model().workspaceId(); }));
    QTest::keyClicks(search->field()->field(), "survey");
    QTest::keyClick(search->field()->field(), Qt::Key_Return);
    QListView *hits = search->resultList();
    ASSERT_TRUE(waitUntil([&] { return hits->isVisible() && hits->model()->rowCount() == 1; },
                          std::chrono::seconds(30)))
        << search->field()->query().toStdString();
    const QModelIndex hit = hits->model()->index(0, 0);
    EXPECT_EQ(hit.data().toString(), "survey-results.html");
    EXPECT_EQ(hit.data(TWListRowDelegate::TrailingRole).toString(), "from Kit");
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "search-page-from-agent", window,
                                         [](const QWidget *) { return false; });
}

} // namespace local_intake_program_test
