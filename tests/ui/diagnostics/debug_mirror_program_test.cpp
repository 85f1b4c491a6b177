// The debug mirror in the running program against the stand-in, as a developer meets it: the
// Developer pane's "Debug mirror" switch starts it, shows its address and writes its token and
// address files; "Mark This Moment" puts a marker on its event stream; a stored switch starts it
// at the next launch; quitting removes its files.
#include "diagnostics/diagnostics_services.h"
#include "foundation/app_paths.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "screenshots.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/developer_settings_view.h"
#include "ui/settings/settings_primitives.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include <unistd.h>

namespace debug_mirror_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

class DebugMirrorProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startCloud()); }

    // The program with the developer tools shown, and the mirror's switch stored as given.
    void start(bool mirrorStored)
    {
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(AppPreferences::developerToolsEnabledKey, true);
        // With false the key is left unset, not stored as off, so the tests that pass false also
        // cover the default of a program whose switch was never touched.
        if (mirrorStored)
            stored.setValue(AppPreferences::debugMirrorEnabledKey, true);
        // This object lives until start() returns, so its destructor would come too late: the
        // values must be in the file before the program opens it.
        stored.sync();
        // The mirror's ports begin at 23740, apart from those at 23650 in the observer indicator's
        // test, so both programs can run side by side. The first test checks the port against this
        // lower end.
        ASSERT_NO_FATAL_FAILURE(
            startProgram({.loopbackPorts = AppContext::Environment::LoopbackPorts {23740, 6},
                          .awaitWorkspace = true}));
        // What main() does next: the launch's services, the mirror's among them.
        app->launch();
        window()->resize(1180, 800);
        // Shortcuts fire only in the active window, and the helpers and the marker step below
        // depend on them.
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window(), int(TestSupport::programBound.count())));
    }

    DebugMirror &mirror() const { return app->context().diagnostics().debugMirror; }
    static QString file(const QString &name)
    {
        return AppPaths::applicationSupportPath() + QLatin1Char('/') + name;
    }
    // A missing file reads as empty, just like a file with nothing in it, so checks that a file is
    // gone use QFile::exists() instead.
    static QByteArray read(const QString &name)
    {
        QFile stored(file(name));
        return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    }

    DeveloperSettingsView *openDeveloperPane()
    {
        QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier);
        SettingsView *settings = nullptr;
        // The detail is fetched anew on every poll because the shortcut changes it. The cast gives
        // null while another kind of detail is shown, and polling goes on.
        if (!waitUntil([&] {
                auto *detail = qobject_cast<FeatureDashboardDetail *>(window()->currentDetail());
                settings = detail ? detail->findChild<SettingsView *>() : nullptr;
                return settings != nullptr;
            }))
            return nullptr;
        QTest::mouseClick(settings->row(SettingsSection::Developer), Qt::LeftButton);
        DeveloperSettingsView *pane = nullptr;
        waitUntil([&] {
            pane = settings->findChild<DeveloperSettingsView *>();
            return pane != nullptr && pane->isVisible();
        });
        return pane;
    }

    // Walks every menu of the bar and returns the first action whose text matches exactly, or
    // null. Submenus are not entered.
    QAction *helpAction(const QString &title) const
    {
        for (QAction *menu : window()->menuBar()->actions()) {
            if (!menu->menu())
                continue;
            for (QAction *action : menu->menu()->actions()) {
                if (action->text() == title)
                    return action;
            }
        }
        return nullptr;
    }

    // Quits with Ctrl+Q inside the program's own event loop; its exit code.
    int quitWithCtrlQ()
    {
        // Queued with a zero timer so that the key arrives once exec() is running. A quit sent
        // earlier would find no loop to end, and exec() would run on until the watchdog.
        QTimer::singleShot(0, app.get(),
                           [this] { QTest::keyClick(window(), Qt::Key_Q, Qt::ControlModifier); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // A quit that never comes ends the loop after 20 seconds with 99. The caller expects 0, so
        // the test fails where it would otherwise hang.
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(20s);
        return app->exec();
    }
};

TEST_F(DebugMirrorProgram, TheDeveloperSwitchStartsTheMirrorAndAMarkedMomentReachesItsStream)
{
    start(false);
    // Recording and serving are separate states. With the switch off, isActive() already holds
    // while running() does not, and no token has been written.
    EXPECT_TRUE(mirror().isActive()) << "recording from launch on";
    EXPECT_FALSE(mirror().running());
    EXPECT_FALSE(QFile::exists(file(DebugMirror::tokenFileName)));
    DeveloperSettingsView *pane = openDeveloperPane();
    ASSERT_TRUE(pane);
    EXPECT_FALSE(pane->mirrorAddress()->isVisible());

    QTest::mouseClick(pane->mirrorSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return mirror().running(); }));
    EXPECT_TRUE(app->context().preferences().debugMirrorEnabled());
    ASSERT_TRUE(waitUntil([&] { return pane->mirrorAddress()->isVisible(); }));
    const QUrl address = *mirror().serverURL();
    EXPECT_EQ(address.host(), "127.0.0.1");
    EXPECT_GE(address.port(), 23740);
    const QList<TWText *> texts = pane->mirrorAddress()->findChildren<TWText *>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const TWText *text) {
        return text->isVisible() && text->text() == address.toString();
    })) << "the pane shows the address";
    const QByteArray token = read(DebugMirror::tokenFileName);
    EXPECT_EQ(token.size(), 36);
    // The mask keeps only the read bits for group and others, and an empty result means neither is
    // set. Mode 0600 leaves nothing; 0644 would leave both and fail.
    EXPECT_EQ(QFile::permissions(file(DebugMirror::tokenFileName))
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    EXPECT_EQ(read(DebugMirror::urlFileName), address.toString().toUtf8());

    if (!qEnvironmentVariableIsEmpty("TALLOWIN_SCREENSHOT_DIR")) {
        const auto isSheet
            = [](const QWidget *top) { return qobject_cast<const QDialog *>(top) != nullptr; };
        TestSupport::saveWindowInBothSchemes(app->ui().theme(), "a-developer-mirror-on", window(),
                                             isSheet);
    }

    QTcpSocket stream;
    QByteArray frames;
    // The stream may arrive in pieces of any size. Each is appended and the checks search the
    // whole buffer, so a marker split over two reads is still found.
    QObject::connect(&stream, &QTcpSocket::readyRead, [&] { frames += stream.readAll(); });
    stream.connectToHost(QHostAddress::LocalHost, quint16(address.port()));
    ASSERT_TRUE(stream.waitForConnected(5000));
    stream.write("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return mirror().localViewers() == 1; }));

    QAction *mark = helpAction(QStringLiteral("Mark This Moment"));
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isEnabled());
    // The menu action is only looked up and checked for being enabled. The marker itself is made
    // with Ctrl+Shift+K, so the test covers the shortcut as well.
    QTest::keyClick(window(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return frames.contains("\"kind\":\"marker\""); }))
        << frames.constData();
    EXPECT_TRUE(frames.contains("\"text\":\"Marked by you\""));

    // Off again from the same switch: the stream ends and both files go.
    QTest::mouseClick(pane->mirrorSwitch(), Qt::LeftButton);
    // Unlike the start, the stop is expected to be complete when the click returns, so this is not
    // polled. The client's socket learns of the close through the event loop, which is why the
    // next check waits.
    EXPECT_FALSE(mirror().running());
    EXPECT_TRUE(waitUntil([&] { return stream.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(QFile::exists(file(DebugMirror::tokenFileName)));
    EXPECT_FALSE(QFile::exists(file(DebugMirror::urlFileName)));
    EXPECT_FALSE(pane->mirrorAddress()->isVisible());
    EXPECT_EQ(mirror().localViewers(), 0);
}

TEST_F(DebugMirrorProgram, AStoredSwitchStartsTheMirrorAtLaunchAndQuittingRemovesItsFiles)
{
    start(true);
    ASSERT_TRUE(waitUntil([&] { return mirror().running(); }));
    EXPECT_TRUE(mirror().isActive());
    EXPECT_EQ(read(DebugMirror::tokenFileName).size(), 36);
    EXPECT_EQ(read(DebugMirror::urlFileName), mirror().serverURL()->toString().toUtf8());
    // Puts an event in the ring before the quit. Without it the ring could have been empty all
    // along, and the last check would prove nothing.
    mirror().recordInput("claude", "before the quit", std::nullopt);
    EXPECT_FALSE(mirror().ring().all().isEmpty());

    // The exit ends the event loop but leaves the app object in place, so mirror() can still be
    // asked about its state afterwards.
    EXPECT_EQ(quitWithCtrlQ(), 0);
    EXPECT_FALSE(QFile::exists(file(DebugMirror::tokenFileName)));
    EXPECT_FALSE(QFile::exists(file(DebugMirror::urlFileName)));
    EXPECT_FALSE(mirror().running());
    EXPECT_TRUE(mirror().ring().all().isEmpty()) << "the quit forgets the recorded events";
}

// One request to the mirror's address and everything it answered until it closed.
QByteArray exchange(const QUrl &address, const QByteArray &request)
{
    QTcpSocket socket;
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, quint16(address.port()));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    // The whole answer is in once the mirror closes the connection, so this suits only routes that
    // close after answering. On /events, which stays open, it would wait for the full time
    // allowed. The readyRead handler above needs the event loop to run meanwhile.
    waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    return answer;
}

TEST_F(DebugMirrorProgram, TheMirrorsAddressServesTheDashboardAndAMessageFromItReachesTheLobby)
{
    start(false);
    DeveloperSettingsView *pane = openDeveloperPane();
    ASSERT_TRUE(pane);
    QTest::mouseClick(pane->mirrorSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return mirror().running(); }));
    const QUrl address = *mirror().serverURL();
    const QByteArray token = read(DebugMirror::tokenFileName);

    const QByteArray page = exchange(address, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK"));
    EXPECT_TRUE(page.contains("<title>Tallowin Debug Mirror</title>"));
    // The request for the page carried no token and was served, so a token inside the page would
    // be handed to whoever fetches it, and with it the header that POST /say sends.
    EXPECT_FALSE(page.contains(token)) << "any local process can fetch the page";

    const QByteArray state = exchange(address, "GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(state.startsWith("HTTP/1.1 200 OK")) << state.left(200).constData();
    EXPECT_TRUE(state.contains("\"agents\""));

    // Drops what the program sent during launch, so the search below sees only later requests.
    cloud->clearReceived();
    const QByteArray body = R"({"text":"hello from the dashboard"})";
    const QByteArray said
        = exchange(address,
                   "POST /say HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Debug-Token: " + token
                       + "\r\nContent-Type: application/json\r\nContent-Length: "
                       + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    EXPECT_TRUE(said.startsWith("HTTP/1.1 200 OK")) << said.constData();
    EXPECT_TRUE(said.contains("\"ok\":true")) << said.constData();
    // The program makes requests of its own in the meantime, so the message text is matched too,
    // not just the method and the end of the path.
    const auto posted = [&] {
        for (const auto &request : cloud->received())
            if (request.method == "POST" && request.path.endsWith(QStringLiteral("/events"))
                && request.body.contains("hello from the dashboard"))
                return true;
        return false;
    };
    EXPECT_TRUE(waitUntil(posted)) << "the Lobby's message reached the workspace";
}

// Another account of this computer, token in hand (as it could read it from a page before), is
// refused by the running program on every route it tries; the person's own client is served.
TEST_F(DebugMirrorProgram, AnotherAccountIsRefusedOnEveryRouteOfTheRunningProgram)
{
    // Running a command as another user through runuser takes root. Both skips come before
    // start(), so a machine without the means never launches the program.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (runuser.isEmpty() || curl.isEmpty())
        GTEST_SKIP() << "needs runuser and curl";
    start(false);
    DeveloperSettingsView *pane = openDeveloperPane();
    ASSERT_TRUE(pane);
    QTest::mouseClick(pane->mirrorSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return mirror().running(); }));
    const QUrl address = *mirror().serverURL();
    // The other account is given the valid token, so a refusal below cannot be put down to a
    // missing or wrong one: it must depend on who is connecting.
    const QString token = QString::fromUtf8(read(DebugMirror::tokenFileName));
    // Every refused request carries this in each member a route could post on: the program's own
    // writes meanwhile (its presence, its Steps sync) never do, so any request that reaches the
    // workspace with it is a leak, and nothing else is.
    const QString marker
        = QStringLiteral("refused-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QJsonObject body;
    for (const char *member : {"text", "name", "title", "objective", "question", "prompt",
                               "content", "filename", "agent", "room"})
        body.insert(QLatin1String(member), marker);
    const QString posted = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));

    const QList<QPair<QString, QString>> routes {
        {"GET", "/"},           {"GET", "/events"},
        {"GET", "/state"},      {"GET", "/agents"},
        {"GET", "/teams"},      {"GET", "/experts"},
        {"GET", "/takes"},      {"GET", "/takes/take-a.json"},
        {"POST", "/say"},       {"POST", "/consult"},
        {"POST", "/rooms"},     {"GET", "/artifacts/ping"},
        {"POST", "/artifacts"},
    };
    for (const auto &[method, path] : routes) {
        QProcess client;
        // The body goes to /dev/null and only the status is printed, so the output can be compared
        // with "403" directly; curl prints 000 when no answer came, which fails too. The time
        // limit ends a stream that was served after all, within the 20 seconds allowed below. -X
        // keeps GET a GET, since --data-binary alone would make it a POST.
        client.start(runuser,
                     {"-u",
                      "nobody",
                      "--",
                      curl,
                      "-s",
                      "-o",
                      "/dev/null",
                      "-w",
                      "%{http_code}",
                      "--max-time",
                      "10",
                      "-X",
                      method,
                      "-H",
                      "X-Debug-Token: " + token,
                      "-H",
                      "Content-Type: application/json",
                      "--data-binary",
                      method == "GET" ? QString() : posted,
                      address.resolved(QUrl(path + "?marker=" + marker)).toString()});
        // The mirror that has to answer curl lives in this same process, so the wait must keep
        // handling events; a blocking wait could starve it.
        ASSERT_TRUE(waitUntil([&] { return client.state() == QProcess::NotRunning; }, 20s))
            << path.toStdString();
        const QByteArray status = client.readAllStandardOutput();
        std::cout << "another account, " << method.toStdString() << " " << path.toStdString()
                  << ": " << status.constData() << "\n";
        EXPECT_EQ(status, "403") << method.toStdString() << " " << path.toStdString();
    }
    // The marker went out in the query of every route and in the body of the POSTs, so both target
    // and body are searched. It is unique to this run, so earlier requests need no clearing.
    for (const auto &request : cloud->received())
        EXPECT_FALSE(request.body.contains(marker.toUtf8())
                     || request.target.contains(marker.toUtf8()))
            << "reached the workspace: " << request.method.toStdString() << " "
            << request.path.toStdString();
    // Shows that the refusals were not the mirror turning everyone away: the same address still
    // serves this process's own user, even without a token.
    const QByteArray own = exchange(address, "GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(own.startsWith("HTTP/1.1 200 OK")) << own.left(200).constData();
}

} // namespace debug_mirror_program_test
