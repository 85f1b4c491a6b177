/*
 * Keeps a system tray icon and its menu in step with the program and turns clicks into signals,
 * leaving the actions to whoever connects to them. The menu is rebuilt from a source function
 * whenever it is about to open. The icon and tooltip depend on two separately set values, the
 * warning flag and the attention total, and are redrawn only when one of them changes.
 */
#include "tray_icon.h"

#include "ui/kit/icons.h"
#include "ui/kit/tokens.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
{
    m_menu.setObjectName(QStringLiteral("trayMenu"));
    connect(&m_menu, &QMenu::aboutToShow, this, &TrayIcon::rebuildMenu);
    rebuildMenu();
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as the context click that opens the menu, are ignored. Some
                // platforms report a double click as Trigger followed by DoubleClick, so listeners
                // should tolerate two signals.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    Q_EMIT activated();
            });
    refreshIcon();
}

void TrayIcon::setMenuSource(std::function<QList<MenuBarItem>()> source)
{
    m_source = std::move(source);
    rebuildMenu();
}

void TrayIcon::rebuildMenu()
{
    using Action = MenuBarItem::Action;
    // Clearing also deletes the actions the menu owns, and their connections with them, so
    // repeated rebuilds never stack up rows. Don't keep a QAction pointer from here across
    // openings.
    m_menu.clear();
    const QList<MenuBarItem> items = m_source();
    for (const MenuBarItem &item : items) {
        if (item.kind == MenuBarItem::Kind::Divider) {
            m_menu.addSeparator();
            continue;
        }
        QAction *action = m_menu.addAction(item.text);
        action->setEnabled(item.enabled);
        action->setShortcut(item.shortcut);
        if (!item.accessibilityId.isEmpty())
            action->setObjectName(item.accessibilityId);
        // Stays null for Action::None, which leaves a row that shows text but triggers nothing.
        void (TrayIcon::*signal)() = nullptr;
        // With no default label, the compiler can warn when a new Action has no case here.
        switch (item.action) {
        case Action::None:
            break;
        case Action::Connection:
            signal = &TrayIcon::connectionRequested;
            break;
        case Action::ReviewWaiting:
        case Action::OpenDashboard:
            signal = &TrayIcon::openDashboardRequested;
            break;
        case Action::NewConsole:
            signal = &TrayIcon::newConsoleRequested;
            break;
        case Action::Coordination:
            signal = &TrayIcon::openCoordinationRequested;
            break;
        case Action::AgentTools:
            signal = &TrayIcon::openConnectToolsRequested;
            break;
        case Action::MarkMoment:
            signal = &TrayIcon::markMomentRequested;
            break;
        case Action::SignOut:
            signal = &TrayIcon::signOutRequested;
            break;
        case Action::Quit:
            signal = &TrayIcon::quitRequested;
            break;
        }
        if (signal)
            connect(action, &QAction::triggered, this, signal);
    }
}

void TrayIcon::setPendingCount(int count)
{
    // Only crossing between 0 and 1 matters: going from 1 to 3 returns early, going from 3 to 0
    // restores the normal icon.
    const bool warning = count >= 1;
    if (warning == m_warning)
        return;
    m_warning = warning;
    refreshIcon();
}

void TrayIcon::setAttentionTotal(int total)
{
    if (total == m_attentionTotal)
        return;
    m_attentionTotal = total;
    refreshIcon();
}

QPixmap TrayIcon::warningSymbol()
{
    return kitIconPixmap(QStringLiteral("exclamationmark.triangle"), 64,
                         Tokens::warning.resolve(ColorScheme::Light));
}

QString TrayIcon::accessibleLabel() const
{
    return m_warning ? QStringLiteral("Tallowin — an agent needs you") : QStringLiteral("Tallowin");
}

void TrayIcon::refreshIcon()
{
    m_icon.setIcon(m_warning ? QIcon(warningSymbol())
                             : QIcon(QStringLiteral(":/shell/MenuBarIcon.svg")));
    // Both values can show at once: a warning with a total of 3 ends in "an agent needs you · 3
    // things need you". A total of zero or less adds nothing.
    QString tip = accessibleLabel();
    if (m_attentionTotal == 1)
        tip += QStringLiteral(" · 1 thing needs you");
    else if (m_attentionTotal > 1)
        tip += QStringLiteral(" · %1 things need you").arg(m_attentionTotal);
    m_icon.setToolTip(tip);
}
