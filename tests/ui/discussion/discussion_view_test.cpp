// The conversation screen's view against the local stand-in. The reply-thread panel: opened from
// a feed row in place of the conversation, replies posted under the root and shown once, its
// draft kept per root, no requests once closed; the header, typing and status rows from
// presence, thinking and pauses; the chevron away from the bottom. The feed's lead rows: a
// direct message's header with its agent's presence, and loading older messages in place; the
// feed settling anew at each scope load.
#include "agents/agent_attention_registry.h"
#include "agents/live_state/agent_live_state.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/terminal/work_end_reason.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_view_model.h"
#include "discussion/feed_labels.h"
#include "discussion/first_message_milestone.h"
#include "discussion/transcript_cache.h"
#include "discussion_doubles.h"
#include "event_log.h"
#include "feed_test_support.h"
#include "permission_requests.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "screen_world.h"
#include "task_runner.h"
#include "ui/agents/agent_avatar.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/composer/composer_widget.h"
#include "ui/discussion/decision_question_views.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/feed_lead_rows.h"
#include "ui/discussion/feed_toolbar.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/discussion/models/scope_draft_cache.h"
#include "ui/discussion/models/screen_timeline.h"
#include "ui/discussion/permission_request_row.h"
#include "ui/discussion/permission_request_stack.h"
#include "ui/discussion/reply_arc_caption_view.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/skeletons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_view_test {

using LocalCloud::EventLog;
using LocalCloud::PermissionRequests;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

// Each test runs a real client and service against the local server that ScreenWorld supplies,
// along with the clock, the workspace id and the registries used here without a declaration. Tests
// write events straight into the server's log, then let the models find them through a wake or a
// move of the test clock, and wait on the event loop for the result. Timers on that clock move
// when a test calls advance, while waitUntil and processEventsFor spend real time.
class ScreenView
    : public testing::Test
    , public TestSupport::ScreenWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // a service that was not built.
        ASSERT_TRUE(cloud);
        service = std::make_unique<DiscussionService>(*client);
        // The same single agent goes to the list double, which the conversation models read, and
        // to the roster store, which the view takes. Keep the two alike. Several tests wait for
        // the model to hold exactly one agent, or for a non-empty list, as the sign that the
        // roster has been read.
        roster.roster = {rosterAgent("alpha", "Alpha", "online")};
        rosterStore.setAgents(roster.roster);
    }

    // The log is returned by reference, so an append lands in the server's own state without
    // passing through the client. An open screen therefore learns of it by reading the log again,
    // which is why tests follow a late post with a wake or a clock advance.
    EventLog &log() { return cloud->state().area<EventLog>(); }

    // The returned id is the one the log gave the event, and feed rows are looked up by it. With a
    // parent the post is a reply under that event, with a subject it belongs to that scope, and
    // with neither it is a top-level Lobby message. The event takes subject before parent, the
    // reverse of the arguments here, and both have the same type, so a swap would compile.
    QString postAsAgent(const QString &text, const std::optional<QString> &parent = std::nullopt,
                        const std::optional<QString> &subject = std::nullopt)
    {
        EventLog::NewEvent event {"agent.message", "agent.message", QJsonObject {{"text", text}},
                                  subject,         parent,          {},
                                  "alpha",         "alpha"};
        return log().append(cloud->state(), ws, event).value("id").toString();
    }

    // Looks through the whole workspace log, so a reply filed twice is found twice and a size
    // check catches it. An event with no parent reads as an empty string here, so an empty root id
    // would match every top-level event: pass a real id.
    QList<QJsonObject> repliesStoredUnder(const QString &rootId)
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : log().events(ws)) {
            if (event.value("parent_id").toString() == rootId)
                found.append(event);
        }
        return found;
    }

    // The count covers the whole test, whichever model sent the request, so it means something
    // only as a difference between two moments. Stop the page's polling before measuring what
    // another part of the screen reads.
    int eventReads() const
    {
        return cloud->countReceived("GET", "/api/workspaces/" + ws + "/events");
    }

    // These are the service, wake double and roster that the page's own model is built on in
    // screen(), so one wakeAll reaches a page and its thread panel alike, and a bare panel reads
    // the same server.
    DiscussionThreadViewModel::Services modelServices()
    {
        return threadServices(*service, wake, roster);
    }

    // The list is matched to the struct's fields by position. It hands out the registries that
    // screen() also passes to the page, so a change made through thinking, pauses or agentWakes
    // shows in a bare panel just as in one opened from the feed.
    DiscussionThreadViewServices viewServices()
    {
        return {world.rows, thinking, pauses,           world.typing.working,     agentWakes,
                attention,  drafts,   composerShared(), composerWidgetServices(), clock};
    }

    // Ownership runs one way: the model moves into the controller and the controller into the
    // page, so a test keeps the page alone and reaches the rest through it. The page comes back
    // hidden; a test must show it before any visibility check can hold. Default inputs give the
    // Lobby. The services passed along belong to the fixture, which outlives a page held in a test
    // body.
    std::unique_ptr<DiscussionView> screen(DiscussionScreenInputs inputs = {})
    {
        const ConversationContext context = conversationContext(clock, clock, roster, wake);
        auto model = std::make_unique<DiscussionViewModel>(*service, context, ws, SendScope {},
                                                           QStringLiteral("dev-user"));
        auto controller = std::make_unique<DiscussionScreenController>(
            screenServices(), std::move(model), std::move(inputs));
        const DiscussionViewServices view {{world.rows, world.typing, thinking, *service, clock,
                                            world.arcs, pauses, agentWakes, attention},
                                           composerShared(),
                                           composerWidgetServices(),
                                           rosterStore,
                                           shimmer,
                                           {modelServices(), viewServices()},
                                           orchestration};
        auto page = std::make_unique<DiscussionView>(view, std::move(controller));
        // A fixed size keeps the scrolling tests repeatable: whether a list overflows, and so has
        // a scroll range at all, depends on the height. Tests that need other proportions resize
        // the page again before showing it.
        page->resize(640, 560);
        return page;
    }

    // A panel over a root by the agent, shown nowhere.
    std::unique_ptr<DiscussionThreadView> panel(const QList<DiscussionAgent> &agents,
                                                const std::optional<QString> &agentId,
                                                const QString &workspace = {})
    {
        // The root is built in memory and need not exist on the server. Its id is fixed, so a test
        // can file replies under "evt_root" beforehand and the panel will load them. Without an
        // agent id the root is a person's message, which gives the thread no agent to name.
        DiscussionMessage root;
        root.id = QStringLiteral("evt_root");
        root.role = agentId ? DiscussionRole::Agent : DiscussionRole::Human;
        root.agentID = agentId;
        root.mentions = {QStringLiteral("all")};
        auto model = std::make_unique<DiscussionThreadViewModel>(
            modelServices(), workspace.isEmpty() ? ws : workspace, root, QStringLiteral("dev-user"),
            agents, std::nullopt);
        return std::make_unique<DiscussionThreadView>(viewServices(), std::move(model),
                                                      [this] { ++threadsClosed; });
    }

    // Opens the row's thread the way its "Reply in thread" does.
    static DiscussionThreadView *openThread(DiscussionView &page, const QString &rootId)
    {
        // Runs the row's own callback instead of building a panel, so the page does its usual swap
        // of columns. Null comes back when the row is not in the feed or offers no thread, so
        // callers wait for the row first and assert on the result. The panel is there as soon as
        // the callback returns.
        DiscussionMessageRow *row = page.feedPane()->feed()->row(rootId);
        if (!row || !row->input().onOpenThread)
            return nullptr;
        (*row->input().onOpenThread)();
        return page.threadPanel();
    }

    feed_test_support::FeedWorld world;
    std::unique_ptr<DiscussionService> service;
    RosterListDouble roster;
    WakeDouble wake;
    // Members are initialised in the order they are declared, and the store below calls
    // collaborators() on this object in its initialiser. Moving this line under the store would
    // make that call on an object not yet constructed.
    TestSupport::QuietRosterParts rosterStoreParts {clock};
    WorkspaceRosterStore rosterStore {clock, clock, rosterStoreParts.collaborators()};
    ShimmerClock shimmer {clock};
    int threadsClosed = 0; // a bare panel's close, which the screen owns in the program
};

