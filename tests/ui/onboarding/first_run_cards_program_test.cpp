// The first-run cards in the running program against the stand-in, with the fake CLIs on the
// login shell's PATH: the first-deploy nudge at the dashboard's bottom-trailing corner for a
// person without a team, in a room of its own that covers nothing of any screen, and
// the first-conversation guide for one whose team is deployed, each answering real clicks. With
// TALLOWIN_SCREENSHOT_DIR set, saves the window with the nudge and with the guide at each step and
// with each blocker, in both schemes.
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "app/shell_toast_center.h"
#include "app/sources_models.h"
#include "discussion/conversation_services.h"
#include "foundation/settings/app_preferences.h"
#include "installers/sources/sources_view_model.h"
#include "program_test.h"
#include "replies.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "tallowin_kit/avatar_library.h"
#include "ui/agents/motion_cue_panel.h"
#include "ui/agents/motion_cues.h"
#include "ui/chrome/shell_toast_view.h"
#include "ui/chrome/ui_context.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/composer/composer_widget.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/discussion_thread_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/message_row.h"
#include "ui/kit/app_destination.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/banner.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/memory/decision_profile_invite.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/onboarding/first_run/first_run_cards.h"
#include "ui/onboarding/first_run/first_run_cards_overlay.h"
#include "ui/onboarding/first_run/first_run_overlays.h"
#include "ui/onboarding/first_run/models/first_conversation_guide_model.h"
#include "ui/onboarding/setup_wizard_view.h"
#include "ui/onboarding/welcome_view.h"
#include "ui/rooms/board/room_board_lane.h"
#include "ui/rooms/lobby/workspace_pending_deletion_banner.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/shell_setup_wizard.h"
#include "ui/shell/tallowin_app.h"
#include "ui/status/cloudflare_platform_banner.h"

#include "board_objects.h"
#include "event_log.h"
#include "fake_cli_folder.h"
#include "menu_clicks.h"
#include "recipe_records.h"
#include "screenshots.h"
#include "settled_layout.h"
#include "started_program.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

namespace first_run_cards_program_test {

namespace {

using namespace std::chrono_literals;
using namespace FirstConversationGuide;
using TestSupport::waitUntil;

QJsonObject agentRow(const QString &id, const QString &name, const QString &kind)
{
    return {{"id", "agt_" + id},
            {"agent_id", id},
            {"display_name", name},
            {"kind", kind},
            {"created_at", "2026-03-01T12:00:00Z"}};
}

class FirstRunCardsInTheProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            startCloud({.agents = {agentRow("ana", "Ana", "claude"), agentRow("cy", "Cy", "codex")},
                        .welcome = Welcome::PastWithTools}));
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        for (const QString &key :
             {AppPreferences::firstDeployNudgeSeenKey,
              AppPreferences::firstConversationGuideSeenKey, AppPreferences::firstRunReplayKey})
            stored.remove(key);
        stored.sync();
    }

    void TearDown() override
    {
        if (app)
            app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
        ProgramTest::TearDown();
    }

    // With Claude Code connected unless `connected` is false: a tool found is not setup done.
    void start(const std::optional<TestSupport::RecipeRecords> &recipes = std::nullopt,
               bool connected = true)
    {
        startProgram({.recipes = recipes,
                      .awaitWorkspace = true,
                      .lookAroundDismissed = true,
                      .size = QSize(1180, 800)});
        if (connected)
            ASSERT_NO_FATAL_FAILURE(connect(ClientID::Claude));
    }
    // The program with Alpha, Ana's team, bound to a room of its own (`room`), in a window of
    // `size` without motion, once the guide's card shows.
    void startWithAlphaInARoom(QString &room, QSize size)
    {
        room = cloud->state()
                   .area<LocalCloud::BoardObjects>()
                   .addWorkPackage(cloud->state(), ws, "Launch the beta")
                   .value("id")
                   .toString();
        TestSupport::RecipeRecords records;
        records.deployed = {DeployedTeam {
            .id = "alpha", .name = "Alpha", .leadAgentId = "ana", .agentIds = {"ana"}}};
        records.roomTeams = {{room, "alpha"}};
        start(records);
        window()->setProperty("reduceMotion", true);
        window()->resize(size);
        ASSERT_TRUE(waitUntil([&] { return cards().shownCard() == cards().guideCard(); }, 60s));
    }
    // Connects the tool as Settings → Connections does, its plan approved.
    void connect(ClientID client)
    {
        SourcesViewModel &sources = app->context().sourcesModels().current();
        ASSERT_TRUE(waitUntil([&] { return sources.workspaceId() == ws; }, 60s));
        ASSERT_TRUE(TestSupport::runTask(sources.connect(client), 60s));
        if (sources.pendingApproval())
            ASSERT_TRUE(TestSupport::runTask(sources.approvePending(false), 60s));
        ASSERT_TRUE(waitUntil(
            [&] { return anyInstalledToolConnected(app->context().sourcesModels().rows()); }, 60s))
            << sources.actionError(client).value_or(QString()).toStdString();
    }
    FirstRunCardsOverlay &cards() { return app->dashboardShell()->firstRunCards(); }
    // Ana answers in `room`.
    void replyIn(const QString &room)
    {
        LocalCloud::EventLog::NewEvent said;
        said.topic = said.type = QStringLiteral("agent.message");
        said.payload = QJsonObject {{"text", QStringLiteral("On it.")}};
        said.subjectObjectId = room;
        said.source = said.actorId = QStringLiteral("ana");
        cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), ws, said);
    }
    // Nothing the screen draws (the widgets with nothing shown inside them) lies under `card`.
    void expectNothingUnder(QWidget *card)
    {
        DashboardWindow *window = app->dashboardIfOpen();
        const QRect covered(card->mapTo(window, QPoint()), card->size());
        for (QWidget *part : window->detailStack()->findChildren<QWidget *>()) {
            if (!part->isVisible() || part->isAncestorOf(card))
                continue;
            const QList<QWidget *> inside = part->findChildren<QWidget *>();
            if (std::any_of(inside.cbegin(), inside.cend(),
                            [](const QWidget *child) { return child->isVisible(); }))
                continue;
            QRect shown(part->mapTo(window, QPoint()), part->size());
            for (QWidget *up = part->parentWidget(); up && up != window; up = up->parentWidget())
                shown &= QRect(up->mapTo(window, QPoint()), up->size());
            EXPECT_FALSE(shown.intersects(covered))
                << part->metaObject()->className() << " " << part->objectName().toStdString()
                << " under the card";
        }
    }
    template<typename T = QAbstractButton> T *part(QWidget *card, const QString &name)
    {
        return card->findChild<T *>(name);
    }
    void picture(const QString &name)
    {
        TestSupport::saveWindowInBothSchemes(app->ui().theme(), name, app->dashboardIfOpen(),
                                             [](const QWidget *) { return false; });
    }

    TestSupport::FakeCliFolder cli;
};

} // namespace

