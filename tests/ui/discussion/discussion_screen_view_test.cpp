// The conversation screen's view against the local stand-in: the staffing pill and its popover,
// the scope banner with the orchestration sheets it offers in each scope, and what applying a
// dispatch template runs.
#include "agents/live_state/agent_thinking_registry.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_view_model.h"
#include "discussion/first_message_milestone.h"
#include "discussion/orchestration_service.h"
#include "discussion/transcript_cache.h"
#include "discussion_doubles.h"
#include "event_log.h"
#include "feed_test_support.h"
#include "motion_checks.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "screen_world.h"
#include "steps_store_double.h"
#include "task_runner.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/discussion/orchestration_sheets.h"
#include "ui/discussion/recipe_run_pill.h"
#include "ui/discussion/room_pulse_chip.h"
#include "ui/discussion/scope_views.h"
#include "ui/discussion/staffing_views.h"
#include "ui/discussion/waiting_questions_pill.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/theme.h"

#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_screen_view_test {

using LocalCloud::EventLog;
using TestSupport::waitUntil;
using Sheet = ScreenPanels::OrchestrationSheet;

namespace {

// The payload of a message that asks for staffing. The id comes back in the answer as "plan_id",
// which is how a test matches an answer to its plan. Both rows and the asking agent are fixed;
// only the id and board differ between plans.
QJsonObject staffingPlan(const QString &id, const QString &board)
{
    const QJsonArray rows {
        QJsonObject {{"key", "api"}, {"work_type", "API"}, {"recipe_id", "backend-dev"}},
        QJsonObject {{"key", "ui"}, {"work_type", "Screens"}, {"recipe_id", "frontend-dev"}}};
    return {
        {"text", "Who should own the work?"},
        {"staffing_plan",
         QJsonObject {{"id", id}, {"board_scope", board}, {"agent_id", "alpha"}, {"rows", rows}}}};
}

class ScreenOverlays
    : public testing::Test
    , public TestSupport::ScreenWorld
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        service = std::make_unique<DiscussionService>(*client);
        orchestration = std::make_unique<OrchestrationService>(*client);
        // The same agents go to two places: the list the conversation model copies from, and the
        // roster store handed to the widgets. A test that changes only the first, as the template
        // test does, leaves the second as it was.
        roster.roster = {rosterAgent("alpha", "Alpha", "online")};
        rosterStore.setAgents(roster.roster);
    }

    // Builds the model, then the controller that owns it, then the page that owns the controller.
    // Tests reach the inner parts through the page.
    std::unique_ptr<DiscussionView> view(DiscussionScreenInputs inputs = {})
    {
        ConversationContext context {clock,       clock,     roster,    wake,
                                     transcripts, milestone, neighbours};
        auto model = std::make_unique<DiscussionViewModel>(*service, context, ws, SendScope {},
                                                           QStringLiteral("dev-user"));
        DiscussionScreenServices services = screenServices();
        // Records how many roster refreshes had happened when the hook ran. An entry of 0
        // therefore proves that the hook came before the first refresh. It ends without
        // suspending, so the caller continues at once.
        services.onDiscussionConfigChanged = [this]() -> QCoro::Task<> {
            configChanges.append(rosterRefreshes);
            co_return;
        };
        auto controller = std::make_unique<DiscussionScreenController>(services, std::move(model),
                                                                       std::move(inputs));
        // One shared set of composer parts serves both the conversation's own composer and the one
        // in the thread panel.
        const ComposerViewModel::Shared composer = composerShared();
        const DiscussionViewServices viewServices {
            feedServices(world.rows, world.typing, *service),
            composer,
            composerWidgetServices(),
            rosterStore,
            shimmer,
            {threadServices(*service, wake, roster),
             {world.rows, thinking, pauses, world.typing.working, agentWakes, attention, drafts,
              composer, composerWidgetServices(), clock}},
            *orchestration};
        auto page = std::make_unique<DiscussionView>(viewServices, std::move(controller));
        // A fixed size gives the geometry checks the same layout to measure on each run.
        page->resize(760, 640);
        return page;
    }

    // True once the phase is Ready. It says nothing of widgets, so tests that need a pill or the
    // feed wait for those as well.
    static bool loaded(DiscussionView &page)
    {
        return page.controller().model().phase().kind == DiscussionViewModel::Phase::Kind::Ready;
    }

    QList<QJsonObject> staffingAnswers()
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : cloud->state().area<EventLog>().events(ws)) {
            const QJsonObject payload = event.value("payload").toObject();
            if (payload.contains("staffing_answer"))
                found.append(payload.value("staffing_answer").toObject());
        }
        return found;
    }

    feed_test_support::FeedWorld world;
    std::unique_ptr<DiscussionService> service;
    std::unique_ptr<OrchestrationService> orchestration;
    RosterListDouble roster;
    WakeDouble wake;
    // Must stand before the store: members are initialised in the order of their declaration, and
    // the store's initialiser asks this one for its collaborators.
    TestSupport::QuietRosterParts rosterStoreParts {clock};
    WorkspaceRosterStore rosterStore {clock, clock, rosterStoreParts.collaborators()};
    ShimmerClock shimmer {clock};
    // One entry for each run of the configuration hook, holding the refresh count at that moment.
    QList<int> configChanges;
};

