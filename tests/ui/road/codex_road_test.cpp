// A Lobby message to a Codex agent in the running program, its pane hidden at the size the
// program gives a hidden pane, with the fake CLI replaying Codex's recorded screens: the start-up,
// then, once keys arrive, the echo of a long dispatch wrapped in its composer. The dispatch is
// typed once and submitted with one Enter; the person's Stop then leaves the agent paused, which
// its participant row says and offers to undo.
#include "agents/terminal/terminal_session.h"
#include "coordination/coordination_services.h"
#include "discussion/discussion_view_model.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/participants/models/participants_sidebar_model.h"
#include "ui/participants/participants_sidebar.h"
#include "ui/terminal/agent_terminal_windows.h"

#include "message_road.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace codex_road_test {

using namespace std::chrono_literals;

// Codex's turn beginning after Enter took the text: its status line over an emptied composer.
const QString codexTurnStarted = QStringLiteral(
    "\\e[?2026h\\e[2J\\e[1;1H\\u203A @Coder please say hello\\r\\n\\r\\n\\u2022 Working (0s "
    "\\u2022 esc to interrupt)\\r\\n\\r\\n\\u2500\\u2500\\u2500\\u2500\\r\\n\\u203A "
    "\\e[2mAsk Codex to do anything\\e[22m\\r\\n\\u2500\\u2500\\u2500\\u2500\\e[?2026l");

TestSupport::MessageRoadSetup::Agent codexAgent()
{
    TestSupport::MessageRoadSetup::Agent agent;
    agent.id = QStringLiteral("coder");
    agent.name = QStringLiteral("Coder");
    agent.kind = QStringLiteral("codex");
    agent.persona = QStringLiteral("codex");
    agent.scenario = QStringLiteral("start.replay = ")
        + TestSupport::buildTreePath(QStringLiteral(CLI_SCREENS_DIR))
        + QStringLiteral("/codex-0.177.3-wrapped-dispatch-70x20.bytes\n"
                         "start.replay_typed_from = @Coder\nstart.replay_enter = ")
        + codexTurnStarted + QLatin1Char('\n');
    return agent;
}

TEST(CodexRoad, ALobbyMessageIsTypedOnceAndSubmittedOnceInAHiddenPane)
{
    TestSupport::MessageRoadSetup road(codexAgent());
    ASSERT_TRUE(road.start(TALLOWIN_HELPER_PROGRAM, TALLOWIN_MCP_RUNTIME_PROGRAM));
    road.startAgent();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return road.paneUp(); }, 30s));
    TerminalRuntime *pane = road.app->context().terminals().registry.runtime("coder");
    const QSize hiddenGrid
        = TerminalSession::gridFor(TerminalSession::initialFrame, TerminalSession::terminalFont());
    EXPECT_EQ(QSize(pane->session()->surface().columns(), pane->session()->surface().rows()),
              hiddenGrid);
    EXPECT_FALSE(road.app->agentWindows().isVisible("coder"));

    DiscussionView *lobby = road.openLobby();
    ASSERT_TRUE(lobby);
    QWidget *window = lobby->window();
    window->resize(1000, 720);
    ASSERT_TRUE(TestSupport::MessageRoadSetup::waitUntilListedOnline(lobby, "coder"));
    lobby->composerModel().setText(QStringLiteral("@Coder please say hello"));
    QTest::keyClick(lobby->composer()->input(), Qt::Key_Return);

    ASSERT_TRUE(TestSupport::waitUntil([&] { return road.cliLogged("submit", "@Coder"); }, 60s))
        << road.cli.received("codex").right(400).constData();
    // The rest of the submit ladder's time: no second Enter follows the submission.
    TestSupport::processEventsFor(6s);
    qsizetype submits = 0;
    for (const TestSupport::FakeCliFolder::LogEntry &entry : road.cli.log("codex"))
        submits += entry.kind == "submit" ? 1 : 0;
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(road.cli.entersAfterSubmission("codex"), 0);
    EXPECT_FALSE(pane->needsAttention()) << "its composer is no question";
    if (!qEnvironmentVariableIsEmpty("TALLOWIN_SCREENSHOT_DIR")) {
        road.app->agentWindows().toggle("coder");
        TestSupport::MessageRoadSetup::shoot(road.app->agentWindows().window("coder"),
                                             "codex-console-after-submit.png");
        road.app->agentWindows().toggle("coder");
    }

    // The person stops the agent from the composer while it is still marked as thinking about
    // the message: it is paused, and its row says so and offers Resume, as the note in the feed
    // promises.
    QAbstractButton *stop = nullptr;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            stop = window->findChild<QAbstractButton *>(QStringLiteral("composer.stop"));
            return stop && stop->isVisible();
        },
        10s));
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return road.app->context().terminals().pauses.isPaused("coder"); }, 10s));
    auto *sidebar = window->findChild<ParticipantsSidebar *>();
    ASSERT_NE(sidebar, nullptr);
    ParticipantsSidebarModel &participants = sidebar->model();
    const auto coder = [&] {
        for (const DiscussionAgent &agent : participants.participants()) {
            if (agent.agentId == "coder")
                return agent;
        }
        return DiscussionAgent {};
    };
    EXPECT_EQ(AgentRowState::label(participants.rowInputs(coder())), "Paused");
    const QList<ParticipantMenuItem> menu = participants.controlsItems(coder());
    EXPECT_TRUE(std::any_of(menu.begin(), menu.end(), [](const ParticipantMenuItem &item) {
        return item.title == "Resume";
    }));
    EXPECT_TRUE(lobby->feedPane()->feed()->typingRows().isEmpty() || TestSupport::waitUntil([&] {
                    return lobby->feedPane()->feed()->typingRows().isEmpty();
                }));
    TestSupport::MessageRoadSetup::shoot(window, "lobby-after-stop.png");
    window->close();
}

} // namespace codex_road_test
