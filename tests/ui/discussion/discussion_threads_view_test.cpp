// The discussion list panel on screen (offscreen) against the local stand-in, used as a person
// would: the new-discussion sheet, the rows' menus, the reset and the kit's dialogs, a
// requested direct message, and a list longer than the window. With TALLOWIN_SCREENSHOT_DIR set
// it also saves the panel and the sheet in both schemes.
#include "agents/live_state/agent_thinking_registry.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/conversation_view_support.h"
#include "discussion/direct_message.h"
#include "discussion/discussion_list_controller.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_view_model.h"
#include "discussion/first_message_milestone.h"
#include "discussion/transcript_cache.h"
#include "discussion_doubles.h"
#include "discussions.h"
#include "event_log.h"
#include "feed_test_support.h"
#include "foundation/user_defaults.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "roster_agents.h"
#include "screen_world.h"
#include "task_runner.h"
#include "teams/recipe_store.h"
#include "ui/discussion/discussion_threads_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_threads_view_test {

using LocalCloud::EventLog;
using LocalCloud::Fault;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

// The team the person works with, deployed.
struct TeamStore final : PersonaReading
{
    std::optional<QString> currentTeamId() const override { return current; }
    QList<DeployedTeam> deployedTeams() const override
    {
        // The one deployed team is listed whether or not it is the current one; its id is the
        // value a test puts in `current` to select it.
        return {{QStringLiteral("team_1"), QStringLiteral("Release crew"), {}, {}}};
    }
    // Empty unless a test sets it, and without a current team the panel hides its team banner.
    std::optional<QString> current;
};

// Chooses an item of the menu that pops up when `button` is clicked.
bool chooseFromMenu(QAbstractButton *button, const QString &item)
{
    button->click();
    QMenu *menu = nullptr;
    // The popup may come up after click() has returned, so it is waited for. A popup that is not a
    // QMenu casts to null and the wait goes on.
    if (!waitUntil([&] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu != nullptr;
        }))
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == item) {
            // An open popup grabs input, so it is closed before the action runs and perhaps opens
            // a dialog or rebuilds the rows.
            menu->close();
            action->trigger();
            return true;
        }
    }
    // Closed on a miss as well; otherwise the next call could find this menu as the active popup
    // and search the wrong one.
    menu->close();
    return false;
}

