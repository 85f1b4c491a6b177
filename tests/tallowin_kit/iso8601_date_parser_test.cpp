/*
 * Checks which timestamps are accepted, what instant they give and which of two readers handles
 * them. parseFastISO takes a single fixed shape, with three fraction digits and a capital Z; parse
 * also accepts other fraction lengths, no fraction at all, and numeric offsets. Each row runs
 * through both, so a text that slips from one reader to the other fails its test even if the
 * instant is right.
 */
#include "tallowin_kit/iso8601_date_parser.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace iso8601_date_parser_test {

using namespace TallowinKit;

namespace {

// Works out the expected instant with Qt's own calendar instead of the parser's arithmetic. Month
// and day count from 1.
qint64 utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

// Fast means that both calls succeed, Fallback that parseFastISO gives nothing but parse does, and
// Nothing that both refuse the text.
enum class Reads { Fast, Fallback, Nothing };

struct TimestampCase
{
    const char *name;
    // Having the right shape is not enough, as the calendar is checked as well: 29 February exists
    // in 2000 and 2024 but not in 1900 or 2023. Hour 24 and second 60 are refused, not carried
    // over. Text that the fast reader refuses for such a reason must not get through by way of the
    // fallback.
    QString text;
    Reads reads;
    // Milliseconds since the start of 1970 in UTC, negative before it: the last millisecond of
    // 1969 is -1. QDate has no year 0, so the row for that year gives its number directly and not
    // through utc(). Rows that expect Nothing leave this at 0, and it is not looked at.
    qint64 msecs = 0;
};

class TimestampParsing : public ::testing::TestWithParam<TimestampCase>
{
};

} // namespace