TEST_F(ScreenOverlays, AWaitingStaffingPlanHasItsOwnPillUntilItIsAnswered)
{
    // The plan is in the log before the view exists, so the first page already brings it.
    cloud->state().area<EventLog>().injectAsAgent(cloud->state(), ws, "alpha", "agent.message",
                                                  "agent.message", staffingPlan("plan_1", "wp_1"));
    std::unique_ptr<DiscussionView> page = view();
    page->show();
    ASSERT_TRUE(waitUntil([&] { return loaded(*page) && page->staffingPill()->isVisible(); }));
    // The accessor's type does not offer title(), so the pill is cast to its own class.
    auto *pill = static_cast<WaitingQuestionsPill *>(page->staffingPill());
    EXPECT_EQ(pill->title(), "Staffing plan waiting");
    EXPECT_EQ(pill->accessibleName(), "1 staffing plan waiting");
    EXPECT_FALSE(page->questionsPill()->isVisible()) << "no question waits";
    // Both stand at the feed's trailing edge.
    const QWidget *viewport = page->feedPane()->feed()->viewport();
    // The widget is wider than the drawn pill by the glow around it. Taking the inset off gives
    // the drawn right edge, which must lie 16 px inside the viewport's right edge, measured in the
    // page's coordinates.
    EXPECT_EQ(pill->x() + pill->width() - WaitingQuestionsPill::glowInset,
              viewport->mapTo(page.get(), QPoint(viewport->width(), 0)).x() - 16)
        << "in line with the jump button";

    QTest::mouseClick(pill, Qt::LeftButton);
    ASSERT_TRUE(page->staffingPopover());
    EXPECT_TRUE(page->controller().decisions().staffingRequested());
    ASSERT_EQ(page->staffingPopover()->cards().size(), 1);
    // Confirming the card sends the answer, which is looked for in the log first and then in the
    // page: the pill hides, the request is cleared and the popover closes.
    page->staffingPopover()->cards().first()->confirm();
    ASSERT_TRUE(waitUntil([&] { return staffingAnswers().size() == 1; }));
    EXPECT_EQ(staffingAnswers().first().value("plan_id").toString(), "plan_1");
    // Hidden at once, before the next poll brings the answer back.
    ASSERT_TRUE(waitUntil([&] { return !page->staffingPill()->isVisible(); }));
    EXPECT_FALSE(page->controller().decisions().staffingRequested());
    // Waited for, because the popover need not be gone at the moment the pill hides.
    EXPECT_TRUE(waitUntil([&] { return page->staffingPopover() == nullptr; }));

    // Two plans read in the plural.
    for (const QString id : {"plan_2", "plan_3"})
        cloud->state().area<EventLog>().injectAsAgent(cloud->state(), ws, "alpha", "agent.message",
                                                      "agent.message",
                                                      staffingPlan(id, "wp_" + id));
    // Loads again by hand to bring in the two new plans. The first one is answered and no longer
    // counts, so the total is 2 and not 3.
    page->controller().model().load();
    ASSERT_TRUE(waitUntil([&] { return page->staffingPill()->isVisible(); }));
    // The pointer from the first half is used again: the pill was hidden and shown, not replaced.
    EXPECT_EQ(pill->title(), "Staffing plans waiting");
    EXPECT_EQ(pill->accessibleName(), "2 staffing plans waiting");
    page->controller().leave();
}

