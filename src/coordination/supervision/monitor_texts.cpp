// The fixed texts the monitor sends and the small selections that decide whom they are about.
#include "coordination/delivery/event_payload.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "coordination/supervision/supervision_texts.h"
#include "foundation/agent_id.h"

#include <algorithm>

using Supervision::CoordinatorAction;
using Supervision::CoordinatorNoteKind;

// Explains why no answer can come: the woken agents have no message. It therefore asks for a
// mention with the actual request, not for another wake.
QString CoordinatorDispatchMonitor::bareWakeNudgeText(const QStringList &names)
{
    return QStringLiteral("As COORDINATOR: you woke ") + naturalList(names)
        + QStringLiteral(" but sent them nothing — a wake delivers no message, so they have "
                         "nothing to answer. @mention each of them with the ask (an offline one "
                         "is woken for you and the message delivered when it is up), then reply "
                         "with tallowin_publish_event on topic \"agent.message\".");
}

// Builds the action that passes an unanswered human message to the coordinator. It reads the
// record without changing it, so the caller decides what becomes of the dispatch. Names are used
// as displayName returns them.
CoordinatorAction CoordinatorDispatchMonitor::handOffAction(
    const Pending &record, const QStringList &targets,
    const std::function<QString(const QString &)> &displayName)
{
    QStringList names;
    for (const QString &target : targets)
        names << displayName(target);
    // Either form ends the sentence, so the order that follows can be appended directly. With an
    // excerpt "ship it?" the text reads: never answered the human's message: "ship it?". Without
    // one, the colon and quotation marks are left out too.
    const QString quote = record.bodyExcerpt.isEmpty()
        ? QStringLiteral(" never answered the human.")
        : QStringLiteral(" never answered the human's message: \"") + record.bodyExcerpt
            + QStringLiteral("\".");
    const QString text = QStringLiteral("As COORDINATOR of ") + linesJoined(record.name)
        + QStringLiteral(": ") + naturalList(names) + quote
        + QStringLiteral(" ANSWER THE HUMAN YOURSELF NOW on the channel with "
                         "tallowin_publish_event on topic \"agent.message\" — answer it "
                         "directly, or reassign it and say so.");
    return CoordinatorAction::HandToCoordinator {record.coordinator, record.scope, record.eventId,
                                                 text};
}

// Names the payload field that carries a new horizon, and offers publishing the outcome as the
// other way out for an agent that has finished.
QString CoordinatorDispatchMonitor::reestimateProdText()
{
    return linesJoined(
        QStringLiteral("You are past the check-back horizon you gave, and the room is still "
                       "showing your old estimate — if you are still on it, publish one line with "
                       "a fresh payload.check_back_min; if you are done, publish the outcome."));
}

// Sent by publishProds() after an observed idle turn, hence the wording about a finished turn.
// Passing is offered so that an agent with nothing to add can still publish and be resolved.
QString CoordinatorDispatchMonitor::publishProdText()
{
    return linesJoined(
        QStringLiteral("You finished a turn but published nothing — if you answered in your "
                       "console, the team cannot see it. Publish that reply now with "
                       "tallowin_publish_event on topic \"agent.message\", or say you're "
                       "passing."));
}

QString CoordinatorDispatchMonitor::cardLabel(const QString &title)
{
    // Emptiness is tested on the joined title, the form that is shown. The fallback has no
    // quotation marks, so it does not read like a real title.
    const QString joined = linesJoined(title);
    return joined.isEmpty() ? QStringLiteral("A task")
                            : QStringLiteral("“") + joined + QStringLiteral("”");
}

// Like cardLabel(), but keeps the id so the card can be looked up: title "Fix login" with id T7
// gives “Fix login” (T7), and an empty title gives task T7.
QString CoordinatorDispatchMonitor::cardReference(const QString &title, const QString &taskId)
{
    const QString joined = linesJoined(title);
    return joined.isEmpty()
        ? QStringLiteral("task ") + taskId
        : QStringLiteral("“") + joined + QStringLiteral("” (") + taskId + QLatin1Char(')');
}

