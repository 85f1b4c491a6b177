#pragma once

#include "client_installer.h"

// Connects the Claude desktop app, recall-only under the client word "claude": the "tallowin"
// entry of its configuration file and the shared "/twx" skill. No hooks.
class ClaudeDesktopClientInstaller final : public ClientInstaller
{
public:
    ClaudeDesktopClientInstaller(ClientDiscovery discovery, InstallerSetup setup)
        : ClientInstaller(std::move(discovery), std::move(setup))
    { }

    // "~/.config/Claude/claude_desktop_config.json".
    static QString configPath();

    ClientID id() const override { return ClientID::ClaudeDesktop; }
    InstallerResult<ConfigPlan> plan(const InstallPlanContext &context) const override;
    InstallerResult<ConfigPlan> remove(const InstallPlanContext &context) const override;
    ClientInstallStatus verify(const InstallPlanContext &context) const override;

private:
    bool filtersServerEnvironment() const override { return true; }
    ConfigJSON::Object desktopEntry(const InstallPlanContext &context) const;
};