class ThreadsView
    : public testing::Test
    , public TestSupport::ScreenWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // a server.
        ASSERT_TRUE(cloud);
        // The preferences live in a temporary folder of this fixture, so each test starts without
        // a remembered coordinator.
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.conf"));
        service = std::make_unique<DiscussionService>(*client);
        // One agent is online, one has no status and one is of the Ollama kind. Between them they
        // cover the picker's order, its online suffix and its exclusion.
        roster.roster = {rosterAgent("claude", "Ada", {.kind = "claude", .status = "online"}),
                         rosterAgent("codex", "Codex", {.kind = "codex"}),
                         rosterAgent("ollama", "Llama", {.kind = "ollama", .status = "online"})};
        // The store is filled once, here. A test that changes roster.roster later changes the
        // coordinator candidates but not this store.
        rosterStore.setAgents(roster.roster);
    }

    void TearDown() override
    {
        // The panel goes first, while everything it was built from still exists. The scheme
        // override is then lifted, because the theme works on the application object, which the
        // following tests share.
        panel.reset();
        theme.setSchemeOverride(std::nullopt);
    }

    DiscussionView *conversation(const DiscussionScreenInputs &inputs, QWidget *parent)
    {
        ConversationContext context {clock,       clock,     roster,    wake,
                                     transcripts, milestone, neighbours};
        // The model gets an empty send scope; the mode, name and coordinator of the chosen
        // conversation travel in `inputs`, which go to the controller.
        auto model = std::make_unique<DiscussionViewModel>(*service, context, ws, SendScope {},
                                                           QStringLiteral("dev-user"));
        auto controller = std::make_unique<DiscussionScreenController>(screenServices(),
                                                                       std::move(model), inputs);
        const ComposerViewModel::Shared composer = composerShared();
        // The conversation and the thread services nested in it get the same service, roster,
        // composer and world.rows, so both work on one set of data.
        const DiscussionViewServices viewServices {
            feedServices(world.rows, world.typing, *service),
            composer,
            composerWidgetServices(),
            rosterStore,
            shimmer,
            {threadServices(*service, wake, roster),
             {world.rows, thinking, pauses, world.typing.working, agentWakes, attention, drafts,
              composer, composerWidgetServices(), clock}},
            orchestration};
        // Returned as a plain pointer because the Qt parent owns the widget and deletes it.
        return new DiscussionView(viewServices, std::move(controller), parent);
    }

    DiscussionThreadsView &show(QSize size = {900, 600})
    {
        DiscussionThreadsView &view = open(size);
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function
        // has to return a reference. That reference is good until the next open() replaces the
        // panel.
        EXPECT_TRUE(waitUntil([&] { return panel->controller().model().hasLoaded(); }));
        return view;
    }

    // The panel on screen, its first load under way.
    DiscussionThreadsView &open(QSize size = {900, 600})
    {
        // The candidates are worked out from roster.roster whenever the callback runs, so a test
        // can change the roster after the panel is built and the next sheet follows it.
        auto controller = std::make_unique<DiscussionListController>(
            makeThreadsModel(*client, ws), opener, *defaults,
            [this] { return eligibleCoordinators(roster.roster, {}, std::nullopt); });
        DiscussionThreadsView::Services services {
            dialogs, teams, [this](const DiscussionScreenInputs &inputs, QWidget *parent) {
                return conversation(inputs, parent);
            }};
        // A second call replaces the panel: the new one is constructed first, then the old one is
        // destroyed.
        panel = std::make_unique<DiscussionThreadsView>(services, std::move(controller));
        panel->resize(size);
        panel->show();
        return *panel;
    }

    // `count` discussions put in the workspace as the server keeps them; their ids in list order.
    QStringList seedDiscussions(int count)
    {
        // The entries go straight into the server's state without a request for each, which keeps
        // a thousand of them cheap. A panel learns of them only when it loads its list.
        LocalCloud::CloudState &state = cloud->state();
        const QString at = state.timestamp();
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            const QString id = state.newId(QStringLiteral("disc_"));
            state.area<LocalCloud::Discussions>().add(ws,
                                                      {{"id", id},
                                                       {"workspace_id", ws},
                                                       {"name", QStringLiteral("Topic %1").arg(i)},
                                                       {"created_at", at},
                                                       {"updated_at", at}});
            ids << id;
        }
        return ids;
    }

    QString path(const QString &suffix) const { return "/api/workspaces/" + ws + suffix; }

    int posts(const QString &path) const
    {
        int count = 0;
        // The path must match exactly, so a post to /direct-messages/<id>/read does not count as
        // one to /direct-messages.
        for (const auto &request : cloud->received())
            count += request.method == "POST" && request.path == path ? 1 : 0;
        return count;
    }

    // The kit dialog on screen now, by its key.
    std::optional<TWDialogSpec> dialog(const QString &key) const
    {
        // Another dialog being up counts as none, so a wait for one key cannot be satisfied by a
        // different dialog.
        if (!dialogs.request() || dialogs.request()->spec.key != key)
            return std::nullopt;
        // Returned by value, so a test can go on reading the spec after the dialog has ended.
        return dialogs.request()->spec;
    }

    // Presses the dialog's primary button: the dialog ends, then its action runs.
    void answer(const QString &text = {})
    {
        // Needs a dialog to be up. The spec is copied because ending the request takes away the
        // one it belongs to. Ending it before the action also means that a dialog the action puts
        // up is not the one that gets ended.
        const TWDialogSpec spec = dialogs.request()->spec;
        dialogs.endRequest();
        spec.primary.perform(text);
    }

    // The sheet filled with a name and submitted; true once it closed.
    NewDiscussionSheet *openSheet()
    {
        // The sheet comes back open with no name entered; typing and submitting are left to the
        // caller. Callers check the pointer before they use it.
        panel->newDiscussionButton()->click();
        return panel->sheet();
    }

    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    // Built from qApp, so the application object has to exist before any fixture does.
    Theme theme {*qApp};
    TWDialogCenter dialogs;
    DirectMessageOpener opener;
    TeamStore teams;
    feed_test_support::FeedWorld world;
    std::unique_ptr<DiscussionService> service;
    RosterListDouble roster;
    WakeDouble wake;
    // Declared before rosterStore, whose initialiser calls collaborators() on it. Members are
    // initialised in order of declaration, so the two cannot change places.
    TestSupport::QuietRosterParts rosterStoreParts {clock};
    WorkspaceRosterStore rosterStore {clock, clock, rosterStoreParts.collaborators()};
    ShimmerClock shimmer {clock};
    // Last of the members, so it would be destroyed first even without the reset in TearDown().
    std::unique_ptr<DiscussionThreadsView> panel;
};

