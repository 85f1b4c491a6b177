#pragma once

#include "agents/terminal/dispatch_telemetry.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// One accepted transition of a dispatch: the dispatch trace's line.
struct DispatchLifecycleRecord
{
    QString dispatchId;
    DispatchPhase phase = DispatchPhase::Queued;
    DispatchTransport transport = DispatchTransport::Terminal;
    QString agentId;
    std::optional<QString> scope;
    QDateTime at;
    std::optional<qint64> elapsedMsSinceQueued;
    // Since the lifecycle was last armed (a pane began typing it): what a reply waited for.
    std::optional<qint64> elapsedMsSinceArmed;
    int attempt = 0;
    std::optional<QString> detail;

    bool operator==(const DispatchLifecycleRecord &) const = default;

    // One compact JSON object: the field names as keys, phase and transport as their raw
    // values, `at` in UTC with whole seconds, absent optionals left out, slashes not escaped.
    QByteArray toJson() const;
    // None unless dispatchId, phase, transport, agentId, at and attempt are present and valid.
    static std::optional<DispatchLifecycleRecord> fromJson(const QByteArray &line);
};

// One tracked dispatch to one agent: its phase moves by the transition rule below.
struct DispatchLifecycle
{
    enum class Outcome { Applied, Duplicate, Rejected };

    QString dispatchId;
    DispatchTransport transport = DispatchTransport::Terminal;
    QString agentId;
    std::optional<QString> scope;
    DispatchPhase phase = DispatchPhase::Queued;
    QDateTime createdAt;
    // When the lifecycle was last armed: its hand-over to its transport (a pane starts typing
    // it), or the re-arm of a newer attempt. The reply timeout counts from here: a message held
    // in a pane's queue behind a long turn has reached nobody yet, and a retried dispatch gets
    // its own full wait.
    QDateTime armedAt;
    int attempt = 0;
    std::optional<QDateTime> confirmedAt;

    bool operator==(const DispatchLifecycle &) const = default;

    // Opened at queued by the first report of a (dispatch, agent) pair.
    static DispatchLifecycle open(const QString &dispatchId, DispatchTransport transport,
                                  const QString &agentId, const std::optional<QString> &scope,
                                  const QDateTime &at);

    // The transition rule: a repeat is a duplicate; timedOut and failed re-arm only for a newer
    // attempt at queued or deliveredToTransport; the other terminal phases are final; the open
    // phases move forward only; suppressed is accepted from any open phase.
    Outcome advance(DispatchPhase to, int attempt);
    // `advance`, then the first delivery-confirming phase of an arming stamps `confirmedAt`; the
    // hand-over from queued and a re-arm stamp `armedAt`.
    Outcome apply(DispatchPhase to, const QDateTime &at, int attempt);
    // Queued in a pane on this host, not typed yet: no reply is due, so no timeout runs.
    bool waitsInPaneQueue() const;
    DispatchLifecycleRecord record(const QDateTime &at, const std::optional<QString> &detail) const;
};
