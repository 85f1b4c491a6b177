#pragma once

#include "bug_reports/bug_report_buffer.h"
#include "bug_reports/bug_report_publisher.h"
#include "bug_reports/crash_sentinel.h"
#include "bug_reports/defect_corpus_store.h"
#include "bug_reports/defect_publisher.h"
#include "bug_reports/moment_marker.h"
#include "diagnostics/debug_mirror/debug_event_sink.h"
#include "diagnostics/debug_mirror/debug_injector.h"
#include "diagnostics/debug_mirror/debug_mirror.h"
#include "diagnostics/debug_mirror/stall_context.h"
#include "diagnostics/help/help_corpus.h"
#include "diagnostics/loopback/cast_pages_route.h"
#include "diagnostics/loopback/debug_cache_counters.h"
#include "diagnostics/loopback/local_artifact_intake.h"
#include "diagnostics/relay/debug_take_history.h"
#include "diagnostics/relay/debug_takes_router.h"
#include "diagnostics/relay/mirror_relay_sources.h"

class ApplicationInfo;
class TokenProviding;

// What the diagnostics record for the rest of the program, and the help it shows: the evidence
// buffer every reporter records into, the crash sentinel over it, the moment marker and the bug
// report publisher, and the debug mirror. The room the mirror reads is not built yet. Main thread,
// except the help corpus, which any thread may read.
struct DiagnosticsServices
{
    // What the diagnostics read of the areas built after them, each read at its call.
    struct Reaches
    {
        // The Rooms selection a marked moment names.
        DebugCurrentRoomRelay::Source currentRoom;
        // What the debug mirror's routes read beyond its rings: the dispatch lifecycle records,
        // the in-process model turns, the selected workspace's object namings, the API client.
        Required<QCoro::Task<QList<DispatchLifecycleRecord>>(int limit)> lifecycleRecords;
        Required<QList<CoordinatorInteractionLog::Entry>(std::optional<QString> agent, int limit)>
            interactions;
        Required<QCoro::Task<std::optional<DiscussionObjectLinks::Naming>>(QString objectId)>
            objectNaming;
        Required<APIClient *()> api;
        // The loopback server's "/rooms" and "/teams" (method, id, raw body).
        Required<QCoro::Task<DebugCrudResult>(QString, std::optional<QString>, QByteArray)> rooms;
        Required<QCoro::Task<DebugCrudResult>(QString, std::optional<QString>, QByteArray)> teams;
        // The loopback pages' cast: the selected workspace's roster with its personas.
        Required<QList<DebugCastMember>()> cast;
        // The state snapshot's document, built over the stores of every area.
        Required<QJsonValue()> stateDocument;
    };

    // The relay signs in with `relayTokens` (the session's).
    DiagnosticsServices(const ApplicationInfo &info, TallowinKit::Clock &clock,
                        TallowinKit::Sleeper &sleeper, TokenProviding &relayTokens, Reaches reaches,
                        DebugHTTPServer::Options loopback = {});
    DiagnosticsServices(const DiagnosticsServices &) = delete;
    DiagnosticsServices &operator=(const DiagnosticsServices &) = delete;

    const QString appVersion;
    const QString build;
    // Claims about the application's own defects, workspace events, typed input and output.
    BugReportBuffer bugReports;
    // The room a marked moment names: the Rooms selection the injector reads, once it is built.
    DebugCurrentRoomRelay currentRoom;
    // The loopback server's owner and its artifact intake, with the intake's token and the
    // discovery files in the application folder.
    LocalArtifactIntake localIntake;
    // The cast, the broadcast overlay and the take viewer on that server, over the cast the
    // reaches give; the shell gives the avatar pictures, which the UI draws.
    const std::shared_ptr<DebugCastPagesRoute> castPages = std::make_shared<DebugCastPagesRoute>();
    // What the debug mirror's routes answer with on the loopback server; the room and team
    // endpoints are given, the others come with the injector.
    DebugMirrorProviders mirrorProviders;
    // The screen a stall report names; the mirror's stall watchdog reads it from its thread.
    SharedStallContext stallContext;
    // The debug mirror: the panes' and the dispatch telemetry's events, where a marked moment
    // and a stall go, attached to the intake's server while switched on.
    DebugMirror debugMirror;
    // "/export" and "/takes" on that server: takes of the mirror's events or of the open room's
    // history, saved in the takes folder, listed and read back.
    const std::shared_ptr<DebugTakesRouter> takes;
    // What a take of the open room's history reads, the relay's "history" answer among them.
    const DebugTakeHistory::Sources takeSources;
    // What the remote debugger's relay answers its viewers from.
    MirrorRelaySources relaySources;
    // Keeps the buffer's claims across a crash and tells the next launch how this run ended.
    CrashSentinel crashSentinel;
    MomentMarker momentMarking;
    BugReportPublisher bugReportPublisher;
    // The workspace's defects read back as fitness, for the stat cards and the hand-offs.
    DefectCorpusStore defectCorpus;
    // Files the defects people raise against board cards.
    DefectPublisher defectPublisher;
    // The transcript caches' outcomes, for the loopback server's debug state.
    LoopbackCacheCounters cacheCounters;
    // The help pages compiled into the program, read when help is first drawn.
    SharedHelpCorpus helpCorpus;
};
