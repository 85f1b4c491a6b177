/*
 * Checks the conversion between QDateTime and a count of seconds, held in a double, from
 * 2001-01-01T00:00:00Z. One table goes from a date to its count and back to the date; a second
 * starts from raw counts and compares whole milliseconds, where rounding shows. Single tests cover
 * the invalid date, a time with a zone offset, and counts outside what a date can hold.
 */
#include "foundation/seconds_since_2001.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

// The file's own namespace: test programs compile several files as one unit.
namespace seconds_since_2001_test {

namespace {

// The text must end in Z: Qt reads an ISO text without an offset as local time, and the expected
// counts would then depend on the machine's zone.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

struct RoundTrip
{
    const char *name;
    const char *date;
    double seconds;
};

class SecondsSince2001RoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(SecondsSince2001RoundTrip, CountsTheDateAndReadsTheCountBack)
{
    const QDateTime date = utc(GetParam().date);
    // EXPECT_EQ on doubles is exact, so 1.001 has to come out as the very same double, not merely
    // one near it.
    EXPECT_EQ(secondsSince2001(date), GetParam().seconds);
    const QDateTime back = dateFromSecondsSince2001(secondsSince2001(date));
    EXPECT_EQ(back, date);
    EXPECT_EQ(back.toMSecsSinceEpoch(), date.toMSecsSinceEpoch());
    // QDateTime compares instants whatever their zone, so a result in local time would pass the
    // checks above.
    EXPECT_EQ(back.timeSpec(), Qt::UTC);
}

// AnOrdinaryDay by hand: 2026-01-01 is 9131 days after the epoch, which is 788918400 seconds, and
// 12:34:56.789 adds 45296.789.
INSTANTIATE_TEST_SUITE_P(
    Dates, SecondsSince2001RoundTrip,
    testing::Values(RoundTrip {"TheEpoch", "2001-01-01T00:00:00.000Z", 0},
                    RoundTrip {"AMillisecondPastASecond", "2001-01-01T00:00:01.001Z", 1.001},
                    RoundTrip {"AQuarterBeforeTheEpoch", "2000-12-31T23:59:59.250Z", -0.75},
                    RoundTrip {"TheUnixEpoch", "1970-01-01T00:00:00.000Z", -978307200},
                    RoundTrip {"AnOrdinaryDay", "2026-01-01T12:34:56.789Z", 788963696.789}),
    [](const testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });

TEST(SecondsSince2001Invalid, AnInvalidDateCountsAsTheEpoch)
{
    EXPECT_EQ(secondsSince2001(QDateTime()), 0);
}

TEST(SecondsSince2001Zone, ALocalTimeCountsTheSameInstant)
{
    // The zone is two hours east of UTC, so 02:00:00.500 there is 00:00:00.500 UTC, half a second
    // past the epoch.
    const QDateTime local(QDate(2001, 1, 1), QTime(2, 0, 0, 500), QTimeZone(7200));
    EXPECT_EQ(secondsSince2001(local), 0.5);
}

struct Reading
{
    const char *name;
    double seconds;
    qint64 msecsSince2001;
};

class SecondsSince2001Reading : public testing::TestWithParam<Reading>
{
};

TEST_P(SecondsSince2001Reading, RoundsToTheNearestMillisecond)
{
    const QDateTime date = dateFromSecondsSince2001(GetParam().seconds);
    ASSERT_TRUE(date.isValid());
    EXPECT_EQ(date.toMSecsSinceEpoch() - utc("2001-01-01T00:00:00Z").toMSecsSinceEpoch(),
              GetParam().msecsSince2001);
}

// Halves round away from zero on both sides: 0.0005 gives 1 and -0.0005 gives -1. Truncation would
// turn 1.0009999 into 1000 and -1.2346 into -1234.
INSTANTIATE_TEST_SUITE_P(Fractions, SecondsSince2001Reading,
                         testing::Values(Reading {"UnderHalfAMillisecondIsDropped", 0.0004, 0},
                                         Reading {"HalfAMillisecondRoundsUp", 0.0005, 1},
                                         Reading {"HalfAMillisecondBeforeRoundsDown", -0.0005, -1},
                                         Reading {"JustUnderAMillisecondIsOne", 1.0009999, 1001},
                                         Reading {"BeforeTheEpoch", -1.2346, -1235}),
                         [](const testing::TestParamInfo<Reading> &info) {
                             return std::string(info.param.name);
                         });

TEST(SecondsSince2001Refused, ACountNoDateCanHoldIsAnInvalidDate)
{
    // 1e300 is finite but far beyond a qint64 of milliseconds, and converting such a double to an
    // integer is undefined in C++, so checking for NaN and infinity alone is not enough.
    for (const double seconds :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 1e300, -1e300})
        EXPECT_FALSE(dateFromSecondsSince2001(seconds).isValid()) << seconds;
}

} // namespace

} // namespace seconds_since_2001_test
