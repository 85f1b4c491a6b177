#include "tray_icon.h"

#include "ui/kit/icons.h"
#include "ui/kit/tokens.h"

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
{
    m_menu.setObjectName(QStringLiteral("trayMenu"));
    m_menu.addAction(QStringLiteral("Open Dashboard"), this, &TrayIcon::openDashboardRequested);
    m_menu.addAction(QStringLiteral("New Console"), this, &TrayIcon::newConsoleRequested);
    m_menu.addAction(QStringLiteral("Coordination"), this, &TrayIcon::openCoordinationRequested);
    m_menu.addAction(QStringLiteral("Agent Tools"), this, &TrayIcon::openConnectToolsRequested);
    m_menu.addSeparator();
    m_menu.addAction(QStringLiteral("Quit Tallowin"), this, &TrayIcon::quitRequested);
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    Q_EMIT activated();
            });
    refreshIcon();
}

void TrayIcon::setPendingCount(int count)
{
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
    QString tip = accessibleLabel();
    if (m_attentionTotal == 1)
        tip += QStringLiteral(" · 1 thing needs you");
    else if (m_attentionTotal > 1)
        tip += QStringLiteral(" · %1 things need you").arg(m_attentionTotal);
    m_icon.setToolTip(tip);
}
