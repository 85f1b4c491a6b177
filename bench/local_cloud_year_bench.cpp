// The stand-in holding a year of work: a state file made with 1,000,000 events (messages of about
// 250 bytes mentioning an agent, every other one a reply to the one before), 100,000 cards and
// 100,000 memory objects in one workspace, by the stand-in's own areas (in this process, saved as
// they go), and then tallowin-local-cloud started on it as scripts/run starts it. It prints the
// time from the start to the first answer (a page of the log), the stand-in's resident memory
// then, and after an hour of the soak's traffic driven as fast as the stand-in answers it (a
// mention every 2 s is 1,800 mentions an hour; each is what bench/soak_bench.cpp makes the
// program, the agent's runtime and the soak itself send for one mention: the mention, the soak's
// reads of the log every 100 ms, the agent's wake poll, its read of the thread and its reply, its
// host's presence, and the program's readings of the board, the roster and the log), with its
// slope per 1,000 mentions past the first fifth, and the median of a write then (a message to
// the log or a memory object made, each its request and its save). `--events=N --cards=N
// --objects=N --mentions=N` for other sizes, `--discussions=N --channels=N` for that many
// discussions and direct-message channels too (none by default; the first answer takes a page of
// each list as well as the log's) (scripts/bench-smoke runs a small one); `--state=PATH`
// keeps the file made there, and takes one already there as it is (made by another build, say, to
// time its move to this build's layout: the first start is then printed apart).

#include "local_cloud_server.h"

#include "loop_samples.h"
#include "process_gauge.h"
#include "state_file.h"
#include "year_of_work.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <optional>

