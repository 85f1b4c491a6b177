// The launch pipeline of the agent lifecycle controller: one roster agent's CLI brought up in a
// hidden console, with its identity, credentials, scope file, model and effort.
#include "agent_lifecycle_controller.h"

#include "agents/adapters/agent_identity_prompt.h"
#include "agents/adapters/coding_tools.h"
#include "agents/agent_wake_registry.h"
#include "agents/recycler/context_recycler.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/session_environment.h"
#include "api/credentials/credential_broker.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/delivery/interrupted_work.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/ports/service_status_reading.h"
#include "foundation/agent_id.h"
#include "installers/codex_client_installer.h"
#include "tallowin_kit/coordination_contract.h"

namespace {

QString trimmedOr(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

// The persona's kind, else its preferred model's; the row's CLI kind without a persona.
QString launchKindOf(const DiscussionAgent &agent, const std::optional<AgentRecipe> &persona)
{
    if (persona) {
        const QString kind = persona->kind && !persona->kind->trimmed().isEmpty()
            ? *persona->kind
            : cliKindForModel(persona->model.prefers);
        return kind.trimmed();
    }
    return agent.cliKind().value_or(QString()).trimmed();
}

// True when the launched value is set and is not what the row says.
bool launchedValueDiffers(const std::optional<QString> &row, const QString &launched)
{
    const QString value = launched.trimmed();
    return !value.isEmpty() && value != trimmedOr(row);
}

} // namespace

QString AgentLifecycleController::launchModel(const DiscussionAgent &agent,
                                              const std::optional<AgentRecipe> &persona,
                                              const QString &kind) const
{
    const QString row = trimmedOr(agent.model);
    if (!persona)
        return row;
    // The persona's model, or what it falls back to when the installed CLI does not list it.
    const QString resolved = persona->model.prefers.trimmed();
    const QStringList listed = m_s.listedModels(kind);
    const QString fallback = persona->model.degradesTo;
    if (!listed.isEmpty() && !listed.contains(resolved) && !fallback.isEmpty()
        && listed.contains(fallback))
        return fallback;
    return resolved.isEmpty() ? row : resolved;
}

QCoro::Task<std::optional<QString>> AgentLifecycleController::firstPrompt(QString agentId,
                                                                          QString identity)
{
    if (const std::optional<QString> handoff = m_s.recycler.takePendingHandoff(agentId))
        co_return identity + QStringLiteral("\n\n") + *handoff;
    QPointer<AgentLifecycleController> self = this;
    const std::optional<QString> recap = co_await m_s.recycler.resumePrompt(agentId);
    if (!self)
        co_return std::nullopt;
    co_return recap ? identity + QStringLiteral("\n\n") + *recap : identity;
}

bool AgentLifecycleController::launches(const DiscussionAgent &agent) const
{
    const QString kind = launchKindOf(agent, m_s.recipes.recipe(agent.agentId));
    return TallowinKit::CoordinationContract::cliAgentKinds().contains(kind);
}

QCoro::Task<bool> AgentLifecycleController::launch(DiscussionAgent agent, bool reportToUser,
                                                   std::optional<QString> room)
{
    QPointer<AgentLifecycleController> self = this;
    const QString agentId = agent.agentId;
    const std::optional<AgentRecipe> persona = m_s.recipes.recipe(agentId);
    const QString kind = launchKindOf(agent, persona);
    if (!TallowinKit::CoordinationContract::cliAgentKinds().contains(kind))
        co_return false;

    // Interrupted work is asked about once, where a window can ask; with none open it waits
    // for one (the window asks as it shows): nobody declined it. The launch goes on either way.
    if (presentResumePrompt.isInstalled()) {
        if (const std::optional<InterruptedWorkPolicy::Summary> summary
            = m_s.interruptedWork.prompt())
            presentResumePrompt(*summary);
    }

    // Identity and first prompt: a stored hand-off first, else the recap of the last session.
    // The persona's brief is the text the agent was given with it; without one it counts as
    // having no persona, and keeps every directive of the profile.
    const std::optional<QString> identity = agentIdentityPrompt(
        agent.displayName, agent.roles.value_or(QStringList()), m_s.recipes.personaText(agentId),
        [this](bool personaAppended) { return m_s.decisionProfile(personaAppended); });
    std::optional<QString> prompt = identity;
    if (identity) {
        prompt = co_await firstPrompt(agentId, *identity);
        if (!self)
            co_return false;
    }
    m_s.wake.markWaking(agentId);

    // Credentials: the tool's workspace key, then a key of the agent's own unless its id is
    // simply its kind.
    const std::optional<ClientID> client = clientIDFromText(kind);
    const bool ownKey = CredentialBroker::usesAgentScope(agentId, kind);
    if (client) {
        const std::optional<QString> failed = co_await m_s.provisionWorkspaceKey(*client);
        if (!self)
            co_return false;
        if (failed) {
            diag(QStringLiteral("[identity] ") + agentId
                 + QStringLiteral(" workspace credential provision failed: ") + *failed);
            if (reportToUser) {
                QString text = QStringLiteral("Couldn’t finish preparing access for ")
                    + agent.displayName + QStringLiteral(": ") + *failed;
                co_await m_s.serviceStatus.refresh();
                if (!self)
                    co_return false;
                const ServiceStatusReading::Severity severity = m_s.serviceStatus.severity();
                if (severity == ServiceStatusReading::Severity::Minor
                    || severity == ServiceStatusReading::Severity::Major)
                    text += QStringLiteral(" Cloudflare is reporting an incident right now — "
                                           "this may be the platform, not your setup.");
                toast(text);
            }
        }
    }
    if (client && ownKey) {
        const std::optional<QString> failed = co_await m_s.provisionAgentKey(*client, agentId);
        if (!self)
            co_return false;
        if (failed) {
            diag(QStringLiteral("[identity] ") + agentId
                 + QStringLiteral(" per-agent key provision failed — launch refused: ") + *failed);
            const QString text = agentKeyLaunchRefusal(agent.displayName, *failed);
            postNote(text, room ? room : m_s.recipes.roomId(agentId),
                     HostNotePublisher::makePayload(QStringLiteral("work_stopped"), agentId,
                                                    QString(), false));
            if (reportToUser)
                toast(text);
            m_s.wake.clear(agentId);
            co_return false;
        }
    }

    // The folder the agent runs in, with its scope file.
    const std::optional<QString> scopeAgent
        = ownKey ? std::optional<QString>(agentId) : std::nullopt;
    const std::optional<QString> tool = agent.kind;
    const std::optional<QString> folder = co_await m_s.writeScopeFile(scopeAgent, room, tool);
    if (!self)
        co_return false;
    if (!folder) {
        m_s.wake.clear(agentId);
        co_return false;
    }
    const std::optional<QString> workspaceId = m_s.workspaceId();
    if (workspaceId && !workspaceId->isEmpty() && !agentId.isEmpty())
        m_s.sessionScope.setWorkspace(agentId, *workspaceId);

    showStartingCue(agent);

    const QString model = launchModel(agent, persona, kind);
    // The persona's effort wins over what the roster row says.
    const QString personaEffort = persona ? persona->reasoningEffort.trimmed() : QString();
    const QString effort
        = personaEffort.isEmpty() ? trimmedOr(agent.reasoningEffort) : personaEffort;

    const CodingTool *codingTool = CodingTools::withKind(kind);
    if (codingTool && codingTool->updatePromptAtLaunch && !m_s.codexVersionFile.isEmpty())
        CodexClientInstaller::predismissUpdatePrompt(m_s.codexVersionFile,
                                                     [this](const QString &line) { diag(line); });

    co_await m_s.launchEnvironment.awaitResolvedPATH(pathWait);
    if (!self)
        co_return false;

    TerminalLaunchRequest request;
    request.id = QStringLiteral("agent:") + agentId;
    request.cwd = folder;
    request.agentID = agentId;
    request.kind = kind;
    request.model = model;
    request.reasoningEffort = effort;
    request.identity = prompt;
    request.startHidden = true;
    m_consoles->openWindow(request);

    if (workspaceId)
        checkRow(agent, kind, model, effort);
    co_return true;
}

void AgentLifecycleController::checkRow(const DiscussionAgent &agent, const QString &kind,
                                        const QString &model, const QString &effort)
{
    const std::optional<QString> workspaceId = m_s.workspaceId();
    if (!workspaceId)
        return;
    struct Check
    {
        QString field;
        QString tag;
        std::optional<QString> row;
        QString launched;
    };
    const QList<Check> checks {
        {QStringLiteral("model"), QStringLiteral("[model] "), agent.model, model},
        {QStringLiteral("reasoning_effort"), QStringLiteral("[effort] "), agent.reasoningEffort,
         effort},
        {QStringLiteral("kind"), QStringLiteral("[kind] "), agent.cliKind(), kind}};
    for (const Check &check : checks) {
        if (!launchedValueDiffers(check.row, check.launched))
            continue;
        // The log names the row's own kind, not its CLI reading.
        const std::optional<QString> shown
            = check.field == QStringLiteral("kind") ? agent.kind : check.row;
        const QString line = check.tag + agent.agentId + QStringLiteral(": row still says ")
            + (shown ? *shown : QStringLiteral("—")) + QStringLiteral(", launched ")
            + check.launched + QStringLiteral(" — ");
        auto update = m_s.updateRow;
        DispatchTelemetrySink *telemetry = &m_s.telemetry;
        QPointer<AgentLifecycleController> self = this;
        [](auto update, QString workspace, QString agentId, QString field, QString value,
           QString line, QPointer<AgentLifecycleController> self,
           DispatchTelemetrySink *telemetry) -> QCoro::Task<> {
            const std::optional<QString> failed = co_await update(workspace, agentId, field, value);
            if (self && failed)
                telemetry->diag(line + *failed);
        }(update, *workspaceId, agent.agentId, check.field, check.launched, line, self, telemetry);
    }
}
