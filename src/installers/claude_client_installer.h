#pragma once

#include "client_installer.h"

// Connects Claude Code: the project's ".mcp.json" and ".claude/settings.local.json", for managed
// folders "~/.claude.json", and the "/twx" skill in the home folder.
class ClaudeClientInstaller final : public ClientInstaller
{
public:
    ClaudeClientInstaller(ClientDiscovery discovery, InstallerSetup setup)
        : ClientInstaller(std::move(discovery), std::move(setup))
    { }

    ClientID id() const override { return ClientID::Claude; }
    InstallerResult<ConfigPlan> plan(const InstallPlanContext &context) const override;
    InstallerResult<ConfigPlan> remove(const InstallPlanContext &context) const override;
    ClientInstallStatus verify(const InstallPlanContext &context) const override;
};
