// The open room's board column in the running program against the stand-in: the toolbar's search
// (opened focused, Escape, focus loss), its rules button and options menu, the hold banner's
// Resume, the blocked line and the empty hint, and the card actions (select, delete with the
// rule runner told around the server's answer, moves with their dispatch notice, blocked-card
// answers). A table for the rules button's status. With TALLOWIN_SCREENSHOT_DIR set, saves the
// hold banner, the blocked line, the empty hint, the open search and the rules popover with its
// amber dot in both schemes.
#include "ui/rooms/board/room_board_pane.h"

#include "agents/live_state/live_state_services.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "coordination/coordination_services.h"
#include "diagnostics/diagnostics_services.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/board/room_board_rule_evaluation.h"
#include "rooms/room_services.h"
#include "rooms/supervision/room_rules_runner.h"
#include "rooms/work_packages_view_model.h"
#include "teams/team_services.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/rooms/board/models/room_board_rule_status.h"
#include "ui/rooms/board/room_board_card_row.h"
#include "ui/rooms/board/room_board_lane.h"
#include "ui/rooms/board/room_board_view.h"
#include "ui/rooms/interior/models/open_room.h"
#include "ui/rooms/interior/models/room_card_actions.h"
#include "ui/rooms/lane_rules/room_lane_rules_popover.h"
#include "ui/rooms/ports/room_board_resuming.h"
#include "ui/rooms/setup/room_recent_files_footers.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/room_steps_picker.h"

#include "board_objects.h"
#include "fake_cli_folder.h"
#include "program_test.h"
#include "screenshots.h"
#include "settled_layout.h"
#include "task_board.h"
#include "test_environment.h"

#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace room_board_pane_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::BoardObjects;
using LocalCloud::Fault;
using LocalCloud::TaskBoard;
using RoomBoardRules::RoomRule;
using RoomBoardRules::RuleAction;
using RoomBoardRules::RuleAgentRef;
using RoomBoardRules::RuleMoment;
using TestSupport::runTask;
using TestSupport::waitUntil;

// The program's resume, as the tests read it: each retry and each question, in order.
struct RecordingResuming final : RoomBoardResuming
{
    // Nothing is delivered again here. The count lets a test tell one Resume click from none or
    // from two.
    int retries = 0;
    QStringList asked; // "coordinator|scope|room|title"
    void retryHeldDeliveries() override { ++retries; }
    void askResumeInterrupted(const QString &coordinatorID, const QString &scopeID,
                              const QString &roomID, const QString &roomTitle) override
    {
        // The four values become one string, so a single comparison checks the values, their order
        // and the number of questions. For a room with id r1 shown on its own board the entry
        // reads "ondrel|r1|r1|Ship the beta", because scope and room are then the same id.
        asked << QStringList {coordinatorID, scopeID, roomID, roomTitle}.join(QLatin1Char('|'));
    }
};

// A footer that shows how many files it was handed and whether it asks for an output.
struct RecordingFooters final : RoomRecentFilesFooters
{
    // Empty until update() is first called, so a test asserts that it holds a value before reading
    // through it.
    std::optional<RoomRecentFilesFooterInputs> last;
    QWidget *makeFooter(QWidget *parent) override
    {
        // The label belongs to the parent it is given, so nobody here deletes it.
        auto *footer = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, parent);
        footer->setObjectName(QStringLiteral("board.recentFiles"));
        return footer;
    }
    void update(QWidget *footer, const RoomRecentFilesFooterInputs &inputs) override
    {
        // The inputs are kept whole for the tests, while the label shows just the count. The cast
        // below is unchecked, so the widget must be one that makeFooter() returned.
        last = inputs;
        static_cast<TWText *>(footer)->setText(QStringLiteral("%1 files").arg(inputs.files.size()));
    }
};

// Builds a rule for the moment the board completes. Whether an agent is given picks the verb: with
// one the rule asks that agent, and without one it posts in chat and needs nobody to be seated.
// The text is the same either way.
RoomRule boardRule(const QString &id, std::optional<RuleAgentRef> agent, bool enabled = true)
{
    RoomRule rule;
    rule.id = id;
    rule.moment = RuleMoment::OnBoardComplete;
    rule.action.verb = agent ? RuleAction::Verb::AskAgent : RuleAction::Verb::PostInChat;
    rule.action.agent = agent;
    rule.action.text = QStringLiteral("Well done.");
    rule.enabled = enabled;
    return rule;
}

// Builds a rule tied to one lane, which must not count as a board rule in the status table. It
// leaves enabled at the default of RoomRule, and the delete test relies on such a rule firing.
RoomRule laneRule(const QString &id, RuleMoment moment, const QString &lane)
{
    RoomRule rule;
    rule.id = id;
    rule.moment = moment;
    rule.lane = lane;
    rule.action.verb = RuleAction::Verb::PostInChat;
    rule.action.text = QStringLiteral("A card left the board.");
    return rule;
}

// One row of the status table: the rules a room has, and the label and dot that must come out of
// them.
struct StatusCase
{
    // Becomes the last part of the test's name, so it may hold only letters and digits and must
    // differ from row to row.
    const char *name;
    QList<RoomRule> rules;
    RoomBoardRuleStatus expected;
};

class RuleStatusTable : public testing::TestWithParam<StatusCase>
{
};

// Each row is judged against the same small room, so the rules alone decide the outcome. Two
// agents are present, one of them is the coordinator, and a single persona has a seat.
TEST_P(RuleStatusTable, NamesTheBoardRulesAndColoursTheDot)
{
    RoomBoardRules::Context context;
    context.coordinatorID = QStringLiteral("ondrel");
    context.cast = {DiscussionAgent {.agentId = "ondrel", .displayName = "Ondrel"},
                    DiscussionAgent {.agentId = "claude", .displayName = "Claude"}};
    // The writer persona is seated by claude, who is in the cast. The reviewer persona is left out
    // on purpose: a rule that names it has nobody to ask.
    context.seatByPersona = {{QStringLiteral("writer"), QStringLiteral("claude")}};
    EXPECT_EQ(RoomBoardRuleStatus::of(GetParam().rules, context), GetParam().expected);
}