// The banner and its decisions button are there in every scope, while the template button and
// sheet belong to a discussion alone. The row dm_alpha has a discussion mode too, but its id makes
// it a direct message, so it gets no templates.
TEST_F(ScreenOverlays, TheBannerOffersTemplatesOnlyInADiscussionAndOpensEachSheet)
{
    struct Case
    {
        DiscussionMode mode;
        bool templates;
        // The id that orchestration works on; it is present in the same row that offers templates.
        std::optional<QString> discussionId;
    };
    const QList<Case> cases = {
        {DiscussionMode::workspace(), false, std::nullopt},
        {DiscussionMode::discussion("disc_1"), true, QStringLiteral("disc_1")},
        {DiscussionMode::discussion("dm_alpha"), false, std::nullopt},
        {DiscussionMode::object("wp_1"), false, std::nullopt},
    };
    for (const Case &c : cases) {
        DiscussionScreenInputs inputs;
        inputs.mode = c.mode;
        inputs.coordinatorAgentId = QStringLiteral("alpha");
        std::unique_ptr<DiscussionView> page = view(inputs);
        page->show();
        // The lobby has no scope id, so a word stands in for it in the failure messages.
        const std::string scope = c.mode.scopeId().value_or("lobby").toStdString();
        ASSERT_TRUE(page->banner()) << scope;
        EXPECT_EQ(page->banner()->applyTemplateButton() != nullptr, c.templates) << scope;
        ASSERT_TRUE(page->banner()->decisionsButton()) << scope;
        EXPECT_EQ(page->controller().scope().orchestratedDiscussionId(), c.discussionId) << scope;

        // The click goes through the panels, which hold the open sheet as state, and the page then
        // shows the matching widget. Both ends are checked here, and again after the close button.
        page->banner()->decisionsButton()->click();
        EXPECT_EQ(page->controller().panels().openSheet(), Sheet::Decisions);
        // Gives null both when no sheet is open and when another kind is, so the one assertion
        // covers the two.
        auto *decisions = qobject_cast<DecisionsView *>(page->orchestrationSheet());
        ASSERT_TRUE(decisions) << scope;
        decisions->closeButton()->click();
        EXPECT_FALSE(page->controller().panels().openSheet()) << scope;
        EXPECT_FALSE(page->orchestrationSheet()) << scope;

        // A templates request outside a discussion opens nothing.
        page->controller().panels().setOpenSheet(Sheet::Templates);
        EXPECT_EQ(qobject_cast<DispatchTemplatesView *>(page->orchestrationSheet()) != nullptr,
                  c.templates)
            << scope;
        // Clears the request before leaving, since the templates sheet is still open in the
        // discussion row.
        page->controller().panels().setOpenSheet(std::nullopt);
        page->controller().leave();
    }
}

// The order matters: the screen's hook finishes first, and only then is the roster read again and
// copied into the model, so changes made by the hook are already in what is read.
TEST_F(ScreenOverlays, ApplyingATemplateRunsTheScreensHookThenRereadsTheRoster)
{
    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::discussion("disc_1");
    std::unique_ptr<DiscussionView> page = view(inputs);
    // The load must be over before beta is added, so that beta can reach the model only through
    // the read after the template.
    ASSERT_TRUE(waitUntil([&] { return loaded(*page); }));
    roster.roster.append(rosterAgent("beta", "Beta", "online"));
    page->controller().panels().templateApplied();
    // The single entry says that the hook ran once, with no refresh before it.
    EXPECT_EQ(configChanges, QList<int> {0}) << "the hook runs before the roster is read";
    EXPECT_EQ(rosterRefreshes, 1);
    // Alpha from the setup and beta added above.
    EXPECT_EQ(page->controller().model().agents().size(), 2) << "the roster copied in";
    page->controller().leave();
}

