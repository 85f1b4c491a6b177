#pragma once

#include "app/connection_health.h"
#include "app/ports/interactive_sign_in.h"

#include <QCoroTask>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>

// What the tray menu shows, read afresh each time it opens.
struct MenuBarSnapshot
{
    std::optional<QString> workspaceName;
    ConnectionHealth health;
    std::optional<QString> activitySummary;
    QString hostingLine; // empty: no line
    int waitingPanes = 0;
    bool hasMainCapableWindow = false;
    bool signedIn = false;
    bool canMarkMoment = false;
};

struct MenuBarItem
{
    enum class Kind { Label, Divider, Button };
    enum class Action {
        None,
        Connection,
        ReviewWaiting,
        OpenDashboard,
        NewConsole,
        Coordination,
        AgentTools,
        MarkMoment,
        SignOut,
        Quit
    };
    Kind kind = Kind::Label;
    QString text;
    Action action = Action::None;
    QString accessibilityId;
    QKeySequence shortcut;
    bool enabled = true;

    bool operator==(const MenuBarItem &) const = default;
};

// The menu, top to bottom: workspace, status line, hosting line, the connection button while
// not connected or syncing, the review button while panes wait and no main window is open, the
// dashboard (and the console, coordination and agent tools), the mark, sign-out and quit.
QList<MenuBarItem> menuItems(const MenuBarSnapshot &snapshot);

// "Connect…" or "Repair Connection", decided by the session at the click: signed out or failed,
// the person's sign-in first (a failed or cancelled one retries nothing); then, or at once, the
// failure count goes back to 0 and the workspace load is retried now.
QCoro::Task<> repairConnection(SessionController &session, InteractiveSignIn &signIn,
                               ConnectionRecoveryController &recovery);

// "Hosting · 2 running · 1 needs you"; empty with hosting mode off.
QString hostingStatusLine(bool hostingMode, int runningAgents, int waitingPanes);