// Follows one thread through its whole life: opened, drafted in, closed, opened again, replied to
// from both sides, and closed from outside by a change of scope. Each stage relies on what the one
// before left behind, such as the draft, so the order of the steps matters.
TEST_F(ScreenView, AThreadOpensInPlaceOfTheConversationPostsUnderItsRootAndKeepsItsDraft)
{
    const QString rootId = postAsAgent("Done with the import");
    auto page = screen();
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->feedPane()->feed()->row(rootId) != nullptr; }));
    // With the page's own polling stopped, the request count taken after the panel closes can rise
    // only through reads that something else still makes, which is what that check is after.
    page->controller().model().stopPolling();

    DiscussionThreadView *thread = openThread(*page, rootId);
    ASSERT_TRUE(thread);
    EXPECT_TRUE(thread->isVisible());
    EXPECT_FALSE(page->composer()->isVisible()) << "the thread replaces the whole column";
    // The count label is hidden both while replies load and when there are none, so the checks
    // below mean "no replies" only after loading has ended.
    ASSERT_TRUE(waitUntil([&] { return !thread->model().loading(); }));
    EXPECT_EQ(thread->agentLine()->text(), "Continuing with Alpha");
    EXPECT_FALSE(thread->countLabel()->isVisible()) << "no replies, no count";
    EXPECT_EQ(thread->lastMessageID(), rootId);
    EXPECT_TRUE(thread->row(rootId)->input().isLatest);

    // The draft is kept under the root across closing and opening again.
    thread->composerModel().setText("thanks, and the dates?");
    // The key joins "thread:" and the root's id, within the workspace. That keeps a thread's draft
    // apart from the conversation's own and from those of other threads.
    EXPECT_EQ(drafts.draft(ws, "thread:" + rootId), "thanks, and the dates?");
    thread->backButton()->click();
    // The panel goes away on a later turn of the event loop, not inside the click, hence the wait.
    // The old pointer must not be used past this point; it is assigned again when the thread is
    // reopened.
    ASSERT_TRUE(waitUntil([&] { return page->threadPanel() == nullptr; }));
    EXPECT_TRUE(page->composer()->isVisible());
    EXPECT_EQ(page->composerModel().text(), "") << "the conversation's own draft is untouched";
    // The count is taken once the panel is gone. Both things that could cause a read are then
    // tried, a wake and ten seconds of clock time, and the event loop is run so that a stray
    // request would have time to reach the server.
    const int closed = eventReads();
    wake.wakeAll();
    clock.advance(10s);
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(eventReads(), closed) << "no request after closing";

    thread = openThread(*page, rootId);
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->composerModel().text(), "thanks, and the dates?");
    ASSERT_TRUE(waitUntil([&] { return !thread->model().loading(); }));

    // Sending clears the composer at once; the reply is filed under the root and shows once.
    thread->composerModel().send();
    // Checked without waiting: text and stored draft are both emptied inside send(), before the
    // server has answered. If the draft were left until the answer came, reopening the thread
    // meanwhile would bring back text already sent.
    EXPECT_EQ(thread->composerModel().text(), "");
    EXPECT_EQ(drafts.draft(ws, "thread:" + rootId), "");
    ASSERT_TRUE(waitUntil([&] { return thread->model().replies().size() == 1; }));
    const QList<QJsonObject> stored = repliesStoredUnder(rootId);
    ASSERT_EQ(stored.size(), 1);
    // The text names nobody, yet the stored reply mentions alpha: a reply in an agent's thread is
    // addressed to that agent without an @ being typed.
    EXPECT_EQ(stored.first().value("payload").toObject().value("mentions").toArray(),
              QJsonArray {"alpha"});
    EXPECT_EQ(thread->countLabel()->text(), "1 reply");
    EXPECT_TRUE(thread->row(stored.first().value("id").toString()));

    // The agent's answer arrives at the next wake, once.
    postAsAgent("the dates are next", rootId);
    wake.wakeAll();
    ASSERT_TRUE(waitUntil([&] { return thread->model().replies().size() == 2; }));
    // More clock time and a run of the loop give a second read the chance to deliver the same
    // events again. The size must stay at 2, which shows that replies are merged by identity and
    // not appended blindly.
    clock.advance(3s);
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(thread->model().replies().size(), 2);
    EXPECT_EQ(thread->countLabel()->text(), "2 replies");
    // The mark of the latest reply moves along: the first reply had no later one until the agent
    // answered, and now loses the mark to the answer. The root keeps its own mark throughout.
    EXPECT_FALSE(thread->row(stored.first().value("id").toString())->input().isLatest);
    EXPECT_TRUE(thread->row(thread->lastMessageID())->input().isLatest);
    EXPECT_TRUE(thread->row(rootId)->input().isLatest) << "the root is always the latest";

    // A switch of scope closes the thread.
    page->controller().panels().setThreadRoot(std::nullopt);
    // Clearing the root on the controller closes the panel as the back button did, through the
    // same state, and again on a later turn.
    ASSERT_TRUE(waitUntil([&] { return page->threadPanel() == nullptr; }));
    page->controller().leave();
}

// The refused post is followed in two stages: the composer empties at once, then fills again when
// the refusal arrives. Checking the empty state first matters, because otherwise the final wait
// would pass on text that had never left the composer.
TEST_F(ScreenView, AThreadReplyThatCannotBePostedComesBackWithItsAttachments)
{
    // A workspace the stand-in does not know refuses every post.
    auto thread = panel(roster.roster, QStringLiteral("alpha"), QStringLiteral("ws_gone"));
    thread->show();
    // Loading ends here although the workspace is unknown, so a refused read does not leave the
    // panel waiting for good.
    ASSERT_TRUE(waitUntil([&] { return !thread->model().loading(); }));
    ArtifactRef file;
    file.objectId = "obj_file";
    file.filename = "notes.txt";
    file.mime = "text/plain";
    thread->composerModel().setText("the dates, please");
    // The file goes in as an attachment already uploaded, so it counts among the completed refs at
    // once and no upload is needed before sending.
    thread->composerModel().restoreAttachments({file});
    thread->composerModel().send();
    EXPECT_EQ(thread->composerModel().text(), "");
    EXPECT_TRUE(thread->composerModel().attachments().queue().completedRefs().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return thread->composerModel().text() == "the dates, please"; }));
    const QList<ArtifactRef> back = thread->composerModel().attachments().queue().completedRefs();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.first().objectId, "obj_file");
    // The text returns to the saved draft too, not just to the field, so closing the panel after a
    // refusal does not lose it. No reply row is left behind either, as the empty list below shows.
    EXPECT_EQ(drafts.draft("ws_gone", thread->draftKey()), "the dates, please");
    EXPECT_FALSE(thread->model().sending());
    EXPECT_TRUE(thread->model().replies().isEmpty());
    // A bare panel has no controller whose leave() would end its work, so tests that build one
    // stop its model themselves.
    thread->model().stop();
}

// What the header, the typing row and the status row say, by presence, thinking and pauses, and
// the root row's presence, by the agent's one state.
TEST_F(ScreenView, TheThreadHeaderTypingAndStatusFollowPresenceThinkingAndPauses)
{
    // An empty agentLine or status means that the row must be hidden, not that it shows empty
    // text. Typing is given by whether the row exists at all.
    struct Case
    {
        const char *name;
        QList<DiscussionAgent> agents;
        std::optional<QString> threadAgent;
        bool thinks;
        bool paused;
        std::optional<QString> agentLine;
        bool typing;
        std::optional<QString> status;
    };
    // The cases fix an order of precedence. Offline beats paused: with both, the status reads "Ada
    // is offline" and no typing row shows, though the agent is thinking. Only the exact status
    // "online" counts as online, so "Online" and an empty status both read as offline. The id
    // "claude" also finds the agent listed as "claude-code". A name of blanks counts as no name,
    // which drops the header line but still allows a typing row.
    const QList<Case> cases {
        {"online",
         {rosterAgent("claude-code", "Ada", "online")},
         "claude",
         false,
         false,
         "Continuing with Ada",
         false,
         std::nullopt},
        {"online and thinking and paused",
         {rosterAgent("claude", "Ada", "online")},
         "claude",
         true,
         true,
         "Continuing with Ada",
         true,
         "Ada is paused"},
        {"offline and paused",
         {rosterAgent("claude", "Ada", "offline")},
         "claude",
         true,
         true,
         "Continuing with Ada",
         false,
         "Ada is offline"},
        {"status differing in case",
         {rosterAgent("claude", "Ada", "Online")},
         "claude",
         true,
         false,
         "Continuing with Ada",
         false,
         "Ada is offline"},
        {"no status",
         {rosterAgent("claude", "Ada", "")},
         "claude",
         false,
         false,
         "Continuing with Ada",
         false,
         "Ada is offline"},
        {"unknown agent",
         {rosterAgent("codex", "Cody", "online")},
         "claude",
         true,
         true,
         std::nullopt,
         false,
         std::nullopt},
        {"unnamed and thinking",
         {rosterAgent("claude", " ", "online")},
         "claude",
         true,
         false,
         std::nullopt,
         true,
         std::nullopt},
        {"no agent",
         {rosterAgent("claude", "Ada", "online")},
         std::nullopt,
         true,
         true,
         std::nullopt,
         false,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The registries belong to the fixture and carry over from one case to the next, so every
        // case sets both pause and thinking outright. Setting them before the panel is built makes
        // this loop a test of the first drawing; changes while shown are tested after it.
        pauses.setPaused("claude", c.paused);
        if (c.thinks)
            thinking.begin("claude");
        else
            thinking.end("claude");
        auto thread = panel(c.agents, c.threadAgent);
        thread->resize(480, 480);
        thread->show();
        EXPECT_EQ(thread->agentLine()->isVisible(), c.agentLine.has_value());
        if (c.agentLine)
            EXPECT_EQ(thread->agentLine()->text(), *c.agentLine);
        EXPECT_EQ(thread->typingRow() != nullptr, c.typing);
        EXPECT_EQ(thread->statusRow()->isVisible(), c.status.has_value());
        if (c.status)
            EXPECT_EQ(thread->statusRow()->accessibleName(), *c.status);
        // The name is a C string, so one side is wrapped in std::string to compare characters and
        // not pointers. In this case the row exists without a display name and falls back to
        // "Agent".
        if (c.name == std::string("unnamed and thinking"))
            EXPECT_EQ(thread->typingRow()->accessibleName(), "Agent is typing");
        thread->model().stop();
    }

    // The rows follow the registries while shown.
    pauses.setPaused("claude", false);
    thinking.end("claude");
    auto thread = panel({rosterAgent("claude", "Ada", "online")}, QStringLiteral("claude"));
    thread->show();
    // No waits in this part: the panel's own typing and status rows change inside the registry
    // calls. A change that deferred them to the event loop would fail here.
    EXPECT_FALSE(thread->typingRow());
    thinking.begin("claude");
    EXPECT_TRUE(thread->typingRow());
    pauses.setPaused("claude", true);
    EXPECT_EQ(thread->statusRow()->accessibleName(), "Ada is paused");
    pauses.setPaused("claude", false);
    EXPECT_FALSE(thread->statusRow()->isVisible());
    thread->model().stop();

    // They read the agent's one state, whatever the server lists: being woken it is neither
    // online nor offline, and once its CLI ended by itself it is offline. The root's presence
    // follows on the next turn.
    DiscussionMessage root;
    root.id = QStringLiteral("evt_root");
    root.role = DiscussionRole::Agent;
    root.agentID = QStringLiteral("claude");
    root.body = QStringLiteral("Here is the plan.");
    // The root carries its own presence, online with no last-seen time, so its row can be checked
    // from the start without first waiting for the roster to fill it in.
    root.senderPresence = AgentPresence {true, std::nullopt};
    auto model = std::make_unique<DiscussionThreadViewModel>(
        modelServices(), ws, root, QStringLiteral("dev-user"),
        QList<DiscussionAgent> {rosterAgent("claude", "Ada", "online")}, std::nullopt);
    DiscussionThreadView live(viewServices(), std::move(model), [this] { ++threadsClosed; });
    live.show();
    // The dot is looked up afresh at every call because the row may draw its presence again
    // between calls, and a kept pointer could then be stale.
    const auto rootLine
        = [&] { return live.row(root.id)->findChild<PresenceDot *>()->line().text; };
    EXPECT_EQ(rootLine(), "Online");
    thinking.begin("claude");
    agentWakes.markLaunched("claude");
    // Waking is a third state next to online and offline. The roster still lists Ada as online and
    // thinking has begun, yet neither the offline line nor the typing row may show.
    EXPECT_FALSE(live.statusRow()->isVisible()) << "being woken is not offline";
    EXPECT_FALSE(live.typingRow()) << "nor is it here to type";
    // Unlike the status row, the root's row is updated on the event loop, so its text is waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return rootLine() == "Waking\u2026"; }));
    // The end of the pane outweighs the roster, which goes on listing the agent as online.
    // Clearing the record further down uncovers that listing again, and the root returns to
    // "Online".
    agentWakes.recordEnd("claude", PaneEnd {false, QStringLiteral("Its coding tool ended.")});
    EXPECT_EQ(live.statusRow()->accessibleName(), "Ada is offline");
    ASSERT_TRUE(waitUntil([&] { return rootLine() == "Offline"; }));
    EXPECT_FALSE(live.row(root.id)->findChild<AgentAvatar *>()->online());
    agentWakes.clear("claude");
    thinking.end("claude");
    EXPECT_FALSE(live.statusRow()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return rootLine() == "Online"; }));
    live.model().stop();

    // The id is "x1", so the match can come only from the name, with blanks trimmed and case
    // ignored: " ADA " finds "Ada". A blank query gives no answer at all, which is different from
    // false, since false would show the agent as offline.
    EXPECT_EQ(DiscussionThreadView::agentOnline(QStringLiteral(" ADA "),
                                                {rosterAgent("x1", "Ada", "online")}),
              true)
        << "matched by display name";
    EXPECT_EQ(DiscussionThreadView::agentOnline(QStringLiteral(" "), roster.roster), std::nullopt);
}