TEST_P(TimestampParsing, ReadsTheInstantWithTheRightReader)
{
    const auto &c = GetParam();
    const auto fast = ISO8601DateParser::parseFastISO(c.text);
    // The explicit optional selects the overload for text that may be absent; the last test calls
    // the one for a string view.
    const auto parsed = ISO8601DateParser::parse(std::optional<QString>(c.text));
    EXPECT_EQ(fast.has_value(), c.reads == Reads::Fast);
    ASSERT_EQ(parsed.has_value(), c.reads != Reads::Nothing);
    if (parsed) {
        // Offsets are taken off to reach UTC: 23:30 at -05:30 is 05:00 on the next day, and 00:30
        // at +01:00 on 1 January falls in the year before. A fraction is read by place value, so
        // .7 is 700 ms, and .789123 gives 789 ms.
        EXPECT_EQ(parsed->toMSecsSinceEpoch(), c.msecs);
        // The result is in UTC even if the text named another offset.
        EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ISO8601DateParser, TimestampParsing, ::testing::Values(
    TimestampCase{"Epoch", "1970-01-01T00:00:00.000Z", Reads::Fast, 0},
    TimestampCase{"LastMillisecondOf1969", "1969-12-31T23:59:59.999Z", Reads::Fast, -1},
    TimestampCase{"FirstOfMarch2024", "2024-03-01T00:00:00.000Z", Reads::Fast, 1709251200000},
    TimestampCase{"LeapDay2000", "2000-02-29T12:00:00.000Z", Reads::Fast, utc(2000, 2, 29, 12)},
    TimestampCase{"LeapDay2024", "2024-02-29T23:59:59.500Z", Reads::Fast, utc(2024, 2, 29, 23, 59, 59, 500)},
    TimestampCase{"YearZero", "0000-01-01T00:00:00.000Z", Reads::Fast, -62167219200000},
    TimestampCase{"YearMax", "9999-12-31T23:59:59.999Z", Reads::Fast, 253402300799999},
    TimestampCase{"NoLeapDay1900", "1900-02-29T00:00:00.000Z", Reads::Nothing},
    TimestampCase{"NoLeapDay2023", "2023-02-29T00:00:00.000Z", Reads::Nothing},
    TimestampCase{"ThirtyFirstApril", "2024-04-31T00:00:00.000Z", Reads::Nothing},
    TimestampCase{"MonthZero", "2024-00-10T00:00:00.000Z", Reads::Nothing},
    TimestampCase{"MonthThirteen", "2024-13-10T00:00:00.000Z", Reads::Nothing},
    TimestampCase{"DayZero", "2024-01-00T00:00:00.000Z", Reads::Nothing},
    TimestampCase{"Hour24", "2024-01-10T24:00:00.000Z", Reads::Nothing},
    TimestampCase{"Minute60", "2024-01-10T10:60:00.000Z", Reads::Nothing},
    TimestampCase{"LeapSecond", "2024-01-10T10:00:60.000Z", Reads::Nothing},
    TimestampCase{"SixFractionDigits", "2024-03-01T12:34:56.789123Z", Reads::Fallback, utc(2024, 3, 1, 12, 34, 56, 789)},
    TimestampCase{"OneFractionDigit", "2024-03-01T12:34:56.7Z", Reads::Fallback, utc(2024, 3, 1, 12, 34, 56, 700)},
    TimestampCase{"FractionWithOffset", "2024-03-01T12:34:56.789+02:00", Reads::Fallback, utc(2024, 3, 1, 10, 34, 56, 789)},
    TimestampCase{"NoFraction", "2024-03-01T12:34:56Z", Reads::Fallback, utc(2024, 3, 1, 12, 34, 56)},
    TimestampCase{"NoFractionNegativeOffset", "2024-03-01T23:30:00-05:30", Reads::Fallback, utc(2024, 3, 2, 5, 0, 0)},
    TimestampCase{"OffsetCrossesYear", "2024-01-01T00:30:00.000+01:00", Reads::Fallback, utc(2023, 12, 31, 23, 30)},
    TimestampCase{"FallbackKeepsCalendarChecks", "2023-02-29T00:00:00Z", Reads::Nothing},
    TimestampCase{"FallbackRejectsLeapSecond", "2024-01-10T10:00:60+00:00", Reads::Nothing},
    TimestampCase{"EmptyFraction", "2024-03-01T12:34:56.Z", Reads::Nothing},
    TimestampCase{"OffsetWithoutColon", "2024-03-01T12:34:56+0200", Reads::Nothing},
    TimestampCase{"OffsetHour24", "2024-03-01T12:34:56+24:00", Reads::Nothing},
    TimestampCase{"NoZone", "2024-03-01T12:34:56.000", Reads::Nothing},
    TimestampCase{"LowerCaseZ", "2024-03-01T12:34:56.000z", Reads::Nothing},
    TimestampCase{"LowerCaseT", "2024-03-01t12:34:56.000Z", Reads::Nothing},
    TimestampCase{"SpaceForT", "2024-03-01 12:34:56.000Z", Reads::Nothing},
    TimestampCase{"FullWidthDigits", QString::fromUtf8("２０２４-03-01T12:34:56.000Z"), Reads::Nothing},
    TimestampCase{"TrailingSpace", "2024-03-01T12:34:56.000Z ", Reads::Nothing},
    TimestampCase{"DateOnly", "2024-03-01", Reads::Nothing},
    TimestampCase{"Empty", "", Reads::Nothing},
    TimestampCase{"NoDateAtAll", "yesterday at noon", Reads::Nothing}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(ISO8601DateParserTest, AbsentTextGivesNothing)
{
    EXPECT_FALSE(ISO8601DateParser::parse(std::optional<QString>()));
}

TEST(ISO8601DateParserTest, SameInstantWithAndWithoutFractionAgree)
{
    // The two texts go through different readers, parsePlain being the one for a text without a
    // fraction, and have to meet at the same instant.
    EXPECT_EQ(ISO8601DateParser::parse(QStringView(u"2025-06-30T08:15:00.000Z")),
              ISO8601DateParser::parsePlain(u"2025-06-30T08:15:00Z"));
}

} // namespace iso8601_date_parser_test
