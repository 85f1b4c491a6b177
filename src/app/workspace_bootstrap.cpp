// The per-workspace bootstrap: one table of steps, run in order by the selected workspace's
// refresh.
#include "agent_control_services.h"
#include "agents/live_state/live_state_services.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/settings/settings_api.h"
#include "app/shell_logging.h"
#include "app/shell_services.h"
#include "app/sources_models.h"
#include "app/workspace_graph.h"
#include "app/workspace_realtime.h"
#include "app_use_cases.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/live_agent_ledger.h"
#include "coordination/pipeline/host_session_sync.h"
#include "diagnostics/bug_reports/bug_report_request.h"
#include "discussion/conversation_services.h"
#include "foundation/app_paths.h"
#include "hosting/hosting_services.h"
#include "installers/client_discovery.h"
#include "installers/installer_services.h"
#include "installers/sources/sources_service.h"
#include "installers/sources/sources_view_model.h"
#include "realtime/subscriber_name.h"
#include "realtime/subscription_client.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "teams/team_services.h"
#include "usage/usage_services.h"

#include <QCoroTask>
#include <QPointer>

#include <array>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

// One run of the bootstrap: the workspace it was started for and what the reuse check found.
struct WorkspaceBootstrapRun
{
    WorkspaceDTO workspace;
    bool keepsGraph = false;
    // The tools' credentials could not all be provisioned: the connected tools are not verified.
    bool credentialsFailed = false;
};

// The steps, each given the context and the run. An awaiting step answers whether the bootstrap
// goes on: false once its workspace is no longer the selected one.
struct WorkspaceBootstrapSteps
{
    using Step = QCoro::Task<bool> (*)(QPointer<AppContext>, WorkspaceBootstrapRun &);

    struct Row
    {
        int number;
        const char *name;
        Step body; // none: the step's service is not built yet, so it is skipped
        bool graph; // runs only when the graph is rebuilt (not kept)
    };

    static bool stillSelected(const QPointer<AppContext> &context, const WorkspaceBootstrapRun &run)
    {
        return context && !context->m_workspaceWorkHeld
            && context->selectedWorkspaceId() == run.workspace.id;
    }

    static QCoro::Task<bool> yieldOnce(QPointer<AppContext> context, WorkspaceBootstrapRun &run)
    {
        co_await context->sleeper().sleep(TallowinKit::Milliseconds(0));
        co_return stillSelected(context, run);
    }

    static QCoro::Task<bool> hydrate(QPointer<AppContext> context, WorkspaceBootstrapRun &run)
    {
        co_await context->hydrateClientStateIfNeeded();
        if (context
            && context->m_shell->clientState.hydrationOutcome()
                == ClientStateSync::HydrationOutcome::Failed)
            context->setHydratedUserId(std::nullopt);
        co_return stillSelected(context, run);
    }

    static QCoro::Task<bool> deviceReport(QPointer<AppContext> context, WorkspaceBootstrapRun &)
    {
        context->m_shell->telemetryReporter.reportIfNeeded();
        co_return true;
    }

    static QCoro::Task<bool> deployHelper(QPointer<AppContext> context, WorkspaceBootstrapRun &run)
    {
        const AppContext::HelperDeploy deploy = context->m_helperDeploy;
        const HelperDeployResult deployed = co_await deploy();
        if (!context)
            co_return false;
        if (!deployed.ok())
            qCWarning(lcShell) << "[bootstrap] the helper was not deployed:"
                               << deployed.failureDescription();
        // A fallback to an older helper is noted for onboarding; a good deployment clears it.
        recordDegradedNote(*context->m_defaults, deployed);
        co_return stillSelected(context, run);
    }

