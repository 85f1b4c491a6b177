/*
 * Owns the Lobby window and the feed services its conversations share. The constructor gathers
 * those services once, makeScreen() builds each conversation over them, and open() creates the
 * window on first use and brings it forward on each call. The window's page factory calls back
 * into this object, so the window must not outlive it; the destructor sees to that.
 */
#include "lobby_window.h"

#include "agents/live_state/live_state_services.h"
#include "api/sign_in_services.h"
#include "app/shell_services.h"
#include "coordination_window.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/conversation_services.h"
#include "hosting/hosting_services.h"
#include "teams/team_services.h"
#include "ui/chrome/ui_context.h"
#include "ui/hosting/hosted_feed_cards.h"
#include "ui/kit/window_return.h"

#include "api/session_controller.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/workspace_realtime.h"
#include "conversation_screens.h"
#include "discussion/discussion_service.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/discussion/recovery_affordance_row.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// The one-click fixes under a recovery note, over the program's roster, script console and
// dialogs.
std::function<QWidget *(const RecoveryAffordance &)>
lobbyRecoveryRows(AppContext &context, UIContext &ui, LobbyWindows::Routes routes)
{
    // Keeps its own copy of the routes, because the function is stored in the feed services and
    // called long after the constructor's argument is gone.
    return [&context, &ui,
            routes = std::move(routes)](const RecoveryAffordance &recovery) -> QWidget * {
        return new RecoveryAffordanceRow(
            recovery,
            {context.realtime().roster(), context.shell().scriptConsole(), ui.dialogs(),
             ui.helpLinks(), routes.agentSettings, routes.revealConsole});
    };
}

} // namespace

// The shared services dereference m_hostedCards, so that member must be declared before m_shared:
// initialization follows the class's declaration order, not this list. The routes are copied into
// lobbyRecoveryRows and not moved, since m_participants still reads them afterwards.
LobbyWindows::LobbyWindows(AppContext &context, UIContext &ui, AppShellDelegate &delegate,
                           Routes routes)
    : m_context(context)
    , m_ui(ui)
    , m_hostedCards(std::make_unique<HostedFeedCards>(
          context.hosting().store, context.hosting().center, desktopHostedCardActions()))
    , m_shared(std::make_unique<ConversationFeedShared>(ConversationFeedShared {
          {context.conversations().receipts, context.conversations().namings,
           context.conversations().markdown, context.conversations().objectLinks,
           context.diagnostics().bugReports, context.clock(), context.sleeper(), ui.reportBugMenu(),
           *m_hostedCards, context.realtime().roster(), context.teams().recipes,
           [&delegate](const QUrl &url) { delegate.openURLs({url}); },
           MessageRowServices::openInDesktopBrowser, openWithSystem,
           lobbyRecoveryRows(context, ui, routes)},
          {context.liveState().working, context.liveState().activity, context.liveState().horizons,
           context.conversations().namings, context.clock(), ui.helpLinks(), ui.reportBugMenu()}}))
    , m_participants(routes.participants)
{ }

LobbyWindows::~LobbyWindows()
{
    // Runs before any member is destroyed, so the conversations in the window go while the shared
    // services and hosted cards they refer to still exist. Deleting null is harmless if the window
    // was not opened.
    delete m_window;
}

DiscussionView *LobbyWindows::makeScreen(const QString &workspaceId, QWidget *parent)
{
    // Empty inputs and hooks leave the conversation at its defaults; object pages set a mode and
    // an open handler through the same function.
    return makeConversationScreen(m_context, m_ui, *m_shared, workspaceId, {}, {}, parent);
}

CoordinationWindow *LobbyWindows::open()
{
    if (!m_window) {
        AppContext *context = &m_context;
        const auto makeDestination = [this](const QString &workspaceId) {
            return static_cast<QWidget *>(makeScreen(workspaceId));
        };
        m_window = new CoordinationWindow(
            makeDestination,
            {QStringLiteral("tallowin.lobby"), QStringLiteral("Lobby"),
             QStringLiteral("Select a workspace to see its conversation.")});
        // Set before the first showWorkspace() below, so the factory is in place when the first
        // conversation is shown.
        m_window->setSideFactory(m_participants);
        m_ui.attachWindow(m_window);
        CoordinationWindow *window = m_window;
        // The window is the context object, so the connection ends with it and the captured
        // pointer is not used after its deletion.
        QObject::connect(
            &m_context.signIn().workspace, &WorkspaceSession::selectedChanged, window,
            [window, context] { window->showWorkspace(context->selectedWorkspaceId()); });
        // The signal reports only later changes, so the workspace already selected has to be shown
        // by hand.
        window->showWorkspace(m_context.selectedWorkspaceId());
    }
    bringWindowBack(m_window);
    return m_window;
}
