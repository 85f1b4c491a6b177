// The dispatch vocabulary's transition rule and trace line, and the telemetry's book: replies,
// time-outs, the bounded memory and the trace file.
#include "agents/ports/delivery_receipts.h"
#include "agents/ports/terminal_recorders.h"
#include "coordination/delivery/dispatch_lifecycle.h"
#include "coordination/delivery/dispatch_lifecycle_telemetry.h"
#include "coordination/ports/dispatch_recorders.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dispatch_lifecycle_test {

using Outcome = DispatchLifecycle::Outcome;
using P = DispatchPhase;

// A whole second, because the trace line writes times without milliseconds and a time with a
// fraction would not read back equal.
const QDateTime t0(QDate(2026, 3, 1), QTime(9, 30, 5), Qt::UTC);

// Opens a Terminal dispatch at t0 and then sets phase and attempt by hand, going round the
// transition rule. That lets a test start in a phase directly, but the stamps that a real
// transition would leave, such as confirmedAt, are not set here.
DispatchLifecycle at(P phase, int attempt = 0)
{
    DispatchLifecycle lifecycle
        = DispatchLifecycle::open("evt_1", DispatchTransport::Terminal, "claude", std::nullopt, t0);
    lifecycle.phase = phase;
    lifecycle.attempt = attempt;
    return lifecycle;
}

// The order is the column order of the grid below. Moving an entry shifts the meaning of every
// row, so the two must change together; SubmittedUnverified, for instance, sits sixth, after
// Coalesced.
const QList<P> allPhases {P::Queued,    P::DeliveredToTransport, P::InputVerified, P::Responded,
                          P::Coalesced, P::SubmittedUnverified,  P::TimedOut,      P::Failed,
                          P::Suppressed};

// Walks all 81 pairs of phases at an unchanged attempt. Each row is two adjacent literals that the
// compiler joins into nine marks, the last one for Suppressed. Read the InputVerified row as: no
// way back to Queued or DeliveredToTransport, a duplicate of itself, then Responded and Coalesced
// allowed, SubmittedUnverified refused, and TimedOut, Failed and Suppressed allowed. The five
// closing phases accept nothing but a duplicate of themselves.
TEST(DispatchLifecycleTest, TheOpenPhasesMoveOnlyForwardAndSuppressedEndsAnyOfThem)
{
    // Rows: from; columns in allPhases order; '+' applied, '=' duplicate, '-' rejected.
    const QList<std::pair<P, const char *>> grid {
        {P::Queued,
         "=+++++++"
         "+"},
        {P::DeliveredToTransport,
         "-=++++++"
         "+"},
        {P::InputVerified,
         "--=++-++"
         "+"},
        {P::SubmittedUnverified,
         "---++=++"
         "+"},
        {P::Responded,
         "---=----"
         "-"},
        {P::Coalesced,
         "----=---"
         "-"},
        {P::TimedOut,
         "------=-"
         "-"},
        {P::Failed,
         "-------="
         "-"},
        {P::Suppressed,
         "--------"
         "="},
    };
    for (const auto &[from, row] : grid) {
        for (int i = 0; i < allPhases.size(); ++i) {
            // Built afresh for each cell, since an applied move changes it and would spoil the
            // next column.
            DispatchLifecycle lifecycle = at(from);
            // Kept to prove that a duplicate or refused move leaves every compared field as it
            // was, not just the phase.
            const DispatchLifecycle before = lifecycle;
            // Attempt 0 equals the one the lifecycle holds, so the reopening of failed dispatches
            // for a newer attempt stays out of this grid.
            const Outcome outcome = lifecycle.advance(allPhases.at(i), 0);
            const char expected = row[i];
            const Outcome want = expected == '+' ? Outcome::Applied
                : expected == '='                ? Outcome::Duplicate
                                                 : Outcome::Rejected;
            EXPECT_EQ(outcome, want) << dispatchPhaseName(from).toStdString() << " -> "
                                     << dispatchPhaseName(allPhases.at(i)).toStdString();
            if (outcome == Outcome::Applied)
                EXPECT_EQ(lifecycle.phase, allPhases.at(i));
            else
                EXPECT_EQ(lifecycle, before);
        }
    }
}

