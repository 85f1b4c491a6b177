// Lobby messages typed into an agent's hidden pane in the running program, as a person meets the
// typing: a Codex that folds a typed burst into a paste marker gets the message once, a Claude
// Code that puts a stopped message back into its input box submits, after the person's Stop and
// Resume, only the next message, one whose turn failed takes the next message once, and a
// message sent while the agent's turn runs says that it waits for the turn.
#include "agents/terminal/terminal_session.h"
#include "app/app_shell_delegate.h"
#include "app/quit_sequence.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/discussion/reply_arc_caption_view.h"
#include "ui/terminal/agent_terminal_windows.h"

#include "message_road.h"

#include <QAbstractButton>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace typing_road_test {

using namespace std::chrono_literals;

TestSupport::MessageRoadSetup::Agent coder(const QString &kind, const QString &scenario)
{
    TestSupport::MessageRoadSetup::Agent agent;
    agent.id = QStringLiteral("coder");
    agent.name = QStringLiteral("Coder");
    agent.kind = kind;
    agent.persona = kind;
    agent.scenario = scenario;
    return agent;
}

// The road with the agent's pane up and the Lobby showing it online.
DiscussionView *lobbyWithCoder(TestSupport::MessageRoadSetup &road)
{
    EXPECT_TRUE(road.start(TALLOWIN_HELPER_PROGRAM, TALLOWIN_MCP_RUNTIME_PROGRAM));
    road.startAgent();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return road.paneUp(); }, 30s));
    DiscussionView *lobby = road.openLobby();
    if (!lobby)
        return nullptr;
    lobby->window()->resize(1000, 720);
    EXPECT_TRUE(TestSupport::MessageRoadSetup::waitUntilListedOnline(lobby, "coder"));
    return lobby;
}

void send(DiscussionView *lobby, const QString &text)
{
    lobby->composerModel().setText(text);
    QTest::keyClick(lobby->composer()->input(), Qt::Key_Return);
}

QList<QByteArray> submits(const TestSupport::MessageRoadSetup &road, const QString &persona)
{
    QList<QByteArray> out;
    for (const TestSupport::FakeCliFolder::LogEntry &entry : road.cli.log(persona)) {
        if (entry.kind == "submit")
            out << entry.payload;
    }
    return out;
}

void shootConsole(TestSupport::MessageRoadSetup &road, const QString &name)
{
    if (qEnvironmentVariableIsEmpty("TALLOWIN_SCREENSHOT_DIR"))
        return;
    road.app->agentWindows().toggle("coder");
    TestSupport::MessageRoadSetup::shoot(road.app->agentWindows().window("coder"), name);
    road.app->agentWindows().toggle("coder");
}

TEST(TypingRoad, ALobbyMessageToACodexThatFoldsBurstsIsTypedOnce)
{
    TestSupport::MessageRoadSetup road(
        coder(QStringLiteral("codex"),
              QStringLiteral("input.placeholder = Ask Codex to do anything\n"
                             "input.burst_fold_ms = 900\ninput.redraw_ms = 200\n"
                             "turn = working\n")));
    DiscussionView *lobby = lobbyWithCoder(road);
    ASSERT_TRUE(lobby);
    send(lobby, QStringLiteral("@Coder please say hello"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !submits(road, "codex").isEmpty(); }, 60s))
        << road.cli.received("codex").right(400).constData();
    // The rest of the submit ladder's time.
    TestSupport::processEventsFor(3s);
    EXPECT_TRUE(road.cli.hasEvent("codex", "burst-folded"));
    EXPECT_EQ(road.cli.received("codex").count("please say hello"), 1);
    ASSERT_EQ(submits(road, "codex").size(), 1);
    EXPECT_EQ(submits(road, "codex").first().count("please say hello"), 1);
    shootConsole(road, "codex-console-after-folded-dispatch.png");
}

