/*
 * Folds stalled dispatches into announcements and words them. group drops every item whose agent
 * and scope the ledger already holds, merges the rest by scope and phase, and returns the groups
 * with the updated ledger; the caller passes that ledger back next time, as nothing is stored
 * here. stallText then turns names and a phase into a sentence.
 */
#include "dispatch_stall_ladder.h"

#include "agents/live_state/compact_duration.h"
#include "coordination/supervision/supervision_texts.h"

#include <QHash>

namespace DispatchStallLadder {

QString EscalationLedger::key(const QString &agentId, const QString &trackedScope)
{
    return agentId + QChar(0x01) + trackedScope;
}

QString trackedScope(const std::optional<QString> &scope)
{
    const QString trimmed = scope ? scope->trimmed() : QString();
    return trimmed.isEmpty() ? QStringLiteral("__general__") : trimmed;
}

std::pair<QList<StallGroup>, EscalationLedger> group(const QList<StallItem> &items,
                                                     EscalationLedger ledger)
{
    QList<StallGroup> groups;
    QHash<QString, qsizetype> indexByKey;
    for (const StallItem &item : items) {
        const QString tracked = trackedScope(item.scope);
        const QString ledgerKey = EscalationLedger::key(item.agentId, tracked);
        // Catches repeats within this batch as well as stalls noted in earlier calls, whatever
        // their phase.
        if (ledger.noted.contains(ledgerKey))
            continue;
        ledger.noted.insert(ledgerKey);
        if (ledger.noted.size() > EscalationLedger::limit)
            ledger.noted.clear();
        const QString groupKey = tracked + QChar(0x01) + dispatchPhaseName(item.phase);
        const bool idle = item.observation == StallObservation::Idle;
        const auto found = indexByKey.constFind(groupKey);
        // Groups keep the order in which their first items arrive. The hash holds list positions,
        // which stay valid when append reallocates the list.
        if (found == indexByKey.cend()) {
            indexByKey.insert(groupKey, groups.size());
            groups.append({item.scope,
                           tracked,
                           item.phase,
                           {item.agentId},
                           item.transport,
                           item.elapsed,
                           idle,
                           item.dispatchId});
            continue;
        }
        StallGroup &existing = groups[*found];
        existing.agents << item.agentId;
        // An unknown time never replaces a known one: 90, none, 40 gives 40.
        if (item.elapsed)
            existing.elapsed
                = existing.elapsed ? std::min(*existing.elapsed, *item.elapsed) : *item.elapsed;
        // An emptied transport differs from every real one, so it stays empty for the rest of the
        // group.
        if (existing.transport != item.transport)
            existing.transport.reset();
        existing.allObservedIdle = existing.allObservedIdle && idle;
    }
    return {groups, ledger};
}

QString stallText(const QStringList &names, DispatchPhase phase, std::optional<double> elapsed,
                  bool following)
{
    const QString who = naturalList(names);
    QString text;
    // A failed dispatch was never delivered, so elapsed is ignored in this case.
    if (phase == DispatchPhase::Failed) {
        text = QStringLiteral("⚠️ Your message never reached ") + who
            + QStringLiteral(" — it wasn't delivered.");
    } else {
        text = QStringLiteral("⚠️ ") + who + QStringLiteral(" went idle without replying");
        if (elapsed)
            text += QStringLiteral(" after ") + compactDuration(*elapsed);
        text += QLatin1Char('.');
    }
    if (following)
        text += QStringLiteral(" I'm following up.");
    return text;
}

} // namespace DispatchStallLadder
