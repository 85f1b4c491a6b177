/*
 * Runs the panes of one console: it starts a runtime per pane, keeps the tab layout and focus in
 * step with them, and passes what the panes report on to the application-wide services. A pane
 * enters m_runtimes through makeRuntime, which also connects its signals to the handlers here. It
 * leaves either when its process exits while a tab holds it, or through terminate, which parks it
 * in m_retiring until the exit arrives or a timeout kills it. Two coroutines, the periodic
 * keep-alive and the retirement timeout, share one cancellation token that the destructor cancels.
 */
#include "agents/terminal/terminal_workspace_model.h"

#include "agents/adapters/cli_one_shot.h"
#include "agents/adapters/coding_tools.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/screen_parsers.h"
#include "agents/terminal/terminal_attention.h"
#include "agents/terminal/terminal_exit_status.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_surface_host.h"
#include "foundation/agent_id.h"
#include "foundation/settings/app_preferences.h"

#include <QPointer>
#include <QUuid>

namespace {

// "<prefix>" and the first 8 characters of a new UUID in upper case.
QString newWorkspaceModelId(const QString &prefix)
{
    // WithoutBraces matters: the text then begins with eight hex digits, giving ids such as
    // "pane_3F2A91BC", where a leading brace would use up one of the eight. The upper-casing
    // applies to the UUID part and leaves the prefix as it is.
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
}

// The readiness of a pane without a launch plan.
const AgentReadinessPolicy defaultPaneReadiness {};

// A status note of at most 48 characters.
constexpr qsizetype noteLimit = 48;

bool storedSwitch(const AppPreferences &preferences, const QString &key)
{
    return preferences.storedBool(key);
}

// What the pane tells the person when it started without some of their extra flags.
QString refusedFlagsNotice(const QStringList &flags)
{
    return QStringLiteral("Started without your extra launch flags (%1): they would turn off "
                          "the agent\u2019s sandbox or approvals. You can change them in Settings.")
        .arg(flags.join(QStringLiteral(", ")));
}

} // namespace

TerminalWorkspaceModel::TerminalWorkspaceModel(std::optional<QString> cwd,
                                               TerminalWorkspaceServices services, QObject *parent)
    : QObject(parent)
    , m_cwd(std::move(cwd))
    , m_services(std::move(services))
    , m_lifetime(TallowinKit::Cancellation::create())
{
    // Registration comes first, so the model is known to the registry before its periodic pass
    // starts. The keep-alive copies m_lifetime as it starts, so the token has to exist by now; the
    // initializer list sees to that.
    m_services.registry.registerWorkspace(this);
    keepAlive();
}

TerminalWorkspaceModel::~TerminalWorkspaceModel()
{
    // Wakes the keep-alive and every retirement; each then finds the model gone.
    m_lifetime->cancel();
}

// Gathers what the adapter needs to build a launch plan. Preferences and catalog are read afresh
// on each call, so a changed setting takes effect at the next launch and leaves running panes
// alone.
AgentLaunchRequest
TerminalWorkspaceModel::launchRequest(TerminalProfile profile, const QString &model,
                                      const QString &reasoningEffort, const QString &objective,
                                      const std::optional<QString> &agentID,
                                      const std::optional<QString> &identity) const
{
    const QString kind = TerminalProfiles::rawValue(profile);
    const AppPreferences &preferences = m_services.preferences;
    // Both switches stay on for a profile without a coding tool or a tool without memory switches;
    // stored preferences are consulted just for tools that declare the keys.
    bool readMemory = true;
    bool writeMemory = true;
    if (const CodingTool *tool = profile.tool(); tool && tool->memorySwitches) {
        readMemory = storedSwitch(preferences, tool->memorySwitches->readKey);
        writeMemory = storedSwitch(preferences, tool->memorySwitches->writeKey);
    }
    std::optional<LaunchSpec> spec;
    // The local keeps the hash alive while the iterator into it is in use. A kind without an entry
    // leaves spec empty and falls back to the bundled default below.
    const QHash<QString, CLICatalogKind> kinds = m_services.catalog.kinds();
    if (const auto entry = kinds.constFind(kind); entry != kinds.cend())
        spec = entry->launch;
    AgentLaunchRequest request;
    request.kind = kind;
    request.model = model;
    request.reasoningEffort = reasoningEffort;
    request.objective = objective;
    request.identity = identity;
    request.extraFlags = preferences.launchFlags(kind);
    request.providerFlags = memoryOffFlags(kind, readMemory, writeMemory);
    request.agentID = agentID;
    request.cwd = m_cwd;
    request.launchSpec = spec ? *spec : LaunchSpec::bundledDefault(kind);
    return request;
}