// A retry may restart a TimedOut or Failed dispatch, but only with a higher attempt and only at
// Queued or DeliveredToTransport. A late InputVerified or Responded can't reopen it even with a
// higher attempt. Responded and Suppressed stay closed for good: a second Responded with attempt 2
// is refused, where the same report at the old attempt would be a duplicate.
TEST(DispatchLifecycleTest, AFailedOrTimedOutDispatchReopensOnlyForANewerAttempt)
{
    struct Case
    {
        P from;
        P to;
        int attempt;
        Outcome outcome;
    };
    const QList<Case> cases {
        {P::TimedOut, P::Queued, 1, Outcome::Applied},
        {P::Failed, P::DeliveredToTransport, 1, Outcome::Applied},
        {P::TimedOut, P::Queued, 0, Outcome::Rejected},
        {P::TimedOut, P::InputVerified, 1, Outcome::Rejected},
        {P::TimedOut, P::Responded, 1, Outcome::Rejected},
        {P::Responded, P::Queued, 1, Outcome::Rejected},
        {P::Responded, P::Responded, 2, Outcome::Rejected},
        {P::Suppressed, P::Queued, 1, Outcome::Rejected},
    };
    for (const Case &c : cases) {
        DispatchLifecycle lifecycle = at(c.from);
        // Set by hand so that the check below can see a reopening clear it; a confirmation from
        // the earlier attempt must not count for the new one.
        lifecycle.confirmedAt = t0;
        EXPECT_EQ(lifecycle.apply(c.to, t0.addSecs(200), c.attempt), c.outcome)
            << dispatchPhaseName(c.from).toStdString() << " -> "
            << dispatchPhaseName(c.to).toStdString();
        if (c.outcome == Outcome::Applied) {
            EXPECT_EQ(lifecycle.attempt, c.attempt);
            EXPECT_FALSE(lifecycle.confirmedAt);
            // A re-armed dispatch waits its full time from the re-arm.
            EXPECT_EQ(lifecycle.armedAt, t0.addSecs(200));
            EXPECT_EQ(lifecycle.createdAt, t0);
        }
    }
    // The first retry stores attempt 1, so the same report again is no longer newer than what is
    // held. It is a duplicate and doesn't restart the wait.
    DispatchLifecycle rearmed = at(P::TimedOut);
    ASSERT_EQ(rearmed.apply(P::Queued, t0, 1), Outcome::Applied);
    EXPECT_EQ(rearmed.apply(P::Queued, t0, 1), Outcome::Duplicate);
}

// The confirmation time is taken from the first confirming report, at 3 s, and the reply at 9 s
// leaves it alone. Reports that carry a lower attempt still move the phase, but the stored 2 is
// kept.
TEST(DispatchLifecycleTest, ConfirmationIsStampedOncePerArmingAndTheLargerAttemptStays)
{
    DispatchLifecycle lifecycle = at(P::Queued, 2);
    EXPECT_EQ(lifecycle.apply(P::InputVerified, t0.addSecs(3), 0), Outcome::Applied);
    EXPECT_EQ(lifecycle.confirmedAt, t0.addSecs(3));
    EXPECT_EQ(lifecycle.apply(P::Responded, t0.addSecs(9), 0), Outcome::Applied);
    EXPECT_EQ(lifecycle.confirmedAt, t0.addSecs(3));
    EXPECT_EQ(lifecycle.attempt, 2);
    EXPECT_EQ(at(P::Queued).apply(P::DeliveredToTransport, t0, 0), Outcome::Applied);
}

// The elapsed time runs from creation, whatever the attempt. A moment five seconds before
// creation, as after a clock set back, gives 0 and not a negative number.
TEST(DispatchLifecycleTest, ARecordCountsFromCreationAndNeverBelowZero)
{
    DispatchLifecycle lifecycle = at(P::InputVerified, 1);
    lifecycle.scope = "obj_room";
    const DispatchLifecycleRecord later = lifecycle.record(t0.addMSecs(1500), "x");
    EXPECT_EQ(later.elapsedMsSinceQueued, 1500);
    EXPECT_EQ(later.attempt, 1);
    EXPECT_EQ(later.scope, "obj_room");
    EXPECT_EQ(lifecycle.record(t0.addSecs(-5), std::nullopt).elapsedMsSinceQueued, 0);
}