    static QCoro::Task<bool> ensureCredentials(QPointer<AppContext> context,
                                               WorkspaceBootstrapRun &run)
    {
        SourcesService &sources = context->sources();
        const std::optional<SourcesError> failed = co_await sources.ensureClientCredentials();
        if (!context)
            co_return false;
        run.credentialsFailed = failed.has_value();
        if (failed)
            qCWarning(lcShell) << "[bootstrap] the AI tools' credentials were not provisioned:"
                               << sourcesErrorDescription(*failed);
        context->setCredentialProvisionError(
            failed ? std::optional(sources.sourcesErrorMessage(*failed)) : std::nullopt);
        co_return stillSelected(context, run);
    }

    static QCoro::Task<bool> replaceSourcesModel(QPointer<AppContext> context,
                                                 WorkspaceBootstrapRun &run)
    {
        context->sourcesModels().replace(run.workspace.id);
        co_return true;
    }

    static QCoro::Task<bool> refreshSources(QPointer<AppContext> context,
                                            WorkspaceBootstrapRun &run)
    {
        co_await context->sourcesModels().current().refresh();
        co_return stillSelected(context, run);
    }

    // Unless this run's provisioning failed: a check would only fail the same way.
    static QCoro::Task<bool> verifySources(QPointer<AppContext> context, WorkspaceBootstrapRun &run)
    {
        if (run.credentialsFailed)
            co_return true;
        co_await context->sourcesModels().current().verifyUnverified();
        co_return stillSelected(context, run);
    }

    static QCoro::Task<bool> stopStrandedAgents(QPointer<AppContext> context,
                                                WorkspaceBootstrapRun &)
    {
        context->m_useCases->stops.stopStrandedAgents(QStringLiteral("workspace changed"));
        co_return true;
    }

    static QCoro::Task<bool> setFirstResolve(QPointer<AppContext> context, WorkspaceBootstrapRun &)
    {
        context->m_rooms->coordinatorOverrides.onFirstResolve
            = [recipes = &context->m_teams->recipes] { recipes->reconcileRoomTeams(); };
        co_return true;
    }

    static QCoro::Task<bool> attachCoordinatorOverrides(QPointer<AppContext> context,
                                                        WorkspaceBootstrapRun &run)
    {
        context->m_rooms->coordinatorOverrides.configure(
            run.workspace.id, std::make_shared<SubscriptionClient>(context->m_signIn->api),
            consoleNativeSubscriber(context->m_signIn->deviceID.value()));
        co_return true;
    }

    static QCoro::Task<bool> followPersonaSaves(QPointer<AppContext> context,
                                                WorkspaceBootstrapRun &run)
    {
        context->m_teams->recipes.onPersonaSaved
            = [context, workspaceId = run.workspace.id](const AgentRecipe &) {
                  if (context)
                      context->m_useCases->identities.syncDisplayNames(workspaceId);
              };
        co_return true;
    }

    // The roster's part of the reconciliation, run on by itself: the persona migration, the
    // superseded seats and the stale coordinator overrides (unless the client state failed to
    // hydrate) and the display names, between roster reads.
    static QCoro::Task<> reconcileRoster(QPointer<AppContext> context, QString workspaceId)
    {
        co_await context->m_realtime->roster().refresh(true);
        if (!context)
            co_return;
        co_await context->m_useCases->identities.migratePersonas(workspaceId);
        if (!context)
            co_return;
        if (context->m_shell->clientState.hydrationOutcome()
            != ClientStateSync::HydrationOutcome::Failed) {
            co_await context->m_useCases->identities.cleanUpSupersededSeats();
            if (!context)
                co_return;
            // Overrides naming an agent the roster no longer has go to their room's lead.
            context->m_teams->recipes.repairStaleCoordinators(
                context->m_realtime->roster().agents());
        }
        co_await context->m_useCases->identities.syncDisplayNames(workspaceId);
        if (context)
            co_await context->m_realtime->roster().refresh(true);
    }

    static QCoro::Task<bool> syncTeamObjects(QPointer<AppContext> context,
                                             WorkspaceBootstrapRun &run)
    {
        // Runs on by itself; a sync already under way makes it return at once.
        context->syncWorkspaceObjects(run.workspace.id);
        co_return true;
    }

