/*
 * Adapts the helper deployment to coroutines: installStatus() and launches() wrap a blocking call
 * in a function object and await it through runInBackground, while deploy() awaits the
 * deployment's own background call.
 */
#include "helper_setup_access.h"

#include "installers/background_work.h"
#include "installers/helper_deployment.h"
#include "installers/helper_probes.h"

QCoro::Task<std::optional<QString>> HelperSetupAccess::deploy()
{
    // Bound before the wait, so the code that runs after it reaches the settings without going
    // through `this`.
    UserDefaults &defaults = m_defaults;
    const HelperDeployResult result = co_await m_deployment.deployInBackground();
    recordDegradedNote(defaults, result);
    if (result.ok())
        co_return std::nullopt;
    co_return result.failureDescription();
}

QCoro::Task<std::pair<bool, bool>> HelperSetupAccess::installStatus()
{
    // The work captures this copy, so it does not reach through the member while it runs.
    const HelperDeployment deployment = m_deployment;
    std::function<std::pair<bool, bool>()> work
        = [deployment] { return deployment.helperInstallStatus(std::chrono::seconds(10)); };
    co_return co_await runInBackground<std::pair<bool, bool>>(std::move(work));
}

QString HelperSetupAccess::currentHelperURL() const
{
    return m_deployment.currentHelperURL();
}

QCoro::Task<bool> HelperSetupAccess::launches(QString executable, std::chrono::milliseconds limit)
{
    // The probe's own limit lies past the wizard's so a hang still gets its process group killed
    // after the wizard has stopped waiting.
    const std::chrono::milliseconds killAfter = limit * 2 + std::chrono::seconds(1);
    // A limit of 5 s gives the probe 11 s.
    std::function<bool()> work
        = [executable, killAfter] { return canLaunch(executable, {}, killAfter); };
    co_return co_await runInBackground<bool>(std::move(work));
}
