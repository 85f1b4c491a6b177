// The loopback server over real sockets on 127.0.0.1: small GETs one connection after another
// (a reply the server writes itself, and one that goes through a main-thread provider), and one
// event fanned out to 10 and 100 open event streams until every stream has its frame. A stream
// the server refused (its reply is not the event stream's head) fails the run.

#include "diagnostics/loopback/debug_http_server.h"
#include "tallowin_kit/clock.h"

#include "loop_samples.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonObject>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>
#include <vector>

namespace {

// Below the ephemeral range, apart from the tests' ranges.
constexpr quint16 benchFirstPort = 23400;

struct RunningServer
{
    TallowinKit::SystemClock clock;
    std::unique_ptr<DebugHTTPServer> server;
    quint16 port = 0;

    explicit RunningServer(DebugHTTPServer::Options options = {})
    {
        options.firstPort = benchFirstPort;
        options.portCount = 20;
        server = std::make_unique<DebugHTTPServer>(clock, clock, options);
        std::optional<std::optional<QUrl>> ready;
        server->start([&ready](const std::optional<QUrl> &url) { ready = url; });
        BenchLoop::spinUntil([&] { return ready.has_value(); });
        if (ready && *ready)
            port = quint16(ready->value().port());
        DebugMirrorAttachment attachment;
        attachment.snapshotProvider = []() -> QCoro::Task<QJsonValue> {
            co_return QJsonObject {{"caches", QJsonObject {}}};
        };
        server->attachMirror(attachment);
    }
};

// One whole request and reply on a fresh connection.
bool get(quint16 port, const QByteArray &path)
{
    QTcpSocket socket;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::disconnected, [&closed] { closed = true; });
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return BenchLoop::spinUntil([&] { return closed; }, 5000)
        && socket.readAll().startsWith("HTTP/1.1 ");
}

void smallGETs(benchmark::State &state, const QByteArray &path)
{
    RunningServer running;
    if (!running.port) {
        state.SkipWithError("no port");
        return;
    }
    for (auto _ : state) {
        if (!get(running.port, path)) {
            state.SkipWithError("no reply");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SmallGETAnsweredByTheServer(benchmark::State &state)
{
    smallGETs(state, "/missing");
}
BENCHMARK(BM_SmallGETAnsweredByTheServer)->Unit(benchmark::kMicrosecond);

void BM_SmallGETThroughAProvider(benchmark::State &state)
{
    smallGETs(state, "/state");
}
BENCHMARK(BM_SmallGETThroughAProvider)->Unit(benchmark::kMicrosecond);

// What the server writes first on a stream it opened; anything else is its refusal.
constexpr std::string_view streamHead = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";

void BM_FanOutToStreamClients(benchmark::State &state)
{
    const int clients = int(state.range(0));
    // The program caps streams at 32 and connections at 64, of which the intake keeps the last
    // few; the fan-out is measured past those caps, so they are raised to fit every client.
    DebugHTTPServer::Options options;
    options.maxEventStreams = clients;
    options.connections.ownAccount = clients + options.intakeReservedConnections + 1;
    RunningServer running(options);
    if (!running.port) {
        state.SkipWithError("no port");
        return;
    }
    // Declared before the sockets, which report to them until they are gone.
    std::vector<QByteArray> received(clients);
    std::vector<char> ended(clients, 0);
    std::vector<std::unique_ptr<QTcpSocket>> streams;
    for (int i = 0; i < clients; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QObject::connect(socket.get(), &QTcpSocket::readyRead,
                         [&received, i, raw = socket.get()] { received[i] += raw->readAll(); });
        QObject::connect(socket.get(), &QTcpSocket::disconnected, [&ended, i] { ended[i] = 1; });
        socket->connectToHost(QHostAddress::LocalHost, running.port);
        socket->write("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        streams.push_back(std::move(socket));
    }
    // A whole head, or a whole refusal: the server ends a refused connection.
    const auto answered = [&](int i) { return received[i].contains("\r\n\r\n") || ended[i]; };
    if (!BenchLoop::spinUntil([&] {
            for (int i = 0; i < clients; ++i) {
                if (!answered(i))
                    return false;
            }
            return true;
        })) {
        state.SkipWithError("streams did not open");
        return;
    }
    for (const QByteArray &bytes : received) {
        if (!bytes.startsWith(QByteArrayView(streamHead.data(), qsizetype(streamHead.size())))) {
            const QByteArray status = bytes.left(bytes.indexOf("\r\n"));
            const std::string said = status.isEmpty() ? "nothing" : status.toStdString();
            state.SkipWithError(("a stream was refused: " + said).c_str());
            return;
        }
    }
    quint64 seq = 0;
    for (auto _ : state) {
        DebugEvent event;
        event.seq = ++seq;
        event.at = QDateTime::currentDateTimeUtc();
        event.kind = DebugEventKind::Response;
        event.text = QStringLiteral("a line of output");
        const QByteArray id = "id: " + QByteArray::number(seq) + "\n";
        running.server->broadcast(event);
        if (!BenchLoop::spinUntil([&] {
                return std::all_of(received.begin(), received.end(),
                                   [&id](const QByteArray &bytes) { return bytes.contains(id); });
            })) {
            state.SkipWithError("a stream missed its frame");
            return;
        }
        for (QByteArray &bytes : received)
            bytes.clear();
    }
    state.SetItemsProcessed(state.iterations() * clients);
}
BENCHMARK(BM_FanOutToStreamClients)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchLoop::runIsolated<QCoreApplication>(argc, argv);
}
