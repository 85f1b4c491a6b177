// With TALLOWIN_SCREENSHOT_DIR set, saves the conversation screen in its states, each in both
// schemes: the Lobby with a waiting question's pill, a direct message, the skeleton while the
// first page loads, the error with Refresh, the empty Lobby, and a reply thread with its agent
// typing and paused.
#include "agents/agent_attention_registry.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_view_model.h"
#include "discussion/first_message_milestone.h"
#include "discussion/transcript_cache.h"
#include "discussion_doubles.h"
#include "event_log.h"
#include "feed_test_support.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "roster_agents.h"
#include "screen_world.h"
#include "task_runner.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/message_body_view.h"
#include "ui/discussion/message_fold_view.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_screen_gallery_test {

using LocalCloud::EventLog;
using namespace std::chrono_literals;

namespace {

// A first page that never comes (the skeleton stays).
struct StalledService final : DiscussionServiceDouble
{
    // Keeps a reference to the clock, which therefore has to outlive the service.
    explicit StalledService(TestSupport::ManualClock &clock)
        : clock(clock)
    { }
    QCoro::Task<APIResult<TallowinKit::EventListResult>> fetchEvents(QString, DiscussionMode,
                                                                     EventPagePosition) override
    {
        // A manual clock moves only when a test advances it, and the gallery does not, so real
        // time passing while the picture is taken cannot end this sleep.
        co_await clock.sleep(std::chrono::hours(24));
        co_return APIError::offline();
    }
    TestSupport::ManualClock &clock;
};

// Pictures are made in three steps: post fills the local cloud, view builds a screen over a chosen
// service, and shoot waits for the wanted state and saves it once for each scheme. A service that
// stalls or fails gives the states a working cloud would not show.
class ScreenGallery
    : public testing::Test
    , public TestSupport::ScreenWorld
{
protected:
    // Skipping here also keeps the test body from running, so a run without the variable writes no
    // files and never meets the service that was not created.
    void SetUp() override
    {
        dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
        if (dir.isEmpty())
            GTEST_SKIP() << "no TALLOWIN_SCREENSHOT_DIR";
        ASSERT_TRUE(cloud);
        QDir().mkpath(dir);
        service = std::make_unique<DiscussionService>(*client);
        // The same two agents go to the roster used by the conversation's context and to the store
        // used by the view, so names and mentions agree in both.
        roster.roster = {rosterAgent("claude", "Ada", {.kind = "claude", .status = "online"}),
                         rosterAgent("codex", "Codex", {.kind = "codex"})};
        rosterStore.setAgents(roster.roster);
    }

    // Returns a widget without a parent, which the caller must own; both callers put it into a
    // unique_ptr. The service and the inputs decide which state the screen reaches, and the
    // service has to outlive the screen.
    DiscussionView *view(DiscussionServicing &over, const QString &workspace,
                         DiscussionScreenInputs inputs)
    {
        const ConversationContext context = conversationContext(clock, clock, roster, wake);
        auto model = std::make_unique<DiscussionViewModel>(over, context, workspace, SendScope {},
                                                           QStringLiteral("dev-user"));
        // Ownership runs one way: the controller takes the model, and the view below takes the
        // controller.
        auto controller = std::make_unique<DiscussionScreenController>(
            screenServices(), std::move(model), std::move(inputs));
        // One shared composer part serves both the main feed and the thread panel.
        const ComposerViewModel::Shared composer = composerShared();
        const DiscussionViewServices viewServices {
            feedServices(world.rows, world.typing, over),
            composer,
            composerWidgetServices(),
            rosterStore,
            shimmer,
            {threadServices(over, wake, roster),
             {world.rows, thinking, pauses, world.typing.working, agentWakes, attention, drafts,
              composer, composerWidgetServices(), clock}},
            orchestration};
        auto *screen = new DiscussionView(viewServices, std::move(controller));
        // A fixed size keeps the pictures comparable from one state to the next.
        screen->resize(760, 640);
        return screen;
    }

    // The source "manual" stands for the person; any other source is an agent's id and is used as
    // the actor too. Without a subject the message goes to the Lobby, and with a parent it is a
    // reply in that message's thread. The returned id can serve as such a parent.
    QString post(const QString &source, const QJsonObject &payload,
                 const std::optional<QString> &subject = std::nullopt,
                 const std::optional<QString> &parent = std::nullopt)
    {
        EventLog::NewEvent event;
        event.topic = QStringLiteral("agent.message");
        event.type = source == "manual" ? QStringLiteral("human.message")
                                        : QStringLiteral("agent.message");
        event.payload = payload;
        event.subjectObjectId = subject;
        event.source = source;
        event.actorId
            = source == "manual" ? LocalCloud::LocalCloudServer::developmentUser.id : source;
        event.parentId = parent;
        return cloud->state()
            .area<EventLog>()
            .append(cloud->state(), ws, event)
            .value("id")
            .toString();
    }

    // Calls make once for each scheme, so each picture comes from a newly built page. The ready
    // check is polled and may run many times, so any step it takes on the page must bear
    // repeating.
    void shoot(const QString &name, const std::function<DiscussionView *()> &make,
               const std::function<bool(DiscussionView &)> &ready)
    {
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            // Set before make, so the widgets are built under the scheme they are pictured in.
            theme.setSchemeOverride(scheme);
            std::unique_ptr<DiscussionView> page(make());
            page->show();
            // Only an expectation: a page that never gets ready is still saved, which shows where
            // it stopped, and the other scheme still gets its turn.
            EXPECT_TRUE(TestSupport::waitUntil([&] { return ready(*page); })) << name.toStdString();
            // Gives layout and painting that follow the ready state time to happen before the
            // grab.
            TestSupport::processEventsFor(300ms);
            const QString file = name + (scheme == ColorScheme::Dark ? "-dark.png" : "-light.png");
            EXPECT_TRUE(page->grab().save(QDir(dir).filePath(file))) << file.toStdString();
            // The screen is left while it still exists; the page is destroyed at the end of this
            // round.
            page->controller().leave();
        }
        // Drops the override so it does not outlast these pictures.
        theme.setSchemeOverride(std::nullopt);
    }

