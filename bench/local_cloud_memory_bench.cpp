// The stand-in's memory over a long run: tallowin-local-cloud started as scripts/run starts it
// (on a state file in the data folder), answering the reads an idle program makes at a steady
// rate, its resident memory sampled as it goes. It prints the slope of that memory per 1,000
// requests (past a warm-up) and fails when it passes its bound: a stand-in left running must
// not grow with every request. Two clients: the program's manager, which keeps its connections,
// and one that opens a connection per request (as curl or a script does), where the slope is
// the memory per 1,000 connections. A short run by default; `--seconds=N --rate=N` for a long
// one.
// Under the sanitizers freed memory is held back on purpose, so the slope is printed, not judged.

#include "local_cloud_server.h"

#include "loop_samples.h"
#include "process_gauge.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

double g_seconds = 8;
int g_rate = 250; // requests a second

using ProcessGauge::residentKiB;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool judged = false;
#else
constexpr bool judged = true;
#endif
// What a thousand reads may add to the stand-in's memory, in KiB (allocator noise stays well
// below it; a record of every request passes it tenfold).
constexpr double boundKiBPer1000 = 256;

// One GET on a connection of its own, closed once its reply is in; `done(ok)` then.
void getOnItsOwnConnection(const QUrl &base, const QString &path,
                           const std::function<void(bool ok)> &done)
{
    auto *socket = new QTcpSocket;
    auto received = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    const auto finish = [socket, finished, done](bool ok) {
        if (*finished)
            return;
        *finished = true;
        done(ok);
        socket->disconnectFromHost();
        socket->deleteLater();
    };
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket, base, path] {
        socket->write("GET " + path.toUtf8() + " HTTP/1.1\r\nHost: " + base.host().toUtf8()
                      + "\r\nAuthorization: Bearer "
                      + LocalCloud::LocalCloudServer::developmentToken.toUtf8() + "\r\n\r\n");
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received, finish] {
        *received += socket->readAll();
        const qsizetype end = received->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const qsizetype at = received->indexOf("Content-Length: ");
        const qsizetype length
            = at < 0 ? 0 : received->mid(at + 16, 12).split('\r').first().toLongLong();
        if (received->size() >= end + 4 + length)
            finish(received->startsWith("HTTP/1.1 200"));
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [finish](QAbstractSocket::SocketError) { finish(false); });
    socket->connectToHost(base.host(), quint16(base.port()));
}

