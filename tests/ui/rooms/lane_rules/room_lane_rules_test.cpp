// The lane rules' screens offscreen over a room's board on a stand-in room's detail, a real rule
// store in the test's data folder and a real runner: the composer's steps, menus and Save, the
// popover's tabs and its writes to the store, and the lane menu's states and items, each driven by
// real clicks. With TALLOWIN_SCREENSHOT_DIR set, saves the composer's steps, the popover's tabs and
// the lane menu's states in both schemes.
#include "ui/rooms/lane_rules/room_lane_rules_menu.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/providers/system_model_one_shot.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/delivery/interrupted_work.h"
#include "rooms/board/card_dispatch_registry.h"
#include "rooms/board/card_work_summary_store.h"
#include "rooms/board/room_board_rule_wording.h"
#include "rooms/supervision/room_rules_runner.h"
#include "rooms/supervision/room_rules_store.h"
#include "rooms/work_packages_service.h"
#include "teams/persona_reading.h"
#include "ui/kit/controls.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/rooms/board/room_board_lane.h"
#include "ui/rooms/board/room_board_view.h"
#include "ui/rooms/board/room_rule_refusal_panel.h"
#include "ui/rooms/lane_rules/room_lane_rules_popover.h"
#include "ui/rooms/lane_rules/room_rule_composer.h"

#include "../../fake_help_links.h"
#include "board_objects.h"
#include "recording_board_owner.h"
#include "recording_claims.h"
#include "roster_agents.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "task_board.h"
#include "task_runner.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace room_lane_rules_test {

namespace {

using namespace std::chrono_literals;
using namespace RoomBoardRules;
using LocalCloud::BoardObjects;
using LocalCloud::TaskBoard;
using Step = RoomRuleComposer::Step;
using Tab = RoomLaneRulesPopover::Tab;
using TestSupport::runTask;
using TestSupport::waitUntil;
using Verb = RuleAction::Verb;

// The key all these rules are stored under. binding() hands out the same one, so a rule that a
// test appends to the store is seen by the menus and popovers.
const QString scope = "room-board";

// Reports itself unavailable and answers with nothing, so the summary store gets no text from a
// model running on the test machine.
class NoSystemModel final : public SystemModelOneShot
{
public:
    bool isAvailable() const override { return false; }
    QCoro::Task<std::optional<QString>> respond(QString, QString, int) override
    {
        co_return std::nullopt;
    }
};

// Builds a switched-on rule with fixed values. The caller picks the id, because the popover's rows
// are found by it, and the 600 seconds are the time that the stale rule in the screenshots has to
// outlast.
RoomRule rule(const QString &id, RuleMoment moment, const QString &lane,
              Verb verb = Verb::PostInChat)
{
    return RoomRule {.id = id,
                     .moment = moment,
                     .lane = lane,
                     .action = {.verb = verb, .text = "Heads up: a card moved"},
                     .durationSeconds = 600,
                     .createdAt = "2026-03-01T09:00:00Z"};
}

// Chooses the item reading `text` from the button's menu with a click, as the person does.
void choose(QToolButton *button, const QString &text)
{
    // An ASSERT that fails in here leaves only this helper; the calling test goes on with its next
    // line.
    QMenu *menu = button->menu();
    ASSERT_TRUE(menu);
    // popup() returns at once, where exec() would block the test until the menu closed. The items
    // are looked up only once the menu is visible, so a menu that fills itself as it opens has
    // them by then.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_TRUE(waitUntil([menu] { return menu->isVisible(); }));
    QAction *item = nullptr;
    // Qt writes a literal ampersand in an action's text as "&&", so it is turned back before the
    // comparison with the text a person reads.
    for (QAction *action : menu->actions())
        if (QString(action->text()).replace("&&", "&") == text)
            item = action;
    ASSERT_TRUE(item) << text.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    // Waits for the menu to go, so that the test's next click doesn't land in a popup that still
    // holds the mouse.
    ASSERT_TRUE(waitUntil([menu] { return !menu->isVisible(); }));
}

// Turns a menu into a list that one comparison can check for wording, order and state: a separator
// reads "—" and a disabled item ends in " (off)". Call it with the menu open, since some are
// filled only then.
QStringList itemTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text())
                + (action->isEnabled() || action->isSeparator() ? QString() : " (off)");
    return texts;
}

