/*
 * Decides which agents this host reports as online and which of them should announce that they are
 * ready. reconcile() compares the observed agents with the last reported set, records a claim for
 * each change and then stores the new state for the next call. readyToAnnounce() keeps its own
 * memory in onlineAnnounced, so repeated calls do not announce an agent twice while it stays
 * marked.
 */
#include "host_presence_state.h"

#include "agents/ports/terminal_recorders.h"
#include "foundation/agent_id.h"
#include "realtime/presence_grace.h"

#include <QUuid>

#include <algorithm>

namespace {

void recordPresenceClaim(BugReportRecording *claims, const QString &agentId, const QDateTime &at,
                         const QString &summary, const QString &detail)
{
    if (!claims)
        return;
    BugClaim claim;
    claim.id = QUuid::createUuid();
    claim.at = at;
    claim.kind = BugClaimKind::PresenceChange;
    claim.agentId = agentId;
    claim.summary = summary;
    claim.detail = detail;
    claims->recordClaim(claim);
}

} // namespace

QSet<QString> HostPresenceState::reconcile(const QSet<QString> &observed, const QDateTime &now,
                                           BugReportRecording *claims)
{
    // A relaunch is given the grace; a CLI that ended by itself is not coming back.
    const PresenceGraceResult grace = applyPresenceGrace(
        lastReported, observed, absentSince, intentionalOffline + endedHere, now,
        std::chrono::milliseconds(static_cast<qint64>(graceWindow * 1000)));
    // Both loops compare with the previous report, so they must run before lastReported is
    // replaced at the end.
    for (const QString &agent : grace.effective) {
        if (!lastReported.contains(agent))
            recordPresenceClaim(claims, agent, now, QStringLiteral("came online"),
                                QStringLiteral("observed"));
    }
    for (const QString &agent : std::as_const(lastReported)) {
        if (grace.effective.contains(agent))
            continue;
        // A deliberate stop is checked first and gives the reason even when the tool is also
        // recorded as ended.
        if (intentionalOffline.contains(agent))
            recordPresenceClaim(claims, agent, now, QStringLiteral("went offline — you stopped it"),
                                QStringLiteral("intentional"));
        else if (endedHere.contains(canonicalAgentID(agent)))
            recordPresenceClaim(claims, agent, now,
                                QStringLiteral("went offline — its coding tool ended"),
                                QStringLiteral("ended"));
        else
            recordPresenceClaim(claims, agent, now, QStringLiteral("dropped offline"),
                                QStringLiteral("observed"));
    }
    absentSince = grace.absentSince;
    // Both sets apply to one reconcile only. They are cleared after the claims have read them;
    // left in place, they would deny the grace to an agent that later returns and vanishes again.
    intentionalOffline.clear();
    endedHere.clear();
    lastReported = grace.effective;
    return grace.effective;
}

QStringList HostPresenceState::readyToAnnounce(const QSet<QString> &inApp,
                                               const QSet<QString> &online,
                                               const QSet<QString> &paused)
{
    if (online.isEmpty())
        return {};
    QStringList candidates(inApp.cbegin(), inApp.cend());
    for (const QString &agent : std::as_const(cliReady)) {
        if (!inApp.contains(agent))
            candidates << agent;
    }
    // A QSet has no defined order, so sorting makes the announcements come out in the same order
    // for the same agents.
    candidates.sort();
    QStringList announce;
    for (const QString &agent : std::as_const(candidates)) {
        if (online.contains(agent) && !onlineAnnounced.contains(agent)
            && !readyPingSuppressed.contains(agent) && !paused.contains(canonicalAgentID(agent))) {
            // Only agents that are announced get marked. One that is paused or not yet online
            // stays unmarked and is considered again at the next call.
            onlineAnnounced.insert(agent);
            announce << agent;
        }
    }
    return announce;
}