// Which page the area shows depends on more than messages: an online agent at work has a typing
// row, and that needs the feed even when the conversation is empty.
TEST_F(ScreenOverlays, AnEmptyConversationWithABusyOnlineAgentShowsTheFeed)
{
    std::unique_ptr<DiscussionView> page = view();
    ASSERT_TRUE(waitUntil([&] { return loaded(*page); }));
    // Kept so the end of the test can check that the very same widget comes back.
    QWidget *empty = page->feedArea()->currentWidget();
    EXPECT_NE(empty, page->feedPane()) << "no messages yet";
    // No wait follows, so the switch to the feed must happen within the call that reports the
    // agent as thinking.
    thinking.begin(QStringLiteral("alpha"));
    EXPECT_EQ(page->feedArea()->currentWidget(), page->feedPane()) << "its typing row shows";
    thinking.end(QStringLiteral("alpha"));
    EXPECT_EQ(page->feedArea()->currentWidget(), empty);
    page->controller().leave();
}

// Follows the chip through its life: hidden at first, rising into place, easing to a new width,
// pinging on each check, and fading when the conversation moves. The order counts, as each part
// starts from the state the one before left.
TEST_F(ScreenOverlays, ARoomsPulseShowsOverItsFeedUntilTheConversationMoves)
{
    EventLog::NewEvent said;
    said.topic = said.type = QStringLiteral("agent.message");
    said.payload = QJsonObject {{"text", "On it."}};
    said.subjectObjectId = QStringLiteral("wp_1");
    said.source = said.actorId = QStringLiteral("alpha");
    // A message already in the log makes the first page stamp the room's activity, which the later
    // comparison needs as its starting point.
    cloud->state().area<EventLog>().append(cloud->state(), ws, said);
    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::object("wp_1");
    inputs.roomID = inputs.pulseScope = QStringLiteral("wp_1");
    std::unique_ptr<DiscussionView> page = view(inputs);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return loaded(*page); }));
    RoomPulseChip *chip = page->pulseChip();
    ASSERT_TRUE(chip);
    EXPECT_FALSE(chip->isVisible()) << "a room never set is hidden";
    ASSERT_TRUE(pulses.lastActivity("wp_1")) << "the first page stamped the room's activity";

    // The accessible name joins the title and the detail with a full stop: "Waiting on Alpha" and
    // "followed up 1 of 3".
    pulses.setState(RoomPulse::followUpState({"Alpha"}, 1, 3, {}), "wp_1");
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->accessibleName(), "Waiting on Alpha. followed up 1 of 3");
    const QRect feed = page->feedArea()->geometry();
    // It rises from the feed's bottom edge to 8 px above it.
    EXPECT_GT(chip->geometry().bottom() + 1, feed.bottom() + 1 - 8);
    ASSERT_TRUE(waitUntil([&] { return !chip->isEasing(); }));
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so 1 is
    // added on both sides to compare true edges.
    EXPECT_EQ(chip->geometry().bottom() + 1, feed.bottom() + 1 - 8);
    // A longer text eases the capsule wider, around the same centre.
    const int centre = chip->geometry().center().x();
    // Three names make a longer title than one, so the chip needs more width and must ease to it.
    pulses.setState(RoomPulse::followUpState({"Alpha", "Bravo", "Charlie"}, 2, 3, {}), "wp_1");
    EXPECT_TRUE(chip->isEasing());
    ASSERT_TRUE(waitUntil([&] { return !chip->isEasing(); }));
    // Once easing ends the chip has exactly the size it asks for.
    EXPECT_EQ(chip->size(), chip->sizeHint());
    // A tolerance of 1 px, because the centre of a rectangle is rounded to whole pixels and the
    // width has changed.
    EXPECT_NEAR(chip->geometry().center().x(), centre, 1);
    // From here until the reset, the test moves the animations itself, so the ping can be read at
    // a chosen moment. Held in an optional so it can be given up before the fade at the end, which
    // is waited for.
    std::optional<TestSupport::AnimationClock> animations;
    animations.emplace();
    // The phases go checking, watching, checking. Entering a check counts and entering the watch
    // does not, which makes two pings.
    pulses.setState({RoomPulse::Phase::Checking, "Checking the board", ""}, "wp_1");
    pulses.setState({RoomPulse::Phase::Watching, "Watching", ""}, "wp_1");
    pulses.setState({RoomPulse::Phase::Checking, "Checking the board", ""}, "wp_1");
    EXPECT_EQ(chip->pingID(), 2) << "each entry into a check pings";
    // The ring grows past the capsule: it is drawn beside the chip, over it, whole.
    animations->advanceBy(std::chrono::milliseconds(300));
    // After 300 ms the ping must be well under way; a ping that is missing counts as 0 and fails
    // here.
    ASSERT_GE(chip->pingProgress().value_or(0), 0.6);
    QWidget *ring = chip->ring();
    ASSERT_TRUE(ring);
    // The ring is a sibling of the chip because Qt clips a child widget to its parent, and the
    // ring has to reach past the capsule.
    EXPECT_EQ(ring->parentWidget(), chip->parentWidget());
    // The dot's centre is given in the chip's own coordinates. Adding the chip's position puts it
    // in those of the shared parent, where the ring's geometry is measured too.
    const QPointF dot = QPointF(chip->pos()) + chip->dotCentre();
    // Works out at 22.35, so the ring's widget must hold a square of 44.7 px a side around the
    // dot.
    const qreal reach = 6 * 3.6 + 0.75;
    EXPECT_TRUE(QRectF(ring->geometry())
                    .contains(QRectF(dot.x() - reach, dot.y() - reach, 2 * reach, 2 * reach)));
    EXPECT_LT(dot.x() - reach, chip->geometry().left()) << "past the capsule's edge";
    // With the 300 ms before, 1100 ms have passed; the ping is over and its ring is gone.
    animations->advanceBy(std::chrono::milliseconds(800));
    ASSERT_FALSE(chip->pingProgress());
    EXPECT_FALSE(chip->ring());
    // Gives the animations back before the fade, which nothing below advances by hand.
    animations.reset();

    // New conversation in the room hides the chip.
    const QDateTime before = *pulses.lastActivity("wp_1");
    // Without this step the new message would carry the same time as the last stamp, and the check
    // for a later activity could not hold.
    clock.advance(std::chrono::seconds(5));
    // The same event is sent again with another text, so room and sender stay as they were.
    said.payload = QJsonObject {{"text", "Done."}};
    cloud->state().area<EventLog>().append(cloud->state(), ws, said);
    // Runs one poll to its end, with the model's current generation, so its effects can be checked
    // on the next line.
    ASSERT_TRUE(TestSupport::runTask(
        page->controller().model().pollNewer(page->controller().model().generation())));
    // The state is back to the default at once, while the chip on the screen still takes time to
    // fade.
    EXPECT_EQ(pulses.state("wp_1"), RoomPulse::State {});
    // It fades out towards the bottom edge, then hides.
    EXPECT_TRUE(chip->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !chip->isVisible(); }));
    EXPECT_GT(*pulses.lastActivity("wp_1"), before);
    page->controller().leave();
}

