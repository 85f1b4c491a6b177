/*
 * Puts the coordination page on screen over a scripted board and checks what a person would see:
 * section texts, notices, the ring around a card, and polling. Each test that needs other replies
 * than the fixture's thirty cards sets them on the board before calling open(), because the first
 * poll happens there. The page's polls and timers follow the manual clock, so a test moves them by
 * advancing it to an exact moment. Checks then read the page's widgets by object name and the view
 * model behind them.
 */
#include "ui/coordination/coordination_view.h"

#include "board_cards.h"
#include "board_doubles.h"
#include "manual_clock.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "task_runner.h"
#include "ui/coordination/console_rows.h"
#include "ui/coordination/models/coordination_view_model.h"
#include "ui/kit/report_bug_menu.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace coordination_view_test {

using namespace std::chrono_literals;
using TallowinKit::JSONValue;
using TestSupport::boardCard;
using TestSupport::boardEvent;
using TestSupport::ManualClock;
using TestSupport::runTask;

namespace {

// The cursor is taken as given and not worked out from the events, so a page can be empty and
// still hold the stream at its last position, as eventPage({}, 2) does.
EventListResult eventPage(QList<CoordinationEvent> events, qint64 cursor)
{
    EventListResult result;
    result.events = std::move(events);
    result.next_cursor = cursor;
    return result;
}

// isVisibleTo asks whether a label would show if root did, so labels inside a hidden section are
// left out.
QStringList texts(const QWidget &root)
{
    QStringList out;
    for (const QLabel *label : root.findChildren<QLabel *>())
        if (label->isVisibleTo(&root))
            out.append(label->text());
    return out;
}

CoordinationEvent reclaimOf(const QString &id, qint64 seq, const QString &taskId)
{
    return boardEvent(
        id, seq, QStringLiteral("task.reclaimed"),
        {{"task_id", JSONValue::string(taskId)}, {"prev_owner", JSONValue::string("codex")}});
}

// Owns everything the page reads, so a test can change the board or the clock while the page is
// open.
class ConsolePage : public testing::Test
{
protected:
    void SetUp() override
    {
        QList<CoordinationTask> cards;
        // The ids run from t0 to t29. The centring test needs a list taller than the 600-pixel
        // page, or t20 could not be scrolled to the middle.
        for (int i = 0; i < 30; ++i)
            cards.append(boardCard({QStringLiteral("t%1").arg(i), TaskStatus::Ready}));
        board->taskReplies = {{cards}};
    }

    // The page made by its destination and shown, with its first poll done.
    CoordinationView &open(std::optional<QString> pending = std::nullopt)
    {
        destination = std::make_unique<CoordinationDestination>(
            [this] {
                // The agents are read through a callback, so the model asks the roster when it
                // needs them.
                return std::make_unique<CoordinationViewModel>(
                    board, QStringLiteral("ws"), [this] { return roster.agents(); }, clock, clock);
            },
            std::move(pending), [this] { ++consumed; }, std::nullopt, roster, clock,
            ReportBugMenu::none());
        // The size is set before showing, so the first layout already has its final height.
        destination->resize(900, 600);
        destination->show();
        return *destination->view();
    }
    CoordinationViewModel &model() { return *destination->model(); }

    // Declared first because the board, the roster parts and the roster are all constructed with
    // it.
    ManualClock clock {QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    std::shared_ptr<ScriptedBoard> board = std::make_shared<ScriptedBoard>(clock);
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    // Declared after the board, clock and roster, so it is destroyed before the objects its page
    // refers to.
    std::unique_ptr<CoordinationDestination> destination;
    int consumed = 0;
};

TEST_F(ConsolePage, AnEmptyBoardShowsEverySectionEmptyAndTheEmptyCardsAndStream)
{
    board->taskReplies = {{QList<CoordinationTask>()}};
    CoordinationView &view = open();
    const QStringList shown = texts(view);
    for (const char *line : {"No ready tasks.", "No claimed tasks.", "No running tasks.",
                             "No blocked tasks.", "No completed tasks.", "No failed tasks.",
                             "No active claims.", "No leases expiring in the next minute.",
                             "No reclaims yet.", "No events yet.", "Heartbeats hidden"})
        EXPECT_TRUE(shown.contains(line)) << line;
    EXPECT_EQ(shown.count("0"), 6) << "six section counts";
    EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("coordinationError"))) << "no error";

    // The hint must go without another poll: the clock is not advanced between the switch and the
    // check.
    model().setShowHeartbeats(true);
    EXPECT_FALSE(texts(view).contains("Heartbeats hidden"));
}

TEST_F(ConsolePage, FocusingMovesTheRingAndTheFirstTimerClearsIt)
{
    CoordinationView &view = open();
    ASSERT_TRUE(view.taskRow("t25"));
    view.focusTask(QStringLiteral("t25"));
    EXPECT_TRUE(view.taskRow("t25")->isHighlighted());
    clock.advance(1s);
    view.focusTask(QStringLiteral("t2"));
    EXPECT_FALSE(view.taskRow("t25")->isHighlighted());
    EXPECT_TRUE(view.taskRow("t2")->isHighlighted());
    // The first focus is now 1 s + 1.5 s = 2.5 s old and the second only 1.5 s, yet the ring goes:
    // a new focus does not restart the running timer.
    clock.advance(1500ms);
    EXPECT_FALSE(view.taskRow("t2")->isHighlighted()) << "the first focus's timer clears it";
    EXPECT_EQ(view.highlightedTaskId(), std::nullopt);
}

