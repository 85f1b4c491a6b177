#pragma once

#include "client_installer.h"

#include <QDateTime>

#include <functional>

// Connects Cursor: the project's ".cursor/mcp.json", its permission hooks in managed folders
// (removed elsewhere, so Cursor asks itself), the trust marker, the rule and the "/twx" command.
class CursorClientInstaller final : public ClientInstaller
{
public:
    CursorClientInstaller(ClientDiscovery discovery, InstallerSetup setup,
                          std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc)
        : ClientInstaller(std::move(discovery), std::move(setup))
        , m_now(std::move(now))
    { }

    // "~/.cursor/projects/<folder name>/.workspace-trusted".
    static QString cursorTrustMarkerPath(const QUrl &projectRoot);

    ClientID id() const override { return ClientID::Cursor; }
    InstallerResult<ConfigPlan> plan(const InstallPlanContext &context) const override;
    InstallerResult<ConfigPlan> remove(const InstallPlanContext &context) const override;
    ClientInstallStatus verify(const InstallPlanContext &context) const override;

private:
    std::function<QDateTime()> m_now;
};
