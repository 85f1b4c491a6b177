#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Feed days are counted in UTC (Gregorian), so a day divider and the rows it heads agree.
// "yyyy-MM-dd" of the date's UTC day; empty without a date.
QString feedDayKey(const std::optional<QDateTime> &date);

// "Today", "Yesterday", or the month's short English name and the day ("Mar 4"), with ", " and
// the year when it is not the year of `now`; empty without a date.
QString dayDividerLabel(const std::optional<QDateTime> &date, const QDateTime &now);

// The trimmed text when it is "#" and exactly 3 or 6 hexadecimal digits.
std::optional<QString> normalizedHexColor(const std::optional<QString> &text);
