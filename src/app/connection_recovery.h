#pragma once

#include "foundation/hook.h"
#include "status/network_health_reading.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

// The fix a person is offered when the workspace list cannot be loaded.
enum class ConnectionFixReason { SignInRequired, RetriesExhausted };

// What the recovery rule decides for the current state.
struct RecoveryDecision
{
    enum class Kind { Nothing, Retry, Fix };
    Kind kind = Kind::Nothing;
    TallowinKit::Milliseconds delay {0}; // for Retry
    ConnectionFixReason reason = ConnectionFixReason::RetriesExhausted; // for Fix

    bool operator==(const RecoveryDecision &) const = default;
};

// Counts workspace loads that failed one after another; decides retries and fixes from it.
struct ConnectionRecoveryRule
{
    qint64 consecutiveFailures = 0;

    // A failed session asks for sign-in; signed in and online, 1 to 4 failures retry after 2, 5,
    // 15 or 60 s and more offer the fix; everything else does nothing.
    RecoveryDecision decide(bool sessionFailed, bool signedIn, bool online) const;
};

// Retries a failed workspace load on a fixed schedule and publishes the fix to offer when that
// does not help or the session failed. It does no networking itself: the start-up bootstrap
// installs the closures. Main thread; one instance, owned by the composition root.
class ConnectionRecoveryController final : public QObject
{
    Q_OBJECT
public:
    struct AuthSnapshot
    {
        bool signedIn = false;
        bool sessionFailed = false;
    };

    // `isOnline`: whether the network is online now.
    ConnectionRecoveryController(TallowinKit::Sleeper &sleeper, Required<bool()> isOnline,
                                 QObject *parent = nullptr);
    ~ConnectionRecoveryController() override;

    // Installed by the shell. Until then nothing is loaded (which counts as loaded), nothing
    // refreshed, the person is signed out and signing in does nothing.
    Hook<QCoro::Task<bool>()> loadWorkspace {[]() -> QCoro::Task<bool> { co_return true; }};
    Hook<QCoro::Task<>()> refreshContext {[]() -> QCoro::Task<> { co_return; }};
    Hook<AuthSnapshot()> authSnapshot {[] { return AuthSnapshot {}; }};
    Hook<QCoro::Task<>()> performSignIn {[]() -> QCoro::Task<> { co_return; }};

    ConnectionRecoveryRule rule;
    const std::optional<ConnectionFixReason> &fixReason() const { return m_fixReason; }
    bool hasPendingRetry() const { return bool(m_retry); }

    // Applies the rule: publishes the fix or schedules the next retry.
    void evaluate();
    // Cancels a pending retry and attempts at once; the count is left alone.
    void retryNow();
    // The network came back: an immediate attempt while loads are failing.
    void networkCameOnline();
    // The dialog's actions: a fresh schedule and an attempt now; a sign-in, then an attempt.
    void tryAgain();
    void signInAndRetry();

Q_SIGNALS:
    void fixReasonChanged();

private:
    void publish(std::optional<ConnectionFixReason> reason);
    void cancelRetry();
    QCoro::Task<> retryAfter(TallowinKit::Milliseconds delay, TallowinKit::CancellationToken token);
    QCoro::Task<> attempt(TallowinKit::CancellationToken token);
    QCoro::Task<> signInThenRetry();

    TallowinKit::Sleeper &m_sleeper;
    Required<bool()> m_isOnline;
    std::optional<ConnectionFixReason> m_fixReason;
    TallowinKit::CancellationToken m_retry;
};

// Makes `recovery`, which reads the network's phase from `health`, attempt at once when the phase
// becomes online and look again at every other change. Both must outlive the link (it ends with
// either).
void followNetworkHealth(ConnectionRecoveryController &recovery, NetworkHealthReading &health);