TEST_F(ThreadsView, CreatesADiscussionThroughTheSheetAndOpensItsConversation)
{
    DiscussionThreadsView &view = show();
    EXPECT_EQ(view.width() > DiscussionThreadsView::sideColumnWidth, true);
    EXPECT_TRUE(view.lobbyRow()->isSelected());
    ASSERT_TRUE(view.conversation());
    // With nothing chosen yet, the Lobby row is selected and its conversation runs in workspace
    // mode.
    EXPECT_EQ(view.conversation()->controller().inputs().mode, DiscussionMode::workspace());
    EXPECT_FALSE(view.findChild<QWidget *>("discussions.teamBanner")->isVisible())
        << "no current team";

    NewDiscussionSheet *sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->isModal());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Online first, then by name; never the Ollama agent.
    ASSERT_EQ(sheet->coordinatorPicker()->count(), 2);
    EXPECT_EQ(sheet->coordinatorPicker()->itemText(0), "Ada \u00B7 online");
    EXPECT_EQ(sheet->coordinatorPicker()->itemText(1), "Codex");
    EXPECT_FALSE(sheet->createButton()->isEnabled()) << "no name yet";
    // Three spaces leave the field non-empty but the button disabled, so the check is on the
    // trimmed name and not on its length.
    QTest::keyClicks(sheet->nameField(), "   ");
    EXPECT_FALSE(sheet->createButton()->isEnabled()) << "a blank name";
    sheet->nameField()->clear();
    QTest::keyClicks(sheet->nameField(), "Design");
    // The second entry is chosen on purpose: Ada is the default, so the "codex" found below can
    // only come from this choice.
    sheet->coordinatorPicker()->setCurrentIndex(1);
    ASSERT_TRUE(sheet->createButton()->isEnabled());
    sheet->createButton()->click();

    // The sheet goes away only once the server has accepted the name, so the new discussion can be
    // looked up directly afterwards.
    ASSERT_TRUE(waitUntil([&] { return !view.sheet(); }));
    ASSERT_EQ(view.controller().model().discussions().size(), 1);
    const Discussion design = view.controller().model().discussions().first();
    ASSERT_TRUE(view.row(design.id));
    EXPECT_TRUE(view.row(design.id)->isSelected());
    EXPECT_FALSE(view.lobbyRow()->isSelected());
    ASSERT_TRUE(view.conversation());
    const DiscussionScreenInputs &inputs = view.conversation()->controller().inputs();
    EXPECT_EQ(inputs.mode, DiscussionMode::discussion(design.id));
    EXPECT_EQ(inputs.discussionName, "Design");
    EXPECT_EQ(inputs.coordinatorAgentId, "codex");
    EXPECT_TRUE(inputs.coordinatorResolved);
    // Creating stores the agent's id under this key, and the next sheet preselects its agent:
    // Codex, although Ada stands first.
    EXPECT_EQ(defaults->stringValue("tallowin.prefs.lastCoordinator"), "codex");

    // The coordinator is remembered; a taken name keeps the sheet with the error.
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->coordinatorPicker()->currentText(), "Codex");
    EXPECT_TRUE(sheet->nameField()->text().isEmpty());
    EXPECT_TRUE(sheet->errorLine()->isHidden());
    QTest::keyClicks(sheet->nameField(), "Design");
    sheet->createButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->errorLine()->isHidden(); }));
    EXPECT_EQ(sheet->errorLine()->text(), "A discussion with that name already exists.");
    // The same sheet object, not a new one opened with the old values.
    EXPECT_EQ(view.sheet(), sheet);
    EXPECT_EQ(sheet->nameField()->text(), "Design") << "the entered values stay";
    sheet->cancelButton()->click();
    EXPECT_FALSE(view.sheet());
    EXPECT_FALSE(view.controller().creating());

    // The Lobby row goes back to the Lobby's conversation.
    view.lobbyRow()->click();
    EXPECT_EQ(view.conversation()->controller().inputs().mode, DiscussionMode::workspace());
}

