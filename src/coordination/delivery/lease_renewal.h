#pragma once

#include "lease_guard.h"

#include "tallowin_kit/cancellation.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class APIClient;
class AgentWorkingState;
class CoordinationServicing;
class DispatchTelemetrySink;

namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// The lease keeper: while a workspace runs, a lease pass at once and then passes 90 s apart
// (at least 5 s between one pass's end and the next's start), remembering when it last renewed
// each card; and the re-claim the coordinator observation asks for when the server took a card
// back from an owner still working. One per process, owned by the composition root; the
// workspace graph starts it and stops it. Main thread; the passes run as coroutines on it.
class LeaseRenewal final : public QObject
{
    Q_OBJECT
public:
    enum class ReclaimOutcome { Reclaimed, ClaimedElsewhere, Failed };

    // The run counter: every start and stop adds one; a pass is current while it is unchanged.
    class Generation
    {
    public:
        quint64 read() const
        {
            QMutexLocker locker(&m_lock);
            return m_n;
        }
        void bump()
        {
            QMutexLocker locker(&m_lock);
            ++m_n;
        }

    private:
        mutable QMutex m_lock;
        quint64 m_n = 0;
    };

    static constexpr std::chrono::seconds minimumPause {5};
    static constexpr std::chrono::seconds forgetAfter {180};

    LeaseRenewal(const TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                 DispatchTelemetrySink &telemetry, QObject *parent = nullptr);
    ~LeaseRenewal() override;

    // Whose work counts as observed; none until the live-state registries provide it (then no
    // card is heartbeated).
    void setWorkingState(const AgentWorkingState *working) { m_working = working; }

    void start(APIClient &api, QString workspaceID);
    void start(std::shared_ptr<CoordinationServicing> service, QString workspaceID);
    void stop();
    bool isRunning() const { return m_loop != nullptr; }
    const std::optional<QString> &workspaceID() const { return m_workspaceID; }

    QCoro::Task<ReclaimOutcome> reclaim(QString taskID, QString ownerID);
    // One pass measured from `now`; the loop's, public for tests.
    QCoro::Task<> tick(QDateTime now);

    const QHash<QString, QDateTime> &lastRenewedAt() const { return m_lastRenewedAt; }

private:
    QCoro::Task<> loop(TallowinKit::CancellationToken cancellation);
    void diag(const QString &line);

    const TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    DispatchTelemetrySink &m_telemetry;
    const AgentWorkingState *m_working = nullptr;
    std::shared_ptr<CoordinationServicing> m_service;
    std::optional<QString> m_workspaceID;
    TallowinKit::CancellationToken m_loop;
    QHash<QString, QDateTime> m_lastRenewedAt;
    Generation m_generation;
};