// Codex and the others are found but none is connected: setup is not done. No nudge says it is;
// the finish-setup card stays, and goes once a tool is connected, when the nudge comes.
TEST_F(FirstRunCardsInTheProgram, AToolFoundButNotConnectedLeavesSetupToFinish)
{
    ASSERT_NO_FATAL_FAILURE(start(std::nullopt, false));
    FinishSetupRowEnvironment &finish = app->dashboardShell()->finishSetup();
    ASSERT_TRUE(waitUntil([&] { return finish.context().visible; }, TestSupport::programBound));
    auto *row = app->dashboardIfOpen()->findChild<FinishSetupRow *>();
    ASSERT_TRUE(row);
    EXPECT_TRUE(waitUntil([&] { return row->isVisible(); }));
    waitUntil([] { return false; }, 400ms);
    EXPECT_NE(cards().shownCard(), cards().nudgeCard());
    EXPECT_FALSE(app->ui().firstRunOverlays().firstDeployVisible());

    ASSERT_NO_FATAL_FAILURE(connect(ClientID::Claude));
    EXPECT_TRUE(waitUntil([&] { return !finish.context().visible && !row->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return cards().shownCard() == cards().nudgeCard(); }, 60s));
    auto *body = cards().nudgeCard()->findChild<QLabel *>();
    ASSERT_TRUE(body);
}

// The nudge on every destination at the window's default size: each screen leaves the card its
// room, so nothing the screen shows (its text, its controls, a board's lanes) lies under it.
TEST_F(FirstRunCardsInTheProgram, TheNudgeTakesItsOwnRoomOnEveryDestination)
{
    start();
    DashboardWindow *window = app->dashboardIfOpen();
    window->resize(DashboardWindow::defaultSize);
    ASSERT_TRUE(waitUntil([&] { return cards().shownCard() == cards().nudgeCard(); }, 60s));
    for (const AppDestination destination : allAppDestinations()) {
        app->router().select(destination);
        waitUntil([] { return false; }, 400ms);
        QWidget *card = cards().nudgeCard();
        ASSERT_TRUE(card->isVisible()) << rawValue(destination).toStdString();
        SCOPED_TRACE(rawValue(destination).toStdString());
        expectNothingUnder(card);
    }
}

// Help → Mark This Moment with the nudge up, the window at its default size: the card stands
// clear of the "Marked." toast.
TEST_F(FirstRunCardsInTheProgram, TheNudgeStandsClearOfAToast)
{
    start();
    app->dashboardIfOpen()->resize(DashboardWindow::defaultSize);
    ASSERT_TRUE(waitUntil([&] { return cards().shownCard() == cards().nudgeCard(); }, 60s));
    auto *toast = app->dashboardIfOpen()->findChild<ShellToastView *>("shellToast");
    ASSERT_TRUE(toast);
    QMenuBar *bar = app->dashboardIfOpen()->menuBar();
    QAction *help = nullptr;
    for (QAction *action : bar->actions())
        if (action->text().remove(u'&') == QStringLiteral("Help"))
            help = action;
    ASSERT_TRUE(help && help->menu());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help).center());
    QAction *mark = nullptr;
    for (QAction *action : help->menu()->actions())
        if (action->text() == QStringLiteral("Mark This Moment"))
            mark = action;
    ASSERT_TRUE(TestSupport::clickMenuItem(help->menu(), mark));
    ASSERT_TRUE(waitUntil([&] { return toast->text().startsWith(QStringLiteral("Marked")); }));
    waitUntil([] { return false; }, 300ms);
    QWidget *window = app->dashboardIfOpen();
    const QRect bubble(toast->mapTo(window, toast->bubbleRect().topLeft()),
                       toast->bubbleRect().size());
    QWidget *nudge = cards().nudgeCard();
    const QRect card(nudge->mapTo(window, QPoint(0, 0)), nudge->size());
    EXPECT_FALSE(card.intersects(bubble))
        << "the card at " << card.y() << "-" << card.bottom() << ", the toast at " << bubble.y()
        << "-" << bubble.bottom();
    picture(QStringLiteral("first-deploy-nudge-and-toast"));
}

TEST_F(FirstRunCardsInTheProgram, TheNudgeSitsInTheTrailingCornerAndNotNowRetiresIt)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return cards().shownCard() == cards().nudgeCard(); }, 60s));
    EXPECT_TRUE(app->ui().firstRunOverlays().firstDeployVisible());
    EXPECT_FALSE(app->ui().firstRunOverlays().firstConversationVisible());
    waitUntil([] { return false; }, 400ms);
    // 24 from the detail area's trailing edge, 32 from its bottom.
    const QRect detail = app->dashboardIfOpen()->detailStack()->geometry();
    const QRect card = cards().nudgeCard()->geometry().translated(cards().pos());
    EXPECT_EQ(card.right(), detail.right() - FirstRunCardsOverlay::trailingInset);
    EXPECT_EQ(card.bottom(), detail.bottom() - FirstRunCardsOverlay::bottomInset);
    EXPECT_EQ(card.width(), FirstRunCardShell::cardWidth);
    auto *body = cards().nudgeCard()->findChild<QLabel *>();
    ASSERT_TRUE(body);
    picture("c-first-deploy-nudge");

    // With motion reduced it leaves at once.
    app->dashboardIfOpen()->setProperty("reduceMotion", true);
    QTest::mouseClick(part(cards().nudgeCard(), "firstDeploy.notNow"), Qt::LeftButton);
    EXPECT_TRUE(app->context().defaults().boolValue(AppPreferences::firstDeployNudgeSeenKey));
    EXPECT_FALSE(cards().isVisible());
    EXPECT_FALSE(app->ui().firstRunOverlays().firstDeployVisible());
}

