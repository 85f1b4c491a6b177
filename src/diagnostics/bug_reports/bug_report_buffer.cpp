/*
 * Keeps claims, events and terminal output in three bounded lists. Claims and workspace events are
 * first checked against a memory of what was stored before, and repeats are dropped; typed input
 * and lifecycle records go straight to the event list. One counter numbers the records of the
 * event and output lists, so a reader can put both in one order.
 */
#include "bug_report_buffer.h"

#include "bug_claim.h"
#include "coordination/delivery/dispatch_lifecycle.h"
#include "coordination/delivery/event_payload.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/wire_records.h"

namespace {

// Appends first, then cuts from the front, so the newest survive: with a bound of 200, the 201st
// claim pushes out the first.
template<typename T> void appendBounded(QList<T> &list, T element, qsizetype bound)
{
    list.append(std::move(element));
    if (list.size() > bound)
        list.remove(0, list.size() - bound);
}

const QString terminalTransport = QStringLiteral("terminal");

} // namespace

BugReportBuffer::BugReportBuffer(const TallowinKit::Clock &clock, Required<void()> claimStored)
    : claimStored(std::move(claimStored))
    , m_clock(clock)
{ }

void BugReportBuffer::recordClaim(const BugClaim &claim)
{
    const QString key = BugClaims::fingerprint(claim);
    // A dropped repeat doesn't renew the stored time, so a steady fault still shows: of claims at
    // 0, 50 and 100 s, the second is dropped and the third stored.
    if (const auto stored = m_lastClaimAt.constFind(key); stored != m_lastClaimAt.cend()) {
        // A claim older than the stored one is a repeat too.
        if (stored.value().msecsTo(claim.at) < repeatWindowMs)
            return;
    }
    m_lastClaimAt.insert(key, claim.at);
    if (m_lastClaimAt.size() > maxFingerprints)
        m_lastClaimAt.clear();
    appendBounded(m_claims, claim, maxClaims);
    // Comes after the append, so a listener that reads claims() finds the new one.
    claimStored();
}

void BugReportBuffer::appendEvent(DebugEvent event)
{
    appendBounded(m_events, std::move(event), maxEvents);
}

void BugReportBuffer::recordEvent(const TallowinKit::CoordinationEvent &event)
{
    if (m_seenEventIDs.contains(event.id))
        return;
    m_seenEventIDs.insert(event.id);
    if (m_seenEventIDs.size() > maxSeenEvents)
        m_seenEventIDs.clear();
    DebugEvent record;
    record.seq = nextSeq();
    record.at = m_clock.now();
    record.kind = DebugEventKind::Event;
    if (!event.source.isEmpty())
        record.agentId = event.source;
    record.text = BugTextCuts::cutText(payloadText(event).value_or(QString()));
    record.detail = event.type;
    record.dispatchId = event.id;
    appendEvent(std::move(record));
}

void BugReportBuffer::recordInput(const QString &agentId, const QString &text,
                                  const std::optional<QString> &dispatchId)
{
    DebugEvent record;
    record.seq = nextSeq();
    record.at = m_clock.now();
    record.kind = DebugEventKind::Input;
    record.agentId = agentId;
    record.transport = terminalTransport;
    record.direction = QStringLiteral("in");
    record.text = BugTextCuts::cutText(text);
    record.dispatchId = dispatchId;
    appendEvent(std::move(record));
}

void BugReportBuffer::recordLifecycle(const DispatchLifecycleRecord &record)
{
    DebugEvent event;
    event.seq = nextSeq();
    // The time comes from the lifecycle record, not from m_clock, so it can differ from the order
    // that seq gives.
    event.at = record.at;
    event.kind = DebugEventKind::Lifecycle;
    event.agentId = record.agentId;
    event.transport = dispatchTransportName(record.transport);
    event.text = dispatchPhaseName(record.phase);
    event.detail = record.detail;
    event.dispatchId = record.dispatchId;
    appendEvent(std::move(event));
}

void BugReportBuffer::recordPTY(const QString &agentId, const QString &chunk)
{
    const QDateTime now = m_clock.now();
    const auto last = m_lastPTYAt.constFind(agentId);
    // The gap runs from the agent's last chunk, not from the start of its record: chunks at 0, 400
    // and 800 ms become one record, and one at 1300 ms starts another.
    if (last != m_lastPTYAt.cend() && last.value().msecsTo(now) < ptyMergeGapMs) {
        // Other agents' records may lie in between, so the search goes back from the newest. If
        // this agent's record has been pushed out of the list, the loop finds none and a new one
        // is made below.
        for (qsizetype i = m_pty.size() - 1; i >= 0; --i) {
            DebugEvent &record = m_pty[i];
            if (record.agentId != agentId)
                continue;
            // A merged record keeps its first seq and its place in the list; only its text and
            // time change.
            record.text = BugTextCuts::lastCharacters(record.text + chunk);
            record.at = now;
            m_lastPTYAt.insert(agentId, now);
            return;
        }
    }
    m_lastPTYAt.insert(agentId, now);
    DebugEvent record;
    record.seq = nextSeq();
    record.at = now;
    record.kind = DebugEventKind::Pty;
    record.agentId = agentId;
    record.transport = terminalTransport;
    record.direction = QStringLiteral("out");
    record.text = BugTextCuts::lastCharacters(chunk);
    appendBounded(m_pty, std::move(record), maxPTY);
}
