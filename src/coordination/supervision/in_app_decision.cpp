/*
 * Lets a coordinator that runs as an in-app model answer a stalled reply with one posted message.
 * decide picks the on-device or the API model and builds the prompt at once; run then awaits the
 * model, logs the exchange, has the directives carried out and publishes the text they leave. A
 * missing answer is logged but goes no further.
 */
#include "in_app_decision.h"

#include "coordinator_directory.h"
#include "coordinator_interaction_log.h"

#include "coordination/responders/coordinator_tool.h"
#include "coordination/responders/in_app_model_support.h"
#include "foundation/agent_id.h"
#include "realtime/subscription_servicing.h"
#include "tallowin_kit/clock.h"

// With both model lookups answering none, decide returns false before it reaches the other hooks.
InAppCoordinatorDecision::Services::TurnParts InAppCoordinatorDecision::Services::TurnParts::none()
{
    return {.apiAgent = [](const QString &) { return std::optional<Model>(); },
            .localAgent = [](const QString &) { return std::optional<Model>(); },
            .systemText = [](const QString &, bool) { return std::optional<QString>(); },
            .tools = [](const QString &) { return ToolRunner(); },
            .executeDirectives
            = [](QString reply, QString) -> QCoro::Task<QString> { co_return reply; },
            .mentions
            = [](const QString &, const QString &, const QString &) { return QStringList(); }};
}

InAppCoordinatorDecision::InAppCoordinatorDecision(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
{ }

// callLines shapes only the system text; the closing instruction is the same in both forms and
// comes last in the prompt.
QList<InferenceChatMessage> InAppCoordinatorDecision::messages(const QString &coordinator,
                                                               const QString &scope,
                                                               const QString &text,
                                                               bool callLines) const
{
    const std::optional<QString> name = m_s.directory.displayName(coordinator);
    QString prompt = name ? QStringLiteral("You are ") + *name
            + QStringLiteral(", the coordinator of this Tallowin discussion. ")
                          : QStringLiteral("You are the coordinator of this Tallowin discussion. ");
    if (const std::optional<QString> system = m_s.turn.systemText(scope, callLines))
        prompt += *system + QLatin1Char(' ');
    prompt += QStringLiteral(
        "You are being asked to make a coordination decision about a stalled reply. Respond "
        "with a short plain-text message to post to the channel — either a brief follow-up "
        "(you may @mention the agent) or a note to the human. Output only that message: no "
        "preamble, no mention of tools.");
    return {{InferenceChatMessage::Role::System, prompt}, {InferenceChatMessage::Role::User, text}};
}

bool InAppCoordinatorDecision::decide(const QString &coordinator, const QString &scope,
                                      const QString &text)
{
    // The lookups use the canonical id, while the turn keeps the caller's spelling for the log,
    // the post and the mentions.
    const QString agent = canonicalAgentID(coordinator);
    Turn turn {coordinator, scope, {}, {}, std::nullopt, std::nullopt};
    const std::optional<Model> local = m_s.turn.localAgent(agent);
    // The on-device lookup comes first, so an agent known to both hooks runs locally.
    if (local) {
        const QString model = local->model.isEmpty() ? m_s.defaultModel : local->model;
        turn.transport = embeddedTransport;
        turn.localModel = model;
        turn.messages = messages(coordinator, scope, text,
                                 embeddedModelFamily(model) == EmbeddedModelFamily::Gemma4);
    } else if (const std::optional<Model> api = m_s.turn.apiAgent(agent); api) {
        turn.transport = apiTransport;
        turn.api = api;
        turn.messages = messages(coordinator, scope, text, false);
    } else {
        return false;
    }
    // The task is not awaited: true means that a turn began, not that a message will be posted.
    run(this, std::move(turn));
    return true;
}

// Both parameters are taken by value because the coroutine outlives the call in decide; references
// to its locals would dangle after the first suspension.
QCoro::Task<> InAppCoordinatorDecision::run(QPointer<InAppCoordinatorDecision> self, Turn turn)
{
    std::optional<QString> answer;
    if (turn.localModel) {
        const InAppCoordinatorDecision::ToolRunner tools = self->m_s.turn.tools(turn.scope);
        answer = co_await self->m_s.local.reply(*turn.localModel, turn.messages,
                                                CoordinatorTool::functionSchemas(), tools);
    } else {
        // decide fills either localModel or api, so api holds a value here. Unlike the on-device
        // turn, this one is given no tools.
        answer = co_await self->m_s.api.reply(turn.api->provider, turn.api->model, turn.messages);
    }
    // The object may have been destroyed during the wait, so any use of self after a co_await must
    // come behind such a test.
    if (!self)
        co_return;

    // A missing answer is logged as the placeholder with an empty finalText; an answer that is
    // present but empty leaves both empty.
    const QString raw = answer.value_or(nilOutput);
    CoordinatorInteractionLog::Entry entry;
    entry.at = self->m_s.clock.now();
    entry.agentId = turn.coordinator;
    entry.agentName = self->m_s.directory.displayName(turn.coordinator)
                          .value_or(QStringLiteral("Unknown agent"));
    entry.scope = turn.scope;
    entry.transport = turn.transport;
    for (const InferenceChatMessage &message : std::as_const(turn.messages))
        entry.input.append({InferenceChatMessage::roleName(message.role), message.content});
    entry.rawOutput = raw;
    entry.finalText = answer.value_or(QString());
    // Logged before the check for a missing answer, so failed turns are recorded too, and before
    // the directives run, so the entry holds the reply with its directives still in it.
    self->m_s.log.append(std::move(entry));
    if (!answer)
        co_return;

    // A reply made up of directives alone can leave blank text here; the directives have then been
    // carried out and nothing is posted.
    QString text = co_await self->m_s.turn.executeDirectives(*answer, turn.scope);
    if (!self)
        co_return;
    text = text.trimmed();
    if (text.isEmpty())
        co_return;
    SubscriptionServicing::EventPost post;
    post.senderAgentId = turn.coordinator;
    post.hostSessionId = self->m_s.subscriber;
    post.topic = QStringLiteral("agent.message");
    post.type = QStringLiteral("agent.message");
    post.text = text;
    // The workspace default is posted without a subject.
    if (!turn.scope.isEmpty() && turn.scope != QLatin1String("__general__"))
        post.subjectObjectId = turn.scope;
    // Taken from the text that is posted, so a name that stood only in a removed directive is not
    // picked up.
    post.mentions = self->m_s.turn.mentions(text, turn.coordinator, turn.scope);
    // A failed post is the posting side's to report.
    co_await self->m_s.subscriptions.publishEvent(self->m_s.workspaceId, post);
}
