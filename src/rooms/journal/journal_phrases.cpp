/*
 * Places dated outputs on the bars of the produced chart, and words counts, names and days as
 * short phrases. JournalShape::build lays out its days oldest first, the order quietStretch relies
 * on when it walks back from the end. The functions work on their arguments alone and keep no
 * state between calls. A phrase with nothing to say comes back as nullopt, or as an empty string
 * from detailLine.
 */
#include "rooms/journal/journal_phrases.h"

#include "agents/live_state/compact_duration.h"

#include <algorithm>
#include <cmath>

JournalShape JournalShape::build(const QList<QDateTime> &dates, JournalWindow window,
                                 const QDateTime &now, const QTimeZone &zone)
{
    const QDate today = now.toTimeZone(zone).date();
    QList<QDate> starts;
    starts.reserve(dates.size());
    for (const QDateTime &date : dates)
        starts.append(date.toTimeZone(zone).date());
    // If `now` cannot be placed in the zone, the shape stays empty: no bars and both totals zero.
    JournalShape shape;
    if (!today.isValid())
        return shape;
    if (window != JournalWindow::All) {
        const int n = window == JournalWindow::Week ? 7 : 30;
        // Today is itself one of the n days, hence 1 - n. For a week with today on the 20th, the
        // bars run from the 14th to the 20th and the previous period from the 7th to the 13th, so
        // the two spans have equal length and never overlap.
        const QDate windowStart = today.addDays(1 - n);
        const QDate previousStart = windowStart.addDays(-n);
        QList<int> counters(n, 0);
        int previous = 0;
        for (const QDate &start : starts) {
            if (!start.isValid())
                continue;
            if (start >= windowStart && start <= today) {
                const qint64 k = windowStart.daysTo(start);
                if (k >= 0 && k < n)
                    ++counters[k];
            } else if (start < windowStart && start >= previousStart) {
                ++previous;
            }
        }
        // Days without outputs still get a bar with zero, so the chart has exactly n entries and
        // quietStretch can find the gaps.
        for (int j = 0; j < n; ++j) {
            const QDate date = windowStart.addDays(j);
            shape.days.append({date, counters.at(j), date == today});
        }
        for (const int count : counters)
            shape.total += count;
        shape.previousTotal = previous;
        return shape;
    }
    QDate earliest = today;
    bool any = false;
    for (const QDate &start : starts) {
        if (start.isValid() && (!any || start < earliest)) {
            earliest = start;
            any = true;
        }
    }
    // With no valid dates `earliest` is still today, and with future dates alone the distance is
    // negative. Both give a span of 0 and one-day buckets.
    const qint64 span = std::max<qint64>(earliest.daysTo(today), 0);
    // Rounding up makes 30 buckets reach back at least to the earliest date. If that was 45 days
    // ago, 46 days / 30 rounds up to 2 days a bucket, and the chart starts 59 days ago. The last
    // bucket then ends exactly today.
    const int bucketDays = std::max(1, int(std::ceil(double(span + 1) / 30.0)));
    const QDate start = today.addDays(1 - 30 * qint64(bucketDays));
    QList<int> counters(30, 0);
    for (const QDate &day : starts) {
        if (!day.isValid())
            continue;
        const qint64 k = start.daysTo(day);
        // Integer division picks the bucket: with 2-day buckets, day 14 from the start lands in
        // bucket 7. The cap at 29 keeps a date after today from indexing past the list.
        if (k >= 0)
            ++counters[int(std::min<qint64>(k / bucketDays, 29))];
    }
    for (int i = 0; i < 30; ++i)
        shape.days.append({start.addDays(qint64(i) * bucketDays), counters.at(i), i == 29});
    for (const int count : counters)
        shape.total += count;
    shape.previousTotal = shape.total;
    return shape;
}

QString JournalRightNowEntry::detailLine() const
{
    // A room name takes precedence over "elsewhere" when an entry has both. With neither a place
    // nor an elapsed time the join gives an empty string.
    QStringList parts;
    if (roomName)
        parts.append(QStringLiteral("in ") + *roomName);
    else if (elsewhere)
        parts.append(QStringLiteral("elsewhere"));
    if (elapsed)
        parts.append(compactDuration(*elapsed));
    return parts.join(QStringLiteral(" · "));
}

namespace JournalPhrases {

std::optional<std::pair<QString, QString>> periodComparison(int total, int previousTotal,
                                                            JournalWindow window)
{
    if (window == JournalWindow::All || (total == 0 && previousTotal == 0))
        return std::nullopt;
    const int d = total - previousTotal;
    const QString period = window == JournalWindow::Week ? QStringLiteral("previous 7 days")
                                                         : QStringLiteral("previous 30 days");
    // The second half of the pair carries the leading space, so the two halves can be set side by
    // side without adding one.
    if (d == 0)
        return std::pair {QStringLiteral("same as"), QLatin1Char(' ') + period};
    // QString::number writes the minus itself, so just the plus is added by hand: 5 against 2
    // gives "+3 produced", 2 against 5 gives "-3 produced".
    const QString delta = (d > 0 ? QStringLiteral("+") : QString()) + QString::number(d)
        + QStringLiteral(" produced");
    return std::pair {delta, QStringLiteral(" vs ") + period};
}

std::optional<QString> quietLine(int produced, int cardsMoved)
{
    if (produced != 0 || cardsMoved < 1)
        return std::nullopt;
    return QStringLiteral("quiet, but not stopped — ") + QString::number(cardsMoved)
        + (cardsMoved == 1 ? QStringLiteral(" card") : QStringLiteral(" cards"))
        + QStringLiteral(" moved");
}

std::optional<QString> idleLine(const QStringList &names)
{
    QStringList sorted = names;
    // Plain code-unit order: upper case before lower case.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    switch (sorted.size()) {
    case 0:
        return std::nullopt;
    case 1:
        return sorted.first() + QStringLiteral(" is idle");
    case 2:
        return sorted.at(0) + QStringLiteral(" and ") + sorted.at(1) + QStringLiteral(" are idle");
    default:
        break;
    }
    // The last name comes off before the join, so that "and" stands before it in place of a comma.
    const QString last = sorted.takeLast();
    return sorted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last
        + QStringLiteral(" are idle");
}

std::optional<QString> quietStretch(const QList<JournalShape::Day> &days, const QLocale &locale)
{
    QList<JournalShape::Day> past;
    for (const JournalShape::Day &day : days) {
        if (!day.isToday)
            past.append(day);
    }
    if (past.isEmpty() || past.last().produced != 0)
        return std::nullopt;
    qsizetype first = past.size() - 1;
    // Walks back from the newest past day while the day before it is also empty. With Mon 2, Tue
    // 0, Wed 0 and today Thu, `first` stops at Tue and the result is "Tue–Wed".
    while (first > 0 && past.at(first - 1).produced == 0)
        --first;
    const QString from = locale.toString(past.at(first).date, QStringLiteral("ddd"));
    const QString to = locale.toString(past.last().date, QStringLiteral("ddd"));
    return from == to ? from : from + QChar(0x2013) + to;
}

} // namespace JournalPhrases
