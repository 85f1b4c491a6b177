#include "feed_labels.h"

#include <algorithm>
#include <array>

namespace {

QDate feedDay(const QDateTime &moment)
{
    return moment.toUTC().date();
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

QString feedDayKey(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return {};
    return feedDay(*date).toString(QStringLiteral("yyyy-MM-dd"));
}

QString dayDividerLabel(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date || !date->isValid())
        return {};
    const QDate day = feedDay(*date);
    const QDate today = feedDay(now);
    const qint64 days = day.daysTo(today);
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Yesterday");
    static const std::array<const char *, 12> months {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QString label
        = QLatin1String(months.at(day.month() - 1)) + QLatin1Char(' ') + QString::number(day.day());
    if (day.year() != today.year())
        label += QStringLiteral(", ") + QString::number(day.year()).rightJustified(4, u'0');
    return label;
}

std::optional<QString> normalizedHexColor(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (!trimmed.startsWith(QLatin1Char('#')))
        return std::nullopt;
    const QStringView digits = QStringView(trimmed).sliced(1);
    if ((digits.size() != 3 && digits.size() != 6)
        || !std::all_of(digits.begin(), digits.end(), isHexDigit))
        return std::nullopt;
    return trimmed;
}