// A room following Steps: its pill stands in a strip of its own over the rows, so the first row
// in sight (the person's own message included) is never behind it, wherever the feed is scrolled.
TEST_F(ScreenOverlays, TheArmedStepsPillCoversNoRow)
{
    EventLog::NewEvent said;
    said.topic = said.type = QStringLiteral("agent.message");
    said.subjectObjectId = QStringLiteral("wp_1");
    said.source = said.actorId = QStringLiteral("alpha");
    // Twelve rows, so there is something to scroll through at the three positions below.
    for (int i = 1; i <= 12; ++i) {
        said.payload
            = QJsonObject {{"text", QStringLiteral("Step %1 of the import is done.").arg(i)}};
        cloud->state().area<EventLog>().append(cloud->state(), ws, said);
    }
    steps.lists = {{"ship", "Ship it", {}, {{QUuid(), "Plan", {}}, {QUuid(), "Build", {}}}}};
    // Arming the list for this room is what brings the pill up.
    steps.armed.insert("wp_1", "ship");
    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::object("wp_1");
    inputs.discussionName = QStringLiteral("Importer");
    inputs.coordinatorAgentId = QStringLiteral("alpha");
    inputs.roomID = inputs.pulseScope = QStringLiteral("wp_1");
    std::unique_ptr<DiscussionView> page = view(inputs);
    page->show();
    // The pill is asked for as well as the load, since it may not exist yet and is dereferenced
    // below.
    ASSERT_TRUE(waitUntil([&] { return loaded(*page) && page->stepsPill(); }));
    // Lets the layout settle before anything is measured.
    TestSupport::processEventsFor(std::chrono::milliseconds(100));
    QWidget *pill = page->stepsPill();
    ASSERT_TRUE(pill->isVisible());
    DiscussionFeedView *feed = page->feedPane()->feed();
    QScrollBar *bar = feed->verticalScrollBar();
    // The top, the middle and the bottom, since the pill must be clear of the rows at each of them
    // and not only where the feed opens.
    for (const int at : {bar->minimum(), bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(at);
        TestSupport::processEventsFor(std::chrono::milliseconds(50));
        // Both rectangles are mapped into the page's coordinates; the pill and the viewport have
        // different parents, and their own positions could not be compared.
        const QRect rows(feed->viewport()->mapTo(page.get(), QPoint()), feed->viewport()->size());
        const QRect steps(pill->mapTo(page.get(), QPoint()), pill->size());
        EXPECT_FALSE(rows.intersects(steps))
            << "scrolled to " << at << ": the pill at " << steps.y() << ".." << steps.bottom()
            << ", the rows from " << rows.y();
    }
    page->controller().leave();
}

// With TALLOWIN_SCREENSHOT_DIR set, saves a room's chat in both schemes: its Steps over the
// feed, the staffing and questions pills, the jump button and the room's pulse, the banner.
TEST_F(ScreenOverlays, RoomChatScreenshots)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    // The pictures are for people to look at, so an ordinary run skips the test instead of writing
    // files.
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    Theme theme {*qApp};
    EventLog::NewEvent said;
    said.topic = said.type = QStringLiteral("agent.message");
    said.subjectObjectId = QStringLiteral("wp_1");
    said.source = said.actorId = QStringLiteral("alpha");
    for (int i = 1; i <= 12; ++i) {
        said.payload = QJsonObject {{"text",
                                     QStringLiteral("Step %1 of the import is done: the "
                                                    "dates now parse in UTC.")
                                         .arg(i)}};
        cloud->state().area<EventLog>().append(cloud->state(), ws, said);
    }
    // A question for a person, with two options, which gives the questions pill something to show
    // beside the staffing pill.
    QJsonObject asks {{"text", "Ship the importer tonight?"},
                      {"decision_request",
                       QJsonObject {{"id", "q_ship"},
                                    {"question", "Ship the importer tonight?"},
                                    {"to", "human"},
                                    {"options",
                                     QJsonArray {QJsonObject {{"label", "Ship it"}},
                                                 QJsonObject {{"label", "Wait"}}}}}}};
    said.payload = asks;
    cloud->state().area<EventLog>().append(cloud->state(), ws, said);
    said.payload = staffingPlan("plan_1", "wp_1");
    cloud->state().area<EventLog>().append(cloud->state(), ws, said);
    steps.lists = {{"ship", "Ship it", {}, {{QUuid(), "Plan", {}}, {QUuid(), "Build", {}}}}};
    steps.armed.insert("wp_1", "ship");
    pulses.setState(RoomPulse::followUpState({"Alpha"}, 1, 3, {}), "wp_1");

    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::object("wp_1");
    inputs.discussionName = QStringLiteral("Importer");
    inputs.coordinatorAgentId = QStringLiteral("alpha");
    inputs.roomID = inputs.pulseScope = QStringLiteral("wp_1");
    // Both schemes read the same log, so the two pictures differ in colours and not in content.
    // Each turn builds a new page after the scheme is set.
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        theme.setSchemeOverride(scheme);
        std::unique_ptr<DiscussionView> page = view(inputs);
        page->resize(760, 640);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return loaded(*page) && page->staffingPill()->isVisible(); }));
        // The pulse shows until the conversation moves; set it again after the first page.
        pulses.setState(RoomPulse::followUpState({"Alpha"}, 1, 3, {}), "wp_1");
        DiscussionFeedView *feed = page->feedPane()->feed();
        TestSupport::processEventsFor(std::chrono::milliseconds(300));
        // Halfway up, the feed is away from its end, which is when the jump button has a use.
        feed->verticalScrollBar()->setValue(feed->verticalScrollBar()->maximum() / 2);
        clock.advance(std::chrono::seconds(1));
        TestSupport::processEventsFor(std::chrono::milliseconds(600));
        // A late page may have hidden it again.
        pulses.setState(RoomPulse::followUpState({"Alpha"}, 1, 3, {}), "wp_1");
        TestSupport::processEventsFor(std::chrono::milliseconds(100));
        const QString file = QStringLiteral("b-room-chat-")
            + (scheme == ColorScheme::Dark ? "dark.png" : "light.png");
        // Saving reports failure by its result and does not throw, so the result is checked.
        EXPECT_TRUE(page->grab().save(QDir(dir).filePath(file)));
        page->controller().leave();
    }
    // Takes the override off again, so the last scheme of the loop does not stay in force.
    theme.setSchemeOverride(std::nullopt);
}

