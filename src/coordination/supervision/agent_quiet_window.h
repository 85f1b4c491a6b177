#pragma once

#include "agents/live_state/declared_horizon.h"
#include "tallowin_kit/json_value.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>
#include <variant>

// How long an agent said it would be busy ("check_back_min" on a post it publishes) and the
// quiet it is granted for it: a horizon after which it is asked for a fresh estimate, and a
// bounded window in which it is neither prodded nor chased. Pure rules and texts.
namespace AgentQuietWindow {

using Seconds = std::chrono::duration<double>;

inline constexpr Seconds shortestWindow {180};
inline constexpr Seconds quietBudget {1800};
inline constexpr double largestEstimate = 100000; // minutes; this and above are ignored

struct Grant
{
    QDateTime until;
    Seconds seconds {0};

    bool operator==(const Grant &) const = default;
};

struct Quiet
{
    QDateTime until;
    bool operator==(const Quiet &) const = default;
};
struct Overdue
{
    Seconds declaredSeconds {0};
    QDateTime since;
    bool operator==(const Overdue &) const = default;
};
struct NoWindow
{
    bool operator==(const NoWindow &) const = default;
};
using State = std::variant<Quiet, Overdue, NoWindow>;

// A stamp in whole minutes: a number, or a string that reads whole as one once spaces and
// tabs are trimmed; counted only above 0, finite and below 100000, rounded halves away from
// zero (so 0.4 gives 0).
std::optional<int> checkBackMinutes(const std::optional<TallowinKit::JSONValue> &value);
// The window for a stamp with `spent` of the budget used; none below 180 s asked or left.
std::optional<Grant> grant(std::optional<int> minutes, const QDateTime &now, Seconds spent);
// The coordinator's estimate for an agent; none when it cannot apply or the agent's own
// horizon still runs.
std::optional<DeclaredHorizon> coordinatorEstimate(const std::optional<DeclaredHorizon> &existing,
                                                   std::optional<int> minutes,
                                                   const std::optional<QString> &scope,
                                                   const QString &estimatedBy,
                                                   const QDateTime &now);
State state(const std::optional<Grant> &grant, const QDateTime &at);
// "overdue by <N>m on its own ~<M>m estimate", only for an overdue window.
std::optional<QString> overdueText(const State &state, const QDateTime &now);

} // namespace AgentQuietWindow