// The pane's runtime is in m_runtimes when this returns, but no tab holds it yet; the caller
// passes the returned pane to addTab or places it itself. The registry is notified last, once
// startup text is already queued.
TerminalPane TerminalWorkspaceModel::launch(TerminalProfile profile, const QString &model,
                                            const QString &reasoningEffort,
                                            const QString &objective,
                                            const std::optional<QString> &agentID,
                                            const std::optional<QString> &identity)
{
    const QString title = TerminalProfiles::displayName(profile);
    const QString paneId = newWorkspaceModelId(QStringLiteral("pane_"));
    std::shared_ptr<const CLIAgentAdapter> adapter = cliAgentAdapter(profile, m_services.adapters);
    // Without an adapter there is no plan and no startup dispatch, so the objective goes to the
    // pane as a plain line. A blank objective, spaces included, sends nothing.
    if (!adapter) {
        TerminalRuntime *runtime
            = makeRuntime(paneId, profile, agentID,
                          TerminalCliBehaviour::forAdapter(nullptr, defaultPaneReadiness), title);
        if (!objective.trimmed().isEmpty())
            runtime->sendLine(objective);
        notifyRegistry();
        return {paneId, std::nullopt, title};
    }

    // No plan is not an error here: the pane is still made, with the default readiness, no exec
    // command and no startup dispatches.
    const std::optional<AgentLaunchPlan> plan = makeLaunchPlan(
        *adapter, launchRequest(profile, model, reasoningEffort, objective, agentID, identity));
    TerminalCliBehaviour cli
        = TerminalCliBehaviour::forAdapter(adapter, plan ? plan->readiness : defaultPaneReadiness);
    // Read at each tick: a sign-in the person gives meanwhile lets the pane go on.
    cli.signedOut = [signedOut = m_services.toolSignedOut, kind = adapter->kind()] {
        return signedOut(kind);
    };
    // Both hooks capture copies of the service callback and the kind, so they hold no reference to
    // the model or to this call's locals.
    cli.recheckSignIn
        = [recheck = m_services.recheckToolSignIn, kind = adapter->kind()] { recheck(kind); };
    TerminalRuntime *runtime = makeRuntime(paneId, profile, agentID, std::move(cli), title);
    if (agentID)
        m_services.events.agentLaunched(*agentID);
    // The exec command and the notice are set before any dispatch is queued, because a dispatch
    // marked for immediate pumping ticks the runtime inside this loop.
    if (plan) {
        runtime->setExecCommand(plan->execCommand);
        if (!plan->refusedFlags.isEmpty())
            runtime->setLaunchNotice(refusedFlagsNotice(plan->refusedFlags));
        for (const AgentStartupDispatch &dispatch : plan->startupDispatches) {
            // Appended as is: startup texts are never folded into one another.
            runtime->appendDispatch({std::nullopt,
                                     dispatch.text,
                                     std::nullopt,
                                     {},
                                     now(),
                                     PaneTyper::StartupPrompt,
                                     std::nullopt});
            // Other dispatches wait in the queue for a later tick, at the latest the keep-alive's.
            // These get a tick now and a further pump scheduled on idle.
            if (dispatch.pumpImmediately) {
                runtime->tick();
                runtime->scheduleIdleRepump();
            }
        }
    }
    notifyRegistry();
    return {paneId, std::nullopt, title};
}

