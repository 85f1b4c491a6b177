/*
 * Turns the outcome of each workspace load into a delayed retry, an offered fix or nothing.
 * evaluate() asks the rule and may start retryAfter(), which leads to attempt(); attempt() updates
 * the failure count and calls evaluate() again, closing the loop. m_retry is the token of the
 * current wait or attempt, and replacing it makes the result of an older one void.
 */
#include "connection_recovery.h"

#include <QPointer>

#include <array>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

using namespace std::chrono_literals;

// The order of the tests matters: a failed session asks for sign-in even while offline, and the
// count is looked at only when a load could succeed.
RecoveryDecision ConnectionRecoveryRule::decide(bool sessionFailed, bool signedIn,
                                                bool online) const
{
    if (sessionFailed)
        return {RecoveryDecision::Kind::Fix, {}, ConnectionFixReason::SignInRequired};
    if (!signedIn || !online || consecutiveFailures <= 0)
        return {};
    static constexpr std::array<TallowinKit::Milliseconds, 4> delays {2s, 5s, 15s, 60s};
    if (consecutiveFailures > qint64(delays.size()))
        return {RecoveryDecision::Kind::Fix, {}, ConnectionFixReason::RetriesExhausted};
    // The first failure uses index 0: three failures give index 2 and a delay of 15 s, and a fifth
    // has already returned above.
    return {RecoveryDecision::Kind::Retry, delays.at(std::size_t(consecutiveFailures - 1))};
}

ConnectionRecoveryController::ConnectionRecoveryController(TallowinKit::Sleeper &sleeper,
                                                           Required<bool()> isOnline,
                                                           QObject *parent)
    : QObject(parent)
    , m_sleeper(sleeper)
    , m_isOnline(std::move(isOnline))
{ }

ConnectionRecoveryController::~ConnectionRecoveryController()
{
    cancelRetry();
}

void ConnectionRecoveryController::evaluate()
{
    const AuthSnapshot auth = authSnapshot();
    const bool online = m_isOnline();
    const RecoveryDecision decision = rule.decide(auth.sessionFailed, auth.signedIn, online);
    // Done for every decision, so at most one retry is pending and none remains beside a published
    // fix.
    cancelRetry();
    switch (decision.kind) {
    case RecoveryDecision::Kind::Fix:
        publish(decision.reason);
        return;
    case RecoveryDecision::Kind::Nothing:
        publish(std::nullopt);
        return;
    case RecoveryDecision::Kind::Retry:
        // Withdraws a fix offered earlier, since retrying has started again.
        publish(std::nullopt);
        m_retry = TallowinKit::Cancellation::create();
        retryAfter(decision.delay, m_retry);
        return;
    }
}

void ConnectionRecoveryController::retryNow()
{
    cancelRetry();
    m_retry = TallowinKit::Cancellation::create();
    attempt(m_retry);
}

// Without failures there is nothing to repeat. Otherwise the attempt replaces a pending wait,
// which could last up to 60 s.
void ConnectionRecoveryController::networkCameOnline()
{
    if (rule.consecutiveFailures > 0)
        retryNow();
}

void ConnectionRecoveryController::tryAgain()
{
    // If the attempt fails again, the count becomes 1 and the next retry follows after 2 s.
    rule.consecutiveFailures = 0;
    retryNow();
}

void ConnectionRecoveryController::signInAndRetry()
{
    cancelRetry();
    signInThenRetry();
}

void ConnectionRecoveryController::publish(std::optional<ConnectionFixReason> reason)
{
    if (m_fixReason == reason)
        return;
    m_fixReason = reason;
    Q_EMIT fixReasonChanged();
}

void ConnectionRecoveryController::cancelRetry()
{
    if (m_retry)
        m_retry->cancel();
    m_retry.reset();
}

QCoro::Task<> ConnectionRecoveryController::retryAfter(TallowinKit::Milliseconds delay,
                                                       TallowinKit::CancellationToken token)
{
    QPointer<ConnectionRecoveryController> self = this;
    co_await m_sleeper.sleep(delay, token);
    if (!self || token->isCancelled())
        co_return;
    // Passes on the same token, so cancelRetry() voids the attempt as well as the wait.
    co_await attempt(token);
}

QCoro::Task<> ConnectionRecoveryController::attempt(TallowinKit::CancellationToken token)
{
    QPointer<ConnectionRecoveryController> self = this;
    // A local copy keeps the callable alive while its coroutine is suspended, even if the hook is
    // replaced or the controller destroyed.
    const auto load = loadWorkspace;
    const bool loaded = co_await load();
    if (!self || token->isCancelled())
        co_return;
    if (loaded) {
        const auto refresh = refreshContext;
        co_await refresh();
        if (!self || token->isCancelled())
            co_return;
        // Reached only after the refresh, so an attempt cancelled during it leaves the count as it
        // was.
        rule.consecutiveFailures = 0;
    } else {
        rule.consecutiveFailures += 1;
    }
    // A superseded attempt never counts: evaluate() cancels this token before a new one.
    evaluate();
}

QCoro::Task<> ConnectionRecoveryController::signInThenRetry()
{
    QPointer<ConnectionRecoveryController> self = this;
    const auto signIn = performSignIn;
    co_await signIn();
    // The sign-in reports no result, so the attempt follows however it ended.
    if (self)
        self->retryNow();
}

// When the network drops for a signed-in session that has not failed, evaluate() decides on
// Nothing, which cancels the pending retry and withdraws the fix. The failure count stays, so the
// return online triggers an attempt.
void followNetworkHealth(ConnectionRecoveryController &recovery, NetworkHealthReading &health)
{
    QObject::connect(&health, &NetworkHealthReading::phaseChanged, &recovery,
                     [&recovery](NetworkPhase phase) {
                         if (phase == NetworkPhase::Online)
                             recovery.networkCameOnline();
                         else
                             recovery.evaluate();
                     });
}