TEST_F(ThreadsView, WithoutEligibleAgentsTheSheetSaysSoAndCannotCreate)
{
    // Replaced before any sheet opens. The only agent left is online, so its kind alone keeps it
    // out of the candidates.
    roster.roster = {rosterAgent("ollama", "Llama", {.kind = "ollama", .status = "online"})};
    show();
    NewDiscussionSheet *sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->noCandidatesLine()->isHidden());
    EXPECT_EQ(sheet->noCandidatesLine()->text(),
              "No eligible agents. Add a non-Ollama agent first.");
    EXPECT_TRUE(sheet->coordinatorPicker()->isHidden());
    // A valid name is entered, so what keeps the button disabled is the missing coordinator.
    QTest::keyClicks(sheet->nameField(), "Design");
    EXPECT_FALSE(sheet->createButton()->isEnabled());
}

TEST_F(ThreadsView, RenamesThroughTheEntryDialogAndKeepsARefusedDeleteWithItsError)
{
    DiscussionThreadsView &view = show();
    auto &model = view.controller().model();
    // The creation is run to its end here, so the row exists by the time it is looked up.
    ASSERT_TRUE(*TestSupport::runTask(model.createDiscussion("Design", "claude", std::nullopt)));
    const Discussion design = model.discussions().first();
    DiscussionListRow *row = view.row(design.id);
    ASSERT_TRUE(row);

    ASSERT_TRUE(chooseFromMenu(row->menuButton(), "Rename"));
    const std::optional<TWDialogSpec> rename = dialog("renameDiscussion");
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->kind, TWDialogSpec::Kind::Entry);
    EXPECT_EQ(rename->title, "Rename discussion");
    EXPECT_EQ(rename->body, "Only the name changes; its messages and coordinator stay.");
    ASSERT_TRUE(rename->entry);
    EXPECT_EQ(rename->entry->initial, "Design");
    EXPECT_EQ(rename->entry->placeholder, "Name");
    EXPECT_FALSE(rename->entry->trimmed) << "the name goes as typed";
    // The rename target is cleared as soon as the dialog is answered, but the row takes its new
    // title only after the server's reply, so that is waited for.
    answer("Review");
    EXPECT_FALSE(view.controller().renameTarget());
    ASSERT_TRUE(waitUntil([&] { return view.row(design.id)->title() == "Review"; }));

    // The fault answers one request: the first delete is refused and the second, further down,
    // goes through without the faults being cleared.
    cloud->faults().add(
        Fault::status(403, "forbidden", "No").on("DELETE", path("/discussions/" + design.id)));
    // Selected beforehand, so the test can tell that a refused delete keeps the selection and a
    // successful one moves it to the Lobby.
    view.row(design.id)->click();
    ASSERT_TRUE(chooseFromMenu(view.row(design.id)->menuButton(), "Delete"));
    // No confirmation comes in between: the menu item sends the delete at once, and the first
    // dialog to appear is the failure.
    ASSERT_TRUE(waitUntil([&] { return dialog("deleteDiscussionFailed").has_value(); }));
    EXPECT_EQ(dialog("deleteDiscussionFailed")->body, "Something went wrong. Try again.");
    EXPECT_EQ(dialog("deleteDiscussionFailed")->title, "Couldn't delete discussion");
    EXPECT_TRUE(view.row(design.id)) << "the row stays";
    EXPECT_TRUE(view.row(design.id)->isSelected());
    // Answering the failure dialog also clears the error in the controller.
    answer();
    EXPECT_FALSE(view.controller().deleteError());

    ASSERT_TRUE(chooseFromMenu(view.row(design.id)->menuButton(), "Delete"));
    ASSERT_TRUE(waitUntil([&] { return !view.row(design.id); }));
    EXPECT_TRUE(view.lobbyRow()->isSelected());
    EXPECT_EQ(view.conversation()->controller().inputs().mode, DiscussionMode::workspace());
}