// The one place that creates runtimes. It leaves notifying the registry to its callers, so launch
// can finish setting the pane up first.
TerminalRuntime *TerminalWorkspaceModel::makeRuntime(const QString &paneId, TerminalProfile profile,
                                                     const std::optional<QString> &agentID,
                                                     TerminalCliBehaviour cli, const QString &title)
{
    // The model is the QObject parent, so a runtime taken out of both maps is still owned and
    // stays valid until the model is destroyed or something deletes it sooner.
    auto *runtime
        = new TerminalRuntime(paneId, profile, agentID, std::move(cli), m_services.runtime, this);
    runtime->setCwd(m_cwd);
    runtime->setTitle(title);
    // Signals are connected before the runtime is published in the map, so nothing it reports
    // after that goes unheard.
    wireCallbacks(runtime);
    m_runtimes.insert(paneId, runtime);
    return runtime;
}

void TerminalWorkspaceModel::notifyRegistry()
{
    m_services.registry.onChange();
}

// Does nothing once a tab exists, so calling it again does not add a second shell.
void TerminalWorkspaceModel::openShellTabIfEmpty()
{
    if (!m_dock.tabs.isEmpty())
        return;
    const TerminalPane pane
        = launch(TerminalProfile::Shell, {}, {}, {}, std::nullopt, std::nullopt);
    addTab(QStringLiteral("Shell"), pane);
    Q_ASSERT(m_runtimes.contains(pane.id));
}

void TerminalWorkspaceModel::addTab(const QString &name, const TerminalPane &pane)
{
    TerminalTab tab;
    tab.id = newWorkspaceModelId(QStringLiteral("tab_"));
    tab.name = name;
    tab.panes = {pane};
    m_dock.tabs.append(tab);
    // The new tab takes selection and focus before layoutChanged, so listeners see the final state
    // in one notification.
    m_dock.selectedTabID = tab.id;
    m_focusedPaneID = pane.id;
    layoutChanged();
}

TerminalRuntime *TerminalWorkspaceModel::runtime(const QString &paneId, const QString &title)
{
    // An existing runtime is returned as it is and the given title is ignored; the title is used
    // just for a pane made here.
    if (TerminalRuntime *existing = m_runtimes.value(paneId))
        return existing;
    TerminalRuntime *runtime
        = makeRuntime(paneId, TerminalProfile::Shell, std::nullopt,
                      TerminalCliBehaviour::forAdapter(nullptr, defaultPaneReadiness), title);
    notifyRegistry();
    return runtime;
}

void TerminalWorkspaceModel::selectTab(const QString &tabId)
{
    // The id is stored without checking it against the tabs. Focus then follows whatever tab the
    // layout reports as selected, and becomes none if there is no such tab or it has no panes.
    m_dock.selectedTabID = tabId;
    const std::optional<TerminalTab> tab = m_dock.selectedTab();
    m_focusedPaneID
        = tab && !tab->panes.isEmpty() ? std::optional(tab->panes.first().id) : std::nullopt;
    clearAttentionInTab(tabId);
    layoutChanged();
}

// Moves focus to the selected tab's first pane, or to none. It announces nothing itself, so
// callers follow it with layoutChanged.
void TerminalWorkspaceModel::focusSelectedTab()
{
    const std::optional<TerminalTab> tab = m_dock.selectedTab();
    m_focusedPaneID
        = tab && !tab->panes.isEmpty() ? std::optional(tab->panes.first().id) : std::nullopt;
}

// Both audiences are told here, signal first and then the hook, so each layout change has to end
// with this call or one of them is left with the old layout.
void TerminalWorkspaceModel::layoutChanged()
{
    Q_EMIT dockChanged();
    onChange(m_dock);
}

QSet<QString> TerminalWorkspaceModel::agentIDs() const
{
    QSet<QString> ids;
    for (TerminalRuntime *runtime : m_runtimes) {
        if (const auto id = runtime->agentID())
            ids.insert(*id);
    }
    return ids;
}

