#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal/terminal_registry.h"
#include "app/client_state_sync.h"
#include "discussion/discussion_agent.h"

#include <QObject>
#include <QSet>

#include <optional>

// What the first-run cards read of the program beyond the plain stores they are handed (the
// session, the selected workspace, the coding tools, the roster, the consoles) and the two
// console actions they take. The main window gives the program's; tests give a double.
class FirstRunSurroundings : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool signedIn() const = 0;
    virtual std::optional<QString> workspaceId() const = 0;
    virtual bool cliHasProbed() const = 0;
    virtual CLIReadinessMap cliReadiness() const = 0;
    // A coding tool on this computer is connected (found alone is not ready).
    virtual bool hasReadyTool() const = 0;
    virtual ClientStateSync::HydrationOutcome hydration() const = 0;
    // The roster's conversation participants.
    virtual QList<DiscussionAgent> participants() const = 0;
    // The latest launch failure of a live console naming one of the agents (canonical ids).
    virtual std::optional<TerminalWorkspace::LaunchFailure>
    launchFailure(const QSet<QString> &agentIds) const = 0;
    // The sidebar's "Finish setting up your agents" row shows.
    virtual bool finishSetupRowVisible() const = 0;
    // Brings the agent's console window forward (a caution).
    virtual void revealConsole(const QString &agentId) = 0;
    // Clears the agent's attention flag in every live console.
    virtual void clearAttention(const QString &agentId) = 0;

Q_SIGNALS:
    // After any of the readings above may have changed.
    void changed();
};
