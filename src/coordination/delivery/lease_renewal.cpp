/*
 * Keeps one workspace's leases alive by running LeaseGuard::scan from a repeating coroutine, and
 * claims a single card back on request. start sets up the service, workspace and cancellation
 * token and then launches loop, which calls tick; stop cancels the token and bumps the generation,
 * so a suspended pass finds itself stale when it resumes. The two paths share m_lastRenewedAt:
 * tick passes it to the scan and adds the renewed cards, and reclaim stamps the card it won. The
 * coroutines can outlive the object, so they test a QPointer after awaiting before they touch
 * members.
 */
#include "lease_renewal.h"

#include "agents/agent_working_state.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/board/coordination_service.h"
#include "tallowin_kit/clock.h"

#include <QPointer>

#include <algorithm>

LeaseRenewal::LeaseRenewal(const TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                           DispatchTelemetrySink &telemetry, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_telemetry(telemetry)
{ }

LeaseRenewal::~LeaseRenewal()
{
    stop();
}

void LeaseRenewal::start(APIClient &api, QString workspaceID)
{
    start(std::make_shared<CoordinationService>(api), std::move(workspaceID));
}

void LeaseRenewal::start(std::shared_ptr<CoordinationServicing> service, QString workspaceID)
{
    // Must come before m_loop is replaced: the earlier loop ends only through its own token, and
    // without this two loops would run side by side.
    stop();
    m_service = std::move(service);
    m_workspaceID = std::move(workspaceID);
    m_generation.bump();
    m_loop = TallowinKit::Cancellation::create();
    // Started last because the loop runs its first pass at once, and tick returns early without a
    // service and a workspace.
    loop(m_loop);
}

void LeaseRenewal::stop()
{
    m_generation.bump();
    if (m_loop) {
        m_loop->cancel();
        m_loop.reset();
    }
    m_service.reset();
    m_workspaceID.reset();
    // The next run therefore begins with no recorded times, and its first pass can heartbeat each
    // card whose owner is working.
    m_lastRenewedAt.clear();
}

// Holds its own copy of the token, so it still sees the cancellation after stop has reset m_loop.
QCoro::Task<> LeaseRenewal::loop(TallowinKit::CancellationToken cancellation)
{
    QPointer<LeaseRenewal> self(this);
    // Taken as locals because the loop still reads the clock after an await during which the
    // object may have been destroyed. Both must outlive the loop.
    const TallowinKit::Clock &clock = m_clock;
    TallowinKit::Sleeper &sleeper = m_sleeper;
    while (!cancellation->isCancelled()) {
        const TallowinKit::Milliseconds started = clock.monotonicNow();
        if (self)
            co_await self->tick(clock.now());
        if (cancellation->isCancelled())
            co_return;
        const TallowinKit::Milliseconds elapsed = clock.monotonicNow() - started;
        // A pass of 10 s is followed by a pause of 80 s. One of 88 s would leave 2 s and one of
        // 120 s a negative pause; both are raised to 5 s.
        const TallowinKit::Milliseconds pause = std::max<TallowinKit::Milliseconds>(
            LeaseGuard::renewalSpacing - elapsed, minimumPause);
        co_await sleeper.sleep(pause, cancellation);
    }
}

QCoro::Task<> LeaseRenewal::tick(QDateTime now)
{
    if (!m_service || !m_workspaceID)
        co_return;
    QPointer<LeaseRenewal> self(this);
    const quint64 generation = m_generation.read();
    // ScanInputs holds the service by reference only; this copy keeps it alive if stop drops the
    // member during the scan.
    const std::shared_ptr<CoordinationServicing> service = m_service;
    const TallowinKit::CancellationToken cancellation = m_loop;
    const AgentWorkingState *working = m_working;
    LeaseGuard::ScanInputs inputs {*service,
                                   *m_workspaceID,
                                   now,
                                   m_lastRenewedAt,
                                   [self, generation, cancellation] {
                                       return self && !TallowinKit::isCancelled(cancellation)
                                           && self->m_generation.read() == generation;
                                   },
                                   [self, working](const QString &agentId, const QDateTime &at) {
                                       // If setWorkingState swaps the registry during the pass,
                                       // the captured pointer is no longer followed and the
                                       // remaining owners count as not working.
                                       return self && working && self->m_working == working
                                           && working->isWorking(agentId, at);
                                   },
                                   m_sleeper,
                                   [self](const QString &line) {
                                       if (self)
                                           self->diag(line);
                                   },
                                   cancellation};
    const LeaseGuard::ScanResult result = co_await LeaseGuard::scan(std::move(inputs));
    // stop has cleared the times and a new run may serve another workspace, so a stale pass must
    // not write its ids here.
    if (!self || self->m_generation.read() != generation)
        co_return;
    // Stamped with the start of the pass, not the moment of the heartbeat. A card renewed 3 s into
    // a pass would otherwise be 87 s old at the next one and be skipped.
    for (const QString &taskID : result.renewed)
        m_lastRenewedAt.insert(taskID, now);
    if (result.aborted)
        diag(QStringLiteral("[lease] scan aborted (stopped mid-scan) — renewed %1")
                 .arg(result.renewed.size()));
    else if (!result.complete)
        diag(QStringLiteral("[lease] scan incomplete — renewed %1 of %2 seen; retrying next tick")
                 .arg(result.renewed.size())
                 .arg(result.seen));
    // Past 90 s an entry no longer holds a heartbeat back, so dropping it at 180 s changes no
    // decision and keeps the map small.
    const qint64 forget = std::chrono::milliseconds(forgetAfter).count();
    m_lastRenewedAt.removeIf(
        [&](const auto &entry) { return entry.value().msecsTo(now) >= forget; });
}

QCoro::Task<LeaseRenewal::ReclaimOutcome> LeaseRenewal::reclaim(QString taskID, QString ownerID)
{
    if (!m_service || !m_workspaceID)
        co_return ReclaimOutcome::Failed;
    QPointer<LeaseRenewal> self(this);
    // Copied because stop may clear both members while the claim is awaited.
    const std::shared_ptr<CoordinationServicing> service = m_service;
    const QString workspaceID = *m_workspaceID;
    const TaskResult claimed
        = co_await service->claimTask(workspaceID, taskID, ownerID, std::nullopt);
    if (claimed) {
        // Best effort: a card that stays claimed is still the owner's.
        co_await service->startTask(workspaceID, taskID, ownerID);
        // The claim went through on the server, so the outcome holds even when there is no object
        // left to record it.
        if (!self)
            co_return ReclaimOutcome::Reclaimed;
        // Counts as a renewal: a pass 30 s later skips this card.
        m_lastRenewedAt.insert(taskID, m_clock.now());
        diag(QStringLiteral("[lease] reclaim answered — ") + taskID
             + QStringLiteral(" re-claimed for ") + ownerID
             + QStringLiteral(", still observed working"));
        co_return ReclaimOutcome::Reclaimed;
    }
    const APIError &error = claimed.error();
    // Any other error kind or code ends as Failed.
    const bool elsewhere = error.kind() == APIError::Kind::Server
        && error.code() == QLatin1String("task_already_claimed");
    if (self) {
        if (elsewhere)
            diag(QStringLiteral("[lease] re-claim of ") + taskID + QStringLiteral(" for ") + ownerID
                 + QStringLiteral(" skipped — already claimed elsewhere"));
        else
            diag(QStringLiteral("[lease] re-claim of ") + taskID + QStringLiteral(" for ") + ownerID
                 + QStringLiteral(" failed — ") + error.errorDescription()
                 + QStringLiteral("; escalating"));
    }
    co_return elsewhere ? ReclaimOutcome::ClaimedElsewhere : ReclaimOutcome::Failed;
}

void LeaseRenewal::diag(const QString &line)
{
    m_telemetry.diag(line);
}
