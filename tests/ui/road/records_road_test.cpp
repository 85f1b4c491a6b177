// What an agent records of its work, in the running program: asked in the Lobby, the agent's CLI
// saves a note, makes a page and records a decision through its tallowin tools (the helper and the
// runtime between), and each shows where the program shows it: the note and the page among the
// workspace's objects, the page with the files, the decision in the Lobby's decisions.
#include "ui/composer/composer_text_edit.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/discussion/orchestration_sheets.h"
#include "ui/shell/dashboard_window.h"

#include "memory_objects.h"
#include "message_road.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace records_road_test {

using namespace std::chrono_literals;

namespace {

// Whether a shown label or row of `root` reads `text`.
bool showsText(QWidget *root, const QString &text)
{
    if (!root)
        return false;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisible() && label->text().contains(text))
            return true;
    }
    for (const QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
        const QAbstractItemModel *model = view->model();
        if (!view->isVisible() || !model)
            continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString().contains(text)
                || model->index(row, 0).data(Qt::AccessibleTextRole).toString().contains(text))
                return true;
        }
    }
    return false;
}

::testing::AssertionResult hop(const char *name, const std::function<bool()> &reached)
{
    if (TestSupport::waitUntil(reached, 30s))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the road broke at the hop: " << name;
}

} // namespace

TEST(RecordsRoad, WhatAnAgentRecordsShowsWhereTheProgramShowsIt)
{
    TestSupport::MessageRoadSetup road({.scenario = "turn = agent\nturn.records = on\n"});
    // Past the welcome, so the main window shows the destinations.
    TestSupport::passWelcome();
    ASSERT_TRUE(road.start(TALLOWIN_HELPER_PROGRAM, TALLOWIN_MCP_RUNTIME_PROGRAM));
    road.startAgent();
    ASSERT_TRUE(hop("the agent's CLI starts in a pane", [&] { return road.paneUp(); }));
    ASSERT_TRUE(hop("the CLI connects to its tallowin server", [&] { return road.connected(); }))
        << road.mcpTrouble().constData();
    DiscussionView *lobby = road.openLobby();
    ASSERT_TRUE(lobby);
    ASSERT_TRUE(TestSupport::MessageRoadSetup::waitUntilListedOnline(lobby, road.agentId));
    lobby->composerModel().setText(QStringLiteral("@Critic sum up the launch"));
    QTest::keyClick(lobby->composer()->input(), Qt::Key_Return);
    ASSERT_TRUE(hop("the agent replies", [&] {
        const QList<QJsonObject> replies = road.events("agent.message", road.agentId);
        return std::any_of(replies.begin(), replies.end(), [](const QJsonObject &event) {
            return event.value("payload")["text"].toString().contains("sum up the launch");
        });
    })) << road.cli.received("claude").right(400).constData();
    ASSERT_FALSE(road.cliLogged("mcp-call", "failed")) << road.mcpTrouble().constData();
    ASSERT_TRUE(road.cliLogged("mcp-call", "tallowin_save_memory ok"));
    ASSERT_TRUE(road.cliLogged("mcp-call", "tallowin_create_artifact ok"));
    ASSERT_TRUE(road.cliLogged("mcp-call", "tallowin_record_decision ok"));

    // The fake names its note and its decision after the request.
    const QString note = QStringLiteral("Notes on: @Critic sum up the launch");
    const QString decision = QStringLiteral("Decided: @Critic sum up the launch");
    // The note and the page among the workspace's objects.
    road.app->openDashboard();
    QWidget *dashboard = road.app->dashboardIfOpen();
    ASSERT_TRUE(dashboard);
    road.app->router().select(AppDestination::Objects);
    ASSERT_TRUE(hop("the objects list the note", [&] { return showsText(dashboard, note); }));
    ASSERT_TRUE(
        hop("and the page", [&] { return showsText(dashboard, QStringLiteral("report.html")); }));
    TestSupport::MessageRoadSetup::shoot(dashboard, "records-objects.png");
    // The page with the files.
    road.app->router().select(AppDestination::Files);
    ASSERT_TRUE(hop("the files list the page",
                    [&] { return showsText(dashboard, QStringLiteral("report.html")); }));
    TestSupport::MessageRoadSetup::shoot(dashboard, "records-files.png");
    // The decision in the Lobby's decisions, opened from the conversation's lens.
    lobby->controller().panels().setOpenSheet(ScreenPanels::OrchestrationSheet::Decisions);
    DecisionsView *decisions = nullptr;
    ASSERT_TRUE(hop("the decisions open", [&] {
        decisions = lobby->findChild<DecisionsView *>();
        return decisions && decisions->isVisible();
    }));
    ASSERT_TRUE(
        hop("the decisions list the agent's", [&] { return showsText(decisions, decision); }));
    TestSupport::MessageRoadSetup::shoot(decisions, "records-decisions.png");
}

} // namespace records_road_test
