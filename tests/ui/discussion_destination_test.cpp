// The main window's discussion destination in the running program against the stand-in: the
// list beside the Lobby's conversation, a discussion created there and opened; and the Lobby's
// own conversation window, which has no detail pane to open objects in. With
// TALLOWIN_SCREENSHOT_DIR set it saves the window in both schemes.
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/workspace_realtime.h"
#include "discussion/discussion_list_controller.h"
#include "discussions.h"
#include "event_log.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "realtime/workspace_roster_store.h"
#include "roster.h"
#include "screenshots.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/chrome/ui_context.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/discussion_threads_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/message_row.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/kit/dashboard_router.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/first_run_gate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_destination_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

class DiscussionDestination : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.agents = {{{"id", "agt_claude"},
                                                        {"agent_id", "claude"},
                                                        {"display_name", "Claude"},
                                                        {"kind", "claude"},
                                                        {"created_at", "2026-03-01T12:00:00Z"}}},
                                            .welcome = Welcome::Ahead}));
        ASSERT_NO_FATAL_FAILURE(startProgram());
    }
};

TEST_F(DiscussionDestination, ShowsTheListAndOpensADiscussionCreatedThere)
{
    DashboardWindow *window = app->dashboardIfOpen();
    ASSERT_TRUE(window);
    window->resize(1180, 720);
    // Past the first-run pages, as a person who has looked around.
    app->context().defaults().setValue(FirstRunGate::welcomeSeenKey, true);
    app->finishSetupEnvironment()->setLookAroundDismissed();
    ASSERT_TRUE(waitUntil(
        [&] {
            auto *sidebar = window->findChild<TWDizuriSidebar *>();
            return sidebar && sidebar->isVisible();
        },
        60s));
    app->context().notificationHub().post(
        ShellNotification::selectDestination,
        ShellNotification::destinationPayload(QStringLiteral("discussion")));
    DiscussionThreadsView *list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        list = window->findChild<DiscussionThreadsView *>();
        return list && list->isVisible() && list->controller().model().hasLoaded();
    }));
    EXPECT_EQ(list->controller().model().workspaceId(), ws);
    ASSERT_TRUE(list->conversation());
    EXPECT_EQ(list->conversation()->controller().inputs().mode, DiscussionMode::workspace());
    ASSERT_TRUE(
        waitUntil([&] { return !app->context().realtime().roster().agents().isEmpty(); }, 30s));

    list->newDiscussionButton()->click();
    NewDiscussionSheet *sheet = list->sheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->coordinatorPicker()->currentData().toString(), "claude");
    QTest::keyClicks(sheet->nameField(), "Design");
    sheet->createButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !list->sheet(); }));
    ASSERT_EQ(list->controller().model().discussions().size(), 1);
    const Discussion design = list->controller().model().discussions().first();
    EXPECT_EQ(design.name, "Design");
    EXPECT_EQ(design.coordinatorAgentId, "claude");
    ASSERT_TRUE(list->conversation());
    EXPECT_EQ(list->conversation()->controller().inputs().mode,
              DiscussionMode::discussion(design.id));
    EXPECT_TRUE(list->row(design.id)->isSelected());

    // A settings change made in the conversation reloads the list beside it.
    const QString discussions = "/api/workspaces/" + ws + "/discussions";
    const int loads = cloud->countReceived("GET", discussions);
    const auto configChanged
        = list->conversation()->controller().services().onDiscussionConfigChanged;
    ASSERT_TRUE(configChanged.isInstalled());
    ASSERT_TRUE(TestSupport::runTask(configChanged()));
    EXPECT_EQ(cloud->countReceived("GET", discussions), loads + 1);
    // Rows open objects through the window's detail pane.
    const auto &openObject = list->conversation()->feedPane()->onOpenObject;
    ASSERT_TRUE(openObject);
    (*openObject)(QStringLiteral("obj_note"));
    EXPECT_TRUE(waitUntil([&] {
        return app->router().path()
            == QList<DashboardRoute> {DashboardRoute::objectDetail("obj_note")};
    })) << "an object the stand-in does not know opens as a pushed page";

    TestSupport::saveInBothSchemes(app->ui().theme(), "program-discussion-list",
                                   [window](ColorScheme) { return window->grab(); });
}

