#pragma once

#include <functional>

#include "client_installer.h"

// Connects the Codex CLI: the project's ".codex/hooks.json" and the "[mcp_servers.tallowin]"
// table of its ".codex/config.toml"; in managed folders also the folder's trust in
// "~/.codex/config.toml" and the dismissal of a pending update prompt; and the "/twx" skill.
class CodexClientInstaller final : public ClientInstaller
{
public:
    CodexClientInstaller(ClientDiscovery discovery, InstallerSetup setup)
        : ClientInstaller(std::move(discovery), std::move(setup))
    { }

    ClientID id() const override { return ClientID::Codex; }
    InstallerResult<ConfigPlan> plan(const InstallPlanContext &context) const override;
    InstallerResult<ConfigPlan> remove(const InstallPlanContext &context) const override;
    ClientInstallStatus verify(const InstallPlanContext &context) const override;

    // Marks a pending update prompt in the Codex version file as dismissed, so a launched CLI
    // does not stop at it; an unreadable file or one without a pending prompt is left alone.
    // Each outcome worth telling goes to `log`.
    static void predismissUpdatePrompt(const QString &versionFilePath,
                                       const std::function<void(const QString &)> &log);

private:
    // Codex hands its servers CURL_CA_BUNDLE, GIT_SSL_CAINFO, HOME, LANG, NODE_EXTRA_CA_CERTS,
    // PATH, PIP_CERT, PWD, REQUESTS_CA_BUNDLE, SHELL, SSL_CERT_FILE and TERM of its own
    // environment, and what the server's table sets.
    bool filtersServerEnvironment() const override { return true; }
};