// state.range(0): 0 for the manager that keeps its connections, 1 for a connection a request.
void BM_StandInMemoryOverALongRun(benchmark::State &state)
{
    const bool connectionPerRequest = state.range(0) == 1;
    state.SetLabel(connectionPerRequest ? "a connection per request" : "kept connections");
    const QString data = QDir::home().filePath(QStringLiteral(".local/share/tallowin-local-cloud"));
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM)),
                  {QStringLiteral("--state-file"), data + QStringLiteral("/state.sqlite")});
    if (!BenchLoop::spinUntil(
            [&] { return program.canReadLine() || program.state() == QProcess::NotRunning; })) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const QUrl base(QString::fromUtf8(program.readLine()).trimmed());
    QNetworkAccessManager network;
    const auto request = [&](const QString &path) {
        QNetworkRequest made(base.resolved(QUrl(path)));
        made.setRawHeader("Authorization",
                          "Bearer " + LocalCloud::LocalCloudServer::developmentToken.toUtf8());
        return network.get(made);
    };
    QString ws;
    {
        QNetworkReply *reply = request(QStringLiteral("/api/workspaces"));
        BenchLoop::spinUntil([&] { return reply->isFinished(); });
        ws = QJsonDocument::fromJson(reply->readAll())
                 .object()
                 .value(QStringLiteral("data"))
                 .toArray()
                 .first()[QStringLiteral("id")]
                 .toString();
        reply->deleteLater();
    }
    if (ws.isEmpty()) {
        state.SkipWithError("no workspace");
        return;
    }
    // What an idle program asks again and again.
    const QStringList reads {QStringLiteral("/api/workspaces"),
                             QStringLiteral("/api/workspaces/%1/events?after=0&limit=50").arg(ws),
                             QStringLiteral("/api/workspaces/%1/agents").arg(ws),
                             QStringLiteral("/api/workspaces/%1/objects?limit=50").arg(ws)};
    const qint64 pid = program.processId();
    for (auto _ : state) {
        qint64 sent = 0;
        qint64 answered = 0;
        qint64 failed = 0;
        QList<std::pair<double, double>> samples; // (requests answered, RSS KiB)
        QElapsedTimer clock;
        clock.start();
        const qint64 total = qint64(g_seconds * g_rate);
        QTimer pace;
        // A few at a time, as a program's polls overlap, paced to the rate.
        pace.setInterval(10);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            const qint64 due = std::min(total, qint64(clock.elapsed() * g_rate / 1000));
            while (sent < due && sent - answered < 8) {
                const QString &path = reads[sent % reads.size()];
                ++sent;
                if (connectionPerRequest) {
                    getOnItsOwnConnection(base, path, [&](bool ok) {
                        if (!ok)
                            ++failed;
                        ++answered;
                    });
                    continue;
                }
                QNetworkReply *reply = request(path);
                QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
                    if (reply->error() != QNetworkReply::NoError)
                        ++failed;
                    ++answered;
                    reply->deleteLater();
                });
            }
        });
        QTimer sampler;
        sampler.setInterval(250);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            samples.append({double(answered), residentKiB(pid)});
        });
        pace.start();
        sampler.start();
        const bool done = BenchLoop::spinUntil([&] { return answered >= total; },
                                               int(g_seconds * 1000) * 4 + 10'000);
        pace.stop();
        sampler.stop();
        samples.append({double(answered), residentKiB(pid)});
        if (!done || failed > 0) {
            state.SkipWithError(failed ? "a request failed" : "the requests did not finish");
            break;
        }
        // Past the warm-up (the first fifth of the run), when caches and pools are full.
        const QList<std::pair<double, double>> settled = samples.mid(samples.size() / 5);
        const SampleFigures::Figure growth = SampleFigures::slope(
            settled, "the stand-in's memory was read too few times past the warm-up");
        const double seconds = double(clock.elapsed()) / 1000;
        BenchFigures::countPerSecond(state, "requests_per_s", double(answered), seconds,
                                     "the requests took no time");
        if (!BenchFigures::count(state, "rss_KiB_per_1000_requests",
                                 {growth.value * 1000, growth.refused}))
            break;
        const double per1000 = growth.value * 1000;
        state.counters["rss_start_MiB"] = settled.first().second / 1024;
        state.counters["rss_end_MiB"] = samples.last().second / 1024;
        std::printf("stand-in RSS, %s: %.1f -> %.1f MiB over %lld requests in %.1f s: %.1f KiB "
                    "per 1,000 requests (bound %.0f%s)\n",
                    connectionPerRequest ? "a connection per request" : "kept connections",
                    samples.first().second / 1024, samples.last().second / 1024,
                    static_cast<long long>(answered), seconds, per1000, boundKiBPer1000,
                    judged ? "" : ", not judged under the sanitizers");
        if (judged && per1000 > boundKiBPer1000)
            state.SkipWithError("the stand-in's memory grows with its requests");
    }
    program.terminate();
    program.waitForFinished(10'000);
}
BENCHMARK(BM_StandInMemoryOverALongRun)
    ->ArgName("connection_per_request")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // Its own arguments, before Google Benchmark's.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            g_seconds = std::max(1.0, std::atof(argv[i] + 10));
        else if (std::strncmp(argv[i], "--rate=", 7) == 0)
            g_rate = std::max(1, std::atoi(argv[i] + 7));
    }
    return BenchLoop::runIsolated<QCoreApplication>(argc, argv);
}
