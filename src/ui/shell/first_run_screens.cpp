/*
 * Adapts the program's stores to the interface the first-run cards read, and builds the cards over
 * it. The constructor folds the signals of many sources into one changed() without arguments; the
 * getters then read the live stores, so nothing is cached here that could go stale. Two calls go
 * the other way, to reveal a console and to clear an agent's attention. The context and the
 * finish-setup environment are held by reference and must outlive the object.
 */
#include "first_run_screens.h"

#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "app/sources_models.h"
#include "app/workspace_realtime.h"
#include "discussion/conversation_services.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "teams/team_services.h"
#include "ui/chrome/ui_context.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/onboarding/first_run/first_run_cards_overlay.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

ProgramFirstRunSurroundings::ProgramFirstRunSurroundings(
    AppContext &context, FinishSetupRowEnvironment &finishSetup,
    Hook<void(const QString &agentId)> revealConsole, QObject *parent)
    : FirstRunSurroundings(parent)
    , m_context(context)
    , m_finishSetup(finishSetup)
    , m_revealConsole(std::move(revealConsole))
{
    // One slot serves each source, since listeners read the values back through the getters. A
    // getter over a new source needs its signal connected here too, or the cards keep showing the
    // old value.
    const auto tell = [this] { Q_EMIT changed(); };
    // `this` is the context object of the connections, so Qt drops them when the surroundings are
    // destroyed before the stores.
    connect(&context.signIn().session, &SessionController::stateChanged, this, tell);
    connect(&context.signIn().workspace, &WorkspaceSession::selectedChanged, this, tell);
    CLIReadinessStore &tools = context.terminals().cliReadiness;
    connect(&tools, &CLIReadinessStore::readinessChanged, this, tell);
    connect(&tools, &CLIReadinessStore::hasProbedChanged, this, tell);
    connect(&context.sourcesModels(), &SourcesModels::rowsChanged, this, tell);
    connect(&context.shell().clientState, &ClientStateSync::hydrationOutcomeChanged, this, tell);
    connect(&context.realtime().roster(), &WorkspaceRosterStore::participantsChanged, this, tell);
    connect(&context.terminals().attentionCenter, &TerminalAttentionCenter::pendingCountChanged,
            this, tell);
    connect(&finishSetup, &FinishSetupRowEnvironment::changed, this, tell);
    // The payload is ignored: the notification only says that something failed, and
    // launchFailure() fetches the details from the terminal registry.
    context.notificationHub().observe(ShellNotification::agentLaunchFailed, this,
                                      [this](const QVariant &) { Q_EMIT changed(); });
}

bool ProgramFirstRunSurroundings::signedIn() const
{
    return m_context.signIn().session.isSignedIn();
}

std::optional<QString> ProgramFirstRunSurroundings::workspaceId() const
{
    return m_context.selectedWorkspaceId();
}

// Kept apart from the readiness map, so that "not looked yet" can be told from "looked and found
// nothing".
bool ProgramFirstRunSurroundings::cliHasProbed() const
{
    return m_context.terminals().cliReadiness.hasProbed();
}

CLIReadinessMap ProgramFirstRunSurroundings::cliReadiness() const
{
    return m_context.terminals().cliReadiness.readiness();
}

// Reads the sources' rows and not the readiness map, so this answer and cliReadiness() can differ:
// an installed tool that is not connected does not count here. It is the reason rowsChanged is
// among the signals above.
bool ProgramFirstRunSurroundings::hasReadyTool() const
{
    // Found is not enough: a tool is ready for agents once it is connected.
    return anyInstalledToolConnected(m_context.sourcesModels().rows());
}

ClientStateSync::HydrationOutcome ProgramFirstRunSurroundings::hydration() const
{
    return m_context.shell().clientState.hydrationOutcome();
}

QList<DiscussionAgent> ProgramFirstRunSurroundings::participants() const
{
    return m_context.realtime().roster().participants();
}

std::optional<TerminalWorkspace::LaunchFailure>
ProgramFirstRunSurroundings::launchFailure(const QSet<QString> &agentIds) const
{
    return m_context.terminals().registry.launchFailure(agentIds);
}

// Takes the environment's context anew on each call; its changed signal, connected above, tells
// the cards when to ask again.
bool ProgramFirstRunSurroundings::finishSetupRowVisible() const
{
    return m_finishSetup.context().visible;
}

void ProgramFirstRunSurroundings::revealConsole(const QString &agentId)
{
    m_revealConsole(agentId);
}

// Emits nothing itself; the cards hear of the result only if one of the connected sources reports
// a change.
void ProgramFirstRunSurroundings::clearAttention(const QString &agentId)
{
    m_context.terminals().registry.clearAttention(agentId);
}

FirstRunCardsOverlay *makeFirstRunCards(AppContext &context, UIContext &ui, DashboardRouter &router,
                                        FinishSetupRowEnvironment &finishSetup,
                                        Required<void(const QString &agentId)> revealConsole,
                                        QWidget *detailArea)
{
    return new FirstRunCardsOverlay({.router = router,
                                     .overlays = ui.firstRunOverlays(),
                                     .help = ui.helpLinks(),
                                     .recipes = context.teams().recipes,
                                     .prefill = context.conversations().prefill,
                                     .firstMessage = context.conversations().firstMessage,
                                     .roomsNav = context.rooms().nav,
                                     .defaults = context.defaults(),
                                     .notifications = context.notificationHub(),
                                     .managedName = context.teams().managedCoordinatorName,
                                     .roster = context.realtime().roster()},
                                    std::make_unique<ProgramFirstRunSurroundings>(
                                        context, finishSetup, std::move(revealConsole)),
                                    detailArea);
}