// The table and the toolbar test below both compare against these two strings, so a change of
// wording is made here once. The escape is the long dash.
const QString waiting = QStringLiteral("Board rules \u2014 one is waiting on a person");
const QString active = QStringLiteral("Board rules \u2014 active");
using Dot = RoomBoardRuleStatus::Dot;

// The rows go from no rule to mixed ones. In OneOfTwoNamesAnUnseatedPersona the coordinator's rule
// could run, but the reviewer has no seat, and that one waiting rule is enough to turn the dot
// amber. In ABrokenOneSwitchedOff the same reviewer rule is disabled, so it does not count and the
// dot stays accent. Lane rules and disabled rules alone give the plain label and no dot.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleStatusTable,
    testing::Values(
        StatusCase {"None", {}, {"Board rules", std::nullopt}},
        StatusCase {"LaneRulesAlone",
                    {laneRule("a", RuleMoment::OnEnterLane, "done"),
                     laneRule("b", RuleMoment::OnDelete, "ready")},
                    {"Board rules", std::nullopt}},
        StatusCase {"OnlyDisabled", {boardRule("a", std::nullopt, false)}, {"Board rules", {}}},
        StatusCase {"OneThatRuns", {boardRule("a", std::nullopt)}, {active, Dot::Accent}},
        StatusCase {"SeatedPersonaAndCoordinator",
                    {boardRule("a", RuleAgentRef::persona("writer")),
                     boardRule("b", RuleAgentRef::coordinator())},
                    {active, Dot::Accent}},
        StatusCase {"OneOfTwoNamesAnUnseatedPersona",
                    {boardRule("a", RuleAgentRef::coordinator()),
                     boardRule("b", RuleAgentRef::persona("reviewer"))},
                    {waiting, Dot::Amber}},
        StatusCase {"ABrokenOneSwitchedOff",
                    {boardRule("a", std::nullopt),
                     boardRule("b", RuleAgentRef::persona("reviewer"), false)},
                    {active, Dot::Accent}}),
    [](const testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

// QString::trimmed() would also strip the line breaks, and the last case would then give "plan".
// The search trims by a narrower rule, so the text with a newline at each end must come back
// unchanged.
TEST(BoardToolbar, TrimsOnlySpacesAndTabs)
{
    EXPECT_EQ(RoomBoardToolbar::trimmedSearch(QStringLiteral(" \t plan \t")), "plan");
    EXPECT_EQ(RoomBoardToolbar::trimmedSearch(QStringLiteral("   ")), "");
    EXPECT_EQ(RoomBoardToolbar::trimmedSearch(QStringLiteral("\nplan\n")), "\nplan\n");
}

class RoomBoardPaneTest : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper returns from that helper alone. The wrapper stops
        // SetUp() as well, so no room is made on a server that did not start.
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::Seen}));
        roomID = room(QStringLiteral("Ship the beta"));
    }

    void TearDown() override
    {
        // The order matters. The pane inside the window was built over the room and the card
        // actions, and the actions over the room, so they go from the outermost user inwards. The
        // room itself was built over the program's services and must be gone before the base class
        // tears down. A test that stopped before open() comes through too: deleting a null window
        // does nothing, and the room is checked first.
        delete window;
        actions.reset();
        if (openRoom)
            openRoom->presence().disappear();
        openRoom.reset();
        ProgramTest::TearDown();
    }

    LocalCloud::CloudState &state() { return cloud->state(); }
    BoardObjects &board() { return state().area<BoardObjects>(); }
    TaskBoard &tasks() { return state().area<TaskBoard>(); }
    AppContext &context() { return app->context(); }
    // Dereferences a pointer that start() waits for, so it may be used only once workPackages() is
    // known to be set.
    WorkPackagesViewModel &model() { return *context().rooms().workPackages(); }

    // Makes a room on the server and returns its id. Given a parent's id it makes a child board,
    // as the milestone test does.
    QString room(const QString &name, const QString &parent = {})
    {
        BoardObjects::NewWorkPackage room {QStringLiteral("Objective of ") + name};
        room.name = name;
        room.parentId = parent;
        return board().addWorkPackage(state(), ws, room).value("id").toString();
    }
    // A card of the room, taken through the verbs as Claude.
    QString card(const QString &title, const QStringList &verbs = {}, const QJsonObject &body = {})
    {
        // The new card is made first and then attached to the room. Without the attach step it
        // would exist on the server but belong to no board.
        const QString id = tasks()
                               .create(state(), ws, {title, {}, {}, "manual", "manual"})
                               .value("id")
                               .toString();
        board().attach(state(), ws, roomID, id, "contains");
        QJsonObject withLease = body;
        // 86400 seconds is one day, so a claim cannot run out while a test is running. The same
        // body goes along with each verb, so a reason meant for "block" is also sent with "claim"
        // and "start".
        withLease.insert("lease_seconds", 86400);
        // The verbs are applied in the order given, for example claim, start, block. With none the
        // card stays in the ready lane. A refused verb fails the test by name, but the loop goes
        // on and the id is still returned.
        for (const QString &verb : verbs)
            EXPECT_FALSE(tasks().act(state(), ws, id, verb, "claude", withLease).refusal)
                << verb.toStdString();
        return id;
    }

    // Reads the server's own copy of the card and not the board's model, so a check on it proves
    // that the change reached the server. A card that no longer exists gives an empty string.
    QString status(const QString &id)
    {
        const std::optional<QJsonObject> task = tasks().task(ws, id);
        return task ? task->value("content").toObject().value("status").toString() : QString();
    }

    // Returns with the program running, the test's workspace selected and its list of rooms
    // loaded. The second wait tests the pointer before model() dereferences it, so the order
    // inside that condition must stay.
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_TRUE(waitUntil([&] { return context().selectedWorkspaceId() == ws; },
                              TestSupport::programBound));
        ASSERT_TRUE(
            waitUntil([&] { return context().rooms().workPackages() && model().listLoaded(); },
                      TestSupport::programBound));
    }

    // Made afresh at each call, so its scope follows the board on show: the room's id at first,
    // and the child's id after a child board is opened.
    RoomRulesBinding binding()
    {
        return {openRoom->board().scopeID(),
                context().rooms().rules,
                openRoom->rulesRunner(),
                [this] { return ruleContext(); },
                {}};
    }
    RoomBoardRules::Context ruleContext()
    {
        // No persona is given a seat here, so in these tests a rule that names one has nobody to
        // ask. The rules button test gets its amber dot from that.
        RoomBoardRules::Context rules;
        rules.columns = openRoom->board().columns();
        rules.cast = openRoom->cast().cast();
        rules.coordinatorID = coordinator;
        rules.now = QDateTime::currentDateTimeUtc();
        return rules;
    }

    // The room opened in a window of its own: its parts, card actions and board pane over
    // the program's services, the room's detail loaded.
    void open(const RoomResumeRegistry *resumes = nullptr)
    {
        // Needs start() to have run, because the services come from the running program. With no
        // registry passed in, the program's own is used; a test passes one to choose when this
        // launch began.
        RoomServices &rooms = context().rooms();
        OpenRoom::Inputs inputs {.api = context().signIn().api,
                                 .workspaceId = ws,
                                 .roomID = roomID,
                                 .coordinatorID = coordinator,
                                 .onOpenObject = [](const QString &) {}};
        // The room is made before anything else, since the rule reach, the card actions and the
        // pane below are all built around it.
        openRoom = std::make_unique<OpenRoom>(
            OpenRoom::Services {
                model(), app->router(), context().teams().recipes, context().realtime().roster(),
                rooms.coordinatorOverrides, context().coordination().boardHolds,
                context().teams().steps, rooms.nav, rooms.rules, rooms.watch, context().defaults(),
                context().diagnostics().bugReports, context().clock(), context().sleeper()},
            std::move(inputs));
        // Both functions look the room up when they are called, not now, so they report the
        // columns and cast of that moment. They dereference openRoom and must not run once
        // TearDown() has reset it.
        const RoomRulesReach reach {[this] { return binding(); }, [this] { return ruleContext(); }};
        RoomCardActions::Services cardServices {
            .rules = reach,
            .postDispatchNotice
            = [this](QString agent, QString card, QString title) -> RoomCardActions::Post {
                notices << agent + "|" + card + "|" + title;
                co_return postFailure;
            },
            .postAgentAsk = [this](QString agent, QString question) -> RoomCardActions::Post {
                asks << agent + "|" + question;
                co_return postFailure;
            }};
        actions = std::make_unique<RoomCardActions>(*openRoom, std::move(cardServices));
        UIContext &ui = app->ui();
        LiveStateServices &live = context().liveState();
        // The members are filled by position, so this list must keep the order in which they are
        // declared.
        RoomBoardServices boardServices {context().clock(),
                                         context().sleeper(),
                                         rooms.cardDispatches,
                                         rooms.workSummaries,
                                         live.working,
                                         live.activity,
                                         live.horizons,
                                         context().coordination().interruptedWork,
                                         context().diagnostics().bugReports,
                                         ui.dialogs(),
                                         ui.helpLinks(),
                                         ui.shimmer(),
                                         context().teams().recipes};
        // It has no parent, so TearDown() deletes it, and the line edit and the pane go with it as
        // its children.
        window = new QWidget;
        window->resize(980, 620);
        auto *column = new QVBoxLayout(window);
        column->setContentsMargins(0, 0, 0, 0);
        // A place outside the pane that can take the keyboard focus, so a test can make the search
        // field lose it.
        elsewhere = new QLineEdit(window);
        elsewhere->setObjectName(QStringLiteral("elsewhere"));
        column->addWidget(elsewhere);
        // Takes the recorders in place of the program's resume and, when a test asks for it, its
        // footer. The last function answers that the board has no steps, whatever number it is
        // handed.
        pane = new RoomBoardPane(
            *openRoom,
            {boardServices,
             {context().teams().steps, app->router(), ui.recipeEditors(), context().clock(),
              rooms.rules, ui.helpLinks(), reach},
             context().coordination().boardHolds,
             resumes ? *resumes : rooms.resumes,
             resuming,
             *footerSlot,
             *actions,
             [](std::optional<int>) -> std::optional<RoomBoardSteps> { return std::nullopt; }},
            window);
        column->addWidget(pane, 1);
        // The room's token is set before its board is selected, and runTask() sees the selection
        // through before the room appears and the window is shown.
        model().setInteriorOwner(openRoom->presence().interiorToken());
        runTask(model().select(roomID));
        openRoom->presence().appear();
        window->show();
        // Qt gives the keyboard focus only to a widget in the active window. The window is
        // therefore first exposed and then activated, and the short wait lets those events arrive;
        // without this the focus checks could not pass.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        QApplication::setActiveWindow(window);
        TestSupport::processEventsFor(50ms);
    }

    // Searches the lanes anew at each call. A refresh can replace a card's row, so tests ask again
    // after a change and do not hold on to an older pointer. Null means that no lane has the card.
    RoomBoardCardRow *row(const QString &id)
    {
        for (RoomBoardLaneView *lane : pane->board()->lanes())
            for (RoomBoardCardRow *row : lane->rows())
                if (row->card().taskObjectId() == id)
                    return row;
        return nullptr;
    }
    // Asks whether the widget would be seen within the window, whatever the state of the window
    // itself. A null widget counts as not shown, so a negative check also passes for a widget that
    // does not exist.
    bool shows(QWidget *widget) { return widget && widget->isVisibleTo(window); }
    void picture(const QString &name, QWidget *widget)
    {
        TestSupport::saveWidgetInBothSchemes(app->ui().theme(), name, widget);
    }

    TestSupport::FakeCliFolder cli;
    QString roomID;
    // open() copies it into the room's inputs, so a test that wants another value sets it before
    // that call.
    std::optional<QString> coordinator = QStringLiteral("ondrel");
    std::unique_ptr<OpenRoom> openRoom;
    std::unique_ptr<RoomCardActions> actions;
    RecordingResuming resuming;
    RecordingFooters footers;
    // The program's footer slot (none yet) unless a test reads the footer's inputs.
    RoomRecentFilesFooters *footerSlot = &RoomRecentFilesFooters::none();
    QStringList notices;
    QStringList asks;
    // Empty means that a post succeeds; otherwise it is the reason the post failed.
    std::optional<QString> postFailure;
    QWidget *window = nullptr;
    QLineEdit *elsewhere = nullptr;
    RoomBoardPane *pane = nullptr;
};

