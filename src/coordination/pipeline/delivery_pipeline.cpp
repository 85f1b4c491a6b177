/*
 * Moves one coordination event from observation to a pane or an in-app model. gate yields the
 * isHuman flag that targets takes, and the Resolution from targets supplies the lists for
 * stashAndWake and deliver. deliver chooses a route per target, with handOff covering the terminal
 * one, and successful routes end in noteDispatched. The coroutines suspend along the way, so
 * registry state can change between steps and is looked up again where that matters.
 */
#include "delivery_pipeline.h"

#include "host_session_sync.h"
#include "task_event_notifier.h"

#include "agents/agent_attention_registry.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/terminal/event_targets.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "coordination/delivery/carried_deliveries.h"
#include "coordination/delivery/event_payload.h"
#include "coordination/delivery/pending_delivery.h"
#include "coordination/delivery/relay_breaker.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_observation.h"
#include "discussion/message_delivery_registry.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/coordination_contract.h"

using TallowinKit::CoordinationEvent;

DeliveryPipeline::DeliveryPipeline(Collaborators collaborators)
    : m_c(collaborators)
{ }

// Applies no gate of its own, so events that gate would turn away still teach the enricher,
// directory and observation what they carry.
void DeliveryPipeline::observe(const CoordinationEvent &event)
{
    m_c.enricher.rememberAttachments(event);
    m_c.enricher.rememberThreadScope(event);
    m_c.directory.learnScopeRoom(event);
    m_c.observation.observePermission(event);
    m_c.observation.observe(event);
    // Heartbeats are the one kind of card event left out, so listeners are not told of a card
    // merely being kept alive.
    if (event.type.startsWith(QStringLiteral("task.")) && event.type != u"task.heartbeat")
        Q_EMIT m_c.taskEvents.taskEventObserved(event.type);
}

// Not a pure query: through isHeld, a person's event releases stopped boards. The deliverability
// test comes first, so an event with nothing to deliver releases nothing.
std::optional<DeliveryPipeline::Verdict> DeliveryPipeline::gate(const CoordinationEvent &event,
                                                                const QString &label)
{
    if (!isDeliverable(event)) {
        m_c.telemetry.diag(
            QStringLiteral("[%1] evt=%2 type=%3 not dispatched — no message, task or attachment")
                .arg(label, event.id, event.type));
        return std::nullopt;
    }
    // Only the server-filled source says a person posted it: an agent may post any type.
    const bool human = isHumanOrigin(event);
    if (isHeld(event, human))
        return std::nullopt;
    return Verdict {human, m_c.relayBreaker.isCoordinatorEvent(event, human), feedScopeKey(event)};
}

bool DeliveryPipeline::isHeld(const CoordinationEvent &event, bool isHuman)
{
    const QStringList scopes = deliveryScopeKeys(event);
    // A person's message is never held; it lifts the hold on the scopes it addresses, and agents'
    // later events there pass again.
    if (isHuman) {
        if (!scopes.isEmpty())
            m_c.boardHolds.release(scopes);
        return false;
    }
    if (!isBoardStopped(event, m_c.boardHolds.held()))
        return false;
    m_c.telemetry.diag(QStringLiteral("[deliver] evt=%1 scope=%2 HELD — board stopped, not "
                                      "dispatched")
                           .arg(event.id, event.subject_object_id.value_or(QStringLiteral("nil"))));
    return true;
}