    static bool loaded(DiscussionView &page)
    {
        return page.controller().model().phase().kind == DiscussionViewModel::Phase::Kind::Ready;
    }

    QString dir;
    Theme theme {*qApp};
    feed_test_support::FeedWorld world;
    std::unique_ptr<DiscussionService> service;
    RosterListDouble roster;
    WakeDouble wake;
    // Declared before the store because members are initialised in order and the store's
    // initialiser calls collaborators() on it.
    TestSupport::QuietRosterParts rosterStoreParts {clock};
    WorkspaceRosterStore rosterStore {clock, clock, rosterStoreParts.collaborators()};
    ShimmerClock shimmer {clock};
};

// The order of the pictures matters. All posts go to one cloud and stay there, so the empty Lobby
// comes first and later Lobby pictures also contain the earlier messages.
TEST_F(ScreenGallery, States)
{
    shoot(
        "lobby-empty", [&] { return view(*service, ws, {}); },
        [](DiscussionView &page) { return loaded(page); });

    // The text uses the shown name Ada, while the mention carries the agent's id, "claude".
    post("manual",
         {{"text", "@Ada can you check the release notes before tonight?"},
          {"mentions", QJsonArray {"claude"}}});
    post("claude",
         {{"text",
           "Two things are missing: the **installer** change and the "
           "`--offline` flag. Which first?"}});
    // Nobody answers this question, so it goes on waiting and brings up the pill that the next
    // picture needs.
    post("claude",
         {{"text", "Should I ship the installer change tonight?"},
          {"decision_request",
           QJsonObject {{"id", "q_ship"},
                        {"question", "Should I ship the installer change tonight?"},
                        {"to", "human"},
                        {"options",
                         QJsonArray {QJsonObject {{"id", "yes"}, {"label", "Ship it"}},
                                     QJsonObject {{"id", "no"}, {"label", "Wait"}}}}}}});
    shoot(
        "lobby-pill",
        [&] {
            DiscussionView *page = view(*service, ws, {});
            // A draft is set so the composer is pictured with text in it.
            page->controller().drafts().setDraft("@Ada go ahead");
            return page;
        },
        [](DiscussionView &page) { return loaded(page) && page.questionsPill()->isVisible(); });

    // The subject keeps these two messages in the direct message and out of the Lobby.
    post("claude", {{"text", "Here is the plan for the import."}}, QStringLiteral("dm_ada"));
    post("manual", {{"text", "Looks good, start with the dates."}}, QStringLiteral("dm_ada"));
    DiscussionScreenInputs dm;
    dm.mode = DiscussionMode::discussion(QStringLiteral("dm_ada"));
    dm.coordinatorAgentId = QStringLiteral("claude");
    shoot(
        "dm", [&] { return view(*service, ws, dm); },
        [](DiscussionView &page) { return loaded(page); });

    // The id of this Lobby message is the parent of the two replies, and the ready check below
    // uses it to find the row whose thread it opens.
    const QString root
        = post("claude", {{"text", "The import finished: 1,204 rows, 3 skipped for bad dates."}});
    post("manual", {{"text", "Which rows were skipped?"}, {"mentions", QJsonArray {"claude"}}},
         std::nullopt, root);
    post("claude", {{"text", "Rows 88, 412 and 960: each has a day of 31 in a 30-day month."}},
         std::nullopt, root);
    shoot(
        "thread",
        [&] {
            DiscussionView *page = view(*service, ws, {});
            // Paused state lives in the fixture, not in the page, so it stays on through both
            // schemes until it is reset after the pictures.
            pauses.setPaused(QStringLiteral("claude"), true);
            return page;
        },
        [&](DiscussionView &page) {
            // Wait for the feed, the root's row and both agents before touching the thread; until
            // the row exists there is nothing to open it from.
            if (!loaded(page) || !page.feedPane()->feed()->row(root)
                || page.controller().model().agents().size() != 2)
                return false;
            // This check also drives the page. It opens the thread only while there is no panel,
            // and the text below is set only while the composer is empty, so repeated polls do not
            // start over.
            if (!page.threadPanel())
                (*page.feedPane()->feed()->row(root)->input().onOpenThread)();
            DiscussionThreadView *thread = page.threadPanel();
            if (thread && !thread->composerModel().text().size())
                thread->composerModel().setText("Fix them by hand, please");
            // Both replies have to be in before the thinking mark is set, because an arriving
            // reply ends it.
            if (!thread || thread->model().replies().size() != 2)
                return false;
            // Ada's replies ended her mark as they arrived; she is thinking again.
            thinking.begin(QStringLiteral("claude"));
            return thread->typingRow() != nullptr;
        });
    // Reset before the remaining pictures, which share the same pauses.
    pauses.setPaused(QStringLiteral("claude"), false);

    // The last two pictures use workspace ids of their own, so nothing loaded for the earlier ones
    // belongs to them.
    StalledService stalled(clock);
    // The feed area's first page, index 0, is the skeleton; the stalled fetch keeps it there.
    shoot(
        "skeleton", [&] { return view(stalled, QStringLiteral("ws_stalled"), {}); },
        [](DiscussionView &page) { return page.feedArea()->currentIndex() == 0; });

    DiscussionServiceDouble offline;
    shoot(
        "error", [&] { return view(offline, QStringLiteral("ws_offline"), {}); },
        [](DiscussionView &page) {
            return page.controller().model().phase().kind
                == DiscussionViewModel::Phase::Kind::Failed;
        });
}