namespace {

YearOfWork::Sizes g_sizes;
// The writes timed after the soak.
constexpr int timedWrites = 400;
int g_mentions = 1'800;
QString g_state;

using YearOfWork::agentId;
using YearOfWork::agents;
using YearOfWork::messageText;

// The file at `path` with that many of each, made by the stand-in's own areas; the workspace's
// id, or none when it could not be made.
std::optional<QString> makeYear(const QString &path)
{
    LocalCloud::LocalCloudServer server;
    LocalCloud::StateFile::Opened opened = LocalCloud::StateFile::open(path, true);
    if (!opened.file)
        return std::nullopt;
    LocalCloud::CloudState &state = server.state();
    state.keepIn(std::move(opened.file));
    const QString ws = state
                           .createWorkspace(QStringLiteral("Year"), QStringLiteral("year"),
                                            LocalCloud::LocalCloudServer::developmentUser.id)
                           .id;
    if (!YearOfWork::add(state, ws, g_sizes))
        return std::nullopt;
    return ws;
}

// One kept-alive connection to the stand-in, a request at a time.
class Connection
{
public:
    explicit Connection(const QUrl &base)
    {
        m_socket.connectToHost(base.host(), quint16(base.port()));
        BenchLoop::spinUntil(
            [this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    }

    // The answer's JSON, or none when it failed or was refused.
    std::optional<QJsonObject> call(const QByteArray &method, const QString &path,
                                    const QJsonObject &body = {})
    {
        const QByteArray bytes
            = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        m_socket.write(method + ' ' + path.toUtf8()
                       + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
                       + LocalCloud::LocalCloudServer::developmentToken.toUtf8()
                       + "\r\nContent-Type: application/json\r\nContent-Length: "
                       + QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes);
        std::optional<QJsonObject> answer;
        bool done = false;
        BenchLoop::spinUntil(
            [&] {
                m_buffer += m_socket.readAll();
                const qsizetype end = m_buffer.indexOf("\r\n\r\n");
                if (end >= 0) {
                    const qsizetype at = m_buffer.toLower().indexOf("content-length:");
                    const qsizetype length = at < 0 || at > end
                        ? 0
                        : m_buffer.mid(at + 15, 12).split('\r').first().trimmed().toLongLong();
                    if (m_buffer.size() >= end + 4 + length) {
                        if (m_buffer.mid(9, 1) == "2")
                            answer
                                = QJsonDocument::fromJson(m_buffer.mid(end + 4, length)).object();
                        else
                            std::fprintf(stderr, "%s %s: %s\n", method.constData(),
                                         qPrintable(path),
                                         m_buffer.mid(end + 4, length).constData());
                        m_buffer.remove(0, end + 4 + length);
                        done = true;
                    }
                }
                return done || m_socket.state() != QAbstractSocket::ConnectedState;
            },
            60'000);
        return answer;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// What one mention brings the stand-in at the soak's pace; false when a request failed.
bool oneMention(Connection &to, const QString &ws, qint64 n, qint64 &cursor)
{
    const QString base = QStringLiteral("/api/workspaces/") + ws;
    const QString agent = agentId(n);
    const std::optional<QJsonObject> mention = to.call(
        "POST", base + "/events",
        {{"topic", "agent.message"},
         {"type", "human.message"},
         {"payload", QJsonObject {{"text", messageText(n)}, {"mentions", QJsonArray {agent}}}}});
    if (!mention)
        return false;
    const QString id = mention->value("data").toObject().value("id").toString();
    // The agent's runtime: woken, it reads what is new for it and the thread, and answers.
    const bool agentDone = to.call("GET", base + "/subscriptions/" + agent + "/poll?limit=50")
        && to.call("GET", base + "/events?parent_id=" + id + "&include_root=1&limit=50")
        && to.call("POST", base + "/events",
                   {{"topic", "agent.message"},
                    {"type", "agent.reply"},
                    {"parent_id", id},
                    {"on_behalf_of", agent},
                    {"payload", QJsonObject {{"text", messageText(n + 1)}}}})
        && to.call("POST", base + "/agents/presence",
                   {{"host_session_id", "hs-year"},
                    {"agent_ids", QJsonArray {agent}},
                    {"host", QJsonObject {{"name", "desk"}, {"platform", "linux"}}}});
    if (!agentDone)
        return false;
    // The program: its timeline's newest page, the roster and the board.
    const bool programDone = to.call("GET", base + "/events?limit=50")
        && to.call("GET", base + "/agents") && to.call("GET", base + "/tasks?limit=50")
        && to.call("GET", base + "/work-packages");
    if (!programDone)
        return false;
    // The soak's reads of the log every 100 ms, for the 2 s until the next mention.
    for (int read = 0; read < 20; ++read) {
        const std::optional<QJsonObject> page
            = to.call("GET", base + QStringLiteral("/events?after=%1&limit=200").arg(cursor));
        if (!page)
            return false;
        cursor = std::max(cursor, page->value("data").toObject().value("next_cursor").toInteger());
    }
    return true;
}

void BM_AYearOfWork(benchmark::State &state)
{
    const QString path = g_state.isEmpty()
        ? QDir::home().filePath(QStringLiteral(".local/share/tallowin-local-cloud/state.sqlite"))
        : g_state;
    const bool made = !QFile::exists(path);
    QElapsedTimer making;
    making.start();
    if (made && !makeYear(path)) {
        state.SkipWithError("the state file could not be made");
        return;
    }
    const double makingSeconds = double(making.elapsed()) / 1000;
    for (auto _ : state) {
        QList<double> starts;
        QString ws;
        QProcess program;
        // Ended however the run ends.
        const std::unique_ptr<QProcess, void (*)(QProcess *)> ending(&program, [](QProcess *p) {
            p->terminate();
            p->waitForFinished(60'000);
        });
        QUrl base;
        // Started twice: a file another build made is moved to this build's layout at its
        // first start, which is printed apart.
        for (int start = 0; start < 2; ++start) {
            if (program.state() != QProcess::NotRunning) {
                program.terminate();
                program.waitForFinished(60'000);
            }
            QElapsedTimer clock;
            clock.start();
            program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            program.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM)),
                          {QStringLiteral("--state-file"), path, QStringLiteral("--port"),
                           QStringLiteral("0")});
            if (!BenchLoop::spinUntil(
                    [&] {
                        return program.canReadLine() || program.state() == QProcess::NotRunning;
                    },
                    600'000)
                || program.state() == QProcess::NotRunning) {
                state.SkipWithError("the stand-in did not start");
                return;
            }
            base = QUrl(QString::fromUtf8(program.readLine()).trimmed());
            Connection first(base);
            const std::optional<QJsonObject> workspaces = first.call("GET", "/api/workspaces");
            ws = workspaces ? workspaces->value("data").toArray().first()["id"].toString()
                            : QString();
            if (ws.isEmpty() || !first.call("GET", "/api/workspaces/" + ws + "/events?limit=50")
                || !first.call("GET", "/api/workspaces/" + ws + "/discussions?limit=50")
                || !first.call("GET", "/api/workspaces/" + ws + "/direct-messages?limit=50")) {
                state.SkipWithError("the stand-in did not answer");
                return;
            }
            starts.append(double(clock.elapsed()));
        }
        // The agents the mentions name (already there when the file was found).
        {
            Connection roster(base);
            for (int n = 0; n < agents; ++n) {
                roster.call(
                    "POST", "/api/workspaces/" + ws + "/agents",
                    {{"agent_id", agentId(n)}, {"display_name", agentId(n)}, {"kind", "codex"}});
                roster.call("POST", "/api/workspaces/" + ws + "/subscriptions",
                            {{"subscriber", agentId(n)}});
            }
        }
        const qint64 pid = program.processId();
        const double startKiB = ProcessGauge::residentKiB(pid);
        Connection to(base);
        qint64 cursor = 0;
        QList<std::pair<double, double>> samples; // (mentions, RSS KiB)
        QElapsedTimer driving;
        driving.start();
        for (int n = 0; n < g_mentions; ++n) {
            if (!oneMention(to, ws, n, cursor)) {
                state.SkipWithError("a request of the soak's traffic failed");
                return;
            }
            // Some 36 samples whatever the count (every 50 at the default).
            if (n % std::max(1, g_mentions / 36) == std::max(1, g_mentions / 36) - 1)
                samples.append({double(n + 1), ProcessGauge::residentKiB(pid)});
        }
        const double endKiB = ProcessGauge::residentKiB(pid);
        // A write at the year's size, each its request and its save: a message to the log and
        // a memory object made, one after the other.
        QList<double> writes;
        for (int n = 0; n < timedWrites; ++n) {
            QElapsedTimer one;
            one.start();
            const bool written = n % 2
                ? to.call("POST", "/api/workspaces/" + ws + "/objects",
                          {{"type", "note"},
                           {"title", QStringLiteral("Written %1").arg(n)},
                           {"content", QJsonObject {{"text", messageText(n)}}}})
                      .has_value()
                : to.call("POST", "/api/workspaces/" + ws + "/events",
                          {{"topic", "agent.message"},
                           {"type", "human.message"},
                           {"payload", QJsonObject {{"text", messageText(n)}}}})
                      .has_value();
            if (!written) {
                state.SkipWithError("a timed write failed");
                return;
            }
            writes.append(double(one.nsecsElapsed()) / 1e6);
        }
        const SampleFigures::Figure write
            = SampleFigures::Sample(writes, "no write was timed").median();
        const SampleFigures::Figure slope = SampleFigures::slope(
            samples.mid(samples.size() / 5), "too few samples of the stand-in's memory");
        if (!BenchFigures::count(state, "first_answer_ms", {starts.last(), {}})
            || !BenchFigures::count(state, "rss_MiB_at_start", {startKiB / 1024, {}})
            || !BenchFigures::count(state, "rss_MiB_after", {endKiB / 1024, {}})
            || !BenchFigures::count(state, "write_ms_median", write)
            || !BenchFigures::count(state, "rss_KiB_per_1000_mentions",
                                    {slope.value * 1000, slope.refused}))
            return;
        std::printf("a year's state file: %lld events, %lld cards, %lld objects, %lld "
                    "discussions, %lld channels, %.1f MiB%s\n",
                    static_cast<long long>(g_sizes.events), static_cast<long long>(g_sizes.cards),
                    static_cast<long long>(g_sizes.objects),
                    static_cast<long long>(g_sizes.discussions),
                    static_cast<long long>(g_sizes.channels), double(QFile(path).size()) / 1048576,
                    made ? qPrintable(QStringLiteral(", made in %1 s").arg(makingSeconds))
                         : ", as it was found");
        std::printf("start to the first answer: %.0f ms (the first start on the file: %.0f ms)\n",
                    starts.last(), starts.first());
        std::printf("stand-in RSS: %.1f MiB at the first answer, %.1f MiB after %d mentions of "
                    "the soak's traffic (%.0f s, faster than the soak's real time), %s KiB per "
                    "1,000 mentions\n",
                    startKiB / 1024, endKiB / 1024, g_mentions, double(driving.elapsed()) / 1000,
                    slope.taken() ? qPrintable(QString::number(slope.value * 1000, 'f', 0)) : "-");
        std::printf("a write at the year's size (a message or a memory object, and its save): "
                    "%.2f ms, the median of %d\n",
                    write.value, timedWrites);
    }
}
BENCHMARK(BM_AYearOfWork)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // Its own arguments, before Google Benchmark's.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--events=", 9) == 0)
            g_sizes.events = std::max<qint64>(0, std::atoll(argv[i] + 9));
        else if (std::strncmp(argv[i], "--cards=", 8) == 0)
            g_sizes.cards = std::max<qint64>(0, std::atoll(argv[i] + 8));
        else if (std::strncmp(argv[i], "--objects=", 10) == 0)
            g_sizes.objects = std::max<qint64>(0, std::atoll(argv[i] + 10));
        else if (std::strncmp(argv[i], "--discussions=", 14) == 0)
            g_sizes.discussions = std::max<qint64>(0, std::atoll(argv[i] + 14));
        else if (std::strncmp(argv[i], "--channels=", 11) == 0)
            g_sizes.channels = std::max<qint64>(0, std::atoll(argv[i] + 11));
        else if (std::strncmp(argv[i], "--mentions=", 11) == 0)
            g_mentions = std::max(10, std::atoi(argv[i] + 11));
        else if (std::strncmp(argv[i], "--state=", 8) == 0)
            g_state = QString::fromLocal8Bit(argv[i] + 8);
    }
    return BenchLoop::runIsolated<QCoreApplication>(argc, argv);
}
