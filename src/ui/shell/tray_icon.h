#pragma once

#include "foundation/hook.h"
#include "ui/chrome/menu_bar_content.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

// The tray icon and its menu. The icon turns to a warning while an agent needs the person.
class TrayIcon final : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);

    // Panes that need the person now: the only count that turns the icon to a warning.
    void setPendingCount(int count);
    // Everything waiting on the person (questions, blocked cards, panes), shown in the tooltip.
    void setAttentionTotal(int total);
    QString toolTip() const { return m_icon.toolTip(); }
    bool showsWarning() const { return m_warning; }
    QString accessibleLabel() const;

    QMenu &menu() { return m_menu; }
    // What the menu shows; read afresh each time the menu opens.
    void setMenuSource(std::function<QList<MenuBarItem>()> source);
    void rebuildMenu();
    QIcon icon() const { return m_icon.icon(); }
    // The kit's warning symbol in its warning colour.
    static QPixmap warningSymbol();
    void show() { m_icon.show(); }

Q_SIGNALS:
    void openDashboardRequested();
    void newConsoleRequested();
    void openCoordinationRequested();
    void openConnectToolsRequested();
    void quitRequested();
    // "Connect…" or "Repair Connection".
    void connectionRequested();
    void markMomentRequested();
    void signOutRequested();
    // A click on the icon itself.
    void activated();

private:
    void refreshIcon();

    QSystemTrayIcon m_icon;
    QMenu m_menu;
    Hook<QList<MenuBarItem>()> m_source {[] { return menuItems({}); }};
    bool m_warning = false;
    int m_attentionTotal = 0;
};
