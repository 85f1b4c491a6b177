/*
 * Builds the File, Edit, View, Go and Help menus in the constructor and ties their items to the
 * hooks it was given. Items take one of two paths: add() runs a hook directly, while addPosting()
 * wraps add() with a closure that opens the main window and then posts a notification. Both paths
 * end in the same command list, which other windows share so that the shortcuts work there too.
 * The object is a child of the menu bar and goes with it.
 */
#include "shell_commands.h"

#include "app/shell_notifications.h"
#include "ui/kit/app_destination.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// The hooks are moved into the member before the body runs, so the body must read m_actions; the
// parameter is already moved from.
ShellCommands::ShellCommands(QMenuBar *menuBar, ShellNotificationHub &notifications,
                             Actions actions)
    : QObject(menuBar)
    , m_menuBar(menuBar)
    , m_notifications(notifications)
    , m_actions(std::move(actions))
{
    using namespace ShellNotification;
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("Open Dashboard"), QKeySequence(QStringLiteral("Ctrl+D")),
        m_actions.openDashboard);
    add(file, QStringLiteral("New Console"), QKeySequence(QStringLiteral("Ctrl+Shift+T")),
        m_actions.newConsole);
    addPosting(file, QStringLiteral("Coordination"), {}, selectDestination,
               destinationPayload(rawValue(AppDestination::Coordination)));
    add(file, QStringLiteral("Lobby"), {}, m_actions.openLobby);
    add(file, QStringLiteral("Agent Tools"), {}, m_actions.openConnectTools);
    file->addSeparator();
    // The desktops' quit key, also where the platform names none (offscreen).
    QAction *quit = add(file, QStringLiteral("Quit Tallowin"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                        m_actions.quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu *edit = menuBar->addMenu(QStringLiteral("&Edit"));
    QAction *settings = addPosting(edit, QStringLiteral("Settings…"),
                                   QKeySequence(QStringLiteral("Ctrl+,")), openSettings);
    settings->setMenuRole(QAction::PreferencesRole);

    QMenu *view = menuBar->addMenu(QStringLiteral("&View"));
    addPosting(view, QStringLiteral("Focus Room"), Shortcuts::focusRoomShortcut(), toggleRoomFocus);

    QMenu *go = menuBar->addMenu(QStringLiteral("&Go"));
    addPosting(go, QStringLiteral("Search"), Shortcuts::searchShortcut(), focusSearch);
    go->addSeparator();
    addPosting(go, QStringLiteral("Memory"), QKeySequence(QStringLiteral("Ctrl+Shift+M")),
               selectDestination, destinationPayload(rawValue(AppDestination::Memory)));
    addPosting(go, QStringLiteral("Activity"), QKeySequence(QStringLiteral("Ctrl+1")),
               selectDestination, destinationPayload(rawValue(AppDestination::Activity)));
    addPosting(go, QStringLiteral("Collections"), QKeySequence(QStringLiteral("Ctrl+2")),
               selectDestination, destinationPayload(rawValue(AppDestination::Collections)));
    addPosting(go, QStringLiteral("Objects"), QKeySequence(QStringLiteral("Ctrl+3")),
               selectDestination, destinationPayload(rawValue(AppDestination::Objects)));
    addPosting(go, QStringLiteral("Discussions"), {}, selectDestination,
               destinationPayload(rawValue(AppDestination::Discussion)));
    addPosting(go, QStringLiteral("MarrowQL Console"), {}, selectDestination,
               destinationPayload(rawValue(AppDestination::Marrowql)));
    addPosting(go, QStringLiteral("Graph"), {}, selectDestination,
               destinationPayload(rawValue(AppDestination::Graph)));

    QMenu *help = menuBar->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("Tallowin Help"), Shortcuts::helpShortcut(), m_actions.openHelp);
    help->addSeparator();
    QAction *updates
        = add(help, QStringLiteral("Check for Updates…"), {}, m_actions.checkForUpdates);
    // Asked once, here: nothing in this class enables or disables the item again, so updates
    // configured later would not change it.
    updates->setEnabled(m_actions.updatesConfigured());
    // This item goes through add() and not addPosting(), because addPosting() fixes its payload at
    // construction while this one is built at each trigger. It keeps the same order: window first,
    // then notification.
    add(help, QStringLiteral("Report a Problem…"), Shortcuts::reportProblemShortcut(), [this] {
        m_actions.openDashboard();
        // A fresh request each time: nothing preselected.
        m_notifications.post(reportBug, reportBugPayload(BugReportRequest {}));
    });
    QAction *mark = add(help, QStringLiteral("Mark This Moment"), Shortcuts::markMomentShortcut(),
                        m_actions.markMoment.value_or(nullptr));
    // Without a marker the item above got an empty hook. Qt sends no triggered signal for a
    // disabled action, by click or by shortcut, so that empty hook is not run.
    mark->setEnabled(m_actions.markMoment.has_value());
}

QAction *ShellCommands::add(QMenu *menu, const QString &title, const QKeySequence &shortcut,
                            Hook<void()> run)
{
    // The menu owns the action. The pointers kept in m_commands are therefore good while the menu
    // bar and its menus live.
    QAction *action = menu->addAction(title);
    action->setShortcut(shortcut);
    // Shortcuts work in every window of the application, as menu commands do: each window is
    // given the action too (`UIContext::shareWithWindows`), so they work while the menu bar's own
    // window is closed.
    action->setShortcutContext(Qt::ApplicationShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    // Both kinds of item pass through here, so a command added by other means would be missing
    // from the windows that share this list.
    m_commands.append(action);
    return action;
}

QAction *ShellCommands::addPosting(QMenu *menu, const QString &title, const QKeySequence &shortcut,
                                   const QString &notification, const QVariant &payload)
{
    // Notification and payload are copied into the closure when the menu is built, so each trigger
    // posts the same pair.
    return add(menu, title, shortcut, [this, notification, payload] {
        // The window opens first, so its observers exist when the notification arrives.
        m_actions.openDashboard();
        m_notifications.post(notification, payload);
    });
}

QAction *ShellCommands::action(const QString &title) const
{
    // The search goes down through the menus, since the actions are their children and not the
    // bar's. The text must match exactly: "Settings…" is found, "Settings..." with three dots is
    // not. If two items share a title, the first found wins.
    for (QAction *action : m_menuBar->findChildren<QAction *>()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}
