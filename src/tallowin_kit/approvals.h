#pragma once

#include "api_error.h"

#include <QDateTime>

#include <chrono>
#include <optional>

namespace TallowinKit {

// A permission request's answer deadline, read against now.
namespace ApprovalDeadline {

using Seconds = std::chrono::duration<double>;

inline constexpr Seconds urgentWithin = std::chrono::seconds(120);

struct State
{
    enum class Kind { Pending, Lapsed, None };
    Kind kind = Kind::None;
    Seconds remaining {0}; // Pending only

    static State pending(Seconds remaining) { return {Kind::Pending, remaining}; }
    static State lapsed() { return {Kind::Lapsed, Seconds(0)}; }
    static State none() { return {}; }
    friend bool operator==(const State &, const State &) = default;
};

State state(const std::optional<QString> &expiresAt, const QDateTime &now);
bool isUrgent(const State &state);
QString label(const State &state);
// "45s", "2m", "120m".
QString shortDuration(double seconds);

} // namespace ApprovalDeadline

enum class ApprovalRaceOutcome { AlreadyDecided, Expired, RealFailure };

// Tells a decision that lost a race (decided elsewhere, or expired) from a real failure.
namespace ApprovalRace {
ApprovalRaceOutcome outcome(const APIError &error);
} // namespace ApprovalRace

} // namespace TallowinKit