// The task id in the payload wins over the event's subject. A subject that is missing or just
// whitespace yields nullopt, so callers do not get an empty card id from it.
std::optional<QString>
CoordinatorDispatchMonitor::eventCard(const TallowinKit::CoordinationEvent &event)
{
    if (const std::optional<QString> task = payloadTaskID(event))
        return task;
    const QString subject = event.subject_object_id.value_or(QString()).trimmed();
    return subject.isEmpty() ? std::nullopt : std::optional<QString>(subject);
}

// Matches the full target list, not outstanding(), so a record still open because of others is
// included even if this agent is already resolved. The result holds copies; changing them does not
// touch the monitor's state.
QMap<QString, CoordinatorDispatchMonitor::Pending>
CoordinatorDispatchMonitor::pendingAwaiting(const QString &agent, const QString &scope) const
{
    QMap<QString, Pending> awaiting;
    for (auto it = m_state.pending.cbegin(); it != m_state.pending.cend(); ++it) {
        if (it->scope == scope && it->targets.contains(agent))
            awaiting.insert(it.key(), it.value());
    }
    return awaiting;
}

QStringList CoordinatorDispatchMonitor::reachableTargets(const QStringList &targets,
                                                         const AgentLookups &lookups)
{
    QStringList reachable;
    for (const QString &target : targets) {
        // A paused agent is left out even when online. An offline one still counts if it can be
        // launched.
        if (!lookups.paused(target) && (lookups.isOnline(target) || lookups.launchable(target)))
            reachable << target;
    }
    return reachable;
}

QStringList CoordinatorDispatchMonitor::bareWokenAgents(const QMap<QString, QDateTime> &wakes,
                                                        const QDateTime &since,
                                                        const std::optional<QString> &coordinator)
{
    // The coordinator id is brought to canonical form before the comparison, but the map keys are
    // not, so they must already be canonical.
    const QString coordinatorId = canonicalAgentID(coordinator.value_or(QString()));
    QStringList woken;
    for (auto it = wakes.cbegin(); it != wakes.cend(); ++it) {
        // Strictly later: a wake at the very moment of `since` does not count.
        if (it.value() > since && it.key() != coordinatorId)
            woken << it.key();
    }
    woken.sort();
    return woken;
}

// Uses the same test as the sweep's atWall(). The caller owns the memo, and readings taken here
// stay in it, so passing the same memo again avoids a second read.
QStringList CoordinatorDispatchMonitor::agentsAtWall(const QStringList &agents, StallMemo &memo,
                                                     const StallReader &readStall)
{
    QStringList walled;
    for (const QString &agent : agents) {
        if (!memo.contains(agent))
            memo.insert(agent, readStall(agent));
        if (memo.value(agent).kind == TerminalStallReading::Kind::AwaitingInput)
            walled << agent;
    }
    return walled;
}

// Keeps the order of `within` and drops repeats. With members a and b, b working and within a, b,
// a, the result is just a. An unobserved member counts as not working.
QStringList CoordinatorDispatchMonitor::notWorkingMembers(const QSet<QString> &members,
                                                          const ObservationLookup &observation,
                                                          const QStringList &within)
{
    QStringList found;
    for (const QString &agent : within) {
        if (members.contains(agent) && observation(agent) != AgentObservation::Working
            && !found.contains(agent))
            found << agent;
    }
    return found;
}

// An allow list: offline-hold notes and wakes pass in their original order, and other actions are
// dropped. A newly added action kind is therefore filtered out until it is named here.
QList<CoordinatorAction>
CoordinatorDispatchMonitor::serverHostedFilter(const QList<CoordinatorAction> &actions)
{
    QList<CoordinatorAction> kept;
    for (const CoordinatorAction &action : actions) {
        // Null when the action is not a note, so the kind may be read only after the pointer
        // check.
        const auto *note = action.as<CoordinatorAction::Note>();
        if ((note && note->note.kind == CoordinatorNoteKind::OfflineHold)
            || action.as<CoordinatorAction::Wake>())
            kept << action;
    }
    return kept;
}