// Fixes the names and formats in the trace file, then reads the line back. Values that are not set
// are left out altogether instead of being written as null, and the slash in evt/1 is written
// without a backslash.
TEST(DispatchLifecycleTest, ATraceLineHasTheFieldNamesAndReadsBack)
{
    DispatchLifecycleRecord record;
    record.dispatchId = "evt/1";
    record.phase = P::SubmittedUnverified;
    record.transport = DispatchTransport::Remote;
    record.agentId = "codex";
    record.at = t0.addMSecs(250);
    record.attempt = 1;
    record.elapsedMsSinceQueued = 42;
    record.elapsedMsSinceArmed = 7;
    const QByteArray full = record.toJson();
    EXPECT_TRUE(full.contains(R"("dispatchId":"evt/1")")) << full.constData();
    EXPECT_TRUE(full.contains(R"("phase":"submittedUnverified")"));
    EXPECT_TRUE(full.contains(R"("transport":"remote")"));
    EXPECT_TRUE(full.contains(R"("at":"2026-03-01T09:30:05Z")"));
    EXPECT_TRUE(full.contains(R"("elapsedMsSinceQueued":42)"));
    EXPECT_TRUE(full.contains(R"("elapsedMsSinceArmed":7)"));
    EXPECT_FALSE(full.contains("scope"));
    EXPECT_FALSE(full.contains("detail"));
    EXPECT_FALSE(full.contains("null"));
    auto back = DispatchLifecycleRecord::fromJson(full);
    ASSERT_TRUE(back);
    // The line keeps whole seconds only, so the 250 ms are gone after reading; the expected time
    // is set back to match.
    record.at = t0;
    EXPECT_EQ(*back, record);

    // The first line is the smallest that decodes and shows that the elapsed times, scope and
    // detail are optional. Each of the others differs from it in one place: an unknown phase, no
    // attempt, an unknown transport, a time that can't be parsed. One such fault is enough to
    // refuse the whole line.
    const QList<std::pair<QByteArray, bool>> lines {
        {R"({"dispatchId":"d","phase":"queued","transport":"api","agentId":"a","at":"2026-03-01T09:30:05Z","attempt":0})",
         true},
        {R"({"dispatchId":"d","phase":"sent","transport":"api","agentId":"a","at":"2026-03-01T09:30:05Z","attempt":0})",
         false},
        {R"({"dispatchId":"d","phase":"queued","transport":"api","agentId":"a","at":"2026-03-01T09:30:05Z"})",
         false},
        {R"({"dispatchId":"d","phase":"queued","transport":"pigeon","agentId":"a","at":"2026-03-01T09:30:05Z","attempt":0})",
         false},
        {R"({"dispatchId":"d","phase":"queued","transport":"api","agentId":"a","at":"yesterday","attempt":0})",
         false},
    };
    for (const auto &[line, decodes] : lines)
        EXPECT_EQ(DispatchLifecycleRecord::fromJson(line).has_value(), decodes) << line.constData();
}

// --- The book ---------------------------------------------------------------------------------

TEST(DispatchLifecycleBookTest, AFirstReportOpensAtQueuedAndAppliesItsPhase)
{
    DispatchLifecycleBook book;
    // Nothing is known of evt_1 yet, so this one report both opens the dispatch and moves it on.
    // Creation and report share the moment t0, which makes the elapsed time 0.
    const auto verified = book.transition("evt_1", P::InputVerified, DispatchTransport::Terminal,
                                          "claude", "obj_r", "typed", 0, t0);
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified->phase, P::InputVerified);
    EXPECT_EQ(verified->elapsedMsSinceQueued, 0);
    EXPECT_EQ(book.lifecycles().value(DispatchLifecycleBook::key("evt_1", "claude")).confirmedAt,
              t0);
    // The second report keeps the first one's transport and scope; a refused one leaves nothing.
    const auto responded = book.transition("evt_1", P::Responded, DispatchTransport::Api, "claude",
                                           "obj_other", {}, 0, t0.addSecs(4));
    ASSERT_TRUE(responded);
    EXPECT_EQ(responded->transport, DispatchTransport::Terminal);
    EXPECT_EQ(responded->scope, "obj_r");
    // The dispatch has been answered, so a later time-out is refused: no record comes back and the
    // ring stays at two.
    EXPECT_FALSE(book.transition("evt_1", P::TimedOut, DispatchTransport::Terminal, "claude",
                                 std::nullopt, {}, 0, t0.addSecs(5)));
    EXPECT_EQ(book.ring().size(), 2);
    // The breaker's withheld dispatch ends suppressed at once.
    const auto withheld = book.transition("evt_2", P::Suppressed, DispatchTransport::Terminal,
                                          "claude", std::nullopt, "loop-breaker streak=3", 0, t0);
    ASSERT_TRUE(withheld);
    EXPECT_EQ(withheld->phase, P::Suppressed);
    // Far past the 180 s, yet nothing is due: evt_1 is answered and evt_2 is suppressed, and a
    // sweep touches open dispatches only.
    EXPECT_TRUE(book.sweepTimeouts(t0.addSecs(900), 180).isEmpty());
}

