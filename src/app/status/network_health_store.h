#pragma once

#include "app/network_path_debouncer.h"
#include "network_health_reading.h"

#include <QtGlobal>

#include <array>

// The state behind the published phase: the phase, whether the last path verdict left the path
// usable, and how many delivery polls failed in a row.
struct NetworkHealthRule
{
    using Phase = NetworkPhase;

    Phase phase = Phase::Online;
    bool pathSatisfied = true;
    qint64 consecutivePollFailures = 0;

    bool operator==(const NetworkHealthRule &) const = default;

    // A verdict of the path debouncer; `None` changes nothing.
    void applyPathVerdict(NetworkPathDebouncer::Verdict verdict);
    // One delivery poll: a success is online at once; the third failure in a row or later is
    // offline, but only while the path itself is usable.
    void recordPoll(bool succeeded);
};

// What the shell does when the path returns after a published outage, in this order.
enum class NetworkRestoreAction {
    PokeDelivery,
    KickWakeSocket,
    SyncPresenceNow,
    RefreshRoster,
    CorrelatePlatformStatus
};
inline constexpr std::array<NetworkRestoreAction, 5> allNetworkRestoreActions {
    NetworkRestoreAction::PokeDelivery, NetworkRestoreAction::KickWakeSocket,
    NetworkRestoreAction::SyncPresenceNow, NetworkRestoreAction::RefreshRoster,
    NetworkRestoreAction::CorrelatePlatformStatus};

// The one judgement of whether the workspace can be reached, fed by the path verdicts and the
// delivery loop's polls. It publishes only changes of phase. The composition root makes one for
// the whole run; sign-out and workspace changes leave it alone. Main thread.
class NetworkHealthStore final : public NetworkHealthReading
{
    Q_OBJECT
public:
    using NetworkHealthReading::NetworkHealthReading;

    NetworkPhase phase() const override { return m_phase; }
    const NetworkHealthRule &rule() const { return m_rule; }

    void applyPathVerdict(NetworkPathDebouncer::Verdict verdict);
    void recordPoll(bool succeeded);

private:
    void publish();

    NetworkHealthRule m_rule;
    NetworkPhase m_phase = NetworkPhase::Online;
};
