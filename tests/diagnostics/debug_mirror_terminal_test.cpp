// An agent pane's output as the debug mirror serves it: a real pane on a pseudo-terminal running
// the fake CLI, which replays a recorded screen at the grid the program runs a hidden pane at,
// recorded by the real mirror and read back over real HTTP on 127.0.0.1.
#include "agents/ports/agent_usage_recording.h"
#include "agents/ports/delivery_receipts.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "fake_cli_folder.h"
#include "loopback_client.h"
#include "mirror_on_server.h"
#include "terminal_doubles.h"
#include "test_environment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace debug_mirror_terminal_test {

using namespace std::chrono_literals;
using LoopbackTesting::MirrorOnServer;
using LoopbackTesting::RawClient;

constexpr quint16 rangeBase = 23840;

// The grid of a hidden agent pane.
const QSize hiddenPane(97, 28);

QString recordingPath(const QString &name)
{
    return TestSupport::buildTreePath(QStringLiteral(CLI_SCREENS_DIR)) + "/" + name + ".bytes";
}

// The first control character of a text other than the line break, as "U+XXXX"; "" when none.
std::string firstControl(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n') || (u >= 0x7f && u < 0xa0))
            return QStringLiteral("U+%1").arg(int(u), 4, 16, QLatin1Char('0')).toStdString();
    }
    return {};
}

struct RecordedCase
{
    const char *name;
    const char *persona;
    TerminalProfile profile;
    const char *recording;
    QStringList shown; // texts the screen shows at the end of the recording
};

class DebugMirrorTerminalTest : public testing::TestWithParam<RecordedCase>
{
protected:
    void SetUp() override
    {
        port = server.start();
        ASSERT_NE(port, 0);
    }

    // The pty records in the mirror's log, oldest first.
    QList<QJsonObject> ptyRows()
    {
        const QByteArray raw = LoopbackTesting::exchange(
            port, "GET /log?kind=pty&limit=500 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const QJsonArray rows
            = QJsonDocument::fromJson(raw.mid(raw.indexOf("\r\n\r\n") + 4)).array();
        QList<QJsonObject> out;
        for (const QJsonValue &row : rows)
            out.append(row.toObject());
        return out;
    }

    MirrorOnServer server {rangeBase, 10};
    quint16 port = 0;
};

TEST_P(DebugMirrorTerminalTest, PtyRowsCarryTheTextTheTerminalShows)
{
    const RecordedCase &c = GetParam();
    TestSupport::FakeCliFolder fake;
    fake.setScenario(c.persona, "start.replay = " + recordingPath(c.recording) + "\n");
    // A viewer already watching gets the pane's first output as it comes.
    RawClient viewer(port);
    viewer.send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");

    DispatchTelemetrySink telemetry;
    DeliveryReceipts receipts;
    BugReportRecording bugReports;
    AgentUsageRecording usage;
    TerminalRuntimeServices services = runtimeServicesOver(
        server.clock, server.clock, telemetry, receipts, bugReports, server.mirror, usage);
    TerminalRuntime runtime("pane_test", c.profile, std::nullopt, {}, services);
    DescriptorWatch watch;
    TerminalSession session(hiddenPane, watch);
    PtyLaunch launch;
    launch.program = fake.programPath(c.persona);
    launch.environment = QProcessEnvironment::systemEnvironment().toStringList();
    launch.workingDirectory = TestSupport::testHome();
    ASSERT_TRUE(session.start(launch));
    runtime.attach(&session);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fake.hasEvent(c.persona, "replayed"); }, 30s));
    // The replay is written; the pane shows it once it has read it all.
    const auto onScreen = [&] {
        const QString screen = session.visibleRows().join(u'\n');
        return std::all_of(c.shown.begin(), c.shown.end(),
                           [&](const QString &text) { return screen.contains(text); });
    };
    ASSERT_TRUE(TestSupport::waitUntil(onScreen))
        << session.visibleRows().join(u'\n').toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        QString all;
        for (const QJsonObject &row : ptyRows())
            all += row.value("text").toString();
        return std::all_of(c.shown.begin(), c.shown.end(),
                           [&](const QString &text) { return all.contains(text); });
    }));

    const QList<QJsonObject> rows = ptyRows();
    ASSERT_FALSE(rows.isEmpty());
    for (const QJsonObject &row : rows) {
        EXPECT_EQ(row.value("agentId").toString(), c.persona);
        const QString text = row.value("text").toString();
        EXPECT_EQ(firstControl(text), "") << text.toStdString();
    }
    // The live frame of the first burst is text too (the stream writes JSON, so an ESC would be
    // its escaped form).
    ASSERT_TRUE(viewer.waitFor("\"kind\":\"pty\""));
    EXPECT_FALSE(viewer.received().contains("\\u001b")) << viewer.received().toStdString();
    session.terminate();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !session.isRunning(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, DebugMirrorTerminalTest,
    testing::Values(RecordedCase {"ClaudeNotLoggedIn",
                                  "claude",
                                  *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                                  "claude-2.1.358-not-logged-in-97x28",
                                  {QString::fromUtf8("Not logged in \u00b7 Please run /login")}},
                    RecordedCase {"CodexSignIn",
                                  "codex",
                                  *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                                  "codex-0.177.3-sign-in-97x28",
                                  {"1. Sign in with ChatGPT", "Press enter to continue"}}),
    [](const testing::TestParamInfo<RecordedCase> &info) { return std::string(info.param.name); });

} // namespace debug_mirror_terminal_test