// Six dispatches to one agent, and one reply in scope s at 20 s. d1 and d2 were confirmed before
// it, at 0 and 5 s, so the older is answered and the other is folded into the same turn. The rest
// differ in one way each: d3 is confirmed too late, d4 is merely delivered, d5 belongs to another
// scope and d6 has none.
TEST(DispatchLifecycleBookTest, AReplyAnswersTheOldestConfirmedDispatchAndFoldsTheOthers)
{
    DispatchLifecycleBook book;
    const auto t = [](int s) { return t0.addSecs(s); };
    book.transition("d1", P::InputVerified, DispatchTransport::Terminal, "ada", "s", {}, 0, t(0));
    // SubmittedUnverified counts as a confirmation for this purpose, or d2 would be left open like
    // d4.
    book.transition("d2", P::SubmittedUnverified, DispatchTransport::Terminal, "ada", "s", {}, 0,
                    t(5));
    book.transition("d3", P::InputVerified, DispatchTransport::Terminal, "ada", "s", {}, 0, t(30));
    book.transition("d4", P::DeliveredToTransport, DispatchTransport::Terminal, "ada", "s", {}, 0,
                    t(6));
    book.transition("d5", P::InputVerified, DispatchTransport::Terminal, "ada", "other", {}, 0,
                    t(1));
    book.transition("d6", P::InputVerified, DispatchTransport::Terminal, "ada", std::nullopt, {}, 0,
                    t(1));
    const QList<DispatchLifecycleRecord> records = book.markResponded("ada", "s", t(20));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0).dispatchId, "d1");
    EXPECT_EQ(records.at(0).phase, P::Responded);
    EXPECT_EQ(records.at(0).detail, "observed reply");
    EXPECT_EQ(records.at(1).dispatchId, "d2");
    EXPECT_EQ(records.at(1).phase, P::Coalesced);
    EXPECT_EQ(records.at(1).detail, "consumed by the turn that answered d1");
    const auto phaseOf = [&book](const QString &id) {
        return book.lifecycles().value(DispatchLifecycleBook::key(id, "ada")).phase;
    };
    EXPECT_EQ(phaseOf("d3"), P::InputVerified); // confirmed after the reply
    EXPECT_EQ(phaseOf("d4"), P::DeliveredToTransport);
    EXPECT_EQ(phaseOf("d5"), P::InputVerified);
    EXPECT_EQ(phaseOf("d6"), P::InputVerified);
    EXPECT_TRUE(book.markResponded("bo", "s", t(20)).isEmpty());
    // A reply without a scope is matched to the dispatch that has none. value(0) gives an empty
    // record when the list is empty, so a miss shows up as a wrong id and not as an access out of
    // range.
    EXPECT_EQ(book.markResponded("ada", std::nullopt, t(21)).value(0).dispatchId, "d6");
}

