/*
 * Derives what permission requests show, from the data passed in and without keeping state. One
 * part settles a single row by checking its sources in a fixed order, where the first that applies
 * wins; the other sums up a run of requests in one header. Both take the current time as an
 * argument, so a request can turn expired between two draws without new data.
 */
#include "ui/discussion/models/permission_request_models.h"

#include <QSet>

namespace {

QString approvedOrDenied(bool denied)
{
    return denied ? QStringLiteral("Denied") : QStringLiteral("Approved");
}

} // namespace

PermissionRowState permissionRowState(const ParsedPermissionRequest &parsed,
                                      const std::optional<PermissionDecision> &decision,
                                      const std::optional<PermissionLocalOutcome> &local,
                                      bool submitting, const QDateTime &now)
{
    PermissionRowState state;
    if (decision) {
        // Either field is enough for a denial, so a status of "denied" shows Denied whatever the
        // decision text says.
        const bool denied = decision->decision == QLatin1String("deny")
            || decision->status == QLatin1String("denied");
        state.kind = PermissionRowState::Kind::DecidedByServer;
        state.outcomeText = approvedOrDenied(denied);
        state.outcomeStatus = denied ? TWStatus::Error : TWStatus::Success;
        if (decision->decidedBy)
            state.decidedByText = QStringLiteral("by ") + *decision->decidedBy;
        if (decision->reason)
            state.reasonText = QStringLiteral("— ") + *decision->reason;
        return state;
    }
    // No server decision exists at this point, so expiry alone is tested. It comes before the
    // local record: a row answered here still turns to Expired if time runs out before the
    // server's decision arrives.
    if (parsed.isExpired(decision, now)) {
        state.kind = PermissionRowState::Kind::Expired;
        state.outcomeText = QStringLiteral("Expired");
        return state;
    }
    if (local) {
        state.kind = PermissionRowState::Kind::DecidedHere;
        switch (local->outcome) {
        // This case and the next leave the pill's status at its Neutral default, since the option
        // picked here did not settle the request.
        case PermissionDecisionOutcome::Expired:
            state.outcomeText = QStringLiteral("Expired");
            break;
        case PermissionDecisionOutcome::AlreadyDecided:
            state.outcomeText = QStringLiteral("Decided elsewhere");
            break;
        case PermissionDecisionOutcome::Recorded:
        case PermissionDecisionOutcome::Failed: {
            const bool denied = local->option == QLatin1String("deny");
            state.outcomeText = approvedOrDenied(denied);
            state.outcomeStatus = denied ? TWStatus::Error : TWStatus::Success;
            break;
        }
        }
        return state;
    }
    // The submitting flag counts only when nothing above has settled the row.
    state.kind
        = submitting ? PermissionRowState::Kind::Deciding : PermissionRowState::Kind::Pending;
    return state;
}

std::optional<QString> permissionReason(const QString &typed)
{
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    return typed;
}

PermissionStackHeader permissionStackHeader(const QList<PermissionRequestStackItem> &items,
                                            const QDateTime &now)
{
    PermissionStackHeader header;
    header.title = QString::number(items.size()) + QStringLiteral(" permission requests");
    bool high = false;
    bool medium = false;
    QSet<QString> agents;
    QString onlyAgent;
    for (const PermissionRequestStackItem &item : items) {
        // Of three requests, one decided, one expired and one open, only the open one counts, so
        // pendingCount is 1.
        if (!item.decision && !item.parsed.isExpired(item.decision, now))
            ++header.pendingCount;
        high = high || item.parsed.risk == QLatin1String("high");
        medium = medium || item.parsed.risk == QLatin1String("medium");
        agents.insert(item.parsed.agentId);
        onlyAgent = item.parsed.agentId;
    }
    // The highest risk in the run wins; low stands for everything else, an empty list included.
    header.risk = high ? QStringLiteral("high")
                       : (medium ? QStringLiteral("medium") : QStringLiteral("low"));
    // onlyAgent holds the id seen last, which is the right one exactly when the set has a single
    // member. An empty list reads "0 agents".
    header.agentsLabel = agents.size() == 1
        ? onlyAgent
        : QString::number(agents.size()) + QStringLiteral(" agents");
    // Expired requests add nothing to the count, so a run of only expired ones also reads "all
    // decided".
    header.pendingIsWarning = header.pendingCount >= 1;
    header.pendingText = header.pendingIsWarning
        ? QStringLiteral("· %1 pending").arg(header.pendingCount)
        : QStringLiteral("· all decided");
    header.accessibleLabel = header.title + QStringLiteral(", %1 pending").arg(header.pendingCount);
    return header;
}
