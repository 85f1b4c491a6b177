#pragma once

#include "foundation/hook.h"
#include <QPointer>

#include <functional>
#include <memory>

class AppContext;
class AppShellDelegate;
class QString;
class CoordinationWindow;
class DiscussionView;
class QWidget;
class UIContext;
struct ConversationFeedShared;
class HostedFeedCards;

// The "Lobby" window: the selected workspace's lobby conversation, until the main window shows
// conversations. Its feed reads the composition root's shared instances; a recovery note under a
// system line offers its fixes.
class LobbyWindows
{
public:
    // Where a recovery note's "Change model…" and "Show terminal" lead.
    struct Routes
    {
        Required<void()> agentSettings;
        Required<void(const QString &agentId)> revealConsole;
        // The participants column beside the conversation.
        Required<QWidget *(const QString &workspaceId)> participants;
    };

    LobbyWindows(AppContext &context, UIContext &ui, AppShellDelegate &delegate, Routes routes);
    ~LobbyWindows();

    // Opens the window (or brings it forward).
    CoordinationWindow *open();
    CoordinationWindow *ifOpen() const { return m_window; }
    // The feed services its conversations draw with; the main window's discussion list shares
    // them.
    ConversationFeedShared &shared() { return *m_shared; }
    // A Lobby conversation screen of the workspace over the same feed services (the main
    // window's conversation destination shows one).
    DiscussionView *makeScreen(const QString &workspaceId, QWidget *parent = nullptr);

private:
    AppContext &m_context;
    UIContext &m_ui;
    std::unique_ptr<HostedFeedCards> m_hostedCards;
    std::unique_ptr<ConversationFeedShared> m_shared;
    Required<QWidget *(const QString &workspaceId)> m_participants;
    QPointer<CoordinationWindow> m_window;
};
