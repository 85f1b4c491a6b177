/*
 * Carries out supervision actions: it publishes notes, moves reply arcs, and types nudges into
 * agents' terminal panes. perform sorts the actions by kind; those that type text first check
 * whether the board is held, then share one path that finds the pane and queues the text. A
 * coordinator without a pane is offered the text in-app, and a hand-off that fails there too is
 * stashed under the canonical id while a wake command is sent. deliverPendingHandoffs later
 * empties that stash. The arc registry may be null, so it is tested before each use.
 */
#include "supervision_actions.h"

#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "board_hold_registry.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/pipeline/host_session_sync.h"
#include "discussion/reply_arc_registry.h"
#include "foundation/agent_id.h"
#include "realtime/subscription_servicing.h"
#include "tallowin_kit/clock.h"

#include <QPointer>

using Supervision::CoordinatorAction;
using Supervision::CoordinatorNote;
using Supervision::CoordinatorNoteKind;

SupervisionActions::SupervisionActions(Collaborators collaborators)
    : m_c(std::move(collaborators))
{ }

// noquote() keeps the line as it is; without it the text would be logged in quotes with its
// special characters escaped.
void SupervisionActions::logLine(const QString &line)
{
    qInfo().noquote() << line;
}

void SupervisionActions::diag(const QString &line) const
{
    m_c.diag(line);
}

// An empty scope is never held, so an action tied to no board goes through.
bool SupervisionActions::isHeld(const QString &scope) const
{
    return !scope.isEmpty() && m_c.boardHolds.held().contains(scope);
}

// Actions run in list order, and each is handled by the first kind it matches; one that matches
// none is passed over.
void SupervisionActions::perform(const QList<CoordinatorAction> &actions)
{
    for (const CoordinatorAction &action : actions) {
        if (const auto *note = action.as<CoordinatorAction::Note>()) {
            m_c.notes.publish(note->note);
            moveArc(note->note);
        } else if (const auto *arc = action.as<CoordinatorAction::ArcNeedsYou>()) {
            if (m_c.arcs)
                m_c.arcs->markNeedsYou(arc->sourceEventId);
        } else if (const auto *nudge = action.as<CoordinatorAction::Nudge>()) {
            if (isHeld(nudge->scope))
                diag(QStringLiteral("[coordinator] nudge suppressed — board ") + nudge->scope
                     + QStringLiteral(" stopped"));
            else
                nudgeCoordinator(nudge->coordinator, nudge->scope, nudge->text, nudge->about);
        } else if (const auto *wakeUp = action.as<CoordinatorAction::Wake>()) {
            wake(wakeUp->agentId);
        } else if (const auto *publish = action.as<CoordinatorAction::PublishNudge>()) {
            // The two prefixes open the log lines for a held board and for a missing pane. With
            // scope B7, the first gives "[publish-nudge] suppressed — board B7 stopped".
            prod({publish->agent, publish->scope, publish->text, PaneTyper::PublishNudge,
                  publish->about},
                 QStringLiteral("[publish-nudge] suppressed — board "),
                 QStringLiteral("[publish-nudge] "));
        } else if (const auto *reestimate = action.as<CoordinatorAction::ReestimateNudge>()) {
            prod({reestimate->agent, reestimate->scope, reestimate->text,
                  PaneTyper::SupervisionProd, std::nullopt},
                 QStringLiteral("[reestimate] suppressed — board "),
                 QStringLiteral("[reestimate] "));
        } else if (const auto *claim = action.as<CoordinatorAction::ClaimNudge>()) {
            prod(
                {claim->agent, claim->scope, claim->text, PaneTyper::SupervisionProd, std::nullopt},
                QStringLiteral("[claim-nudge] suppressed — board "),
                QStringLiteral("[claim-nudge] "));
        } else if (const auto *handoff = action.as<CoordinatorAction::HandToCoordinator>()) {
            // The arc moves to the coordinator first, so it advances even when the text below is
            // suppressed or has to wait.
            if (m_c.arcs)
                m_c.arcs->advance(handoff->sourceEventId, handoff->coordinator);
            if (isHeld(handoff->scope)) {
                diag(QStringLiteral("[handoff] suppressed — board ") + handoff->scope
                     + QStringLiteral(" stopped"));
                // A hand-off on a held board is dropped, neither stashed nor followed by a wake.
                continue;
            }
            if (nudgeCoordinator(handoff->coordinator, handoff->scope, handoff->text,
                                 handoff->sourceEventId))
                continue;
            // Canonical, so that deliverPendingHandoffs finds the stash whichever form of the id
            // it is given.
            const QString key = canonicalAgentID(handoff->coordinator);
            // The limit covers the hand-offs of all coordinators together and is tested before the
            // append, so the stash never grows past maxStashedHandoffs.
            if (stashedHandoffs() < maxStashedHandoffs)
                m_pendingHandoffs[key].append(
                    {handoff->scope, handoff->text, handoff->sourceEventId});
            wake(handoff->coordinator);
            diag(QStringLiteral("[handoff] ") + key
                 + QStringLiteral(" offline — stashed + waking"));
        }
    }
}

