#pragma once

#include "installers/agent_gate_probe.h"
#include "installers/helper_deployment.h"
#include "installers/installer_engine.h"

#include <QMutex>

#include <memory>
#include <optional>

class ApplicationInfo;
class WorkspaceSession;

// The selected workspace's id where worker threads read it: installer plans run off the main
// thread and must not touch the workspace session.
class SelectedWorkspaceMirror
{
public:
    std::optional<QString> id() const;
    void set(std::optional<QString> id);

private:
    mutable QMutex m_lock;
    std::optional<QString> m_value;
};

// The AI tools' installers, built in this order: the mirror of the selected workspace their plans
// read, which helper the tools run and its deployment, the engine that plans and applies the
// tools' configuration, and the permission-hook check. Main thread.
struct InstallerServices
{
    // `keychainGroup`: the keyring scope the entries written for the tools send the helper to.
    InstallerServices(const ApplicationInfo &info, WorkspaceSession &workspace,
                      std::optional<QString> keychainGroup);
    InstallerServices(const InstallerServices &) = delete;
    InstallerServices &operator=(const InstallerServices &) = delete;

    const std::shared_ptr<SelectedWorkspaceMirror> selectedWorkspace;
    // Which helper the AI tools run, and its deployment; blocking, so used off the main thread.
    const HelperDeployment helperDeployment;
    // Plans and applies the AI tools' configuration (plans read the selected workspace).
    const OnboardingLiveInstallerEngine engine;
    // The permission-hook check and the workspaces it has looked at in this run.
    AgentGateProbe gateProbe;
};
