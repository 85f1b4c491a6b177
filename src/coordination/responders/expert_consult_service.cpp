/*
 * Puts one question to one persona and posts the answer, or a note that none came, into the
 * discussion it was asked in. consult checks the question and finds the expert, startConsult
 * claims the scope-and-persona key in m_tasks, and the detached coroutine run asks the CLI first
 * and the local model second. publish posts an answer and turns to postFailure when the post
 * fails. cancelAll empties m_tasks and raises m_generation, which run compares with its own after
 * both model calls. The service may be destroyed while run is suspended, so run tests its QPointer
 * before touching members again.
 */
#include "expert_consult_service.h"

#include "agents/adapters/cli_one_shot.h"
#include "agents/adapters/launch_spec.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/supervision/consult_profile.h"
#include "coordination/supervision/coordinator_directory.h"
#include "realtime/subscription_servicing.h"
#include "realtime/workspace_roster_store.h"

#include <QTimer>

namespace {

// Stands for a missing scope in consult keys; the events of such a consult are posted without a
// subject.
const QString consultGeneralScope = QStringLiteral("__general__");

// An empty scope becomes no subject, so a post carries either a non-empty subject or none.
std::optional<QString> subjectOf(const std::optional<QString> &scope)
{
    return scope && !scope->isEmpty() ? scope : std::nullopt;
}

QString expertNames(const QList<AgentRecipe> &personas)
{
    QStringList names;
    for (const AgentRecipe &persona : personas)
        names << persona.name;
    return names.join(QStringLiteral(", "));
}

} // namespace