    // Each change of a list or an arm publishes the workspace's Steps objects again.
    static QCoro::Task<bool> followStepsChanges(QPointer<AppContext> context,
                                                WorkspaceBootstrapRun &run)
    {
        StepsSyncGate *gate = &context->m_teams->stepsSync;
        context->m_teams->steps.onChanged
            = [gate, workspaceId = run.workspace.id] { gate->request(workspaceId); };
        co_return true;
    }

    // The rooms' runs are shared through this workspace's facts from now on.
    static QCoro::Task<bool> attachStepProgress(QPointer<AppContext> context,
                                                WorkspaceBootstrapRun &run)
    {
        context->m_teams->stepsProgress.configure(
            run.workspace.id, std::make_shared<SubscriptionClient>(context->m_signIn->api));
        co_return true;
    }

    // Each local progress change of a room schedules its push.
    static QCoro::Task<bool> followStepProgress(QPointer<AppContext> context,
                                                WorkspaceBootstrapRun &)
    {
        StepsProgressSync *sync = &context->m_teams->stepsProgress;
        context->m_teams->steps.onProgressChanged
            = [sync](const QString &scope) { sync->schedulePush(scope); };
        co_return true;
    }

    static QCoro::Task<bool> requestStepsSync(QPointer<AppContext> context,
                                              WorkspaceBootstrapRun &run)
    {
        // Runs on by itself; the gate coalesces it with any sync under way.
        context->m_teams->stepsSync.request(run.workspace.id);
        co_return true;
    }

    static QCoro::Task<bool> syncDecisionProfile(QPointer<AppContext> context,
                                                 WorkspaceBootstrapRun &run)
    {
        // Runs on by itself; the profile gate coalesces it with any pass under way.
        context->syncDecisionProfile(run.workspace.id);
        co_return true;
    }

    static QCoro::Task<bool> reuseCheck(QPointer<AppContext> context, WorkspaceBootstrapRun &run)
    {
        // A graph stopped by the live-services stop or the identity purge is rebuilt, not kept.
        const AgentDeliveryService *delivery = context->deliveryService();
        run.keepsGraph
            = delivery && delivery->workspaceId() == run.workspace.id && delivery->isStarted();
        co_return true;
    }

    static QCoro::Task<bool> tearDown(QPointer<AppContext> context, WorkspaceBootstrapRun &)
    {
        context->tearDownLiveGraph();
        co_return true;
    }

    static QCoro::Task<bool> buildGraph(QPointer<AppContext> context, WorkspaceBootstrapRun &run)
    {
        // Which providers have a key is read again off the main thread; not awaited.
        context->m_agentControl->apiModels.refreshKeyPresence();
        context->buildLiveGraph(run.workspace.id);
        co_return true;
    }

    static QCoro::Task<bool> startLeaseKeeper(QPointer<AppContext> context,
                                              WorkspaceBootstrapRun &run)
    {
        context->m_coordination->leaseRenewal.start(context->m_signIn->api, run.workspace.id);
        co_return true;
    }

    static QCoro::Task<bool> startNeedsYou(QPointer<AppContext> context, WorkspaceBootstrapRun &run)
    {
        context->m_shell->needsYou.start(&context->m_signIn->api, run.workspace.id);
        co_return true;
    }

    static QCoro::Task<bool> startFeedProbe(QPointer<AppContext> context, WorkspaceBootstrapRun &)
    {
        context->m_conversations->feedProbe.startOcclusionTracking();
        co_return true;
    }

    static QCoro::Task<bool> installHooks(QPointer<AppContext> context, WorkspaceBootstrapRun &)
    {
        context->installGraphHooks();
        co_return true;
    }

    static QCoro::Task<bool> startWakeClient(QPointer<AppContext> context,
                                             WorkspaceBootstrapRun &run)
    {
        // The wake socket and the roster store follow the workspace together.
        context->m_realtime->bind(run.workspace.id);
        co_return true;
    }

