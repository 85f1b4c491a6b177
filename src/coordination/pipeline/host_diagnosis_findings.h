#pragma once

#include "agents/terminal/stall_diagnosis.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One thing a diagnosis found about an agent or a card; codes are the coordination contract's
// finding vocabulary.
struct DiagnosticFinding
{
    QString code;
    std::optional<QString> agentId;
    std::optional<QString> taskId; // host findings never set it
    std::optional<QString> subject; // a readable name for what it is about
    std::optional<QString> detail;

    bool operator==(const DiagnosticFinding &) const = default;

    // "<who> <phrase> (<detail>)." with the contract's phrase, else "needs a look".
    QString headline() const;
    // {"code"} plus "agent_id", "task_id", "subject" and "detail" when present and not empty.
    QJsonObject payload() const;
    // Some finding is a fault of the contract.
    static bool anyFault(const QList<DiagnosticFinding> &findings);
};

// What the live check of this host's panes gathers about one agent.
struct HostAgentSignals
{
    QString agentId;
    QString displayName; // "Unknown agent" when the roster has none
    std::optional<TerminalStallReading> stallReading;
    bool staleWorkspace = false;
    bool credentialUnreachable = false;
    bool workStale = false; // working without progress for more than 90 s
    bool unobserved = false; // working while the turn cannot be seen

    bool operator==(const HostAgentSignals &) const = default;

    // A wall at the prompt first, then a stale workspace, unreachable credentials, and one
    // finding from the turn: lost sight, no progress, printed without publishing, idle.
    QList<DiagnosticFinding> findings() const;
};
