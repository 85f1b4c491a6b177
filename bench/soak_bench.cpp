// The program over time: tallowin-local-cloud and tallowin started as scripts/run starts them
// with a demo agent (offscreen, the project's fake CLI standing in for codex, the stand-in on a
// state file), a number of demo agents on the roster, a mention posted to one of them in turn at
// a steady pace for a set time, and both programs stopped and started again in the middle, once
// every mention so far is answered: a message typed and not answered when the program quits waits
// for the person's Resume at the next start, which nobody gives here (the delivery tests cover
// that road), and so do the agent's later messages. It
// prints the replies lost, duplicated and out of order (each must be 0), the reply latency p50 /
// p95 on each side of the restart and per minute of posts, and the slopes of each program's
// resident memory, open files and threads per 1,000 posts, and at the end of each side the
// proportional set size of each pane's home beside the program's (`home_pss_kib`, the largest:
// `--agents=10` for the homes of ten agents); it fails when a count is not 0, a
// slope passes its bound, or a side of the restart had no reply to measure (each failure names
// what did not come). Each agent is mentioned at least once on each side, and each side waits for
// what it measures however slow the machine: both programs up, the agents online, every mention
// answered (each wait bounded, the whole run too with `--bound=S`, whose waits are cut to fit it).
// A short run by default (2 agents, a mention every 2 s for 60 s; scripts/bench-smoke runs 4 s of
// it, a mention a second, within its time limit); `--agents=N --interval=S --seconds=N` for a
// long one. Slopes are judged
// only over runs long enough to mean something (100 posts or more on each side of the restart), and
// memory not under the sanitizers, which hold freed memory back on purpose. The program's memory is
// judged only once its capped buffers are full, past the first 5,000 posts of a side: e.g.
// `--agents=20 --interval=0.2 --seconds=2600` (13,000 posts in 45 minutes). An agent answers about
// one mention in 2.5 s, so a pace of more than agents / 2.5 mentions a second builds a backlog that
// the latency shows.

#include "local_cloud_server.h"

#include "loop_samples.h"
#include "process_gauge.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