// Services holds references, so the objects behind them must outlive this one.
ExpertConsultService::ExpertConsultService(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
{ }

ExpertConsultService::~ExpertConsultService()
{
    cancelAll();
}

// The separator 0x1F keeps the two parts apart: without it, scope "a" with persona "bc" and scope
// "ab" with persona "c" would share one key.
QString ExpertConsultService::consultKey(const std::optional<QString> &scope,
                                         const QString &personaId)
{
    return (scope ? *scope : consultGeneralScope) + QChar(0x1F) + personaId;
}

QSet<QString> ExpertConsultService::seatedPersonaIds(const std::optional<QString> &room) const
{
    const QString trimmed = room ? room->trimmed() : QString();
    if (trimmed.isEmpty())
        return {};
    // A board's seats are looked up under its parent room; an id without a parent is used as it
    // stands.
    QString seatRoom = trimmed;
    if (const std::optional<QString> parent
        = m_s.directory.collaborators().boardIndex.parentBoard(trimmed))
        seatRoom = *parent;
    return m_s.recipes.personaIds(seatRoom);
}

// Success is an empty optional and a refusal is its text, so a caller must not read "no value" as
// a failure.
std::optional<QString> ExpertConsultService::consult(const QString &expert, const QString &question,
                                                     const std::optional<QString> &scope)
{
    const QString asked = question.trimmed();
    if (asked.isEmpty())
        return QStringLiteral("question is required");
    const QSet<QString> seated = seatedPersonaIds(scope);
    const QList<AgentRecipe> personas = m_s.recipes.allRecipes();
    const std::optional<AgentRecipe> persona = ConsultProfile::find(expert, personas, seated);
    if (!persona) {
        // The refusal lists the consultable personas so that the next call can name one; with
        // none, a separate text avoids ending in an empty list.
        const QString names = expertNames(ConsultProfile::consultable(personas, seated));
        if (names.isEmpty())
            return QStringLiteral("no experts are available to consult");
        return QStringLiteral("no expert named “") + expert + QStringLiteral("” — consultable: ")
            + names;
    }
    // A scope without a coordinator does not stop the consult; the asker's name is then left
    // empty.
    std::optional<QString> coordinator;
    if (const std::optional<CoordinatorInfo> info = m_s.directory.coordinator(scope))
        coordinator = info->agentID;
    return startConsult(*persona, asked, scope, coordinator);
}

std::optional<QString>
ExpertConsultService::startConsult(const AgentRecipe &persona, const QString &question,
                                   const std::optional<QString> &scope,
                                   const std::optional<QString> &coordinatorId)
{
    // The key stays in the map until the removal queued by run's finish step has run, so a repeat
    // that comes just after the answer was posted can still be refused.
    const QString key = consultKey(scope, persona.id);
    if (m_tasks.contains(key))
        return persona.name
            + QStringLiteral(" is already answering here — their reply posts to this discussion "
                             "when it lands. ")
            + QStringLiteral("Don't ask again; carry on with something else.");
    const QString prompt = ConsultProfile::expertPrompt(persona);
    const QString kind = persona.kind && !persona.kind->isEmpty()
        ? *persona.kind
        : cliKindForModel(persona.model.prefers);
    // The catalog's model resolution is not built: the persona's preferred model is asked for.
    const QString model = persona.model.prefers;
    // The asker's name is resolved now, from the roster as it stands when the consult starts, not
    // when the answer lands.
    const QString by = coordinatorId
        ? WorkspaceRosterStore::displayName(*coordinatorId, m_s.directory.lastRoster())
              .value_or(QString())
        : QString();
    const TallowinKit::CancellationToken token = TallowinKit::Cancellation::create();
    // The key is claimed before run is called, because a QCoro task starts at once and runs up to
    // its first suspension. The map and run share the same token, which is how cancelAll reaches
    // the running call.
    m_tasks.insert(key, token);
    run(this, key, persona, model, prompt, question, scope, by, token, m_generation);
    Q_UNUSED(kind)
    return std::nullopt;
}

void ExpertConsultService::cancelAll()
{
    if (m_tasks.isEmpty())
        return;
    m_s.telemetry.diag(
        QStringLiteral("[consult] cancelling %1 in-flight consult(s)").arg(m_tasks.size()));
    // The map is moved out before any token is cancelled, so code that a cancel resumes can use
    // m_tasks without disturbing the loop below.
    const QHash<QString, TallowinKit::CancellationToken> running = std::exchange(m_tasks, {});
    // A consult started before this point posts nothing any more.
    ++m_generation;
    for (const TallowinKit::CancellationToken &token : running)
        token->cancel();
}

// Static, with parameters taken by value: they live in the coroutine frame across suspensions,
// while self turns null once the service is destroyed.
QCoro::Task<> ExpertConsultService::run(QPointer<ExpertConsultService> self, QString key,
                                        AgentRecipe persona, QString model, QString prompt,
                                        QString question, std::optional<QString> scope, QString by,
                                        TallowinKit::CancellationToken cancellation,
                                        quint64 generation)
{
    // Frees the key on a later pass of the event loop. Even when run ends without suspending,
    // startConsult has returned before consultFinished is emitted. The service is the timer's
    // context object, so a destroyed service gets no call.
    const auto finish = [](QPointer<ExpertConsultService> service, QString finished) {
        if (!service)
            return;
        QTimer::singleShot(0, service, [service, finished] {
            if (!service)
                return;
            service->m_tasks.remove(finished);
            Q_EMIT service->consultFinished(finished);
        });
    };
    const QString kind = persona.kind && !persona.kind->isEmpty()
        ? *persona.kind
        : cliKindForModel(persona.model.prefers);
    // The bundled launch is the fallback: a catalog entry replaces it only when the entry exists
    // and carries a launch of its own.
    LaunchSpec spec = LaunchSpec::bundledDefault(kind);
    const QHash<QString, CLICatalogKind> kinds = self->m_s.catalog.kinds();
    if (const auto entry = kinds.constFind(kind); entry != kinds.cend() && entry->launch)
        spec = *entry->launch;
    const QString effort = persona.reasoningEffort;
    // The sink is the workspace's telemetry, which outlives its responders: it still takes the
    // line of a consult whose service went while it ran.
    DispatchTelemetrySink &telemetry = self->m_s.telemetry;
    const auto hostWentAway = [&telemetry, name = persona.name] {
        telemetry.diag(QStringLiteral("[consult] ") + name
                       + QStringLiteral(": host went away mid-consult; answer discarded"));
    };
    // The first await: from here on self may be null, so it is tested before the next use.
    const std::optional<QString> answer = co_await CLIOneShot::run(
        self->m_s.invoke, kind, model, effort, prompt, question, spec, cancellation);
    if (!self) {
        hostWentAway();
        co_return;
    }
    // Cancelled with the workspace it was asked in: nothing goes there any more.
    if (generation != self->m_generation || TallowinKit::isCancelled(cancellation)) {
        self->m_s.telemetry.diag(QStringLiteral("[consult] ") + persona.name
                                 + QStringLiteral(": cancelled; nothing posted"));
        finish(self, key);
        co_return;
    }
    // Blank output counts as no answer: "\n" trims to nothing and the consult goes on to the local
    // model.
    if (answer && !answer->trimmed().isEmpty()) {
        co_await self->publish(answer->trimmed(), persona, question, scope, by, model, false,
                               cancellation);
        finish(self, key);
        co_return;
    }
    self->m_s.telemetry.diag(QStringLiteral("[consult] ") + persona.name
                             + QStringLiteral(": CLI one-shot unavailable, using local model"));
    const QString localModel = self->m_s.defaultModel;
    const QList<InferenceChatMessage> messages {{InferenceChatMessage::Role::System, prompt},
                                                {InferenceChatMessage::Role::User, question}};
    // With no schemas and an empty runner, the local model is offered no tools for a consult.
    const std::optional<QJsonArray> noSchemas;
    const LocalAgentSupport::ToolRunner noRunner;
    const std::optional<QString> reply
        = co_await self->m_s.localSupport.reply(localModel, messages, noSchemas, noRunner);
    if (!self) {
        hostWentAway();
        co_return;
    }
    // Tested again because a cancel can come while the local model is answering, after the first
    // check has passed.
    if (generation != self->m_generation || TallowinKit::isCancelled(cancellation)) {
        finish(self, key);
        co_return;
    }
    if (reply && !reply->trimmed().isEmpty()) {
        // The profile gets the local model's name in place of the persona's preferred one, and
        // true marks the reply as degraded.
        co_await self->publish(*reply, persona, question, scope, by, localModel, true,
                               cancellation);
        finish(self, key);
        co_return;
    }
    if (self) {
        // Neither model gave text, so the discussion gets a note instead of silence.
        const QString reason = QStringLiteral("no answer");
        co_await self->postFailure(persona.name, reason, scope);
    }
    finish(self, key);
}

QCoro::Task<> ExpertConsultService::publish(QString answer, AgentRecipe persona, QString question,
                                            std::optional<QString> scope, QString by, QString model,
                                            bool degraded,
                                            TallowinKit::CancellationToken cancellation)
{
    Q_UNUSED(cancellation)
    QPointer<ExpertConsultService> self = this;
    ConsultProfile profile {persona.id,     persona.name, persona.role, persona.colorHex,
                            persona.avatar, by,           model,        degraded};
    QJsonObject payload;
    const QHash<QString, QString> fields = ConsultProfile::payload(profile, question);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        payload.insert(it.key(), it.value());
    const QString topic = QStringLiteral("agent.message");
    const QString type = QStringLiteral("consult.reply");
    const std::optional<QString> subject = subjectOf(scope);
    const APIResult<std::optional<QString>> posted = co_await m_s.subscriptions.publishPayload(
        m_s.workspaceId, topic, type, answer, subject, payload);
    // The service is tested first, because the error path below uses m_s.
    if (!self || posted)
        co_return;
    const QString description = posted.error().errorDescription();
    // The log line keeps the first 300 characters of the answer, which did not reach the
    // discussion.
    m_s.telemetry.diag(QStringLiteral("[consult] ") + persona.name
                       + QStringLiteral(": publish failed: ") + description
                       + QStringLiteral(" — answer was: ") + answer.left(300));
    // For persona "Ada" and the error "offline" the note reads: Couldn't get an answer from Ada —
    // their answer couldn't be published (offline).
    const QString reason = QStringLiteral("their answer couldn't be published (") + description
        + QStringLiteral(")");
    co_await postFailure(persona.name, reason, scope);
}

QCoro::Task<> ExpertConsultService::postFailure(QString name, QString reason,
                                                std::optional<QString> scope)
{
    const QString topic = QStringLiteral("agent.message");
    const QString type = QStringLiteral("coordinator.note");
    const QString text = QStringLiteral("Couldn't get an answer from ") + name
        + QStringLiteral(" — ") + reason + QStringLiteral(".");
    const QJsonObject payload {{QStringLiteral("kind"), QStringLiteral("consult_failed")}};
    const std::optional<QString> subject = subjectOf(scope);
    // A failed note is dropped.
    co_await m_s.subscriptions.publishPayload(m_s.workspaceId, topic, type, text, subject, payload);
}
