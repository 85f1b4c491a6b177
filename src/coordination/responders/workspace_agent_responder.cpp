/*
 * Answers events for in-app agents by running their model and publishing its reply. The refresh
 * methods sort the roster into m_api and m_local; respondViaAPI and respondEmbedded register a
 * turn through begin and start a detached coroutine. Both kinds of turn build their chat with
 * buildPrompt, ask their model and pass the result to settle, which records it, publishes it and
 * calls end. m_inFlight, m_tasks, m_responded and m_cancelled share one key of event and agent, by
 * which begin turns repeats away. The coroutines hold a QPointer, since the responder may be
 * destroyed while they wait.
 */
#include "workspace_agent_responder.h"

#include "agents/adapters/agent_identity_prompt.h"
#include "agents/ports/delivery_receipts.h"
#include "agents/providers/provider_registry.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/delivery/delivery_predicates.h"
#include "coordination/delivery/event_payload.h"
#include "coordination/ports/dispatch_recorders.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_interaction_log.h"
#include "coordinator_tool.h"
#include "foundation/agent_id.h"
#include "realtime/subscription_servicing.h"
#include "tallowin_kit/clock.h"
#include "workspace_tool_executor.h"

#include <QJsonObject>

namespace {

// Typed by the person: the server's source says so, whatever the type says.
bool typedByPerson(const TallowinKit::CoordinationEvent &event)
{
    // Lower-casing makes "Human.Chat" match the prefix; "message" has to match as a whole. Either
    // way the origin check must pass too.
    const QString type = event.type.toLower();
    return (type.startsWith(QLatin1String("human.")) || type == u"message") && isHumanOrigin(event);
}

} // namespace

// Hooks that do nothing, for a responder without the turn services. The lambdas are matched to the
// struct's members by position, so their order must follow the declaration. With these,
// buildPrompt falls back to the event itself as history, a coordinator gets no extra system text,
// and its answer is only trimmed.
WorkspaceAgentResponder::Services::Turn WorkspaceAgentResponder::Services::Turn::none()
{
    return {[](QString, QString) -> QCoro::Task<QList<TallowinKit::CoordinationEvent>> {
                co_return QList<TallowinKit::CoordinationEvent>();
            },
            [](QString answer, std::optional<QString>, std::optional<QString>, QStringList,
               bool) -> QCoro::Task<QString> { co_return answer.trimmed(); },
            [](const QString &, const QString &, const std::optional<QString> &) {
                return QStringList();
            },
            [](const std::optional<QString> &, bool, const std::optional<QString> &) {
                return std::optional<QString>();
            },
            [](const QString &) { return std::optional<QString>(); },
            [](const TallowinKit::CoordinationEvent &) {},
            noDecisionProfile};
}

