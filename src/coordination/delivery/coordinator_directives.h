#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class AgentControlActions;
class CoordinatorDirectory;
class CoordinatorToolExecutor;
class DispatchTelemetrySink;
class SubscriptionServicing;

// What carrying out an in-app coordinator's reply reaches.
struct CoordinatorDirectiveServices
{
    QString workspaceId;
    CoordinatorDirectory &directory;
    SubscriptionServicing &subscriptions;
    AgentControlActions &controlActions;
    CoordinatorToolExecutor &tools;
    DispatchTelemetrySink &telemetry;
};

// Said instead of a reply that claims agents were started or stopped when nothing did it.
inline const QString lifecycleClaimWarning = QStringLiteral(
    "⚠️ I couldn't carry that out — no agents were changed. Try again, or use "
    "the Wake/Stop controls in the participants list.");

// Carries out one reply: its CALL lines first, then its WAKE, START, SHUTDOWN, STOP, RESTART,
// ASSIGN and TASK lines in order; answers the prose without those lines, the tools' rendered
// results and one receipt line. `confirmations` are receipts of tools the caller already ran.
// Main thread; never fails.
QCoro::Task<QString> executeDirectives(CoordinatorDirectiveServices services, QString reply,
                                       std::optional<QString> scope, std::optional<QString> room,
                                       QStringList confirmations, bool didExecute);