// A reply naming the message it answers books that one alone: the older message the agent
// left unanswered stays open, so its timeout still comes. A reply naming a message of another
// agent, or one already answered, is booked as a reply in no thread.
TEST(DispatchLifecycleBookTest, AReplyAnswersTheMessageItNames)
{
    DispatchLifecycleBook book;
    const auto t = [](int s) { return t0.addSecs(s); };
    // Both are confirmed at the same second in the same scope, so nothing but the given id can
    // tell them apart.
    for (const char *id : {"old", "new"})
        book.transition(id, P::InputVerified, DispatchTransport::Terminal, "ada", "s", {}, 0, t(1));
    book.transition("bo-1", P::InputVerified, DispatchTransport::Terminal, "bo", "s", {}, 0, t(1));
    const QList<DispatchLifecycleRecord> records
        = book.markResponded("ada", "s", t(20), QStringLiteral("new"));
    // A single record: naming a message also turns off the folding, so "old" is not marked as
    // consumed.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().dispatchId, "new");
    EXPECT_EQ(records.first().phase, P::Responded);
    const auto phaseOf = [&book](const QString &id, const QString &agent) {
        return book.lifecycles().value(DispatchLifecycleBook::key(id, agent)).phase;
    };
    EXPECT_EQ(phaseOf("old", "ada"), P::InputVerified);
    // 199 s after the reports at 1 s. The two still open are "old" and "bo-1"; "new" was answered
    // and is passed over.
    const QList<DispatchLifecycleRecord> timedOut = book.sweepTimeouts(t(200), 180);
    ASSERT_EQ(timedOut.size(), 2);
    EXPECT_EQ(phaseOf("old", "ada"), P::TimedOut);

    book.transition("later", P::InputVerified, DispatchTransport::Terminal, "ada", "s", {}, 0,
                    t(210));
    // The id bo-1 belongs to the other agent, so it is ignored and the usual rule picks ada's
    // oldest confirmed open dispatch. "old" has timed out by now, which leaves "later".
    EXPECT_EQ(book.markResponded("ada", "s", t(220), QStringLiteral("bo-1")).value(0).dispatchId,
              "later");
}

// A message held in a pane's queue behind a long turn: its record says how long it waited
// there and how long its reply was waited for since it was typed.
TEST(DispatchLifecycleBookTest, ATimedOutRecordCountsItsWaitFromTheTyping)
{
    // Queued at 0 s, typed at 211 s, swept at 391 s: 391000 ms since it was queued, but 180000 ms
    // since the arming, which is just enough to time out.
    DispatchLifecycleBook book;
    book.transition("d1", P::Queued, DispatchTransport::Terminal, "ada", std::nullopt, {}, 0, t0);
    book.transition("d1", P::DeliveredToTransport, DispatchTransport::Terminal, "ada", std::nullopt,
                    {}, 0, t0.addSecs(211));
    const QList<DispatchLifecycleRecord> timedOut = book.sweepTimeouts(t0.addSecs(391), 180);
    ASSERT_EQ(timedOut.size(), 1);
    EXPECT_EQ(timedOut.first().elapsedMsSinceQueued, 391000);
    EXPECT_EQ(timedOut.first().elapsedMsSinceArmed, 180000);
}

TEST(DispatchLifecycleBookTest, TheSweepCountsFromTheArmingSoARetryGetsItsOwnWait)
{
    DispatchLifecycleBook book;
    book.transition("d1", P::Queued, DispatchTransport::Api, "helper", std::nullopt, {}, 0, t0);
    // At 179 s nothing is due and at 180 s it is, so a wait of exactly the limit counts as over.
    EXPECT_TRUE(book.sweepTimeouts(t0.addSecs(179), 180).isEmpty());
    const QList<DispatchLifecycleRecord> timedOut = book.sweepTimeouts(t0.addSecs(180), 180);
    ASSERT_EQ(timedOut.size(), 1);
    EXPECT_EQ(timedOut.first().phase, P::TimedOut);
    EXPECT_EQ(timedOut.first().detail, "no reply within 180s");
    // A dispatch that has timed out is not reported again by later sweeps, even with a shorter
    // limit.
    EXPECT_EQ(book.sweepTimeouts(t0.addSecs(400), 90.9).size(), 0);

    // The retry re-arms it at 200 s: the next sweep leaves it alone, a late answer is taken.
    const auto retried = book.transition("d1", P::Queued, DispatchTransport::Api, "helper",
                                         std::nullopt, "recovery retry", 1, t0.addSecs(200));
    ASSERT_TRUE(retried);
    EXPECT_EQ(retried->attempt, 1);
    EXPECT_EQ(retried->elapsedMsSinceQueued, 200000);
    // 230 s after creation but 30 s after the retry. Counting from creation would time the retry
    // out at once.
    EXPECT_TRUE(book.sweepTimeouts(t0.addSecs(230), 180).isEmpty());
    EXPECT_TRUE(book.transition("d1", P::Responded, DispatchTransport::Api, "helper", std::nullopt,
                                {}, 1, t0.addSecs(300)));

    book.transition("d2", P::Queued, DispatchTransport::Api, "helper", std::nullopt, {}, 0, t0);
    // The limit may have a fraction: 91 s is past 90.9, and the detail text cuts it down to 90s.
    EXPECT_EQ(book.sweepTimeouts(t0.addSecs(91), 90.9).value(0).detail, "no reply within 90s");
}

