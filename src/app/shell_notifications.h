#pragma once

#include "app/status/deep_link_route.h"
#include "diagnostics/bug_reports/bug_report_request.h"
#include "discussion/discussion_agent.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

// The destination a "selectDestination" notification asks for, by its raw value.
struct DestinationRequest
{
    QString rawValue;
    bool operator==(const DestinationRequest &) const = default;
};
Q_DECLARE_METATYPE(DestinationRequest)
Q_DECLARE_METATYPE(DeepLinkRoute)

// What a "workStopped" notification carries: the summary and, when known, the scope.
struct WorkStopped
{
    QString text;
    std::optional<QString> scope;
    bool operator==(const WorkStopped &) const = default;
};

// The agents a "restoreSession" notification asks to start again.
struct RestoredSession
{
    QList<DiscussionAgent> agents;
    bool operator==(const RestoredSession &) const = default;
};
Q_DECLARE_METATYPE(RestoredSession)

// Names of the notifications that pass between the shell and the features.
namespace ShellNotification {
inline const QString selectDestination = QStringLiteral("com.tallowin.shell.selectDestination");
inline const QString focusSearch = QStringLiteral("com.tallowin.shell.focusSearch");
inline const QString toggleRoomFocus = QStringLiteral("com.tallowin.shell.toggleRoomFocus");
inline const QString openSettings = QStringLiteral("com.tallowin.shell.openSettings");
inline const QString openDecisionIntake = QStringLiteral("com.tallowin.shell.openDecisionIntake");
inline const QString reportBug = QStringLiteral("com.tallowin.shell.reportBug");
inline const QString startActiveTeam = QStringLiteral("com.tallowin.shell.startActiveTeam");
inline const QString deepLinkRoute = QStringLiteral("com.tallowin.shell.deepLinkRoute");
inline const QString workStopped = QStringLiteral("com.tallowin.shell.workStopped");
// Nothing posts it yet; the main window starts the agents it names again.
inline const QString restoreSession = QStringLiteral("com.tallowin.shell.restoreSession");
inline const QString openDashboard = QStringLiteral("com.tallowin.shell.openDashboard");
inline const QString remoteAgentAction = QStringLiteral("com.tallowin.shell.remoteAgentAction");
inline const QString crashDetected = QStringLiteral("com.tallowin.shell.crashDetected");
inline const QString decisionProfileChanged
    = QStringLiteral("com.tallowin.shell.decisionProfileChanged");
// An agent's pane failed to start: "agentID", "message" and, when known, "scope" (its room).
inline const QString agentLaunchFailed = QStringLiteral("com.tallowin.shell.agentLaunchFailed");
// An agent pane's CLI ended by itself (payload: a map with "agentID").
inline const QString agentEnded = QStringLiteral("com.tallowin.shell.agentEnded");
// An agent's pane began to wait for a sign-in to its coding tool: "agentID" and "kind" (the
// tool's kind, empty when unknown).
inline const QString agentNeedsSignIn = QStringLiteral("com.tallowin.shell.agentNeedsSignIn");
// Asks the main window to open the coding-tool setup (no payload).
inline const QString openSetup = QStringLiteral("com.tallowin.shell.openSetup");
// The general settings changed "tallowin.prefs.planLimitRefreshInterval" (no payload).
inline const QString planLimitRefreshIntervalChanged
    = QStringLiteral("tallowin.planLimitRefreshIntervalChanged");
// An agent's context is being recycled: the lifecycle restarts it with the stored hand-off.
// Payload: "agentID", "displayName", "kind" (when known) and "cause".
inline const QString contextRecycle = QStringLiteral("twContextRecycle");

// Payloads, each with its post form and a read that is none for anything unexpected.
QVariant destinationPayload(const QString &rawValue);
std::optional<QString> readDestination(const QVariant &payload);
QVariant deepLinkPayload(const DeepLinkRoute &route);
std::optional<DeepLinkRoute> readDeepLink(const QVariant &payload);
QVariant workStoppedPayload(const WorkStopped &stopped);
std::optional<WorkStopped> readWorkStopped(const QVariant &payload);
QVariant reportBugPayload(const BugReportRequest &request);
// A missing or unexpected payload is a blank request.
BugReportRequest readReportBug(const QVariant &payload);
QVariant crashPayload(const CrashEvidence &evidence);
std::optional<CrashEvidence> readCrash(const QVariant &payload);
QVariant restoreSessionPayload(const QList<DiscussionAgent> &agents);
std::optional<QList<DiscussionAgent>> readRestoreSession(const QVariant &payload);
// True only for the boolean true (the short deck); anything else is the default deck.
bool readShortIntakeDeck(const QVariant &payload);

// The warning about agents a restored session could not start again; none for no names.
std::optional<QString> didntRestartText(const QStringList &names);
// "Turning on Alpha…" for one agent, "Turning on 3 agents…" for more.
QString turningOnText(const QStringList &displayNames);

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