TEST_F(ScreenView, TheThreadChevronShowsAwayFromTheBottomAndBringsTheReaderBack)
{
    // Twenty-four lines overflow a panel 420 high, which gives the list a range to scroll. They
    // are stored before the panel exists, so they arrive with its first load.
    for (int i = 0; i < 24; ++i)
        postAsAgent(QStringLiteral("reply %1 with enough words to take a line").arg(i), "evt_root");
    auto thread = panel(roster.roster, QStringLiteral("alpha"));
    thread->resize(480, 420);
    thread->show();
    ASSERT_TRUE(waitUntil([&] { return thread->model().replies().size() == 24; }));
    QScrollBar *bar = thread->replyList()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    // Until the list has settled, the chevron is held back, or the jump from the top to the newest
    // reply during opening would flash it. The clock is moved in two steps so that work scheduled
    // in the first can fall due in the second.
    EXPECT_FALSE(thread->chevronArmed()) << "settling after opening";
    clock.advance(50ms);
    clock.advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return thread->chevronArmed(); }));
    ASSERT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }))
        << "opened at the newest reply";
    EXPECT_FALSE(thread->chevron()->isVisible());

    bar->setValue(0);
    // Moving the bar away from the bottom counts as the reader scrolling, and the list stops
    // following the newest reply. That is the condition for the chevron, which still has to wait
    // out its delay.
    ASSERT_TRUE(waitUntil([&] { return !thread->follow().follow.followTail; }));
    TestSupport::processEventsFor(50ms);
    // The 50 ms just spent are real time while the test clock stood still, so a chevron showing
    // now would have ignored its delay. Advancing the clock by exactly 400 ms then makes it due.
    EXPECT_FALSE(thread->chevron()->isVisible()) << "not before 0.4 s";
    clock.advance(400ms);
    ASSERT_TRUE(waitUntil([&] { return thread->chevron()->isVisible(); }));

    // A reply arriving while the reader is up the list does not move it.
    postAsAgent("a late reply", "evt_root");
    wake.wakeAll();
    ASSERT_TRUE(waitUntil([&] { return thread->model().replies().size() == 25; }));
    TestSupport::processEventsFor(100ms);
    // The bar must still read 0 after the loop has run, because a list that was wrongly following
    // would scroll on a later turn and not at the moment the reply is added.
    EXPECT_EQ(bar->value(), 0);

    thread->chevron()->click();
    // Following resumes inside the click, but the scroll itself comes with the event loop. Later
    // replies would thus keep the list at the bottom even before it has got there.
    EXPECT_TRUE(thread->follow().follow.followTail);
    ASSERT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }));
    ASSERT_TRUE(waitUntil([&] { return !thread->chevron()->isVisible(); }));
    thread->model().stop();
}

// The warning appears in a label inside a banner that is already on screen. Both the pointer and
// the number of banners are checked, so that typing and deleting a mention neither replaces the
// banner nor adds a second one.
TEST_F(ScreenView, AMentionTypedInTheLobbyCautionsInTheSameBanner)
{
    auto lobby = screen();
    lobby->show();
    // A mention can be recognised only against known agents, so the roster has to be read before
    // any typing starts.
    ASSERT_TRUE(waitUntil([&] { return lobby->controller().model().agents().size() == 1; }));
    QWidget *banner = lobby->findChild<QWidget *>("scopeLens.banner");
    ASSERT_NE(banner, nullptr);
    auto *caution = banner->findChild<QLabel *>("scopeLens.caution");
    ASSERT_NE(caution, nullptr);
    EXPECT_FALSE(caution->isVisible());

    QWidget *input = lobby->composer()->input();
    input->setFocus();
    // Real key events go to the input widget, so the text takes the path a person's typing takes,
    // through the editor and the composer to the warning. Setting the model's text would leave
    // that path out.
    QTest::keyClicks(input, "@alpha look at the dates");
    ASSERT_TRUE(waitUntil([&] { return caution->isVisible(); }));
    EXPECT_EQ(caution->text(), ScopeDraftCache::lobbyMentionWarning);
    EXPECT_EQ(lobby->findChild<QWidget *>("scopeLens.banner"), banner);

    // Select all and Backspace empty the field by keyboard as well. The caution must go away when
    // the mention does, without a message having been sent.
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return !caution->isVisible(); }));
    EXPECT_EQ(lobby->findChildren<QWidget *>("scopeLens.banner"), QList<QWidget *> {banner});
    lobby->controller().leave();
}