// The event and the id set are taken by value because the coroutine suspends, and a caller's
// references could be gone when it resumes.
QCoro::Task<DeliveryPipeline::Resolution> DeliveryPipeline::targets(CoordinationEvent event,
                                                                    QSet<QString> localAgentIds,
                                                                    bool isHuman,
                                                                    bool useCachedCoordinator)
{
    CoordinatorDirectory &directory = m_c.directory;
    // Awaited before parentBoard is asked below, which reads the index.
    co_await directory.prepareRoomIndex(event);

    // Gathers the payload's room, the subject and the subject's parent board, so an event on a
    // sub-board also matches agents seated in the parent room.
    QSet<QString> scopes;
    if (const auto room = payloadRoomID(event))
        scopes.insert(*room);
    const QString subject
        = event.subject_object_id ? event.subject_object_id->trimmed() : QString();
    if (!subject.isEmpty()) {
        scopes.insert(subject);
        if (const auto parent = m_c.boardIndex.parentBoard(subject))
            scopes.insert(*parent);
    }
    QSet<QString> scopedLocals;
    if (!scopes.isEmpty()) {
        for (const QString &local : std::as_const(localAgentIds)) {
            const auto room = m_c.recipes.roomId(local);
            if (room && scopes.contains(*room))
                scopedLocals.insert(local);
        }
    }
    const QSet<QString> roster = directory.rosterAgentIDs();
    const QSet<QString> roomTeam = directory.teamAgentIDs(event);

    Resolution resolution;
    // A person's event, or one whose room has no known team, is not narrowed: all local agents and
    // the whole roster stay candidates.
    if (isHuman || roomTeam.isEmpty()) {
        resolution.candidates = localAgentIds;
        resolution.rosterCandidates = roster;
    } else {
        // An agent's event stays within the room's team.
        QSet<QString> allowed = roomTeam;
        // Local agents seated in the event's room are allowed even when the team does not list
        // them. With team {a, b}, locals {a, c, d} and only c seated there, allowed is {a, b, c}
        // and the candidates are {a, c}.
        for (const QString &local : std::as_const(scopedLocals))
            allowed.insert(canonicalAgentID(local));
        for (const QString &local : std::as_const(localAgentIds)) {
            if (allowed.contains(canonicalAgentID(local)))
                resolution.candidates.insert(local);
        }
        for (const QString &member : roster) {
            if (allowed.contains(canonicalAgentID(member)))
                resolution.rosterCandidates.insert(member);
        }
    }
    TargetDirectory names;
    names.nameIndex = directory.agentIDsByName();
    names.rosterIds = resolution.rosterCandidates;
    resolution.targets = eligibleTargets(eventAddress(event), resolution.candidates, names);
    // The coordinator is a fallback for events that reach no eligible target. It is chosen with
    // the narrowed candidates in hand, after a refresh unless the caller accepts the cached one.
    if (resolution.targets.isEmpty()) {
        if (!useCachedCoordinator)
            co_await directory.refreshCoordinators();
        if (const auto coordinator = directory.coordinatorRecipient(event, resolution.candidates))
            resolution.targets << *coordinator;
    }
    const AgentPauseRegistry *pauses = &m_c.pauses;
    // Pauses are applied last, so a message for a paused agent is not redirected to the
    // coordinator; the target list may simply end up empty.
    resolution.targets.removeIf([pauses](const QString &target) {
        return pauses->paused().contains(canonicalAgentID(target));
    });
    co_return resolution;
}

bool DeliveryPipeline::stashAndWake(const CoordinationEvent &event, const QStringList &targets,
                                    const QSet<QString> &rosterCandidates)
{
    // Target ids may be spelled differently from the queue's, so both sets passed to it are built
    // in canonical form.
    QSet<QString> routed;
    for (const QString &target : targets)
        routed.insert(canonicalAgentID(target));
    // Roster agents of a remote or server-hosted kind, which the queue is told about separately
    // from those routed here. An agent without a kind goes through the same two checks as none.
    QSet<QString> elsewhere;
    for (const DiscussionAgent &agent : m_c.directory.lastRoster()) {
        const std::optional<QString> kind
            = agent.kind ? std::optional<QString>(agent.kind->trimmed().toLower()) : std::nullopt;
        if (TallowinKit::CoordinationContract::isRemoteKind(kind)
            || TallowinKit::CoordinationContract::isServerHostedKind(kind))
            elsewhere.insert(canonicalAgentID(agent.agentId));
    }
    const bool kept = m_c.pending.stash(event, routed, m_c.directory.agentIDsByName(),
                                        rosterCandidates, elsewhere);
    // Follows the stash so that the event is already queued when an agent wakes, and runs whether
    // or not the queue kept it.
    m_c.wake.wake(event);
    return kept;
}

QCoro::Task<> DeliveryPipeline::deliver(QStringList targets, CoordinationEvent event)
{
    // One memo serves all targets of the event. handOff takes it by reference, which holds because
    // this frame waits for each call to finish.
    DispatchTextMemo memo;
    bool delivered = false;
    for (const QString &target : std::as_const(targets)) {
        const QString agent = canonicalAgentID(target);
        // The order of the branches is the order of preference: an open pane, then waiting for a
        // launchable agent, then the API, then the embedded model. An agent with both a pane and
        // an API model is therefore served by its pane.
        if (const TerminalRuntime *pane = m_c.registry.runtime(target)) {
            // Behind what is still held for it: a woken agent gets its messages in the order
            // they were posted, not a newer one first because its pane came up.
            if (m_c.pending.holdsAhead(agent, pane->readyFired())) {
                m_c.telemetry.diag(
                    QStringLiteral("[deliver] evt=%1 → %2 HELD behind its earlier held messages")
                        .arg(event.id, agent));
                m_c.pending.stashBehind(event, agent);
                continue;
            }
            // The await stands left of the || on purpose: the other way round, one success would
            // short-circuit and later targets would get no hand-off.
            delivered = co_await handOff(event, target, agent, memo) || delivered;
        } else if (m_c.directory.isLaunchable(agent)) {
            // Waiting writes only a diagnostic line: no dispatch phase is recorded and the target
            // does not count as delivered.
            m_c.telemetry.diag(
                QStringLiteral("[deliver] evt=%1 → %2 WAITING — launchable, no terminal attached "
                               "yet")
                    .arg(event.id, agent));
        } else if (m_c.responder.apiAgentIds().contains(agent)) {
            record(event, DispatchPhase::Queued, DispatchTransport::Api, agent,
                   QStringLiteral("no terminal → API"));
            m_c.responder.respondViaAPI(event, agent);
            noteDispatched(event, agent, false);
            delivered = true;
        } else if (m_c.responder.localAgentIds().contains(agent)) {
            record(event, DispatchPhase::Queued, DispatchTransport::Embedded, agent,
                   QStringLiteral("no terminal → embedded"));
            m_c.responder.respondEmbedded(event, agent);
            noteDispatched(event, agent, false);
            delivered = true;
        } else {
            // No route matched, yet handOff looks the pane up once more: one opened in the
            // meantime gets the message, otherwise a Failed record is left.
            delivered = co_await handOff(event, target, agent, memo) || delivered;
        }
    }
    // One successful target is enough. If one is held and another accepted, the message is marked
    // Sent; if all are held or waiting, it is not.
    if (delivered)
        m_c.receipts.mark(event.id, MessageDeliveryRegistry::Receipt::Sent);
}