// Fixture of a board view wired to the rule store and runner. Members are built in the order they
// are declared, and many take references to earlier ones, so that order must be kept: `stand`
// comes first for its clock, and the store comes before the runner and laneRules that use it.
class LaneRulesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        room = board()
                   .createWorkPackage(state(), stand.ws, {"Ship the beta"})
                   .value("id")
                   .toString();
        service = std::make_unique<APIWorkPackagesService>(*stand.client, stand.ws);
        window.resize(1240, 720);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Must come before the view is built from `services`, or the view would be made without
        // the lane rules.
        services.laneRules = &laneRules;
        view = new RoomBoardView(services);
        layout->addWidget(view);
        view->model().setOwner(owner);
        // The two agents differ in status on purpose: only codex is online, which the agent menu's
        // "offline" mark depends on.
        const QList<DiscussionAgent> cast {
            DiscussionAgent {.agentId = "claude", .displayName = "Claude", .kind = "claude"},
            rosterAgent("codex", "Codex", {.kind = "codex", .status = "online"})};
        view->model().setRoster(cast);
        view->model().setCast(cast);
        view->model().setBoardID(room);
        // Comes after the roster, cast and board id, as the binding's context reads the cast back
        // from the view's model.
        view->model().setRules(binding());
    }

    LocalCloud::CloudState &state() { return stand.cloud->state(); }
    BoardObjects &board() { return state().area<BoardObjects>(); }
    TaskBoard &tasks() { return state().area<TaskBoard>(); }

    // Describes the room as it is at the call: columns and cast from the view, time from the
    // manual clock. Writer sits with claude and Reviewer with codex, while bench-milo has a name
    // but no seat, and no coordinator is given; the paused rules in these tests rest on those two
    // gaps.
    Context context() const
    {
        return Context {.columns = view->model().columns(),
                        .cast = view->model().cast(),
                        .seatByPersona = {{"writer", "claude"}, {"reviewer", "codex"}},
                        .personaNames
                        = {{"writer", "Writer"}, {"reviewer", "Reviewer"}, {"bench-milo", "Milo"}},
                        .now = stand.clock.now()};
    }
    RoomRulesBinding binding()
    {
        // The context is passed as a function, so a reader gets the present columns and time each
        // time it asks. The function captures the fixture and must not be called after it is gone.
        // The last list gives each persona's id, name and role.
        return RoomRulesBinding {scope,
                                 store,
                                 runner,
                                 [this] { return context(); },
                                 {{"writer", "Writer", "Docs"},
                                  {"bench-milo", "Milo", "Quick Coder"},
                                  {"reviewer", "Reviewer", "QA"}}};
    }
    // Creates a task, attaches it to the room and then runs the verbs on it in order as claude:
    // none leaves it to do, claim and start put it in progress, complete finishes it. Returns the
    // task's id.
    QString card(const QString &title, const QStringList &verbs = {})
    {
        const QString id = tasks()
                               .create(state(), stand.ws, {title, {}, {}, "manual", "manual"})
                               .value("id")
                               .toString();
        board().attach(state(), stand.ws, room, id, "contains");
        // The lease of 86400 seconds is a whole day, far longer than the 601 s that a test moves
        // the clock, so a claim doesn't run out midway.
        for (const QString &verb : verbs)
            EXPECT_FALSE(tasks()
                             .act(state(), stand.ws, id, verb, "claude",
                                  QJsonObject {{"lease_seconds", 86400}})
                             .refusal);
        return id;
    }
    // Reads the room's cards once and shows the window. Cards made after this call don't reach the
    // view by themselves, so call card() first. Waiting for exposure and the short run of events
    // let the lanes be laid out before a test clicks on them.
    void open()
    {
        const auto detail = runTask(service->detail(room));
        ASSERT_TRUE(detail && detail->ok());
        view->model().setColumns(roomBoardTasks(detail->value().links));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TestSupport::processEventsFor(50ms);
    }
    // Finds the menu by its object name, which ends in the lane's id; the result is null when that
    // lane has no menu.
    RoomLaneRulesMenu *menu(const QString &lane)
    {
        return window.findChild<RoomLaneRulesMenu *>("rules.laneMenu." + lane);
    }
    // Shows the composer as a window of its own and gives it to the test. It has to be on screen,
    // because isVisible() is false for every child of a window that isn't shown.
    std::unique_ptr<RoomRuleComposer> composer(RuleDraft draft)
    {
        auto made = std::make_unique<RoomRuleComposer>(std::move(draft), binding(), help);
        made->resize(428, 460);
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        return made;
    }
    void hoverHeader(const QString &lane, bool over)
    {
        // Sets the hover in the model rather than moving the pointer, so the result doesn't depend
        // on where the platform thinks the pointer is.
        view->model().setLaneHeaderHovered(over, lane);
        TestSupport::processEventsFor(20ms);
    }

    TestSupport::StandInClient stand;
    QString room;
    std::unique_ptr<APIWorkPackagesService> service;
    TestSupport::RecordingClaims claims;
    RoomRulesStore store {RoomRulesStore::defaultPath(), stand.clock, stand.clock};
    RoomRulesRunner runner {RoomRulesRunner::Source::of(store), claims, stand.clock};
    FakeHelpLinks help;
    RoomLaneRules laneRules {store, runner, help};
    DispatchTelemetrySink telemetry;
    InterruptedWork interrupted {stand.clock, stand.clock, telemetry};
    CardDispatchRegistry dispatches;
    NoSystemModel systemModel;
    CardWorkSummaryStore summaries {systemModel, stand.clock};
    BugReportRecording workClaims;
    AgentWorkingRegistry working {workClaims, stand.clock};
    AgentActivityRegistry activity;
    AgentHorizonRegistry horizons;
    TWDialogCenter dialogs;
    ShimmerClock frames {stand.clock};
    PersonaReading recipes;
    RoomBoardServices services {stand.clock, stand.clock, dispatches,  summaries, working,
                                activity,    horizons,    interrupted, claims,    dialogs,
                                help,        frames,      recipes};
    // Declared after the store, the runner and the services, so the window and the view inside it
    // are destroyed before them.
    QWidget window;
    // Owned by the window, which becomes its parent through the layout; the fixture must not
    // delete it.
    RoomBoardView *view = nullptr;
    TestSupport::RecordingBoardOwner owner;
};

