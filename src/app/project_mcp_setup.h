#pragma once

#include "api/client_id.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

struct OnboardingLiveInstallerEngine;
class CLIInvoke;
class HelperDeployment;

// Writes the project-level MCP configuration of the tools it is given, of Claude Code, Cursor and
// Codex, into an agent's working folder, so the CLI launched there finds the "tallowin" server:
// the helper with the workspace, the agent, its room and its scope file. Once per run, when
// Cursor is among them, it also enables the server in the Cursor agent CLI. It writes through the
// installers' plans and the engine's apply only, and never fails: a tool that cannot be planned
// or written is skipped.
class ProjectMCPSetup
{
public:
    // Runs the Cursor enable command without waiting for it.
    using EnableCursor = std::function<void()>;

    ProjectMCPSetup(const OnboardingLiveInstallerEngine &engine, const HelperDeployment &deployment,
                    EnableCursor enableCursor);

    // How long the Cursor enable command may run before its process group is ended.
    static constexpr std::chrono::milliseconds cursorEnableDeadline = std::chrono::seconds(30);

    // The program's hook: starts enableCursorMCPServer on `invoke` without waiting for it, or
    // does nothing once the invoker is gone (a setup can end after the program began to quit).
    static EnableCursor cursorEnabler(CLIInvoke &invoke);

    // The login shell's "cursor-agent mcp enable tallowin" in its own process group, ended at
    // the deadline; its output and status are not read.
    static QCoro::Task<> enableCursorMCPServer(CLIInvoke &invoke,
                                               std::chrono::milliseconds deadline
                                               = cursorEnableDeadline);

    // Only `tools` are written: a tool's files are the person's, and the caller knows which
    // tools are on this computer and connected.
    QCoro::Task<> configure(QString workspaceId, QString folder, QList<ClientID> tools,
                            std::optional<QString> agentId, std::optional<QString> scopeId,
                            std::optional<QString> scopeFile);

    bool cursorMCPApprovalDone() const { return m_cursorApprovalDone; }

private:
    const OnboardingLiveInstallerEngine &m_engine;
    const HelperDeployment &m_deployment;
    EnableCursor m_enableCursor;
    bool m_cursorApprovalDone = false;
};