WorkspaceAgentResponder::WorkspaceAgentResponder(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
{ }

// Turns still waiting are told to stop; when they resume, their QPointer is null and they leave
// without touching members.
WorkspaceAgentResponder::~WorkspaceAgentResponder()
{
    for (const TallowinKit::CancellationToken &token : std::as_const(m_tasks))
        token->cancel();
}

// cancelResponders finds turns by the tail of this key, the separator followed by the canonical
// agent id, so a change of layout has to be made in both places.
QString WorkspaceAgentResponder::responderKey(const QString &eventId, const QString &agentId)
{
    return eventId + QChar(0x01) + agentId;
}

QSet<QString> WorkspaceAgentResponder::apiAgentIds() const
{
    return QSet<QString>(m_api.keyBegin(), m_api.keyEnd());
}

QSet<QString> WorkspaceAgentResponder::localAgentIds() const
{
    return QSet<QString>(m_local.keyBegin(), m_local.keyEnd());
}

// Gives nothing for a row without a kind, with an unknown provider, or with a provider of the
// other sort, so one row cannot be both a cloud and an embedded agent. An embedded row without a
// model takes the default; a cloud row keeps its empty model.
std::optional<WorkspaceAgentResponder::HostedAgent>
WorkspaceAgentResponder::classify(const DiscussionAgent &row, bool cloud) const
{
    if (!row.kind)
        return std::nullopt;
    const QString kind = row.kind->trimmed().toLower();
    const std::optional<ProviderDescriptor> provider = m_s.providers.find(kind);
    if (!provider || provider->kind != (cloud ? ProviderKind::Cloud : ProviderKind::Embedded))
        return std::nullopt;
    QString model = row.model.value_or(QString());
    if (!cloud && model.isEmpty())
        model = m_s.defaultModel;
    return HostedAgent {kind, model, row.displayName, row.roles.value_or(QStringList())};
}

// Fetches the roster if needed, then rebuilds m_api from it. An empty roster leaves the agents
// known so far in place.
QCoro::Task<> WorkspaceAgentResponder::refreshApiAgents()
{
    QPointer<WorkspaceAgentResponder> self = this;
    co_await m_s.directory.refreshRoster();
    if (!self)
        co_return;
    // The roster read within its time-to-live is classified again too: a provider key that came
    // after the last read makes its agents answerable now, not when the roster is next fetched.
    if (m_s.directory.lastRoster().isEmpty())
        co_return;
    // Filled aside and assigned at the end, so agents that left the roster or lost their provider
    // key drop out.
    QHash<QString, HostedAgent> hosted;
    for (const DiscussionAgent &row : m_s.directory.lastRoster()) {
        const std::optional<HostedAgent> agent = classify(row, true);
        const QString id = canonicalAgentID(row.agentId);
        if (agent && !id.isEmpty() && m_s.api.hasKey(agent->kind))
            hosted.insert(id, *agent);
    }
    m_api = hosted;
}

// Works on the roster last read and does not fetch it, so refreshApiAgents or another reader has
// to have loaded it. Unlike there, an empty roster empties the map.
QCoro::Task<> WorkspaceAgentResponder::refreshLocalAgents()
{
    QPointer<WorkspaceAgentResponder> self = this;
    QHash<QString, HostedAgent> hosted;
    // A copy, because the loop awaits and the directory may replace its roster in the meantime.
    const QList<DiscussionAgent> roster = m_s.directory.lastRoster();
    for (const DiscussionAgent &row : roster) {
        const std::optional<HostedAgent> agent = classify(row, false);
        const QString id = canonicalAgentID(row.agentId);
        if (!agent || id.isEmpty())
            continue;
        const QString model = agent->model;
        const bool ready = co_await m_s.local.isModelReady(model);
        if (!self)
            co_return;
        if (ready)
            hosted.insert(id, *agent);
    }
    // Assigned after the last await, so anyone asking for the local agents while the checks run
    // sees the previous set whole.
    m_local = hosted;
}

// Registers a turn and fills it, or returns false and leaves it untouched. A key is refused while
// its turn runs, after its reply was published and after the person stopped it. A failed turn is
// in none of these sets once ended, so the same event may be tried again.
bool WorkspaceAgentResponder::begin(const TallowinKit::CoordinationEvent &event,
                                    const QString &agentId, Turn *turn)
{
    const QString key = responderKey(event.id, agentId);
    if (m_responded.contains(key) || m_cancelled.contains(key) || m_inFlight.contains(key))
        return false;
    m_inFlight.insert(key);
    m_s.turn.remember(event);
    turn->key = key;
    turn->event = event;
    turn->agentId = agentId;
    turn->scope = event.subject_object_id;
    turn->stop = TallowinKit::Cancellation::create();
    // The map and the turn share one token: cancelling it here is what the running coroutine later
    // sees in turn.stop.
    m_tasks.insert(key, turn->stop);
    return true;
}

void WorkspaceAgentResponder::respondViaAPI(const TallowinKit::CoordinationEvent &event,
                                            const QString &agentId)
{
    Turn turn;
    if (!begin(event, agentId, &turn))
        return;
    // An agent that is not in the map gives a default HostedAgent rather than an error.
    turn.agent = m_api.value(canonicalAgentID(agentId));
    // Not awaited: the coroutine owns its copy of the turn and runs up to its first suspension
    // before this call returns.
    runApiTurn(this, turn);
}

void WorkspaceAgentResponder::respondEmbedded(const TallowinKit::CoordinationEvent &event,
                                              const QString &agentId)
{
    Turn turn;
    if (!begin(event, agentId, &turn))
        return;
    turn.agent = m_local.value(canonicalAgentID(agentId));
    runEmbeddedTurn(this, turn);
}

int WorkspaceAgentResponder::cancelResponders(const QString &agentId)
{
    // The separator is part of the suffix, so stopping "bob" leaves the turns of "jimbob" alone.
    const QString suffix = QChar(0x01) + canonicalAgentID(agentId);
    int count = 0;
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        if (!it.key().endsWith(suffix)) {
            ++it;
            continue;
        }
        it.value()->cancel();
        // Remembering the key keeps begin from starting the stopped turn again. Past keyLimit the
        // whole set is emptied, which bounds its size.
        m_cancelled.insert(it.key());
        if (m_cancelled.size() > keyLimit)
            m_cancelled.clear();
        // The key stays in m_inFlight until the coroutine itself reaches end; only the token's
        // entry goes now.
        it = m_tasks.erase(it);
        ++count;
    }
    return count;
}

