#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

struct OnboardingLiveInstallerEngine;
class HelperDeployment;

// Writes the project-level MCP configuration of Claude Code, Cursor and Codex into an agent's
// working folder, so the CLI launched there finds the "tallowin" server: the helper with the
// workspace, the agent, its room and its scope file. Once per run it also enables the server in
// the Cursor agent CLI. It writes through the installers' plans and the engine's apply only, and
// never fails: a tool that cannot be planned or written is skipped.
class ProjectMCPSetup
{
public:
    // Runs the Cursor enable command without waiting for it.
    using EnableCursor = std::function<void()>;

    ProjectMCPSetup(const OnboardingLiveInstallerEngine &engine, const HelperDeployment &deployment,
                    EnableCursor enableCursor);

    // The login shell's "cursor-agent mcp enable tallowin", detached, its output dropped.
    static void enableCursorMCPServer();

    QCoro::Task<> configure(QString workspaceId, QString folder, std::optional<QString> agentId,
                            std::optional<QString> scopeId, std::optional<QString> scopeFile);

    bool cursorMCPApprovalDone() const { return m_cursorApprovalDone; }

private:
    const OnboardingLiveInstallerEngine &m_engine;
    const HelperDeployment &m_deployment;
    EnableCursor m_enableCursor;
    bool m_cursorApprovalDone = false;
};
