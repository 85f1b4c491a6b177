#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// Names of the notifications that pass between the shell and the features.
namespace ShellNotification {
inline const QString openDashboard = QStringLiteral("com.tallowin.shell.openDashboard");
inline const QString remoteAgentAction = QStringLiteral("com.tallowin.shell.remoteAgentAction");
inline const QString crashDetected = QStringLiteral("com.tallowin.shell.crashDetected");
inline const QString decisionProfileChanged
    = QStringLiteral("com.tallowin.shell.decisionProfileChanged");
// An agent's pane failed to start: "agentID", "message" and, when known, "scope" (its room).
inline const QString agentLaunchFailed = QStringLiteral("com.tallowin.shell.agentLaunchFailed");
// Asks the main window to open the coding-tool setup (no payload).
inline const QString openSetup = QStringLiteral("com.tallowin.shell.openSetup");
// An agent's context is being recycled: the lifecycle restarts it with the stored hand-off.
// Payload: "agentID", "displayName", "kind" (when known) and "cause".
inline const QString contextRecycle = QStringLiteral("twContextRecycle");
} // namespace ShellNotification

// The one place shell notifications are posted and observed, so features and the shell need not
// know each other. The composition root owns it; delivery is synchronous, on the main thread.
class ShellNotificationHub final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void post(const QString &name, const QVariant &payload = {});

    // Calls `handler` for each notification of `name` while `context` lives.
    QMetaObject::Connection observe(const QString &name, const QObject *context,
                                    std::function<void(const QVariant &payload)> handler);

Q_SIGNALS:
    void posted(const QString &name, const QVariant &payload);
};
