#pragma once

#include "agents/terminal/dispatch_telemetry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Dispatches that ended badly, folded into one announcement per scope and phase, each agent
// reported once per scope until it replies there. Pure values and functions.
namespace DispatchStallLadder {

// What was seen of the agent when its dispatch was escalated.
enum class StallObservation { Working, Idle, Unobserved };

struct StallItem
{
    QString dispatchId;
    QString agentId;
    std::optional<QString> scope;
    DispatchPhase phase = DispatchPhase::TimedOut;
    DispatchTransport transport = DispatchTransport::Terminal;
    std::optional<double> elapsed; // seconds from queueing
    StallObservation observation = StallObservation::Unobserved;
    bool operator==(const StallItem &) const = default;
};

struct StallGroup
{
    std::optional<QString> scope; // the first item's, untrimmed
    QString trackedScope;
    DispatchPhase phase = DispatchPhase::TimedOut;
    QStringList agents;
    std::optional<DispatchTransport> transport; // none once two items differ
    std::optional<double> elapsed; // the smallest known
    bool allObservedIdle = false;
    QString sourceEventId;
    bool operator==(const StallGroup &) const = default;
};

// Agent + U+0001 + tracked scope of every stall already reported; emptied whole past 1000.
struct EscalationLedger
{
    static constexpr int limit = 1000;
    QSet<QString> noted;
    bool operator==(const EscalationLedger &) const = default;
    static QString key(const QString &agentId, const QString &trackedScope);
};

// The scope trimmed of blanks and line breaks; "__general__" when absent or empty.
QString trackedScope(const std::optional<QString> &scope);
std::pair<QList<StallGroup>, EscalationLedger> group(const QList<StallItem> &items,
                                                     EscalationLedger ledger);
// The sentence posted to the room.
QString stallText(const QStringList &names, DispatchPhase phase, std::optional<double> elapsed,
                  bool following);

} // namespace DispatchStallLadder
