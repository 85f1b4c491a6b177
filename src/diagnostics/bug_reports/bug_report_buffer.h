#pragma once

#include "agents/ports/terminal_recorders.h"
#include "coordination/ports/dispatch_recorders.h"
#include "diagnostics/debug_mirror/debug_event.h"
#include "foundation/hook.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace TallowinKit {
class Clock;
}

// The process's one evidence buffer: the recent claims the program made about its own faults,
// the workspace events and typed terminal input it saw, and the agents' terminal output. Bug
// reports send it; the crash sentinel keeps its claims across a crash. It drops a claim that
// repeats one stored less than 60 s earlier, and merges output chunks of one agent that follow
// within half a second into one record. Main thread: callers elsewhere post here first.
class BugReportBuffer final
    : public BugReportRecording
    , public BugReportLifecycles
{
public:
    static constexpr qsizetype maxClaims = 200;
    static constexpr qsizetype maxEvents = 1000;
    static constexpr qsizetype maxPTY = 100;
    // The repeat memory and the seen-event set are emptied whole past these sizes.
    static constexpr qsizetype maxFingerprints = 500;
    static constexpr qsizetype maxSeenEvents = 4000;
    static constexpr qint64 repeatWindowMs = 60'000;
    static constexpr qint64 ptyMergeGapMs = 500;

    BugReportBuffer(const TallowinKit::Clock &clock, Required<void()> claimStored);

    // Oldest first.
    const QList<BugClaim> &claims() const { return m_claims; }
    // Workspace events, typed input and lifecycle records together.
    const QList<DebugEvent> &events() const { return m_events; }
    const QList<DebugEvent> &pty() const { return m_pty; }

    void recordClaim(const BugClaim &claim) override;
    void recordInput(const QString &agentId, const QString &text,
                     const std::optional<QString> &dispatchId) override;
    void recordPTY(const QString &agentId, const QString &chunk) override;
    void recordLifecycle(const DispatchLifecycleRecord &record) override;
    void recordEvent(const TallowinKit::CoordinationEvent &event) override;

    // Told after every stored claim (the crash sentinel's debounced session write).
    Required<void()> claimStored;

private:
    quint64 nextSeq() { return ++m_seq; }
    void appendEvent(DebugEvent event);

    const TallowinKit::Clock &m_clock;
    QList<BugClaim> m_claims;
    QList<DebugEvent> m_events;
    QList<DebugEvent> m_pty;
    quint64 m_seq = 0;
    QHash<QString, QDateTime> m_lastClaimAt;
    QHash<QString, QDateTime> m_lastPTYAt;
    QSet<QString> m_seenEventIDs;
};
