// Permission gates: a pane's permission request put to the person as a gate note in the scope
// the agent works in, one posted gate per agent, scope and action, the rest waiting behind it.
#include "workspace_coordinator_observation.h"

#include "coordinator_directory.h"

#include "agents/live_state/agent_activity.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/screen_parsers.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "coordination/board/coordination_records.h"
#include "coordination/delivery/dispatch_resolution.h"
#include "coordination/delivery/event_payload.h"
#include "coordination/delivery/host_note_publisher.h"
#include "discussion/approvals/permission_approval_center.h"
#include "discussion/decision_asks.h"
#include "discussion/permission_asks.h"
#include "foundation/agent_id.h"
#include "realtime/subscription_servicing.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/coordination_contract.h"

#include <QPointer>

using Supervision::CoordinatorNote;
using Supervision::CoordinatorNoteKind;
using Supervision::GateQuestion;
using TallowinKit::CoordinationEvent;

namespace {

// A missing payload, a payload that is not an object, an absent key and a value that is not a
// string all give nullopt, so a permission id sent as a number counts as no id at all.
std::optional<QString> gatePayloadString(const CoordinationEvent &event, const QString &key)
{
    if (!event.payload || !event.payload->isObject())
        return std::nullopt;
    const QJsonValue value = event.payload->toJson().toObject().value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// The strings are taken by value because the coroutine's frame outlives the caller across the
// await. self is tested after it: the telemetry sink is used only while the observation still
// lives, so a failure that arrives later is dropped. A success changes nothing here; the gate is
// cleared when the permission.decided event reaches settleGate.
QCoro::Task<> decideGate(QPointer<WorkspaceCoordinatorObservation> self,
                         SubscriptionServicing *subscriptions, DispatchTelemetrySink *telemetry,
                         QString workspaceId, QString requestId, QString decision)
{
    const APIResult<void> decided
        = co_await subscriptions->decidePermission(workspaceId, requestId, decision);
    if (!decided && self)
        telemetry->diag(QStringLiteral("[gate] decide %1 from answer failed: %2")
                            .arg(requestId, decided.error().errorDescription()));
}

} // namespace

// Builds the key under which one gate at a time may stand. White space runs in the action shrink
// to one space and case is dropped, so "Run  Tests" and "run\ntests" both become "run tests" and
// share a gate. U+0001 keeps the three parts apart, so an agent id and scope cannot run together
// into another pair's key.
QString WorkspaceCoordinatorObservation::gateNoteKey(const QString &agent, const QString &scope,
                                                     const QString &action)
{
    const QString words
        = action.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
              .join(QLatin1Char(' '))
              .toLower();
    return canonicalAgentID(agent) + QChar(0x0001) + scope + QChar(0x0001) + words;
}

void WorkspaceCoordinatorObservation::observePermission(const CoordinationEvent &event)
{
    const bool requested = event.type == u"permission.requested";
    if (requested || event.type == u"permission.decided") {
        m_c.shared.approvals.tick();
    }
    // Called for every event type, since an answer is known by its origin and its request id,
    // which applyGateAnswer checks itself.
    applyGateAnswer(event);
    if (requested) {
        const std::optional<QString> permId
            = gatePayloadString(event, QStringLiteral("permission_request_id"));
        if (!permId)
            return;
        const QString agent = canonicalAgentID(
            gatePayloadString(event, QStringLiteral("agent_id")).value_or(QString()));
        if (agent.isEmpty())
            return;
        // Recorded even if poseGate then declines to post. applyGateAnswer looks the agent up
        // here, and settleGate reads the entries that remain to tell whether the pane still needs
        // attention.
        m_state.permissionAgent.insert(*permId, agent);
        if (TerminalRuntime *pane = m_c.registry.runtime(agent))
            pane->reading().setNeedsAttention(true, TerminalAttention::AttentionSource::External);
        noteRequestedActivity(event, agent);
        poseGate(*permId, agent, event);
    } else if (event.type == u"permission.decided") {
        // Settling needs only the permission id; agent and note key come from what was recorded
        // when the request was seen.
        if (const auto permId = gatePayloadString(event, QStringLiteral("permission_request_id")))
            settleGate(*permId);
    }
}

// Shows the requested action as the agent's current step. settleGate clears it again once the
// agent has no open request left.
void WorkspaceCoordinatorObservation::noteRequestedActivity(const CoordinationEvent &event,
                                                            const QString &agent)
{
    AgentActivityRegistry &activity = m_c.shared.activity;
    const std::optional<ParsedPermissionRequest> request
        = ParsedPermissionRequest::fromEvent(event);
    if (!request)
        return;
    const std::optional<QString> phrase = activityPhrase(request->action, request->detail);
    if (!phrase)
        return;
    const QDateTime now = m_c.clock.now();
    const QDateTime at = parseTimestamp(event.created_at).value_or(now);
    // A request created at 12:00:00 is noted when seen at 12:00:44 but not at 12:00:45. A time
    // that cannot be parsed counts as now, and a time in the future gives a negative age and
    // passes.
    if (at.msecsTo(now) >= 45000)
        return;
    AgentActivityNote note;
    note.text = ScreenParsers::truncateMiddle(phrase->trimmed(), 48);
    note.source = AgentActivitySource::ToolCall;
    note.at = at;
    note.help = activityHelpText(request->action, request->detail);
    activity.record(agent, note, now);
}

// Turns the person's answer to a gate into a decision sent to the server. An event that fails one
// of the checks is ignored without a log line, since every event passes through here.
void WorkspaceCoordinatorObservation::applyGateAnswer(const CoordinationEvent &event)
{
    // Only the server-filled source says the person answered: an agent posting a "human."
    // type with an answer decides nothing.
    if (!isHumanOrigin(event))
        return;
    const std::optional<DecisionAnswer> answer = DecisionAnswer::fromEvent(event);
    if (!answer
        || !answer->requestId.startsWith(TallowinKit::CoordinationContract::permissionKeyPrefix))
        return;
    // What follows the prefix, trimmed, is the permission id as it was recorded by
    // observePermission.
    const QString permId
        = answer->requestId.mid(TallowinKit::CoordinationContract::permissionKeyPrefix.size())
              .trimmed();
    if (permId.isEmpty())
        return;
    // The option is normalised before the lookup and sent in that form, so " ABC " is both
    // compared and sent as "abc".
    const QString decision = answer->optionId.trimmed().toLower();
    if (!TallowinKit::CoordinationContract::permissionAnswers().contains(decision))
        return;
    const auto agent = m_state.permissionAgent.constFind(permId);
    // The answer counts only while the request is open and its agent has a pane in this registry.
    // settleGate removes the entry, so an answer that comes after the decision does nothing.
    if (agent == m_state.permissionAgent.cend() || !m_c.registry.runtime(*agent))
        return;
    diag(QStringLiteral("[gate] answer evt=%1 decides %2 → %3").arg(event.id, permId, decision));
    // The task is started and not awaited. No gate state changes here; that waits for the
    // permission.decided event.
    decideGate(this, &m_c.subscriptions, &m_c.telemetry, m_c.workspaceId, permId, decision);
}

// Decides whether a request becomes a gate, and whether it is posted now or has to wait. Nothing
// is recorded until every check has passed, so a request turned down for want of a scope or
// coordinator can still be posed if its event comes in again.
void WorkspaceCoordinatorObservation::poseGate(const QString &permId, const QString &agent,
                                               const CoordinationEvent &event)
{
    const QString action = gatePayloadString(event, QStringLiteral("action")).value_or(QString());
    TerminalRuntime *pane = m_c.registry.runtime(agent);
    if (!pane || pane->reading().launchedApprovalMode() == QStringLiteral("auto"))
        return;
    // A repeated event with the same permission id must neither post a second note nor join the
    // waiting list twice.
    if (m_state.permissionNoted.contains(permId))
        return;
    const std::optional<QString> scope = m_c.host.lastDispatchScope(agent);
    if (!scope)
        return;
    const std::optional<CoordinatorInfo> info = m_c.directory.coordinator(*scope);
    if (!info)
        return;
    const CoordinatorContext context = m_c.resolution.resolve(info->agentID, info->name);
    // A coordinator is not gated by itself.
    if (context.agentId == agent)
        return;
    m_state.permissionNoted.insert(permId);
    const QString noteKey = gateNoteKey(agent, *scope, action);
    // Kept for posted and waiting requests alike, because settleGate finds the shared key through
    // the permission id.
    m_state.permissionNoteKey.insert(permId, noteKey);
    const DeferredGate gate {agent, context.agentId, *scope, action,
                             ParsedPermissionRequest::optionsOf(event)};
    // With p1 posted under this key, p2 for the same agent, scope and action is only stored, along
    // with all that postGate will need, and is posted when p1 is settled.
    if (m_state.permissionPostedByKey.contains(noteKey)) {
        m_state.permissionDeferred.append({permId, gate});
        return;
    }
    postGate(permId, noteKey, gate);
}

// Publishes the gate note. poseGate calls it for the first request under a key and settleGate for
// the next one waiting; both have made sure that no other undecided gate is posted under that key.
void WorkspaceCoordinatorObservation::postGate(const QString &permId, const QString &noteKey,
                                               const DeferredGate &gate)
{
    // When a waiting request takes over, this replaces the settled id, so the key is never free
    // between the two gates.
    m_state.permissionPostedByKey.insert(noteKey, permId);
    const QString name = rosterName(gate.agent);
    // Line breaks become spaces so that the question stays on one line: "run\n\ntests" is shown as
    // "run tests". An action that is empty or blank selects the wording without "to".
    QStringList lines = gate.action.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString actionText = lines.join(QLatin1Char(' ')).trimmed();
    const QString question = actionText.isEmpty()
        ? QStringLiteral("Allow ") + name + QStringLiteral(" to go ahead?")
        : QStringLiteral("Allow ") + name + QStringLiteral(" to ") + actionText + QLatin1Char('?');
    CoordinatorNote note;
    note.kind = CoordinatorNoteKind::PermissionPending;
    note.scope = gate.scope;
    note.text = QStringLiteral("🔐 ") + name + QStringLiteral(" is asking permission")
        + (actionText.isEmpty() ? QString() : QStringLiteral(" to ") + actionText)
        + QStringLiteral(". ") + question;
    note.targetAgentId = gate.agent;
    note.coordinatorAgentId = gate.coordinator;
    if (!actionText.isEmpty())
        note.detail = actionText;
    // The note's source is the permission id, not the id of the event that carried the request.
    note.sourceEventId = permId;
    note.gateQuestion
        = GateQuestion {permId, gate.coordinator, question, permissionAnswerOptions(gate.options)};
    m_c.notePublisher.publish(note);
}

// Removes all record of a decided request and hands its place to the next one waiting. With p1
// posted and p2 and p3 waiting, deciding p1 posts p2 and leaves p3 in the list; deciding p2 first
// just drops it, and p1 stays posted.
void WorkspaceCoordinatorObservation::settleGate(const QString &permId)
{
    State &s = m_state;
    s.permissionNoted.remove(permId);
    if (const auto key = s.permissionNoteKey.constFind(permId); key != s.permissionNoteKey.cend()) {
        // Copied out because the removal on the next line invalidates the iterator.
        const QString noteKey = *key;
        s.permissionNoteKey.remove(permId);
        // Waiting requests that share the settled key, in order of arrival, so the first of them
        // has waited longest.
        QList<std::pair<QString, DeferredGate>> candidates;
        for (const auto &entry : std::as_const(s.permissionDeferred)) {
            if (s.permissionNoteKey.value(entry.first) == noteKey
                && s.permissionNoteKey.contains(entry.first))
                candidates.append(entry);
        }
        s.permissionDeferred.removeIf(
            [&permId](const auto &entry) { return entry.first == permId; });
        QStringList rest;
        for (const auto &candidate : std::as_const(candidates)) {
            if (candidate.first != permId)
                rest << candidate.first;
        }
        const std::optional<QString> posted = s.permissionPostedByKey.contains(noteKey)
            ? std::optional(s.permissionPostedByKey.value(noteKey))
            : std::nullopt;
        if (!posted) {
            if (rest.isEmpty())
                s.permissionPostedByKey.remove(noteKey);
        } else if (*posted == permId) {
            if (rest.isEmpty()) {
                s.permissionPostedByKey.remove(noteKey);
            } else {
                const QString next = rest.first();
                // The search cannot miss, as rest was filled from candidates, so its result can be
                // dereferenced without a test.
                const DeferredGate gate = std::find_if(candidates.cbegin(), candidates.cend(),
                                                       [&next](const auto &candidate) {
                                                           return candidate.first == next;
                                                       })
                                              ->second;
                // The request moves from waiting to posted. Its entry in permissionNoteKey stays,
                // so its own decision finds the key and passes the place on in turn.
                s.permissionDeferred.removeIf(
                    [&next](const auto &entry) { return entry.first == next; });
                diag(QStringLiteral("[gate] %1 settled; posing the pending retry %2 in its place")
                         .arg(permId, next));
                postGate(next, noteKey, gate);
            }
        }
    }
    // Runs for requests that never became a gate too, since observePermission raised the pane's
    // attention for them as well.
    if (const auto agent = s.permissionAgent.constFind(permId); agent != s.permissionAgent.cend()) {
        const QString asker = *agent;
        s.permissionAgent.remove(permId);
        // The decided request is already out of the map here. An agent with p1 and p2 open keeps
        // its attention mark and its step when p1 is decided and loses both with p2.
        const bool othersOpen
            = std::any_of(s.permissionAgent.cbegin(), s.permissionAgent.cend(),
                          [&asker](const QString &other) { return other == asker; });
        if (!othersOpen) {
            if (TerminalRuntime *pane = m_c.registry.runtime(asker))
                pane->reading().setNeedsAttention(false,
                                                  TerminalAttention::AttentionSource::External);
            m_c.shared.activity.clearStep(asker);
        }
    }
}