// Exited panes and shell panes do not count. Neither do panes being retired, since retire takes
// them out of m_runtimes even while their process still runs.
bool TerminalWorkspaceModel::hasLiveAgentRuntime() const
{
    for (TerminalRuntime *runtime : m_runtimes) {
        if (runtime->profile() != TerminalProfile::Shell && !runtime->isExited())
            return true;
    }
    return false;
}

bool TerminalWorkspaceModel::anyNeedsAttention(const QList<TerminalPane> &panes) const
{
    for (const TerminalPane &pane : panes) {
        if (m_attentionPaneIDs.contains(pane.id))
            return true;
    }
    return false;
}

void TerminalWorkspaceModel::clearLaunchFailure()
{
    // Returning early keeps the signal for real changes; clearing twice emits once.
    if (!m_lastLaunchFailure)
        return;
    m_lastLaunchFailure.reset();
    Q_EMIT lastLaunchFailureChanged();
}

QList<TerminalRuntime *> TerminalWorkspaceModel::runtimesForAgent(const QString &agentId) const
{
    QList<TerminalRuntime *> out;
    // Both sides are put in canonical form, so differing spellings of one id match. Shell panes
    // are passed over even when they carry an agent id.
    const QString wanted = canonicalAgentID(agentId);
    for (TerminalRuntime *runtime : m_runtimes) {
        const auto id = runtime->agentID();
        if (runtime->profile() != TerminalProfile::Shell && id && canonicalAgentID(*id) == wanted)
            out.append(runtime);
    }
    return out;
}

// --- pane events ---

void TerminalWorkspaceModel::wireCallbacks(TerminalRuntime *runtime)
{
    // Passing this as context drops the connections when the model is destroyed. The captured
    // runtime is the sender itself, so it exists whenever the lambda runs.
    connect(runtime, &TerminalRuntime::exited, this,
            [this, runtime](std::optional<int> code) { handleExit(runtime, code); });
    connect(runtime, &TerminalRuntime::needsAttentionChanged, this,
            [this, runtime](bool on) { setAttention(runtime->id(), on); });
    connect(runtime, &TerminalRuntime::inputLineStuckChanged, this,
            [this, runtime](bool stuck) { setInputLineAttention(*runtime, stuck); });
    connect(runtime, &TerminalRuntime::workingStateChanged, this,
            [this, runtime](bool working, std::optional<WorkEndReason> reason) {
                handleWorkingChange(runtime, working, reason);
            });
    connect(runtime, &TerminalRuntime::backgroundTaskChanged, this, [this, runtime](bool waiting) {
        const auto agent = runtime->agentID();
        if (agent)
            m_services.events.backgroundTaskChanged(*agent, runtime->id(), waiting);
    });
    connect(runtime, &TerminalRuntime::activityDescribed, this,
            [this, runtime](const QString &text) {
                const auto agent = runtime->agentID();
                // A title that changes while the pane is not working is dropped, so an idle agent
                // gets no activity note from it.
                if (!agent || !runtime->isWorking())
                    return;
                m_services.events.activityNoted(
                    *agent, ScreenParsers::truncateMiddle(text.trimmed(), noteLimit),
                    TerminalPaneEvents::NoteSource::CliTitle);
            });
}

