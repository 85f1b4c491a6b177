#include "diagnostics_services.h"

#include "api/url_session_api_client.h"
#include "bug_reports/app_version_facts.h"
#include "foundation/app_paths.h"

DiagnosticsServices::DiagnosticsServices(const ApplicationInfo &info, TallowinKit::Clock &clock,
                                         TallowinKit::Sleeper &sleeper,
                                         DebugHTTPServer::Options loopback)
    : appVersion(appShortVersion(info))
    , build(appBuildNumber(info))
    , bugReports(clock)
    , localIntake(AppPaths::applicationFolderForAgents(), clock, sleeper, loopback)
    , debugMirror({localIntake, bugReports, clock, AppPaths::applicationSupportPath(),
                   URLSessionAPIClient::defaultBaseURL(info)})
    , crashSentinel(
          {AppPaths::applicationSupportPath() + QStringLiteral("/crash"), appVersion, build},
          bugReports, clock, sleeper)
    , momentMarking(debugMirror, currentRoom, clock)
{
    // Every stored claim reaches the session file soon, so it survives a crash.
    bugReports.claimStored = [this] { crashSentinel.scheduleFlush(); };
}
