#pragma once

#include "coordination/supervision/coordinator_context.h"

#include <QSet>
#include <QString>

#include <functional>
#include <utility>

class CoordinatorDirectory;
class TerminalRegistry;

// How this host reaches an agent: a live pane here, an in-app agent here, or not at all (on
// another host when online, else offline), and whether the cloud server runs it. One per
// workspace, kept by the delivery service. Main thread.
class DispatchResolution
{
public:
    // The in-app agents' ids, read at each call: (hosted API agents, hosted local agents);
    // required.
    using HostedAgentIds = std::function<std::pair<QSet<QString>, QSet<QString>>()>;

    DispatchResolution(const CoordinatorDirectory &directory, TerminalRegistry &registry,
                       HostedAgentIds hostedAgentIds);

    // The id under which a live pane here hosts the (canonical) agent id, else the id unchanged.
    QString registryAgentID(const QString &agentId) const;
    // The agent's live pane here is an Ollama pane.
    bool isOllamaTerminal(const QString &agentId) const;
    CoordinatorContext resolve(const QString &agentId, const QString &name) const;

private:
    const CoordinatorDirectory &m_directory;
    TerminalRegistry &m_registry;
    HostedAgentIds m_hostedAgentIds;
};