TEST_F(ScreenView, ADirectMessageBeginsWithItsAgentAndPresence)
{
    // The subject places the post in the direct message's scope, matching the mode set below. In
    // the Lobby, where posts have no subject, it would not be part of this conversation.
    postAsAgent("Here is the plan.", std::nullopt, QStringLiteral("dm_alpha"));
    DiscussionScreenInputs dm;
    dm.mode = DiscussionMode::discussion(QStringLiteral("dm_alpha"));
    // The header's agent comes from this id together with the roster, which is why the roster is
    // waited for before the name is checked.
    dm.coordinatorAgentId = QStringLiteral("alpha");
    auto page = screen(dm);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->controller().model().agents().size() == 1; }));
    DirectMessageHeader *header = page->directMessageHeader();
    // The roster names the agent before the first page shows: the header shows with the page.
    ASSERT_TRUE(waitUntil([&] { return header->isVisible(); }));
    EXPECT_EQ(header->nameText()->text(), "Alpha");
    EXPECT_EQ(header->presenceText()->text(), "\u00b7 Online");
    EXPECT_EQ(header->presenceDot()->line().text, "Online");
    EXPECT_TRUE(header->avatar()->online());
    page->controller().leave();

    auto lobby = screen();
    lobby->show();
    EXPECT_FALSE(lobby->directMessageHeader()->isVisible()) << "only in a direct message";
    lobby->controller().leave();

    // Who the header names, and how present they are.
    const QDateTime now = clock.now();
    // Two things are tried at once. "Online" with a capital does not count as online, so the
    // header falls back to the last-seen time: 300 seconds before now reads as "Active 5m ago".
    DiscussionAgent seen = rosterAgent("beta", "Beta", "Online");
    seen.lastSeenAt = now.addSecs(-300).toString(Qt::ISODate);
    DiscussionAgent unparsable = rosterAgent("beta", "", "offline");
    unparsable.lastSeenAt = QStringLiteral("yesterday");
    struct Case
    {
        std::optional<DiscussionAgent> counterpart;
        std::optional<QString> rosterName;
        QString name;
        QString presence;
        bool online;
    };
    // Whenever there is a counterpart, its name is used as it stands, even when empty or padded,
    // and the roster name serves only where there is none. With neither, the title is "Direct
    // Message". A last-seen text that is not a date gives plain "Offline".
    const QList<Case> cases {
        {std::nullopt, std::nullopt, "Direct Message", "Offline", false},
        {std::nullopt, QStringLiteral("Beta"), "Beta", "Offline", false},
        {seen, std::nullopt, "Beta", "Active 5m ago", false},
        {unparsable, QStringLiteral("Beta"), "", "Offline", false},
        {rosterAgent("beta", " Beta ", "online"), std::nullopt, " Beta ", "Online", true},
    };
    for (const Case &c : cases) {
        const DirectMessageHeaderInfo info
            = DirectMessageHeaderInfo::of(c.counterpart, c.rosterName);
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.presence.isOnline, c.online) << c.name.toStdString();
        EXPECT_EQ(presenceLine(info.presence, now).text, c.presence) << c.name.toStdString();
        // An id comes only from a counterpart. A roster name alone titles the header but gives it
        // no agent to point to.
        EXPECT_EQ(info.agentId.has_value(), c.counterpart.has_value());
    }
}

TEST_F(ScreenView, LoadingOlderMessagesKeepsTheReadersRowInPlace)
{
    // The first page holds the newest 50 of these 60, so 10 are left for the button to fetch.
    // After them nothing older remains, and the row with the button must disappear.
    for (int i = 0; i < 60; ++i)
        postAsAgent(QStringLiteral("message %1").arg(i));
    auto page = screen();
    page->resize(640, 560);
    page->show();
    DiscussionViewModel &model = page->controller().model();
    ASSERT_TRUE(waitUntil([&] { return model.events().size() == 50; }));
    LoadOlderRow *older = page->loadOlderRow();
    ASSERT_TRUE(waitUntil([&] { return older->isVisible(); }));
    EXPECT_EQ(older->button()->text(), "Load older messages");
    // The oldest loaded message, "message 10", stands right under the button. Once the ten older
    // ones are put in above it, it is the row whose place has to be kept.
    const QString reading = model.events().first().id;

    older->button()->click();
    EXPECT_TRUE(older->loading());
    // Following has to stop before the page arrives: a feed that still followed the tail would
    // answer the growth by jumping to the newest message.
    EXPECT_FALSE(page->feedPane()->feed()->follow().follow.followTail)
        << "the feed stops following while the page comes";
    ASSERT_TRUE(waitUntil([&] { return model.events().size() == 60; }));
    ASSERT_TRUE(waitUntil([&] { return !older->isVisible(); })) << "nothing older is left";
    DiscussionFeedView *feed = page->feedPane()->feed();
    QWidget *content = feed->widget();
    // Compares the scroll offset with the row's top in content coordinates; they are equal when
    // the row sits at the very top of the view. The check for an offset above 0 further down rules
    // out the trivial match at the start of the content.
    EXPECT_TRUE(waitUntil([&] {
        return feed->verticalScrollBar()->value()
            == feed->row(reading)->mapTo(content, QPoint(0, 0)).y();
    })) << "the row the reader was on is at the top";
    EXPECT_GT(feed->verticalScrollBar()->value(), 0);
    page->controller().leave();
}

TEST_F(ScreenView, EachScopeLoadSettlesTheFeedAgain)
{
    for (int i = 0; i < 30; ++i)
        postAsAgent(QStringLiteral("message %1 with enough words to take a line").arg(i));
    auto page = screen();
    page->show();
    DiscussionFeedView *feed = page->feedPane()->feed();
    QScrollBar *bar = feed->verticalScrollBar();
    // All three conditions are needed before the settling can be judged: the events are in, the
    // feed has taken the screen, and its layout has a range to scroll.
    ASSERT_TRUE(waitUntil([&] {
        return page->controller().model().events().size() == 30 && feed->isVisible()
            && bar->maximum() > 0;
    }));
    EXPECT_FALSE(feed->chevronArmed()) << "settling after the feed came on screen";
    clock.advance(50ms);
    clock.advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return feed->chevronArmed(); }));
    ASSERT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }));

    // Up the feed, the reader sees the jump button; a reload of the scope (a new feed epoch)
    // follows the tail again and settles anew before the button may show.
    bar->setValue(0);
    ASSERT_TRUE(waitUntil([&] { return !feed->follow().follow.followTail; }));
    clock.advance(400ms);
    ASSERT_TRUE(waitUntil([&] { return feed->jumpButton()->isVisible(); }));
    // Setting the epoch directly isolates what the feed does on a new scope load, without any
    // change to the events. The effects checked next come within the call: the button disarmed and
    // hidden, and following resumed although the reader was at the top.
    page->controller().loader().setFeedEpoch(1);
    EXPECT_FALSE(feed->chevronArmed());
    EXPECT_TRUE(feed->follow().follow.followTail);
    EXPECT_FALSE(feed->jumpButton()->isVisible());
    clock.advance(50ms);
    clock.advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return feed->chevronArmed(); }));
    EXPECT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }))
        << "back at the newest message";
    EXPECT_FALSE(feed->jumpButton()->isVisible());
    page->controller().leave();
}

// Each arrival past the limit changes both ends of the content: a row goes at the top and one is
// added at the bottom. The offset can then shrink without the person having touched anything, and
// reading that as a scroll up would wrongly detach the feed from the newest message.
TEST_F(ScreenView, NewMessagesPastTheWindowsTrimKeepTheFeedOnTheNewestUntilThePersonScrollsUp)
{
    // Forty-five posts leave room for five under the limit of 50. The first five new messages just
    // fill the window, and each of the other twenty-five pushes a row out, so both situations
    // occur in one run.
    for (int i = 0; i < 45; ++i)
        postAsAgent(QStringLiteral("message %1 with enough words to take a line").arg(i));
    auto page = screen();
    page->resize(1080, 760);
    page->show();
    DiscussionViewModel &model = page->controller().model();
    DiscussionFeedView *feed = page->feedPane()->feed();
    QScrollBar *bar = feed->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return model.events().size() == 45 && bar->maximum() > 0; }));
    clock.advance(50ms);
    clock.advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return feed->chevronArmed() && bar->value() == bar->maximum(); }));

    // Each new message past 50 trims the oldest row off the top as it arrives at the bottom.
    const auto inView = [&](const QString &id) {
        const DiscussionMessageRow *row = feed->row(id);
        if (!row)
            return false;
        const QRect place(row->mapTo(feed->viewport(), QPoint(0, 0)), row->size());
        return feed->viewport()->rect().contains(place);
    };
    for (int i = 0; i < 30; ++i) {
        // Every few messages one is long enough to wrap over several lines.
        QString text = QStringLiteral("new message %1").arg(i);
        // The uneven heights matter: what is added at the bottom is then often taller than what
        // leaves at the top, so the two changes do not cancel out. Ten of the thirty messages are
        // long, at i = 0, 3, 6 and so on up to 27.
        if (i % 3 == 0)
            text += QStringLiteral(", with a longer body that wraps").repeated(8);
        const QString id = postAsAgent(text);
        // The wake is repeated within the wait, because one that lands while a read is in flight
        // may bring nothing new. A single wake could leave this waiting for a row that no read is
        // going to fetch.
        ASSERT_TRUE(waitUntil([&] {
            wake.wakeAll();
            return feed->row(id) != nullptr;
        })) << "message "
            << i;
        TestSupport::processEventsFor(20ms);
        EXPECT_TRUE(feed->follow().follow.followTail) << "no scroll by the person, message " << i;
        // The feed and the model each keep their own idea of following. Both are checked, since
        // the model's decides how its window is trimmed while the feed's decides where the bar
        // goes.
        EXPECT_TRUE(model.followingTail()) << "message " << i;
        EXPECT_LE(model.events().size(), 50) << "message " << i;
        EXPECT_TRUE(waitUntil([&] { return inView(id); })) << "message " << i;
        // Later messages build on the same scroll state, so after one failure the rest would only
        // repeat it. HasFailure also sees the non-fatal EXPECT failures above.
        if (testing::Test::HasFailure())
            break;
    }

    // The person's own scroll up, by the wheel, does detach.
    const QPoint at = feed->viewport()->rect().center();
    // Three upward wheel steps, each with an angle delta of 120, go to the viewport as Qt would
    // deliver them. A wheel event marks the scroll as the person's own, which the shifts from
    // trimming above were not.
    for (int notch = 0; notch < 3; ++notch) {
        QWheelEvent wheel(at, feed->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(feed->viewport(), &wheel);
    }
    EXPECT_TRUE(waitUntil([&] { return !feed->follow().follow.followTail; }));
    EXPECT_TRUE(waitUntil([&] { return !model.followingTail(); }));
    page->controller().leave();
}

