/*
 * Stands in for the terminal workspace by keeping real runtimes in a vector it owns. Tests add and
 * drop panes through open and close, and code under test reaches the same panes through the
 * TerminalWorkspace interface as plain pointers it must not delete. Focus, launch failures and
 * attention have fixed, empty answers.
 */
#pragma once

#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "foundation/agent_id.h"

#include <QObject>

#include <memory>
#include <vector>

// A console holding the panes a test opens: real runtimes without a child process, named for
// an agent, found by the agent's canonical id.
struct FakeTerminalWorkspace
    : QObject
    , TerminalWorkspace
{
    std::vector<std::unique_ptr<TerminalRuntime>> panes;

    TerminalRuntime *open(const QString &paneId, TerminalProfile profile, const QString &agentId,
                          TerminalRuntimeServices services, TerminalCliBehaviour behaviour = {})
    {
        // Each runtime lives on the heap, so the returned pointer stays valid while the vector
        // grows, until close erases that pane or the workspace is destroyed.
        panes.push_back(std::make_unique<TerminalRuntime>(paneId, profile, agentId,
                                                          std::move(behaviour), services));
        return panes.back().get();
    }
    void close(const QString &agentId)
    {
        // Drops every pane whose id equals the given text exactly; runtimesForAgent compares
        // canonical forms instead.
        std::erase_if(panes, [&](const auto &pane) { return pane->agentID() == agentId; });
    }

    QObject *asObject() override { return this; }
    QList<TerminalRuntime *> runtimes() const override
    {
        QList<TerminalRuntime *> all;
        for (const auto &pane : panes)
            all << pane.get();
        return all;
    }
    QList<TerminalRuntime *> runtimesForAgent(const QString &agentId) const override
    {
        QList<TerminalRuntime *> out;
        for (TerminalRuntime *runtime : runtimes()) {
            if (runtime->agentID()
                && canonicalAgentID(*runtime->agentID()) == canonicalAgentID(agentId))
                out << runtime;
        }
        return out;
    }
    std::optional<QString> focusedPaneID() const override { return std::nullopt; }
    std::optional<LaunchFailure> lastLaunchFailure() const override { return std::nullopt; }
    int clearAttention(const QString &) override { return 0; }
};