TEST_F(RoomBoardPaneTest, SearchOpensFocusedEscapeClearsItAndBlankFocusLossCollapsesIt)
{
    // The search button is shown only on a board that has cards, so the test needs some before it
    // can open the search.
    card(QStringLiteral("Plan the launch"));
    card(QStringLiteral("Write the notes"));
    start();
    open();
    RoomBoardToolbar *toolbar = pane->toolbar();
    ASSERT_TRUE(waitUntil([&] { return shows(toolbar->searchToggle()); }));
    EXPECT_FALSE(shows(toolbar->searchField()));

    QTest::mouseClick(toolbar->searchToggle(), Qt::LeftButton);
    // Keys typed before the focus has arrived would not reach the field, so each round of typing
    // waits for it.
    ASSERT_TRUE(waitUntil([&] { return toolbar->searchEdit()->hasFocus(); }));
    EXPECT_TRUE(shows(toolbar->searchField()));
    EXPECT_FALSE(shows(toolbar->searchToggle()));
    QTest::keyClicks(toolbar->searchEdit(), QStringLiteral("plan"));
    // The text must reach two places: the filter kept by the room and the model that the lanes are
    // drawn from. Either one could lag behind the other, so both are read.
    EXPECT_EQ(openRoom->filter().search(), "plan");
    EXPECT_EQ(pane->board()->model().search(), "plan");
    picture(QStringLiteral("c-search-open"), pane);

    QTest::keyClick(toolbar->searchEdit(), Qt::Key_Escape);
    EXPECT_EQ(openRoom->filter().search(), "");
    EXPECT_FALSE(openRoom->filter().expanded());
    EXPECT_FALSE(shows(toolbar->searchField()));
    EXPECT_TRUE(shows(toolbar->searchToggle()));

    // Blank text and focus elsewhere: the field folds away and keeps its spaces.
    QTest::mouseClick(toolbar->searchToggle(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return toolbar->searchEdit()->hasFocus(); }));
    QTest::keyClicks(toolbar->searchEdit(), QStringLiteral("  "));
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return elsewhere->hasFocus(); }));
    EXPECT_FALSE(shows(toolbar->searchField()));
    EXPECT_EQ(openRoom->filter().search(), "  ");

    // With words in it, the field stays open when it loses focus.
    QTest::mouseClick(toolbar->searchToggle(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return toolbar->searchEdit()->hasFocus(); }));
    QTest::keyClicks(toolbar->searchEdit(), QStringLiteral("notes"));
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return elsewhere->hasFocus(); }));
    EXPECT_TRUE(shows(toolbar->searchField()));
    // The two spaces kept from the folded field come first, then the five letters typed after it
    // was opened again. The room's filter holds the text as typed, without trimming.
    EXPECT_EQ(openRoom->filter().search(), "  notes");
    // The close mark clears and closes it.
    QTest::mouseClick(toolbar->closeSearchButton(), Qt::LeftButton);
    EXPECT_EQ(openRoom->filter().search(), "");
    EXPECT_FALSE(shows(toolbar->searchField()));
}