// One dispatch's reports and the two sweeps that enclose its time-out. Where both are given,
// lastQuiet and timedOutAt lie one second apart, so a row fixes the exact second at which the
// timer runs out.
struct ReplyTimerCase
{
    const char *name;
    DispatchTransport transport;
    // The phases reported, at seconds after the start.
    QList<std::pair<P, int>> reports;
    int lastQuiet; // a sweep this many seconds after the start times nothing out
    // Empty for a dispatch that was not handed over: the quiet sweep, an hour in, is then the
    // whole test.
    std::optional<int> timedOutAt; // the first sweep that times it out
};

class ReplyTimerTest : public ::testing::TestWithParam<ReplyTimerCase>
{
};

// The 180 s reply timer runs from the moment a dispatch is handed to its transport: a message
// held in a pane's queue behind a long turn has reached nobody, and times out only 180 s after
// the pane typed it. A hand-over elsewhere (an in-app model) starts it at once.
TEST_P(ReplyTimerTest, RunsFromTheHandOver)
{
    const ReplyTimerCase &c = GetParam();
    DispatchLifecycleBook book;
    for (const auto &[phase, second] : c.reports)
        ASSERT_TRUE(book.transition("d1", phase, c.transport, "coder", std::nullopt, {}, 0,
                                    t0.addSecs(second)));
    // The quiet sweep has to run first, because a sweep that times the dispatch out changes the
    // book for the next one.
    EXPECT_TRUE(book.sweepTimeouts(t0.addSecs(c.lastQuiet), 180).isEmpty());
    if (c.timedOutAt) {
        const QList<DispatchLifecycleRecord> out
            = book.sweepTimeouts(t0.addSecs(*c.timedOutAt), 180);
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out.first().phase, P::TimedOut);
    }
}

// The expected second is the hand-over plus 180: typed at 500 gives 680, and the check at 502
// doesn't push it back. A first report that is already InputVerified starts the timer itself, so
// 100 gives 280. For Terminal and Ollama being queued starts nothing, while for Api the queueing
// is the hand-over and gives 180.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplyTimerTest,
    ::testing::Values(
        ReplyTimerCase {"QueuedInAPaneBehindALongTurn",
                        DispatchTransport::Terminal,
                        {{P::Queued, 0}},
                        3600,
                        std::nullopt},
        ReplyTimerCase {"TypedLate",
                        DispatchTransport::Terminal,
                        {{P::Queued, 0}, {P::DeliveredToTransport, 500}},
                        679,
                        680},
        ReplyTimerCase {"TypedLateAndVerified",
                        DispatchTransport::Terminal,
                        {{P::Queued, 0}, {P::DeliveredToTransport, 500}, {P::InputVerified, 502}},
                        679,
                        680},
        ReplyTimerCase {"TypedAtOnce",
                        DispatchTransport::Terminal,
                        {{P::Queued, 0}, {P::DeliveredToTransport, 1}},
                        180,
                        181},
        ReplyTimerCase {"FirstReportedVerified",
                        DispatchTransport::Terminal,
                        {{P::InputVerified, 100}},
                        279,
                        280},
        ReplyTimerCase {"QueuedInAnOllamaPane",
                        DispatchTransport::Ollama,
                        {{P::Queued, 0}},
                        3600,
                        std::nullopt},
        ReplyTimerCase {
            "QueuedForAnInAppModel", DispatchTransport::Api, {{P::Queued, 0}}, 179, 180}),
    [](const auto &info) { return std::string(info.param.name); });

