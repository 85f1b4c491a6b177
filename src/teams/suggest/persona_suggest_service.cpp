/*
 * Runs one suggestion request at a time and publishes its outcome through changed(). suggest()
 * stops the previous request, snapshots what the new one needs and starts the coroutine run(),
 * which tries the coding tool first and the on-device model second. Both paths end in finish(),
 * which drops answers of outdated requests and checks the rest with PersonaSuggest::parse. The
 * token in m_task identifies the current request, so it has to be set before run() starts. The
 * coroutine can outlive the service and therefore reaches it through a QPointer.
 */
#include "teams/suggest/persona_suggest_service.h"

#include "agents/adapters/cli_invoke.h"
#include "agents/adapters/cli_one_shot.h"
#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/personas/builtin_personas.h"
#include "teams/personas/model_resolution.h"
#include "teams/recipe_store.h"
#include "teams/recommend/team_recommend.h"
#include "teams/team_casting.h"

const QString PersonaSuggestService::systemPrompt = QStringLiteral(
    "You help a person set up one AI agent for their team. Reply with ONE JSON object and "
    "nothing else. Use only the connections, model ids and reasoning values you are given.");
const QString PersonaSuggestService::failureText
    = QStringLiteral("Couldn’t suggest a setup right now. Try again, or continue manually.");

// Everything a run needs after suggest() returns. It is passed by value into the coroutine, so
// later changes in the stores or the wizard don't reach a request under way.
struct PersonaSuggestService::Request
{
    QString purpose; // trimmed
    QList<PersonaSuggest::Connection> connections;
    QStringList teammateNames;
    QString userPrompt;
    QString kind;
    // None when the kind has neither a launch entry in the catalog nor a known executable; run()
    // then goes straight to the on-device model.
    std::optional<LaunchSpec> launch;
    QString model;
    QString effort;
    TallowinKit::CancellationToken cancellation;
};

// Around holds references to the stores, the invoker and the telemetry sink, so these must outlive
// the service.
PersonaSuggestService::PersonaSuggestService(Around around, QObject *parent)
    : QObject(parent)
    , m_s(std::move(around))
{ }

PersonaSuggestService::~PersonaSuggestService()
{
    // Ends a print-mode run still under way; its late answer finds no service.
    if (m_task)
        m_task->cancel();
}

// Depends on its arguments alone, so the same input gives the same prompt. The keys it asks for
// are the ones parse() reads; a renamed key has to change in both places.
QString PersonaSuggestService::userPrompt(const QString &purpose, const QString &teamName,
                                          const QList<std::pair<QString, QString>> &teammates,
                                          const QList<PersonaSuggest::Connection> &connections)
{
    QString members = QStringLiteral("nobody yet");
    if (!teammates.isEmpty()) {
        QStringList each;
        // A teammate without a role still gets a label: "Ana" with an empty role is written as
        // "Ana (specialist)".
        for (const auto &[name, role] : teammates)
            each.append(name + QStringLiteral(" (")
                        + (role.isEmpty() ? QStringLiteral("specialist") : role)
                        + QStringLiteral(")"));
        members = each.join(QStringLiteral(", "));
    }
    QString job = purpose.trimmed();
    // Shortens the prompt text alone: of a 2500-unit purpose the first 2000 and "…" are sent,
    // while the request keeps the full text for the comparison in finish().
    if (job.size() > purposeLimit)
        job = job.left(purposeLimit) + QStringLiteral("…");
    QStringList lines;
    lines << QStringLiteral("Team: ") + teamName + QStringLiteral(". Already on it: ") + members
            + QStringLiteral(".");
    lines << QStringLiteral("What the new agent should help with: ") + job;
    lines << QString();
    lines << QStringLiteral("Connections available:");
    if (connections.isEmpty())
        lines << QString();
    for (const PersonaSuggest::Connection &connection : connections)
        lines << connection.promptLine();
    lines << QString();
    lines << QStringLiteral("Reply as JSON with these keys:");
    lines << QStringLiteral("{\"name\": short first name, not one already on the team,");
    lines << QStringLiteral(" \"role\": 1-3 word role label,");
    lines << QStringLiteral(" \"description\": one sentence,");
    lines << QStringLiteral(" \"instructions\": 2-4 sentences telling the agent how to work (no "
                            "secrets, no tool flags),");
    lines << QStringLiteral(" \"kind\": one kind above, \"model\": one model id for that kind,");
    lines << QStringLiteral(
        " \"reasoning\": \"low\", \"medium\" or \"high\" if that kind takes it,");
    lines << QStringLiteral(" \"avatar\": a number 1-8}");
    return lines.join(QLatin1Char('\n'));
}

// The lead is matched by id against the personas that can run here, but the caller's own record is
// returned, so its model and effort are the ones used.
AgentRecipe PersonaSuggestService::answeringPersona(const std::optional<AgentRecipe> &lead) const
{
    if (lead) {
        const QList<AgentRecipe> runnable = TeamRecommend::leadCandidates(
            m_s.recipes.allRecipes(), m_s.readiness.readiness(), m_s.readiness.models());
        for (const AgentRecipe &persona : runnable) {
            if (persona.id == lead->id)
                return *lead;
        }
    }
    // A managed coordinator among the stored recipes wins over the built-in one, which is the last
    // resort and means there is always an answer.
    if (std::optional<AgentRecipe> managed
        = findRecipe(managedCoordinatorPersonaId, m_s.recipes.allRecipes()))
        return *managed;
    return managedCoordinatorPersona();
}