// --- The draft ---

TEST_F(LaneRulesTest, ADraftRoundTripsItsRuleAndANewOneIsFresh)
{
    RoomRule lane = rule("r1", RuleMoment::OnLaneStale, "ready");
    // A run count and a switched-off state that a new rule wouldn't have: a draft that lost either
    // would give back a different rule.
    lane.runCount = 4;
    lane.enabled = false;
    EXPECT_EQ(RuleDraft::fromRule(lane).toRule(), lane);
    // "When every card is done" concerns the whole board, so the lane "done" is dropped on the way
    // through the draft and comes back empty.
    RoomRule boardRule = rule("r2", RuleMoment::OnBoardComplete, "done");
    RoomRule expected = boardRule;
    expected.lane = "";
    EXPECT_EQ(RuleDraft::fromRule(boardRule).toRule(), expected);

    RuleDraft draft = RuleDraft::forScope(Scope::forLane("ready"), stand.clock.now());
    EXPECT_EQ(draft.createdAt, stand.clock.now().toString(Qt::ISODate));
    // 36 characters are a UUID without braces: 32 hex digits and 4 hyphens. Two drafts for one
    // scope at one instant must still differ, or one rule would take the other's place.
    EXPECT_EQ(draft.id.size(), 36);
    EXPECT_NE(draft, RuleDraft::forScope(Scope::forLane("ready"), stand.clock.now()));
    // A draft gives a rule only with both a moment and a verb: first the verb is missing, then,
    // after the reset, the moment.
    draft.moment = RuleMoment::OnAdd;
    EXPECT_FALSE(draft.toRule());
    draft.moment.reset();
    draft.verb = Verb::PostInChat;
    EXPECT_FALSE(draft.toRule());
}

// --- The composer ---

TEST_F(LaneRulesTest, TheMomentStepListsTheLanesMoments)
{
    auto ready = composer(RuleDraft::forScope(Scope::forLane("ready"), stand.clock.now()));
    EXPECT_TRUE(ready->findChild<QPushButton *>("rules.composer.moment.onAdd"));
    EXPECT_TRUE(ready->findChild<QPushButton *>("rules.composer.moment.beforeAdd"));
    // Nothing is expected to leave the done lane or grow stale in it, so those two moments are
    // missing there. The whole board has a single moment.
    auto done = composer(RuleDraft::forScope(Scope::forLane("done"), stand.clock.now()));
    EXPECT_FALSE(done->findChild<QPushButton *>("rules.composer.moment.onExitLane"));
    EXPECT_FALSE(done->findChild<QPushButton *>("rules.composer.moment.onLaneStale"));
    auto whole = composer(RuleDraft::forScope(Scope::board(), stand.clock.now()));
    ASSERT_EQ(whole->momentRows().size(), 1);
    EXPECT_EQ(whole->momentRows()[0]->accessibleName(), "When every card is done");
}

TEST_F(LaneRulesTest, ABeforeMomentSkipsTheVerbStep)
{
    auto form = composer(RuleDraft::forScope(Scope::forLane("ready"), stand.clock.now()));
    EXPECT_EQ(form->step(), Step::Moment);
    // A rule that runs before a change can only stop it, so the verb is settled as Stop and the
    // form goes straight to the editor.
    QTest::mouseClick(form->findChild<QPushButton *>("rules.composer.moment.beforeAdd"),
                      Qt::LeftButton);
    EXPECT_EQ(form->step(), Step::Editor);
    EXPECT_EQ(form->draft().verb, Verb::Stop);
    EXPECT_TRUE(form->wordsRow()->isVisible());
    EXPECT_EQ(form->conditionButton()->text(), "＋ require something…");
    // The words shown to whoever is refused are required, so the rule can't be added yet. Typing
    // them enables the button and brings up the preview of the refusal.
    EXPECT_FALSE(form->confirmButton()->isEnabled());

    QTest::keyClicks(form->wordsField(), "Give it a clear title");
    EXPECT_TRUE(form->confirmButton()->isEnabled());
    EXPECT_TRUE(form->previewRefusal()->isVisible());
    EXPECT_EQ(form->previewRefusal()->titleText()->text(), "Can't make that change.");
}

