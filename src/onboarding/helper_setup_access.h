#pragma once

#include "ports/setup_helper_access.h"

class HelperDeployment;
class UserDefaults;

// The wizard's helper calls over the helper deployment; each blocking step on the thread pool.
class HelperSetupAccess final : public SetupHelperAccess
{
public:
    HelperSetupAccess(const HelperDeployment &deployment, UserDefaults &defaults)
        : m_deployment(deployment)
        , m_defaults(defaults)
    { }

    QCoro::Task<std::optional<QString>> deploy() override;
    QCoro::Task<std::pair<bool, bool>> installStatus() override;
    QString currentHelperURL() const override;
    QCoro::Task<bool> launches(QString executable, std::chrono::milliseconds limit) override;

private:
    const HelperDeployment &m_deployment;
    UserDefaults &m_defaults;
};
