#pragma once

#include "conversation_message.h"

#include "agents/live_state/agent_live_state.h"

#include <QCalendar>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>

// Feed days are counted in one Gregorian calendar fixed to UTC, so a day divider and the rows it
// heads agree wherever the person is.
struct FeedCalendar
{
    QCalendar calendar;
    QTimeZone zone;

    QDate day(const QDateTime &moment) const { return moment.toTimeZone(zone).date(); }
};
const FeedCalendar &feedCalendar();

// "yyyy-MM-dd" of the date's feed day; empty without a date.
QString feedDayKey(const std::optional<QDateTime> &date);

// "Today", "Yesterday", or the month's short English name and the day ("Mar 4"), with ", " and
// the year when it is not the year of `now`; empty without a date.
QString dayDividerLabel(const std::optional<QDateTime> &date, const QDateTime &now);

// The short age of a feed row: "just now" under 45 s (and in the future), then "<n>m ago",
// "<n>h ago", "<n>d ago"; empty without a date. The agent setup's longer "5 minutes ago" is
// `AgentClientText::relativeAgeText`, a different text.
QString relativeAgeText(const std::optional<QDateTime> &date, const QDateTime &now);

// sRGB components from 0 to 1.
using FeedRgb = std::array<double, 3>;
// The one green of "online", shared with the participants' online dot.
constexpr FeedRgb presenceOnlineColor {0.13, 0.77, 0.37};

// The presence caption under an agent's name.
struct PresenceLine
{
    bool isOnline = false;
    // None means the palette's tertiary text colour.
    std::optional<FeedRgb> color;
    QString text;

    bool operator==(const PresenceLine &) const = default;
};
// "Online" (green), "Waking…" while its CLI starts, "Active " and the age, or "Offline".
PresenceLine presenceLine(const std::optional<AgentPresence> &presence, const QDateTime &now);
// The presence the server lists, read by the agent's one state as its participant row reads
// it: online only while present, waking while its CLI starts; the last sign of life stays the
// server's.
AgentPresence livePresence(const AgentPresence &listed, AgentLiveState state);

// The time of day in the person's locale and time zone (short format); empty without a date.
QString shortTimeText(const std::optional<QDateTime> &date);

// The trimmed text when it is "#" and exactly 3 or 6 hexadecimal digits.
std::optional<QString> normalizedHexColor(const std::optional<QString> &text);
// The colour of a valid "#" text; three digits are widened ("#FA0" is "#FFAA00") rather than
// read as one number.
std::optional<FeedRgb> hexColorComponents(const std::optional<QString> &text);
