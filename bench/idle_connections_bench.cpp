// The stand-in while another account of this computer holds connections that send nothing:
// tallowin-local-cloud as scripts/run starts it, under Debian's default limit of 1,024
// descriptors, while a process of another account (nobody, run by the bench when it runs as root;
// otherwise the bench's own account stands in for it) holds N idle connections. The person's
// requests, each on a connection of its own as a program's or a script's first request is, are
// timed, and the stand-in's processor time over two seconds of the hold is read. Cases of 0 and
// N connections side by side. It fails when a request is not answered within 100 ms or the
// stand-in takes over 5 % of a core. `--program=PATH` measures another build of the stand-in
// (as before a change), `--connections=N` another hold (10,000 by default).

#include "local_cloud_server.h"

#include "loop_samples.h"
#include "sample_figures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString g_program;
int g_connections = 10'000;
constexpr int requests = 50;
constexpr double boundMs = 100;
constexpr double idleShare = 0.05;
constexpr uint otherAccount = 65534;

qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// A process that holds `count` connections to `port` that send nothing, as another account
// when the bench may run one; it says how many it opened, and holds them until it is let go.
class Holder
{
public:
    Holder(quint16 port, int count)
    {
        int up[2];
        int down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            hold(port, count, up[1], down[0]);
        }
        ::close(up[1]);
        ::close(down[0]);
        m_release = down[1];
        char line[32] = {};
        const ssize_t got = ::read(up[0], line, sizeof line - 1);
        ::close(up[0]);
        m_open = got > 0 ? std::atoi(line) : 0;
    }
    ~Holder()
    {
        if (m_release >= 0)
            ::close(m_release);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    int open() const { return m_open; }
    static bool asAnotherAccount() { return ::geteuid() == 0; }

private:
    // In the child: no Qt, only the system's calls.
    [[noreturn]] static void hold(quint16 port, int count, int up, int down)
    {
        rlimit enough {rlim_t(count) + 64, rlim_t(count) + 64};
        ::setrlimit(RLIMIT_NOFILE, &enough);
        if (asAnotherAccount()) {
            ::setgroups(0, nullptr);
            if (::setgid(otherAccount) != 0 || ::setuid(otherAccount) != 0)
                ::_exit(1);
        }
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int opened = 0;
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd < 0)
                break;
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                || errno == EINPROGRESS)
                ++opened;
        }
        // Time for the handshakes the listener's queue takes.
        ::usleep(1'000'000);
        char line[32];
        const int length = std::snprintf(line, sizeof line, "%d\n", opened);
        [[maybe_unused]] const ssize_t wrote = ::write(up, line, size_t(length));
        char end;
        [[maybe_unused]] const ssize_t read = ::read(down, &end, 1);
        ::_exit(0);
    }

    pid_t m_pid = -1;
    int m_release = -1;
    int m_open = 0;
};

// One request on a connection of its own, as a script or a program's first request sends it:
// the time to its whole answer, or none past `bound`.
std::optional<double> timedRequest(const QUrl &base, int bound)
{
    QTcpSocket socket;
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    socket.connectToHost(QHostAddress::LocalHost, quint16(base.port()));
    socket.write("GET /api/workspaces HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
                 + LocalCloud::LocalCloudServer::developmentToken.toUtf8()
                 + "\r\nConnection: close\r\n\r\n");
    const bool answered = BenchLoop::spinUntil(
        [&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState
                || (received.contains("\r\n\r\n") && received.endsWith("}"));
        },
        bound);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!answered || !received.startsWith("HTTP/1.1 200"))
        return std::nullopt;
    return ms;
}

// state.range(0): the idle connections held.
void BM_PersonServedThroughIdleConnections(benchmark::State &state)
{
    const int held = int(state.range(0));
    const QString program = g_program.isEmpty()
        ? TestSupport::buildTreePath(QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM))
        : g_program;
    QProcess cloud;
    cloud.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    cloud.setChildProcessModifier([] {
        const rlimit debianDefault {1024, 1024};
        ::setrlimit(RLIMIT_NOFILE, &debianDefault);
    });
    cloud.start(program, {});
    if (!BenchLoop::spinUntil(
            [&] { return cloud.canReadLine() || cloud.state() == QProcess::NotRunning; })) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const QUrl base(QString::fromUtf8(cloud.readLine()).trimmed());
    const qint64 pid = cloud.processId();
    for (auto _ : state) {
        std::unique_ptr<Holder> holder;
        if (held > 0)
            holder = std::make_unique<Holder>(quint16(base.port()), held);
        BenchLoop::spinUntil([] { return false; }, 500);

        const qint64 before = cpuTicks(pid);
        QElapsedTimer wall;
        wall.start();
        BenchLoop::spinUntil([] { return false; }, 2000);
        const double share = double(cpuTicks(pid) - before) / double(::sysconf(_SC_CLK_TCK))
            / (double(wall.elapsed()) / 1000);

        QList<double> times;
        int unanswered = 0;
        for (int i = 0; i < requests; ++i) {
            if (const std::optional<double> ms = timedRequest(base, 2000)) {
                times.append(*ms);
            } else if (++unanswered == 3) {
                // Shut out: the rest would wait as long.
                unanswered = requests - int(times.size());
                break;
            }
        }
        // A person shut out answers none: their figures are then blank, and the run fails below.
        const SampleFigures::Sample answered(times, "no request of the person's was answered");
        const double median = answered.median().valueOr(0);
        const double slowest = answered.most().valueOr(0);
        state.counters["held"] = holder ? holder->open() : 0;
        state.counters["p50_ms"] = median;
        state.counters["max_ms"] = slowest;
        state.counters["unanswered"] = unanswered;
        state.counters["cpu_pct"] = share * 100;
        std::printf("%d idle connections (%s): %d of %d requests answered, p50 %.2f ms, max %.2f "
                    "ms; the stand-in took %.1f %% of a core while they were held\n",
                    holder ? holder->open() : 0,
                    Holder::asAnotherAccount() ? "another account" : "this account",
                    requests - unanswered, requests, median, slowest, share * 100);
        holder.reset();
        if (unanswered > 0 || slowest > boundMs)
            state.SkipWithError("a request of the person's was not answered within 100 ms");
        else if (share > idleShare)
            state.SkipWithError("the stand-in is busy with connections that send nothing");
    }
    cloud.terminate();
    cloud.waitForFinished(10'000);
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--program=", 10) == 0)
            g_program = QString::fromLocal8Bit(argv[i] + 10);
        else if (std::strncmp(argv[i], "--connections=", 14) == 0)
            g_connections = std::max(1, std::atoi(argv[i] + 14));
    }
    benchmark::RegisterBenchmark("BM_PersonServedThroughIdleConnections",
                                 BM_PersonServedThroughIdleConnections)
        ->ArgName("held")
        ->Arg(0)
        ->Arg(g_connections)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    return BenchLoop::runIsolated<QCoreApplication>(argc, argv);
}