// "Create your first team" makes the team and opens its page: what the nudge asked for is done,
// and it goes with its strip, so the page has the whole of the detail area again.
TEST_F(FirstRunCardsInTheProgram, CreatingTheFirstTeamTakesTheNudgeAndItsStripAway)
{
    start();
    DashboardWindow *window = app->dashboardIfOpen();
    window->resize(DashboardWindow::defaultSize);
    ASSERT_TRUE(waitUntil([&] { return cards().shownCard() == cards().nudgeCard(); }, 60s));
    ASSERT_GT(window->detailStack()->contentsMargins().bottom(), 0) << "the nudge takes a strip";
    window->setProperty("reduceMotion", true);
    QTest::mouseClick(part(cards().nudgeCard(), "firstDeploy.primary"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Team; }));
    EXPECT_TRUE(waitUntil([&] { return !cards().isVisible(); }));
    EXPECT_EQ(window->detailStack()->contentsMargins().bottom(), 0);
    EXPECT_FALSE(app->ui().firstRunOverlays().firstDeployVisible());
    EXPECT_TRUE(app->context().defaults().boolValue(AppPreferences::firstDeployNudgeSeenKey));
}

TEST_F(FirstRunCardsInTheProgram, TheNudgeStandsAboveTheLobbysComposer)
{
    const QString said = cloud->state()
                             .area<LocalCloud::EventLog>()
                             .injectAsAgent(cloud->state(), ws, "ana", "agent.message",
                                            "agent.message", {{"text", "The build is green."}})
                             .value("id")
                             .toString();
    start();
    ASSERT_TRUE(waitUntil([&] { return cards().shownCard() == cards().nudgeCard(); },
                          TestSupport::programBound));
    app->router().select(AppDestination::Work);
    app->context().rooms().nav.setSelection(RoomSelection::lobby());
    DashboardWindow *window = app->dashboardIfOpen();
    const auto shownPart = [&](const QString &name) -> QWidget * {
        for (QWidget *each : window->detailStack()->findChildren<QWidget *>(name)) {
            if (each->isVisible())
                return each;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return shownPart("composer") && shownPart("scopeLens.banner"); },
                          TestSupport::programBound));
    const auto inWindow = [&](const QWidget *widget) {
        return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    };
    const char *const kept[] {"composer", "composer.attach", "composer.send", "scopeLens.banner"};
    // The card placed again for the window's new size: clear of what it keeps clear and in the
    // detail area's trailing corner (the assertions below say which part it is not).
    const auto placed = [&] {
        const QRect card = inWindow(cards().nudgeCard());
        const QRect detail = inWindow(window->detailStack());
        return std::none_of(std::begin(kept), std::end(kept),
                            [&](const char *name) {
                                const QWidget *under = shownPart(name);
                                return !under || card.intersects(inWindow(under));
                            })
            && card.right() == detail.right() - FirstRunCardsOverlay::trailingInset
            && detail.contains(card);
    };
    for (const QSize size : {DashboardWindow::defaultSize, QSize(1440, 900)}) {
        window->resize(size);
        waitUntil([&] { return window->size() == size && placed(); }, 30s);
        const QRect card = inWindow(cards().nudgeCard());
        for (const char *name : kept) {
            QWidget *under = shownPart(name);
            ASSERT_TRUE(under) << name;
            EXPECT_FALSE(card.intersects(inWindow(under)))
                << name << " at " << size.width() << "x" << size.height();
        }
        // Still in the detail area's trailing corner, 24 from its edge.
        const QRect detail = inWindow(window->detailStack());
        EXPECT_EQ(card.right(), detail.right() - FirstRunCardsOverlay::trailingInset);
        EXPECT_TRUE(detail.contains(card));
    }
    picture("c-first-deploy-nudge-lobby");

    // A reply thread's composer takes the conversation's place; the card stands above it too.
    DiscussionView *lobby = nullptr;
    for (DiscussionView *each : window->detailStack()->findChildren<DiscussionView *>()) {
        if (each->isVisible())
            lobby = each;
    }
    ASSERT_TRUE(lobby);
    ASSERT_TRUE(waitUntil([&] { return lobby->feedPane()->feed()->row(said) != nullptr; },
                          TestSupport::programBound));
    DiscussionMessageRow *row = lobby->feedPane()->feed()->row(said);
    ASSERT_TRUE(row->input().onOpenThread);
    (*row->input().onOpenThread)();
    ASSERT_TRUE(waitUntil([&] { return lobby->threadPanel() && lobby->threadPanel()->isVisible(); },
                          TestSupport::programBound));
    QWidget *reply = lobby->threadPanel()->findChild<QWidget *>("composer");
    ASSERT_TRUE(reply);
    // Placed again over the thread's composer once it shows.
    waitUntil([&] { return !inWindow(cards().nudgeCard()).intersects(inWindow(reply)); }, 30s);
    EXPECT_FALSE(inWindow(cards().nudgeCard()).intersects(inWindow(reply)))
        << "the thread's composer";
}

