/*
 * Pins the rules that turn the last start and finish of a loop's pass into a verdict, and the
 * recording and storing of those times. Verdicts are judged against one fixed instant, so no test
 * waits on a real clock. Without a start the loop is idle; a start later than the last finish is a
 * pass under way, running at 59 seconds and hung at 61; otherwise the age of the start decides
 * between healthy and stalled. A stored status must come back equal, or not at all if its count is
 * missing or fits no integer.
 */
#include "coordination/delivery/delivery_loop_health.h"
#include "hostile_numbers.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace delivery_loop_health_test {

namespace {

using Verdict = DeliveryLoopHealth::Verdict;
using Status = DeliveryLoopHealth::Status;

const QDateTime now(QDate(2026, 5, 5), QTime(12, 0), Qt::UTC);

QDateTime before(double seconds)
{
    return now.addMSecs(-qint64(seconds * 1000));
}

struct VerdictCase
{
    const char *name;
    std::optional<double> startedAgo;
    std::optional<double> finishedAgo;
    Verdict verdict;
};

class LoopVerdictTest : public testing::TestWithParam<VerdictCase>
{
};

TEST_P(LoopVerdictTest, Judges)
{
    Status status;
    if (GetParam().startedAgo)
        status.tickStartedAt = before(*GetParam().startedAgo);
    if (GetParam().finishedAgo)
        status.tickFinishedAt = before(*GetParam().finishedAgo);
    EXPECT_EQ(DeliveryLoopHealth::verdict(status, now), GetParam().verdict);
}

// In LaterPassRunning the finish, 70 seconds ago, is older than the start at 59, so it belongs to
// an earlier pass. Equal times count as finished. The last two cases share a finish and differ by
// half a second in the start, so stalling is measured from the start, with exactly 90 seconds
// still healthy.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoopVerdictTest,
    testing::Values(VerdictCase {"NoPassYet", std::nullopt, std::nullopt, Verdict::Idle},
                    VerdictCase {"FirstPassRunning", 59, std::nullopt, Verdict::Running},
                    VerdictCase {"FirstPassHung", 61, std::nullopt, Verdict::Hung},
                    VerdictCase {"LaterPassRunning", 59, 70, Verdict::Running},
                    VerdictCase {"StartAndFinishTogether", 10, 10, Verdict::Healthy},
                    VerdictCase {"EndedNinetySecondsAgo", 90, 89, Verdict::Healthy},
                    VerdictCase {"NothingBeganSinceNinetyAndAHalf", 90.5, 89, Verdict::Stalled}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DeliveryLoopHealthTest, RecordsPassesAndAbandonedOnes)
{
    DeliveryLoopHealth health;
    EXPECT_EQ(health.current(), Status {});
    health.noteTickStarted(before(70));
    // Abandoning a pass adds to the count without setting a finish, so the start 70 seconds back
    // still reads as hung.
    health.noteTickAbandoned();
    EXPECT_EQ(DeliveryLoopHealth::verdict(health.current(), now), Verdict::Hung);
    health.noteTickFinished(before(9));
    const Status status = health.current();
    EXPECT_EQ(status.abandonedTicks, 1);
    EXPECT_EQ(status.tickFinishedAt, before(9));
}

TEST(DeliveryLoopHealthTest, JsonLeavesAbsentTimesOut)
{
    EXPECT_EQ(QJsonDocument(Status {}.toJson()).toJson(QJsonDocument::Compact),
              R"({"abandonedTicks":0})");
    Status status {before(5), std::nullopt, 3};
    const auto read = Status::fromJson(status.toJson());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, status);
    EXPECT_FALSE(Status::fromJson(QJsonObject {{"tickStartedAt", "2026-05-05T12:00:00Z"}}));
    EXPECT_EQ(Status::fromJson(QJsonObject {{"abandonedTicks", 0}}), Status {});
}

TEST(DeliveryLoopHealthTest, VerdictNames)
{
    EXPECT_EQ(DeliveryLoopHealth::verdictName(Verdict::Stalled), "stalled");
    EXPECT_EQ(DeliveryLoopHealth::verdictFromName("healthy"), Verdict::Healthy);
    EXPECT_FALSE(DeliveryLoopHealth::verdictFromName("Healthy"));
}

class StoredLoopCounts : public testing::TestWithParam<TestSupport::HostileNumber>
{
};

// A stored count no integer holds makes the stored status unreadable, never a wrapped count.
TEST_P(StoredLoopCounts, ANumberNoIntegerHoldsIsRefused)
{
    const QJsonObject stored
        = QJsonDocument::fromJson(R"({"abandonedTicks":)" + GetParam().json + "}").object();
    EXPECT_FALSE(Status::fromJson(stored));
}

INSTANTIATE_TEST_SUITE_P(Hostile, StoredLoopCounts,
                         testing::ValuesIn(TestSupport::hostileNumbers()),
                         TestSupport::hostileNumberName);

} // namespace

} // namespace delivery_loop_health_test