TEST(TypingRoad, AfterStopAndResumeTheNextMessageSubmitsOnlyItself)
{
    TestSupport::MessageRoadSetup road(coder(
        QStringLiteral("claude"), QStringLiteral("turn = working\ninterrupt.restores = on\n")));
    DiscussionView *lobby = lobbyWithCoder(road);
    ASSERT_TRUE(lobby);
    QWidget *window = lobby->window();
    send(lobby, QStringLiteral("@Coder please fix the login bug"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !submits(road, "claude").isEmpty(); }, 60s))
        << road.cli.received("claude").right(400).constData();

    // The person stops the agent: Claude Code puts the stopped message back into its input box.
    QAbstractButton *stop = nullptr;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            stop = window->findChild<QAbstractButton *>(QStringLiteral("composer.stop"));
            return stop && stop->isVisible();
        },
        10s));
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return road.cli.hasEvent("claude", "interrupted"); }, 10s));
    TerminalRuntime *pane = road.app->context().terminals().registry.runtime("coder");
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return pane->session()->visibleRows().join('\n').contains("login bug"); }, 5s));
    ASSERT_TRUE(road.app->context().terminals().pauses.isPaused("coder"));

    // And resumes it from its row's menu.
    QAction *resume = nullptr;
    for (QToolButton *controls :
         window->findChildren<QToolButton *>(QStringLiteral("participants.controls"))) {
        Q_EMIT controls->menu()->aboutToShow();
        for (QAction *action : controls->menu()->actions()) {
            if (action->text() == QStringLiteral("Resume"))
                resume = action;
        }
    }
    ASSERT_TRUE(resume);
    resume->trigger();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !road.app->context().terminals().pauses.isPaused("coder"); }, 10s));

    send(lobby, QStringLiteral("@Coder now write the release notes"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return submits(road, "claude").size() == 2; }, 60s))
        << road.cli.received("claude").right(600).constData();
    TestSupport::processEventsFor(3s);
    const QList<QByteArray> submitted = submits(road, "claude");
    ASSERT_EQ(submitted.size(), 2);
    EXPECT_TRUE(submitted.at(1).contains("release notes"));
    EXPECT_FALSE(submitted.at(1).contains("login bug")) << submitted.at(1).constData();
    EXPECT_EQ(road.cli.received("claude").count("please fix the login bug"), 1);
    shootConsole(road, "claude-console-after-stop-resume-and-next-message.png");
}

// Claude Code's turn ends in an API error (no network here; an overload or a rate limit with
// one) and its box shows "Send a message to try again", the "S" in reverse video under its
// cursor. The next message is typed once, with no key to empty a line that holds nothing; the
// agent reads idle, and a quit asks nothing.
TEST(TypingRoad, AMessageAfterAFailedTurnIsTypedOnce)
{
    TestSupport::MessageRoadSetup road(
        coder(QStringLiteral("claude"), QStringLiteral("turn = error\nturn.ms = 300\n")));
    DiscussionView *lobby = lobbyWithCoder(road);
    ASSERT_TRUE(lobby);
    send(lobby, QStringLiteral("@Coder please fix the login bug"));
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return road.cli.hasEvent("claude", "error-turn"); }, 60s))
        << road.cli.received("claude").right(400).constData();
    TerminalRuntime *pane = road.app->context().terminals().registry.runtime("coder");
    ASSERT_TRUE(pane);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return pane->session()->visibleRows().join('\n').contains(
                QStringLiteral("Send a message to try again"));
        },
        10s));
    shootConsole(road, "claude-console-after-a-failed-turn.png");

    send(lobby, QStringLiteral("@Coder now write the release notes"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return submits(road, "claude").size() == 2; }, 60s))
        << road.cli.received("claude").right(600).constData();
    TestSupport::processEventsFor(3s);
    EXPECT_EQ(road.cli.received("claude").count("now write the release notes"), 1);
    EXPECT_FALSE(road.cli.receivedAfterEvent("claude", "error-turn").contains('\x15'))
        << "cleared a line that held nothing";
    EXPECT_FALSE(pane->inputLineStuck());
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !pane->isWorking() && !pane->dispatchInFlight(); }, 30s));
    EXPECT_TRUE(road.app->delegate().quitSequence().collaborators().workingAgentIds().isEmpty());
    shootConsole(road, "claude-console-after-the-next-message.png");
}