// On the first Lobby visit the person's own message stays in sight: at the window's default size
// the card floating over the feed stands above the message the person just sent.
TEST_F(FirstRunCardsInTheProgram, TheNudgeLeavesThePersonsOwnLatestMessageInSight)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return cards().shownCard() == cards().nudgeCard(); }, 60s));
    DashboardWindow *window = app->dashboardIfOpen();
    window->resize(DashboardWindow::defaultSize);
    app->router().select(AppDestination::Work);
    app->context().rooms().nav.setSelection(RoomSelection::lobby());
    DiscussionView *lobby = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (DiscussionView *each : window->detailStack()->findChildren<DiscussionView *>()) {
                if (each->isVisible())
                    lobby = each;
            }
            return lobby != nullptr;
        },
        TestSupport::programBound));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ComposerTextEdit *input = lobby->composer()->input();
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QTest::keyClicks(input, "Hello team, what should we build first?");
    QTest::keyClick(input, Qt::Key_Return);
    const auto own = [&]() -> DiscussionMessageRow * {
        for (DiscussionMessageRow *row : lobby->findChildren<DiscussionMessageRow *>()) {
            if (row->isVisible() && row->input().message.role == DiscussionRole::Human)
                return row;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return own() != nullptr; }, TestSupport::programBound));
    // The row takes its place, then the card is placed again.
    waitUntil([] { return false; }, 400ms);
    const auto inWindow = [&](const QWidget *widget) {
        return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    };
    ASSERT_EQ(cards().shownCard(), cards().nudgeCard());
    EXPECT_FALSE(inWindow(cards().nudgeCard()).intersects(inWindow(own())))
        << "the card covers the person's message";
    EXPECT_FALSE(inWindow(cards().nudgeCard()).intersects(inWindow(input)));
    picture("h135c-lobby-card-clear-of-own-message");
}

TEST_F(FirstRunCardsInTheProgram, TheGuideLeadsADeployedTeamAndSendsASignedOutToolToSetup)
{
    cli.setScenario("codex", "auth = signed-out");
    TestSupport::RecipeRecords records;
    records.deployed = {DeployedTeam {
        .id = "alpha", .name = "Alpha", .leadAgentId = "ana", .agentIds = {"ana", "cy"}}};
    records.current = QStringLiteral("alpha");
    start(records);
    int setupAsked = 0;
    app->context().notificationHub().observe(ShellNotification::openSetup, app.get(),
                                             [&](const QVariant &) { ++setupAsked; });
    ASSERT_TRUE(waitUntil([&] { return cards().shownCard() == cards().guideCard(); }, 60s));
    EXPECT_TRUE(app->ui().firstRunOverlays().firstConversationVisible());
    FirstConversationGuideCard *card = cards().guideCard();
    EXPECT_EQ(part<QWidget>(card, "firstConversation.step.bringOnline")->accessibleDescription(),
              "current");
    EXPECT_EQ(part(card, "firstConversation.primary")->text(), "Bring them online");
    ASSERT_TRUE(waitUntil([&] { return part(card, "firstConversation.recover")->isVisible(); }));
    EXPECT_EQ(part(card, "firstConversation.recover")->text(), "Sign in");
    const auto labels = card->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel *label) {
        return label->text() == "Codex needs signing in before your team can answer.";
    }));
    waitUntil([] { return false; }, 400ms);
    picture("c-guide-bring-online-signed-out");

    QTest::mouseClick(part(card, "firstConversation.recover"), Qt::LeftButton);
    EXPECT_EQ(setupAsked, 1);

    // The card in each of its other states, as the guide sets them; the live readings no
    // longer reach it meanwhile.
    QObject::disconnect(&cards().guide(), nullptr, &cards(), nullptr);
    QObject::disconnect(&cards().nudge(), nullptr, &cards(), nullptr);
    card->setState(Step::BringOnline, std::nullopt);
    picture("c-guide-bring-online");
    card->setState(Step::SendMessage, std::nullopt);
    picture("c-guide-send-message");
    card->setState(Step::AwaitReply, std::nullopt);
    picture("c-guide-await-reply");
    card->setState(Step::SendMessage,
                   Blocker::launchFailed(QString("ana"),
                                         "Claude Code could not start: the folder it runs in is "
                                         "gone. Choose another folder in Settings and try again."));
    picture("c-guide-launch-failed");
    card->setState(Step::AwaitReply, Blocker::terminalNeedsAttention("ana"));
    picture("c-guide-console-waiting");
    card->setState(Step::BringOnline, Blocker::cliSignedOut("claude"));
    picture("c-guide-claude-signed-out");

    QTest::mouseClick(part(card, "firstConversation.dismiss"), Qt::LeftButton);
    EXPECT_TRUE(app->context().defaults().boolValue(AppPreferences::firstConversationGuideSeenKey));
    EXPECT_FALSE(cards().guide().cardVisible());
    EXPECT_FALSE(app->ui().firstRunOverlays().firstConversationVisible());
}

