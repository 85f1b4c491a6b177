/*
 * Keeps the waiting dispatches in one list: new ones join at the tail, the next to type leaves
 * from the head. Taking the head remembers its queueing time, typer and subject, and requeueing
 * reads them back, so a requeue must follow the take it undoes before another take happens. Folded
 * entries and those dropped by dropAll go through the reporter.
 */
#include "agents/terminal/terminal_dispatch_queue.h"

TerminalDispatchQueue::TerminalDispatchQueue(Reporter report)
    : m_report(std::move(report))
{ }

void TerminalDispatchQueue::enqueue(QueuedDispatch dispatch)
{
    if (dispatch.threadRoot) {
        QList<QueuedDispatch> kept;
        for (QueuedDispatch &entry : m_entries) {
            // The new covers must hold the entry's own id and its whole cover set, or a message
            // would be lost: {a, b} folds an entry b covering {a}, {b} alone leaves it queued.
            const bool folded = entry.id && entry.threadRoot == dispatch.threadRoot
                && dispatch.covers.contains(*entry.id) && dispatch.covers.contains(entry.covers);
            if (folded)
                m_report(entry.id, DispatchPhase::Coalesced,
                         QStringLiteral("folded into a newer recap of the same thread"));
            else
                kept.append(std::move(entry));
        }
        m_entries = std::move(kept);
    }
    m_entries.append(std::move(dispatch));
}

QueuedDispatch TerminalDispatchQueue::takeFirst()
{
    // The queue must not be empty here.
    QueuedDispatch head = m_entries.takeFirst();
    m_takenQueuedAt = head.queuedAt;
    m_takenTyper = head.typer;
    m_takenAbout = head.about;
    return head;
}

void TerminalDispatchQueue::requeueFront(std::optional<QString> dispatchId, const QString &text,
                                         Milliseconds now)
{
    // Thread root and covers stay empty, so no later recap folds this entry.
    m_entries.prepend({std::move(dispatchId),
                       text,
                       std::nullopt,
                       {},
                       m_takenQueuedAt.value_or(now),
                       m_takenTyper,
                       m_takenAbout});
}

QStringList TerminalDispatchQueue::dropAll(const QString &why)
{
    QStringList dropped;
    for (const QueuedDispatch &entry : std::as_const(m_entries)) {
        m_report(entry.id, DispatchPhase::Failed, why);
        if (entry.id)
            dropped << *entry.id;
    }
    m_entries.clear();
    return dropped;
}

std::optional<QString> TerminalDispatchQueue::gateHoldReport(Milliseconds now,
                                                             const QStringList &reasons,
                                                             const QString &profile)
{
    if (m_entries.isEmpty())
        return std::nullopt;
    const Milliseconds waited = now - m_entries.first().queuedAt;
    // A head queued at 0 yields nothing at 2999 ms, a line at 3000, then nothing until 13000.
    if (waited < gateHoldReportAfter
        || (m_gateHoldNotedAt && now - *m_gateHoldNotedAt < gateHoldReportEvery))
        return std::nullopt;
    m_gateHoldNotedAt = now;
    const QStringList named = reasons.isEmpty() ? QStringList {QStringLiteral("unknown")} : reasons;
    return QStringLiteral("held %1s by %2 (queued=%3, profile=%4)")
        .arg(QString::number(waited.count() / 1000.0, 'f', 1), named.join(QLatin1Char('+')),
             QString::number(m_entries.size()), profile);
}