TEST_F(ScreenView, RowsOfferResendAndScopeInspectionAndIndentReplies)
{
    // The source "manual" with a person's id as the actor makes this a human message. Passing the
    // actor in lets the same helper write the signed-in person's messages and somebody else's.
    const auto postAsPerson
        = [&](const QString &text, const QString &actor, const std::optional<QString> &parent) {
              EventLog::NewEvent event {"agent.message",
                                        "human.message",
                                        QJsonObject {{"text", text}},
                                        {},
                                        parent,
                                        {},
                                        "manual",
                                        actor};
              return log().append(cloud->state(), ws, event).value("id").toString();
          };
    const QString me = LocalCloud::LocalCloudServer::developmentUser.id;
    const QString root = postAsAgent("The import ran.");
    const QString reply = postAsPerson("Which rows?", me, root);
    const QString mine = postAsPerson("Ship it tonight", me, std::nullopt);
    const QString theirs = postAsPerson("Not yet", QStringLiteral("usr_other"), std::nullopt);
    auto page = screen();
    page->show();
    DiscussionFeedView *feed = page->feedPane()->feed();
    ASSERT_TRUE(waitUntil([&] { return feed->row(theirs) != nullptr; }));
    page->controller().model().stopPolling();

    // A resend is offered when the message is both one's own and top-level. The four rows vary one
    // thing at a time from that case: another person, an agent, and one's own message inside a
    // thread.
    EXPECT_TRUE(feed->row(mine)->input().onResend) << "the person's own top-level message";
    EXPECT_FALSE(feed->row(theirs)->input().onResend) << "another person's";
    EXPECT_FALSE(feed->row(root)->input().onResend) << "an agent's";
    EXPECT_FALSE(feed->row(reply)->input().onResend) << "a reply in a thread";
    // The indent is on the layout of the wrapper around the row and not on the row itself, so it
    // is read from the parent widget.
    EXPECT_EQ(feed->row(reply)->parentWidget()->layout()->contentsMargins().left(), 16);
    EXPECT_EQ(feed->row(mine)->parentWidget()->layout()->contentsMargins().left(), 0);

    (*feed->row(mine)->input().onResend)();
    // The server's log is asked, not the feed, because the page's polling was stopped above. Each
    // match adds 1, so the sum reaches 2 when the original and one copy are both stored.
    ASSERT_TRUE(waitUntil([&] {
        int sent = 0;
        for (const QJsonObject &event : log().events(ws))
            sent += event.value("payload").toObject().value("text").toString() == "Ship it tonight";
        return sent == 2;
    }));

    // "Inspect scope" opens the inspector as a sheet; closing it clears the message.
    (*feed->row(reply)->input().onInspectScope)();
    ASSERT_TRUE(page->scopeInspector());
    EXPECT_TRUE(page->scopeInspector()->isVisible());
    // The inspected message is read from the panels' state, which is set as long as the sheet is
    // open. Closing the sheet has to clear it, or the same message would still count as being
    // inspected.
    const ScreenPanels::ScopeInspection found = page->controller().panels().scopeInspection(
        *page->controller().panels().inspectMessage());
    EXPECT_TRUE(found.parentFound);
    EXPECT_FALSE(found.currentScopeId) << "the Lobby has no scope id";
    EXPECT_EQ(found.currentScopeName, "Lobby");
    page->scopeInspector()->reject();
    ASSERT_TRUE(waitUntil([&] { return !page->controller().panels().inspectMessage(); }));
    // The reply above had its parent loaded. This message points to an event that the window does
    // not hold, and the lookup has to report that instead of failing.
    DiscussionMessage orphan;
    orphan.id = QStringLiteral("evt_orphan");
    orphan.parentEventId = QStringLiteral("evt_not_loaded");
    EXPECT_FALSE(page->controller().panels().scopeInspection(orphan).parentFound);

    // Folding a long message holds the reader's place.
    ASSERT_TRUE(feed->follow().follow.followTail);
    // The feed is at the bottom and following at this point. A fold changes the height of the
    // content, so if following stayed on, the view would be pulled to the end, away from the row
    // just clicked.
    feed->row(mine)->input().onFold();
    EXPECT_FALSE(feed->follow().follow.followTail);
    page->controller().leave();
}

