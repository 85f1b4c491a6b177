/*
 * Turns raw usage numbers into what is shown and stored: JSON forms, labelled plan windows with
 * reset texts, provider names and assumed context sizes. A raw window goes through `planWindow`,
 * which draws its label, rounded percent and countdown from the helpers here. `headlineWindow`
 * compares such finished windows, so its tie-break depends on the exact label texts that
 * `planWindowLabel` produces. The moment, locale and zone are passed in, and only
 * `ResetTextFormat::system` asks the platform for them.
 */
#include "usage/usage_readings.h"

#include "agents/adapters/coding_tools.h"
#include "foundation/json_decoding.h"
#include "foundation/locale_dates.h"

#include <algorithm>
#include <cmath>

ResetTextFormat ResetTextFormat::system()
{
    return {QLocale::system(), QTimeZone::systemTimeZone()};
}

namespace UsageReadings {

namespace {

constexpr qint64 secondsPerDay = 86400;
const QString noReset = QStringLiteral("—");

// Shows at most two units and drops the remainder: 93784 seconds give "1d 2h", 3725 give "1h 2m".
// Expects no negative input, which `wholeSeconds` ensures.
QString countdown(qint64 seconds)
{
    const qint64 days = seconds / secondsPerDay;
    const qint64 hours = (seconds % secondsPerDay) / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    if (seconds >= secondsPerDay)
        return QStringLiteral("%1d %2h").arg(days).arg(hours);
    if (seconds >= 3600)
        return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
    if (seconds >= 60)
        return QStringLiteral("%1m").arg(minutes);
    return QStringLiteral("<1m");
}

// Whole seconds toward zero, none below zero; a value no integer holds reads as none.
std::optional<qint64> wholeSeconds(double seconds)
{
    // Must precede the cast, which is undefined for NaN, infinity or a value beyond qint64. The
    // bound also leaves room for the seconds to be counted in milliseconds.
    if (!std::isfinite(seconds) || std::abs(seconds) > 9.0e15)
        return std::nullopt;
    return std::max<qint64>(0, qint64(std::trunc(seconds)));
}

// Lower ranks win a tie in `headlineWindow`. The texts must stay in step with `planWindowLabel`.
int labelRank(const QString &label)
{
    if (label == QStringLiteral("5-hour"))
        return 0;
    return label.startsWith(QStringLiteral("Weekly")) ? 1 : 2;
}

} // namespace

qint64 rounded(double value)
{
    // Logs stay far inside the range; a value outside it (or not a number) must not be cast.
    if (std::isnan(value))
        return 0;
    // The limits lie just inside qint64's range of about 9.22e18, so infinities clamp to a value
    // that can be cast.
    return qint64(std::clamp(std::round(value), -9.0e18, 9.0e18));
}

QJsonObject toJson(const TokenUsage &usage)
{
    return {{QStringLiteral("input"), usage.input},
            {QStringLiteral("output"), usage.output},
            {QStringLiteral("cacheRead"), usage.cacheRead},
            {QStringLiteral("cacheCreate"), usage.cacheCreate}};
}

std::optional<TokenUsage> tokenUsageFromJson(const QJsonValue &value)
{
    // The keys must match those `toJson` writes, or stored usage can no longer be read back.
    Json::ObjectReader reader(value);
    TokenUsage usage;
    usage.input = reader.required<qint64>(QLatin1String("input"));
    usage.output = reader.required<qint64>(QLatin1String("output"));
    usage.cacheRead = reader.required<qint64>(QLatin1String("cacheRead"));
    usage.cacheCreate = reader.required<qint64>(QLatin1String("cacheCreate"));
    return reader.finish(usage);
}

QJsonObject toJson(const PlanWindow &window)
{
    QJsonObject object {{QStringLiteral("label"), window.label},
                        {QStringLiteral("usedPercent"), window.usedPercent},
                        {QStringLiteral("resetsAt"), window.resetsAt}};
    // Left out rather than written as null, matching the optional read in `planWindowFromJson`.
    if (window.resetsIn)
        object.insert(QStringLiteral("resetsIn"), *window.resetsIn);
    return object;
}

std::optional<PlanWindow> planWindowFromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    PlanWindow window;
    window.label = reader.required<QString>(QLatin1String("label"));
    window.usedPercent = reader.required<qint64>(QLatin1String("usedPercent"));
    window.resetsAt = reader.required<QString>(QLatin1String("resetsAt"));
    window.resetsIn = reader.optional<QString>(QLatin1String("resetsIn"));
    return reader.finish(window);
}

