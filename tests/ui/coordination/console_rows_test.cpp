/*
 * Builds task and event rows from made-up cards and events, then finds their buttons, pills and
 * labels to check what the user is offered. A row's content follows from the card, a fixed time,
 * the console's agent id and whether the console is online. Two tables cover the actions and the
 * lease pill; single tests cover callbacks, the offline state and rarer details. Parts without an
 * accessor are looked up by object name, so those names are part of what the tests fix.
 */
#include "ui/coordination/console_rows.h"

#include "board_cards.h"
#include "ui/kit/kit_text.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace console_rows_test {

using TallowinKit::JSONValue;
using TestSupport::boardCard;
using TestSupport::boardEvent;
using TestSupport::CardSpec;

namespace {

// Leases are given as offsets from this fixed moment, so the time left, and with it the pill's
// text, doesn't depend on when the tests run.
const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
// The agent id the rows act for. A card held under this id counts as the console's own.
const QString console = QStringLiteral("console-native");

// A card whose actions are not what the test watches.
TaskRowCallbacks noCallbacks()
{
    // Fills all seven slots with a callable that does nothing, so none is left empty.
    const auto nothing = [] {};
    return {nothing, nothing, nothing, nothing, nothing, nothing, nothing};
}

// A row without a menu button gives an empty list, so an expected empty menu also covers a row
// that has no such button. The order of the titles is kept and compared.
QStringList menuTitles(const TaskRow &row)
{
    QStringList titles;
    if (row.moreButton())
        for (const QAction *action : row.moreButton()->menu()->actions())
            titles.append(action->text());
    return titles;
}

struct ActionCase
{
    const char *name;
    CardSpec card;
    // No value means that the row has no primary button at all, not a disabled one.
    std::optional<QString> primary;
    QStringList menu;
    bool holderLine;
};

class TaskRowActionLine : public testing::TestWithParam<ActionCase>
{
};

TEST_P(TaskRowActionLine, OffersTheCardsActionsToTheConsole)
{
    const ActionCase &c = GetParam();
    TaskRow row(boardCard(c.card), now, console, true, {}, noCallbacks());
    // Turns a null button into an absent value, so one comparison checks both whether the button
    // exists and what it says.
    EXPECT_EQ(row.primaryButton() ? std::optional(row.primaryButton()->text()) : std::nullopt,
              c.primary);
    EXPECT_EQ(menuTitles(row), c.menu);
    EXPECT_EQ(row.findChild<QWidget *>(QStringLiteral("holderName")) != nullptr, c.holderLine);
}

// Status and holder together decide the actions. The console's own claim offers Start with four
// more in the menu, while a task running for another agent offers none and only shows its holder.
// An unclaimed card has no holder line.
INSTANTIATE_TEST_SUITE_P(
    Cards, TaskRowActionLine,
    testing::Values(
        ActionCase {"ReadyUnclaimed", {"a", TaskStatus::Ready}, "Claim", {"Release"}, false},
        ActionCase {"ClaimedByTheConsole",
                    {"b", TaskStatus::Claimed, console, now.addSecs(600)},
                    "Start",
                    {"Complete", "Block", "Release", "Fail"},
                    true},
        ActionCase {"RunningForAnotherAgent",
                    {"c", TaskStatus::Running, QStringLiteral("codex"), now.addSecs(600)},
                    std::nullopt,
                    {},
                    true}),
    [](const testing::TestParamInfo<ActionCase> &info) { return info.param.name; });

TEST(TaskRow, RunsEachKindsOwnCallbackAndMarksFailDestructive)
{
    QStringList ran;
    // Makes a callback that appends its own name. It keeps a reference to the list and the bare
    // pointer to the name, which is sound because the list outlives the row and the names are
    // string literals.
    const auto record = [&ran](const char *name) { return [&ran, name] { ran.append(name); }; };
    // The slots are filled by position: claim, complete, fail, start, block, unblock, release. A
    // change of their order in the struct would make this test record the wrong names.
    TaskRowCallbacks callbacks {record("claim"),  record("complete"), record("fail"),
                                record("start"),  record("block"),    record("unblock"),
                                record("release")};
    TaskRow row(boardCard({"b", TaskStatus::Claimed, console, now.addSecs(600)}), now, console,
                true, {}, callbacks);
    row.primaryButton()->click();
    // Triggers each entry without opening the menu. The primary button has already run, so "start"
    // comes first and the menu's own order follows.
    for (QAction *action : row.moreButton()->menu()->actions())
        action->trigger();
    EXPECT_EQ(ran, (QStringList {"start", "complete", "block", "release", "fail"}));
    // Only the ends of the menu are checked: Fail, the last, carries the mark, and Complete, the
    // first, does not. A property that was never set also reads as false.
    EXPECT_TRUE(row.moreButton()->menu()->actions().last()->property("destructive").toBool());
    EXPECT_FALSE(row.moreButton()->menu()->actions().first()->property("destructive").toBool());
}

TEST(TaskRow, OfflineDisablesTheActionsWithTheOfflineTooltip)
{
    bool claimed = false;
    TaskRowCallbacks callbacks = noCallbacks();
    callbacks.onClaim = [&claimed] { claimed = true; };
    TaskRow row(boardCard({"a", TaskStatus::Ready}), now, console, false, {}, callbacks);
    EXPECT_FALSE(row.primaryButton()->isEnabled());
    EXPECT_EQ(row.primaryButton()->toolTip(),
              "You're offline. Coordination needs the cloud — reconnect to act.");
    EXPECT_EQ(row.moreButton()->toolTip(), offlineActionText);
    // Qt ignores click() on a disabled button, so the claim callback must not run.
    row.primaryButton()->click();
    EXPECT_FALSE(claimed);
    // Going online updates the existing row: the button works again and loses its tooltip, while
    // the menu button gets its usual one back.
    row.setOnline(true);
    EXPECT_TRUE(row.primaryButton()->isEnabled());
    EXPECT_EQ(row.primaryButton()->toolTip(), QString());
    EXPECT_EQ(row.moreButton()->toolTip(), "More actions");
}

// Tone and text are absent together where no pill is expected.
struct LeaseCase
{
    const char *name;
    std::optional<qint64> secondsLeft; // none: a claim without expiry
    TaskStatus status;
    std::optional<TWStatus> tone;
    std::optional<QString> text;
};

class TaskRowLeasePill : public testing::TestWithParam<LeaseCase>
{
};

TEST_P(TaskRowLeasePill, FollowsTheLeaseLeft)
{
    const LeaseCase &c = GetParam();
    CardSpec spec {"t", c.status, QStringLiteral("codex")};
    if (c.secondsLeft)
        spec.leaseExpiresAt = now.addSecs(*c.secondsLeft);
    const CoordinationTask task = boardCard(spec);
    // Checks the mapping from lease state to tone by itself, before a row is built from the same
    // task.
    EXPECT_EQ(leasePillStatus(TaskGrouping::leaseStatus(task, now).kind), c.tone);
    TaskRow row(task, now, console, true, {}, noCallbacks());
    // Stops the test if the pill's presence is wrong, as the next check dereferences it.
    ASSERT_EQ(row.leasePill() != nullptr, c.text.has_value());
    if (c.text)
        EXPECT_EQ(row.leasePill()->accessibleName(), *c.text + " status");
}

// Tone and wording change separately. A lease 10 seconds past its end and one 300 seconds past it
// are both errors, but the first says the task is returning and the second that the lease has
// expired. The 90 seconds of a running task are split into "1m 30s" and marked as working.
INSTANTIATE_TEST_SUITE_P(
    Leases, TaskRowLeasePill,
    testing::Values(
        LeaseCase {"FiveMinutes", 300, TaskStatus::Claimed, TWStatus::Success, "5m left"},
        LeaseCase {"NinetySecondsWorking", 90, TaskStatus::Running, TWStatus::Info,
                   "1m 30s left · working"},
        LeaseCase {"ThirtySeconds", 30, TaskStatus::Claimed, TWStatus::Warning, "\u26A0 30s left"},
        LeaseCase {"JustPast", -10, TaskStatus::Claimed, TWStatus::Error,
                   "\u21BA Returning to queue\u2026"},
        LeaseCase {"LongPast", -300, TaskStatus::Claimed, TWStatus::Error, "\u21BA Lease expired"},
        LeaseCase {"NoExpiry", std::nullopt, TaskStatus::Claimed, std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<LeaseCase> &info) { return info.param.name; });

TEST(TaskRow, ShowsReclaimsHighPriorityBlockerAndUnknownHolder)
{
    // A claim naming no agent, only an expiry.
    CoordinationTask task = boardCard({"t", TaskStatus::Blocked, {}, now.addSecs(600)});
    // Sets the fields directly on the finished card; the rows built later read them from its
    // content.
    task.content.reclaimCount = 2;
    task.content.priority = TaskPriority::High;
    task.content.blockerReason = QStringLiteral("waiting on the schema");
    TaskRow row(task, now, console, true, {}, noCallbacks());
    auto *reclaims = row.findChild<TWStatusPill *>(QStringLiteral("reclaimPill"));
    ASSERT_TRUE(reclaims);
    EXPECT_EQ(reclaims->toolTip(),
              "Auto-reclaimed 2 × — the owner's lease lapsed and the task "
              "went back to the queue.");
    EXPECT_TRUE(row.findChild<TWStatusPill *>(QStringLiteral("priorityPill")));
    // An expiry alone is enough for a holder line, with a general name where the claim gives no
    // agent.
    EXPECT_EQ(row.findChild<QLabel *>(QStringLiteral("holderName"))->text(), "Unknown agent");
    EXPECT_TRUE(row.findChild<QWidget *>(QStringLiteral("blockerText")));
    ASSERT_TRUE(row.primaryButton());
    EXPECT_EQ(row.primaryButton()->text(), "Unblock");

    // The same task with no reclaims and a low priority: a second row must leave out both pills
    // instead of showing a zero or a "low" mark.
    task.content.reclaimCount = 0;
    task.content.priority = TaskPriority::Low;
    TaskRow plain(task, now, console, true, {}, noCallbacks());
    EXPECT_FALSE(plain.findChild<TWStatusPill *>(QStringLiteral("reclaimPill")));
    EXPECT_FALSE(plain.findChild<TWStatusPill *>(QStringLiteral("priorityPill")));
}

TEST(EventRow, ShowsSequenceLabelReclaimDetailAndSender)
{
    const DiscussionAgent codex {.id = QStringLiteral("codex"),
                                 .agentId = QStringLiteral("codex"),
                                 .displayName = QStringLiteral("Codex")};
    // The payload names the task and its previous owner, from which the row can build a detail
    // line. The sequence number 42 appears as "#42".
    const CoordinationEvent reclaim = boardEvent(
        "e", 42, "task.reclaimed",
        {{"task_id", JSONValue::string("t1")}, {"prev_owner", JSONValue::string("codex")}},
        QStringLiteral("t1"));
    EventRow row(reclaim, {boardCard({"t1", TaskStatus::Ready, {}, {}, "Deploy"})}, {codex},
                 std::nullopt);
    EXPECT_EQ(row.findChild<QLabel *>(QStringLiteral("eventSeq"))->text(), "#42");
    // The label shows a readable title, so the raw event type stays available in the tooltip.
    EXPECT_EQ(row.findChild<QLabel *>(QStringLiteral("eventType"))->toolTip(),
              plainToolTip("task.reclaimed"));
    EXPECT_TRUE(row.findChild<QWidget *>(QStringLiteral("eventDetail")));
    // Takes the sender's text from the row's own label, so the test ties the spoken name to what
    // is shown without fixing how the sender is worded.
    EXPECT_EQ(row.accessibleName(),
              "Task returned to queue by "
                  + row.findChild<QLabel *>(QStringLiteral("eventSender"))->text());

    // With no payload and no task there is nothing to detail, so the row must leave that widget
    // out.
    const CoordinationEvent heartbeat = boardEvent("h", 7, "task.heartbeat");
    EventRow bare(heartbeat, {}, {codex}, std::nullopt);
    EXPECT_EQ(bare.findChild<QLabel *>(QStringLiteral("eventType"))->text(), "Heartbeat");
    EXPECT_FALSE(bare.findChild<QWidget *>(QStringLiteral("eventDetail")));
}

} // namespace

} // namespace console_rows_test
