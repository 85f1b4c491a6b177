#pragma once

#include "foundation/hook.h"
#include <QObject>

#include <functional>

class QAction;
class QMenuBar;
class ShellNotificationHub;

// The menu bar's commands. Most open (or bring forward) the main window and post one shell
// notification the window reacts to; help, updates and marking the moment act themselves.
// There is no application menu here: "Settings…" sits under Edit, and the update, report and
// mark items under Help.
class ShellCommands final : public QObject
{
    Q_OBJECT
public:
    struct Actions
    {
        // Opens the main window (or brings it forward) and activates the application.
        Required<void()> openDashboard;
        Required<void()> openHelp;
        Required<void()> newConsole;
        // The selected workspace's lobby conversation and the coding tools' setup.
        Required<void()> openLobby;
        Required<void()> openConnectTools;
        Required<void()> quit;
        // The update check, offered only while updates are configured.
        Required<bool()> updatesConfigured;
        Required<void()> checkForUpdates;
        // Marks the moment for the debug mirror; none: the item is disabled.
        std::optional<std::function<void()>> markMoment;
    };

    ShellCommands(QMenuBar *menuBar, ShellNotificationHub &notifications, Actions actions);

    // The item of that title, for tests and the window.
    QAction *action(const QString &title) const;
    // Every command, for the windows that answer their shortcuts besides the menu bar's own.
    const QList<QAction *> &commands() const { return m_commands; }

private:
    QAction *add(class QMenu *menu, const QString &title, const QKeySequence &shortcut,
                 Hook<void()> run);
    QAction *addPosting(class QMenu *menu, const QString &title, const QKeySequence &shortcut,
                        const QString &notification, const QVariant &payload = {});

    QMenuBar *m_menuBar;
    ShellNotificationHub &m_notifications;
    Actions m_actions;
    QList<QAction *> m_commands;
};