TEST_F(LaneRulesTest, MovingAStopRuleToAnAfterMomentReturnsToTheVerbStep)
{
    // An existing rule opens at the editor with "Save" and a delete button, unlike a new draft,
    // which starts at the moment step.
    RoomRule stop = rule("s", RuleMoment::BeforeDelete, "progress", Verb::Stop);
    stop.words = "Someone is holding it";
    auto form = composer(RuleDraft::fromRule(stop));
    EXPECT_EQ(form->step(), Step::Editor);
    EXPECT_EQ(form->confirmButton()->text(), "Save");
    EXPECT_TRUE(form->deleteButton()->isVisible());

    // Stop makes no sense once the change has happened, so the verb is dropped and has to be
    // chosen again; the header's trailing ", …" stands for the open part of the sentence.
    choose(form->momentButton(), "When a card lands here from another lane");
    EXPECT_EQ(form->step(), Step::Verb);
    EXPECT_TRUE(form->verbHeader()->text().endsWith(", …"));
    QTest::mouseClick(form->findChild<QPushButton *>("rules.composer.verb.moveCard"),
                      Qt::LeftButton);
    EXPECT_EQ(form->step(), Step::Editor);
    // The new verb needs a target lane and nothing has been chosen for it, so the button asks.
    EXPECT_EQ(form->laneButton()->text(), "which lane?");
}

TEST_F(LaneRulesTest, AVerbChangeKeepsTheTextAndSaveWaitsForARunnableRule)
{
    auto form = composer(RuleDraft::forScope(Scope::forLane("progress"), stand.clock.now()));
    EXPECT_FALSE(form->deleteButton()->isVisible());
    EXPECT_EQ(form->confirmButton()->text(), "Add rule");
    QTest::mouseClick(form->findChild<QPushButton *>("rules.composer.moment.onEnterLane"),
                      Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton *>("rules.composer.verb.postInChat"),
                      Qt::LeftButton);
    EXPECT_FALSE(form->confirmButton()->isEnabled());
    QTest::keyClicks(form->textField(), "Review it please");
    EXPECT_TRUE(form->confirmButton()->isEnabled());

    // Posting and asking share the one text, so the words typed for the first verb must survive
    // the change. The new verb also needs an agent, which closes the confirm button again although
    // the text is there.
    choose(form->verbButton(), "Ask an agent to do something");
    EXPECT_EQ(form->textField()->text(), "Review it please");
    EXPECT_EQ(form->draft().text, "Review it please");
    EXPECT_FALSE(form->confirmButton()->isEnabled()) << "nobody to ask yet";
    // The menu's item carries the role as well, "Reviewer · QA"; the button shows just the name
    // once chosen.
    choose(form->agentButton(), "Reviewer · QA");
    EXPECT_EQ(form->agentButton()->text(), "Reviewer");
    EXPECT_TRUE(form->confirmButton()->isEnabled());

    QSignalSpy saved(form.get(), &RoomRuleComposer::saved);
    QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
    ASSERT_EQ(saved.size(), 1);
    // The rule travels as the signal's first argument. It names the persona, not the agent codex
    // that sits for it, so the seat is left to be looked up through the context.
    const auto made = saved[0][0].value<RoomRule>();
    EXPECT_EQ(made.action.verb, Verb::AskAgent);
    EXPECT_EQ(made.action.agent, RuleAgentRef::persona("reviewer"));
}

TEST_F(LaneRulesTest, ABoardRulesConditionAndAgentMenuOfferWhatTheBoardHas)
{
    // The board scope lists one moment, so its row can be clicked by index.
    auto form = composer(RuleDraft::forScope(Scope::board(), stand.clock.now()));
    QTest::mouseClick(form->momentRows()[0], Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton *>("rules.composer.verb.askAgent"),
                      Qt::LeftButton);
    // The click adds a condition at once, with a kind already filled in, rather than leaving it
    // empty.
    QTest::mouseClick(form->conditionButton(), Qt::LeftButton);
    EXPECT_EQ(form->draft().filter->kind, RuleFilter::Kind::IsUnassigned);
    // The menu is opened before its items are read, and it comes up empty here: the board has no
    // other condition to offer. Where it opens doesn't matter.
    form->filterButton()->menu()->popup(QPoint());
    EXPECT_TRUE(form->filterButton()->menu()->actions().isEmpty());
    form->filterButton()->menu()->hide();
    form->agentButton()->menu()->popup(QPoint());
    // A finished board is not about one card, so there is no holder to choose.
    EXPECT_FALSE(itemTexts(form->agentButton()->menu()).contains("whoever's holding it"));
    form->agentButton()->menu()->hide();
}