TEST_F(RoomBoardPaneTest, AnEmptyBoardShowsTheHintAndNoSearch)
{
    // Set before open(), which hands the footer to the pane as the pane is made.
    footerSlot = &footers;
    start();
    open();
    ASSERT_TRUE(waitUntil([&] { return shows(pane->emptyHint()); }));
    RoomBoardToolbar *toolbar = pane->toolbar();
    EXPECT_FALSE(shows(toolbar->searchToggle()));
    EXPECT_FALSE(shows(toolbar->searchField()));
    // With no cards there is nothing to search, but a board can still be given steps or rules, so
    // these three stay.
    EXPECT_TRUE(shows(toolbar->stepsPicker()));
    EXPECT_TRUE(shows(toolbar->rulesButton()));
    EXPECT_TRUE(shows(toolbar->optionsButton()));
    EXPECT_FALSE(shows(pane->holdBanner()));
    EXPECT_FALSE(shows(pane->blockedRow()));
    ASSERT_TRUE(footers.last);
    EXPECT_EQ(footers.last->roomID, roomID);
    EXPECT_FALSE(footers.last->promptForOutput);
    picture(QStringLiteral("c-empty-hint"), pane);

    // A card arriving takes the hint away.
    card(QStringLiteral("Plan the launch"));
    // card() changed only the server, so the model has to read the board again before the hint can
    // go.
    runTask(model().refreshCurrentBoard());
    EXPECT_TRUE(waitUntil([&] { return !shows(pane->emptyHint()); }));
    EXPECT_TRUE(shows(toolbar->searchToggle()));
}

