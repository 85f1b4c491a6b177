#pragma once

#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/pane_typing.h"
#include "tallowin_kit/clock.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One dispatch waiting to be typed into a pane.
struct QueuedDispatch
{
    std::optional<QString> id;
    QString text;
    std::optional<QString> threadRoot;
    QSet<QString> covers;
    TallowinKit::Milliseconds queuedAt {0};
    // What types it, and the message it types for when that is not its own id (the stalled
    // message a nudge is about).
    PaneTyper typer = PaneTyper::Mention;
    std::optional<QString> about {};

    // The message it types for: the one it is about, else its own.
    std::optional<QString> message() const { return about ? about : id; }
};

// The dispatches waiting for one pane, oldest first: a newer recap of a thread folds the queued
// ones it covers, a dispatch that could not be typed goes back to the head with its first
// queueing time, and a head held too long is reported now and then.
class TerminalDispatchQueue
{
public:
    using Milliseconds = TallowinKit::Milliseconds;
    using Reporter = std::function<void(const std::optional<QString> &dispatchId,
                                        DispatchPhase phase, const QString &detail)>;

    static constexpr Milliseconds gateHoldReportAfter {3000};
    static constexpr Milliseconds gateHoldReportEvery {10000};

    explicit TerminalDispatchQueue(Reporter report);

    // Appends; with a thread root, first drops (reported as folded) each queued dispatch of that
    // thread the new one covers, with everything it covered.
    void enqueue(QueuedDispatch dispatch);
    // Appends without folding.
    void append(QueuedDispatch dispatch) { m_entries.append(std::move(dispatch)); }
    // Takes the head to be typed.
    QueuedDispatch takeFirst();
    // Drops the head untyped.
    QueuedDispatch dropFirst() { return m_entries.takeFirst(); }
    // Puts a dispatch back at the head, queued when the last one taken was, by the same typer.
    void requeueFront(std::optional<QString> dispatchId, const QString &text, Milliseconds now);
    // Drops everything, each reported as failed for `why`.
    // Returns the ids of the dropped entries that had one, oldest first.
    QStringList dropAll(const QString &why);

    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<QueuedDispatch> &entries() const { return m_entries; }

    // The line to report when the head has waited past the threshold, at most once per
    // interval: how long, held by which `reasons`, and how many wait.
    std::optional<QString> gateHoldReport(Milliseconds now, const QStringList &reasons,
                                          const QString &profile);

private:
    Reporter m_report;
    QList<QueuedDispatch> m_entries;
    std::optional<Milliseconds> m_takenQueuedAt;
    PaneTyper m_takenTyper = PaneTyper::Mention;
    std::optional<QString> m_takenAbout;
    std::optional<Milliseconds> m_gateHoldNotedAt;
};