// Needs no fixture: the phrases are made from their arguments alone, and the registry is a local
// one.
TEST(RoomPulseTexts, WordTheFollowUpsAndTheCards)
{
    // Only exactly 1 takes the singular. Zero and negative counts take the plural and are printed
    // as they are, with no clamping.
    EXPECT_EQ(RoomPulse::cardsPhrase(1, "still open"), "1 card still open");
    EXPECT_EQ(RoomPulse::cardsPhrase(0, "still open"), "0 cards still open");
    EXPECT_EQ(RoomPulse::cardsPhrase(-2, "still open"), "-2 cards still open");
    struct Case
    {
        QStringList waiting;
        int followUps;
        int limit;
        // Names here win over the waiting ones: with Ada waiting at 0 of 3 and Cy listed here, the
        // state already needs a person and names Cy.
        QStringList exhausted;
        RoomPulse::State state;
    };
    // A person is needed once the follow-ups reach the limit: 3 of 3 does it, and so does 0 of 0,
    // where no follow-up is allowed at all. With nobody named, the text falls back to "the
    // addressee".
    const QList<Case> cases = {
        {{},
         0,
         3,
         {},
         {RoomPulse::Phase::Watching, "Waiting on the addressee", "followed up 0 of 3"}},
        {{"Ada", "Bo"},
         3,
         3,
         {},
         {RoomPulse::Phase::NeedsHuman, "Needs you — Ada and Bo never replied",
          "3 follow-ups went unanswered"}},
        {{"Ada"},
         0,
         0,
         {},
         {RoomPulse::Phase::NeedsHuman, "Needs you — Ada never replied",
          "0 follow-ups went unanswered"}},
        {{"Ada"},
         0,
         3,
         {"Cy"},
         {RoomPulse::Phase::NeedsHuman, "Needs you — Cy can't run",
          "its coding tool's plan is used up (not a Dizuri limit)"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoomPulse::followUpState(c.waiting, c.followUps, c.limit, c.exhausted), c.state)
            << c.state.title.toStdString();
    RoomPulseRegistry registry;
    int published = 0;
    QObject::connect(&registry, &RoomPulseRegistry::statesChanged, [&] { ++published; });
    registry.setState({RoomPulse::Phase::Watching, "Waiting", "a"}, "r");
    registry.setState({RoomPulse::Phase::Watching, "Waiting", "a"}, "r");
    EXPECT_EQ(published, 1) << "an equal state publishes nothing";
    // Only the detail changes, from "a" to "b", and that is enough to publish: the whole state is
    // compared, not just its phase or title.
    registry.setState({RoomPulse::Phase::Watching, "Waiting", "b"}, "r");
    EXPECT_EQ(published, 2);
}

} // namespace

} // namespace discussion_screen_view_test