// A long message shown whole, at the window's default size: a selection dragged across two of
// its stretches, then all of it after Ctrl+A.
TEST_F(ScreenGallery, LongMessageSelected)
{
    // Four hundred paragraphs, enough for the message to be shown shortened at first and then in
    // several stretches.
    QString text;
    for (int line = 0; line < 400; ++line)
        text += QStringLiteral("Line %1 of a long report, with words enough to wrap in the "
                               "bubble it is shown in.\n\n")
                    .arg(line);
    post("claude", {{"text", text}}, QStringLiteral("dm_long"));
    DiscussionScreenInputs dm;
    dm.mode = DiscussionMode::discussion(QStringLiteral("dm_long"));
    dm.coordinatorAgentId = QStringLiteral("claude");
    // Loops over the schemes itself instead of using shoot, since it clicks, scrolls and drags
    // between two pictures of the same page.
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        theme.setSchemeOverride(scheme);
        std::unique_ptr<DiscussionView> page(view(*service, ws, dm));
        page->resize(1080, 720);
        page->show();
        MessageBodyView *body = nullptr;
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            // Looked up again on each poll, so the pointer kept at the end belongs to the page as
            // it is when the wait succeeds.
            const auto bodies = page->findChildren<MessageBodyView *>();
            body = bodies.isEmpty() ? nullptr : bodies.first();
            return loaded(*page) && body && body->isVisible();
        }));
        // The fold's button appears only when the message is folded, so it is pressed only if
        // visible.
        if (auto *fold = page->findChild<MessageFoldView *>(); fold && fold->control()->isVisible())
            fold->control()->click();
        TestSupport::processEventsFor(100ms);
        // The offer to show everything is text inside the document, not a button, so it is found
        // by searching. A null cursor means the message was not shortened and there is nothing to
        // click.
        const QTextCursor note = body->document()->find(QStringLiteral("Show the whole message"));
        ASSERT_FALSE(note.isNull());
        QTextCursor inside(note);
        // Three characters into the note, so the click lands on its words and not on their edge.
        inside.setPosition(note.selectionStart() + 3);
        // cursorRect speaks in the viewport's coordinates, so the click goes to the viewport and
        // not to the widget around it.
        QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, body->cursorRect(inside).center());
        // The rest of the message appears only some time after the click, as a tail next to the
        // body.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return body->tail() != nullptr; }));
        TestSupport::processEventsFor(300ms);
        MessageBodyTail *tail = body->tail();
        // The first stretch's end and the next one's beginning, on screen.
        QScrollArea *area = nullptr;
        // Climbs the parents until the first scroll area, the nearest one around the message; the
        // cast gives null for other widgets and the loop goes on.
        for (QWidget *above = body->parentWidget(); above && !area; above = above->parentWidget())
            area = qobject_cast<QScrollArea *>(above);
        ASSERT_TRUE(area);
        // The tail's top measured in the scrolled content, the same scale the scroll bar uses.
        // With a seam at 5000 the bar goes to 4700, which puts the seam 300 pixels below the top
        // edge.
        const int seam = tail->mapTo(area->widget(), QPoint()).y();
        area->verticalScrollBar()->setValue(seam - 300);
        TestSupport::processEventsFor(300ms);
        MessageStretchView *next = tail->liveStretch(1);
        ASSERT_TRUE(next);
        QTextCursor from(body->document());
        // The drag starts 60 positions before the end of the first stretch's document, near the
        // seam.
        from.setPosition(body->document()->characterCount() - 60);
        QTextCursor to(next->document());
        // The last valid position is one less than the character count. A stretch of 90 characters
        // would give 89 here, while a long one gives 140.
        to.setPosition(std::min(140, next->document()->characterCount() - 1));
        const QPoint start = body->cursorRect(from).center();
        // The end point lies in another widget, so it is carried through global coordinates into
        // the body's viewport, where it falls below the body's own text.
        const QPoint end = body->viewport()->mapFromGlobal(
            next->viewport()->mapToGlobal(next->cursorRect(to).center()));
        // All three events go to the body's viewport, as in a real drag, where the widget that was
        // pressed keeps getting the mouse until release.
        QTest::mousePress(body->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(body->viewport(), end);
        QTest::mouseRelease(body->viewport(), Qt::LeftButton, {}, end);
        TestSupport::processEventsFor(100ms);
        const QString suffix = scheme == ColorScheme::Dark ? "-dark.png" : "-light.png";
        EXPECT_TRUE(page->window()->grab().save(
            QDir(dir).filePath("long-message-selected-across-stretches" + suffix)));
        // The key goes to the second stretch, not to the body, so the picture shows whether
        // selecting all from there reaches the whole message.
        QTest::keyClick(next, Qt::Key_A, Qt::ControlModifier);
        TestSupport::processEventsFor(100ms);
        EXPECT_TRUE(
            page->window()->grab().save(QDir(dir).filePath("long-message-select-all" + suffix)));
        page->controller().leave();
    }
    theme.setSchemeOverride(std::nullopt);
}

} // namespace

} // namespace discussion_screen_gallery_test