// The agent menu offers the room's agents, saying who is offline; a persona of the bench, which
// never runs here, is not offered.
TEST_F(LaneRulesTest, TheAgentMenuOffersTheRoomsAgentsOnly)
{
    auto form = composer(RuleDraft::forScope(Scope::forLane("ready"), stand.clock.now()));
    QTest::mouseClick(form->momentRows()[0], Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton *>("rules.composer.verb.dispatchAgent"),
                      Qt::LeftButton);
    // Three general choices come first, then a separator, then the personas with a seat. Writer is
    // offline because its seat, claude, has no online status; Reviewer's seat, codex, is online;
    // Milo has no seat and is left out.
    form->agentButton()->menu()->popup(QPoint());
    EXPECT_EQ(itemTexts(form->agentButton()->menu()),
              (QStringList {"whoever's free", "the room's coordinator", "whoever's holding it", "—",
                            "Writer · Docs · offline", "Reviewer · QA"}));
    Theme theme {*qApp};
    TestSupport::saveInBothSchemes(theme, "rule-agent-menu", [&](ColorScheme) {
        TestSupport::processEventsFor(50ms);
        return form->agentButton()->menu()->grab();
    });
    form->agentButton()->menu()->hide();
}

TEST_F(LaneRulesTest, AMoveRuleWhoseTargetTheLaneNoLongerReachesCannotBeSaved)
{
    // The rule would move a card from "blocked" to "blocked". Every field is filled in, so the
    // button can only be off because the target isn't one that this lane offers.
    RoomRule move = rule("m", RuleMoment::OnEnterLane, "blocked", Verb::MoveCard);
    move.action.lane = "blocked";
    auto form = composer(RuleDraft::fromRule(move));
    EXPECT_FALSE(form->confirmButton()->isEnabled());
}

// --- The popover ---

TEST_F(LaneRulesTest, ThePopoverAddsReplacesPausesAndDeletesThroughTheStore)
{
    // The stored lane is "progress", the same as the popover's, so the rule must be told apart by
    // its moment and not by its lane.
    store.append(rule("board", RuleMoment::OnBoardComplete, "progress"), scope);
    RoomLaneRulesPopover popover(Scope::forLane("progress"), store, runner, binding(), Tab::Rules,
                                 help);
    popover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
    EXPECT_TRUE(popover.scopedRules().isEmpty()) << "a lane never lists board rules";
    EXPECT_TRUE(popover.emptyText()->isVisible());

    // The composer takes the place of the list inside the popover: the tabs are hidden while it is
    // open and return once the draft is gone.
    QTest::mouseClick(popover.addButton(), Qt::LeftButton);
    ASSERT_TRUE(popover.composer());
    EXPECT_FALSE(popover.tabs()->isVisible());
    RoomRuleComposer *form = popover.composer();
    QTest::mouseClick(form->findChild<QPushButton *>("rules.composer.moment.onEnterLane"),
                      Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton *>("rules.composer.verb.postInChat"),
                      Qt::LeftButton);
    QTest::keyClicks(form->textField(), "Landed");
    QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
    ASSERT_EQ(popover.scopedRules().size(), 1);
    EXPECT_FALSE(popover.draft());
    EXPECT_TRUE(popover.tabs()->isVisible());
    const QString id = popover.scopedRules()[0].id;
    // Lets the rows for the changed rules be built before one is looked up by its id.
    TestSupport::processEventsFor(20ms);

    auto *row = popover.findChild<QWidget *>("rules.popover.rule." + id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChild<TWText *>("rules.popover.runCount")->text(), "Never run");
    // The checkbox writes to the store at once, without a save. The new rule is the last one,
    // after the board rule appended at the start.
    QTest::mouseClick(row->findChild<QCheckBox *>("rules.popover.enabled"), Qt::LeftButton);
    EXPECT_FALSE(store.rules(scope).last().enabled);

    QTest::mouseClick(row->findChild<QPushButton *>("rules.popover.edit"), Qt::LeftButton);
    form = popover.composer();
    // The field holds the old text, and typing would only add to it.
    form->textField()->clear();
    QTest::keyClicks(form->textField(), "Landed here");
    QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
    // Still two rules: saving an edited one replaces it under its id instead of adding another.
    EXPECT_EQ(store.rules(scope).size(), 2);
    EXPECT_EQ(store.rules(scope).last().action.text, "Landed here");

    TestSupport::processEventsFor(20ms);
    // Looked up again because the edit may have rebuilt the rows, and the earlier pointer could
    // then point at a deleted widget.
    row = popover.findChild<QWidget *>("rules.popover.rule." + id);
    QTest::mouseClick(row->findChild<QPushButton *>("rules.popover.edit"), Qt::LeftButton);
    QTest::mouseClick(popover.composer()->deleteButton(), Qt::LeftButton);
    // What remains is the board rule, which deleting the lane's rule must leave alone.
    EXPECT_EQ(store.rules(scope).size(), 1);
    EXPECT_TRUE(popover.scopedRules().isEmpty());
}