// Has to be reached on every way out of a turn while the responder lives, or the key stays in
// flight and begin refuses it. The signal comes last, so a listener already finds the key free.
void WorkspaceAgentResponder::end(const QString &key)
{
    m_inFlight.remove(key);
    m_tasks.remove(key);
    Q_EMIT turnFinished(key);
}

void WorkspaceAgentResponder::report(const Turn &turn, Transport transport, int phase,
                                     const QString &detail)
{
    const DispatchTransport via
        = transport == Transport::Api ? DispatchTransport::Api : DispatchTransport::Embedded;
    const auto dispatchPhase = DispatchPhase(phase);
    m_s.telemetry.logTransition(turn.event.id, dispatchPhase, via, turn.agentId, turn.scope, detail,
                                0);
    m_s.telemetry.transition(turn.event.id, dispatchPhase, via, turn.agentId, turn.scope, detail, 0,
                             m_s.clock.now());
    // Phases that prove the event arrived also mark it as received for this agent.
    if (confirmsDelivery(dispatchPhase))
        m_s.receipts.markReceived(turn.event.id, turn.agentId);
}

bool WorkspaceAgentResponder::isScopeCoordinator(const TallowinKit::CoordinationEvent &event,
                                                 const QString &agentId) const
{
    // The room is worked out from the event's subject, the room in its payload and the canonical
    // scope together, so an event on a card or board can still lead to its room's coordinator.
    const std::optional<QString> room
        = m_s.directory.roomIdWithCastTeam(event.subject_object_id, payloadRoomID(event),
                                           m_s.directory.canonicalScope(event.subject_object_id));
    const std::optional<CoordinatorInfo> coordinator = m_s.directory.coordinator(room);
    // Only agentId is brought to canonical form here; the directory's id is compared as it is and
    // must already have that form.
    return coordinator && canonicalAgentID(agentId) == coordinator->agentID;
}

QCoro::Task<> WorkspaceAgentResponder::runApiTurn(QPointer<WorkspaceAgentResponder> self, Turn turn)
{
    if (!self)
        co_return;
    self->report(turn, Transport::Api, int(DispatchPhase::DeliveredToTransport), QString());
    const std::optional<QString> noExtra;
    const QList<InferenceChatMessage> messages = co_await self->buildPrompt(
        turn.event, turn.agentId, turn.agent.displayName, turn.agent.roles, noExtra);
    if (!self)
        co_return;
    const std::optional<QString> answer
        = co_await self->m_s.api.reply(turn.agent.kind, turn.agent.model, messages);
    if (!self)
        co_return;
    // answer stays separate from text, so that settle can tell no reply at all from a blank one.
    const QString text = answer ? answer->trimmed() : QString();
    co_await self->settle(turn, Transport::Api, messages, answer, text);
}

