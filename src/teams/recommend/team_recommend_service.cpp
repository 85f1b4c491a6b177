/*
 * Takes a lead persona through two turns, first a question about the purpose and then a list of
 * teams, and holds the step, texts and failure that go with them. askQuestion() and recommend()
 * hand a prompt and a completion to runTurn(), which marks the service busy and starts the
 * coroutine run(). That tries the lead's CLI first and the local model second, and finish()
 * applies the outcome. m_task marks the turn whose answer still counts, so a cancelled or replaced
 * turn ends without touching the state.
 */
#include "teams/recommend/team_recommend_service.h"

#include "agents/adapters/cli_invoke.h"
#include "agents/adapters/cli_one_shot.h"
#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/responders/in_app_model_support.h"
#include "realtime/managed_coordinator_name.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/personas/builtin_personas.h"
#include "teams/personas/model_resolution.h"
#include "teams/recipe_store.h"

// Everything one turn needs, copied out of the service when it starts. The coroutine owns it, so
// later edits to the purpose, answer or lead do not reach a turn under way.
struct TeamRecommendService::Turn
{
    QString leadName;
    QString systemPrompt;
    QString prompt;
    QString kind;
    std::optional<LaunchSpec> launch;
    QString model;
    QString effort;
    Completion completion;
    TallowinKit::CancellationToken cancellation;
};

TeamRecommendService::TeamRecommendService(Around around, QObject *parent)
    : QObject(parent)
    , m_s(around)
{
    // Who may lead and be cast follows the store and the tools' readiness.
    connect(&m_s.readiness, &CLIReadinessStore::readinessChanged, this,
            &TeamRecommendService::changed);
    connect(&m_s.readiness, &CLIReadinessStore::modelsChanged, this,
            &TeamRecommendService::changed);
    connect(&m_s.recipes, &RecipeStore::bundledChanged, this, &TeamRecommendService::changed);
    connect(&m_s.recipes, &RecipeStore::customChanged, this, &TeamRecommendService::changed);
}

TeamRecommendService::~TeamRecommendService()
{
    // Ends a print-mode run still under way; its late answer finds no service.
    if (m_task)
        m_task->cancel();
}

void TeamRecommendService::setType(TeamRecommend::PurposeType type)
{
    if (m_type == type)
        return;
    m_type = type;
    Q_EMIT changed();
}

void TeamRecommendService::setPurpose(const QString &purpose)
{
    if (m_purpose == purpose)
        return;
    m_purpose = purpose;
    Q_EMIT changed();
}

// Takes the id unchecked; lead() compares it with the current candidates each time it is called.
void TeamRecommendService::setLeadId(const std::optional<QString> &leadId)
{
    if (m_leadId == leadId)
        return;
    m_leadId = leadId;
    Q_EMIT changed();
}

void TeamRecommendService::setAnswer(const QString &answer)
{
    if (m_answer == answer)
        return;
    m_answer = answer;
    Q_EMIT changed();
}

QList<AgentRecipe> TeamRecommendService::leadCandidates() const
{
    return TeamRecommend::leadCandidates(m_s.recipes.allRecipes(), m_s.readiness.readiness(),
                                         m_s.readiness.models());
}

QList<AgentRecipe> TeamRecommendService::castablePersonas() const
{
    return TeamRecommend::castablePersonas(m_s.recipes.allRecipes(), m_s.readiness.readiness(),
                                           m_s.readiness.models());
}

// A chosen persona that is no longer a candidate gives way to the managed coordinator, but
// m_leadId is kept, so the choice applies again once the persona is back among the candidates.
AgentRecipe TeamRecommendService::lead() const
{
    if (m_leadId) {
        for (const AgentRecipe &candidate : leadCandidates()) {
            if (candidate.id == *m_leadId)
                return candidate;
        }
    }
    AgentRecipe managed = managedCoordinatorPersona();
    if (const std::optional<QString> name = m_s.coordinatorName.get(); name && !name->isEmpty())
        managed.name = *name;
    return managed;
}

bool TeamRecommendService::canAsk() const
{
    return !m_busy && !m_purpose.trimmed().isEmpty();
}

bool TeamRecommendService::canRecommend() const
{
    return !m_busy && m_question && !m_answer.trimmed().isEmpty();
}

void TeamRecommendService::askQuestion()
{
    if (!canAsk())
        return;
    const AgentRecipe asked = lead();
    const QString leadName = asked.name;
    // The completion gets the service as an argument instead of capturing this, and finish() calls
    // it only for a turn that is still current.
    runTurn(asked, TeamRecommend::questionPrompt(m_type, m_purpose, castablePersonas()),
            [leadName](TeamRecommendService &service, const QString &reply) {
                if (const std::optional<QString> question = TeamRecommend::parseQuestion(reply)) {
                    service.m_question = question;
                    // The old answer belonged to an earlier question and would otherwise satisfy
                    // canRecommend() at once.
                    service.m_answer.clear();
                    service.m_step = Step::Question;
                } else {
                    service.m_failure = leadName
                        + QStringLiteral(" didn't come back with a question. Try again, or "
                                         "build your own.");
                }
            });
}

void TeamRecommendService::recommend()
{
    if (!canRecommend() || !m_question)
        return;
    const AgentRecipe asked = lead();
    const QString leadName = asked.name;
    // Captured by the completion too, so the reply is resolved against the very list the prompt
    // offered, even if the bench changes meanwhile.
    const QList<AgentRecipe> cast = castablePersonas();
    runTurn(asked,
            TeamRecommend::recommendationPrompt(m_type, m_purpose, *m_question, m_answer, cast),
            [leadName, cast](TeamRecommendService &service, const QString &reply) {
                const QList<TeamRecommend::Recommendation> teams
                    = TeamRecommend::parseRecommendations(reply, cast);
                if (!teams.isEmpty()) {
                    service.m_recommendations = teams;
                    service.m_step = Step::Recommendations;
                } else {
                    service.m_failure = leadName
                        + QStringLiteral(" didn't name a team from your bench. Try again, or "
                                         "build your own.");
                }
            });
}

