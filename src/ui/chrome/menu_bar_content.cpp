/*
 * Builds the menu bar's entries from a snapshot and holds two helpers, one that repairs the
 * connection and one that words the hosting line. The item list is a pure function of the
 * snapshot: each entry carries an action value instead of a callback, so whoever shows the menu
 * must map actions to work and build the list again when the state changes.
 */
#include "menu_bar_content.h"

#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

MenuBarItem menuLabel(QString text)
{
    // Labels are disabled so that they read as text and can't be picked.
    return {MenuBarItem::Kind::Label, std::move(text), MenuBarItem::Action::None, {}, {}, false};
}

MenuBarItem menuDivider()
{
    return {MenuBarItem::Kind::Divider, {}, MenuBarItem::Action::None, {}, {}, true};
}

MenuBarItem menuButton(QString text, MenuBarItem::Action action, QString id = {},
                       QKeySequence shortcut = {})
{
    return {MenuBarItem::Kind::Button, std::move(text), action, std::move(id), shortcut, true};
}

} // namespace

QList<MenuBarItem> menuItems(const MenuBarSnapshot &snapshot)
{
    using Action = MenuBarItem::Action;
    using Kind = ConnectionHealth::Kind;
    QList<MenuBarItem> items;
    items.append(menuLabel(snapshot.workspaceName.value_or(QStringLiteral("No workspace"))));
    QString status = snapshot.health.title();
    if (snapshot.activitySummary)
        status += QStringLiteral(" · ") + *snapshot.activitySummary;
    items.append(menuLabel(status));
    if (!snapshot.hostingLine.isEmpty())
        items.append(menuLabel(snapshot.hostingLine));
    items.append(menuDivider());
    // A connected or syncing session gets no connection entry. The other kinds share one action
    // and differ only in wording: "Connect…" for NeedsConnection, "Repair Connection" for the
    // rest.
    const Kind health = snapshot.health.kind;
    if (health != Kind::Connected && health != Kind::Syncing)
        items.append(menuButton(health == Kind::NeedsConnection
                                    ? QStringLiteral("Connect…")
                                    : QStringLiteral("Repair Connection"),
                                Action::Connection));
    // Offered only while panes wait and no window can serve as the main one.
    if (snapshot.waitingPanes >= 1 && !snapshot.hasMainCapableWindow)
        items.append(menuButton(QStringLiteral("Review what’s waiting…"), Action::ReviewWaiting,
                                QStringLiteral("menuBar.reviewWaiting")));
    items.append(menuButton(QStringLiteral("Open Dashboard"), Action::OpenDashboard, {},
                            QKeySequence(Qt::CTRL | Qt::Key_D)));
    items.append(menuButton(QStringLiteral("New Console"), Action::NewConsole));
    items.append(menuButton(QStringLiteral("Coordination"), Action::Coordination));
    items.append(menuButton(QStringLiteral("Agent Tools"), Action::AgentTools));
    MenuBarItem mark = menuButton(QStringLiteral("Mark This Moment"), Action::MarkMoment,
                                  QStringLiteral("menuBar.markMoment"));
    // The entry stays listed but greyed out when no moment can be marked, so the menu keeps its
    // shape.
    mark.enabled = snapshot.canMarkMoment;
    items.append(mark);
    if (snapshot.signedIn) {
        items.append(menuDivider());
        items.append(menuButton(QStringLiteral("Sign Out"), Action::SignOut));
    }
    items.append(menuDivider());
    items.append(menuButton(QStringLiteral("Quit Tallowin"), Action::Quit, {},
                            QKeySequence(Qt::CTRL | Qt::Key_Q)));
    return items;
}

// Signs in first when the session is signed out or in error, then retries; in any other state it
// goes straight to the retry.
QCoro::Task<> repairConnection(SessionController &session, InteractiveSignIn &signIn,
                               ConnectionRecoveryController &recovery)
{
    const AuthState::Kind kind = session.state().kind;
    if (kind == AuthState::Kind::SignedOut || kind == AuthState::Kind::Error) {
        // The coroutine may be suspended for as long as the sign-in takes, and either object can
        // be destroyed meanwhile, so both are checked before the references are used again.
        QPointer<SessionController> alive(&session);
        QPointer<ConnectionRecoveryController> recovering(&recovery);
        co_await signIn.signIn();
        // A sign-in that ends in any state but SignedIn stops here, leaving the failure count
        // untouched and starting no retry.
        if (!alive || !recovering || alive->state().kind != AuthState::Kind::SignedIn)
            co_return;
    }
    // Reset before retrying, so the new attempt doesn't count on from earlier failures.
    recovery.rule.consecutiveFailures = 0;
    recovery.retryNow();
}

// Joins the parts with a dot: hosting with 2 running and 1 waiting gives "Hosting · 2 running · 1
// needs you", and with none of either "Hosting · idle". Outside hosting mode the result is empty,
// which makes menuItems leave the line out.
QString hostingStatusLine(bool hostingMode, int runningAgents, int waitingPanes)
{
    if (!hostingMode)
        return {};
    QStringList parts {QStringLiteral("Hosting")};
    parts.append(runningAgents > 0 ? QString::number(runningAgents) + QStringLiteral(" running")
                                   : QStringLiteral("idle"));
    if (waitingPanes == 1)
        parts.append(QStringLiteral("1 needs you"));
    else if (waitingPanes > 1)
        parts.append(QString::number(waitingPanes) + QStringLiteral(" need you"));
    return parts.join(QStringLiteral(" · "));
}