    static QCoro::Task<bool> configurePublishCenter(QPointer<AppContext> context,
                                                    WorkspaceBootstrapRun &run)
    {
        // The teardown configured it with none, which forgot the previous workspace's requests.
        context->m_hosting->center.configure(&context->m_signIn->api, run.workspace.id);
        co_return true;
    }

    static QCoro::Task<bool> bindStores(QPointer<AppContext> context, WorkspaceBootstrapRun &run)
    {
        context->m_terminals->recycler.bind();
        context->m_conversations->namings.configure(&context->m_signIn->api, run.workspace.id);
        context->m_liveState->dispatchScopes.clear();
        // The usage meter starts over for this workspace: both registries empty, then it polls.
        context->m_usage->store.start();
        co_return true;
    }

    static QCoro::Task<bool> installAgentsRemovedHook(QPointer<AppContext> context,
                                                      WorkspaceBootstrapRun &)
    {
        context->m_shell->hooks.onAgentsRemoved = [context](QList<TeamRetirement::Retiree> retirees,
                                                            QStringList unexplained,
                                                            QString reason) {
            // Each call retires on by itself; two in quick succession run side by side.
            if (context)
                context->m_useCases->identities.retire(std::move(retirees), std::move(unexplained),
                                                       std::move(reason));
        };
        co_return true;
    }

    static QCoro::Task<bool> reconcileAgents(QPointer<AppContext> context,
                                             WorkspaceBootstrapRun &run)
    {
        reconcileRoster(context, run.workspace.id);
        // A run that ended without quitting left its live agents in the ledger; the resume scan
        // then reads what the last quit (or that ledger) recorded.
        LiveAgentLedger::consumeIntoInterruptedWork(run.workspace.id, context->m_clock.now());
        context->prepareResume(run.workspace.id);
        // The previous run's crash is announced by the first reconciliation of this launch.
        if (const std::unique_ptr<CrashEvidence> evidence
            = std::move(context->m_pendingCrashEvidence);
            evidence && evidence->kind == CrashKind::Crashed)
            context->m_hub.post(ShellNotification::crashDetected,
                                ShellNotification::crashPayload(*evidence));
        co_return true;
    }

    static QCoro::Task<bool> pruneConfigBackups(QPointer<AppContext> context,
                                                WorkspaceBootstrapRun &)
    {
        // On the thread pool and not awaited: the bootstrap goes on while the backups thin.
        context->m_installers->engine.pruneAllBackupsInBackground(workspacesFolderPath());
        co_return true;
    }

    static QCoro::Task<bool> cleanUpAgentHistory(QPointer<AppContext> context,
                                                 WorkspaceBootstrapRun &)
    {
        if (context->m_terminals->agentHistory.keepOut())
            context->m_terminals->agentHistory.sweep();
        co_return true;
    }

    static QCoro::Task<bool> repairMCPConfigs(QPointer<AppContext> context,
                                              WorkspaceBootstrapRun &run)
    {
        QCoro::Task<> repair = context->repairMCPConfigs();
        co_await std::move(repair);
        co_return stillSelected(context, run);
    }

    static QCoro::Task<bool> setWorkspaceRole(QPointer<AppContext> context,
                                              WorkspaceBootstrapRun &run)
    {
        context->m_settings.adoptRole(run.workspace);
        co_return true;
    }

    static QCoro::Task<bool> pruneAPIKeys(QPointer<AppContext> context, WorkspaceBootstrapRun &run)
    {
        // Not awaited: the bootstrap goes on, and neither the count nor a failure matters here.
        QCoro::Task<APIResult<int>> pruning
            = context->m_settings.api().pruneAPIKeys(run.workspace.id);
        QCoro::connect(std::move(pruning), context.data(), [](const APIResult<int> &) {});
        co_return true;
    }

    static QCoro::Task<bool> setApprovalsWorkspace(QPointer<AppContext> context,
                                                   WorkspaceBootstrapRun &run)
    {
        context->m_conversations->approvals.setWorkspace(run.workspace.id);
        co_return true;
    }

