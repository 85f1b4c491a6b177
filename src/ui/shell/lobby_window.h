#pragma once

#include <QPointer>

#include <memory>

class AppContext;
class AppShellDelegate;
class CoordinationWindow;
class UIContext;
struct ConversationFeedShared;

// The "Lobby" window: the selected workspace's lobby conversation, until the main window shows
// conversations. Its feed reads the composition root's shared instances.
class LobbyWindows
{
public:
    LobbyWindows(AppContext &context, UIContext &ui, AppShellDelegate &delegate);
    ~LobbyWindows();

    // Opens the window (or brings it forward).
    CoordinationWindow *open();
    CoordinationWindow *ifOpen() const { return m_window; }

private:
    AppContext &m_context;
    UIContext &m_ui;
    std::unique_ptr<ConversationFeedShared> m_shared;
    QPointer<CoordinationWindow> m_window;
};