TEST_F(FirstRunCardsInTheProgram, OpenTheRoomTakesTheFirstMessageIntoTheTeamsRoom)
{
    // Ana runs on another computer that reports her now; her team has one room.
    auto &roster = cloud->state().area<LocalCloud::Roster>().workspaces[ws];
    roster.hosts.append({"host-1",
                         "s1",
                         "Studio",
                         "linux",
                         "tallowin",
                         {},
                         {"ana"},
                         QDateTime::currentDateTimeUtc().addSecs(5)});
    const QString room = cloud->state()
                             .area<LocalCloud::BoardObjects>()
                             .addWorkPackage(cloud->state(), ws, "Launch the beta")
                             .value("id")
                             .toString();
    TestSupport::RecipeRecords records;
    records.deployed = {
        DeployedTeam {.id = "alpha", .name = "Alpha", .leadAgentId = "ana", .agentIds = {"ana"}}};
    records.roomTeams = {{room, "alpha"}};
    start(records);
    ASSERT_TRUE(waitUntil(
        [&] {
            return cards().shownCard() == cards().guideCard()
                && cards().guide().displayedStep() == Step::SendMessage;
        },
        60s));
    FirstConversationGuideCard *card = cards().guideCard();
    EXPECT_EQ(part<QWidget>(card, "firstConversation.step.bringOnline")->accessibleDescription(),
              "done");
    auto *primary = part(card, "firstConversation.primary");
    ASSERT_EQ(primary->text(), "Open the room");
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(app->router().selection(), AppDestination::Work);
    EXPECT_EQ(app->context().rooms().nav.selection(), RoomSelection::room(room));
    // The room's conversation takes the message into its empty composer.
    const auto composerHolds = [&](const QString &text) {
        for (QPlainTextEdit *edit : app->dashboardIfOpen()->findChildren<QPlainTextEdit *>())
            if (edit->isVisible() && edit->toPlainText() == text)
                return true;
        for (QTextEdit *edit : app->dashboardIfOpen()->findChildren<QTextEdit *>())
            if (edit->isVisible() && edit->toPlainText() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(
        waitUntil([&] { return composerHolds(firstMessageText); }, TestSupport::programBound));
    EXPECT_TRUE(app->context().conversations().prefill.pending(ws).isEmpty());
}

namespace {

struct WindowSize
{
    const char *name;
    QSize size;
};

void PrintTo(const WindowSize &row, std::ostream *out)
{
    *out << row.name;
}

class GuidesInASmallWindow
    : public FirstRunCardsInTheProgram
    , public testing::WithParamInterface<WindowSize>
{
protected:
    // The team's room open in a window of the size, with the guide's card up.
    void openTheRoomWithTheGuide()
    {
        ASSERT_NO_FATAL_FAILURE(startWithAlphaInARoom(room, GetParam().size));
        DashboardWindow *window = app->dashboardIfOpen();
        app->router().select(AppDestination::Work);
        app->context().rooms().nav.setSelection(RoomSelection::room(room));
        ASSERT_TRUE(waitUntil([&] {
            auto *feed = window->detailStack()->findChild<DiscussionFeedView *>();
            return feed && feed->isVisible();
        }));
        ASSERT_TRUE(TestSupport::waitForSettledLayout(window));
    }

    void replyInTheRoom() { replyIn(room); }

    QString room;

    // Each part the screen keeps has its height; nothing the card lies over is a control or text.
    void expectTheScreenKeepsItsRoom(QWidget *card)
    {
        DashboardWindow *window = app->dashboardIfOpen();
        const int line = QFontMetrics(kitFont(Tokens::typeBody)).lineSpacing();
        int feeds = 0;
        for (DiscussionFeedView *feed :
             window->detailStack()->findChildren<DiscussionFeedView *>()) {
            if (!feed->isVisible())
                continue;
            ++feeds;
            EXPECT_GE(feed->viewport()->height(), DiscussionFeedView::keptLines * line)
                << "the messages keep " << feed->viewport()->height() << " px";
        }
        EXPECT_EQ(feeds, 1);
        for (RoomBoardLaneView *lane : window->detailStack()->findChildren<RoomBoardLaneView *>())
            if (lane->isVisible())
                EXPECT_GE(lane->height(), RoomBoardLaneView::keptHeight)
                    << lane->objectName().toStdString();
        expectNothingUnder(card);
    }
};

} // namespace

// In a small window a team's room keeps five lines of its messages and a card of each lane with
// the guide's card up: the card goes compact, its title and its buttons, and covers nothing of the
// room; the decision-profile invite after the first reply keeps the room as well.
TEST_P(GuidesInASmallWindow, ARoomKeepsItsMessagesAndLanesInSight)
{
    ASSERT_NO_FATAL_FAILURE(openTheRoomWithTheGuide());
    FirstConversationGuideCard *guide = cards().guideCard();
    EXPECT_TRUE(guide->isCompact());
    EXPECT_TRUE(part(guide, "firstConversation.primary")->isVisible());
    ASSERT_NO_FATAL_FAILURE(expectTheScreenKeepsItsRoom(guide));
    picture(QStringLiteral("c-guide-in-a-room-") + GetParam().name);

    // The guide put away and the first reply in, the invite comes.
    QTest::mouseClick(part(guide, "firstConversation.dismiss"), Qt::LeftButton);
    replyInTheRoom();
    auto *invite = app->dashboardIfOpen()->findChild<DecisionProfileInviteOverlay *>();
    ASSERT_TRUE(invite);
    ASSERT_TRUE(waitUntil([&] { return invite->isVisible(); }, TestSupport::programBound));
    ASSERT_TRUE(TestSupport::waitForSettledLayout(app->dashboardIfOpen()));
    EXPECT_TRUE(invite->card()->primaryButton()->isVisible());
    ASSERT_NO_FATAL_FAILURE(expectTheScreenKeepsItsRoom(invite->card()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, GuidesInASmallWindow,
                         testing::Values(WindowSize {"W1024x768", QSize(1024, 768)},
                                         WindowSize {"W1080x720", QSize(1080, 720)}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// What a person presses in the window (buttons, fields, pop-up lists, a list's rows, links: the
// kit's own list of them) that lies under `covered` (in the window's coordinates) as shown,
// leaving out `overlay` and what is inside it.
QStringList pressedUnder(QWidget *window, const QRect &covered, const QWidget *overlay)
{
    QStringList under;
    for (const KeepClear::Pressed &pressed : KeepClear::pressedIn(window, window, overlay))
        if (pressed.rect.intersects(covered))
            under << QStringLiteral("%1 %2").arg(
                QLatin1String(pressed.widget->metaObject()->className()),
                pressed.widget->objectName());
    return under;
}

// What a coding tool that ends at start leaves in a toast: a sentence and its last screen.
const QString aToolsLastScreen = QStringLiteral(
    "Clauder couldn\u2019t start. Its coding tool ended while starting (code 1). Its last "
    "screen: \u201cUnable to connect to Anthropic services \u00b7 Failed to connect to "
    "api.anthropic.com: ENOTFOUND \u00b7 Check your internet connection and network settings "
    "\u00b7 Claude Code might not be available in your country. Check supported countries at "
    "\u00b7 https://anthropic.com/supported-countries\u201d. Fix what it says, then wake the "
    "agent again.");

class OverlaysInASmallWindow
    : public FirstRunCardsInTheProgram
    , public testing::WithParamInterface<WindowSize>
{
protected:
    DashboardWindow *window() { return app->dashboardIfOpen(); }
    QRect inWindow(const QWidget *part) { return {part->mapTo(window(), QPoint()), part->size()}; }
    // The toast of a team deployed, and its agent's intro card.
    void tellOfTheDeploy(const QString &toast
                         = QStringLiteral("Deployed \u201cAlpha\u201d: 1 of 1 agents started."))
    {
        app->context().shell().toasts.show(toast);
        TWMotionCue cue;
        cue.source = {TWMotionSource::Kind::Video, TallowinKit::waveAssetName(0)};
        cue.name = QStringLiteral("Ana");
        cue.chips = {QStringLiteral("Lead"), QStringLiteral("Claude Code")};
        cue.detail = QStringLiteral("Keeps the team on its objective.");
        // Shown for as long as the test looks at it.
        cue.loop = TWClipLoop::forever();
        app->ui().motionCues().show(cue);
        // Where there is room for it, it shows; where there is none it waits.
        ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
    }
    // The program with Alpha, Ana's team, bound to a room of its own (`room`), at the size
    // asked for and without motion, once the guide shows.
    void startWithTheTeamInARoom(QString &room) { startWithAlphaInARoom(room, GetParam().size); }
    // The same, showing the room under the banner of a workspace scheduled for deletion along
    // the window's top and a deploy's banner over the room, once laid out.
    void startInARoomUnderBothBanners(QString &room)
    {
        cloud->state().workspace(ws)->pendingDeleteAt
            = LocalCloud::wireTimestamp(QDateTime::currentDateTimeUtc().addDays(3));
        ASSERT_NO_FATAL_FAILURE(startWithTheTeamInARoom(room));
        app->router().select(AppDestination::Work);
        app->context().rooms().nav.setSelection(RoomSelection::room(room));
        ASSERT_TRUE(
            waitUntil([&] { return app->dashboardShell()->pendingDeletionBanner().isVisible(); },
                      TestSupport::programBound));
        app->context().rooms().workPackages()->setError(
            QStringLiteral("Deployed \u201cAlpha\u201d into this room: 1 of 1 agents started."));
        ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
    }
    QList<TWMotionCueCard *> cueCards()
    {
        QList<TWMotionCueCard *> shown;
        for (TWMotionCueCard *card : window()->findChildren<TWMotionCueCard *>())
            if (card->isVisible())
                shown << card;
        return shown;
    }
    // Nothing the program lays over the screen (from the shell's own list) lies over what a
    // person presses, nor over `kept`; the toast shows, in a place of its own: nothing of the
    // screen lies under it, whatever the screen has at its foot.
    void expectTheOverlaysCoverNothing(const QRect &kept = {})
    {
        auto *toast = window()->findChild<ShellToastView *>("shellToast");
        ASSERT_TRUE(toast);
        EXPECT_FALSE(toast->bubbleRect().isEmpty());
        if (auto *bubble = toast->findChild<QWidget *>("shellToast.bubble"))
            expectNothingUnder(bubble);
        int shown = 0;
        for (QWidget *overlay : app->dashboardShell()->overlays()) {
            if (!overlay->isVisible())
                continue;
            ++shown;
            // The ring's place is round what it points at.
            if (overlay->objectName() == QStringLiteral("attentionCue.ring"))
                continue;
            const QString name = QLatin1String(overlay->metaObject()->className())
                + QLatin1Char(' ') + overlay->objectName();
            EXPECT_EQ(pressedUnder(window(), inWindow(overlay), overlay).join(QStringLiteral(", ")),
                      QString())
                << "under " << name.toStdString();
            if (!overlay->inherits("AttentionCueArrow"))
                EXPECT_FALSE(inWindow(overlay).intersects(kept))
                    << name.toStdString() << " over what the coach mark points at";
        }
        EXPECT_GE(shown, 2) << "the toast and the guide";
    }
    // Each conversation shown keeps five lines of its messages, and each board lane its card.
    void expectTheMessagesKeepTheirLines()
    {
        const int line = QFontMetrics(kitFont(Tokens::typeBody)).lineSpacing();
        for (DiscussionFeedView *feed :
             window()->detailStack()->findChildren<DiscussionFeedView *>())
            if (feed->isVisible())
                EXPECT_GE(feed->viewport()->height(), DiscussionFeedView::keptLines * line)
                    << "the messages keep " << feed->viewport()->height() << " px";
        for (RoomBoardLaneView *lane : window()->detailStack()->findChildren<RoomBoardLaneView *>())
            if (lane->isVisible())
                EXPECT_GE(lane->height(), RoomBoardLaneView::keptHeight)
                    << lane->objectName().toStdString();
    }
};

} // namespace

// A team deployed while there is no room: on the Rooms page the toast and the agent's intro card
// leave "New room" and the coach mark's ring round it uncovered, and in the Lobby the toast
// lies over none of the feed's filters or its search.
TEST_P(OverlaysInASmallWindow, ATeamDeployedWithNoRoomLeavesNewRoomAndTheFeedsToolsUncovered)
{
    TestSupport::RecipeRecords records;
    records.deployed = {
        DeployedTeam {.id = "alpha", .name = "Alpha", .leadAgentId = "ana", .agentIds = {"ana"}}};
    start(records);
    window()->setProperty("reduceMotion", true);
    window()->resize(GetParam().size);
    ASSERT_TRUE(waitUntil([&] { return cards().shownCard() == cards().guideCard(); }, 60s));

    app->router().select(AppDestination::Work);
    app->context().rooms().nav.setSelection(RoomSelection::lobby());
    const auto shownPart = [&](const QString &name) -> QWidget * {
        for (QWidget *each : window()->detailStack()->findChildren<QWidget *>(name))
            if (each->isVisible())
                return each;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return shownPart("composer"); }, TestSupport::programBound));
    // The person's own message stands high in the short feed, as it is kept in sight.
    auto *typing = shownPart("composer")->findChild<ComposerTextEdit *>();
    ASSERT_TRUE(typing);
    typing->setFocus();
    QTest::keyClicks(typing, QStringLiteral("Plan: the first item, then the release notes"));
    QTest::keyClick(typing, Qt::Key_Return);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (DiscussionMessageRow *row :
                 window()->detailStack()->findChildren<DiscussionMessageRow *>())
                if (row->isVisible())
                    return true;
            return false;
        },
        TestSupport::programBound));
    ASSERT_NO_FATAL_FAILURE(tellOfTheDeploy());
    ASSERT_NO_FATAL_FAILURE(expectTheOverlaysCoverNothing());
    picture(QStringLiteral("overlays-deploy-lobby-") + GetParam().name);

    // The coach marks armed again, as a new person has them.
    app->context().defaults().remove(AppPreferences::attentionCuesPlayedKey);
    app->context().rooms().nav.setSelection(RoomSelection::allRooms());
    QWidget *ring = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            ring = window()->findChild<QWidget *>("attentionCue.ring");
            return ring && ring->isVisible();
        },
        TestSupport::programBound));
    QAbstractButton *newRoom = nullptr;
    for (QAbstractButton *each : window()->findChildren<QAbstractButton *>("nav.newRoom"))
        if (each->isVisible())
            newRoom = each;
    ASSERT_TRUE(newRoom);
    ASSERT_NO_FATAL_FAILURE(tellOfTheDeploy());
    EXPECT_TRUE(inWindow(ring).contains(inWindow(newRoom)));
    ASSERT_NO_FATAL_FAILURE(expectTheOverlaysCoverNothing(inWindow(ring)));
    picture(QStringLiteral("overlays-deploy-rooms-") + GetParam().name);
}

