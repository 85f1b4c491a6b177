// The composer of the running program's Lobby over the stand-in, typed into with real keys:
// what a completed mention sends and to whom.
#include "discussion/discussion_view_model.h"
#include "program_test.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/composer/composer_widget.h"
#include "ui/composer/models/composer_view_model.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_view.h"
#include "ui/shell/coordination_window.h"

#include "event_log.h"

#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composer_program_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

QJsonObject rosterRow(const QString &agentId, const QString &name, const QString &kind)
{
    return {{"id", "agt_" + agentId},
            {"agent_id", agentId},
            {"display_name", name},
            {"kind", kind},
            {"created_at", "2026-03-01T12:00:00Z"}};
}

using ComposerInTheProgram = TestSupport::ProgramTest;

} // namespace

// "@Cod" and Tab name Coder, and the post goes to Coder alone, not to everyone in the Lobby.
TEST_F(ComposerInTheProgram, TabCompletesAMentionAndThePostGoesToThatAgentOnly)
{
    ASSERT_NO_FATAL_FAILURE(startCloud(
        {.agents = {rosterRow("coder", "Coder", "codex"), rosterRow("critic", "Critic", "claude")},
         .welcome = Welcome::Ahead}));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    CoordinationWindow *window = app->openLobby();
    ASSERT_TRUE(window);
    auto *lobby = qobject_cast<DiscussionView *>(window->destination());
    ASSERT_TRUE(lobby);
    ASSERT_TRUE(waitUntil([&] { return lobby->feedPane()->model().agents().size() == 2; }, 30s));

    ComposerTextEdit *input = lobby->composer()->input();
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QTest::keyClicks(input, "@Cod");
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_EQ(input->text(), "@Coder ");
    QStringList chips;
    for (const DiscussionAgent &agent : lobby->composerModel().mentionedAgents())
        chips.append(agent.agentId);
    EXPECT_EQ(chips, QStringList {"coder"});
    QTest::keyClicks(input, "please review the patch");
    QTest::keyClick(input, Qt::Key_Return);

    const auto posted = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject &event : cloud->state().area<LocalCloud::EventLog>().events(ws)) {
            if (event.value("type").toString() == "human.message")
                return event;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return posted().has_value(); }, 30s));
    const QJsonObject payload = posted()->value("payload").toObject();
    EXPECT_EQ(payload.value("text").toString(), "@Coder please review the patch");
    EXPECT_EQ(payload.value("mentions").toArray(), QJsonArray {"coder"});
    window->close();
}

} // namespace composer_program_test