TEST_F(ThreadsView, ResetTellsTheCountOrTheRefusalUnderItsOwnTitle)
{
    DiscussionThreadsView &view = show();
    auto &model = view.controller().model();
    ASSERT_TRUE(*TestSupport::runTask(model.createDiscussion("Design", "claude", std::nullopt)));
    const QString id = model.discussions().first().id;
    auto &log = cloud->state().area<EventLog>();
    // Three events with the discussion's id as their subject; they are the 3 in "Cleared 3
    // messages." below.
    for (int i = 0; i < 3; ++i)
        log.append(cloud->state(), ws,
                   {"agent.message", "agent.message", {}, id, {}, {}, "codex", "codex"});
    view.row(id)->click();

    // Only the first reset is refused. The 403 is shown in the app's own words and not with the
    // server's "Owner only".
    cloud->faults().add(
        Fault::status(403, "forbidden", "Owner only").on("POST", path("/discussions/reset")));
    ASSERT_TRUE(chooseFromMenu(view.optionsButton(), "Reset all discussions…"));
    std::optional<TWDialogSpec> confirm = dialog("resetDiscussions");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->kind, TWDialogSpec::Kind::Destructive);
    EXPECT_EQ(confirm->primary.title, "Reset discussions");
    answer();
    ASSERT_TRUE(waitUntil([&] { return dialog("resetDiscussionsResult").has_value(); }));
    std::optional<TWDialogSpec> result = dialog("resetDiscussionsResult");
    EXPECT_EQ(result->title, "Couldn't reset discussions");
    EXPECT_EQ(result->symbol, "exclamationmark.triangle");
    EXPECT_EQ(result->body, "Only the workspace owner can reset discussions.");
    // The first result has to be gone before the next try: both results use the same key, so the
    // wait further down would otherwise find the old one.
    answer();
    EXPECT_FALSE(view.controller().resetNotice());
    EXPECT_TRUE(view.row(id)->isSelected()) << "the selection stays";

    ASSERT_TRUE(chooseFromMenu(view.optionsButton(), "Reset all discussions…"));
    // The confirmation is up as soon as the menu choice returns, so it can be answered without
    // waiting.
    answer();
    ASSERT_TRUE(waitUntil([&] { return dialog("resetDiscussionsResult").has_value(); }));
    result = dialog("resetDiscussionsResult");
    EXPECT_EQ(result->title, "Discussions reset");
    EXPECT_EQ(result->symbol, "checkmark.circle");
    EXPECT_EQ(result->body, "Cleared 3 messages.");
    EXPECT_TRUE(view.lobbyRow()->isSelected());
}

TEST_F(ThreadsView, OpensARequestedDirectMessageOnceAndMarksItRead)
{
    DiscussionThreadsView &view = show();
    opener.setRequest(DirectMessageOpener::Request {1, QStringLiteral("codex")});
    ASSERT_TRUE(waitUntil([&] { return view.controller().selectedId().has_value(); }));
    // The request is taken out of the opener once handled, so it cannot open the conversation a
    // second time.
    EXPECT_FALSE(opener.request());
    const QString dm = *view.controller().selectedId();
    EXPECT_TRUE(dm.startsWith("dm_"));
    ASSERT_TRUE(view.conversation());
    EXPECT_EQ(view.conversation()->controller().inputs().mode, DiscussionMode::discussion(dm));
    EXPECT_EQ(view.conversation()->controller().inputs().coordinatorAgentId, "codex");
    // The read mark is posted separately from the opening, and may arrive after the selection has
    // changed, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return posts(path("/direct-messages/" + dm + "/read")) == 1; }));
    EXPECT_EQ(posts(path("/direct-messages")), 1) << "opened once";
    EXPECT_TRUE(view.lobbyRow()->isSelected() == false);

    // A server without direct messages: the failure notice, the selection stays.
    cloud->faults().add(Fault::status(404, "not_found", "No").on("POST", path("/direct-messages")));
    opener.setRequest(DirectMessageOpener::Request {2, QStringLiteral("claude")});
    ASSERT_TRUE(waitUntil([&] { return dialog("dmFailed").has_value(); }));
    EXPECT_EQ(dialog("dmFailed")->title, "Couldn't start direct message");
    EXPECT_TRUE(dialog("dmFailed")->body.contains("may not support DMs yet"));
    // The failed request for claude leaves the earlier conversation with codex selected.
    EXPECT_EQ(view.controller().selectedId(), dm);
}