TEST_F(ConsolePage, ANoticeGoesAfterEightSecondsCountedFromTheFirst)
{
    // One page for each poll: opening raises r1, the poll at 5 s raises r2, and the empty page
    // adds nothing, so no third notice confuses the timing.
    board->eventReplies = {{eventPage({reclaimOf("r1", 1, "t1")}, 1)},
                           {eventPage({reclaimOf("r2", 2, "t2")}, 2)},
                           {eventPage({}, 2)}};
    CoordinationView &view = open();
    ASSERT_TRUE(model().reclaimToast());
    EXPECT_TRUE(view.findChild<QWidget *>(QStringLiteral("reclaimNotice")));
    clock.advance(5s); // the second poll raises r2
    ASSERT_TRUE(model().reclaimToast());
    EXPECT_EQ(model().reclaimToast()->id, "r2");
    // 5000 + 2999 = 7999 ms after the first notice; the next millisecond completes the eight
    // seconds, when r2 has been up for only three.
    clock.advance(2999ms);
    EXPECT_TRUE(model().reclaimToast());
    clock.advance(1ms);
    EXPECT_FALSE(model().reclaimToast()) << "the first notice's timer clears the second";
    EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("reclaimNotice"))->isVisible());
}

TEST_F(ConsolePage, ViewInCoordinationRemovesTheNoticeAndRingsTheCard)
{
    board->eventReplies = {{eventPage({reclaimOf("r1", 1, "t20")}, 1)}, {eventPage({}, 1)}};
    CoordinationView &view = open();
    auto *button = view.findChild<QPushButton *>(QStringLiteral("viewInCoordination"));
    ASSERT_TRUE(button);
    button->click();
    EXPECT_FALSE(model().reclaimToast());
    // The model's scroll request is already used up when the click returns, so a later update
    // cannot scroll the page again.
    EXPECT_EQ(model().scrollToTaskId(), std::nullopt);
    EXPECT_TRUE(view.taskRow("t20")->isHighlighted());
    // The scroll position may settle after the click, hence the wait. The card's rectangle is
    // mapped into the viewport, and its middle may be 2 pixels off the viewport's.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const QRect card(view.taskRow("t20")->mapTo(view.viewport(), QPoint()),
                         view.taskRow("t20")->size());
        return std::abs(card.center().y() - view.viewport()->height() / 2) <= 2;
    })) << "centred";
}

TEST_F(ConsolePage, APendingTaskIsRevealedOnceTheBoardHoldsIt)
{
    CoordinationView &view = open(QStringLiteral("t28"));
    // The opening poll already brings t28, so the callback has run before any time passes.
    EXPECT_EQ(consumed, 1);
    EXPECT_TRUE(view.taskRow("t28")->isHighlighted());
    clock.advance(5s);
    EXPECT_EQ(consumed, 1) << "consumed once";

    // The first page goes before the counter is cleared, so only the second page can raise it. No
    // card has the id "missing", so the request stays pending.
    destination.reset();
    consumed = 0;
    open(QStringLiteral("missing"));
    clock.advance(5s);
    EXPECT_EQ(consumed, 0);
}

TEST_F(ConsolePage, AnErrorShowsAsAPillNamedForAssistiveTechnology)
{
    board->taskReplies = {{APIError::notFound()}};
    CoordinationView &view = open();
    auto *pill = view.findChild<QWidget *>(QStringLiteral("coordinationError"));
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->accessibleName(), "Error: " + coordinationErrorText(APIError::notFound()));
}

TEST_F(ConsolePage, LeavingThePageStopsPollingAndComingBackStartsIt)
{
    CoordinationView &view = open();
    EXPECT_TRUE(model().isPolling());
    view.hide();
    EXPECT_FALSE(model().isPolling());
    view.show();
    EXPECT_TRUE(model().isPolling());
}

TEST_F(ConsolePage, ChoosingAnExpiringLeaseFocusesItsCard)
{
    // The two leases sit on either side of the limit: exactly 60 s still counts as expiring, one
    // second more does not.
    board->taskReplies = {
        {QList<CoordinationTask> {boardCard({"held", TaskStatus::Claimed, QStringLiteral("codex"),
                                             clock.now().addSecs(60), "Ship it"}),
                                  boardCard({"later", TaskStatus::Claimed, QStringLiteral("codex"),
                                             clock.now().addSecs(61)})}}};
    CoordinationView &view = open();
    const auto entries = view.findChildren<QPushButton *>(QStringLiteral("expiringEntry"));
    ASSERT_EQ(entries.size(), 1) << "60 s is listed, 61 s is not";
    EXPECT_TRUE(texts(*entries.first()).contains("1m left"));
    // No test puts agents in the roster, so the owner "codex" has no name to show.
    EXPECT_TRUE(texts(view).contains("Unknown agent"));
    entries.first()->click();
    EXPECT_TRUE(view.taskRow("held")->isHighlighted());
}

} // namespace

} // namespace coordination_view_test
