#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

// What the setup wizard needs of the MCP helper's deployment. Every call that blocks (copying
// files, starting probe processes) runs off the main thread. Main thread.
class SetupHelperAccess
{
public:
    virtual ~SetupHelperAccess() = default;
    // Deploys the helper and records the degraded-fallback note; the failure's text, if any.
    virtual QCoro::Task<std::optional<QString>> deploy() = 0;
    // Whether the current helper is executable, and whether its runtime is in place.
    virtual QCoro::Task<std::pair<bool, bool>> installStatus() = 0;
    virtual QString currentHelperURL() const = 0;
    // Whether the system lets the executable run (no arguments). It may run past `limit`; the
    // wizard stops waiting then.
    virtual QCoro::Task<bool> launches(QString executable, std::chrono::milliseconds limit) = 0;
};
