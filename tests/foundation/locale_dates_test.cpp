// Dates and times as each locale writes them, from its own formats: the day and month alone, with
// the year, with the month short, in locales that put the day first, the month first, or the year
// first with words of their own after each part; hours and minutes in its 12- or 24-hour style.
#include "foundation/locale_dates.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace locale_dates_test {

namespace {

struct LocaleCase
{
    const char *name;
    const char *locale;
    const char *dayMonth;
    const char *dayMonthYear;
    const char *shortDayMonth;
    // 15:05 in hours and minutes.
    const char *time;
};

void PrintTo(const LocaleCase &row, std::ostream *out)
{
    *out << row.name;
}

const LocaleCase locales[] = {
    {"English", "en_US", "January 2", "January 2, 2025", "Jan 2", "3:05 PM"},
    {"British", "en_GB", "2 January", "2 January 2025", "2 Jan", "15:05"},
    {"German", "de_DE", "2. Januar", "2. Januar 2025", "2. Jan.", "15:05"},
    {"French", "fr_FR", "2 janvier", "2 janvier 2025", "2 janv.", "15:05"},
    {"Spanish", "es_ES", "2 de enero", "2 de enero de 2025", "2 de ene", "15:05"},
    {"Japanese", "ja_JP", "1月2日", "2025年1月2日", "1月2日", "15:05"},
    {"Posix", "C", "2 January", "2 January 2025", "2 Jan", "3:05 PM"},
};

class LocaleDatesTable : public testing::TestWithParam<LocaleCase>
{
};

} // namespace

TEST_P(LocaleDatesTable, WritesTheDayAndMonthAsTheLocaleDoes)
{
    const LocaleCase &row = GetParam();
    const QLocale locale(QString::fromLatin1(row.locale));
    const QDate day(2025, 1, 2);
    EXPECT_EQ(LocaleDates::dayMonth(locale, day, LocaleDates::Month::Long, 2025),
              QString::fromUtf8(row.dayMonth));
    EXPECT_EQ(LocaleDates::dayMonth(locale, day, LocaleDates::Month::Long, 2026),
              QString::fromUtf8(row.dayMonthYear));
    EXPECT_EQ(LocaleDates::dayMonth(locale, day, LocaleDates::Month::Short, 2025),
              QString::fromUtf8(row.shortDayMonth));
    EXPECT_EQ(locale.toString(QTime(15, 5), LocaleDates::shortTimeFormat(locale)),
              QString::fromUtf8(row.time));
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleDatesTable, testing::ValuesIn(locales),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace locale_dates_test
