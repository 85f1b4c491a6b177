/*
 * Checks which dispatches a terminal queue keeps, in what order, and what it reports about those
 * it gives up. Each test fills a fresh recording wrapper, whose callback logs every report, then
 * compares the remaining ids and the log. Times are passed in as plain values, so holds of many
 * seconds are tested without a clock or waiting.
 */
#include "agents/terminal/terminal_dispatch_queue.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_dispatch_queue_test {

using namespace std::chrono_literals;
using TallowinKit::Milliseconds;

namespace {

struct Reported
{
    QString id;
    DispatchPhase phase;
    bool operator==(const Reported &) const = default;
};

struct RecordingQueue
{
    QList<Reported> reports;
    // The callback captures this, so a RecordingQueue must stay where it was built. The report
    // list is declared first so that it exists before the queue and outlives it.
    TerminalDispatchQueue queue {
        [this](const std::optional<QString> &id, DispatchPhase phase, const QString &) {
            reports.append({id.value_or(QString()), phase});
        }};

    QStringList ids() const
    {
        QStringList out;
        for (const QueuedDispatch &entry : queue.entries())
            out << entry.id.value_or(QStringLiteral("-"));
        return out;
    }
};

QueuedDispatch recap(const QString &id, const QString &root, QSet<QString> covers,
                     Milliseconds at = 0ms)
{
    return {id, "recap " + id, root, std::move(covers), at};
}

TEST(DispatchQueueTest, ANewerRecapFoldsTheQueuedOnesOfItsThreadItCovers)
{
    RecordingQueue q;
    q.queue.enqueue(recap("a", "t1", {"m1"}));
    q.queue.enqueue(recap("b", "t2", {"m2"}));
    q.queue.enqueue({QStringLiteral("plain"), "hello", std::nullopt, {}, 0ms});
    // Covers both the id "a" and its covered "m1", so "a" is folded. "b" has another root and
    // "plain" has none, so both stay.
    q.queue.enqueue(recap("c", "t1", {"a", "m1", "m3"}));
    EXPECT_EQ(q.ids(), (QStringList {"b", "plain", "c"}));
    EXPECT_EQ(q.reports, (QList<Reported> {{"a", DispatchPhase::Coalesced}}));
}

TEST(DispatchQueueTest, ARecapThatMissesPartOfAnOlderOneLeavesItQueued)
{
    RecordingQueue q;
    q.queue.enqueue(recap("a", "t1", {"m1", "m2"}));
    q.queue.enqueue(recap("c", "t1", {"a", "m1"}));
    // Covers everything queued, yet folds nothing: append, unlike enqueue, only adds at the end.
    q.queue.append(recap("d", "t1", {"a", "c", "m1", "m2"}));
    EXPECT_EQ(q.ids(), (QStringList {"a", "c", "d"}));
    EXPECT_TRUE(q.reports.isEmpty());
}

TEST(DispatchQueueTest, ARequeuedDispatchKeepsItsFirstQueueingTime)
{
    RecordingQueue q;
    q.queue.enqueue(recap("a", "t1", {}, 1000ms));
    q.queue.enqueue(recap("b", "t2", {}, 2000ms));
    const QueuedDispatch head = q.queue.takeFirst();
    // The 9000ms given here does not replace the 1000ms of the first queueing.
    q.queue.requeueFront(head.id, head.text, 9000ms);
    ASSERT_EQ(q.ids(), (QStringList {"a", "b"}));
    EXPECT_EQ(q.queue.entries().first().queuedAt, 1000ms);
}

TEST(DispatchQueueTest, DroppingReportsEachAsFailed)
{
    RecordingQueue q;
    q.queue.enqueue(recap("a", "t1", {}));
    q.queue.enqueue(recap("b", "t2", {}));
    q.queue.dropAll("stopped");
    EXPECT_TRUE(q.queue.isEmpty());
    EXPECT_EQ(q.reports,
              (QList<Reported> {{"a", DispatchPhase::Failed}, {"b", DispatchPhase::Failed}}));
}

TEST(DispatchQueueTest, AHeldHeadIsReportedAfterThreeSecondsThenEveryTen)
{
    RecordingQueue q;
    EXPECT_FALSE(q.queue.gateHoldReport(60s, {}, "claude"));
    q.queue.enqueue(recap("a", "t1", {}, 10s));
    q.queue.enqueue(recap("b", "t2", {}, 11s));
    EXPECT_FALSE(q.queue.gateHoldReport(12s, {"inFlight"}, "claude"));
    // The head was queued at 10s, so 13s is exactly the three-second threshold.
    EXPECT_EQ(q.queue.gateHoldReport(13s, {"inFlight", "injecting"}, "claude"),
              QString("held 3.0s by inFlight+injecting (queued=2, profile=claude)"));
    // Only 9s have passed since the report at 13s.
    EXPECT_FALSE(q.queue.gateHoldReport(22s, {"inFlight"}, "claude"));
    // 10.5s after the last report, but the text counts from queueing: 23.5 - 10 = 13.5. An empty
    // gate list reads as "unknown".
    EXPECT_EQ(q.queue.gateHoldReport(23500ms, {}, "codex"),
              QString("held 13.5s by unknown (queued=2, profile=codex)"));
}

} // namespace

} // namespace terminal_dispatch_queue_test
