// The stall watchdog as the debug mirror runs it: a stall frame reaches a real client of the
// loopback event stream while the main thread is still blocked, and the recovery leaves its
// claim and its event in the mirror's ring.
#include "blank_debug_state.h"
#include "diagnostics/bug_reports/bug_claim.h"
#include "diagnostics/debug_mirror/debug_mirror.h"
#include "diagnostics/debug_mirror/debug_server_providers.h"
#include "diagnostics/debug_mirror/main_thread_stall_watchdog.h"
#include "diagnostics/debug_mirror/stall_context.h"
#include "diagnostics/loopback/local_artifact_intake.h"

#include "manual_clock.h"
#include "recording_claims.h"
#include "task_runner.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <thread>

namespace stall_watchdog_mirror_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// A range of this test's own, so test programs running side by side never share a port.
constexpr quint16 firstPort = 23760;

// What the kernel holds for a socket that nobody on the main thread has read yet.
QByteArray pending(int descriptor)
{
    QByteArray bytes(65'536, '\0');
    const ssize_t got
        = ::recv(descriptor, bytes.data(), size_t(bytes.size()), MSG_PEEK | MSG_DONTWAIT);
    return got > 0 ? bytes.left(got) : QByteArray();
}

TEST(StallWatchdogThroughTheMirror, StreamsTheStallWhileBlockedThenRecordsTheRecovery)
{
    QTemporaryDir folder;
    TestSupport::ManualClock clock;
    LocalArtifactIntake intake(folder.path(), clock, clock,
                               DebugHTTPServer::Options {firstPort, 4});
    TestSupport::RecordingClaims claims;
    SharedStallContext context;
    context.setSurface("chat");
    DebugMirrorProviders providers;
    DebugStateSnapshots snapshots {LoopbackTesting::blankDebugStateInputs(), clock};
    DebugMirror mirror(DebugMirror::Around {
        intake, claims, clock, folder.path(), QUrl("https://api.example.test/v1/"),
        makeIdleDebugRelayClient,
        [&](DebugMirror::StallReporting reporting) {
            auto onRecovery = reporting.onRecovery;
            return std::make_unique<MainThreadStallWatchdog>(
                reporting.broadcast,
                [onRecovery](quint64 ns, int, const std::optional<QString> &detail) {
                    onRecovery(ns, detail);
                },
                MainThreadStallWatchdog::Options {.folder = folder.path(),
                                                  .timing = {.heartbeatInterval = 10ms,
                                                             .tickInterval = 20ms,
                                                             .stallThreshold = 100ms,
                                                             .sampleThreshold = 10s,
                                                             .reportWait = 100ms,
                                                             .reportWaitCap = 3s},
                                                  .context = &context});
        },
        providers, [&snapshots] { return snapshots.document(); }});
    mirror.startStallWatchdog();
    mirror.activate();
    mirror.start();
    ASSERT_TRUE(waitUntil([&] { return mirror.running(); }));
    QTcpSocket stream;
    QByteArray received;
    QObject::connect(&stream, &QTcpSocket::readyRead, &stream,
                     [&] { received += stream.readAll(); });
    stream.connectToHost(QHostAddress::LocalHost, quint16(mirror.serverURL()->port()));
    ASSERT_TRUE(waitUntil([&] { return stream.state() == QAbstractSocket::ConnectedState; }));
    stream.write("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return mirror.localViewers() == 1; }));
    TestSupport::processEventsFor(60ms);
    ASSERT_FALSE(received.contains("main thread stalled"));

    // Really blocked: nothing of the main thread runs until the sleep ends.
    std::this_thread::sleep_for(250ms);
    const QByteArray whileBlocked = pending(int(stream.socketDescriptor()));
    EXPECT_TRUE(whileBlocked.contains("main thread stalled 0."))
        << "the frame was on the socket before the main thread ran again: "
        << whileBlocked.toStdString();
    EXPECT_TRUE(whileBlocked.contains("\"transport\":\"watchdog\""));

    ASSERT_TRUE(waitUntil([&] { return !claims.claims.isEmpty(); }, 5s));
    EXPECT_EQ(claims.claims.at(0).kind, BugClaimKind::MainThreadStall);
    EXPECT_TRUE(claims.claims.at(0).detail->endsWith('s'));
    const QList<DebugEvent> ring = mirror.ring().all();
    ASSERT_FALSE(ring.isEmpty());
    EXPECT_EQ(ring.last().kind, DebugEventKind::Stall);
    EXPECT_TRUE(ring.last().text.startsWith("main thread recovered after 0."));
    // The live report entered no ring: only the recovery is there.
    for (const DebugEvent &event : ring)
        EXPECT_FALSE(event.text.startsWith("main thread stalled")) << event.text.toStdString();
    EXPECT_TRUE(waitUntil([&] { return received.contains("main thread recovered after"); }));
    EXPECT_TRUE(received.contains("main thread stalled 0."));
    mirror.stop();
}

} // namespace stall_watchdog_mirror_test