namespace {

int g_agents = 2;
double g_interval = 2; // seconds between mentions
double g_seconds = 60; // of posting
double g_bound = 0; // seconds the whole run may take (0: as long as its waits take)

#if defined(__SANITIZE_ADDRESS__)
constexpr bool memoryJudged = false;
#else
constexpr bool memoryJudged = true;
#endif
// The longest the restart waits for the mentions so far to be answered, and the end for the
// last ones.
constexpr int answeredWaitMs = 60'000;
// The longest the stand-in has to say where it listens, and the agents to come online.
constexpr int standInWaitMs = 20'000;
// The longest a call waits for its answer.
constexpr int callWaitMs = 10'000;
constexpr int onlineWaitMs = 180'000;
// What a run with a bound of its own keeps of it for stopping both programs and its report.
constexpr int stopReserveMs = 20'000;
// Slopes are judged past this many posts on each side of the restart.
constexpr int judgedPosts = 100;
// The program keeps buffers with caps that fill only over thousands of posts, and a restart
// empties them: the bug-report buffer's events (1,000) and the event ids it and the debug mirror
// have seen (4,000 and 6,000, two events a post), the dispatch lifecycles (4,000, one a post),
// each pane's scrollback (2,000 lines), the telemetry ring (2,000), the delivery receipts and seen
// ids. Until they are full its memory grows with every post: 16-18 MiB per 1,000 over 240-post
// sides at a post every 2 s (what the panes print while idle counts per post too), and at five a
// second 3-4 MiB per 1,000 over the first 3,000 posts and 1.2 MiB between 4,000 and 5,000. So its
// memory is judged only over the posts of a side past this many, and only when that window holds
// enough posts to read a slope through the allocator's noise.
constexpr int capsFullPosts = 5000;
constexpr int memoryWindowPosts = 1500;
// Per 1,000 posts. Past its caps the program's memory must stay flat: 1 MiB holds the allocator's
// noise, and a leak of 2 KiB a post (a dispatch text or a decoded event kept for good) passes it.
// The stand-in keeps each post and its reply in its event log for good (about 3 KiB a post in
// memory, with their payloads), and for a while the answers to writes sent with an idempotency key
// (at most 1,000) and SQLite's page cache (at most 2 MiB): its live heap grew 4.8 KiB a post over
// a 6-minute run, and its RSS 5.4-5.6 MiB per 1,000 posts over a 16-minute one. 8 MiB holds that,
// and a record of the requests (about 13.5 KB each, dozens of requests a post) passes it many
// times over. Open files and threads must stay flat: a leak of one a post is 1,000, while a
// connection open at the end of a 150-post side of the run reads as 4-7.
constexpr double programKiBBound = 1024;
constexpr double standInKiBBound = 8 * 1024;
constexpr double filesBound = 10;
constexpr double threadsBound = 10;

struct Gauge
{
    double residentKiB = 0;
    double files = 0;
    double threads = 0;
};

Gauge gauge(qint64 pid)
{
    return {ProcessGauge::residentKiB(pid), ProcessGauge::openFiles(pid),
            ProcessGauge::threads(pid)};
}

// One side of the restart: the samples of both programs against the posts of this side so far.
struct Run
{
    int posts = 0;
    QList<std::pair<double, Gauge>> program;
    QList<std::pair<double, Gauge>> standIn;
};

SampleFigures::Figure perThousand(SampleFigures::Figure slope)
{
    slope.value *= 1000;
    return slope;
}

// The slope per 1,000 posts of one measure over a run, past its warm-up (its first fifth).
SampleFigures::Figure perThousand(const QList<std::pair<double, Gauge>> &samples,
                                  double Gauge::*measure)
{
    QList<std::pair<double, double>> points;
    for (qsizetype i = samples.size() / 5; i < samples.size(); ++i)
        points.append({samples[i].first, samples[i].second.*measure});
    return perThousand(SampleFigures::slope(points, "too few samples on this side"));
}

// The slope per 1,000 posts of resident memory over the samples from `from` posts on.
SampleFigures::Figure residentPerThousandFrom(const QList<std::pair<double, Gauge>> &samples,
                                              int from)
{
    QList<std::pair<double, double>> points;
    for (const auto &[posts, sample] : samples) {
        if (posts >= from)
            points.append({posts, sample.residentKiB});
    }
    return perThousand(SampleFigures::slope(points, "too few samples past the caps"));
}

// A slope as the report prints it: "+12", or "-" where there was none to take.
QByteArray signedFigure(const SampleFigures::Figure &figure, int decimals)
{
    return figure.taken()
        ? (figure.value >= 0 ? "+" : "") + QByteArray::number(figure.value, 'f', decimals)
        : QByteArray("-");
}

class Soak
{
public:
    explicit Soak(benchmark::State &state)
        : m_state(state)
    {
        m_run.start();
        const QDir home = QDir::home();
        m_demo = home.filePath(QStringLiteral("demo"));
        QDir().mkpath(m_demo + QStringLiteral("/bin"));
        QDir().mkpath(m_demo + QStringLiteral("/home"));
        QFile::link(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_FAKE_CLI_PROGRAM)),
                    m_demo + QStringLiteral("/bin/codex"));
        writeFile(m_demo + QStringLiteral("/codex.scenario"), "turn = agent\n");
        writeFile(m_demo + QStringLiteral("/home/.profile"),
                  QStringLiteral("PATH=\"%1/bin:$PATH\"\nexport PATH\n").arg(m_demo).toUtf8());
        m_stateFile
            = home.filePath(QStringLiteral(".local/share/tallowin-local-cloud/state.sqlite"));
    }

    ~Soak() { stop(); }

    void run()
    {
        if (!start(true))
            return;
        for (int i = 2; i <= g_agents; ++i) {
            const QString id = QStringLiteral("coder%1").arg(i);
            const QJsonObject body {
                {QStringLiteral("agent_id"), id},
                {QStringLiteral("display_name"), QStringLiteral("Coder %1").arg(i)},
                {QStringLiteral("kind"), QStringLiteral("codex")}};
            if (!call("POST", workspacePath(QStringLiteral("/agents")), body)) {
                fail(QStringLiteral("the stand-in did not take an agent: %1").arg(m_lastFailure));
                return;
            }
        }
        for (int i = 1; i <= g_agents; ++i)
            m_agents << (i == 1 ? QStringLiteral("coder") : QStringLiteral("coder%1").arg(i));
        if (!bringOnline())
            return;

        QElapsedTimer clock;
        clock.start();
        // Each agent is mentioned at least once on each side of the restart.
        const int total = std::max(2 * g_agents, int(g_seconds / g_interval));
        Run runs[2];
        int &side = m_side;
        qint64 restartTook = 0;
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, [&] { readReplies(clock); });
        QTimer sampler;
        sampler.setInterval(1000);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            runs[side].program.append({double(runs[side].posts), gauge(m_program.processId())});
            runs[side].standIn.append({double(runs[side].posts), gauge(m_cloud.processId())});
        });
        poll.start();
        sampler.start();
        for (int n = 0; n < total; ++n) {
            const QString agent = m_agents[n % m_agents.size()];
            const QJsonObject body {
                {QStringLiteral("topic"), QStringLiteral("agent.message")},
                {QStringLiteral("type"), QStringLiteral("human.message")},
                {QStringLiteral("payload"),
                 QJsonObject {{QStringLiteral("text"),
                               QStringLiteral("@%1 soak %2: please reply").arg(agent).arg(n)},
                              {QStringLiteral("mentions"), QJsonArray {agent}}}}};
            const std::optional<QJsonObject> posted
                = call("POST", workspacePath(QStringLiteral("/events")), body);
            const QString id = posted ? posted->value(QStringLiteral("data"))
                                            .toObject()
                                            .value(QStringLiteral("id"))
                                            .toString()
                                      : QString();
            if (id.isEmpty()) {
                printSlowestPosts();
                fail(QStringLiteral("the stand-in did not take mention %1 %2: %3")
                         .arg(n)
                         .arg(QLatin1String(sideName()))
                         .arg(posted ? QStringLiteral("an answer with no id") : m_lastFailure));
                return;
            }
            m_postMs[side].append({m_lastCallMs, n});
            m_posted.append(
                {id, agent, double(clock.elapsed()), n / std::max(1, int(60 / g_interval))});
            m_index.insert(id, m_posted.size() - 1);
            ++runs[side].posts;
            if (n == total / 2 - 1) {
                // Both stopped and started again, as a person quits and reruns scripts/run,
                // between turns: once every mention so far is answered.
                const qint64 pausedAt = clock.elapsed();
                awaitAnswers(clock);
                poll.stop();
                sampler.stop();
                side = 1;
                m_firstAfterRestart = m_posted.size();
                m_inFlightAtRestart = m_posted.size() - m_answered;
                gaugeHomes(0);
                stop();
                if (!start(false) || !bringOnline())
                    return;
                // The pace goes on from here, not in a burst for the time the restart took.
                restartTook += clock.elapsed() - pausedAt;
                poll.start();
                sampler.start();
            }
            const qint64 due = qint64((n + 1) * g_interval * 1000) + restartTook;
            BenchLoop::spinUntil([&] { return clock.elapsed() >= due; },
                                 int(g_interval * 1000) + 1000);
        }
        awaitAnswers(clock);
        poll.stop();
        sampler.stop();
        gaugeHomes(1);
        report(runs);
    }