void PersonaSuggestService::suggest(const QString &purpose, const QString &teamName,
                                    const std::optional<AgentRecipe> &lead,
                                    const QList<AgentRecipe> &teammates)
{
    // Comes before the blank check, so a blank purpose still stops the running request.
    cancel();
    const QString trimmed = purpose.trimmed();
    if (trimmed.isEmpty())
        return;
    Request request;
    request.purpose = trimmed;
    // The same list goes into the prompt and, by way of the request, into parse(), so the reply is
    // judged by what the model was offered.
    request.connections
        = PersonaSuggest::availableConnections(m_s.readiness.readiness(), m_s.catalog);
    QList<std::pair<QString, QString>> pairs;
    for (const AgentRecipe &mate : teammates) {
        request.teammateNames.append(mate.name);
        pairs.append({mate.name, mate.role});
    }
    request.userPrompt = userPrompt(trimmed, teamName, pairs, request.connections);
    const AgentRecipe answering = answeringPersona(lead);
    request.kind = answering.effectiveKind();
    const CLICatalog &catalog = m_s.catalog.catalog();
    const auto entry = catalog.kinds.constFind(request.kind);
    if (entry != catalog.kinds.cend() && entry->launch)
        request.launch = *entry->launch;
    else if (cliExecutableName(request.kind))
        request.launch = LaunchSpec::bundledDefault(request.kind);
    request.model = resolvedModel(answering.model, request.kind, catalog, std::nullopt);
    request.effort = answering.reasoningEffort;
    // A fresh token for each request lets finish() tell two requests with the same purpose apart.
    request.cancellation = TallowinKit::Cancellation::create();

    // All state is set before run(), because a QCoro task starts at once and runs up to its first
    // suspension. With no launch and no local model, finish() is reached before suggest() returns.
    m_busy = true;
    m_failure.reset();
    m_suggestion.reset();
    m_degraded = false;
    m_requestedPurpose = trimmed;
    m_task = request.cancellation;
    Q_EMIT changed();
    run(QPointer(this), std::move(request));
}

// Leaves an earlier suggestion or failure in place and signals just when a request was running.
// Clearing m_requestedPurpose also makes finish() refuse a late answer.
void PersonaSuggestService::cancel()
{
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    const bool wasBusy = m_busy;
    m_busy = false;
    m_requestedPurpose.reset();
    if (wasBusy)
        Q_EMIT changed();
}

void PersonaSuggestService::clearSuggestion()
{
    if (!m_suggestion)
        return;
    m_suggestion.reset();
    Q_EMIT changed();
}

// Static, with the service as a QPointer, because the service may be deleted during a co_await.
// After each wait, self and the token must be checked before a member is touched.
QCoro::Task<> PersonaSuggestService::run(QPointer<PersonaSuggestService> self, Request request)
{
    const TallowinKit::CancellationToken cancellation = request.cancellation;
    if (request.launch) {
        // The invoker outlives the wizard; the service may not.
        CLIInvoke &invoke = self->m_s.invoke;
        const std::optional<QString> answer = co_await CLIOneShot::run(
            invoke, request.kind, request.model, request.effort, systemPrompt, request.userPrompt,
            *request.launch, cancellation);
        if (!self || TallowinKit::isCancelled(cancellation))
            co_return;
        // A missing or blank answer falls through to the on-device model. An answer with text ends
        // the run even if parse() later rejects it.
        if (answer && !answer->trimmed().isEmpty()) {
            self->finish(request, answer->trimmed(), false);
            co_return;
        }
    }
    // Also covers a run without a launch, which has passed no check so far: a slot on changed()
    // may already have cancelled it.
    if (!self || TallowinKit::isCancelled(cancellation))
        co_return;
    self->m_s.telemetry.diag(QStringLiteral("[suggest] one-shot unavailable, using local model"));
    std::optional<QString> reply;
    if (self->m_s.localReply) {
        // The callable and the model name are copied into the coroutine, so they stay alive
        // through the wait even if the service goes away.
        const LocalReply ask = self->m_s.localReply;
        const QString model = self->m_s.localModel;
        const QList<InferenceChatMessage> messages {
            {InferenceChatMessage::Role::System, systemPrompt},
            {InferenceChatMessage::Role::User, request.userPrompt}};
        reply = co_await ask(model, messages);
        if (!self || TallowinKit::isCancelled(cancellation))
            co_return;
    }
    if (reply && !reply->trimmed().isEmpty())
        self->finish(request, reply, true);
    else
        self->finish(request, std::nullopt, false);
}

// Ends a request with either a suggestion or the failure text. suggest() has reset both, so just
// one of them is set afterwards.
void PersonaSuggestService::finish(const Request &request, std::optional<QString> reply,
                                   bool degraded)
{
    // Publishes for the current request alone: its token must be uncancelled and still be m_task,
    // and the purpose must match.
    if (TallowinKit::isCancelled(request.cancellation) || !m_requestedPurpose
        || *m_requestedPurpose != request.purpose || m_task != request.cancellation)
        return;
    m_busy = false;
    m_task.reset();
    // Set before parsing, so an on-device reply that parse() rejects leaves degraded true beside
    // the failure text.
    m_degraded = degraded;
    std::optional<PersonaSuggest::Suggestion> parsed;
    if (reply)
        parsed = PersonaSuggest::parse(*reply, request.connections, request.teammateNames);
    if (parsed)
        m_suggestion = parsed;
    else
        m_failure = failureText;
    Q_EMIT changed();
}
