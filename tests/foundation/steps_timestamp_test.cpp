/*
 * Checks that stepsTimestamp writes a time as ISO text in UTC, ending in Z and with three fraction
 * digits even when they are zeros.
 */
#include "foundation/steps_timestamp.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

struct StampCase
{
    const char *name;
    qint64 millisSinceEpoch;
    const char *expected;
};

class StepsTimestamp : public testing::TestWithParam<StampCase>
{
};

TEST_P(StepsTimestamp, WritesUtcWithThreeFractionDigits)
{
    const QDateTime time
        = QDateTime::fromMSecsSinceEpoch(GetParam().millisSinceEpoch, QTimeZone::utc());
    EXPECT_EQ(stepsTimestamp(time), QString::fromLatin1(GetParam().expected));
}

// Before the epoch the fraction still counts forward: -750 ms is 250 ms into the second that began
// at -1000 ms, hence 23:59:59.250.
INSTANTIATE_TEST_SUITE_P(
    Times, StepsTimestamp,
    testing::Values(StampCase {"QuarterPastASecond", 1250, "1970-01-01T00:00:01.250Z"},
                    StampCase {"TheEpoch", 0, "1970-01-01T00:00:00.000Z"},
                    StampCase {"BeforeTheEpoch", -750, "1969-12-31T23:59:59.250Z"},
                    StampCase {"AWholeSecondBeforeTheEpoch", -1000, "1969-12-31T23:59:59.000Z"},
                    StampCase {"AnOrdinaryDay", 1741064767089, "2025-03-04T05:06:07.089Z"}),
    [](const testing::TestParamInfo<StampCase> &info) { return std::string(info.param.name); });

TEST(StepsTimestampZone, ALocalTimeIsWrittenInUtc)
{
    // 07:06:07 two hours east of UTC is 05:06:07, and 89 ms must be padded to .089.
    const QDateTime local(QDate(2025, 3, 4), QTime(7, 6, 7, 89), QTimeZone(7200));
    EXPECT_EQ(stepsTimestamp(local), QStringLiteral("2025-03-04T05:06:07.089Z"));
}

} // namespace