// When the book is full, a new dispatch pushes out the finished one with the earliest time. An
// open dispatch is kept even if it is older, since its reply or time-out is still to come and
// would find nothing to apply to.
TEST(DispatchLifecycleBookTest, TheOldestFinishedLifecycleGoesFirstAndTheRingKeepsTwoThousand)
{
    DispatchLifecycleBook book;
    book.transition("open-oldest", P::Queued, DispatchTransport::Terminal, "a", std::nullopt, {}, 0,
                    t0.addSecs(-10));
    // Ids run from 0 to maxLifecycles - 2, so together with open-oldest the book is exactly full
    // and one more entry forces a removal. Failed is used because it closes a dispatch with one
    // report.
    for (int i = 0; i < DispatchLifecycleBook::maxLifecycles - 1; ++i)
        book.transition(QString::number(i), P::Failed, DispatchTransport::Terminal, "a",
                        std::nullopt, {}, 0, t0.addSecs(i));
    ASSERT_EQ(book.lifecycles().size(), DispatchLifecycleBook::maxLifecycles);
    book.transition("new", P::Queued, DispatchTransport::Terminal, "a", std::nullopt, {}, 0,
                    t0.addSecs(99999));
    EXPECT_EQ(book.lifecycles().size(), DispatchLifecycleBook::maxLifecycles);
    // "0" is dated t0 and is the oldest finished entry; open-oldest is ten seconds older but still
    // Queued, so it stays.
    EXPECT_FALSE(book.lifecycles().contains(DispatchLifecycleBook::key("0", "a")));
    EXPECT_TRUE(book.lifecycles().contains(DispatchLifecycleBook::key("open-oldest", "a")));

    // The ring has its own limit and drops its oldest records, apart from which lifecycles are
    // kept.
    EXPECT_EQ(book.ring().size(), DispatchLifecycleBook::maxRing);
    EXPECT_EQ(book.ring().last().dispatchId, "new");
    // The recent records come oldest first, so of the last two the first is the last id of the
    // loop and the second is "new".
    EXPECT_EQ(book.recentRecords(2).first().dispatchId,
              QString::number(DispatchLifecycleBook::maxLifecycles - 2));
}

// The size is looked at before a line is added. The file may therefore end up one line above the
// limit, and it starts over at the next line after that.
TEST(DispatchLifecycleBookTest, TheTraceFileIsReplacedOnlyWhenItPassesEightMebibytes)
{
    QTemporaryDir dir;
    // The dispatch-trace folder doesn't exist yet, so the first report also has to create it.
    const QString path = dir.path() + "/dispatch-trace/dispatch.jsonl";
    DispatchLifecycleBook book(path);
    book.transition("first", P::Queued, DispatchTransport::Terminal, "a", std::nullopt, {}, 0, t0);
    ASSERT_TRUE(QFile::exists(path));
    // Readable and writable by the owner and nobody else. Qt reports the rights of the current
    // user beside those of the owner, so both pairs of flags are expected.
    EXPECT_EQ(QFile::permissions(path) & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser);
    // Makes a file of the wanted size without writing its content. The lambda returns nothing
    // because ASSERT_TRUE leaves its function with a plain return, so a failure here ends the
    // lambda and not the test.
    const auto fill = [&path](qint64 size) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.resize(size);
    };
    const QByteArray line = book.ring().first().toJson() + '\n';

    // Exactly at the limit still counts as within it: the line is appended and the old content
    // stays.
    fill(DispatchLifecycleBook::maxTraceBytes);
    DispatchLifecycleBook::appendToTrace(path, book.ring().first());
    EXPECT_EQ(QFileInfo(path).size(), DispatchLifecycleBook::maxTraceBytes + line.size());

    // One byte over: the old content is dropped and the new line is all that the file holds.
    fill(DispatchLifecycleBook::maxTraceBytes + 1);
    DispatchLifecycleBook::appendToTrace(path, book.ring().first());
    QFile replaced(path);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), line);
    // The mask covers the rights of group and others, so a replaced file must be as private as the
    // first one.
    EXPECT_EQ(QFile::permissions(path) & 0x0077, 0);
}

// --- The threaded telemetry -------------------------------------------------------------------

class Receipts final : public DeliveryReceipts
{
public:
    // Kept as id/agent, so one comparison checks both values and the number of calls.
    QStringList marked;
    void markReceived(const QString &id, const QString &agentId) override
    {
        marked << id + "/" + agentId;
    }
};

class Claims final : public BugReportRecording
{
public:
    QList<BugClaim> claims;
    void recordClaim(const BugClaim &claim) override { claims << claim; }
};