QCoro::Task<> WorkspaceAgentResponder::runEmbeddedTurn(QPointer<WorkspaceAgentResponder> self,
                                                       Turn turn)
{
    if (!self)
        co_return;
    self->report(turn, Transport::Embedded, int(DispatchPhase::DeliveredToTransport), QString());
    // Also covers an agent that was missing from m_local and so came with an empty model.
    const QString model = turn.agent.model.isEmpty() ? self->m_s.defaultModel : turn.agent.model;
    const std::optional<QString> room = payloadRoomID(turn.event);
    const bool coordinator = self->isScopeCoordinator(turn.event, turn.agentId);

    std::optional<QString> extra;
    if (coordinator) {
        extra = self->m_s.turn.coordinatorSystemText(
            turn.event.subject_object_id, embeddedModelFamily(model) == EmbeddedModelFamily::Gemma4,
            room);
        // The steps are added only to an existing coordinator text and only for what the person
        // typed, so an event from another agent does not bring them in.
        if (extra && typedByPerson(turn.event)) {
            // Steps of a turn without a room are looked up under the general scope.
            const QString stepsScope
                = room && !room->isEmpty() ? *room : QStringLiteral("__general__");
            if (const std::optional<QString> steps = self->m_s.turn.stepsText(stepsScope))
                *extra += *steps;
        }
    }
    const QList<InferenceChatMessage> messages = co_await self->buildPrompt(
        turn.event, turn.agentId, turn.agent.displayName, turn.agent.roles, extra);
    if (!self)
        co_return;

    // The coordinator's tools; once the person stopped the turn they run nothing.
    auto log = std::make_shared<CoordinatorToolExecutor::ExecutionLog>();
    // Both stay empty for an agent that is not the coordinator, so its model is offered no tools.
    std::optional<QJsonArray> schemas;
    LocalAgentSupport::ToolRunner runner;
    if (coordinator) {
        schemas = CoordinatorTool::functionSchemas();
        WorkspaceToolExecutor::ToolRunner tools
            = self->m_s.tools.toolRunner(turn.event.subject_object_id, room, log);
        TallowinKit::CancellationToken stop = turn.stop;
        // The captures live in the function object, not in the coroutine it starts, so the runner
        // has to stay alive while a tool call is suspended. The stop is tested at each call: tools
        // that already ran stay done, and later calls get an error text as their result.
        runner = [tools, stop](QString name, QString arguments) -> QCoro::Task<QString> {
            if (TallowinKit::isCancelled(stop))
                co_return WorkspaceToolExecutor::errorText(stoppedDetail);
            co_return co_await tools(name, arguments);
        };
    }
    const std::optional<QString> answer
        = co_await self->m_s.local.reply(model, messages, schemas, runner);
    if (!self)
        co_return;
    QString text = answer ? answer->trimmed() : QString();
    // A stopped coordinator carries out nothing of its answer.
    if (answer && coordinator && !TallowinKit::isCancelled(turn.stop)) {
        // Read after the reply has ended, because the tools fill the log while the model is
        // answering.
        const QStringList confirmations = log->confirmations;
        // Gets the answer as the model gave it, not the trimmed text, and what it returns replaces
        // the text to post.
        text = co_await self->m_s.turn.executeDirectives(*answer, turn.event.subject_object_id,
                                                         room, confirmations, log->didExecute);
        if (!self)
            co_return;
    }
    co_await self->settle(turn, Transport::Embedded, messages, answer, text);
}

// Keeps the whole chat sent to the model beside its raw output and the text meant for posting, so
// that trimming and carried-out directives can be told apart from what the model said.
void WorkspaceAgentResponder::recordInteraction(const Turn &turn, Transport transport,
                                                const QList<InferenceChatMessage> &messages,
                                                const QString &rawOutput, const QString &finalText)
{
    CoordinatorInteractionLog::Entry entry;
    entry.at = m_s.clock.now();
    entry.agentId = turn.agentId;
    entry.agentName = turn.agent.displayName;
    entry.scope = turn.scope;
    entry.transport
        = transport == Transport::Api ? QStringLiteral("api") : QStringLiteral("embedded");
    for (const InferenceChatMessage &message : messages)
        entry.input.append({InferenceChatMessage::roleName(message.role), message.content});
    entry.rawOutput = rawOutput;
    entry.finalText = finalText;
    m_s.interactions.append(std::move(entry));
}

// Ends a turn in a fixed order: no answer, blank text and a stop each report Failed and return;
// what is left is mirrored and published. Arguments are taken by value because they must survive
// the await on the post.
QCoro::Task<> WorkspaceAgentResponder::settle(Turn turn, Transport transport,
                                              QList<InferenceChatMessage> messages,
                                              std::optional<QString> answer, QString text)
{
    QPointer<WorkspaceAgentResponder> self = this;
    if (!answer) {
        report(turn, transport, int(DispatchPhase::Failed), QStringLiteral("model returned nil"));
        recordInteraction(turn, transport, messages, nilOutput, QString());
        end(turn.key);
        co_return;
    }
    // Any answer counts as proof that the model took the input, even a blank one. For "  \n" the
    // text is empty, so the turn reports InputVerified, records emptyOutput and then reports
    // Failed with "empty reply".
    report(turn, transport, int(DispatchPhase::InputVerified), QString());
    recordInteraction(turn, transport, messages, *answer, text.isEmpty() ? emptyOutput : text);
    if (text.isEmpty()) {
        report(turn, transport, int(DispatchPhase::Failed), QStringLiteral("empty reply"));
        end(turn.key);
        co_return;
    }
    // The last look at the stop before posting; a stop that comes during the post no longer holds
    // the reply back.
    if (TallowinKit::isCancelled(turn.stop)) {
        report(turn, transport, int(DispatchPhase::Failed), stoppedDetail);
        end(turn.key);
        co_return;
    }
    // Mirrored before the post, so the mirror holds the reply even when publishing fails.
    if (m_s.mirror.isCapturing())
        m_s.mirror.recordResponse(
            turn.agentId,
            transport == Transport::Api ? QStringLiteral("api") : QStringLiteral("embedded"), text);
    SubscriptionServicing::EventPost post;
    post.senderAgentId = turn.agentId;
    post.hostSessionId = m_s.subscriber;
    post.topic = QStringLiteral("agent.message");
    post.type = QStringLiteral("agent.message");
    post.text = text;
    // The reply joins the thread's root: for event e2 with parent e1 the parent is e1, and for e1
    // without a parent it is e1 itself.
    post.parentEventId = turn.event.parent_id && !turn.event.parent_id->isEmpty()
        ? turn.event.parent_id
        : std::optional<QString>(turn.event.id);
    post.subjectObjectId = turn.scope;
    post.mentions = m_s.turn.mentions(text, turn.agentId, turn.scope);
    const APIResult<std::optional<QString>> published
        = co_await m_s.subscriptions.publishEvent(m_s.workspaceId, post);
    if (!self)
        co_return;
    if (published) {
        // Marked only once the post succeeded, so a failed post leaves the event open to another
        // try. The set is emptied whole when it outgrows keyLimit.
        m_responded.insert(turn.key);
        if (m_responded.size() > keyLimit)
            m_responded.clear();
        report(turn, transport, int(DispatchPhase::Responded), QString());
    } else {
        report(turn, transport, int(DispatchPhase::Failed),
               QStringLiteral("publish threw: ") + published.error().errorDescription());
    }
    end(turn.key);
}