QString planWindowLabel(std::optional<qint64> windowMinutes)
{
    if (!windowMinutes)
        return QStringLiteral("Limit");
    const qint64 minutes = *windowMinutes;
    if (minutes < 600)
        return QStringLiteral("5-hour");
    // Tested before whole days, since 10080 minutes would otherwise read "7-day".
    if (minutes >= 9000 && minutes <= 11000)
        return QStringLiteral("Weekly");
    // Days come before hours because whole days also divide by 60: 2880 gives "2-day", not
    // "48-hour".
    if (minutes % 1440 == 0)
        return QString::number(minutes / 1440) + QStringLiteral("-day");
    if (minutes % 60 == 0)
        return QString::number(minutes / 60) + QStringLiteral("-hour");
    return QString::number(minutes) + QStringLiteral("-min");
}

PlanWindow planWindow(const RawPlanWindow &raw, const QDateTime &now, const ResetTextFormat &format)
{
    PlanWindow window {planWindowLabel(raw.windowMinutes), rounded(raw.usedPercent), noReset,
                       std::nullopt};
    const double nowSeconds = double(now.toMSecsSinceEpoch()) / 1000.0;
    std::optional<qint64> seconds;
    // A relative reset wins when both forms are present, and it counts from `now`, not from when
    // the log line was written.
    if (raw.resetsInSeconds) {
        seconds = wholeSeconds(*raw.resetsInSeconds);
    } else if (raw.resetsAtEpoch) {
        // The reported percent belongs to a period that is over, so it is dropped. A reset exactly
        // at `now` counts as passed.
        if (*raw.resetsAtEpoch <= nowSeconds) {
            window.usedPercent = 0;
            return window;
        }
        seconds = wholeSeconds(*raw.resetsAtEpoch - nowSeconds);
    }
    // Without a usable reset the percent still stands, with the dash and no countdown.
    if (!seconds)
        return window;
    const QDateTime resets = now.addSecs(*seconds).toTimeZone(format.zone);
    // The weekday only when the reset is a day or more away.
    // The time in the locale's own 12- or 24-hour style.
    const QString time = LocaleDates::shortTimeFormat(format.locale);
    window.resetsAt = format.locale.toString(
        resets, *seconds >= secondsPerDay ? QStringLiteral("ddd ") + time : time);
    // The weekday above and the day form here switch at the same 86400 seconds, where this reads
    // "1d 0h".
    window.resetsIn = countdown(*seconds);
    return window;
}

std::optional<PlanWindow> headlineWindow(const QList<PlanWindow> &windows)
{
    if (windows.isEmpty())
        return std::nullopt;
    PlanWindow best = windows.first();
    for (qsizetype i = 1; i < windows.size(); ++i) {
        const PlanWindow &candidate = windows.at(i);
        // Percents are already rounded, so 79.6 and 80.4 tie at 80 and the label decides. Both
        // comparisons are strict, which keeps the earlier window on a full tie.
        if (candidate.usedPercent > best.usedPercent
            || (candidate.usedPercent == best.usedPercent
                && labelRank(candidate.label) < labelRank(best.label)))
            best = candidate;
    }
    return best;
}

// The result points at a row of `CodingTools::all()`, which the caller does not own. Only the
// argument is lower-cased, so the rows' kinds must be in lower case to match.
const CodingTool *meteredTool(const std::optional<QString> &kind)
{
    const QString lower = kind.value_or(QString()).toLower();
    for (const CodingTool &tool : CodingTools::all()) {
        if (tool.kind == lower || tool.otherKinds.contains(lower))
            return &tool;
    }
    return nullptr;
}

QString providerName(const std::optional<QString> &kind)
{
    if (const CodingTool *tool = meteredTool(kind))
        return tool->usageProviderName;
    const QString lower = kind.value_or(QString()).toLower();
    if (lower.isEmpty())
        return QStringLiteral("Other");
    // An unmetered "myTool" becomes "Mytool".
    return lower.left(1).toUpper() + lower.mid(1);
}

std::optional<qint64> contextWindowTokens(const std::optional<QString> &kind,
                                          const std::optional<QString> &model)
{
    // The model name is tried against every tool's families before the agent's kind counts, so a
    // known model decides whatever tool runs it.
    const QString m = model.value_or(QString()).toLower();
    for (const CodingTool &tool : CodingTools::all()) {
        for (const ModelContextWindow &family : tool.modelContextWindows) {
            const bool ofFamily
                = std::any_of(family.familyWords.cbegin(), family.familyWords.cend(),
                              [&m](const QString &word) { return m.contains(word); });
            // The first match wins, so a family with a mark must be listed before one with the
            // same words and no mark, which would match first.
            if (ofFamily && (family.mark.isEmpty() || m.contains(family.mark)))
                return family.tokens;
        }
    }
    if (const CodingTool *tool = CodingTools::withKind(kind.value_or(QString()).toLower()))
        return tool->contextWindow;
    return std::nullopt;
}

} // namespace UsageReadings