TEST_F(RoomBoardPaneTest, ResumeLiftsTheHoldAndAsksOnlyForCardsUpdatedBeforeLaunch)
{
    // Claimed and started, so the card is in progress: work that a quit could have cut short.
    const QString stuck = card(QStringLiteral("Draft the plan"), {"claim", "start"});
    start();
    // This launch began after the card's last update: the card was interrupted by the last quit.
    TestSupport::ManualClock later(QDateTime::currentDateTimeUtc().addSecs(3600));
    // The registry takes the time of launch from this clock. A card updated at 12:00 with a launch
    // at 13:00 was last touched before the launch, so its work counts as interrupted.
    RoomResumeRegistry launchedLater(later);
    open(&launchedLater);
    BoardHoldRegistry &holds = context().coordination().boardHolds;
    holds.hold(roomID);
    ASSERT_TRUE(waitUntil([&] { return shows(pane->holdBanner()); }));
    EXPECT_EQ(pane->resumeButton()->accessibleName(), "Resume this board");
    picture(QStringLiteral("c-hold-banner"), pane);

    QTest::mouseClick(pane->resumeButton(), Qt::LeftButton);
    // The hold is gone as soon as the click returns, while the banner follows through the event
    // loop. That is why the first is checked directly and the second is waited for.
    EXPECT_FALSE(holds.isHeld(roomID));
    EXPECT_TRUE(waitUntil([&] { return !shows(pane->holdBanner()); }));
    EXPECT_EQ(resuming.retries, 1);
    // Exactly one question, with the scope equal to the room because the room's own board is on
    // show.
    EXPECT_EQ(resuming.asked, QStringList {"ondrel|" + roomID + "|" + roomID + "|Ship the beta"});
    Q_UNUSED(stuck)
}

TEST_F(RoomBoardPaneTest, ResumeAsksNothingForWorkUpdatedSinceLaunchOrWithoutACoordinator)
{
    card(QStringLiteral("Draft the plan"), {"claim", "start"});
    start();
    // This launch began before the card was last touched: nothing was interrupted.
    TestSupport::ManualClock earlier(QDateTime::currentDateTimeUtc().addSecs(-3600));
    // The reverse of the test above: with a card updated at 12:00 and a launch at 11:00, the
    // update came after the launch, so the card is not taken as interrupted.
    RoomResumeRegistry launchedEarlier(earlier);
    open(&launchedEarlier);
    BoardHoldRegistry &holds = context().coordination().boardHolds;
    holds.hold(roomID);
    ASSERT_TRUE(waitUntil([&] { return shows(pane->holdBanner()); }));
    QTest::mouseClick(pane->resumeButton(), Qt::LeftButton);
    EXPECT_FALSE(holds.isHeld(roomID));
    // The held deliveries are retried all the same. Whether work was interrupted decides only if
    // the coordinator is asked.
    EXPECT_EQ(resuming.retries, 1);
    EXPECT_TRUE(resuming.asked.isEmpty());
}

TEST_F(RoomBoardPaneTest, ResumeWithoutACoordinatorAsksNobody)
{
    card(QStringLiteral("Draft the plan"), {"claim", "start"});
    // Two spaces and not an empty value, to show that a blank coordinator counts as none. The card
    // and the later launch are those of the first resume test, so the missing question can come
    // only from this.
    coordinator = QStringLiteral("  ");
    start();
    TestSupport::ManualClock later(QDateTime::currentDateTimeUtc().addSecs(3600));
    RoomResumeRegistry launchedLater(later);
    open(&launchedLater);
    context().coordination().boardHolds.hold(roomID);
    ASSERT_TRUE(waitUntil([&] { return shows(pane->holdBanner()); }));
    QTest::mouseClick(pane->resumeButton(), Qt::LeftButton);
    EXPECT_EQ(resuming.retries, 1);
    EXPECT_TRUE(resuming.asked.isEmpty());
}

TEST_F(RoomBoardPaneTest, AHeldChildBoardShowsItsBannerOnlyWhileItIsShown)
{
    card(QStringLiteral("Plan the launch"));
    const QString milestone = room(QStringLiteral("Milestone"), roomID);
    start();
    runTask(model().load());
    open();
    BoardHoldRegistry &holds = context().coordination().boardHolds;
    holds.hold(milestone);
    // Gives a banner that wrongly reacts to the child's hold time to appear. Checked at once, the
    // line below could pass too early.
    TestSupport::processEventsFor(20ms);
    EXPECT_FALSE(shows(pane->holdBanner()));

    // The scope moves from the room to its child, which is held and has no cards, so the banner
    // and the empty hint are both due.
    runTask(model().openBoard(milestone));
    ASSERT_EQ(openRoom->board().scopeID(), milestone);
    EXPECT_TRUE(waitUntil([&] { return shows(pane->holdBanner()); }));
    // The lane board follows the child board.
    EXPECT_TRUE(waitUntil([&] { return shows(pane->emptyHint()); }));

    // No id means the room's own board, which is not held.
    runTask(model().openBoard(std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return !shows(pane->holdBanner()); }));
    // Leaving the child's board hides the banner but does not lift the hold. Only Resume does that
    // in these tests.
    EXPECT_TRUE(holds.isHeld(milestone));
}