TEST_F(LaneRulesTest, ThePopoverShowsPausedRulesRunCountsAndScopedActivity)
{
    // Switched off and, besides that, aimed at a coordinator the room doesn't have; the row must
    // still give the missing coordinator as the reason for the pause.
    RoomRule coordinator = rule("c", RuleMoment::OnAdd, "ready", Verb::AskAgent);
    coordinator.action.agent = RuleAgentRef::coordinator();
    coordinator.enabled = false;
    RoomRule twice = rule("t", RuleMoment::OnAdd, "ready");
    twice.runCount = 2;
    store.append(coordinator, scope);
    store.append(twice, scope);
    // Belongs to another lane and must show up in neither tab.
    store.append(rule("other", RuleMoment::OnAdd, "progress"), scope);
    RoomLaneRulesPopover popover(Scope::forLane("ready"), store, runner, binding(), Tab::Rules,
                                 help);
    popover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
    auto *paused = popover.findChild<QWidget *>("rules.popover.rule.c");
    EXPECT_EQ(paused->findChild<TWText *>("rules.popover.paused")->text(),
              "Paused — this room has no coordinator");
    EXPECT_EQ(popover.findChild<QWidget *>("rules.popover.rule.t")
                  ->findChild<TWText *>("rules.popover.runCount")
                  ->text(),
              "Ran 2 times");
    // One divider stands between the two rows of this lane; a third rule in the list would make it
    // two.
    EXPECT_EQ(popover.findChildren<QFrame *>("rules.popover.divider").size(), 1);

    QTest::mouseClick(popover.tabs()->segmentButton(1), Qt::LeftButton);
    EXPECT_EQ(popover.tab(), Tab::Activity);
    EXPECT_TRUE(popover.activityEmptyText()->isVisible());
    // The runner's log, this lane's entries only, newest first.
    runner.observe(view->model().columns(), scope, context());
    // The first observe() gives the runner a board to compare with, so this new card counts as
    // added at the second one. Only "t" answers: "c" is switched off and "other" watches another
    // lane. No executor is set, so the run is logged as failed.
    view->model().setColumns(
        {{"ready", "To Do", {RoomBoardTask::Fields {.taskObjectId = "n", .title = "New"}}},
         {"progress", "In Progress", {}}});
    runner.observe(view->model().columns(), scope, context());
    const QList<RoomRulesRunner::Activity> entries = popover.scopedActivity();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].ruleID, "t");
    EXPECT_EQ(RoomLaneRulesPopover::activityHeadline(entries[0]),
              "Couldn't run — “New” — no executor");
    EXPECT_FALSE(popover.activityEmptyText()->isVisible());

    TestSupport::processEventsFor(20ms);
    // The filter lists rules that have never run. "c" has no runs and stays, "t" starts from 2 and
    // goes, so one sentence is left.
    QTest::mouseClick(popover.neverRunFilter(), Qt::LeftButton);
    TestSupport::processEventsFor(20ms);
    const QList<TWText *> texts = popover.findChildren<TWText *>();
    // Counts visible texts only, since findChildren() also returns those on the page that isn't
    // showing.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](TWText *text) {
                                return text->isVisible()
                                    && text->text().startsWith("When a card is added");
                            }),
              1);
}

TEST(LaneRulesTexts, RunCountsAndHeadlinesReadAsTheyShould)
{
    RoomRule lane = rule("r", RuleMoment::OnAdd, "ready");
    EXPECT_EQ(RoomLaneRulesPopover::runCountText(lane), "Never run");
    lane.runCount = 1;
    EXPECT_EQ(RoomLaneRulesPopover::runCountText(lane), "Ran once");
    // A board rule with no runs gets its own wording, as it waits for one event of the whole
    // board.
    EXPECT_EQ(RoomLaneRulesPopover::runCountText(rule("b", RuleMoment::OnBoardComplete, "")),
              "Hasn't happened yet");
    // Without a card title the headline is the outcome alone; setting one below adds it after a
    // dash, in quotation marks.
    RoomRulesRunner::Activity entry {.outcome = RoomRulesRunner::Activity::Outcome::Ran};
    EXPECT_EQ(RoomLaneRulesPopover::activityHeadline(entry), "Ran");
    entry.outcome = RoomRulesRunner::Activity::Outcome::Stopped;
    entry.cardTitle = "Fix login";
    EXPECT_EQ(RoomLaneRulesPopover::activityHeadline(entry), "Stopped a change — “Fix login”");
    // The raw value must match to the letter: "activity" in lower case gives no tab.
    EXPECT_EQ(RoomLaneRulesPopover::tabFromRawValue("Activity"), Tab::Activity);
    EXPECT_FALSE(RoomLaneRulesPopover::tabFromRawValue("activity"));
    // The arguments are the number of rules, how many of them are paused, and the scope. Zero
    // rules turn the count into an invitation, one takes the singular, and the paused part shows
    // only above zero.
    EXPECT_EQ(RoomLaneRulesMenu::summaryText(0, 0, Scope::forLane("ready")), "Add a rule to To Do");
    EXPECT_EQ(RoomLaneRulesMenu::summaryText(1, 0, Scope::board()), "1 rule on this board");
    EXPECT_EQ(RoomLaneRulesMenu::summaryText(2, 1, Scope::forLane("progress")),
              "2 rules on In Progress · 1 paused");
}