TEST_F(ThreadsView, ALongListScrollsToItsLastDiscussion)
{
    // At 400 pixels high the window cannot show thirty rows, so the list has to scroll.
    DiscussionThreadsView &view = show({900, 400});
    auto &model = view.controller().model();
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(*TestSupport::runTask(model.createDiscussion(
            QStringLiteral("Topic %1").arg(i, 2, 10, QLatin1Char('0')), "claude", std::nullopt)));
    const QString last = model.discussions().last().id;
    QScrollArea *list = view.listArea();
    // The bar gets a range only after the new rows are laid out. Scrolling to the last row before
    // that would have no effect.
    ASSERT_TRUE(waitUntil([&] { return list->verticalScrollBar()->maximum() > 0; }));
    DiscussionListRow *row = view.row(last);
    list->ensureWidgetVisible(row);
    // The row's rectangle in viewport coordinates. contains() asks for the whole of it, so a row
    // cut off at the edge fails.
    const QRect shown(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
    EXPECT_TRUE(list->viewport()->rect().contains(shown)) << "the last row comes into view";
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(view.controller().selectedId(), last);
}

TEST_F(ThreadsView, AListThatFailsToLoadSaysSoAndItsRefreshShowsEveryDiscussion)
{
    // More than a page of the list's reads, so a page after the first fails.
    const QStringList ids = seedDiscussions(1000);
    // `failing` is the number of the list request that goes wrong: 2 lets the first page through
    // and breaks the next one, 1 breaks the first.
    const struct
    {
        const char *name;
        Fault fault;
        int failing;
    } answers[] = {
        {"a second page cut short", Fault::truncate(), 2},
        {"a server error", Fault::status(500, "internal", "Down"), 1},
    };
    for (const auto &answer : answers) {
        SCOPED_TRACE(answer.name);
        cloud->faults().clear();
        // The table is const, so the path and the counts are set on a copy.
        Fault fault = answer.fault;
        // Repeated many times over, so the list cannot load by trying again until the faults are
        // cleared.
        cloud->faults().add(fault.on("GET", path("/discussions")).nth(answer.failing).times(1000));
        // open() and not show(), which expects the load to succeed.
        DiscussionThreadsView &view = open();
        ASSERT_TRUE(waitUntil([&] { return view.loadFailure()->isVisible(); }));
        EXPECT_EQ(view.loadFailureText()->text(), "Something went wrong. Try again.");
        EXPECT_FALSE(view.controller().model().hasLoaded());
        // In the first case a whole page had already arrived; its rows still stay out of the
        // panel, because the list is shown only when complete.
        EXPECT_EQ(view.row(ids.first()), nullptr) << "no part of a list that failed is shown";

        cloud->faults().clear();
        QTest::mouseClick(view.reloadButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return view.controller().model().hasLoaded(); }));
        EXPECT_FALSE(view.loadFailure()->isVisible());
        // Every seeded discussion is there once, so nothing from the failed attempt was kept and
        // added again.
        ASSERT_EQ(view.controller().model().discussions().size(), ids.size());
        EXPECT_NE(view.row(ids.first()), nullptr);
        EXPECT_TRUE(view.lobbyRow()->isVisible());
    }
}

