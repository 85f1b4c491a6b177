#pragma once

#include <QLocale>
#include <QString>

// Dates and times as the locale writes them, taken from its own long date format rather than from
// an English pattern: a day and its month without the year ("January 2", "2. Januar", "2 janvier",
// "1月2日"), with the year, with the month's short name; a short time in the locale's 12- or
// 24-hour style.
namespace LocaleDates {

enum class Month { Long, Short };

// The pattern of a day and its month, for `QLocale::toString`.
QString dayMonthFormat(const QLocale &locale, Month month = Month::Long);
// The same with the year, as the locale places it.
QString dayMonthYearFormat(const QLocale &locale, Month month = Month::Long);

// "January 2" (the year left out when it is `currentYear`, else "January 2, 2025").
QString dayMonth(const QLocale &locale, const QDate &date, Month month, int currentYear);

// The pattern of a time in hours and minutes in the locale's own style ("h:mm AP", "HH:mm");
// the C locale's, which has seconds and 24 hours, is the program's English one, "h:mm AP".
QString shortTimeFormat(const QLocale &locale);

} // namespace LocaleDates
