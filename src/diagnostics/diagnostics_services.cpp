#include "diagnostics_services.h"

#include "bug_reports/app_version_facts.h"
#include "foundation/app_paths.h"

DiagnosticsServices::DiagnosticsServices(const ApplicationInfo &info, TallowinKit::Clock &clock,
                                         TallowinKit::Sleeper &sleeper,
                                         DebugHTTPServer::Options loopback)
    : appVersion(appShortVersion(info))
    , build(appBuildNumber(info))
    , bugReports(clock)
    , localIntake(AppPaths::applicationFolderForAgents(), clock, sleeper, loopback)
    , crashSentinel(
          {AppPaths::applicationSupportPath() + QStringLiteral("/crash"), appVersion, build},
          bugReports, clock, sleeper)
    , momentMarking(mirrorEvents, currentRoom, clock)
{
    // Every stored claim reaches the session file soon, so it survives a crash.
    bugReports.claimStored = [this] { crashSentinel.scheduleFlush(); };
    localIntake.server().setPagesRoute(castPages);
}