    static QCoro::Task<bool> recordManagedFolder(QPointer<AppContext> context,
                                                 WorkspaceBootstrapRun &run)
    {
        // With no agent this creates the workspace's folder and stores its path; a folder that
        // cannot be made leaves the stored path as it was.
        co_await context->writeAgentScopeFile(std::nullopt, std::nullopt);
        co_return stillSelected(context, run);
    }

    static QCoro::Task<bool> setLastSynced(QPointer<AppContext> context, WorkspaceBootstrapRun &)
    {
        context->setLastSyncedAt(context->m_clock.now());
        co_return true;
    }

    // The steps in their order. Rows without a body wait for their service.
    static constexpr std::array<Row, 38> table {{
        {1, "yield once", &yieldOnce, false},
        {2, "hydrate the client state", &hydrate, false},
        {3, "start the device report", &deviceReport, false},
        {4, "deploy the helper", &deployHelper, false},
        {5, "check the AI tools' credentials", &ensureCredentials, false},
        {6, "replace the Sources model", &replaceSourcesModel, false},
        {7, "stop stranded agents", &stopStrandedAgents, false},
        {8, "sync the team objects", &syncTeamObjects, false},
        {9, "set the Steps change callback", &followStepsChanges, false},
        {10, "request a Steps sync", &requestStepsSync, false},
        {11, "attach the step progress", &attachStepProgress, false},
        {12, "set the first-resolve callback", &setFirstResolve, false},
        {13, "set the persona-saved callback", &followPersonaSaves, false},
        {14, "attach the coordinator overrides", &attachCoordinatorOverrides, false},
        {15, "set the Steps progress callback", &followStepProgress, false},
        {16, "sync the decision profile", &syncDecisionProfile, false},
        {17, "check whether the running graph is kept", &reuseCheck, false},
        {18, "tear down the previous graph", &tearDown, true},
        // Subscriber, dispatch monitor, directory, pending queue and delivery service, built in
        // that order and started with the queue on hold.
        {19, "build and start the delivery graph", &buildGraph, true},
        {27, "start the lease keeper", &startLeaseKeeper, true},
        {27, "start the needs-you poll", &startNeedsYou, true},
        {27, "configure the publish centre", &configurePublishCenter, true},
        {28, "start the feed probe", &startFeedProbe, true},
        {29, "install the termination, wake and network hooks", &installHooks, true},
        {30, "start the wake client and the roster", &startWakeClient, true},
        {32, "bind the workspace's stores", &bindStores, true},
        {33, "install the agents-removed hook", &installAgentsRemovedHook, true},
        {34, "start the agent reconciliation", &reconcileAgents, true},
        {35, "prune the configuration backups", &pruneConfigBackups, false},
        {36, "clean up the agents' history", &cleanUpAgentHistory, false},
        {37, "repair the MCP configuration", &repairMCPConfigs, false},
        {38, "refresh Sources", &refreshSources, false},
        {39, "verify the connected tools", &verifySources, false},
        {40, "set the workspace role", &setWorkspaceRole, false},
        {40, "prune the workspace's API keys", &pruneAPIKeys, false},
        {41, "set the approvals workspace", &setApprovalsWorkspace, false},
        {42, "record the managed folder", &recordManagedFolder, false},
        {43, "set the last sync time", &setLastSynced, false},
    }};
};

QCoro::Task<> AppContext::bootstrapWorkspace(WorkspaceDTO workspace)
{
    QPointer<AppContext> self = this;
    WorkspaceBootstrapRun run {std::move(workspace)};
    for (const WorkspaceBootstrapSteps::Row &row : WorkspaceBootstrapSteps::table) {
        // A factory reset under way: the step that ran was the last.
        if (!self || self->m_workspaceWorkHeld)
            co_return;
        if (!row.body || (row.graph && run.keepsGraph))
            continue;
        self->m_bootstrapObserver(QString::fromLatin1(row.name));
        const bool goesOn = co_await row.body(self, run);
        if (!goesOn) {
            qCInfo(lcShell) << "[bootstrap] workspace" << run.workspace.id
                            << "is no longer selected; its bootstrap ends at step" << row.number;
            co_return;
        }
    }
}

