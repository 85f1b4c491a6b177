#include "diagnostics_services.h"

#include "api/url_session_api_client.h"
#include "bug_reports/app_version_facts.h"
#include "diagnostics/debug_mirror/main_thread_stall_watchdog.h"
#include "foundation/app_paths.h"

DiagnosticsServices::DiagnosticsServices(const ApplicationInfo &info, TallowinKit::Clock &clock,
                                         TallowinKit::Sleeper &sleeper,
                                         DebugHTTPServer::Options loopback)
    : appVersion(appShortVersion(info))
    , build(appBuildNumber(info))
    , bugReports(clock)
    , localIntake(AppPaths::applicationFolderForAgents(), clock, sleeper, loopback)
    , stateSnapshots(stateInputs, clock)
    , debugMirror({.intake = localIntake,
                   .claims = bugReports,
                   .clock = clock,
                   .folder = AppPaths::applicationSupportPath(),
                   .relayBaseURL = URLSessionAPIClient::defaultBaseURL(info),
                   .stallWatchdogs
                   = mainThreadStallWatchdogs(stallContext, AppPaths::applicationSupportPath()),
                   .providers = &mirrorProviders,
                   .snapshots = &stateSnapshots})
    , takes(std::make_shared<DebugTakesRouter>(debugMirror, *castPages, clock))
    , crashSentinel(
          {AppPaths::applicationSupportPath() + QStringLiteral("/crash"), appVersion, build},
          bugReports, clock, sleeper)
    , momentMarking(debugMirror, currentRoom, clock)
    , defectCorpus(clock)
{
    // Every stored claim reaches the session file soon, so it survives a crash.
    bugReports.claimStored = [this] { crashSentinel.scheduleFlush(); };
    localIntake.server().setPagesRoute(castPages);
    localIntake.server().setTakesRoute(takes);
}