TEST_F(RoomBoardPaneTest, TheBlockedLineCountsCardsWaitingOnAnAnswer)
{
    // Two cards are blocked with a question and the third is merely waiting in the ready lane, so
    // the line must say 2 and not 3.
    card(QStringLiteral("Pick a font"), {"claim", "start", "block"},
         {{"reason", "Which font do we ship?"}});
    card(QStringLiteral("Pick a colour"), {"claim", "start", "block"},
         {{"reason", "Which colour?"}});
    card(QStringLiteral("Write the notes"));
    start();
    open();
    ASSERT_TRUE(waitUntil([&] { return shows(pane->blockedRow()); }));
    // Only the start is compared, so the rest of the line can change without breaking the test.
    EXPECT_TRUE(pane->blockedText()->text().startsWith("2 cards blocked on an answer"))
        << pane->blockedText()->text().toStdString();
    EXPECT_EQ(pane->blockedRow()->objectName(), "room.blockedWaiting");
    picture(QStringLiteral("c-blocked-summary"), pane);
}

TEST_F(RoomBoardPaneTest, ASecondClickOnTheSelectedCardReturnsToTheRoom)
{
    const QString plan = card(QStringLiteral("Plan the launch"));
    start();
    open();
    ASSERT_TRUE(waitUntil([&] { return row(plan) != nullptr; }));
    QTest::mouseClick(row(plan), Qt::LeftButton);
    EXPECT_EQ(openRoom->selection().taskID(), plan);
    EXPECT_EQ(openRoom->selection().taskTitle(), "Plan the launch");
    // The row is looked up again because the first click may have led the board to rebuild it.
    ASSERT_TRUE(waitUntil([&] { return row(plan) && row(plan)->isVisible(); }));
    QTest::mouseClick(row(plan), Qt::LeftButton);
    // The id and the title are cleared together; a title left behind would name a card that is no
    // longer selected.
    EXPECT_EQ(openRoom->selection().taskID(), std::nullopt);
    EXPECT_EQ(openRoom->selection().taskTitle(), std::nullopt);
}

TEST_F(RoomBoardPaneTest, ClearBoardFromTheOptionsMenuAsksTheRoomToClear)
{
    card(QStringLiteral("Plan the launch"));
    start();
    open();
    RoomBoardToolbar *toolbar = pane->toolbar();
    QTest::mouseClick(toolbar->optionsButton(), Qt::LeftButton);
    QMenu *menu = toolbar->optionsMenu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    // Clear board must be the only item, which also makes taking the first action below correct.
    ASSERT_EQ(menu->actions().size(), 1);
    QAction *clear = menu->actions().first();
    EXPECT_EQ(clear->text(), "Clear board");
    // Clicked where the item is drawn and not triggered in code, so the menu handles it as it
    // would a real pointer.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(clear).center());
    // What is checked is the room's request to clear the board. The card itself is not looked at.
    EXPECT_TRUE(openRoom->sheets().clearingBoard());
}

TEST_F(RoomBoardPaneTest, TheRulesButtonOpensTheBoardRulesOnTheirFirstTab)
{
    card(QStringLiteral("Plan the launch"));
    start();
    RoomRulesStore &store = context().rooms().rules;
    // Both rules are stored under the room's id before it opens, so the button has to show their
    // state from the start.
    store.append(boardRule("done-ask", RuleAgentRef::coordinator()), roomID);
    store.append(boardRule("done-writer", RuleAgentRef::persona("writer")), roomID);
    open();
    RoomBoardToolbar *toolbar = pane->toolbar();
    // The coordinator is not in the room's cast and no writer is seated: both wait on a person.
    ASSERT_TRUE(toolbar->rulesButton()->dot());
    // A token holds a colour for each scheme. Comparing the dark one is enough to tell which token
    // was used, whatever scheme the test runs in.
    EXPECT_EQ(toolbar->rulesButton()->dot()->dark, Tokens::warning.dark);
    EXPECT_EQ(toolbar->rulesButton()->toolTip(), waiting);

    // Puts the room on the other tab first. Without this the popover would be on Rules anyway, and
    // the check that a click returns to it would prove nothing.
    openRoom->rulesPopover().setTab(RoomLaneRulesPopover::Tab::Activity);
    QTest::mouseClick(toolbar->rulesButton(), Qt::LeftButton);
    EXPECT_TRUE(openRoom->rulesPopover().open());
    EXPECT_EQ(openRoom->rulesPopover().tab(), RoomLaneRulesPopover::Tab::Rules);
    ASSERT_TRUE(
        waitUntil([&] { return toolbar->rulesPopover() && toolbar->rulesPopover()->isVisible(); }));
    RoomLaneRulesPopover *popover = toolbar->rulesPopover();
    EXPECT_EQ(popover->tab(), RoomLaneRulesPopover::Tab::Rules);
    EXPECT_EQ(popover->scopedRules().size(), 2);
    TestSupport::saveInBothSchemes(
        app->ui().theme(), QStringLiteral("c-rules-popover-amber"), [&](ColorScheme) {
            // The popover is a window of its own, so a grab of the pane does not contain it and it
            // has to be painted on top.
            QPixmap shot = pane->grab();
            QPainter painter(&shot);
            // Both positions are on the screen, and their difference is the place within the pane:
            // a popover at (700, 200) over a pane at (100, 50) is drawn at (600, 150).
            const QPoint at = popover->geometry().topLeft() - pane->mapToGlobal(QPoint(0, 0));
            painter.drawPixmap(at, popover->grab());
            return shot;
        });
    // Closing the widget must also reach the room's own state, or the room would go on believing
    // that the popover is open.
    popover->close();
    EXPECT_TRUE(waitUntil([&] { return !openRoom->rulesPopover().open(); }));

    // Taking the broken rule away leaves one that can run: the dot turns to the accent.
    store.remove("done-writer", roomID);
    // Each of the two rules names someone the room does not have, so both have to go. The one
    // added next posts in chat and needs no agent.
    store.remove("done-ask", roomID);
    store.append(boardRule("done-note", std::nullopt), roomID);
    ASSERT_TRUE(toolbar->rulesButton()->dot());
    EXPECT_EQ(toolbar->rulesButton()->dot()->dark, Tokens::accent.dark);
    EXPECT_EQ(toolbar->rulesButton()->toolTip(), active);
}