// A message sent while the agent's turn runs waits in its pane, untyped, and its receipt says
// so from the start, whichever CLI runs the agent.
class WaitingRoad : public testing::TestWithParam<const char *>
{
};

TEST_P(WaitingRoad, AMessageSentDuringATurnSaysItWaitsForTheTurn)
{
    const QString kind = QString::fromLatin1(GetParam());
    TestSupport::MessageRoadSetup road(coder(kind, QStringLiteral("turn = working\n")));
    DiscussionView *lobby = lobbyWithCoder(road);
    ASSERT_TRUE(lobby);
    send(lobby, QStringLiteral("@Coder please fix the login bug"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !submits(road, kind).isEmpty(); }, 60s))
        << road.cli.received(kind).right(400).constData();
    TerminalRuntime *pane = road.app->context().terminals().registry.runtime("coder");
    ASSERT_TRUE(pane);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane->dispatchInFlight(); }, 10s));

    send(lobby, QStringLiteral("@Coder then write the release notes"));
    const QString waiting = QStringLiteral(
        "Waiting for Coder\u2019s turn to end \u2014 its console reaches Coder now");
    const auto captions = [&] {
        QStringList texts;
        for (const ReplyArcCaptionView *caption :
             lobby->window()->findChildren<ReplyArcCaptionView *>()) {
            if (caption->isVisible())
                texts << caption->text();
        }
        return texts;
    };
    EXPECT_TRUE(TestSupport::waitUntil([&] { return captions().contains(waiting); }, 10s))
        << captions().join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(road.cli.received(kind).contains("release notes"));
}

INSTANTIATE_TEST_SUITE_P(TypingRoad, WaitingRoad, testing::Values("claude", "codex"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param) == "claude" ? "ClaudeCode" : "Codex";
                         });

// Each message whose turn ended in its coding tool's error says so under it, with the error
// the tool gave, whichever CLI runs the agent: the one sent while the first turn ran too, not
// only the last of them.
class FailedTurnRoad : public testing::TestWithParam<const char *>
{
};

TEST_P(FailedTurnRoad, EachMessageWhoseTurnFailedSaysWhatHappened)
{
    const QString kind = QString::fromLatin1(GetParam());
    TestSupport::MessageRoadSetup road(
        coder(kind, QStringLiteral("turn = error\nturn.ms = 1500\n")));
    DiscussionView *lobby = lobbyWithCoder(road);
    ASSERT_TRUE(lobby);
    send(lobby, QStringLiteral("@Coder please fix the login bug"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !submits(road, kind).isEmpty(); }, 60s))
        << road.cli.received(kind).right(400).constData();
    send(lobby, QStringLiteral("@Coder then write the release notes"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return submits(road, kind).size() == 2; }, 60s))
        << road.cli.received(kind).right(600).constData();

    const QString error = kind == QLatin1String("codex")
        ? QStringLiteral(
            "The model `gpt-5.1-codex` does not exist or you do not have access to it.")
        : QStringLiteral("API Error: Can't reach the API server \u2014 check your internet or DNS "
                         "(ENOTFOUND)");
    const QString failed = QStringLiteral("Coder\u2019s turn ended in an error: ") + error;
    const auto captions = [&] {
        QStringList texts;
        for (const ReplyArcCaptionView *caption :
             lobby->window()->findChildren<ReplyArcCaptionView *>()) {
            if (caption->isVisible())
                texts << caption->text();
        }
        return texts;
    };
    EXPECT_TRUE(TestSupport::waitUntil([&] { return captions().count(failed) == 2; }, 30s))
        << captions().join(QStringLiteral(" | ")).toStdString();
    TestSupport::MessageRoadSetup::shoot(lobby->window(),
                                         kind + QStringLiteral("-lobby-after-failed-turns.png"));
    shootConsole(road, kind + QStringLiteral("-console-after-failed-turns.png"));
}

INSTANTIATE_TEST_SUITE_P(TypingRoad, FailedTurnRoad, testing::Values("claude", "codex"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param) == "claude" ? "ClaudeCode" : "Codex";
                         });

} // namespace typing_road_test
