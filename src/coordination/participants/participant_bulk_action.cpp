/*
 * Picks the candidates that a bulk wake or shutdown applies to and words the titles, confirmation
 * and result. The title and dialog functions rerun wakeTargets or shutdownTargets on the list they
 * get, so their counts and names follow the same filter as the targets themselves.
 */
#include "participant_bulk_action.h"

namespace ParticipantBulkAction {

QList<Candidate> wakeTargets(const QList<Candidate> &candidates)
{
    QList<Candidate> targets;
    for (const Candidate &candidate : candidates) {
        // conflictLabel is tested for presence, not for text, so even an empty label keeps an
        // agent out.
        if (!candidate.isOnline && candidate.canLaunch && !candidate.isTransitioning
            && !candidate.conflictLabel)
            targets << candidate;
    }
    return targets;
}

QList<Candidate> shutdownTargets(const QList<Candidate> &candidates)
{
    QList<Candidate> targets;
    for (const Candidate &candidate : candidates) {
        if (candidate.isOnline && !candidate.isTransitioning && !candidate.isServerHosted)
            targets << candidate;
    }
    return targets;
}

std::optional<QString> wakeTitle(const QList<Candidate> &candidates)
{
    const qsizetype count = wakeTargets(candidates).size();
    if (count == 0)
        return std::nullopt;
    if (count == 1)
        return QStringLiteral("Wake 1 agent");
    return QStringLiteral("Wake all %1 offline").arg(count);
}

std::optional<QString> shutdownTitle(const QList<Candidate> &candidates)
{
    const qsizetype count = shutdownTargets(candidates).size();
    if (count == 0)
        return std::nullopt;
    if (count == 1)
        return QStringLiteral("Shut down 1 agent…");
    return QStringLiteral("Shut down %1 running…").arg(count);
}

QString shutdownDialogTitle(const QList<Candidate> &candidates)
{
    // An empty target list would read "Shut down 0 agents?"; shutdownTitle returns nullopt for the
    // same candidates, which tells a caller there is nothing to confirm.
    const QList<Candidate> targets = shutdownTargets(candidates);
    if (targets.size() == 1)
        return QStringLiteral("Shut down %1?").arg(targets.first().displayName);
    return QStringLiteral("Shut down %1 agents?").arg(targets.size());
}

QString shutdownMessage(const QList<Candidate> &candidates)
{
    const QList<Candidate> targets = shutdownTargets(candidates);
    const QString running = targets.size() == 1
        ? targets.first().displayName + QStringLiteral(" is running.")
        : QStringLiteral("%1 agents are running.").arg(targets.size());
    return running
        + QStringLiteral(" Stopping ends their sessions — agents don't resume where they left off, "
                         "so anything in progress is lost.");
}

std::optional<QString> resultText(int started, const QStringList &failures)
{
    if (failures.isEmpty())
        return std::nullopt;
    // Nothing started. One failure out of 1 gives "Ada couldn't start."; 3 out of 3 give "None of
    // the 3 agents could start."
    if (failures.size() >= started) {
        if (started == 1)
            return failures.first() + QStringLiteral(" couldn't start.");
        return QStringLiteral("None of the %1 agents could start.").arg(started);
    }
    // The names go in last because arg() fills the lowest-numbered marker in the whole string, so
    // a name containing "%1" must not be there while numbers are still being inserted. With
    // started = 3 and two failures the text is "2 of 3 couldn't start: Ada, Bob."
    return QStringLiteral("%1 of %2 couldn't start: %3.")
        .arg(failures.size())
        .arg(started)
        .arg(failures.join(QStringLiteral(", ")));
}

} // namespace ParticipantBulkAction