class Mirror final : public DebugMirrorDispatch
{
public:
    QStringList routing;
    // Filled beside the routing lines but kept apart from them, so the test can wait for and count
    // the two kinds separately.
    QList<DispatchLifecycleRecord> deliveries;
    // Capture is on for the whole test, so the mirror's records can be checked as well.
    bool isCapturing() const override { return true; }
    void recordDelivery(const DispatchLifecycleRecord &record) override { deliveries << record; }
    void recordHostRouting(const QString &line) override { routing << line; }
};

TEST(DispatchTelemetryTest, ReportsReachTheBookOnItsThreadAndComeBackOutward)
{
    QTemporaryDir dir;
    TestSupport::ManualClock clock(t0);
    // The four receivers are declared before the telemetry, which is given references to them.
    // Locals are destroyed in reverse order, so the telemetry goes first and can't report to a
    // receiver that is gone.
    Receipts receipts;
    Claims claims;
    BugReportLifecycles lifecycles;
    Mirror mirror;
    const QString path = dir.path() + "/dispatch.jsonl";
    DispatchTelemetry telemetry(path, clock, {receipts, claims, lifecycles, mirror});
    QList<DispatchLifecycleRecord> failed;
    // Set before the first report, so that no failure can come in while there is no hook.
    telemetry.setOnFailure([&failed](const DispatchLifecycleRecord &r) { failed << r; });

    // Two reports move evt_1 forward and leave it open for the sweep below; evt_2 fails at once,
    // which sets off the hook and a claim.
    telemetry.report("evt_1", P::DeliveredToTransport, DispatchTransport::Terminal, "claude",
                     std::nullopt, {}, 0);
    telemetry.report("evt_1", P::InputVerified, DispatchTransport::Terminal, "claude", std::nullopt,
                     {}, 0);
    telemetry.report("evt_2", P::Failed, DispatchTransport::Terminal, "claude", std::nullopt,
                     "pane gone", 0);
    // A line goes to the mirror as routing only with the exact tag [deliver]. The second line
    // starts with nearly the same letters and has to be left out.
    telemetry.diag("[deliver] evt=evt_1 routed");
    telemetry.diag("[delivered] not a routing line");
    // The book works on a thread of its own, so results are waited for. The failure belongs to the
    // last report, and the checks on evt_1 below rely on the earlier ones having come through by
    // then.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return failed.size() == 1; }));
    // Two reports on evt_1 lead to one receipt, and the failed evt_2 gets none.
    EXPECT_EQ(receipts.marked, QStringList {"evt_1/claude"});
    EXPECT_EQ(failed.first().dispatchId, "evt_2");
    ASSERT_EQ(claims.claims.size(), 1);
    // A claim's detail is the phase name followed by the record's own detail.
    EXPECT_EQ(claims.claims.first().detail, "failed pane gone");
    EXPECT_EQ(claims.claims.first().kind, BugClaimKind::DispatchAnomaly);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return mirror.routing.size() == 1; }));
    EXPECT_EQ(mirror.routing.first(), "[deliver] evt=evt_1 routed");

    // The dispatch was handed over at t0 by this clock, so moving it by 180 s reaches the limit
    // without any real waiting.
    clock.advance(std::chrono::seconds(180));
    // Optional, so that an answer not yet received can be told from one with an empty list.
    std::optional<QList<DispatchLifecycleRecord>> swept;
    telemetry.sweepTimeouts(clock.now(), 180, [&swept](auto records) { swept = records; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return swept.has_value(); }));
    // Just evt_1: evt_2 has failed already and is closed to the sweep.
    ASSERT_EQ(swept->size(), 1);
    EXPECT_EQ(swept->first().phase, P::TimedOut);
    // A timed-out record is a claim but never goes to the failure hook.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return claims.claims.size() == 2; }));
    EXPECT_EQ(claims.claims.last().detail, "timedOut no reply within 180s");
    EXPECT_EQ(failed.size(), 1);
    // Fewer than the four records made so far: the mirror is not a copy of the trace, which holds
    // all four.
    EXPECT_EQ(mirror.deliveries.size(), 3);

    // The trace file is read from this thread, so pending work has to be finished first or lines
    // could still be missing.
    telemetry.waitForIdle();
    QFile trace(path);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    // One line per record: DeliveredToTransport, InputVerified and Failed from the reports, and
    // TimedOut from the sweep. The diag lines are not part of the trace.
    EXPECT_EQ(trace.readAll().count('\n'), 4);
}

} // namespace dispatch_lifecycle_test