QCoro::Task<> AppContext::repairMCPConfigs()
{
    const std::optional<QString> workspaceId = selectedWorkspaceId();
    if (!workspaceId)
        co_return;
    QCoro::Task<> repair = m_shell->mcpRepair.repair(*workspaceId);
    co_await std::move(repair);
}

void AppContext::setPendingCrashEvidence(std::optional<CrashEvidence> evidence)
{
    // What the start says of the work the last run left says how that run ended.
    LastRunEnd end = LastRunEnd::Quit;
    if (evidence && evidence->kind == CrashKind::Crashed)
        end = LastRunEnd::Crashed;
    else if (evidence && evidence->kind == CrashKind::UncleanExit)
        end = LastRunEnd::EndedUnquit;
    m_coordination->interruptedWork.setLastRunEnd(end);
    m_rooms->resumes.setLastRunEnd(end);
    m_pendingCrashEvidence
        = evidence ? std::make_unique<CrashEvidence>(std::move(*evidence)) : nullptr;
}

void AppContext::tearDownLiveGraph()
{
    // The old delivery service stops and its socket closes before anything new starts.
    m_workspaceGraph.reset();
    m_realtime->bind(std::nullopt);
    m_coordination->leaseRenewal.stop();
    // The count of the workspace left goes at once.
    m_shell->needsYou.start(nullptr, std::nullopt);
    // Publish requests, handled ids, created projects and the person's sends go with it.
    m_hosting->center.configure(nullptr, std::nullopt);
    // Arcs, horizons and stalls belong to the workspace being left.
    m_conversations->replyArcs.reset();
    m_liveState->horizons.clear();
    m_coordination->stallRegistry.clear();
}

void AppContext::buildLiveGraph(const QString &workspaceId)
{
    m_workspaceGraph = std::make_unique<WorkspaceGraph>(
        workspaceId, m_signIn->api, m_realtime->roster(), m_clock,
        CoordinatorDirectoryCollaborators {.boardIndex = m_rooms->boardIndex,
                                           .recipes = m_teams->recipes,
                                           .roomOverrides = m_rooms->coordinatorOverrides},
        deliveryShared());
    // What was stashed waits until the resume scan has looked at it.
    if (AgentDeliveryService *delivery = m_workspaceGraph->deliveryService())
        delivery->pending().hold = true;
    // Each message's receipt reads as it was when the last run ended.
    m_conversations->replyArcs.keepIn(AppPaths::idFile(QStringLiteral("reply-arcs"), workspaceId));
}

namespace {

QCoro::Task<> reportHostOffline(QPointer<AgentDeliveryService> delivery)
{
    if (delivery)
        co_await delivery->hostSessionSync().goOffline();
}

} // namespace

void AppContext::installGraphHooks()
{
    QPointer<AgentDeliveryService> delivery = deliveryService();
    QPointer<WorkspaceRealtime> realtime = m_realtime.get();
    // This computer hosts no agents of the workspace any more.
    AppShellHooks &hooks = m_shell->hooks;
    hooks.onTerminate
        = [delivery](TallowinKit::CancellationToken) { return reportHostOffline(delivery); };
    // Back from sleep: what arrived meanwhile is delivered now, and the roster hears of us.
    hooks.onWake = [delivery] {
        if (!delivery)
            return;
        delivery->poke();
        delivery->hostSessionSync().requestPresenceSync();
    };
    hooks.onNetworkRestored = [delivery, realtime] {
        if (delivery)
            delivery->poke();
        // A running socket reconnects at once from its first delay; a stopped one stays stopped.
        if (realtime)
            realtime->restoreAfterNetworkReturn();
    };
}
