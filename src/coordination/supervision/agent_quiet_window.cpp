/*
 * Turns an agent's "check back in N minutes" into a limited quiet window and reports when that
 * window has run out. A raw value is parsed into whole minutes, granted against the remaining
 * quiet budget, then judged against a given time as no window, quiet or overdue. The functions
 * keep no state and take the current time as an argument.
 */
#include "coordination/supervision/agent_quiet_window.h"

#include <cmath>

namespace AgentQuietWindow {

namespace {

using TallowinKit::JSONValue;

// Line breaks are not counted as blanks, so "12\n" keeps its break after trimming and is refused
// by stampNumber, while " 12\t" is read as 12.
bool isStampBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedStamp(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isStampBlank(text.at(begin)))
        ++begin;
    while (end > begin && isStampBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<double> stampNumber(const JSONValue &value)
{
    if (value.kind() == JSONValue::Kind::Number)
        return value.doubleValue();
    if (value.kind() != JSONValue::Kind::String)
        return std::nullopt;
    const QString text = trimmedStamp(value.stringValue().value_or(QString()));
    // The number must be the whole text: the parser below would skip other white space.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

QDateTime after(const QDateTime &from, Seconds seconds)
{
    return from.addMSecs(std::llround(seconds.count() * 1000));
}

Seconds between(const QDateTime &from, const QDateTime &to)
{
    return Seconds(double(from.msecsTo(to)) / 1000);
}

} // namespace

std::optional<int> checkBackMinutes(const std::optional<JSONValue> &value)
{
    if (!value)
        return std::nullopt;
    const std::optional<double> number = stampNumber(*value);
    // Text such as "nan" or "inf" can parse as a number, so finiteness is tested before the range.
    // The upper bound comes before the cast to int. A value like 0.4 passes and rounds to 0, which
    // grant and coordinatorEstimate both refuse.
    if (!number || !std::isfinite(*number) || *number <= 0 || *number >= largestEstimate)
        return std::nullopt;
    return int(std::round(*number));
}

std::optional<Grant> grant(std::optional<int> minutes, const QDateTime &now, Seconds spent)
{
    if (!minutes || *minutes <= 0)
        return std::nullopt;
    const Seconds requested(double(*minutes) * 60);
    if (requested < shortestWindow)
        return std::nullopt;
    // A negative spent time counts as zero, so it can't enlarge the budget. As both the request
    // and the remainder have reached the shortest window, the smaller of them has too.
    const Seconds remaining = quietBudget - std::max(spent, Seconds(0));
    if (remaining < shortestWindow)
        return std::nullopt;
    const Seconds seconds = std::min(remaining, requested);
    return Grant {after(now, seconds), seconds};
}

std::optional<DeclaredHorizon> coordinatorEstimate(const std::optional<DeclaredHorizon> &existing,
                                                   std::optional<int> minutes,
                                                   const std::optional<QString> &scope,
                                                   const QString &estimatedBy, const QDateTime &now)
{
    if (!minutes || *minutes < 1 || estimatedBy.isEmpty())
        return std::nullopt;
    // A horizon with no estimatedBy that is still running wins over the coordinator's guess. Once
    // it has expired, or if it was an estimate itself, it may be replaced.
    if (existing && !existing->estimatedBy && existing->deadline() > now)
        return std::nullopt;
    return DeclaredHorizon {*minutes, now, scope, estimatedBy, std::nullopt};
}

State state(const std::optional<Grant> &grant, const QDateTime &at)
{
    if (!grant)
        return NoWindow {};
    if (at < grant->until)
        return Quiet {grant->until};
    return Overdue {grant->seconds, grant->until};
}

std::optional<QString> overdueText(const State &state, const QDateTime &now)
{
    const Overdue *overdue = std::get_if<Overdue>(&state);
    if (!overdue)
        return std::nullopt;
    // Lateness is rounded down and the estimate to the nearest minute, both at least 1. A 600
    // second grant that ended 150 seconds ago reads "overdue by 2m on its own ~10m estimate".
    const qint64 late
        = std::max<qint64>(1, qint64(std::floor(between(overdue->since, now) / Seconds(60))));
    const qint64 declared
        = std::max<qint64>(1, std::llround(overdue->declaredSeconds / Seconds(60)));
    return QStringLiteral("overdue by %1m on its own ~%2m estimate").arg(late).arg(declared);
}

} // namespace AgentQuietWindow
