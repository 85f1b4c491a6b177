/*
 * Works out how long a request can still be answered, words that for the user, and sorts failed
 * decisions. state() turns the expiry text into a State, which isUrgent() and label() read without
 * looking at the clock again, so a State has to be rebuilt as time passes. outcome() stands apart
 * and looks only at an APIError.
 */
#include "approvals.h"

#include "iso8601_date_parser.h"

#include <cmath>
#include <limits>

namespace TallowinKit {

namespace ApprovalDeadline {

State state(const std::optional<QString> &expiresAt, const QDateTime &now)
{
    const auto expiry = ISO8601DateParser::parse(expiresAt);
    if (!expiry)
        return State::none();
    const Seconds remaining = std::chrono::milliseconds(now.msecsTo(*expiry));
    // Exactly zero left already counts as lapsed, so a State built here as Pending holds a
    // positive time.
    return remaining <= Seconds(0) ? State::lapsed() : State::pending(remaining);
}

bool isUrgent(const State &state)
{
    switch (state.kind) {
    case State::Kind::Pending:
        return state.remaining <= urgentWithin;
    case State::Kind::Lapsed:
        return true;
    case State::Kind::None:
        break;
    }
    return false;
}

QString label(const State &state)
{
    switch (state.kind) {
    case State::Kind::None:
        break;
    case State::Kind::Lapsed:
        return QStringLiteral("Denied \u2014 nobody answered in time");
    case State::Kind::Pending:
        return QStringLiteral("Denied in ") + shortDuration(state.remaining.count())
            + QStringLiteral(" if nobody answers");
    }
    return QStringLiteral("Waiting on you");
}

QString shortDuration(double seconds)
{
    // Not a number or out of range reads as nothing left rather than stopping the program.
    if (!std::isfinite(seconds) && seconds > 0)
        seconds = double(std::numeric_limits<qint64>::max());
    // Only NaN and minus infinity are still non-finite here; plus infinity was replaced above.
    if (!std::isfinite(seconds))
        return QStringLiteral("0s");
    const double floored = std::floor(seconds);
    if (floored < 0)
        return QStringLiteral("0s");
    // Keeps the cast below inside the 64-bit range, which ends near 9.22e18.
    if (floored >= 9.2e18)
        return QString::number(qint64(9.2e18) / 60) + u'm';
    const qint64 whole = qint64(floored);
    if (whole < 60)
        return QString::number(whole) + u's';
    // Minutes are cut, not rounded: 119.9 floors to 119 and gives "1m".
    return QString::number(whole / 60) + u'm';
}

} // namespace ApprovalDeadline

namespace ApprovalRace {

ApprovalRaceOutcome outcome(const APIError &error)
{
    // The code counts only on a Server error: "expired" on a Forbidden one stays a real failure.
    if (error.errorCase() != APIError::Case::Server)
        return ApprovalRaceOutcome::RealFailure;
    if (error.code() == QLatin1String("already_decided"))
        return ApprovalRaceOutcome::AlreadyDecided;
    if (error.code() == QLatin1String("expired"))
        return ApprovalRaceOutcome::Expired;
    return ApprovalRaceOutcome::RealFailure;
}

} // namespace ApprovalRace

} // namespace TallowinKit