// A workspace of thousands of discussions, more than many pages of the list's reads: a load
// that fails says so and leaves no part of the list, and the Refresh that follows shows them.
TEST_F(DiscussionDestination, ThousandsOfDiscussionsShowInTheListOrItSaysTheLoadFailed)
{
    LocalCloud::CloudState &state = cloud->state();
    const QString at = state.timestamp();
    QStringList ids;
    for (int i = 0; i < 2500; ++i) {
        ids << state.newId(QStringLiteral("disc_"));
        state.area<LocalCloud::Discussions>().add(ws,
                                                  {{"id", ids.last()},
                                                   {"workspace_id", ws},
                                                   {"name", QStringLiteral("Topic %1").arg(i)},
                                                   {"created_at", at},
                                                   {"updated_at", at}});
    }
    const QString discussions = "/api/workspaces/" + ws + "/discussions";
    cloud->faults().add(LocalCloud::Fault::truncate().on("GET", discussions).nth(3).times(1000));
    DashboardWindow *window = app->dashboardIfOpen();
    ASSERT_TRUE(window);
    window->resize(1080, 720);
    app->context().defaults().setValue(FirstRunGate::welcomeSeenKey, true);
    app->finishSetupEnvironment()->setLookAroundDismissed();
    app->context().notificationHub().post(
        ShellNotification::selectDestination,
        ShellNotification::destinationPayload(QStringLiteral("discussion")));
    DiscussionThreadsView *list = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            list = window->findChild<DiscussionThreadsView *>();
            return list && list->isVisible() && list->loadFailure()->isVisible();
        },
        60s));
    EXPECT_EQ(list->loadFailureText()->text(), "Something went wrong. Try again.");
    EXPECT_EQ(list->rowCount(), 0);

    cloud->faults().clear();
    QTest::mouseClick(list->reloadButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return list->controller().model().hasLoaded(); }, 60s));
    EXPECT_FALSE(list->loadFailure()->isVisible());
    ASSERT_EQ(list->controller().model().discussions().size(), ids.size());
    EXPECT_EQ(list->controller().model().discussions().last().id, ids.last());
    ASSERT_TRUE(list->row(ids.first()));
    EXPECT_TRUE(list->row(ids.first())->isVisible());
    EXPECT_EQ(list->rowCount(), DiscussionThreadsView::rowsStep);
}

// The Lobby's window embeds its conversation with no reaction of its own to an applied
// dispatch template: applying one there still refreshes the roster, and nothing throws.
TEST_F(DiscussionDestination, TheLobbysConversationRefreshesTheRosterAfterATemplateIsApplied)
{
    CoordinationWindow *window = app->openLobby();
    ASSERT_TRUE(window);
    auto *lobby = qobject_cast<DiscussionView *>(window->destination());
    ASSERT_TRUE(lobby);
    ASSERT_TRUE(
        waitUntil([&] { return !app->context().realtime().roster().agents().isEmpty(); }, 30s));
    const QString agents = "/api/workspaces/" + ws + "/agents";
    const int reads = cloud->countReceived("GET", agents);
    EXPECT_NO_THROW(TestSupport::runTask(lobby->controller().panels().templateApplied()));
    EXPECT_GT(cloud->countReceived("GET", agents), reads) << "the roster was read again";
    window->close();
}

// The Lobby's window has no detail pane: its rows offer no object to open, so an object's title
// or link in a message stays plain text instead of calling nothing.
TEST_F(DiscussionDestination, TheLobbysRowsOfferNoObjectToOpen)
{
    CoordinationWindow *window = app->openLobby();
    ASSERT_TRUE(window);
    auto *lobby = qobject_cast<DiscussionView *>(window->destination());
    ASSERT_TRUE(lobby);
    const QString id = cloud->state()
                           .area<LocalCloud::EventLog>()
                           .injectAsAgent(cloud->state(), ws, "claude", "agent.message",
                                          "agent.message", {{"text", "See the note"}})
                           .value("id")
                           .toString();
    DiscussionMessageRow *row = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            row = lobby->feedPane()->feed()->row(id);
            return row != nullptr;
        },
        30s));
    EXPECT_FALSE(row->input().onOpenObject.has_value());
    window->close();
}

} // namespace

} // namespace discussion_destination_test
