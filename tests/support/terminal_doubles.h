/*
 * Records what a terminal runtime reports in plain lists, in order of arrival, so that a test can
 * run the runtime and then compare them. Each recorder implements one sink interface and keeps
 * just the arguments tests compare. runtimeServicesOver() joins such sinks, a clock and a sleeper
 * into the services a runtime takes.
 */
#pragma once

#include "agents/ports/agent_usage_recording.h"
#include "agents/ports/delivery_receipts.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/terminal_runtime.h"

#include <QList>
#include <QStringList>

#include <algorithm>

// Test doubles of the sinks a terminal runtime reports to.
struct RecordingTelemetry : DispatchTelemetrySink
{
    struct Transition
    {
        QString dispatchId;
        DispatchPhase phase;
        QString detail;
    };
    QList<Transition> transitions;
    QStringList lines;

    void transition(const QString &dispatchId, DispatchPhase phase, DispatchTransport,
                    const QString &, const std::optional<QString> &, const QString &detail, int,
                    const QDateTime &) override
    {
        // Transport, time and the other unnamed arguments are dropped.
        transitions.append({dispatchId, phase, detail});
    }
    void diag(const QString &line) override { lines << line; }

    QList<DispatchPhase> phases(const QString &dispatchId) const
    {
        // Repeated phases are kept, so a dispatch that enters a phase twice shows it twice.
        QList<DispatchPhase> out;
        for (const Transition &t : transitions) {
            if (t.dispatchId == dispatchId)
                out << t.phase;
        }
        return out;
    }
    QString detail(const QString &dispatchId, DispatchPhase phase) const
    {
        // The first matching transition wins. An empty result means either no match or a
        // transition recorded with an empty detail.
        for (const Transition &t : transitions) {
            if (t.dispatchId == dispatchId && t.phase == phase)
                return t.detail;
        }
        return {};
    }
};

struct RecordingReceipts : DeliveryReceipts
{
    QStringList received;
    // "<id>@<agent>", then " in its turn" when the stop reached it.
    QStringList stopped;
    // "<id>@<agent>" of each dispatch told it waits for the agent's turn to end.
    QStringList waiting;
    void markWaitingForTurn(const QString &id, const QString &agentId) override
    {
        waiting << id + QLatin1Char('@') + agentId;
    }
    void markReceived(const QString &id, const QString &agentId) override
    {
        received << id + QLatin1Char('@') + agentId;
    }
    void markStopped(const QString &id, const QString &agentId, bool reached) override
    {
        // Stopping "d1" of agent "a1" gives "d1@a1 in its turn" when reached and "d1@a1" when not,
        // so an exact comparison tells the two apart.
        stopped << id + QLatin1Char('@') + agentId
                + (reached ? QStringLiteral(" in its turn") : QString());
    }
    // "<id>@<agent>: <error>" of each dispatch whose turn failed.
    QStringList failed;
    void markTurnFailed(const QString &id, const QString &agentId, const QString &error) override
    {
        // Dispatch "d1" of agent "a1" failing with "timeout" is kept as "d1@a1: timeout".
        failed << id + QLatin1Char('@') + agentId + QStringLiteral(": ") + error;
    }
};

struct RecordingMirror : DebugMirrorRecording
{
    QStringList events;
    // Always on, so a caller that asks first still records its events.
    bool isRecording() const override { return true; }
    void recordTerminal(const std::optional<QString> &, const QString &name,
                        const std::optional<QString> &detail) override
    {
        // The separator is added even without a detail: "resize" alone becomes "resize: ", so an
        // exact comparison must include the colon and space.
        events << name + QLatin1String(": ") + detail.value_or(QString());
    }
    bool has(const QString &prefix) const
    {
        // Matches by prefix, so "resize" also finds an event named "resized"; pass "resize: " to
        // match the whole name.
        return std::any_of(events.begin(), events.end(),
                           [&](const QString &e) { return e.startsWith(prefix); });
    }
};

struct RecordingUsage : AgentUsageRecording
{
    QList<QHash<QString, AgentUsageReading>> records;
    void record(const QHash<QString, AgentUsageReading> &readings, const QDateTime &) override
    {
        // One entry per call, even for an empty map, so the list's size is the number of calls.
        records << readings;
    }
};

// A runtime's services over the given sinks, each of its hooks doing nothing; a test puts in the
// ones it watches.
inline TerminalRuntimeServices
runtimeServicesOver(TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                    DispatchTelemetrySink &telemetry, DeliveryReceipts &receipts,
                    BugReportRecording &bugReports, DebugMirrorRecording &mirror,
                    AgentUsageRecording &usage)
{
    // Designated initializers must follow the order in which TerminalRuntimeServices declares its
    // members. The sinks stay owned by the caller. The two hooks that return a value answer false,
    // so by default no agent is reported as paused and no message as ended; a test that needs
    // otherwise replaces the hook in the returned value before building its runtime.
    return {.clock = clock,
            .sleeper = sleeper,
            .telemetry = telemetry,
            .receipts = receipts,
            .bugReports = bugReports,
            .mirror = mirror,
            .usage = usage,
            .onReady = [](const QString &) {},
            .onDispatch = [](const QString &, const QString &) {},
            .revealConsoleToReattach = [](const QString &) {},
            .onEgress = [](const QString &, const OllamaEnvelope &) {},
            .onFileRequest = [](const QString &, const QString &) {},
            .paused = [](const QString &) { return false; },
            .messageEnded = [](const QString &) { return false; }};
}