// Handles both a process that ended by itself and one ended through terminate. In the second case
// the pane has already left m_runtimes and its tab, so the tab search finds nothing and just the
// agent events follow.
void TerminalWorkspaceModel::handleExit(TerminalRuntime *runtime, std::optional<int> exitCode)
{
    const QString paneId = runtime->id();
    // Marks are cleared while the pane is still in m_runtimes, because setAttention finds the
    // agent to notify through that map.
    setAttention(paneId, false);
    setInputLineAttention(*runtime, false);
    const std::optional<QString> agent = runtime->agentID();
    const QString title = runtime->title();
    // With the entry gone, a retirement timeout still pending for this pane finds nothing to kill.
    m_retiring.remove(paneId);
    for (const TerminalTab &tab : std::as_const(m_dock.tabs)) {
        const bool holds = std::any_of(tab.panes.cbegin(), tab.panes.cend(),
                                       [&](const TerminalPane &p) { return p.id == paneId; });
        if (!holds)
            continue;
        m_runtimes.remove(paneId);
        notifyRegistry();
        m_dock.removePane(paneId, tab.id);
        focusSelectedTab();
        layoutChanged();
        // Leaving the loop is required, not just quicker: removePane changes the tabs being
        // walked.
        break;
    }
    if (!agent)
        return;

    // An explanation derived from the exit code wins; a rejection the runtime noticed itself is
    // used when the code gives none.
    std::optional<QString> failure = launchFailureMessage(exitCode);
    if (!failure)
        failure = runtime->launchRejection();
    if (failure) {
        m_lastLaunchFailure = LaunchFailure {agent, title, *failure};
        Q_EMIT lastLaunchFailureChanged();
        m_services.events.launchFailed(*agent, *failure);
    }
    const std::optional<QString> folder = runtime->cwd() ? runtime->cwd() : m_cwd;
    // The search spans the consoles in the registry, not just this one, because several can share
    // a folder. The comparison is with each console's own folder, not with that of its panes.
    bool stillLive = false;
    for (TerminalWorkspace *workspace : m_services.registry.liveWorkspaces()) {
        auto *model = qobject_cast<TerminalWorkspaceModel *>(workspace->asObject());
        if (model && model->m_cwd == folder && model->hasLiveAgentRuntime())
            stillLive = true;
    }
    m_services.events.agentPaneExited(*agent, runtime->profile(), folder, stillLive);
    // An end that was asked for is not reported as the agent ending by itself, though
    // agentPaneExited above is sent either way.
    if (!runtime->endedOnRequest())
        m_services.events.agentEnded(*agent, paneEnd(exitCode, runtime->readyFired(), failure));
    // Agent-wide state goes with the agent's last pane in this model. While another pane remains,
    // the token reading stays, because it is kept per agent and not per pane.
    if (runtimesForAgent(*agent).isEmpty()) {
        m_services.events.agentLeft(*agent);
        m_lastTokenReadingByAgent.remove(*agent);
    }
}

void TerminalWorkspaceModel::setInputLineAttention(const TerminalRuntime &runtime, bool on)
{
    const std::optional<QString> agent = runtime.agentID();
    if (!agent)
        return;
    // Beside the pane's own mark: a question on its screen is still read and retracted apart.
    m_services.events.attentionChanged(*agent, runtime.id() + QStringLiteral("#input-line"),
                                       on && runtime.inputLineStuck(),
                                       TerminalAttention::Need::InputLine);
}

void TerminalWorkspaceModel::setAttention(const QString &paneId, bool on)
{
    // Equality means nothing changes: already raised and raised again, or already clear and
    // cleared again. A repeated raise still tells the current need, without a signal or a new
    // claim; a repeated clear does nothing.
    if (m_attentionPaneIDs.contains(paneId) == on) {
        // Raised already: what it waits for may have changed.
        TerminalRuntime *runtime = m_runtimes.value(paneId);
        const std::optional<QString> agent = runtime ? runtime->agentID() : std::nullopt;
        if (on && agent)
            m_services.events.attentionChanged(*agent, paneId, true,
                                               runtime->reading().attentionNeed());
        return;
    }
    if (on)
        m_attentionPaneIDs.insert(paneId);
    else
        m_attentionPaneIDs.remove(paneId);
    Q_EMIT attentionChanged();
    m_services.attention.update(paneId, on);
    TerminalRuntime *runtime = m_runtimes.value(paneId);
    const std::optional<QString> agent = runtime ? runtime->agentID() : std::nullopt;
    if (!agent)
        return;
    // An agent id can only have come from a runtime, so past the check above the runtime pointer
    // is not null.
    m_services.events.attentionChanged(*agent, paneId, on, runtime->reading().attentionNeed());
    if (on) {
        BugClaim claim;
        claim.id = QUuid::createUuid();
        claim.at = m_services.runtime.clock.now();
        claim.kind = BugClaimKind::AttentionRaised;
        claim.agentId = agent;
        claim.summary = QStringLiteral("was flagged as needing you");
        claim.detail = QStringLiteral("terminal");
        m_services.runtime.bugReports.recordClaim(claim);
    }
}

