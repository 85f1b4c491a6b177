/*
 * Builds the diagnostics objects in dependency order and wires them to one another and to the
 * reaches, the functions that read areas built later. The initialiser list passes members already
 * constructed, while lambdas put off the use of members further down. The constructor body then
 * moves the remaining reaches into place and puts the page and take routes on the intake's server.
 */
#include "diagnostics_services.h"

#include "api/url_session_api_client.h"
#include "bug_reports/app_version_facts.h"
#include "diagnostics/debug_mirror/main_thread_stall_watchdog.h"
#include "diagnostics/relay/debug_relay_socket_client.h"
#include "diagnostics/relay/debug_take_store.h"
#include "foundation/app_paths.h"

// Members are constructed in the order the header declares them, so a member must be declared
// after whatever its initialiser uses at once: takes dereferences castPages, which its default
// initialiser has already filled. The claims callback uses crashSentinel, built much later, so no
// claim may be stored before then.
DiagnosticsServices::DiagnosticsServices(const ApplicationInfo &info, TallowinKit::Clock &clock,
                                         TallowinKit::Sleeper &sleeper, TokenProviding &relayTokens,
                                         Reaches reaches, DebugHTTPServer::Options loopback)
    : appVersion(appShortVersion(info))
    , build(appBuildNumber(info))
    // Every stored claim reaches the session file soon, so it survives a crash.
    , bugReports(clock, [this] { crashSentinel.scheduleFlush(); })
    , currentRoom(std::move(reaches.currentRoom))
    , localIntake(AppPaths::applicationFolderForAgents(), clock, sleeper, loopback)
    , debugMirror({.intake = localIntake,
                   .claims = bugReports,
                   .clock = clock,
                   .folder = AppPaths::applicationSupportPath(),
                   .relayBaseURL = URLSessionAPIClient::defaultBaseURL(info),
                   // Built at each relay start, once the members below exist.
                   .relayClients =
                       [this, &relayTokens, &sleeper](DebugRelaySession session) {
                           // The session moves into the client, but the token source and the
                           // sleeper are captured by reference and must outlive every relay start.
                           return std::make_unique<DebugRelaySocketClient>(
                               DebugRelaySocketClient::Around {std::move(session), relayTokens,
                                                               sleeper, relaySources});
                       },
                   .stallWatchdogs
                   = mainThreadStallWatchdogs(stallContext, AppPaths::applicationSupportPath()),
                   .providers = mirrorProviders,
                   .stateDocument = std::move(reaches.stateDocument)})
    , takes(std::make_shared<DebugTakesRouter>(debugMirror, *castPages, clock))
    , takeSources(takes->historySources())
    , relaySources({debugMirror, takeSources, clock, [] { return DebugTakeStore::takesFolder(); }})
    , crashSentinel(
          {AppPaths::applicationSupportPath() + QStringLiteral("/crash"), appVersion, build},
          bugReports, clock, sleeper)
    , momentMarking(debugMirror, currentRoom, clock)
    , defectCorpus(clock)
{
    mirrorProviders.roomsProvider = std::move(reaches.rooms);
    mirrorProviders.teamsProvider = std::move(reaches.teams);
    castPages->currentCast = std::move(reaches.cast);
    DebugMirrorSources &sources = debugMirror.sources;
    sources.lifecycleRecords = std::move(reaches.lifecycleRecords);
    sources.interactions = std::move(reaches.interactions);
    sources.objectNaming = std::move(reaches.objectNaming);
    sources.api = std::move(reaches.api);
    // Registered last, so neither route goes on the server before the cast and the mirror's
    // sources are set.
    localIntake.server().setPagesRoute(castPages);
    localIntake.server().setTakesRoute(takes);
}