// With a team in its room, each screen a person opens from the sidebar with the toast, the
// agent's intro card and the guide laid over it: a room keeps five lines of its messages and
// nothing the shell lays over any screen covers what a person presses there.
TEST_P(OverlaysInASmallWindow, EveryOverlayLeavesEveryScreenWhatAPersonPresses)
{
    QString room;
    ASSERT_NO_FATAL_FAILURE(startWithTheTeamInARoom(room));
    struct Screen
    {
        const char *name;
        std::function<void()> open;
    };
    const Screen screens[] = {
        {"lobby",
         [&] {
             app->router().select(AppDestination::Work);
             app->context().rooms().nav.setSelection(RoomSelection::lobby());
         }},
        {"room",
         [&] {
             app->router().select(AppDestination::Work);
             app->context().rooms().nav.setSelection(RoomSelection::room(room));
         }},
        {"rooms",
         [&] {
             app->router().select(AppDestination::Work);
             app->context().rooms().nav.setSelection(RoomSelection::allRooms());
         }},
        {"teams", [&] { app->router().select(AppDestination::Team); }},
        {"journal", [&] { app->router().select(AppDestination::Journal); }},
        {"files", [&] { app->router().select(AppDestination::Files); }},
    };
    for (const Screen &screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.open();
        ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
        ASSERT_NO_FATAL_FAILURE(tellOfTheDeploy());
        expectTheOverlaysCoverNothing();
        expectTheMessagesKeepTheirLines();
        picture(QStringLiteral("overlays-") + QLatin1String(screen.name) + QLatin1Char('-')
                + GetParam().name);
    }
}