bool TerminalWorkspaceModel::seenAnswersAttention(const TerminalRuntime &runtime)
{
    // Seeing a sign-in or a folder's trust question does not answer it: the pane waits on.
    return runtime.needsAttention()
        && runtime.reading().attentionNeed() == TerminalAttention::Need::Answer;
}

void TerminalWorkspaceModel::clearAttentionInTab(const QString &tabId)
{
    for (const TerminalTab &tab : std::as_const(m_dock.tabs)) {
        if (tab.id != tabId)
            continue;
        // The mark is withdrawn on the runtime's reading instead of in m_attentionPaneIDs, so the
        // pane and the model do not disagree; needsAttentionChanged is the route by which the set
        // follows.
        for (const TerminalPane &pane : tab.panes) {
            TerminalRuntime *runtime = m_runtimes.value(pane.id);
            if (runtime && seenAnswersAttention(*runtime))
                runtime->reading().setNeedsAttention(false, runtime->reading().attentionSource());
        }
        return;
    }
}

// Returns how many panes the agent has here, not how many marks were cleared. Each pane shown by a
// surface host is focused even if its mark stays, as with a sign-in prompt.
int TerminalWorkspaceModel::clearAttention(const QString &agentId)
{
    const QList<TerminalRuntime *> runtimes = runtimesForAgent(agentId);
    for (TerminalRuntime *runtime : runtimes) {
        if (seenAnswersAttention(*runtime))
            runtime->reading().setNeedsAttention(false, runtime->reading().attentionSource());
        if (TerminalSurfaceHost *host = runtime->hosts().holder())
            host->focusSurface();
    }
    return int(runtimes.size());
}

void TerminalWorkspaceModel::handleWorkingChange(TerminalRuntime *runtime, bool working,
                                                 std::optional<WorkEndReason> reason)
{
    const std::optional<QString> agent = runtime->agentID();
    if (!agent)
        return;
    // An active dispatch id is passed on only while that dispatch is in flight, so a finished one
    // is not credited with this change.
    const std::optional<QString> dispatch
        = runtime->dispatchInFlight() ? runtime->activeDispatchId() : std::nullopt;
    const QList<QueuedDispatch> &queue = runtime->dispatchQueue();
    const std::optional<Milliseconds> queuedAt
        = queue.isEmpty() ? std::nullopt : std::optional(queue.first().queuedAt);
    // The event needs a reason in each case, so a change reported without one, whether a start or
    // a stop, carries ObservedIdle.
    m_services.events.workingChanged(*agent, runtime->id(), working,
                                     reason.value_or(WorkEndReason::ObservedIdle), dispatch,
                                     queuedAt);
}

// --- keep-alive, termination and retirement ---

QCoro::Task<> TerminalWorkspaceModel::keepAlive()
{
    // The guarded pointer and the token live in the coroutine's own frame, so after a wake they
    // can be checked even if the model is gone; members may be touched only after that check.
    QPointer<TerminalWorkspaceModel> self(this);
    TallowinKit::Sleeper &sleeper = m_services.runtime.sleeper;
    const TallowinKit::CancellationToken lifetime = m_lifetime;
    while (co_await sleeper.sleep(keepAliveInterval, lifetime)) {
        if (!self || lifetime->isCancelled())
            co_return;
        self->keepAlivePass();
    }
}

void TerminalWorkspaceModel::tickAll()
{
    // values() is a copy of the map's contents. A tick can lead to an exit handler that removes a
    // pane from m_runtimes, which would upset a loop over the map itself.
    for (TerminalRuntime *runtime : m_runtimes.values())
        runtime->tick();
}