// Builds the system message first, then the thread in the order fetchThread gives it, seen from
// this agent's side: its own posts become assistant messages and the rest user messages.
QCoro::Task<QList<InferenceChatMessage>>
WorkspaceAgentResponder::buildPrompt(TallowinKit::CoordinationEvent event, QString agentId,
                                     QString displayName, QStringList roles,
                                     std::optional<QString> extra)
{
    QPointer<WorkspaceAgentResponder> self = this;
    QString prefix;
    if (std::optional<QString> identity
        = agentIdentityPrompt(displayName, roles, std::nullopt, [this](bool personaAppended) {
              return m_s.turn.decisionProfile(personaAppended);
          })) {
        // In-app agents cannot read files on this computer: the local page intake goes.
        identity->remove(localIntakeParagraph());
        // Tested after the removal, since the identity may have held nothing else; a bare space
        // would then open the prompt.
        if (!identity->isEmpty())
            prefix = *identity + QLatin1Char(' ');
    }
    QString system
        = prefix
        + QStringLiteral(
              "You're a participant in a shared Tallowin discussion. Reply concisely as ")
        + displayName + QStringLiteral(", in plain text — no preamble.");
    if (extra)
        system += QLatin1Char(' ') + *extra;
    QList<InferenceChatMessage> messages {{InferenceChatMessage::Role::System, system}};

    // The same rule that settle uses for the reply's parent, so the model reads the thread its
    // answer will join.
    const QString root
        = event.parent_id && !event.parent_id->isEmpty() ? *event.parent_id : event.id;
    QList<TallowinKit::CoordinationEvent> history
        = co_await m_s.turn.fetchThread(m_s.workspaceId, root);
    // What is returned here goes unused: the calling turn tests its own pointer next and stops.
    if (!self)
        co_return messages;
    // With no thread to read, the event alone is the history, so that the model still has
    // something to answer.
    if (history.isEmpty())
        history = {event};
    const QString me = canonicalAgentID(agentId);
    for (const TallowinKit::CoordinationEvent &entry : std::as_const(history)) {
        if (!entry.payload || !entry.payload->isObject())
            continue;
        const QJsonObject payload = entry.payload->toJson().toObject();
        if (payload.isEmpty())
            continue;
        QString text;
        // "text" wins unless it is empty: {"text": "", "message": "hi"} gives "hi". A blank "text"
        // of spaces is still chosen over "message", and the entry is then skipped below.
        if (payload.value(QLatin1String("text")).isString()
            && !payload.value(QLatin1String("text")).toString().isEmpty())
            text = payload.value(QLatin1String("text")).toString();
        else if (payload.value(QLatin1String("message")).isString())
            text = payload.value(QLatin1String("message")).toString();
        else
            continue;
        if (text.trimmed().isEmpty())
            continue;
        const QString speaker = canonicalAgentID(entry.source);
        // The agent's own posts carry no name prefix, while others read like "planner: done",
        // which tells the speakers apart within the one user role.
        if (speaker == me) {
            messages.append({InferenceChatMessage::Role::Assistant, text});
            continue;
        }
        // "User" only for what the person posted (the server's source), never for a type an
        // agent chose.
        const QString name = isHumanOrigin(entry) ? QStringLiteral("User") : speaker;
        messages.append({InferenceChatMessage::Role::User, name + QStringLiteral(": ") + text});
    }
    co_return messages;
}