// Without a compositing manager (the offscreen platform, a bare X server) a translucent window's
// clear pixels show black: the popover's rounded corners must not depend on one.
TEST_F(RoomBoardPaneTest, TheBoardRulesPopoverShowsNoBlackCornersWithoutACompositor)
{
    card(QStringLiteral("Plan the launch"));
    start();
    open();
    // The room's window fills the screen, so it lies behind the whole popover as a desktop
    // would; a bare X server's root window is black itself.
    pane->window()->setGeometry(pane->screen()->availableGeometry());
    // The new geometry takes effect through the window system, so the popover is opened only after
    // the layout has come to rest.
    ASSERT_TRUE(TestSupport::waitForSettledLayout(pane->window()));
    RoomBoardToolbar *toolbar = pane->toolbar();
    QTest::mouseClick(toolbar->rulesButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return toolbar->rulesPopover() && toolbar->rulesPopover()->isVisible(); }));
    RoomLaneRulesPopover *popover = toolbar->rulesPopover();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    // A precondition of the corner check. If the popover reached past the room's window, a black
    // pixel could come from the bare screen behind it.
    ASSERT_TRUE(pane->window()->frameGeometry().contains(popover->frameGeometry()));
    ASSERT_TRUE(TestSupport::waitForSettledLayout(popover));
    // What the screen shows of the popover's window.
    const QImage shown = popover->screen()->grabWindow(popover->winId()).toImage();
    // The picture is in device pixels: a popover of 300 by 200 at a ratio of 2 gives 600 by 400.
    // The coordinates below are counted in those pixels.
    ASSERT_EQ(shown.size(), popover->size() * shown.devicePixelRatio());
    // Near-black counts too: a pixel is black when each of its three channels is below 16, so (15,
    // 15, 15) is and (16, 0, 0) is not.
    const auto black = [&shown](int x, int y) {
        const QRgb pixel = shown.pixel(x, y);
        return qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16;
    };
    const int right = shown.width() - 1;
    const int bottom = shown.height() - 1;
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        // The steps always lead inwards, so one list serves all four corners. In a picture 600
        // wide the step (2, 0) from the right corner goes from x 599 to 597, and from the left
        // corner from 0 to 2. Without the sign the reads would leave the image.
        const int dx = corner.x() == 0 ? 1 : -1;
        const int dy = corner.y() == 0 ? 1 : -1;
        for (const QPoint step :
             {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1), QPoint(2, 0), QPoint(0, 2)}) {
            const int x = corner.x() + step.x() * dx;
            const int y = corner.y() + step.y() * dy;
            EXPECT_FALSE(black(x, y)) << "black at " << x << "," << y;
        }
    }
    // Without this, a popover that painted nothing could pass, since the room's window would show
    // through at the corners. The point is halfway across and four pixels down, and it must have
    // the surface colour of the popover's current scheme.
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, 4)), Tokens::surface.resolve(popover))
        << "the ground itself is drawn";
    // The room's window with the popover as the screen shows it.
    TestSupport::saveInBothSchemes(
        app->ui().theme(), QStringLiteral("board-rules-popover-corners"), [&](ColorScheme) {
            // The popover is taken from the screen again for each scheme, since the picture is
            // meant to show what the window system put there and not what the widget would paint
            // by itself.
            QPixmap shot = pane->window()->grab();
            QPainter painter(&shot);
            const QPoint at = popover->geometry().topLeft() - pane->window()->geometry().topLeft();
            painter.drawPixmap(at, popover->screen()->grabWindow(popover->winId()));
            return shot;
        });
}

TEST_F(RoomBoardPaneTest, ADeleteFiresItsRulesOnlyOnceTheServerDeletedTheCard)
{
    const QString plan = card(QStringLiteral("Plan the launch"));
    const QString notes = card(QStringLiteral("Write the notes"));
    start();
    RoomRulesStore &store = context().rooms().rules;
    // The rule watches the ready lane, which is where cards made without verbs lie.
    store.append(laneRule("gone", RuleMoment::OnDelete, "ready"), roomID);
    open();
    QStringList posted;
    // Replaces the runner's posting with a recorder. The runner belongs to the open room, so this
    // can be done only after open(). An empty answer says that the post succeeded.
    openRoom->rulesRunner().executor().postInChat
        = [&posted](const QString &text) -> RoomRulesRunner::Executor::Answer {
        posted << text;
        co_return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return row(plan) && row(notes); }));
    // The runner is handed the board only after both rows are there, so what it has seen includes
    // the cards that are about to be deleted.
    openRoom->rulesRunner().observe(openRoom->board().columns(), roomID, ruleContext());
    // The card is selected so that the delete has a selection to clear.
    QTest::mouseClick(row(plan), Qt::LeftButton);
    ASSERT_EQ(openRoom->selection().taskID(), plan);

    // The server refuses: the selection still goes, nothing fires, the banner says why.
    cloud->faults().add(Fault::status(500, "boom", "Could not delete.")
                            .on("PATCH", "/api/workspaces/" + ws + "/objects/" + plan));
    // Counts finished actions, whether they succeeded or not. deleteTask() returns before the
    // server has answered, so the test waits on this count.
    int settled = 0;
    QObject::connect(actions.get(), &RoomCardActions::settled, [&settled] { ++settled; });
    actions->deleteTask(plan, QStringLiteral("Plan the launch"));
    // Checked without waiting: the selection goes at once and does not depend on the server's
    // answer.
    EXPECT_EQ(openRoom->selection().taskID(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return settled == 1; }));
    // An empty list says something only after the action has settled; before that, a rule might
    // merely not have fired yet.
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(model().error().has_value());
    EXPECT_TRUE(row(plan) != nullptr);

    // The server deletes it: the delete rule fires from the board as it stood.
    actions->deleteTask(notes, QStringLiteral("Write the notes"));
    // The fault above names the other card's path, so this delete goes through.
    ASSERT_TRUE(waitUntil([&] { return settled == 2; }));
    EXPECT_TRUE(waitUntil([&] { return posted.size() == 1; }));
    EXPECT_EQ(posted, QStringList {"A card left the board."});
    // The message left by the refused delete must not outlast a later one that worked.
    EXPECT_FALSE(model().error().has_value());
    EXPECT_TRUE(waitUntil([&] { return row(notes) == nullptr; }));
}