void TerminalWorkspaceModel::keepAlivePass()
{
    tickAll();
    // One time is taken after the ticks and shared by all panes in this pass, so their quiet
    // periods and progress are measured against the same instant.
    const Milliseconds t = now();
    for (const QPointer<TerminalRuntime> runtime : m_runtimes.values()) {
        if (!runtime || runtime->profile() == TerminalProfile::Shell)
            continue;
        const QString agent = runtime->agentID().value_or(QString());
        autoHideIfSettled(runtime, canonicalAgentID(agent), t);
        runtime->sampleScreenWork(t);
        offerLook(runtime, agent);
        // Hiding, sampling and the offered look above also apply to idle panes. Progress and the
        // status line are for a working agent that is not waiting on a background task.
        if (!runtime->isWorking() || m_services.events.isAwaitingBackgroundTask(agent))
            continue;
        m_services.events.progressNoted(agent, runtime->lastActivity());
        readStatusLine(runtime, agent, t);
    }
}

void TerminalWorkspaceModel::autoHideIfSettled(TerminalRuntime *runtime, const QString &canonicalId,
                                               Milliseconds now)
{
    const std::optional<TerminalConsoleVisibility::Reveal> reveal
        = m_services.consoles.visibleReveal(canonicalId);
    if (!reveal)
        return;
    // A caution reveal stays until the person typed into the pane; the app's own typing is no
    // reason to hide it.
    const bool released = reveal->reason == TerminalConsoleVisibility::RevealReason::Reattach
        || runtime->lastUserActivity() > reveal->at;
    // Quiet is measured from the pane's last activity, not from the reveal. With a caution reveal
    // at 10000 ms, typing at 12000 and last output at 12500, the window hides on the first pass at
    // or after 16500.
    if (!released || now - runtime->lastActivity() < autoHideQuiet)
        return;
    if (m_services.runtime.mirror.isRecording())
        m_services.runtime.mirror.recordTerminal(canonicalId, QStringLiteral("auto-hide"),
                                                 QStringLiteral("orderOut after settle"));
    m_services.consoles.autoHide(canonicalId);
}

void TerminalWorkspaceModel::offerLook(TerminalRuntime *runtime, const QString &agentId)
{
    TerminalScreenLooks &looks = m_services.looks;
    // This is wall-clock time, which the looks service and workingSince use; it hides the member
    // now(), which is monotonic. The two must not be mixed.
    const QDateTime now = m_services.runtime.clock.now();
    const std::optional<QDateTime> since = m_services.events.workingSince(agentId, now);
    // Asked before the screen is fetched, so a pane nobody wants to look at costs no screen read.
    if (!looks.shouldLook(agentId, since, now))
        return;
    std::optional<QString> screen
        = runtime->session() ? runtime->reading().screenText() : std::nullopt;
    if (!screen)
        return;
    screen->replace(QChar(0), QLatin1Char(' '));
    looks.look(agentId, *screen, since, now);
}

void TerminalWorkspaceModel::readStatusLine(TerminalRuntime *runtime, const QString &agentId,
                                            Milliseconds now)
{
    std::optional<QString> screen
        = runtime->session() ? runtime->reading().screenText() : std::nullopt;
    if (!screen)
        return;
    // Null characters become spaces, so the dialect parses ordinary text with the columns
    // unchanged.
    screen->replace(QChar(0), QLatin1Char(' '));
    const std::optional<TerminalStatusLine> status = runtime->dialect().statusLine(*screen);
    if (!status)
        return;
    if (status->verb) {
        // A verb "Baking" with effort "high" gives "baking · thinking high". Effort without a verb
        // makes no note.
        QString note = status->verb->toLower();
        if (status->effort)
            note += QStringLiteral(" \u00b7 thinking ") + *status->effort;
        m_services.events.activityNoted(agentId,
                                        ScreenParsers::truncateMiddle(note.trimmed(), noteLimit),
                                        TerminalPaneEvents::NoteSource::StatusLine);
    }
    if (status->tokens) {
        const auto known = m_lastTokenReadingByAgent.constFind(agentId);
        // Only a new high counts as progress. Readings of 0, 120, 120, 80 and 150 report twice, at
        // 120 and at 150: the first 0 is not a rise, and 80 leaves the stored 120 in place.
        const bool rose = known == m_lastTokenReadingByAgent.cend() ? *status->tokens > 0
                                                                    : *status->tokens > *known;
        if (rose) {
            m_lastTokenReadingByAgent.insert(agentId, *status->tokens);
            m_services.events.progressNoted(agentId, now);
        }
    }
}