void TeamRecommendService::cancel()
{
    // Dropping the token as well as cancelling it makes finish() turn away an answer that still
    // arrives.
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    if (!m_busy)
        return;
    m_busy = false;
    Q_EMIT changed();
}

void TeamRecommendService::back()
{
    cancel();
    m_failure.reset();
    // Goes back one step and keeps the question, answer and teams; on the Purpose step it only
    // cancels and clears the failure.
    if (m_step == Step::Recommendations)
        m_step = Step::Question;
    else if (m_step == Step::Question)
        m_step = Step::Purpose;
    Q_EMIT changed();
}

// Starts over with the type and the chosen lead left as they are.
void TeamRecommendService::reset()
{
    cancel();
    m_step = Step::Purpose;
    m_purpose.clear();
    m_answer.clear();
    m_question.reset();
    m_recommendations.clear();
    m_failure.reset();
    m_degraded = false;
    Q_EMIT changed();
}

void TeamRecommendService::runTurn(const AgentRecipe &lead, const QString &prompt,
                                   Completion completion)
{
    // Ends the previous turn first, so at most one turn is current.
    cancel();
    Turn turn;
    turn.leadName = lead.name;
    turn.systemPrompt = TeamRecommend::systemPrompt(lead);
    turn.prompt = prompt;
    turn.kind = lead.effectiveKind();
    const CLICatalog &catalog = m_s.catalog.catalog();
    const auto entry = catalog.kinds.constFind(turn.kind);
    // The catalog's launch spec comes first, then the bundled default for a kind with a known
    // executable. With neither, launch stays empty and run() goes straight to the local model.
    if (entry != catalog.kinds.cend() && entry->launch)
        turn.launch = *entry->launch;
    else if (cliExecutableName(turn.kind))
        turn.launch = LaunchSpec::bundledDefault(turn.kind);
    turn.model = resolvedModel(lead.model, turn.kind, catalog, std::nullopt);
    turn.effort = lead.reasoningEffort;
    turn.completion = std::move(completion);
    turn.cancellation = TallowinKit::Cancellation::create();

    // The state must be in place before run(), because a QCoro task starts executing at once and
    // may reach finish() before the call returns. With m_task still unset, finish() would drop
    // that answer.
    m_busy = true;
    m_failure.reset();
    m_task = turn.cancellation;
    Q_EMIT changed();
    run(QPointer(this), std::move(turn));
}

QCoro::Task<> TeamRecommendService::run(QPointer<TeamRecommendService> self, Turn turn)
{
    const TallowinKit::CancellationToken cancellation = turn.cancellation;
    if (turn.launch) {
        // The invoker outlives the teams home; the service may not.
        CLIInvoke &invoke = self->m_s.invoke;
        const LaunchSpec launch = *turn.launch;
        // Every argument a name: GCC 12 destroys temporaries of a co_await expression twice.
        const std::optional<QString> answer
            = co_await CLIOneShot::run(invoke, turn.kind, turn.model, turn.effort,
                                       turn.systemPrompt, turn.prompt, launch, cancellation);
        // The service may have been destroyed during the wait, so self is tested after each
        // co_await before anything is read through it.
        if (!self || TallowinKit::isCancelled(cancellation))
            co_return;
        // No answer or a blank one falls through to the local model instead of failing the turn.
        if (answer && !answer->trimmed().isEmpty()) {
            self->finish(turn, answer->trimmed(), false);
            co_return;
        }
    }
    if (!self || TallowinKit::isCancelled(cancellation))
        co_return;
    self->m_s.telemetry.diag(QStringLiteral("[recommend] ") + turn.leadName
                             + QStringLiteral(": CLI one-shot unavailable, using local model"));
    LocalAgentSupport &local = self->m_s.localModel;
    const QList<InferenceChatMessage> messages {
        {InferenceChatMessage::Role::System, turn.systemPrompt},
        {InferenceChatMessage::Role::User, turn.prompt}};
    const QString model = self->m_s.localModelId;
    const std::optional<QJsonArray> noSchemas;
    const LocalAgentSupport::ToolRunner noRunner;
    const std::optional<QString> reply = co_await local.reply(model, messages, noSchemas, noRunner);
    if (!self || TallowinKit::isCancelled(cancellation))
        co_return;
    if (reply && !reply->trimmed().isEmpty())
        self->finish(turn, reply, true);
    else
        self->finish(turn, std::nullopt, false);
}

void TeamRecommendService::finish(const Turn &turn, const std::optional<QString> &reply,
                                  bool onDevice)
{
    // The second test catches a turn whose token is no longer the one in m_task, whether it was
    // cleared or replaced by a newer turn's.
    if (TallowinKit::isCancelled(turn.cancellation) || m_task != turn.cancellation)
        return;
    // Cleared before the completion runs, so that it works on an idle service, and the one
    // changed() at the end announces everything together.
    m_busy = false;
    m_task.reset();
    if (reply) {
        // Stays set across later turns, even ones the CLI answers, until reset() clears it.
        if (onDevice)
            m_degraded = true;
        turn.completion(*this, *reply);
    } else {
        m_failure = turn.leadName
            + QStringLiteral(" couldn't answer right now. Try again, or build your own.");
    }
    Q_EMIT changed();
}