private:
    struct Post
    {
        QString id;
        QString agent;
        double at = 0; // ms into the run
        int minute = 0;
        int replies = 0;
        double latency = 0;
        // The side of the restart its first reply was read on.
        int answeredOn = -1;
    };

    // A wait's bound of `ms`, cut to what is left of the run's own bound: a run that must end
    // within a limit (scripts/bench-smoke's) fails with what it waited for rather than being
    // stopped at the limit with no reason.
    int waitBound(int ms) const
    {
        if (g_bound <= 0)
            return ms;
        const qint64 left = qint64(g_bound * 1000) - m_run.elapsed() - stopReserveMs;
        return int(std::clamp<qint64>(left, 0, ms));
    }

    // "before the restart" or "after the restart", for the side the run is on.
    const char *sideName() const
    {
        return m_side == 0 ? "before the restart" : "after the restart";
    }

    // Every mention so far answered, or the bound passed: however slow the machine, a side ends
    // once what it measures came (a mention an agent still works on when it ends would count as
    // lost, or carry the restart's time). What never came is reported as lost.
    void awaitAnswers(const QElapsedTimer &clock)
    {
        const int bound = waitBound(answeredWaitMs);
        m_answersWaitedMs[m_side] = bound;
        BenchLoop::spinUntil(
            [&] {
                readReplies(clock);
                return m_answered >= m_posted.size();
            },
            bound);
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    QString workspacePath(const QString &rest) const
    {
        return QStringLiteral("/api/workspaces/%1%2").arg(m_ws, rest);
    }

    // The stand-in's JSON answer to a call, or none when it failed; what failed is kept for the
    // report: the status, the error and the first bytes of the body, or that no answer came
    // within the bound, and how long the call took.
    std::optional<QJsonObject> call(const QByteArray &verb, const QString &path,
                                    const QJsonObject &body = {})
    {
        QNetworkRequest made(m_base.resolved(QUrl(path)));
        made.setRawHeader("Authorization",
                          "Bearer " + LocalCloud::LocalCloudServer::developmentToken.toUtf8());
        made.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QElapsedTimer took;
        took.start();
        QNetworkReply *reply = verb == "GET"
            ? m_network.get(made)
            : m_network.sendCustomRequest(made, verb, QJsonDocument(body).toJson());
        BenchLoop::spinUntil([&] { return reply->isFinished(); }, callWaitMs);
        m_lastCallMs = double(took.elapsed());
        const bool finished = reply->isFinished();
        const bool failed = !finished || reply->error() != QNetworkReply::NoError;
        const QByteArray bytes = finished ? reply->readAll() : QByteArray();
        if (failed) {
            const QString what = QStringLiteral("%1 %2").arg(QString::fromLatin1(verb), path);
            m_lastFailure = finished
                ? QStringLiteral("%1: HTTP %2, %3, after %4 ms: %5")
                      .arg(what)
                      .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
                      .arg(reply->errorString())
                      .arg(m_lastCallMs)
                      .arg(QString::fromUtf8(bytes.left(200)))
                : QStringLiteral("%1: no answer within %2 ms").arg(what).arg(callWaitMs);
            // A computer short of memory stalls every process at once: say so beside it.
            m_lastFailure += QStringLiteral(" (this computer: %1)").arg(memoryState());
            // While the agents come online their commands are refused until the host is up.
            if (!m_bringingOnline) {
                std::printf("call failed %s: %s\n", sideName(), qPrintable(m_lastFailure));
                std::fflush(stdout);
            }
        }
        reply->abort();
        reply->deleteLater();
        if (failed)
            return std::nullopt;
        return QJsonDocument::fromJson(bytes).object();
    }

    // The memory this computer has left, and the share of the last 10 s its processes waited
    // for memory (the kernel's pressure figure).
    static QString memoryState()
    {
        QString available = QStringLiteral("?");
        QFile meminfo(QStringLiteral("/proc/meminfo"));
        if (meminfo.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : meminfo.readAll().split('\n')) {
                if (line.startsWith("MemAvailable:"))
                    available = QString::fromLatin1(line.mid(13).simplified());
            }
        }
        QString stalled = QStringLiteral("?");
        QFile pressure(QStringLiteral("/proc/pressure/memory"));
        if (pressure.open(QIODevice::ReadOnly)) {
            const QByteArray some = pressure.readLine().simplified();
            if (some.startsWith("some "))
                stalled = QString::fromLatin1(some.split(' ').value(1));
        }
        return QStringLiteral("memory available %1, waited for memory %2").arg(available, stalled);
    }

    // The slowest posts of a mention on each side so far, the slowest first.
    void printSlowestPosts() const
    {
        for (int side = 0; side < 2; ++side) {
            QList<std::pair<double, int>> took = m_postMs[side];
            std::sort(took.begin(), took.end(), std::greater<>());
            std::printf("slowest posts %s:",
                        side == 0 ? "before the restart" : "after the restart");
            for (qsizetype i = 0; i < std::min<qsizetype>(took.size(), 8); ++i)
                std::printf(" %.0f ms (post %d)", took[i].first, took[i].second);
            std::printf("\n");
        }
    }

    // The stand-in on its state file (afresh the first time), then the program over it, as
    // scripts/run starts them.
    bool start(bool fresh)
    {
        QStringList arguments {QStringLiteral("--state-file"), m_stateFile,
                               QStringLiteral("--demo-agent"), QStringLiteral("codex")};
        if (fresh)
            arguments << QStringLiteral("--fresh");
        m_cloud.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_cloud.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM)),
                      arguments);
        const int standInBound = waitBound(standInWaitMs);
        if (!BenchLoop::spinUntil(
                [&] { return m_cloud.canReadLine() || m_cloud.state() == QProcess::NotRunning; },
                standInBound)
            || !m_cloud.canReadLine()) {
            fail(QStringLiteral("the stand-in did not start %1 within %2 s")
                     .arg(QLatin1String(sideName()))
                     .arg(standInBound / 1000));
            return false;
        }
        m_base = QUrl(QString::fromUtf8(m_cloud.readLine()).trimmed());
        if (fresh) {
            const std::optional<QJsonObject> listed
                = call("GET", QStringLiteral("/api/workspaces"));
            m_ws = listed ? listed->value(QStringLiteral("data"))
                                .toArray()
                                .first()[QStringLiteral("id")]
                                .toString()
                          : QString();
            if (m_ws.isEmpty()) {
                fail(QStringLiteral("no workspace: %1").arg(m_lastFailure));
                return false;
            }
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_demo + QStringLiteral("/home"));
        environment.insert(QStringLiteral("FAKE_CLI_HOME"), m_demo);
        environment.insert(QStringLiteral("PATH"),
                           m_demo + QStringLiteral("/bin:")
                               + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TallowinAPIBaseURL"), m_base.toString());
        environment.remove(QStringLiteral("TallowinClerkPublishableKey"));
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.setStandardOutputFile(QProcess::nullDevice());
        m_program.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_PROGRAM)), {});
        if (!m_program.waitForStarted(10'000)) {
            m_state.SkipWithError("the program did not start");
            return false;
        }
        return true;
    }

    void stop()
    {
        for (QProcess *process : {&m_program, &m_cloud}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(20'000)) {
                process->kill();
                process->waitForFinished(5'000);
            }
        }
    }

    // Each agent started on this computer through the stand-in, as scripts/smoke does, and
    // online.
    bool bringOnline()
    {
        const int bound = waitBound(onlineWaitMs);
        m_bringingOnline = true;
        const bool online = BenchLoop::spinUntil(
            [&] {
                if (m_program.state() == QProcess::NotRunning)
                    return true;
                for (const QString &agent : m_agents)
                    call("POST",
                         workspacePath(QStringLiteral("/agents/%1/presence-command").arg(agent)),
                         {{QStringLiteral("action"), QStringLiteral("online")}});
                const std::optional<QJsonObject> listed
                    = call("GET", workspacePath(QStringLiteral("/agents")));
                int up = 0;
                for (const QJsonValue &row :
                     listed ? listed->value(QStringLiteral("data")).toArray() : QJsonArray()) {
                    if (m_agents.contains(row[QStringLiteral("agent_id")].toString())
                        && row[QStringLiteral("effective_status")].toString()
                            == QStringLiteral("online"))
                        ++up;
                }
                if (up == m_agents.size())
                    return true;
                BenchLoop::spinUntil([] { return false; }, 1000);
                return false;
            },
            bound);
        m_bringingOnline = false;
        if (!online || m_program.state() == QProcess::NotRunning) {
            fail(m_program.state() == QProcess::NotRunning
                     ? QStringLiteral("the program ended %1 before its agents came online")
                           .arg(QLatin1String(sideName()))
                     : QStringLiteral("the demo agents did not come online %1 within %2 s")
                           .arg(QLatin1String(sideName()))
                           .arg(bound / 1000));
            return false;
        }
        return true;
    }

    // The agents' replies since the last read: each in the thread of the post it answers. A
    // call waits in the event loop, where the poll's timer reads too: one read at a time, and a
    // reply counted once by its id, or a page read twice would count its replies as duplicated.
    void readReplies(const QElapsedTimer &clock)
    {
        if (m_reading)
            return;
        m_reading = true;
        const std::optional<QJsonObject> page = call(
            "GET", workspacePath(QStringLiteral("/events?after=%1&limit=200").arg(m_cursor)));
        m_reading = false;
        if (!page)
            return;
        const QJsonObject data = page->value(QStringLiteral("data")).toObject();
        m_cursor = std::max(m_cursor, data.value(QStringLiteral("next_cursor")).toInteger());
        for (const QJsonValue &event : data.value(QStringLiteral("events")).toArray()) {
            const auto found = m_index.constFind(event[QStringLiteral("parent_id")].toString());
            if (found == m_index.cend())
                continue;
            Post &post = m_posted[*found];
            if (event[QStringLiteral("source")].toString() != post.agent)
                continue;
            const QString reply = event[QStringLiteral("id")].toString();
            if (m_replies.contains(reply))
                continue;
            m_replies.insert(reply);
            if (++post.replies > 1) {
                std::printf("duplicated: mention %lld to %s (%s) answered again by %s\n",
                            static_cast<long long>(*found), qPrintable(post.agent),
                            *found < m_firstAfterRestart ? "before the restart"
                                                         : "after the restart",
                            qPrintable(reply));
                continue;
            }
            post.latency = double(clock.elapsed()) - post.at;
            post.answeredOn = m_side;
            ++m_answered;
            // An agent answers its mentions in the order they came.
            if (m_lastAnswered.value(post.agent, -1) > *found)
                ++m_outOfOrder;
            m_lastAnswered[post.agent] = std::max(m_lastAnswered.value(post.agent, -1), *found);
        }
    }

    void fail(const QString &why) { m_state.SkipWithError(why.toUtf8().constData()); }

    // The proportional set sizes of the panes' homes and of the program at the end of a side.
    void gaugeHomes(int side)
    {
        m_homesKiB[side].clear();
        for (const qint64 home : ProcessGauge::paneHomes(m_program.processId()))
            m_homesKiB[side].append(ProcessGauge::proportionalKiB(home));
        m_programKiB[side] = ProcessGauge::proportionalKiB(m_program.processId());
    }

    // Each side's homes: how many, the largest, all of them and the program beside them.
    void reportHomes()
    {
        QList<double> every;
        for (int side = 0; side < 2; ++side) {
            const SampleFigures::Sample homes(m_homesKiB[side], "no pane's home was running");
            double all = 0;
            for (const double kib : m_homesKiB[side])
                all += kib;
            every += m_homesKiB[side];
            std::printf("pane homes %s: %zu, PSS the largest %.0f KiB, all %.0f KiB; the program "
                        "%.0f KiB\n",
                        side == 0 ? "before the restart" : "after the restart", homes.size(),
                        homes.most().valueOr(0), all, m_programKiB[side]);
        }
        BenchFigures::count(m_state, "home_pss_kib",
                            SampleFigures::Sample(every, "no pane's home was running").most());
    }

    // "<what>: N replies, latency p50 .. ms, p95 .. ms", or what the empty sample means.
    static void printLatencies(const char *what, const SampleFigures::Sample &sample)
    {
        const SampleFigures::Figure p50 = sample.percentile(0.5);
        const SampleFigures::Figure p95 = sample.percentile(0.95);
        if (p50.taken())
            std::printf("%s: %zu replies, latency p50 %.0f ms, p95 %.0f ms\n", what, sample.size(),
                        p50.value, p95.value);
        else
            std::printf("%s: %s\n", what, p50.refused.c_str());
    }

    void report(const Run (&runs)[2])
    {
        int lost = 0;
        int duplicated = 0;
        std::map<int, QList<double>> latencies;
        for (const Post &post : m_posted) {
            if (post.replies == 0) {
                ++lost;
                std::printf("lost: mention %lld to %s, %s\n",
                            static_cast<long long>(&post - m_posted.data()), qPrintable(post.agent),
                            &post - m_posted.data() < m_firstAfterRestart ? "before the restart"
                                                                          : "after the restart");
            } else
                latencies[post.minute].append(post.latency);
            if (post.replies > 1)
                duplicated += post.replies - 1;
        }
        std::printf("soak: %d agents, %lld posts, a mention every %.1f s; both restarted after %d "
                    "posts\n",
                    g_agents, static_cast<long long>(m_posted.size()), g_interval, runs[0].posts);
        std::printf("unanswered when both stopped: %lld\n",
                    static_cast<long long>(m_inFlightAtRestart));
        std::printf("replies lost %d, duplicated %d, out of order %d\n", lost, duplicated,
                    m_outOfOrder);
        // Each side's own mentions, answered on it: those posted before the restart and
        // answered after it carry the restart's time, and count for neither.
        QList<double> sides[2];
        int acrossTheRestart = 0;
        for (const Post &post : m_posted) {
            const int postedOn = &post - m_posted.data() < m_firstAfterRestart ? 0 : 1;
            if (post.replies > 0 && post.answeredOn == postedOn)
                sides[postedOn].append(post.latency);
            else if (post.replies > 0)
                ++acrossTheRestart;
        }
        std::printf("answered across the restart (counted on neither side): %d\n",
                    acrossTheRestart);
        const SampleFigures::Sample measured[2] {
            {sides[0],
             QStringLiteral("no reply came before the restart within %1 s: the soak "
                            "measured nothing")
                 .arg(m_answersWaitedMs[0] / 1000)
                 .toStdString()},
            {sides[1],
             QStringLiteral("no reply came after the restart within %1 s: the soak "
                            "measured nothing")
                 .arg(m_answersWaitedMs[1] / 1000)
                 .toStdString()}};
        std::string refused;
        for (int side = 0; side < 2; ++side) {
            printLatencies(side == 0 ? "before the restart" : "after the restart", measured[side]);
            if (refused.empty())
                refused = measured[side].percentile(0.5).refused;
        }
        for (const auto &[minute, samples] : latencies)
            printLatencies(QStringLiteral("minute %1").arg(minute + 1).toUtf8().constData(),
                           SampleFigures::Sample(samples, "no reply in this minute"));
        const bool slopesJudged = runs[0].posts >= judgedPosts && runs[1].posts >= judgedPosts;
        const bool capsFull = runs[0].posts >= capsFullPosts + memoryWindowPosts
            && runs[1].posts >= capsFullPosts + memoryWindowPosts;
        bool passed = true;
        const auto line = [&](const char *who, const QList<std::pair<double, Gauge>> &samples,
                              const char *side) {
            const SampleFigures::Figure kib = perThousand(samples, &Gauge::residentKiB);
            const SampleFigures::Figure files = perThousand(samples, &Gauge::files);
            const SampleFigures::Figure threads = perThousand(samples, &Gauge::threads);
            const Gauge &last = samples.isEmpty() ? Gauge {} : samples.last().second;
            const bool program = std::strcmp(who, "program") == 0;
            if (program)
                std::printf("%s %s: per 1,000 posts RSS %s KiB (its caps filling, not judged)", who,
                            side, signedFigure(kib, 0).constData());
            else
                std::printf("%s %s: per 1,000 posts RSS %s KiB (bound %.0f)", who, side,
                            signedFigure(kib, 0).constData(), standInKiBBound);
            std::printf(", open files %s (bound %.0f), threads %s (bound %.0f); at the end "
                        "%.1f MiB, %.0f files, %.0f threads\n",
                        signedFigure(files, 1).constData(), filesBound,
                        signedFigure(threads, 1).constData(), threadsBound, last.residentKiB / 1024,
                        last.files, last.threads);
            if (!slopesJudged)
                return;
            // A judged slope that could not be taken fails the run as a slope past its bound.
            for (const SampleFigures::Figure *slope : {&kib, &files, &threads}) {
                if (!slope->taken() && refused.empty())
                    refused = std::string(who) + " " + side + ": " + slope->refused;
            }
            if ((memoryJudged && !program && kib.valueOr(0) > standInKiBBound)
                || files.valueOr(0) > filesBound || threads.valueOr(0) > threadsBound)
                passed = false;
        };
        for (int side = 0; side < 2; ++side) {
            const char *name = side == 0 ? "before the restart" : "after the restart";
            line("program", runs[side].program, name);
            line("stand-in", runs[side].standIn, name);
        }
        // The program's memory once its caps are full: what a leak keeps shows here alone.
        for (int side = 0; side < 2; ++side) {
            const char *name = side == 0 ? "before the restart" : "after the restart";
            std::printf("program %s, RSS by posts:", name);
            int next = 0;
            for (const auto &[posts, sample] : runs[side].program) {
                if (posts >= next) {
                    std::printf(" %d: %.1f MiB", int(posts), sample.residentKiB / 1024);
                    next = (int(posts) / 1000 + 1) * 1000;
                }
            }
            std::printf("\n");
            if (runs[side].posts < capsFullPosts + memoryWindowPosts)
                continue;
            const SampleFigures::Figure kib
                = residentPerThousandFrom(runs[side].program, capsFullPosts);
            std::printf("program %s, past %d posts (caps full): per 1,000 posts RSS %s KiB "
                        "(bound %.0f)\n",
                        name, capsFullPosts, signedFigure(kib, 0).constData(), programKiBBound);
            if (memoryJudged && !kib.taken() && refused.empty())
                refused = std::string("program ") + name + ": " + kib.refused;
            // The stand-in's over the same posts, beside it: its slope above is the whole side's.
            std::printf("stand-in %s, past %d posts: per 1,000 posts RSS %s KiB\n", name,
                        capsFullPosts,
                        signedFigure(residentPerThousandFrom(runs[side].standIn, capsFullPosts), 0)
                            .constData());
            if (memoryJudged && kib.valueOr(0) > programKiBBound)
                passed = false;
        }
        if (!slopesJudged)
            std::printf("slopes not judged: under %d posts on a side of the restart\n",
                        judgedPosts);
        else if (!memoryJudged)
            std::printf("memory slopes not judged under the sanitizers\n");
        if (!capsFull)
            std::printf("the program's memory not judged: its caps fill over the first %d posts "
                        "of a side, and a side needs %d posts\n",
                        capsFullPosts, capsFullPosts + memoryWindowPosts);
        reportHomes();
        printSlowestPosts();
        m_state.counters["lost"] = lost;
        m_state.counters["duplicated"] = duplicated;
        m_state.counters["out_of_order"] = m_outOfOrder;
        if (!refused.empty())
            m_state.SkipWithError(refused.c_str());
        else if (lost || duplicated || m_outOfOrder)
            m_state.SkipWithError("a reply was lost, duplicated or out of order");
        else if (!passed)
            m_state.SkipWithError("a slope passed its bound");
    }

    benchmark::State &m_state;
    QString m_demo;
    QString m_stateFile;
    QProcess m_cloud;
    QProcess m_program;
    QUrl m_base;
    QString m_ws;
    QNetworkAccessManager m_network;
    QStringList m_agents;
    QList<Post> m_posted;
    QHash<QString, qsizetype> m_index;
    QHash<QString, qsizetype> m_lastAnswered;
    QSet<QString> m_replies; // ids of the replies counted
    bool m_reading = false;
    bool m_bringingOnline = false;
    qint64 m_cursor = 0;
    qsizetype m_answered = 0;
    int m_outOfOrder = 0;
    qsizetype m_inFlightAtRestart = 0;
    int m_side = 0; // of the restart: 0 before it, 1 after
    int m_answersWaitedMs[2] {};
    QString m_lastFailure; // what the last failed call met
    double m_lastCallMs = 0;
    QList<std::pair<double, int>> m_postMs[2]; // each side's mentions: how long, which
    QList<double> m_homesKiB[2];
    double m_programKiB[2] {};
    QElapsedTimer m_run;
    qsizetype m_firstAfterRestart = std::numeric_limits<qsizetype>::max();
};

void BM_Soak(benchmark::State &state)
{
    for (auto _ : state) {
        Soak soak(state);
        soak.run();
    }
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // Its own arguments, before Google Benchmark's.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            g_seconds = std::max(4.0, std::atof(argv[i] + 10));
        else if (std::strncmp(argv[i], "--interval=", 11) == 0)
            g_interval = std::max(0.1, std::atof(argv[i] + 11));
        else if (std::strncmp(argv[i], "--agents=", 9) == 0)
            g_agents = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--bound=", 8) == 0)
            g_bound = std::max(0.0, std::atof(argv[i] + 8));
    }
    return BenchLoop::runIsolated<QCoreApplication>(argc, argv);
}
