#pragma once

#include "dispatch_lifecycle.h"

#include "foundation/hook.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class BugReportLifecycles;
class BugReportRecording;
class DebugMirrorDispatch;
class DeliveryReceipts;

namespace TallowinKit {
class Clock;
}

// The lifecycles of this run, the newest records and the dispatch trace file. Not thread-safe:
// the telemetry touches it on its own thread only; tests drive it directly.
class DispatchLifecycleBook
{
public:
    static constexpr int maxLifecycles = 4000;
    static constexpr int maxRing = 2000;
    static constexpr qint64 maxTraceBytes = 8 * 1024 * 1024;

    // No trace path: no trace file is written.
    explicit DispatchLifecycleBook(std::optional<QString> tracePath = std::nullopt);

    // Opens or moves the pair's lifecycle; the record of an accepted move (always one for a new
    // lifecycle), none for a duplicate or rejected one.
    std::optional<DispatchLifecycleRecord>
    transition(const QString &dispatchId, DispatchPhase phase, DispatchTransport transport,
               const QString &agentId, const std::optional<QString> &scope,
               const std::optional<QString> &detail, int attempt, const QDateTime &at);
    // A reply answers the message it names (`parentId`) when that is an open dispatch of the
    // agent's, and that one alone: an older message it did not answer keeps waiting for its own
    // reply. A reply naming none of them answers the agent's oldest confirmed open dispatch in
    // the scope, and folds its other dispatches there confirmed by then into it (a turn answers
    // what it was typed): the responded record first.
    QList<DispatchLifecycleRecord>
    markResponded(const QString &agentId, const std::optional<QString> &scope, const QDateTime &at,
                  const std::optional<QString> &parentId = std::nullopt);
    // Times out every open dispatch armed at least `timeoutSeconds` before `now`.
    QList<DispatchLifecycleRecord> sweepTimeouts(const QDateTime &now, double timeoutSeconds);
    // The newest n records, oldest first.
    QList<DispatchLifecycleRecord> recentRecords(int count) const;

    const QHash<QString, DispatchLifecycle> &lifecycles() const { return m_lifecycles; }
    const QList<DispatchLifecycleRecord> &ring() const { return m_ring; }
    // Every record appended since the last call, in order (for the outward reports).
    QList<DispatchLifecycleRecord> takeAppended() { return std::exchange(m_appended, {}); }

    static QString key(const QString &dispatchId, const QString &agentId);
    // One line appended; a file past 8 MiB is deleted first, and a new file is owner-only.
    static void appendToTrace(const QString &path, const DispatchLifecycleRecord &record);

private:
    void append(const DispatchLifecycleRecord &record);
    void prune();

    std::optional<QString> m_tracePath;
    QHash<QString, DispatchLifecycle> m_lifecycles;
    QList<DispatchLifecycleRecord> m_ring;
    QList<DispatchLifecycleRecord> m_appended;
};

// Every dispatch of the run: reporters hand it phases from any thread; its lifecycles and the
// trace file live on a thread of its own reached by queued calls, so no caller waits on the
// file. Results and hand-offs come back to the thread that owns this object (the main thread):
// the failure hook, the delivery receipts, the bug-report buffer and the debug mirror.
class DispatchTelemetry final
    : public QObject
    , public DispatchTelemetrySink
{
    Q_OBJECT
public:
    // Where the results go (each port's default keeps nothing).
    struct Outward
    {
        DeliveryReceipts &receipts;
        BugReportRecording &claims;
        BugReportLifecycles &lifecycles;
        DebugMirrorDispatch &mirror;
    };
    using Records = QList<DispatchLifecycleRecord>;
    using RecordsHandler = std::function<void(Records)>;
    static void ignoreRecords(Records) { }

    DispatchTelemetry(std::optional<QString> tracePath, const TallowinKit::Clock &clock,
                      Outward outward, QObject *parent = nullptr);
    ~DispatchTelemetry() override;

    // "<support>/dispatch-trace/dispatch.jsonl"; none without a support folder.
    static std::optional<QString> defaultTracePath();

    // The sink, callable from any thread.
    void logTransition(const QString &dispatchId, DispatchPhase phase, DispatchTransport transport,
                       const QString &agentId, const std::optional<QString> &scope,
                       const QString &detail, int attempt) override;
    void transition(const QString &dispatchId, DispatchPhase phase, DispatchTransport transport,
                    const QString &agentId, const std::optional<QString> &scope,
                    const QString &detail, int attempt, const QDateTime &at) override;
    void diag(const QString &line) override;
    void logLadder(const std::optional<QString> &scope, const std::optional<QString> &agentId,
                   const QString &text) override;

    // The one way a phase is reported: the log line, the landing of a delivery-confirming
    // phase, and the transition at the clock's now, not waited for.
    void report(const QString &dispatchId, DispatchPhase phase, DispatchTransport transport,
                const QString &agentId, const std::optional<QString> &scope, const QString &detail,
                int attempt) override;
    void noteLanded(const QString &messageId, const QString &agentId);

    // Main thread. Each failed record of a reported transition goes to the hook.
    void setOnFailure(std::function<void(const DispatchLifecycleRecord &)> hook);
    // The handlers run on this object's thread once the telemetry's thread has answered.
    void markResponded(const QString &agentId, const std::optional<QString> &scope,
                       const QDateTime &at, const std::optional<QString> &parentId,
                       RecordsHandler done = ignoreRecords);
    void sweepTimeouts(const QDateTime &now, double timeoutSeconds, RecordsHandler done);
    void recentRecords(int count, RecordsHandler done);
    // Blocks until the telemetry's thread has handled everything queued before the call.
    void waitForIdle();

private:
    void onTelemetryThread(std::function<void()> work);
    void onOwnerThread(std::function<void()> work);
    // A telemetry-made decision (replies, time-outs): logged there, reported here.
    void decideOnTelemetryThread(std::function<Records(DispatchLifecycleBook &)> decide,
                                 RecordsHandler done);
    // Main thread: the outward reports of records the book appended.
    void reportOutward(const Records &appended, const Records &published);

    const TallowinKit::Clock &m_clock;
    const Outward m_outward;
    Hook<void(const DispatchLifecycleRecord &)> m_onFailure;
    QThread m_thread;
    QObject *m_worker = nullptr;
    // Touched on m_thread only.
    std::unique_ptr<DispatchLifecycleBook> m_book;
};