// --- The lane menu ---

TEST_F(LaneRulesTest, ARulelessLanesMenuShowsOnlyUnderThePointer)
{
    open();
    RoomLaneRulesMenu *ready = menu("ready");
    ASSERT_TRUE(ready);
    EXPECT_FALSE(ready->isShown());
    // A menu that isn't shown still lies over the header, so it must let the mouse through to what
    // is under it.
    EXPECT_TRUE(ready->testAttribute(Qt::WA_TransparentForMouseEvents));
    hoverHeader("ready", true);
    EXPECT_TRUE(ready->isShown());
    EXPECT_EQ(ready->toolTip(), "Add a rule to To Do");
    // Compares which token is used, by address, and not its colour, so the check holds in either
    // colour scheme.
    EXPECT_EQ(&ready->tint(), &Tokens::inkTertiary);
    QTest::mouseClick(ready, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return ready->menu()->isVisible(); }));
    EXPECT_EQ(itemTexts(ready->menu()), QStringList {"Add a Rule…"});
    QTest::mouseClick(ready->menu(), Qt::LeftButton, {},
                      ready->menu()->actionGeometry(ready->menu()->actions()[0]).center());
    ASSERT_TRUE(waitUntil([&] { return ready->popover() && ready->popover()->isVisible(); }));
    hoverHeader("ready", false);
    EXPECT_TRUE(ready->isShown()) << "kept while its popover is open";
    ready->popover()->close();
    // The open popover is what kept the menu shown. Closing it clears the model's rulesLane, and
    // with the pointer gone as well the menu hides.
    ASSERT_TRUE(waitUntil([&] { return !view->model().rulesLane(); }));
    EXPECT_FALSE(ready->isShown());
}

TEST_F(LaneRulesTest, ALaneWithAPausedRuleIsAmberAndItsActivityItemOpensTheActivityTab)
{
    RoomRule persona = rule("p", RuleMoment::OnEnterLane, "progress", Verb::DispatchAgent);
    // A persona of the bench: no seat in the room, so the rule is paused.
    persona.action.agent = RuleAgentRef::persona("bench-milo");
    store.append(persona, scope);
    // A second rule that can run, so that the lane counts two rules with one of them paused.
    store.append(rule("q", RuleMoment::OnEnterLane, "progress"), scope);
    RoomRule off = rule("off", RuleMoment::OnAdd, "ready");
    off.enabled = false;
    store.append(off, scope);
    open();
    EXPECT_FALSE(menu("ready")->isShown()) << "switched-off rules count as none";
    RoomLaneRulesMenu *progress = menu("progress");
    EXPECT_TRUE(progress->isShown());
    EXPECT_EQ(&progress->tint(), &Tokens::warning);
    EXPECT_EQ(progress->toolTip(), "2 rules on In Progress · 1 paused");
    QTest::mouseClick(progress, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return progress->menu()->isVisible(); }));
    // The last line only informs: itemTexts() adds " (off)" because the item can't be chosen.
    EXPECT_EQ(itemTexts(progress->menu()),
              (QStringList {"Rules…", "Rule Activity…", "—", "1 rule paused (off)"}));
    QTest::mouseClick(progress->menu(), Qt::LeftButton, {},
                      progress->menu()->actionGeometry(progress->menu()->actions()[1]).center());
    ASSERT_TRUE(waitUntil([&] { return progress->popover() && progress->popover()->isVisible(); }));
    EXPECT_EQ(progress->popover()->tab(), Tab::Activity);
    progress->popover()->close();

    // Removing the paused rule changes the tint at once, with no reload of the board; the rule "q"
    // remains and runs, so the lane turns from warning to accent.
    store.remove("p", scope);
    EXPECT_EQ(&progress->tint(), &Tokens::accent);
}