TEST_F(RoomBoardPaneTest, AMoveOntoAnAgentTellsItAndAFailedNoticeReachesTheBanner)
{
    // The quotes in the title check that it reaches the notice unchanged.
    const QString plan = card(QStringLiteral("Plan \"the\" launch"));
    const QString notes = card(QStringLiteral("Write the notes"), {"claim", "start", "block"},
                               {{"reason", "Where do they go?"}});
    const QString links = card(QStringLiteral("Check the links"));
    start();
    open();
    int settled = 0;
    QObject::connect(actions.get(), &RoomCardActions::settled, [&settled] { ++settled; });

    // Moves from one lane to another and names the agent that takes the card. The server then has
    // it as running, and the notice carries the agent, the card's id and its title.
    actions->moveTask(plan, "ready", "progress", QStringLiteral("claude"));
    ASSERT_TRUE(waitUntil([&] { return settled == 1; }));
    EXPECT_EQ(notices, QStringList {"claude|" + plan + "|Plan \"the\" launch"});
    EXPECT_EQ(status(plan), "running");

    // Without an agent nobody is told.
    actions->moveTask(notes, "blocked", "ready", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return settled == 2; }));
    EXPECT_EQ(status(notes), "ready");
    // Still the one notice from the first move.
    EXPECT_EQ(notices.size(), 1);

    // A notice that could not be posted puts its reason in the room's banner.
    postFailure = QStringLiteral("The server is down.");
    actions->moveTask(links, "ready", "progress", QStringLiteral("codex"));
    ASSERT_TRUE(waitUntil([&] { return settled == 3; }));
    // The error is the reason given by the failed notice, word for word.
    EXPECT_EQ(model().error(), "The server is down.");

    // A new card goes to the shown board with an empty summary.
    actions->addTask(QStringLiteral("Ship it"));
    ASSERT_TRUE(waitUntil([&] { return settled == 4; }));
    // The card has to come back from the server and onto the shown board, which can happen after
    // the action has settled, so the board is polled for its title.
    EXPECT_TRUE(waitUntil([&] {
        const QList<RoomBoardTask> cards = flattenBoardTasks(openRoom->board().columns());
        return std::any_of(cards.cbegin(), cards.cend(),
                           [](const RoomBoardTask &task) { return task.title() == "Ship it"; });
    }));
}

TEST_F(RoomBoardPaneTest, AnsweringABlockedCardMovesItAndTellsOnlyItsAgent)
{
    const QString font = card(QStringLiteral("Pick a font"), {"claim", "start", "block"},
                              {{"reason", "Which font?"}});
    const QString colour = card(QStringLiteral("Pick a colour"), {"claim", "start", "block"},
                                {{"reason", "Which colour?"}});
    start();
    open();
    // The queue is read from the board's columns, so both blocked cards must have arrived there
    // before they are picked out below.
    ASSERT_TRUE(waitUntil(
        [&] { return RoomBlockedQueue::cards(openRoom->board().columns()).size() == 2; }));
    RoomBlockedQueue::BlockedCard fontCard;
    RoomBlockedQueue::BlockedCard colourCard;
    // The conditional chooses which variable is assigned to. Any card that is not the font goes to
    // the second one, which is right only because the queue was just seen to hold exactly two.
    for (const RoomBlockedQueue::BlockedCard &blocked :
         RoomBlockedQueue::cards(openRoom->board().columns()))
        (blocked.id == font ? fontCard : colourCard) = blocked;

    // Let it continue: to In Progress, and its agent is told (blocked cards keep no claimant, so
    // the test names one).
    fontCard.agentID = QStringLiteral("claude");
    // runTask() drives the coroutine to its end and hands back its result, so the status and the
    // list of asks can be read straight afterwards.
    EXPECT_EQ(runTask(actions->answerBlockedCard(fontCard, RoomBlockedQueue::Action::Unblock)),
              true);
    EXPECT_EQ(status(font), "running");
    ASSERT_EQ(asks.size(), 1);
    // The expected text is built from the same card by the queue's own function, so the test fixes
    // who is told and which message is used, not its wording.
    EXPECT_EQ(asks.first(), "claude|" + RoomBlockedQueue::unblockMessage(fontCard));

    // Send it back: to To Do, and nobody is told, whoever held it.
    colourCard.agentID = QStringLiteral("claude");
    EXPECT_EQ(runTask(actions->answerBlockedCard(colourCard, RoomBlockedQueue::Action::Release)),
              true);
    EXPECT_EQ(status(colour), "ready");
    // This card had an agent named as well, so the silence comes from the Release action and not
    // from having nobody to tell.
    EXPECT_EQ(asks.size(), 1);
}

} // namespace

} // namespace room_board_pane_test