int TerminalWorkspaceModel::terminate(const QString &agentId, const QString &reason)
{
    const QList<TerminalRuntime *> selected = runtimesForAgent(agentId);
    for (TerminalRuntime *runtime : selected) {
        const QString paneId = runtime->id();
        // The cause is recorded before the session is asked to end, so it is already there if the
        // exit is reported during that call.
        runtime->setTerminationCause(reason);
        if (m_services.runtime.mirror.isRecording())
            m_services.runtime.mirror.recordTerminal(agentId, QStringLiteral("terminate"), reason);
        if (TerminalSession *session = runtime->session())
            session->terminate();
        // Both marks have to be cleared before retire, which takes the pane out of the map
        // setAttention uses to find its agent.
        setAttention(paneId, false);
        setInputLineAttention(*runtime, false);
        retire(paneId);
        for (const TerminalTab &tab : std::as_const(m_dock.tabs)) {
            if (std::any_of(tab.panes.cbegin(), tab.panes.cend(),
                            [&](const TerminalPane &p) { return p.id == paneId; })) {
                m_dock.removePane(paneId, tab.id);
                break;
            }
        }
    }
    // Focus and layout are settled once, after all the agent's panes are gone, so listeners do not
    // see the steps in between.
    if (!selected.isEmpty()) {
        focusSelectedTab();
        layoutChanged();
    }
    return int(selected.size());
}

void TerminalWorkspaceModel::retire(const QString &paneId)
{
    // Taking the pane out at once stops keep-alive ticks and hides it from agent lookups while its
    // process winds down. A null result means the pane was already removed, for instance by its
    // exit handler.
    TerminalRuntime *runtime = m_runtimes.take(paneId);
    if (!runtime)
        return;
    notifyRegistry();
    if (runtime->isExited())
        return;
    // Holds the pane until handleExit removes it or the timeout claims it, whichever comes first.
    m_retiring.insert(paneId, runtime);
    retireAfterTimeout(paneId);
}

// The pane id is taken by value because the coroutine outlives the call; a reference could dangle
// by the time the sleep ends.
QCoro::Task<> TerminalWorkspaceModel::retireAfterTimeout(QString paneId)
{
    QPointer<TerminalWorkspaceModel> self(this);
    TallowinKit::Sleeper &sleeper = m_services.runtime.sleeper;
    const TallowinKit::CancellationToken lifetime = m_lifetime;
    co_await sleeper.sleep(retireTimeout, lifetime);
    // Cancellation also ends the sleep early, so the token is checked to keep a closing model from
    // treating that wake as a timeout.
    if (self && !lifetime->isCancelled())
        self->retireTimedOut(paneId);
}

void TerminalWorkspaceModel::retireTimedOut(const QString &paneId)
{
    // An empty result is the normal case, where the process exited in time. Taking the entry
    // before the kill means the exit that follows finds nothing left to retire.
    TerminalRuntime *runtime = m_retiring.take(paneId);
    if (!runtime)
        return;
    if (m_services.runtime.mirror.isRecording())
        m_services.runtime.mirror.recordTerminal(
            runtime->agentID(), QStringLiteral("retire-timeout"),
            QStringLiteral("no exit %1s after terminate \u2014 released unobserved")
                .arg(retireTimeout.count() / 1000));
    // A CLI that ignored the terminate request must not run on unsupervised.
    if (TerminalSession *session = runtime->session())
        session->kill();
}
