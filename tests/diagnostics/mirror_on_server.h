/*
 * Gives tests a scripted injector and a fixture that runs a debug mirror over a loopback intake.
 * The injector logs the requests it gets in public lists and replies from public fields that a
 * test can set beforehand. The fixture builds the mirror's parts in member order and hands them to
 * it, but creates no injector itself. A test calls `start()` first and goes on to `url()` only if
 * the port is not 0.
 */
#pragma once

#include "blank_debug_state.h"
#include "diagnostics/bug_reports/bug_report_buffer.h"
#include "diagnostics/debug_mirror/debug_injector.h"
#include "diagnostics/debug_mirror/debug_mirror.h"
#include "diagnostics/loopback/local_artifact_intake.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QTemporaryDir>

#include <memory>

namespace LoopbackTesting {

// An injector that answers from what the test gives it and keeps what it was asked.
class InjectorDouble final : public DebugInjector
{
public:
    std::optional<QString> activeWorkspaceId() const override { return workspace; }
    QCoro::Task<QList<DebugDiscussionInfo>> discussions() override { co_return discussionList; }
    QCoro::Task<DebugInjectResult> inject(DebugInjectRequest request) override
    {
        // The log keeps the request as it came: one without a mode is answered as "human", yet its
        // stored `asMode` stays empty.
        injected.append(request);
        co_return DebugInjectResult {.ok = true,
                                     .eventId = QStringLiteral("evt_posted"),
                                     .asMode = request.asMode.value_or(QStringLiteral("human")),
                                     .discussionName = QStringLiteral("Lobby")};
    }
    QCoro::Task<QList<DebugExpertInfo>> experts(std::optional<QString> discussion) override
    {
        expertsAskedFor.append(discussion.value_or(QStringLiteral("<none>")));
        co_return expertList;
    }
    QCoro::Task<DebugConsultResult> consult(DebugConsultRequest request) override
    {
        consulted.append(request);
        co_return DebugConsultResult {.ok = true, .expert = request.expert};
    }
    QList<DebugAgentInfo> agentList() const override { return agents; }
    QCoro::Task<DebugCurrentRoom> currentRoom() override { co_return room; }
    QCoro::Task<DebugSelectRoomResult> selectRoom(std::optional<QString> roomQuery,
                                                  std::optional<QString> team) override
    {
        selections.append({roomQuery.value_or(QStringLiteral("<none>")),
                           team.value_or(QStringLiteral("<none>"))});
        if (!roomQuery)
            co_return DebugSelectRoomResult {std::nullopt,
                                             QStringLiteral("Name a room or a team.")};
        // The choice is written to `room`, so a later `currentRoom()` reports it. Fields other
        // than these two keep what the test gave them.
        room.kind = QStringLiteral("room");
        room.roomId = *roomQuery;
        co_return DebugSelectRoomResult {room.toJson(), {}};
    }

    std::optional<QString> workspace = QStringLiteral("ws_1");
    QList<DebugDiscussionInfo> discussionList;
    QList<DebugExpertInfo> expertList;
    QList<DebugAgentInfo> agents;
    DebugCurrentRoom room;
    QList<DebugInjectRequest> injected;
    QList<DebugConsultRequest> consulted;
    QStringList expertsAskedFor;
    QList<QPair<QString, QString>> selections;
};

// The real debug mirror attached to the real loopback server of an intake, on 127.0.0.1 at
// `portCount` ports from `firstPort` (one for each of a fixture's tests that may run at once),
// with its files in a temporary folder.
class MirrorOnServer
{
public:
    // The state lambda captures `this`, so the fixture must stay at one address while the mirror
    // can call it.
    explicit MirrorOnServer(quint16 firstPort, quint16 portCount = 4)
        : intake(folder.path(), clock, clock, DebugHTTPServer::Options {firstPort, portCount})
        , mirror(DebugMirror::Around {.intake = intake,
                                      .claims = claims,
                                      .clock = clock,
                                      .folder = folder.path(),
                                      .relayBaseURL = QUrl("https://api.example.test/v1/"),
                                      .providers = composed,
                                      .stateDocument = [this] { return snapshots.document(); }})
    { }
    // Starts the mirror and waits for its address; 0 when none came.
    quint16 start()
    {
        mirror.start();
        // `serverURL()` is dereferenced only after `running()` has held; a timeout returns 0
        // instead.
        if (!TestSupport::waitUntil([&] { return mirror.running(); }))
            return 0;
        return quint16(mirror.serverURL()->port());
    }
    QUrl url(const QString &pathAndQuery) const
    {
        // Needs a running mirror. A path such as "/events?x=1" replaces the base URL's path and
        // keeps its host and port.
        return mirror.serverURL()->resolved(QUrl(pathAndQuery));
    }

    // Declaration order matters: members are built from top to bottom, so what `intake` and
    // `mirror` are given exists before them. Destruction runs in reverse, with the mirror going
    // first and the folder last.
    QTemporaryDir folder;
    TestSupport::ManualClock clock;
    BugReportBuffer claims {clock, [] {}};
    LocalArtifactIntake intake;
    DebugMirrorProviders composed;
    DebugStateSnapshots snapshots {blankDebugStateInputs(), clock};
    DebugMirror mirror;
};

} // namespace LoopbackTesting