TEST_F(LaneRulesTest, Screenshots)
{
    // Saves pictures for a person to look at and checks nothing itself, so it is skipped unless a
    // folder is given.
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    Theme theme {*qApp};
    // Fills three lanes before open() reads them: two cards to do, one in progress and one done.
    card("Write the onboarding copy");
    card("Sweep the stale fixtures");
    card("Build the card work bars", {"claim", "start"});
    card("Ship the board view", {"claim", "start", "complete"});
    RoomRule persona = rule("p", RuleMoment::OnEnterLane, "progress", Verb::DispatchAgent);
    // A persona of the bench: no seat in the room, so the rule is paused.
    persona.action.agent = RuleAgentRef::persona("bench-milo");
    store.append(persona, scope);
    RoomRule stale = rule("s", RuleMoment::OnLaneStale, "progress");
    stale.action.text = "Still on this?";
    stale.runCount = 3;
    store.append(stale, scope);
    RoomRule stop = rule("x", RuleMoment::BeforeMove, "done", Verb::Stop);
    stop.words = "Attach what this card produced before closing it.";
    stop.runCount = 1;
    store.append(stop, scope);
    open();
    hoverHeader("ready", true);
    const auto windowShot = [this](ColorScheme) {
        TestSupport::processEventsFor(100ms);
        return window.grab();
    };
    TestSupport::saveInBothSchemes(theme, "lane-menus", windowShot);
    hoverHeader("ready", false);

    // Each composer step, ending with a stop rule's preview.
    RoomLaneRulesPopover popover(Scope::forLane("done"), store, runner, binding(), Tab::Rules,
                                 help);
    const auto popoverShot = [&popover](ColorScheme) {
        // Each step of the composer needs a different height, so the popover is fitted again
        // before every picture.
        popover.adjustSize();
        TestSupport::processEventsFor(100ms);
        return popover.grab();
    };
    popover.show();
    QTest::mouseClick(popover.addButton(), Qt::LeftButton);
    TestSupport::saveInBothSchemes(theme, "composer-moment", popoverShot);
    QTest::mouseClick(
        popover.composer()->findChild<QPushButton *>("rules.composer.moment.onLaneEmpty"),
        Qt::LeftButton);
    TestSupport::saveInBothSchemes(theme, "composer-verb", popoverShot);
    QTest::mouseClick(popover.composer()->findChild<QPushButton *>("rules.composer.verb.askAgent"),
                      Qt::LeftButton);
    TestSupport::saveInBothSchemes(theme, "composer-editor", popoverShot);
    // The item's text comes from the function that words the moments, so it fits the "done" lane.
    // Changing to a before moment swaps the verb for Stop, which is why the words field can be
    // typed into next.
    choose(popover.composer()->momentButton(), momentTitle(RuleMoment::BeforeMove, "done"));
    QTest::keyClicks(popover.composer()->wordsField(), "Attach the release notes first.");
    QTest::mouseClick(popover.composer()->conditionButton(), Qt::LeftButton);
    TestSupport::saveInBothSchemes(theme, "composer-stop-preview", popoverShot);
    // Cancelling writes nothing, so the rules in the store are the same for the next popover.
    QTest::mouseClick(popover.composer()->cancelButton(), Qt::LeftButton);
    popover.close();

    RoomLaneRulesPopover progress(Scope::forLane("progress"), store, runner, binding(), Tab::Rules,
                                  help);
    const auto progressShot = [&progress](ColorScheme) {
        progress.adjustSize();
        TestSupport::processEventsFor(100ms);
        return progress.grab();
    };
    progress.show();
    TestSupport::saveInBothSchemes(theme, "popover-rules", progressShot);
    // What the rules did: a refused move, a stale card posted about, a hand-over with nobody to
    // carry it out.
    RoomRule offer = rule("o", RuleMoment::OnEnterLane, "progress", Verb::DispatchAgent);
    offer.action.agent = RuleAgentRef::claimant();
    store.append(offer, scope);
    RoomRule hold = rule("h", RuleMoment::BeforeMove, "progress", Verb::Stop);
    hold.words = "Give it a clear title first.";
    // Added after the rules picture, together with the hand-over, so neither appears in it; both
    // are there for the activity that follows.
    store.append(hold, scope);
    // Only posting gets an executor. The stale rule's message can therefore be carried out, while
    // the hand-overs still find nobody to do them.
    runner.executor().postInChat
        = [](const QString &) -> RoomRulesRunner::Executor::Answer { co_return std::nullopt; };
    // Gives the runner the board before the move; without it there would be nothing to compare the
    // moved card with.
    runner.observe(view->model().columns(), scope, context());
    // A copy is changed, so the view keeps showing the old board. Index 0 is the ready lane and
    // index 1 the progress lane.
    QList<RoomBoardColumn> moved = view->model().columns();
    const QString first = moved[0].tasks.first().taskObjectId();
    // Asking about the move is what logs the stop rule's refusal. The card is then moved in the
    // copy all the same, so that the rules for entering the lane fire too.
    runner.refusal(BeforeChange::move(first, "ready", "progress"), scope, context());
    moved[1].tasks.append(moved[0].tasks.takeFirst());
    runner.observe(moved, scope, context());
    // One second more than the 600 the stale rule waits, for the card that has lain in progress
    // since the first observe().
    stand.clock.advance(601s);
    Context later = context();
    // context() reads the view's columns, which never saw the move, so the moved ones are put in
    // by hand to agree with what tick() is given.
    later.columns = moved;
    // Staleness comes from time passing and not from a change on the board, so it takes a tick to
    // find it.
    runner.tick(moved, scope, later);
    QTest::mouseClick(progress.tabs()->segmentButton(1), Qt::LeftButton);
    TestSupport::saveInBothSchemes(theme, "popover-activity", progressShot);
}

} // namespace

} // namespace room_lane_rules_test