// A toast as long as a coding tool's last screen, in a room with the banner of a workspace
// scheduled for deletion and a deploy's banner over it, then over Teams and Files: its strip takes
// no more than the room spares (the room keeps five lines of its messages and a card of each lane,
// the guide giving way), it shows the lines that fit, the last elided, and it covers nothing.
TEST_P(OverlaysInASmallWindow, ALongToastTakesNoMoreThanTheScreenSpares)
{
    QString room;
    ASSERT_NO_FATAL_FAILURE(startInARoomUnderBothBanners(room));
    // The first toast of the run: it shows at once, for as long as the screens below take.
    ASSERT_NO_FATAL_FAILURE(tellOfTheDeploy(aToolsLastScreen));
    auto *toast = window()->findChild<ShellToastView *>("shellToast");
    ASSERT_TRUE(toast);
    ASSERT_EQ(toast->text(), aToolsLastScreen);
    expectTheOverlaysCoverNothing();
    expectTheMessagesKeepTheirLines();
    const int line = QFontMetrics(kitFont({14, QFont::Normal})).lineSpacing();
    EXPECT_GE(toast->bubbleRect().height(), line) << "a line of it shows at least";
    picture(QStringLiteral("overlays-long-toast-room-") + GetParam().name);

    const struct
    {
        const char *name;
        AppDestination destination;
    } screens[] = {{"teams", AppDestination::Team}, {"files", AppDestination::Files}};
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.name);
        app->router().select(screen.destination);
        ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
        ASSERT_EQ(toast->text(), aToolsLastScreen);
        expectTheOverlaysCoverNothing();
        picture(QStringLiteral("overlays-long-toast-") + QLatin1String(screen.name)
                + QLatin1Char('-') + GetParam().name);
    }
}

namespace {

// How each banner the window lays beside its screens comes up over a room, and goes; none for one
// that never lies over a room. A banner the window marks with no row here fails the table.
struct BannerRow
{
    const char *name;
    // Brings it up (an empty one: it is up all along the test).
    std::function<void(QWidget *banner)> show;
    std::function<void(QWidget *banner)> hide;
    bool overARoom = true;
};

// Up as its owner puts it up, with its owner's texts.
void showTheBanner(QWidget *banner, const QString &title, const QString &message)
{
    auto *strip = static_cast<TWBanner *>(banner);
    strip->titleText()->setText(title);
    strip->messageText()->setText(message);
    strip->setShown(true);
}

} // namespace