// An answer is a message of its own that refers back by id: request_id names the question's id and
// plan_id the plan's. The receipts must appear under the rows asked about, so the test matches
// answers to rows across the conversation and checks that an ordinary message gets none.
TEST_F(ScreenView, AnsweredQuestionsAndStaffingPlansShowTheirReceiptsUnderTheirRows)
{
    const QString me = LocalCloud::LocalCloudServer::developmentUser.id;
    const auto post = [&](const QString &source, const QString &actor, const QJsonObject &payload) {
        EventLog::NewEvent event {"agent.message",
                                  source == "manual" ? "human.message" : "agent.message",
                                  payload,
                                  {},
                                  {},
                                  {},
                                  source,
                                  actor};
        return log().append(cloud->state(), ws, event).value("id").toString();
    };
    const QString question
        = post("alpha", "alpha",
               {{"text", "Ship tonight?"},
                {"decision_request",
                 QJsonObject {{"id", "q_ship"},
                              {"question", "Ship tonight?"},
                              {"to", "human"},
                              {"options",
                               QJsonArray {QJsonObject {{"id", "yes"}, {"label", "Ship it"}},
                                           QJsonObject {{"id", "no"}, {"label", "Wait"}}}}}}});
    const QString plan = post(
        "alpha", "alpha",
        {{"text", "Who takes what?"},
         {"staffing_plan",
          QJsonObject {
              {"id", "plan_1"},
              {"board_scope", "room_a"},
              {"rows",
               QJsonArray {
                   QJsonObject {{"key", "r1"}, {"work_type", "Backend"}, {"recipe_id", "rec_a"}},
                   QJsonObject {{"key", "r2"}, {"work_type", "Docs"}, {"recipe_id", "rec_b"}}}}}}});
    const QString plain = postAsAgent("Noted.");
    post("manual", me,
         {{"text", "Ship it"},
          {"decision_answer",
           QJsonObject {{"request_id", "q_ship"}, {"option_id", "yes"}, {"label", "Ship it"}}}});
    // Only r1 is given a recipe; r2's is empty, which means that nobody was assigned. The receipt
    // therefore counts one owner for two rows, and a version that counted the assignments would
    // say two.
    post("manual", me,
         {{"text", "Staffed"},
          {"staffing_answer",
           QJsonObject {{"plan_id", "plan_1"},
                        {"assignments",
                         QJsonArray {QJsonObject {{"row_key", "r1"}, {"recipe_id", "rec_a"}},
                                     QJsonObject {{"row_key", "r2"}, {"recipe_id", ""}}}}}}});
    auto page = screen();
    page->show();
    DiscussionFeedView *feed = page->feedPane()->feed();
    ASSERT_TRUE(waitUntil([&] { return feed->row(plain) != nullptr; }));
    page->controller().model().stopPolling();
    ASSERT_TRUE(waitUntil([&] { return feed->row(question) && feed->row(plan); }));
    // A row and its receipt are siblings inside one wrapper, so the search begins at the row's
    // parent. Searching the row itself would not find the receipt.
    const auto under = [&](const QString &id) { return feed->row(id)->parentWidget(); };
    EXPECT_TRUE(under(question)->findChild<DecisionAnswerReceipt *>());
    QStringList staffing;
    // Collects the texts placed directly in the wrapper and those one box deeper, wherever the
    // receipt puts its line. Limiting each step to direct children keeps the message's own deeper
    // texts out of the list.
    for (TWText *text : under(plan)->findChildren<TWText *>(Qt::FindDirectChildrenOnly))
        staffing << text->text();
    for (QWidget *box : under(plan)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        for (TWText *text : box->findChildren<TWText *>(Qt::FindDirectChildrenOnly))
            staffing << text->text();
    EXPECT_TRUE(staffing.contains(QString::fromUtf8("You set staffing — 1 owner")))
        << staffing.join(" | ").toStdString();
    EXPECT_FALSE(under(plain)->findChild<DecisionAnswerReceipt *>());
    page->controller().leave();
}

// Four requests are filed with one ordinary message after the first. That message breaks the run,
// so a lone request and a group of three can both be seen in the same feed.
TEST_F(ScreenView, PermissionRequestsDrawAsTheirCardsAndAreDecidedThere)
{
    // The id of the event the stand-in files with a new request.
    const auto ask = [&](const QString &action) {
        const QString request = cloud->state()
                                    .area<PermissionRequests>()
                                    .create(cloud->state(), ws, "alpha", action, "{}", 300)
                                    .value("id")
                                    .toString();
        // Creating a request also appends an event, and the last entry in the log is taken as that
        // event. Nothing else may be appended between the two statements. The request's id and the
        // event's id differ: the first identifies the decision, the second the row in the feed.
        return std::pair {request, log().events(ws).last().value("id").toString()};
    };
    const auto asked = ask("Bash: make");
    // Plain references and not structured bindings, because the lambda further down captures this
    // one, which the language does not allow for structured bindings before C++20.
    const auto &single = asked.first;
    const auto &singleEvent = asked.second;
    const QString between = postAsAgent("Building now.");
    const QString firstOfRun = ask("Read: a.txt").second;
    const QString secondOfRun = ask("Read: b.txt").second;
    const QString thirdOfRun = ask("Read: c.txt").second;
    auto page = screen();
    page->show();
    DiscussionFeedView *feed = page->feedPane()->feed();
    ASSERT_TRUE(waitUntil([&] { return feed->permissionStack(firstOfRun) != nullptr; }));

    // One request is its own row, in place of a message row.
    PermissionRequestRow *row = feed->permissionRow(singleEvent);
    ASSERT_TRUE(row);
    EXPECT_FALSE(feed->row(singleEvent));
    EXPECT_EQ(row->parsed().permId, single);
    EXPECT_TRUE(feed->row(between));
    // A run of three folds into one stack at its first request; the others draw nothing alone.
    PermissionRequestStack *stack = feed->permissionStack(firstOfRun);
    EXPECT_EQ(stack->items().size(), 3);
    for (const QString &absorbed : {secondOfRun, thirdOfRun}) {
        EXPECT_FALSE(feed->row(absorbed));
        EXPECT_FALSE(feed->permissionRow(absorbed));
    }
    // The stack starts folded, and toggling it creates a row for each of its three items. It is
    // left open on purpose of the last check, which expects the redraw after the decision not to
    // fold it again.
    stack->toggle();
    EXPECT_EQ(stack->rows().size(), 3);

    // Approving records the decision at the server; its event, read at a wake, settles the same
    // row.
    const auto stored = [&] {
        for (const QJsonObject &request : cloud->state().area<PermissionRequests>().requests[ws]) {
            if (request.value("id").toString() == single)
                return request.value("decision").toString();
        }
        return QString();
    };
    row->pressApprove();
    ASSERT_TRUE(waitUntil([&] { return stored() == "approve"; }));
    // The wake of the decided event; repeated, as one may land while a read is in flight.
    ASSERT_TRUE(waitUntil([&] {
        wake.wakeAll();
        return feed->permissionRow(singleEvent)->decision().has_value();
    }));
    // The pointer is compared, not just the content: the decision has to reach the existing card.
    // Replacing the widget would lose whatever state the person had opened on it.
    EXPECT_EQ(feed->permissionRow(singleEvent), row);
    EXPECT_EQ(row->decision()->decision, "approve");
    EXPECT_TRUE(row->state().settled());
    EXPECT_TRUE(feed->permissionStack(firstOfRun)->expanded()) << "the fold stays as it was";
    page->controller().leave();
}

TEST_F(ScreenView, APersonsMessageShowsWhereItsReplyStands)
{
    const QString me = LocalCloud::LocalCloudServer::developmentUser.id;
    EventLog::NewEvent asked {"agent.message",
                              "human.message",
                              QJsonObject {{"text", "@Alpha ?"}},
                              {},
                              {},
                              {},
                              "manual",
                              me};
    const QString mine = log().append(cloud->state(), ws, asked).value("id").toString();
    // The arc is begun and moved to waking before the page is created, so the caption must come
    // from state that already existed and not merely from a change seen while the page is open.
    world.arcs.begin(mine, QString(), 1, {"alpha"});
    world.arcs.promote(mine, ReplyArcStage::waking("alpha"));
    auto page = screen();
    page->show();
    DiscussionFeedView *feed = page->feedPane()->feed();
    // Both the row and the roster are needed: the caption gives the agent's display name, "Alpha",
    // while the arc itself knows only the id "alpha".
    ASSERT_TRUE(waitUntil(
        [&] { return feed->row(mine) && !page->controller().model().agents().isEmpty(); }));
    page->controller().model().stopPolling();
    // Looked up again at each call, and checked for null in the wait, since the caption may not
    // exist yet when the row first appears. It sits beside the message in the row's wrapper.
    const auto caption
        = [&] { return feed->row(mine)->parentWidget()->findChild<ReplyArcCaptionView *>(); };
    ASSERT_TRUE(waitUntil([&] { return caption() && caption()->text().contains("Alpha"); }));
    world.arcs.promote(mine, ReplyArcStage::delivered());
    // Visibility is asked relative to the page, so the answer depends on the caption and the
    // widgets between it and the page, whatever the state of the window itself.
    EXPECT_TRUE(caption()->isVisibleTo(page.get()));
    page->controller().leave();
}

// The feed's typing rows follow each agent's one state: thinking about a message, the agent has
// its row; paused (the person's Stop), it has none, whatever thinking lingers.
TEST_F(ScreenView, TypingRowsFollowEachAgentsOneState)
{
    auto page = screen();
    page->show();
    DiscussionFeedView *feed = page->feedPane()->feed();
    ASSERT_TRUE(waitUntil([&] { return !page->controller().model().agents().isEmpty(); }));
    thinking.begin("alpha");
    ASSERT_TRUE(waitUntil([&] { return feed->typingRows().size() == 1; }));
    // Thinking is not ended here. The typing row must go because pausing outranks it, and the
    // agent is still marked as thinking when the row disappears.
    pauses.setPaused("alpha", true);
    EXPECT_TRUE(waitUntil([&] { return feed->typingRows().isEmpty(); }));
    page->controller().leave();
}

// An agent starting to work is announced from inside the work (a pane about to type a message
// in): the feed draws it once that work is done, once for every change meanwhile.
TEST_F(ScreenView, LiveStateChangesDrawTheFeedOnceAfterTheWorkThatAnnouncedThem)
{
    auto page = screen();
    page->show();
    ConversationFeedPane *pane = page->feedPane();
    ASSERT_TRUE(waitUntil([&] { return !page->controller().model().agents().isEmpty(); }));
    // Draws still due from opening the page are let through first; otherwise they would be counted
    // against the changes made below.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    int builds = 0;
    // The hook is wrapped and not replaced: the earlier handler is copied into the lambda and
    // called after counting, so the screen goes on getting its notifications as before.
    pane->built = [&builds, screens = pane->built](const DiscussionTimelineSnapshot &snapshot,
                                                   const DiscussionFilterState &filters, int rows) {
        ++builds;
        screens(snapshot, filters, rows);
    };
    // Three changes in a row, of which the last two cancel out. None may build the feed inside the
    // call; the single turn of the loop that follows has to fold them into one build showing the
    // final state, which is one typing row.
    thinking.begin("alpha");
    pauses.setPaused("alpha", true);
    pauses.setPaused("alpha", false);
    EXPECT_EQ(builds, 0);
    EXPECT_TRUE(pane->feed()->typingRows().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(pane->feed()->typingRows().size(), 1);
    // A change of the model draws at once, and the one still due is not drawn again.
    thinking.end("alpha");
    // Ending the thinking leaves a draw due, and refresh() builds at once with that change already
    // included. The following turn must drop the pending draw, so the total is 2 and not 3.
    pane->refresh();
    EXPECT_TRUE(pane->feed()->typingRows().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 2);
    page->controller().leave();
}

// Whom a reply arc's caption names, and whether that agent is seen taking the message up.
TEST_F(ScreenView, AReplyArcNamesTheResponderWorkingOnTheMessage)
{
    const QDateTime now = world.clock.now();
    const QList<DiscussionAgent> agents {rosterAgent("alpha", "Alpha", "online"),
                                         rosterAgent("beta", "Beta", "online")};
    // Sets up the two separate facts that the cases combine: alpha is working, and "evt_landed"
    // has reached alpha. Beta has neither.
    world.working.stop("alpha", "pane-1", true, now, WorkEndReason::ObservedIdle, std::nullopt);
    world.working.noteProgress("alpha", now);
    world.deliveries.markLanded("evt_landed", "alpha", now);
    const auto arc = [](const QString &id, ReplyArcStage stage, QSet<QString> responders) {
        ReplyArcState state;
        state.eventId = id;
        state.stage = std::move(stage);
        state.responders = std::move(responders);
        return state;
    };
    struct Case
    {
        const char *name;
        ReplyArcState arc;
        QString agentName;
        bool observed;
    };
    // An agent is seen working on a message only when both facts hold for it: the message reached
    // that agent and the agent is working. The "evt_other" case lacks the first and the beta case
    // both. Waking and held take the name from the stage, since their responders are empty; sent
    // and delivered take it from the responders, and with none the name stays empty.
    const QList<Case> cases {
        {"waking", arc("evt_a", ReplyArcStage::waking("beta"), {}), "Beta", false},
        {"held", arc("evt_a", ReplyArcStage::held("alpha"), {}), "Alpha", false},
        {"delivered to one working on it", arc("evt_landed", ReplyArcStage::delivered(), {"alpha"}),
         "Alpha", true},
        {"delivered, working but not reached",
         arc("evt_other", ReplyArcStage::delivered(), {"alpha"}), "Alpha", false},
        {"delivered, reached but not working",
         arc("evt_landed", ReplyArcStage::delivered(), {"beta"}), "Beta", false},
        {"delivered to anyone", arc("evt_a", ReplyArcStage::delivered(), {}), "", false},
        // On its way, the caption names the agent it goes to, in case that one cannot answer.
        {"sent", arc("evt_a", ReplyArcStage::sent(), {"alpha"}), "Alpha", false},
    };
    const AgentLiveStateSources states {&world.working};
    for (const Case &c : cases) {
        const ReplyArcReading reading
            = replyArcReading(c.arc, agents, states, world.deliveries, now);
        EXPECT_EQ(reading.agentName, c.agentName) << c.name;
        EXPECT_EQ(reading.observed, c.observed) << c.name;
    }
    // A responder whose turn is no longer seen (its dispatch timed out) does not read as working
    // on it, nor does one the person paused.
    EXPECT_FALSE(
        replyArcReading(cases.at(2).arc, agents, states, world.deliveries, now.addSecs(181))
            .observed);
    // This local registry hides the fixture's member of the same name, so the pause applies to
    // this one reading and leaves the shared registry alone.
    AgentPauseRegistry pauses;
    pauses.setPaused("alpha", true);
    EXPECT_FALSE(replyArcReading(cases.at(2).arc, agents,
                                 AgentLiveStateSources {&world.working, nullptr, &pauses},
                                 world.deliveries, now)
                     .observed);
}

TEST_F(ScreenView, AFeedWhoseRowsAreAllFilteredOutSaysSo)
{
    postAsAgent("The import ran.");
    auto page = screen();
    page->show();
    DiscussionFeedView *feed = page->feedPane()->feed();
    ASSERT_TRUE(waitUntil([&] { return !page->controller().model().events().isEmpty(); }));
    page->controller().model().stopPolling();
    EXPECT_FALSE(feed->placeholder());
    DiscussionFilterState filters;
    filters.query = QStringLiteral("nothing like this");
    // Emitting the toolbar's signal stands for the person changing the filter, and the feed
    // answers within the call, so no wait is needed. An empty filter state, emitted below, brings
    // the rows back.
    Q_EMIT page->feedPane()->toolbar()->filtersChanged(filters);
    ASSERT_TRUE(feed->placeholder());
    EXPECT_EQ(feed->placeholder()->findChild<TWText *>()->text(),
              "No messages match your filters.");
    Q_EMIT page->feedPane()->toolbar()->filtersChanged({});
    EXPECT_FALSE(feed->placeholder());
    page->controller().leave();
}

// A long conversation whose 4th post is far older than the loaded messages: a search for it says
// it ran over the loaded messages only and offers the older ones; searching them finds the post,
// and a search that matches nothing anywhere says so once all were read.
TEST_F(ScreenView, ASearchBeyondTheLoadedMessagesSaysSoAndSearchesTheOlderOnes)
{
    for (int i = 0; i < 3; ++i)
        postAsAgent(QStringLiteral("early post %1").arg(i));
    postAsAgent(QStringLiteral("the kickoff notes are in the brief"));
    // Many posts later, more than the window keeps.
    for (int i = 0; i < 600; ++i)
        postAsAgent(QStringLiteral("progress post %1").arg(i));
    auto page = screen();
    page->resize(640, 560);
    page->show();
    DiscussionViewModel &model = page->controller().model();
    ASSERT_TRUE(waitUntil([&] { return model.events().size() == 50; }));
    // Polling is stopped so that the difference in reads taken around the search counts the
    // search's own requests and not the periodic ones.
    model.stopPolling();
    DiscussionFeedView *feed = page->feedPane()->feed();
    TWSearchField *field = page->feedPane()->toolbar()->searchField();
    QTest::mouseClick(field->field(), Qt::LeftButton);
    QTest::keyClicks(field->field(), "kickoff");
    // The wording is the point here: while older messages remain unread, the placeholder speaks of
    // the loaded messages only and offers a button. The text without "loaded" is kept for when
    // everything has been read.
    ASSERT_TRUE(waitUntil([&] {
        return feed->placeholder()
            && feed->placeholder()->findChild<TWText *>()->text()
            == "None of the loaded messages match your filters.";
    }));
    auto *search = feed->placeholder()->findChild<QPushButton *>("chat.searchOlder");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->text(), "Search older messages");
    const int readsBefore = eventReads();
    QTest::mouseClick(search, Qt::LeftButton);
    // A longer limit than the default, because the search makes several requests one after the
    // other.
    ASSERT_TRUE(waitUntil([&] { return !model.searchingOlder(); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return !feed->placeholder(); }));
    const QList<TallowinKit::CoordinationEvent> shown
        = page->controller().timeline().snapshot().visibleEvents;
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().payload->objectDictionary()->value("text").stringValue(),
              QString("the kickoff notes are in the brief"));
    EXPECT_GT(eventReads() - readsBefore, 1) << "it read back page by page";
    // Paging back moved the window away from the live end, so newer messages are now outside it.
    // The next search therefore cannot conclude anything from this window alone.
    EXPECT_TRUE(model.hasNewer()) << "the newest messages wait at the end";

    // Nothing anywhere: once the whole conversation was read (from its newest end, which the
    // window had left) it says so, with nothing more to offer.
    field->field()->clear();
    QTest::keyClicks(field->field(), "no such words");
    ASSERT_TRUE(waitUntil([&] {
        return feed->placeholder()
            && feed->placeholder()->findChild<QPushButton *>("chat.searchOlder");
    }));
    QTest::mouseClick(feed->placeholder()->findChild<QPushButton *>("chat.searchOlder"),
                      Qt::LeftButton);
    // Both conditions are needed. A search that is no longer running may have stopped at a match
    // or part of the way, and only the absence of older messages shows that it got to the
    // beginning.
    ASSERT_TRUE(waitUntil([&] { return !model.searchingOlder() && !model.hasOlder(); }, 30s));
    ASSERT_TRUE(waitUntil([&] {
        return feed->placeholder()
            && feed->placeholder()->findChild<TWText *>()->text()
            == "No messages match your filters.";
    }));
    EXPECT_FALSE(feed->placeholder()->findChild<QPushButton *>("chat.searchOlder"));
    page->controller().leave();
}