QCoro::Task<bool> DeliveryPipeline::handOff(CoordinationEvent event, QString target, QString agent,
                                            DispatchTextMemo &memo)
{
    const EnrichedDispatch dispatch = co_await m_c.enricher.enrich(event, target, memo);
    // Happens before the pane is known to exist, so the scope is remembered even for a hand-off
    // that then fails.
    rememberScope(agent, event.subject_object_id);
    // The pane may have closed while the text was built.
    TerminalRuntime *runtime = m_c.registry.runtime(target);
    // A vanished pane is reported under Terminal, since there is no profile left to tell.
    const DispatchTransport transport
        = runtime && TerminalProfiles::runsLocalModels(runtime->profile())
        ? DispatchTransport::Ollama
        : DispatchTransport::Terminal;
    // Queued is written before the runtime check, so a failed hand-off leaves both a Queued and a
    // Failed record.
    record(event, DispatchPhase::Queued, transport, agent, QString());
    // Must precede enqueueDispatch, so that the turn it starts can already find its scope.
    m_c.dispatchScopes.record(event.id, event.subject_object_id);
    if (!runtime) {
        record(event, DispatchPhase::Failed, transport, agent,
               QStringLiteral("no terminal accepted enqueue"));
        co_return false;
    }
    runtime->enqueueDispatch(dispatch.text, true, event.id, dispatch.threadRoot, dispatch.covers);
    noteDispatched(event, agent, true);
    co_return true;
}

void DeliveryPipeline::noteDispatched(const CoordinationEvent &event, const QString &agentId,
                                      bool viaTerminal)
{
    m_c.observation.promptedSinceLastPost.insert(promptedKey(agentId, event));
    m_c.scopeReconciler.noteDispatch(event, agentId, viaTerminal);
    // API and embedded dispatches pass false for viaTerminal and so are not carried; neither are
    // agents' own events.
    if (viaTerminal && m_c.carried && isHumanOrigin(event))
        m_c.carried->carry(event, agentId);
}

std::optional<QString> DeliveryPipeline::lastScope(const QString &agentId) const
{
    // The lookup uses the id as given. handOff stores under the canonical id, so callers need to
    // pass that form.
    const auto found = m_lastScopeByAgent.constFind(agentId);
    if (found == m_lastScopeByAgent.constEnd())
        return std::nullopt;
    return *found;
}

// A dispatch without a scope erases the earlier entry, so lastScope answers none instead of a
// stale room.
void DeliveryPipeline::rememberScope(const QString &agentId, const std::optional<QString> &scope)
{
    if (scope)
        m_lastScopeByAgent.insert(agentId, *scope);
    else
        m_lastScopeByAgent.remove(agentId);
}

QString DeliveryPipeline::promptedKey(const QString &agentId, const CoordinationEvent &event)
{
    const QString subject
        = event.subject_object_id ? event.subject_object_id->trimmed() : QString();
    // Agent a1 with subject " room7 " gives a1, U+001F, room7; a missing or blank subject gives
    // a1, U+001F, __general__. The separator keeps ab + c distinct from a + bc.
    return agentId + QChar(0x1F) + (subject.isEmpty() ? QStringLiteral("__general__") : subject);
}

void DeliveryPipeline::record(const CoordinationEvent &event, DispatchPhase phase,
                              DispatchTransport transport, const QString &agentId,
                              const QString &detail)
{
    // The sink gets the same transition twice, as a log line and as a record stamped from the
    // injected clock, so the two must be kept in step.
    m_c.telemetry.logTransition(event.id, phase, transport, agentId, event.subject_object_id,
                                detail, 0);
    m_c.telemetry.transition(event.id, phase, transport, agentId, event.subject_object_id, detail,
                             0, m_c.clock.now());
}
