#include "lobby_window.h"

#include "coordination_window.h"
#include "ui_context.h"

#include "api/session_controller.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/workspace_realtime.h"
#include "discussion/discussion_service.h"
#include "ui/composer/conversation_composer.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/recovery_affordance_row.h"

#include <QVBoxLayout>

namespace {

// The one-click fixes under a recovery note, over the program's roster, script console and
// dialogs.
std::function<QWidget *(const RecoveryAffordance &)>
lobbyRecoveryRows(AppContext &context, UIContext &ui, LobbyWindows::Routes routes)
{
    return [&context, &ui,
            routes = std::move(routes)](const RecoveryAffordance &recovery) -> QWidget * {
        return new RecoveryAffordanceRow(recovery,
                                         {&context.realtime().roster(), context.scriptConsole(),
                                          ui.dialogs(), ui.helpLinks(), routes.agentSettings,
                                          routes.revealConsole});
    };
}

} // namespace

LobbyWindows::LobbyWindows(AppContext &context, UIContext &ui, AppShellDelegate &delegate,
                           Routes routes)
    : m_context(context)
    , m_ui(ui)
    , m_shared(std::make_unique<ConversationFeedShared>(ConversationFeedShared {
          {context.deliveryReceipts(), context.objectNamings(), context.markdown(),
           context.objectLinks(), context.claims(), context.clock(), context.sleeper(),
           [&delegate](const QUrl &url) { delegate.openURLs({url}); }},
          {context.workingRegistry(), context.activityRegistry(), context.horizonRegistry(),
           context.objectNamings(), context.clock(), &ui.helpLinks()}}))
{
    m_shared->rows.recoveryRow = lobbyRecoveryRows(context, ui, std::move(routes));
}

LobbyWindows::~LobbyWindows()
{
    delete m_window;
}

CoordinationWindow *LobbyWindows::open()
{
    if (!m_window) {
        AppContext *context = &m_context;
        ConversationFeedShared *shared = m_shared.get();
        const auto makeDestination = [context, shared](const QString &workspaceId) -> QWidget * {
            const AuthState &auth = context->session().state();
            const std::optional<QString> userId
                = auth.user ? std::optional<QString>(auth.user->id) : std::nullopt;
            auto model = std::make_unique<DiscussionViewModel>(context->discussions(),
                                                               context->conversationContext(),
                                                               workspaceId, SendScope {}, userId);
            auto *page = new QWidget;
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            auto *pane = new ConversationFeedPane({shared->rows, shared->typing,
                                                   context->thinkingRegistry(),
                                                   context->discussions(), context->sleeper()},
                                                  std::move(model), page);
            column->addWidget(pane, 1);
            // The lobby's draft key is "" and its attachments belong to no object.
            column->addWidget(new ConversationComposer(
                pane->model(), {context->composerDrafts(), context->composerPrefill()},
                {context->clock(),
                 &context->workingRegistry(),
                 nullptr,
                 &context->recipes(),
                 &context->firstMessageMilestone(),
                 {},
                 {}},
                {nullptr, &ConversationComposer::chooseFilesToAttach, &context->recipes()},
                QString(), std::nullopt, page));
            return page;
        };
        m_window = new CoordinationWindow(
            makeDestination,
            {QStringLiteral("tallowin.lobby"), QStringLiteral("Lobby"),
             QStringLiteral("Select a workspace to see its conversation.")});
        m_ui.attachWindow(m_window);
        CoordinationWindow *window = m_window;
        QObject::connect(
            &m_context.workspace(), &WorkspaceSession::selectedChanged, window,
            [window, context] { window->showWorkspace(context->selectedWorkspaceId()); });
        window->showWorkspace(m_context.selectedWorkspaceId());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return m_window;
}
