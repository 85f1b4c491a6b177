#pragma once

#include "agents/terminal/terminal_workspace_model.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QHash>

#include <functional>
#include <memory>

class DispatchTelemetrySink;

// The workspace model behind each agent's console, keyed by canonical agent id and owned here:
// every view of an agent shares it, whatever folder a later caller passes. Main thread.
class AgentTerminalSessions
{
public:
    // `services` makes what each new model takes; `forget` drops the agent's session scope
    // when its model goes.
    AgentTerminalSessions(std::function<TerminalWorkspaceServices()> services,
                          DispatchTelemetrySink &telemetry,
                          std::function<void(const QString &agentId)> forget = {});
    ~AgentTerminalSessions();

    // The agent's model, made with `cwd` when it has none.
    TerminalWorkspaceModel &model(const QString &agentId, const std::optional<QString> &cwd);
    TerminalWorkspaceModel *existingModel(const QString &agentId) const;
    bool hasSession(const QString &agentId) const;
    // Drops the agent's model (released once the current event is done) and its scope.
    void remove(const QString &agentId);
    QStringList agentIds() const { return m_models.keys(); }
    // Returns once the agent's model is gone or `timeout` passed (then logs the wait).
    QCoro::Task<> waitForTeardown(QString agentId, TallowinKit::Milliseconds timeout);

private:
    std::function<TerminalWorkspaceServices()> m_services;
    DispatchTelemetrySink &m_telemetry;
    Hook<void(const QString &)> m_forget;
    QHash<QString, TerminalWorkspaceModel *> m_models;
    TallowinKit::CancellationToken m_lifetime;
};
