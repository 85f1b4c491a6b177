/*
 * Turns optional timestamps, colour texts and agent presence into the short strings and values a
 * conversation feed shows. Day keys and day dividers both take their day from one shared calendar,
 * so they change at the same instant. The presence caption builds on the relative age, and colour
 * components are parsed only after the text has passed the "#" check. A missing or invalid date
 * yields an empty string, and a malformed colour no value.
 */
#include "feed_labels.h"

#include <QLocale>

#include <algorithm>
#include <array>

namespace {

QDate feedDay(const QDateTime &moment)
{
    return feedCalendar().day(moment);
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

const FeedCalendar &feedCalendar()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const FeedCalendar calendar {QCalendar(QCalendar::System::Gregorian), QTimeZone::utc()};
    return calendar;
}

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
    const QCalendar &calendar = feedCalendar().calendar;
    // A date after today gives a negative count, passes both tests and gets the month form. Dec 31
    // seen on Jan 1 is still "Yesterday", since the year is looked at only further down.
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Yesterday");
    static const std::array<const char *, 12> months {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QCalendar::YearMonthDay parts = calendar.partsFromDate(day);
    if (!parts.isValid())
        return {};
    QString label
        = QLatin1String(months.at(parts.month - 1)) + QLatin1Char(' ') + QString::number(parts.day);
    // Seen on Jan 2, 2025, the last day of 2024 is two days back and in another year, so it reads
    // "Dec 31, 2024".
    if (parts.year != calendar.partsFromDate(today).year)
        label += QStringLiteral(", ") + QString::number(parts.year).rightJustified(4, u'0');
    return label;
}

std::optional<QString> normalizedHexColor(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (!trimmed.startsWith(QLatin1Char('#')))
        return std::nullopt;
    // sliced needs at least one character, which the "#" test guarantees; the view borrows from
    // trimmed.
    const QStringView digits = QStringView(trimmed).sliced(1);
    if ((digits.size() != 3 && digits.size() != 6)
        || !std::all_of(digits.begin(), digits.end(), isHexDigit))
        return std::nullopt;
    return trimmed;
}

std::optional<FeedRgb> hexColorComponents(const std::optional<QString> &text)
{
    const std::optional<QString> hex = normalizedHexColor(text);
    if (!hex)
        return std::nullopt;
    const QString digits = hex->mid(1);
    // Index 1 of "#FA0" doubles "A" to "AA", 170 / 255 or about 0.67; index 1 of "#336699" takes
    // "66", 102 / 255 or 0.4. The parse cannot fail, as the digits were checked.
    const auto channel = [&](int index) {
        const QString part
            = digits.size() == 3 ? QString(2, digits.at(index)) : digits.mid(index * 2, 2);
        return part.toInt(nullptr, 16) / 255.0;
    };
    return FeedRgb {channel(0), channel(1), channel(2)};
}

QString relativeAgeText(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date || !date->isValid())
        return {};
    // Whole seconds, truncated toward zero.
    const qint64 seconds = date->msecsTo(now) / 1000;
    if (seconds < 45)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral("m ago");
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QStringLiteral("h ago");
    return QString::number(seconds / 86400) + QStringLiteral("d ago");
}

PresenceLine presenceLine(const std::optional<AgentPresence> &presence, const QDateTime &now)
{
    if (presence && presence->isOnline)
        return {true, presenceOnlineColor, QStringLiteral("Online")};
    if (presence && presence->isWaking)
        return {false, std::nullopt, QStringLiteral("Waking\u2026")};
    // No presence and no last sign of life both give an empty age, which falls through to
    // "Offline".
    const QString age = relativeAgeText(presence ? presence->lastSeenAt : std::nullopt, now);
    if (!age.isEmpty())
        return {false, std::nullopt, QStringLiteral("Active ") + age};
    return {false, std::nullopt, QStringLiteral("Offline")};
}

AgentPresence livePresence(const AgentPresence &listed, AgentLiveState state)
{
    AgentPresence live = listed;
    live.isOnline = isPresent(state);
    live.isWaking = state == AgentLiveState::Starting;
    return live;
}

QString shortTimeText(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return {};
    return QLocale::system().toString(date->toLocalTime().time(), QLocale::ShortFormat);
}
