/*
 * Checks the console board's rules on in-memory data: merging event pages, reading lease time,
 * grouping cards, choosing row actions and summing up the fleet. Tables of named cases feed the
 * parameterised tests, while properties that span several cards or events get a plain TEST. A
 * lease case goes from a millisecond offset to an expiry, then to a tier and text, and from those
 * to the line on the card. Grouping and the expiring list take the same fixed time, so results
 * don't depend on the real clock. Tests share constants but no mutable state, so their order
 * doesn't matter.
 */
#include "board_cards.h"
#include "coordination/board/console_board.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace console_board_test {

using TallowinKit::JSONValue;
using TestSupport::boardCard;
using TestSupport::boardEvent;
using TestSupport::CardSpec;
using Kind = TaskRowActions::Kind;
using Lease = LeaseStatus::Kind;

namespace {

// Fixed and in UTC, so an offset gives the same tier on each run and in each time zone. The lease
// functions take the time as an argument, which is what makes this possible.
const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

// Negative offsets give an expiry in the past: in(-5'000) is a lease that ran out five seconds
// before now.
QDateTime in(qint64 msecs)
{
    return now.addMSecs(msecs);
}

// Keeps list order, so comparing the result checks the order of events as well as which ones are
// there.
QList<QString> ids(const QList<CoordinationEvent> &events)
{
    QList<QString> out;
    for (const CoordinationEvent &event : events)
        out.append(event.id);
    return out;
}

QList<QString> ids(const QList<CoordinationTask> &tasks)
{
    QList<QString> out;
    for (const CoordinationTask &task : tasks)
        out.append(task.id);
    return out;
}

// --- The event buffer -------------------------------------------------------------------------

struct IngestCase
{
    const char *name;
    QList<QList<CoordinationEvent>> pages; // ingested in order before the last page
    // Put on the buffer before the first page; none means the buffer has no position yet, which is
    // not the same as 0.
    std::optional<qint64> cursorBefore;
    QList<CoordinationEvent> page;
    qint64 nextCursor;
    QList<QString> expectedIds;
    // The highest of the cursor before, nextCursor and the sequence numbers of the events kept. A
    // page with sequences 3, 2, 1 and nextCursor 0 therefore ends at 3.
    std::optional<qint64> expectedCursor;
};

class IngestTest : public testing::TestWithParam<IngestCase>
{
};

TEST_P(IngestTest, KeepsFirstOfEachIdInSequenceOrderAndNeverMovesTheCursorBack)
{
    EventBuffer buffer;
    buffer.cursor = GetParam().cursorBefore;
    // Hands the buffer's own cursor back as nextCursor, so an earlier page can move it only
    // through its events. In SeenEventsOnlyMoveTheCursor that page brings the cursor to 2, and the
    // repeated page with nextCursor 9 adds no event but takes it to 9.
    for (const auto &earlier : GetParam().pages)
        buffer.ingest(earlier, buffer.cursor.value_or(0));
    buffer.ingest(GetParam().page, GetParam().nextCursor);
    EXPECT_EQ(ids(buffer.events), GetParam().expectedIds);
    EXPECT_EQ(buffer.cursor, GetParam().expectedCursor);
    // Compared as a set, since order is checked above. The ids of the kept events must be here and
    // nothing else, or the set and the list would disagree about what the buffer holds.
    EXPECT_EQ(buffer.seenIds,
              QSet<QString>(GetParam().expectedIds.cbegin(), GetParam().expectedIds.cend()));
}

// In SecondOfTwoEqualIdsIsDropped both events arrive in one page, so repeats must be caught within
// a page as well as across pages. The dropped event's sequence 6 doesn't count towards the cursor,
// which stays at 5.
INSTANTIATE_TEST_SUITE_P(
    Pages, IngestTest,
    testing::Values(
        IngestCase {"EmptyFirstPageSetsTheCursor", {}, std::nullopt, {}, 0, {}, 0},
        IngestCase {"SeenEventsOnlyMoveTheCursor",
                    {{boardEvent("a", 1, "task.created"), boardEvent("b", 2, "task.ready")}},
                    std::nullopt,
                    {boardEvent("a", 1, "task.created"), boardEvent("b", 2, "task.ready")},
                    9,
                    {"a", "b"},
                    9},
        IngestCase {"LowerNextCursorKeepsTheCursor", {}, 12, {}, 4, {}, 12},
        IngestCase {"DescendingPageEndsAscending",
                    {},
                    std::nullopt,
                    {boardEvent("c", 3, "x"), boardEvent("b", 2, "x"), boardEvent("a", 1, "x")},
                    0,
                    {"a", "b", "c"},
                    3},
        IngestCase {"SecondOfTwoEqualIdsIsDropped",
                    {},
                    std::nullopt,
                    {boardEvent("a", 5, "first"), boardEvent("a", 6, "second")},
                    5,
                    {"a"},
                    5}),
    [](const auto &info) { return std::string(info.param.name); });

// Id and sequence are equal and only the type differs, so this shows that a later copy does not
// overwrite the stored event. The table above compares ids and could not tell the two versions
// apart.
TEST(EventBuffer, KeepsTheFirstVersionOfAnEventItAlreadyHolds)
{
    EventBuffer buffer;
    buffer.ingest({boardEvent("a", 1, "task.created")}, 1);
    buffer.ingest({boardEvent("a", 1, "task.changed")}, 1);
    ASSERT_EQ(buffer.events.size(), 1);
    EXPECT_EQ(buffer.events.first().type, "task.created");
}

// --- Leases -------------------------------------------------------------------------------------

struct LeaseCase
{
    const char *name;
    std::optional<qint64> expiryInMs; // none: a claim without expiry
    Lease kind;
    // Empty for the tiers that show no countdown here: None, Returning and Expired.
    QString text;
};

class LeaseTest : public testing::TestWithParam<LeaseCase>
{
};

TEST_P(LeaseTest, ReadsTheTierAndRemainingTime)
{
    const auto expiry
        = GetParam().expiryInMs ? std::optional(in(*GetParam().expiryInMs)) : std::nullopt;
    // Status and holder stay the same in each case, so the expiry alone decides the tier.
    const CoordinationTask task
        = boardCard({"t", TaskStatus::Claimed, QStringLiteral("codex"), expiry});
    EXPECT_EQ(TaskGrouping::leaseStatus(task, now),
              (LeaseStatus {GetParam().kind, GetParam().text}));
}

// The rows sit on both sides of each limit: 60 s is Critical and 61 s Warning, 120 s Warning and
// 121 s Ok, 90 s past Returning and 91 s past Expired. Fractions are rounded to whole seconds, so
// 59.5 s reads as 60 and prints "1m left". Half a second past is already Returning, while exactly
// 0 still counts as Critical with "0s left".
INSTANTIATE_TEST_SUITE_P(
    Tiers, LeaseTest,
    testing::Values(LeaseCase {"NoExpiry", std::nullopt, Lease::None, {}},
                    LeaseCase {"SixtySecondsIsCritical", 60'000, Lease::Critical, "1m left"},
                    LeaseCase {"SixtyOneIsWarning", 61'000, Lease::Warning, "1m 1s left"},
                    LeaseCase {"OneTwentyIsWarning", 120'000, Lease::Warning, "2m left"},
                    LeaseCase {"OneTwentyOneIsOk", 121'000, Lease::Ok, "2m 1s left"},
                    LeaseCase {"HalfSecondRoundsUp", 59'500, Lease::Critical, "1m left"},
                    LeaseCase {"ZeroIsCritical", 0, Lease::Critical, "0s left"},
                    LeaseCase {"MinusHalfIsReturning", -500, Lease::Returning, {}},
                    LeaseCase {"NinetyPastIsReturning", -90'000, Lease::Returning, {}},
                    LeaseCase {"NinetyOnePastIsExpired", -91'000, Lease::Expired, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Minutes and seconds come from dividing by 60, and a zero seconds part is left out: 90 gives "1m
// 30s left", but 120 gives "2m left".
TEST(LeaseText, SwitchesToMinutesAtSixty)
{
    const QList<std::pair<qint64, QString>> table {
        {0, "0s left"},      {45, "45s left"}, {59, "59s left"},   {60, "1m left"},
        {90, "1m 30s left"}, {120, "2m left"}, {121, "2m 1s left"}};
    // The streamed seconds name the failing row, because the loop runs on after a failed
    // EXPECT_EQ.
    for (const auto &[seconds, text] : table)
        EXPECT_EQ(TaskGrouping::leaseText(seconds), text) << seconds;
}

struct LabelCase
{
    const char *name;
    TaskStatus status;
    std::optional<qint64> expiryInMs;
    // None means the card draws no lease line at all, which differs from drawing an empty one.
    std::optional<QString> line;
};

class LeaseLabelTest : public testing::TestWithParam<LabelCase>
{
};

TEST_P(LeaseLabelTest, DrawsTheCardsLeaseLine)
{
    const auto expiry
        = GetParam().expiryInMs ? std::optional(in(*GetParam().expiryInMs)) : std::nullopt;
    const CoordinationTask task = boardCard({"t", GetParam().status, "codex", expiry});
    // The label needs the task as well as the lease status: the tier picks the sign and the
    // wording, while the "working" suffix also depends on the card being Running.
    EXPECT_EQ(TaskGrouping::leaseLabel(TaskGrouping::leaseStatus(task, now), task),
              GetParam().line);
}

// 180 s on a Running card is Ok and gets the suffix; 30 s on a Running card is Critical, so it
// gets the warning sign and no suffix. For leases that ran out the countdown gives way to a fixed
// text: 10 s past is still returning, 300 s past has expired.
INSTANTIATE_TEST_SUITE_P(
    Lines, LeaseLabelTest,
    testing::Values(LabelCase {"RunningOkSaysWorking", TaskStatus::Running, 180'000,
                               QStringLiteral("3m left \u00b7 working")},
                    LabelCase {"ClaimedWarning", TaskStatus::Claimed, 90'000,
                               QStringLiteral("1m 30s left")},
                    LabelCase {"RunningCriticalHasNoSuffix", TaskStatus::Running, 30'000,
                               QStringLiteral("\u26a0 30s left")},
                    LabelCase {"Returning", TaskStatus::Claimed, -10'000,
                               QStringLiteral("\u21ba Returning to queue\u2026")},
                    LabelCase {"Expired", TaskStatus::Claimed, -300'000,
                               QStringLiteral("\u21ba Lease expired")},
                    LabelCase {"NoExpiryNoLine", TaskStatus::Claimed, std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Grouping -----------------------------------------------------------------------------------

TEST(TaskGrouping, AnEmptyBoardHasSixEmptySectionsInOrder)
{
    // Sections exist even without cards, so callers can index them by position, as the next test
    // does with 0 and 1.
    const QList<TaskGrouping::Section> sections = TaskGrouping::group({}, now);
    ASSERT_EQ(sections.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sections[i].status, TaskGrouping::sectionOrder()[i]);
        EXPECT_TRUE(sections[i].tasks.isEmpty());
    }
    // Spelled out in full because the loop above compares group() with sectionOrder() and would
    // still pass if both changed together.
    EXPECT_EQ(TaskGrouping::sectionOrder(),
              (QList<TaskStatus> {TaskStatus::Ready, TaskStatus::Claimed, TaskStatus::Running,
                                  TaskStatus::Blocked, TaskStatus::Completed, TaskStatus::Failed}));
}

TEST(TaskGrouping, SortsHeldCardsByUrgencyStablyAndLeavesTheRestInOrder)
{
    // The input is shuffled on purpose. "r1" stands before "r0", so sorting Ready cards by id
    // would show, and the Claimed cards cover the five lease tiers and come in an order that is
    // not the expected one.
    const QList<CoordinationTask> tasks {
        boardCard({"none", TaskStatus::Claimed, "a"}),
        boardCard({"ok", TaskStatus::Claimed, "a", in(600'000)}),
        boardCard({"r1", TaskStatus::Ready}),
        boardCard({"critical", TaskStatus::Claimed, "a", in(30'000)}),
        boardCard({"cancelled", TaskStatus::Cancelled}),
        boardCard({"expired", TaskStatus::Claimed, "a", in(-200'000)}),
        boardCard({"ok2", TaskStatus::Claimed, "a", in(700'000)}),
        boardCard({"returning", TaskStatus::Claimed, "a", in(-5'000)}),
        boardCard({"r0", TaskStatus::Ready}),
        boardCard({"unknown", TaskStatus::Unknown}),
    };
    const QList<TaskGrouping::Section> sections = TaskGrouping::group(tasks, now);
    EXPECT_EQ(ids(sections[0].tasks), (QList<QString> {"r1", "r0"}));
    // Returning comes first, ahead of Expired, then Critical, Ok and last the card without expiry.
    // "ok" and "ok2" share a tier and keep their input order.
    EXPECT_EQ(ids(sections[1].tasks),
              (QList<QString> {"returning", "expired", "critical", "ok", "ok2", "none"}));
    // Counting across the sections catches a card that landed in an unexpected one: ten go in, and
    // two Ready plus six Claimed must come out.
    int total = 0;
    for (const auto &section : sections)
        total += section.tasks.size();
    EXPECT_EQ(total, 8) << "cancelled and unknown cards have no section";
}

// --- Row actions --------------------------------------------------------------------------------

struct ActionCase
{
    const char *name;
    TaskStatus status;
    std::optional<QString> holder;
    // Whether the card carries a blocker reason; without one, a Blocked card offers no Unblock.
    bool blocker;
    // None when the card offers no main action to this viewer. The secondary list is compared in
    // order, so its sequence is part of the expectation.
    std::optional<Kind> primary;
    QList<Kind> secondary;
};

class RowActionsTest : public testing::TestWithParam<ActionCase>
{
};

TEST_P(RowActionsTest, OffersWhatTheViewerMayDo)
{
    // The last field is true exactly when the case names a holder, so cards with and without a
    // holder differ in both places.
    CoordinationTask task = boardCard({"t",
                                       GetParam().status,
                                       GetParam().holder,
                                       std::nullopt,
                                       {},
                                       GetParam().holder.has_value()});
    if (GetParam().blocker)
        task.content.blockerReason = QStringLiteral("waiting on review");
    // The "Mine" cases use this same text as holder; a different holder makes the card someone
    // else's.
    const QString viewer = QStringLiteral("console-native");
    EXPECT_EQ(TaskRowActions::primary(task, viewer), GetParam().primary);
    EXPECT_EQ(TaskRowActions::secondary(task, viewer), GetParam().secondary);
}

// A Ready card offers Claim even when another agent holds it, but Release only in the free case.
// Claimed and Running cards offer actions to their holder alone, and the comparison is exact:
// "Console-Native" is not "console-native". A blocker reason doesn't help when another agent holds
// the Blocked card. Completed and Failed cards offer nothing.
INSTANTIATE_TEST_SUITE_P(
    Cards, RowActionsTest,
    testing::Values(
        ActionCase {
            "ReadyFree", TaskStatus::Ready, std::nullopt, false, Kind::Claim, {Kind::Release}},
        ActionCase {"ReadyHeldByOther", TaskStatus::Ready, "codex", false, Kind::Claim, {}},
        ActionCase {"ClaimedMine",
                    TaskStatus::Claimed,
                    "console-native",
                    false,
                    Kind::Start,
                    {Kind::Complete, Kind::Block, Kind::Release, Kind::Fail}},
        ActionCase {"RunningMine",
                    TaskStatus::Running,
                    "console-native",
                    false,
                    Kind::Complete,
                    {Kind::Block, Kind::Release, Kind::Fail}},
        ActionCase {
            "BlockedWithBlocker", TaskStatus::Blocked, std::nullopt, true, Kind::Unblock, {}},
        ActionCase {"ClaimedByOther", TaskStatus::Claimed, "codex", false, std::nullopt, {}},
        ActionCase {"RunningByOther", TaskStatus::Running, "codex", false, std::nullopt, {}},
        ActionCase {"BlockedByOther", TaskStatus::Blocked, "codex", true, std::nullopt, {}},
        ActionCase {
            "BlockedWithoutBlocker", TaskStatus::Blocked, std::nullopt, false, std::nullopt, {}},
        ActionCase {
            "HolderCaseMatters", TaskStatus::Claimed, "Console-Native", false, std::nullopt, {}},
        ActionCase {"Completed", TaskStatus::Completed, std::nullopt, false, std::nullopt, {}},
        ActionCase {"Failed", TaskStatus::Failed, std::nullopt, false, std::nullopt, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Each kind must survive the trip to its raw value and back. Raw values are case-sensitive and
// distinct from the labels, so "Claim" is refused although it is a label, and an unknown word
// gives none instead of a default kind.
TEST(TaskRowActions, RawValuesAndLabelsRoundTheSevenKinds)
{
    for (Kind kind : TaskRowActions::allKinds())
        EXPECT_EQ(TaskRowActions::fromRawValue(TaskRowActions::rawValue(kind)), kind);
    EXPECT_EQ(TaskRowActions::fromRawValue("Claim"), std::nullopt);
    EXPECT_EQ(TaskRowActions::fromRawValue("reopen"), std::nullopt);
    QStringList labels;
    for (Kind kind : TaskRowActions::allKinds())
        labels.append(TaskRowActions::label(kind));
    // Pins the order of allKinds() together with the labels, and through the length of the list
    // that there are seven.
    EXPECT_EQ(labels,
              (QStringList {"Claim", "Start", "Complete", "Block", "Release", "Fail", "Unblock"}));
}

// --- Fleet summaries ----------------------------------------------------------------------------

TEST(FleetSummaries, CountLoadPerHolderAndSkipCardsHeldByNobody)
{
    // Load counts Claimed and Running cards: "a" and "b" give codex 2, "c" gives claude 1. Card
    // "d" has a lease but no holder, and "e" is Blocked, so neither adds an entry and cursor
    // doesn't appear.
    const QList<CoordinationTask> tasks {
        boardCard({"a", TaskStatus::Claimed, "codex", in(300'000)}),
        boardCard({"b", TaskStatus::Running, "codex"}),
        boardCard({"c", TaskStatus::Running, "claude"}),
        boardCard({"d", TaskStatus::Running, std::nullopt, in(300'000)}),
        boardCard({"e", TaskStatus::Blocked, "cursor"}),
    };
    EXPECT_EQ(TaskGrouping::loadByAgent(tasks),
              (QList<std::pair<QString, int>> {{"codex", 2}, {"claude", 1}}));
}

TEST(FleetSummaries, ListLeasesExpiringWithinTheWindowSoonestFirst)
{
    // With a window of 60 seconds the limit itself is included: 60 s stays and 61 s goes. "gone"
    // has already run out, and "readyCard" is dropped for its status although its 5 s would put it
    // first. "ten" then moves ahead of "sixty" despite coming later in the input.
    const QList<CoordinationTask> tasks {
        boardCard({"sixty", TaskStatus::Claimed, "a", in(60'000)}),
        boardCard({"sixtyOne", TaskStatus::Claimed, "a", in(61'000)}),
        boardCard({"gone", TaskStatus::Running, "a", in(-1'000)}),
        boardCard({"ten", TaskStatus::Running, "a", in(10'000)}),
        boardCard({"readyCard", TaskStatus::Ready, "a", in(5'000)}),
    };
    EXPECT_EQ(ids(TaskGrouping::leasesExpiring(tasks, now, 60)), (QList<QString> {"ten", "sixty"}));
}

TEST(FleetSummaries, CountReclaimsByFormerHolderOnlyForExactTypes)
{
    const auto owner = [](const char *who) {
        return JSONValue::Object {{"prev_owner", JSONValue::string(who)}};
    };
    // Events 1 and 2 count for codex, since an exhausted reclaim is a reclaim too, and 4 counts
    // for claude. Event 3 fails on upper case, 5 has an empty former holder and 6 is another type.
    // If case were ignored, claude would reach 2.
    const QList<CoordinationEvent> events {
        boardEvent("1", 1, "task.reclaimed", owner("codex")),
        boardEvent("2", 2, "task.reclaim_exhausted", owner("codex")),
        boardEvent("3", 3, "TASK.RECLAIMED", owner("claude")),
        boardEvent("4", 4, "task.reclaimed", owner("claude")),
        boardEvent("5", 5, "task.reclaimed", owner("")),
        boardEvent("6", 6, "task.claimed", owner("cursor")),
    };
    EXPECT_EQ(TaskGrouping::reclaimsByAgent(events),
              (QList<std::pair<QString, int>> {{"codex", 2}, {"claude", 1}}));
}

} // namespace

} // namespace console_board_test