TEST_F(ThreadsView, AVeryLongListHoldsRowsForWhatIsScrolledToAndReachesItsLast)
{
    // The 7 makes the last batch a partial one: after the first step of rows come two full steps
    // and then 7 rows, so at least one batch has a size other than rowsStep.
    const QStringList ids = seedDiscussions(3 * DiscussionThreadsView::rowsStep + 7);
    DiscussionThreadsView &view = show({900, 400});
    ASSERT_EQ(view.controller().model().discussions().size(), ids.size());
    // The model holds every discussion, while the panel has made widgets for the first step only.
    // row() gives null for a discussion that has no widget yet.
    EXPECT_EQ(view.rowCount(), DiscussionThreadsView::rowsStep);
    EXPECT_NE(view.row(ids.first()), nullptr);
    EXPECT_EQ(view.row(ids.last()), nullptr);

    // The scroll bar's End key, again as each batch of rows comes.
    QScrollBar *bar = view.listArea()->verticalScrollBar();
    // Each press goes to the end of the rows made so far, which brings the next batch; at one
    // batch a press, three are enough. The limit of 10 ends the loop if no more rows come, and the
    // null check after it then fails the test.
    for (int press = 0; press < 10 && !view.row(ids.last()); ++press) {
        QTest::keyClick(bar, Qt::Key_End);
        // Lets the new rows be laid out and the bar's range grow, so the next End reaches further
        // down.
        QCoreApplication::processEvents();
    }
    DiscussionListRow *last = view.row(ids.last());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(view.rowCount(), ids.size());
    view.listArea()->ensureWidgetVisible(last);
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(view.controller().selectedId(), ids.last());
    // In list order.
    EXPECT_LT(view.row(ids[10])->y(), view.row(ids[DiscussionThreadsView::rowsStep + 10])->y());
}

TEST_F(ThreadsView, Screenshots)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    // An unset and an empty variable read the same here, and both skip the test.
    if (dir.isEmpty())
        GTEST_SKIP() << "no TALLOWIN_SCREENSHOT_DIR";
    QDir().mkpath(dir);
    // Set before the panel is built; without a current team its banner would be missing from the
    // pictures.
    teams.current = QStringLiteral("team_1");
    DiscussionThreadsView &view = show({960, 600});
    auto &model = view.controller().model();
    for (const char *name : {"Release notes", "Design", "Installer"})
        TestSupport::runTask(model.createDiscussion(name, "claude", std::nullopt));
    const QString design = model.discussions().at(1).id;
    EventLog &log = cloud->state().area<EventLog>();
    EventLog::NewEvent reply;
    reply.topic = reply.type = QStringLiteral("agent.message");
    reply.payload = QJsonObject {{"text", "I split the design review into three cards."}};
    // The subject ties the message to the discussion. It is stored before the row is clicked, so
    // the conversation finds it on its first load.
    reply.subjectObjectId = design;
    reply.source = reply.actorId = QStringLiteral("claude");
    log.append(cloud->state(), ws, reply);
    view.row(design)->click();
    const auto save = [&](QWidget *widget, const QString &name, ColorScheme scheme) {
        // Gives loads, layout and repaints time to finish, so the picture does not catch a
        // half-drawn state.
        TestSupport::processEventsFor(300ms);
        const QString file = name + (scheme == ColorScheme::Dark ? "-dark.png" : "-light.png");
        EXPECT_TRUE(widget->grab().save(QDir(dir).filePath(file))) << file.toStdString();
    };
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        theme.setSchemeOverride(scheme);
        save(&view, "list-panel", scheme);
        NewDiscussionSheet *sheet = openSheet();
        save(sheet, "new-discussion-sheet", scheme);
        QTest::keyClicks(sheet->nameField(), "Design");
        sheet->purposeField()->setPlainText("Agree the layout of the release page.");
        // "Design" exists already, so the server refuses it and the sheet stays open with its
        // error for the next picture.
        sheet->createButton()->click();
        waitUntil([&] { return !sheet->errorLine()->isHidden(); });
        save(sheet, "new-discussion-sheet-error", scheme);
        sheet->cancelButton()->click();
        // The roster is emptied for the picture without candidates and put back afterwards, since
        // the dark pass opens the ordinary sheet again and needs the agents.
        const QList<DiscussionAgent> everyone = roster.roster;
        roster.roster.clear();
        sheet = openSheet();
        save(sheet, "new-discussion-sheet-no-candidates", scheme);
        sheet->cancelButton()->click();
        roster.roster = everyone;
    }
    // A load that failed, over the list it had before.
    cloud->faults().add(Fault::status(500, "internal", "Down").on("GET", path("/discussions")));
    // The load is run to its end, so the failure notice can be checked without waiting. This one
    // failure serves the pictures in both schemes.
    TestSupport::runTask(model.loadDiscussions());
    ASSERT_TRUE(view.loadFailure()->isVisible());
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        theme.setSchemeOverride(scheme);
        save(&view, "list-panel-load-failed", scheme);
    }
}

} // namespace

} // namespace discussion_threads_view_test
