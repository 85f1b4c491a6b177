#pragma once

#include "agents/ports/agent_usage.h"
#include "foundation/settings/plan_limit_refresh_interval.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <optional>

// The usage meter's values beyond those the panes share, and the pure rules over them: the
// JSON forms, plan windows from the numbers a log reports, the headline window of a provider,
// provider names and assumed context windows. No state; any thread.

// One plan window as a log states it, in numbers.
struct RawPlanWindow
{
    double usedPercent = 0; // as reported, not clamped
    std::optional<qint64> windowMinutes;
    std::optional<double> resetsAtEpoch; // seconds since 1970, UTC
    std::optional<double> resetsInSeconds;

    bool operator==(const RawPlanWindow &) const = default;
};

// Where reset moments are printed: the person's locale and time zone, injected so tests read
// fixed texts.
struct ResetTextFormat
{
    QLocale locale;
    QTimeZone zone;
    static ResetTextFormat system();
};

struct CodingTool;

namespace UsageReadings {

// Rounded to the nearest integer, halves away from zero (12.5 gives 13, -12.5 gives -13).
qint64 rounded(double value);

// {"input", "output", "cacheRead", "cacheCreate"}, all integers and all required.
QJsonObject toJson(const TokenUsage &usage);
std::optional<TokenUsage> tokenUsageFromJson(const QJsonValue &value);
// {"label", "usedPercent", "resetsAt", "resetsIn"}; "resetsIn" only when present.
QJsonObject toJson(const PlanWindow &window);
std::optional<PlanWindow> planWindowFromJson(const QJsonValue &value);

// "Limit" without a length, "5-hour" below 600 minutes, "Weekly" from 9,000 to 11,000, then
// whole days ("14-day"), whole hours ("12-hour") or minutes ("750-min").
QString planWindowLabel(std::optional<qint64> windowMinutes);
// The display window of a raw one at `now`: its percent rounded (not clamped) and its reset
// moment and countdown; a window whose reset moment has passed reads 0 % and "—".
PlanWindow planWindow(const RawPlanWindow &raw, const QDateTime &now,
                      const ResetTextFormat &format);
// The most used window; among equally used ones the 5-hour one, then weekly ones, then the
// earlier. None for no windows.
std::optional<PlanWindow> headlineWindow(const QList<PlanWindow> &windows);

// The coding tool whose usage an agent of the kind is metered as, in any letter case: the row of
// that kind or of one of its `otherKinds`; none for any other kind.
const CodingTool *meteredTool(const std::optional<QString> &kind);
// The metered tool's `usageProviderName` ("OpenAI Codex"), "Other" for no kind, else the kind in
// lower case with its first letter upper-cased.
QString providerName(const std::optional<QString> &kind);

// The context window a model is assumed to have: that of the first family of the tools' rows its
// name is of, else the `contextWindow` of the row of exactly the agent's kind, lower-cased.
std::optional<qint64> contextWindowTokens(const std::optional<QString> &kind,
                                          const std::optional<QString> &model);

} // namespace UsageReadings

// The meter's table of assumed context windows, as the panes' output readers and the stat card
// read it.
class UsageContextWindows final : public ContextWindowTable
{
public:
    std::optional<qint64> contextWindowTokens(const QString &kind,
                                              const std::optional<QString> &model) const override
    {
        return UsageReadings::contextWindowTokens(kind, model);
    }
};