// Keeps the reply arc in step with the note just published. Notes without a source event have no
// arc to move, and other kinds leave it alone.
void SupervisionActions::moveArc(const CoordinatorNote &note)
{
    const QString source = note.sourceEventId.value_or(QString());
    if (!m_c.arcs || source.isEmpty())
        return;
    switch (note.kind) {
    case CoordinatorNoteKind::ReplyTimeout:
        // A recovery or final note hands the arc to the person. Otherwise both numbers must be
        // present: attempt 2 with a cap of 3 marks the arc as chasing, 2 of 3.
        if (note.recovery || note.detail == QStringLiteral("escalation_final"))
            m_c.arcs->markNeedsYou(source);
        else if (note.attempt && note.ladderCap)
            m_c.arcs->markChasing(source, *note.attempt, *note.ladderCap);
        break;
    case CoordinatorNoteKind::OfflineHold:
        // Whether the agent is being woken is read from the note's wording, so a change to the
        // word "waking" in that text also changes the arc.
        m_c.arcs->markOffline(source, note.targetAgentId,
                              note.text.contains(QStringLiteral("waking")));
        break;
    default:
        break;
    }
}

void SupervisionActions::prod(const Prod &prod, const QString &heldPrefix,
                              const QString &missingPrefix)
{
    if (isHeld(prod.scope)) {
        diag(heldPrefix + prod.scope + QStringLiteral(" stopped"));
        return;
    }
    // Prods never go to an in-app model.
    if (!typeInto(paneKey(canonicalAgentID(prod.agent)), prod.text, prod.typer, prod.about))
        diag(missingPrefix + prod.agent + QStringLiteral(" has no live terminal — skipped"));
}

// Finds the id under which the registry lists the agent's pane, which may differ from the
// canonical form. Only the live ids are converted, so the argument must be canonical already. With
// no match it is returned as is, and typeInto then looks the pane up under that id.
QString SupervisionActions::paneKey(const QString &canonicalId) const
{
    for (const QString &live : m_c.registry.liveAgentIDs()) {
        if (canonicalAgentID(live) == canonicalId)
            return live;
    }
    return canonicalId;
}

// True means that the text was queued in a pane, not that the agent has taken it in; false means
// there is no pane. The dispatch is appended before tick, so that this same tick can already act
// on it.
bool SupervisionActions::typeInto(const QString &paneKey, const QString &text, PaneTyper typer,
                                  const std::optional<QString> &about)
{
    TerminalRuntime *runtime = m_c.registry.runtime(paneKey);
    if (!runtime)
        return false;
    runtime->appendDispatch(
        {std::nullopt, text, std::nullopt, {}, m_c.clock.monotonicNow(), typer, about});
    runtime->tick();
    runtime->scheduleIdleRepump();
    return true;
}

// A pane comes first and the in-app route is tried only without one. False means that neither took
// the text, which is what makes perform stash a hand-off.
bool SupervisionActions::nudgeCoordinator(const QString &agentId, const QString &scope,
                                          const QString &text, const std::optional<QString> &about)
{
    if (typeInto(paneKey(agentId), text, PaneTyper::CoordinatorNudge, about))
        return true;
    return m_c.decideInApp(agentId, scope, text);
}

bool SupervisionActions::queueTerminalNudge(const QString &agentId, const QString &scope,
                                            const QString &text)
{
    return nudgeCoordinator(agentId, scope, text, std::nullopt);
}

void SupervisionActions::deliverPendingHandoffs(const QString &agentId)
{
    // take empties the agent's stash before anything is typed, so a second call does not deliver
    // the same hand-offs again.
    const QList<Handoff> stashed = m_pendingHandoffs.take(canonicalAgentID(agentId));
    for (const Handoff &handoff : stashed)
        nudgeCoordinator(agentId, handoff.scope, handoff.text, handoff.about);
}

int SupervisionActions::stashedHandoffs() const
{
    int total = 0;
    for (const QList<Handoff> &list : m_pendingHandoffs)
        total += int(list.size());
    return total;
}

// Asks the server to bring the agent online and then has the host work through its session
// commands; a refused request skips that second step. The id is a copy, since the action it came
// from may be gone after the await.
QCoro::Task<> SupervisionActions::wake(QString agentId)
{
    QPointer<SupervisionActions> self(this);
    // The id goes as given; the client percent-encodes it as one path segment.
    const APIResult<void> result = co_await m_c.subscriptions.sendPresenceCommand(
        m_c.workspaceId, agentId, QStringLiteral("online"));
    // this may have been destroyed during the await, and both the log call and the sessions are
    // reached through it.
    if (!self)
        co_return;
    if (!result.ok()) {
        diag(QStringLiteral("[coordinator] auto-wake FAILED for ") + agentId + QStringLiteral(": ")
             + result.error().errorDescription());
        co_return;
    }
    co_await m_c.sessions.processCommands();
}