// Scrolling up a long conversation brings older messages in as the reader reaches them, a page
// at a time, with the row the reader was on kept in place.
TEST_F(ScreenView, ScrollingUpLoadsOlderMessagesAsTheReaderReachesThem)
{
    for (int i = 0; i < 300; ++i)
        postAsAgent(QStringLiteral("message %1 with enough words to take a line").arg(i));
    auto page = screen();
    page->resize(640, 560);
    page->show();
    DiscussionViewModel &model = page->controller().model();
    ASSERT_TRUE(waitUntil([&] { return model.events().size() == 50; }));
    model.stopPolling();
    DiscussionFeedView *feed = page->feedPane()->feed();
    QScrollBar *bar = feed->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    const QString reading = model.events().first().id;
    // The wheel, as the reader turns it, until the feed reaches its top.
    for (int turn = 0; turn < 400 && model.events().size() == 50; ++turn) {
        const QPoint at = feed->viewport()->rect().center();
        QWheelEvent wheel(at, feed->viewport()->mapToGlobal(at), QPoint(0, 0), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(feed->viewport(), &wheel);
        QCoreApplication::processEvents();
    }
    // The first 50 plus one page of 200 make 250. Of the 300 posts 50 remain, which is why older
    // messages must still be on offer at the end. A larger count would mean that the feed had gone
    // on loading without being asked.
    ASSERT_TRUE(waitUntil([&] { return model.events().size() == 250; }))
        << "one older page, " << DiscussionViewModel::olderPageSize << " events";
    EXPECT_TRUE(waitUntil([&] {
        // The row is fetched anew at every try and may be absent while the feed is being rebuilt,
        // so null means "not yet". The message was at the top when the page was requested, so its
        // top edge should again equal the scroll offset.
        QWidget *row = feed->row(reading);
        return row && bar->value() == row->mapTo(feed->widget(), QPoint(0, 0)).y();
    })) << "the row the reader was on stays where it was";
    EXPECT_TRUE(model.hasOlder());
    page->controller().leave();
}

// Scrolled back after an older page, the reader stays on the row at the top of the view
// whatever changes above it: new messages that trim the oldest rows off the window (and put a
// day divider on the new first row), a reply that grows a row above, the page before, a row
// above that grows on its own.
using PostAsAgent = std::function<QString(const QString &, const std::optional<QString> &)>;
// Each case acts in two stages: change() alters the conversation straight away and returns a test
// that tells when the feed's data shows it. The caller can thus measure the reader's place once
// the change has arrived, without knowing what kind of change it was.
struct PlaceCase
{
    const char *name;
    // Changes the conversation and says when the feed has it.
    std::function<std::function<bool()>(const PostAsAgent &, DiscussionView &)> change;
};

// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter. Without it a failure would show the raw bytes of the struct.
void PrintTo(const PlaceCase &c, std::ostream *out)
{
    *out << c.name;
}

// ScreenView already derives from testing::Test, so the parameter comes in through
// WithParamInterface. Deriving from TestWithParam as well would bring in a second testing::Test
// base.
class ReadersPlace
    : public ScreenView
    , public testing::WithParamInterface<PlaceCase>
{
};

TEST_P(ReadersPlace, StaysOnTheRowAtTheTopOfTheView)
{
    for (int i = 0; i < 600; ++i)
        postAsAgent(
            QStringLiteral("Earlier note %1: the importer reads the dates in UTC now.").arg(i));
    auto page = screen();
    page->resize(1080, 720);
    page->show();
    DiscussionViewModel &model = page->controller().model();
    ASSERT_TRUE(waitUntil([&] { return model.events().size() == 50; }));
    DiscussionFeedView *feed = page->feedPane()->feed();
    QScrollBar *bar = feed->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    page->loadOlderRow()->button()->click();
    // The window now holds the first 50 and one older page of 200. Several cases depend on the
    // size of 250, the first of them on its being full, so that new messages push old ones out.
    ASSERT_TRUE(waitUntil([&] { return !model.loadingOlder() && model.events().size() == 250; }));
    // The reader on a row well down the window, a little of the row before it above.
    const QString reading = model.events().at(30).id;
    QWidget *row = feed->row(reading);
    ASSERT_TRUE(row);
    const auto rowTop = [&] { return row->mapTo(feed->widget(), QPoint(0, 0)).y(); };
    // Puts the row's top 20 pixels below the top of the view. The assertion after the loop has run
    // makes sure the bar accepted the value and was not clamped, since otherwise the final
    // comparison would begin from a wrong distance.
    bar->setValue(rowTop() - 20);
    QCoreApplication::processEvents();
    ASSERT_EQ(rowTop() - bar->value(), 20);
    ASSERT_FALSE(feed->follow().follow.followTail);

    const std::function<bool()> shown = GetParam().change(
        [this](const QString &text, const std::optional<QString> &parent) {
            return postAsAgent(text, parent);
        },
        *page);
    // Moving the clock by one poll interval per try makes the model read the log again, which is
    // how posted messages get in here; no wake is sent. Cases that involve no post simply pass
    // once their own condition holds.
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(DiscussionViewModel::pollInterval);
        return shown();
    }));
    QCoreApplication::processEvents();
    // rowTop works on the widget found earlier, so the feed must have kept that same widget.
    // Asserting it first also stops the test before a replaced row is used.
    ASSERT_EQ(feed->row(reading), row);
    // The row may have moved within the content by any amount; what counts is that the scroll
    // offset moved by the same amount. A row 40 pixels lower, for example, needs an offset 40
    // larger to stay 20 below the top.
    EXPECT_EQ(rowTop() - bar->value(), 20);
    page->controller().leave();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReadersPlace,
    testing::Values(
        PlaceCase {"NewMessagesTrimTheOldestRows",
                   [](const PostAsAgent &post, DiscussionView &page) -> std::function<bool()> {
                       DiscussionViewModel &model = page.controller().model();
                       const QString first = model.events().first().id;
                       // The window is full, so fourteen arrivals at the end push fourteen rows
                       // off the start. The reader's row goes from index 30 to 16 and all that was
                       // above it shifts.
                       for (int i = 0; i < 14; ++i)
                           post(QStringLiteral("New %1").arg(i), std::nullopt);
                       // The returned test runs after this lambda has ended, so the first id is
                       // captured by value. The model is captured by reference, which is fine
                       // because the page outlives the wait.
                       return [&model, first] {
                           return model.events().size() == 250
                               && model.events().first().id != first;
                       };
                   }},
        PlaceCase {"AReplyUnderARowAbove",
                   [](const PostAsAgent &post, DiscussionView &page) -> std::function<bool()> {
                       DiscussionViewModel &model = page.controller().model();
                       const QString root = model.events().at(10).id;
                       const QString reply = post("A reply", root);
                       return [&model, reply] {
                           for (const TallowinKit::CoordinationEvent &event : model.events()) {
                               if (event.id == reply)
                                   return true;
                           }
                           return false;
                       };
                   }},
        PlaceCase {"ThePageBefore",
                   [](const PostAsAgent &, DiscussionView &page) -> std::function<bool()> {
                       DiscussionViewModel &model = page.controller().model();
                       const qint64 oldest = model.events().first().seq;
                       model.loadOlder();
                       // Checking loadingOlder alone could pass without any page having come in,
                       // so the oldest sequence number must have gone down as well.
                       return [&model, oldest] {
                           return !model.loadingOlder() && model.events().first().seq < oldest;
                       };
                   }},
        // As a row does whose content grows later by itself (an image that loads).
        PlaceCase {"ARowAboveGrowsOnItsOwn",
                   [](const PostAsAgent &, DiscussionView &page) -> std::function<bool()> {
                       QWidget *row = page.feedPane()->feed()->row(
                           page.controller().model().events().at(10).id);
                       const int height = row->height();
                       row->setMinimumHeight(height + 40);
                       // The minimum height takes effect when the layout next runs, so the case
                       // reports done only when the row has really grown by 40 pixels.
                       return [row, height] { return row->height() == height + 40; };
                   }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScreenView, TheFeedDrawsTheScreensOwnProjectionAndANewScopeStartsUnfiltered)
{
    const QString first = postAsAgent("The import ran.");
    auto page = screen();
    page->show();
    DiscussionFeedView *feed = page->feedPane()->feed();
    ASSERT_TRUE(waitUntil([&] { return feed->row(first) != nullptr; }));
    page->controller().model().stopPolling();

    // Filtering draws the screen's projection with the toolbar's filters: one build, not two.
    const int builds = page->controller().timeline().builds();
    DiscussionFilterState filters;
    filters.query = QStringLiteral("nothing like this");
    Q_EMIT page->feedPane()->toolbar()->filtersChanged(filters);
    EXPECT_EQ(page->controller().timeline().filters(), filters);
    EXPECT_EQ(page->controller().timeline().builds(), builds + 1);
    EXPECT_FALSE(feed->row(first));

    // Another scope opens unfiltered, in the toolbar as in the feed.
    DiscussionScreenInputs other;
    other.mode = DiscussionMode::discussion(QStringLiteral("disc_other"));
    // The "nothing like this" filter is still active when the scope changes. Toolbar and timeline
    // hold the filters separately, so both must be back to the default; clearing one alone would
    // show an empty search field over a filtered feed.
    page->controller().setInputs(other);
    EXPECT_EQ(page->feedPane()->toolbar()->filters(), DiscussionFilterState {});
    EXPECT_EQ(page->controller().timeline().filters(), DiscussionFilterState {});
    page->controller().leave();
}

TEST(FeedPlaceholderText, SaysWhyNothingShows)
{
    struct Case
    {
        bool object;
        qsizetype events;
        int drawn;
        bool filtered;
        int unknown;
        QString name;
        std::optional<QString> text;
        bool help;
    };
    const QString tail = QString::fromUtf8(
        "That usually means an agent published under an identity nobody was cast as — worth "
        "reporting.");
    // The order of the checks can be read from the cases. Anything drawn means no placeholder,
    // even with a filter and unknown senders. Next, no events at all gives the "nothing yet" text,
    // even with a filter set. Then an active filter takes the blame before unknown senders do, and
    // only after that are those counted, with singular and plural wording and a help link.
    const QList<Case> cases {
        {false, 3, 2, true, 1, "none", std::nullopt, false},
        {false, 0, 0, false, 0, "nothingYet",
         "Start the conversation, or run /twx handoff from an agent.", false},
        {true, 0, 0, true, 0, "nothingYet",
         "Messages and agent activity about this object will appear here.", false},
        {false, 3, 0, true, 2, "filteredOut", "No messages match your filters.", false},
        {false, 3, 0, false, 0, "hidden(unknown: 0)", "Nothing to show here yet.", false},
        {false, 3, 0, false, 1, "hidden(unknown: 1)",
         "1 message here is from a sender this workspace doesn't recognise, so it isn't shown. "
             + tail,
         true},
        {false, 3, 0, false, 3, "hidden(unknown: 3)",
         "3 messages here are from senders this workspace doesn't recognise, so they aren't shown. "
             + tail,
         true},
    };
    for (const Case &c : cases) {
        DiscussionFilterState filter;
        if (c.filtered)
            filter.query = QStringLiteral("ship");
        // The arguments run drawn, unknown, events, which is not the order of the struct's fields.
        // They are all integers, so a mix-up would compile. The object flag is left to the next
        // call, because it changes the wording and not the reason.
        const FeedPlaceholder placeholder
            = FeedPlaceholder::of(c.drawn, c.unknown, c.events, filter);
        const FeedPlaceholderView shown = feedPlaceholderView(placeholder, c.object);
        EXPECT_EQ(placeholder.description(), c.name);
        EXPECT_EQ(shown.text, c.text) << c.name.toStdString();
        EXPECT_EQ(shown.helpLink, c.help) << c.name.toStdString();
    }
}

TEST(ThreadFollow, TheChevronKeepsTheGapAndAFoldHoldsThePlace)
{
    DiscussionScrollFollowController follow;
    // Starts from a reader who has scrolled up, with a gap below and 30 pixels of unexplained
    // upward movement. Going back to the bottom must forget that movement, as it would otherwise
    // count towards the next detachment, but keep the gap, which scrolling does not fill.
    follow.follow.atBottom = false;
    follow.follow.followTail = false;
    follow.follow.hasGap = true;
    follow.follow.unexplainedScrollUp = 30;
    follow.returnToBottom();
    EXPECT_TRUE(follow.follow.atBottom && follow.follow.followTail);
    EXPECT_TRUE(follow.follow.hasGap);
    EXPECT_TRUE(follow.follow.unsampledStateChange);
    EXPECT_EQ(follow.follow.unexplainedScrollUp, 0);
    EXPECT_EQ(follow.publishCount, 1);
    follow.returnToBottom();
    EXPECT_EQ(follow.publishCount, 1) << "already there: no announcement";

    // Holding the place turns off following but leaves atBottom true, as the view has not moved.
    // The two flags are therefore independent. The counter rises from 1 to 2 for this change and
    // stays there when the call is repeated.
    follow.holdPlace();
    EXPECT_FALSE(follow.follow.followTail);
    EXPECT_TRUE(follow.follow.atBottom);
    EXPECT_EQ(follow.publishCount, 2);
    follow.holdPlace();
    EXPECT_EQ(follow.publishCount, 2);
}

TEST(ThreadTexts, CountsReplies)
{
    // One takes the singular and larger counts the plural. Twelve makes sure the whole number is
    // considered, not just a single digit.
    EXPECT_EQ(DiscussionThreadView::replyCountText(1), "1 reply");
    EXPECT_EQ(DiscussionThreadView::replyCountText(2), "2 replies");
    EXPECT_EQ(DiscussionThreadView::replyCountText(12), "12 replies");
}

} // namespace

} // namespace discussion_view_test