// In a room with a deploy's banner over it, the shell's banner of a workspace scheduled for
// deletion along the top, the toast, an agent's intro card and the guide, then the decision
// profile's invite: the room keeps five lines of its messages (the cards compact, the banners
// compact, and where even that leaves less, the cards give way until the room is there) and
// nothing laid over or beside the room covers what a person presses. Then each banner the window
// marks (the code's own list) is brought up in turn beside the room's, with the same holding.
TEST_P(OverlaysInASmallWindow, TheBannersLeaveARoomWhatAPersonPresses)
{
    QString room;
    ASSERT_NO_FATAL_FAILURE(startInARoomUnderBothBanners(room));
    WorkspacePendingDeletionBanner &deletion = app->dashboardShell()->pendingDeletionBanner();
    ASSERT_NO_FATAL_FAILURE(tellOfTheDeploy());
    expectTheOverlaysCoverNothing();
    expectTheMessagesKeepTheirLines();
    picture(QStringLiteral("overlays-banners-room-") + GetParam().name);

    // The guide put away (where it gave way, from the card as it comes back elsewhere) and Ana's
    // first reply in, the decision-profile invite comes under the same banners.
    if (cards().guideCard()->isVisible())
        QTest::mouseClick(part(cards().guideCard(), "firstConversation.dismiss"), Qt::LeftButton);
    else
        cards().guide().dismiss();
    replyIn(room);
    DecisionProfileInviteOverlay &invite = app->dashboardShell()->decisionInvite();
    ASSERT_TRUE(waitUntil([&] { return invite.shouldShow(); }, TestSupport::programBound));
    ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
    ASSERT_NO_FATAL_FAILURE(tellOfTheDeploy());
    expectTheOverlaysCoverNothing();
    expectTheMessagesKeepTheirLines();
    picture(QStringLiteral("overlays-banners-invite-room-") + GetParam().name);

    const BannerRow rows[] = {
        {"workspace.pendingDeletion.banner",
         {},
         [&](QWidget *) { QTest::mouseClick(deletion.hideButton(), Qt::LeftButton); }},
        {"platformStatus.banner",
         [](QWidget *banner) {
             const BannerStyle major = BannerStyle::of(PlatformSeverity::Major);
             showTheBanner(banner, major.title, major.subtitle);
         },
         [](QWidget *banner) { static_cast<TWBanner *>(banner)->setShown(false); }},
        {"settingsStorage.banner",
         [](QWidget *banner) {
             showTheBanner(banner, QStringLiteral("Settings can\u2019t be saved"),
                           QStringLiteral("The settings folder is read-only. Changes you make "
                                          "now last until you quit."));
         },
         [](QWidget *banner) { static_cast<TWBanner *>(banner)->setShown(false); }},
        {"room.errorBanner", {}, {}},
        // Over the Rooms page, never over a room.
        {"rooms.errorBanner", {}, {}, false},
    };
    const QList<QWidget *> laid = app->dashboardShell()->overlays();
    const QList<QWidget *> banners = KeepClear::banners(window());
    EXPECT_GE(banners.size(), 4);
    for (QWidget *banner : banners) {
        SCOPED_TRACE(banner->objectName().toStdString());
        EXPECT_TRUE(laid.contains(banner)) << "a banner the shell does not list";
        const auto row = std::find_if(std::begin(rows), std::end(rows), [&](const BannerRow &each) {
            return banner->objectName() == QLatin1String(each.name);
        });
        ASSERT_NE(row, std::end(rows)) << "a banner with no row in the table";
        if (!row->overARoom)
            continue;
        if (row->show)
            row->show(banner);
        ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }, TestSupport::programBound));
        ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
        ASSERT_NO_FATAL_FAILURE(tellOfTheDeploy());
        expectTheOverlaysCoverNothing();
        expectTheMessagesKeepTheirLines();
        if (row->hide) {
            row->hide(banner);
            ASSERT_TRUE(waitUntil([&] { return !banner->isVisible(); }, TestSupport::programBound));
        }
    }

    // With the room's own banner alone beside it the room keeps its lines, and once the person
    // dismisses that banner the invite has its room at either size.
    ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
    ASSERT_NO_FATAL_FAILURE(tellOfTheDeploy());
    expectTheOverlaysCoverNothing();
    expectTheMessagesKeepTheirLines();
    picture(QStringLiteral("overlays-room-banner-invite-") + GetParam().name);
    QWidget *deploy = nullptr;
    for (QWidget *banner : banners)
        if (banner->objectName() == QStringLiteral("room.errorBanner") && banner->isVisible())
            deploy = banner;
    ASSERT_TRUE(deploy);
    QTest::mouseClick(part(deploy, "room.errorDismiss"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !deploy->isVisible(); }, TestSupport::programBound));
    ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
    EXPECT_TRUE(waitUntil([&] { return invite.isVisible(); }, TestSupport::programBound));
    ASSERT_NO_FATAL_FAILURE(tellOfTheDeploy());
    expectTheOverlaysCoverNothing();
    expectTheMessagesKeepTheirLines();
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverlaysInASmallWindow,
                         testing::Values(WindowSize {"W1024x768", QSize(1024, 768)},
                                         WindowSize {"W1080x720", QSize(1080, 720)}),
                         [](const auto &info) { return std::string(info.param.name); });

// A new user whose coding tools are found but none connected, at the welcome.
class WelcomeWithToolsFound : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::Ahead}));
        // The login shell finds the fake tools on the test's PATH.
        TestSupport::setTestEnv("SHELL", "/bin/bash");
    }

    TestSupport::FakeCliFolder cli;
};

TEST_F(WelcomeWithToolsFound, SetUpYourAgentsOpensTheWizardWhileNoToolIsConnected)
{
    ASSERT_NO_FATAL_FAILURE(startProgram({.size = QSize(1180, 800)}));
    WelcomeView *welcome = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            welcome = app->dashboardIfOpen()->findChild<WelcomeView *>();
            return welcome && welcome->isVisible();
        },
        60s));
    ASSERT_TRUE(
        waitUntil([&] { return app->context().terminals().cliReadiness.hasProbed(); }, 60s));
    ASSERT_TRUE(hasUsableCodingTool(app->context().terminals().cliReadiness.readiness()));
    ShellSetupWizard &wizard = app->dashboardShell()->setupWizard();
    EXPECT_FALSE(wizard.presented());

    QTest::mouseClick(welcome->primaryButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return wizard.presented(); }));
    EXPECT_FALSE(app->ui().firstRunOverlays().firstDeployVisible());
    // Put away for later, setup is still to finish: the reminder says so.
    auto *sheet = qobject_cast<SetupWizardView *>(wizard.sheet());
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->laterButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return app->dashboardShell()->finishSetup().context().visible; }));
}

} // namespace first_run_cards_program_test
