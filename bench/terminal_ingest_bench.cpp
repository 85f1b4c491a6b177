// How fast a pane takes in output, side by side with tmux, a plain forkpty reader and a raw
// pseudo-terminal reader, on four outputs this program generates (base64 text, a coloured
// `ls -lR`, full-screen redraws, a coloured build log), each printed by `cat` into a 200x50
// terminal: a bare pane (the session alone) and a live agent pane (the session with its
// runtime). The plain reader is what a C program does: forkpty, then blocking reads until the
// terminal ends, on one thread; the raw reader is the pane's own PtyProcess with nothing taking
// its output. Every case runs TALLOWIN_BENCH_RUNS rounds (default 15), each of which runs the
// five readers back to back; the table printed at the end gives, per reader, the median in MB/s,
// the spread of the runs (slowest to fastest, and that range against the median) and, at the
// medians, the ratio to tmux and to the raw reader, then the same ratios taken within each round,
// then the CPU seconds per 100 MiB of the owning (GUI) thread and of the reader thread, the reads
// of the terminal per MiB and the chunks handed to the owning thread per MiB.
// The targets, judged within each round (the machine is shared: run it pinned, e.g. under
// `taskset -c 8-11`, which tmux's server and cat inherit): the live pane's whole process at
// most 0.4x the CPU of tmux's server on every output and its GUI thread at most 0.25x, its
// reader thread at most 1.1x the CPU of the plain reader (the median of nine rounds or more
// decides each), and, as a coarse floor, the live pane's rate at least 0.8x the raw reader's
// (the median of 15 rounds or more).
// Then: each output fed to a surface alone (no terminal, no thread: the pane's own share, far
// steadier than the runs through a terminal), CPU of 10 panes with no view whose runtimes tick
// (at their prompt, or working with a spinner), and the memory of a pane whose scrollback is
// full of long coloured lines. Size of each output: TALLOWIN_BENCH_MB (default 100);
// TALLOWIN_BENCH_READERS picks readers of the rounds (to profile one alone), and
// TALLOWIN_BENCH_OUTPUTS and TALLOWIN_BENCH_RECORD let bench/ingest-side-by-side set two builds
// side by side round by round.

#include "agents/terminal/pty_process.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "counted_figures.h"
#include "tallowin_kit/clock.h"
#include "terminal_streams.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr QSize grid {200, 50};

enum class Output { Base64, Listing, Tui, Log };
enum class Reader { Tmux, PlainReader, RawPty, BarePane, LivePane };

const char *outputName(Output output)
{
    switch (output) {
    case Output::Base64:
        return "base64 text";
    case Output::Listing:
        return "ls --color -lR";
    case Output::Tui:
        return "full-screen redraws";
    case Output::Log:
        return "coloured log";
    }
    return "";
}

QTemporaryDir &workDir()
{
    // In memory where the machine has it, so no reader waits on the disk.
    static QTemporaryDir dir(QDir("/dev/shm").exists()
                                 ? QStringLiteral("/dev/shm/tallowin-ingest-XXXXXX")
                                 : QDir::tempPath() + "/tallowin-ingest-XXXXXX");
    return dir;
}

// Where the outputs are written: TALLOWIN_BENCH_OUTPUTS names a folder that keeps them between
// runs of the bench (runs side by side then read the same files and skip making them).
QString outputsDir()
{
    const QString kept = qEnvironmentVariable("TALLOWIN_BENCH_OUTPUTS");
    if (kept.isEmpty())
        return workDir().path();
    QDir().mkpath(kept);
    return kept;
}

int runsPerCase()
{
    const int runs = qEnvironmentVariableIntValue("TALLOWIN_BENCH_RUNS");
    return runs > 0 ? runs : 15;
}

qint64 outputBytes()
{
    const int mb = qEnvironmentVariableIntValue("TALLOWIN_BENCH_MB");
    return (mb > 0 ? mb : 100) * 1024LL * 1024LL;
}

QString outputFile(Output output)
{
    const QString path = outputsDir() + "/output-" + QString::number(int(output)) + "-"
        + QString::number(outputBytes()) + ".txt";
    if (QFile::exists(path))
        return path;
    // Made under another name and renamed when whole, so a kept folder never holds half a file.
    QFile file(path + ".part");
    file.open(QIODevice::WriteOnly);
    const qint64 total = outputBytes();
    // Generated in blocks so a large size needs little memory.
    constexpr qint64 block = 4 * 1024 * 1024;
    for (qint64 written = 0; written < total;) {
        QByteArray bytes;
        switch (output) {
        case Output::Base64:
            bytes = TerminalStreams::base64Text(block, 1 + written);
            break;
        case Output::Listing:
            bytes = TerminalStreams::colouredListing(block, 1 + written);
            break;
        case Output::Tui:
            bytes = TerminalStreams::tuiRedraws(block, grid.height(), grid.width(), 1 + written);
            break;
        case Output::Log:
            bytes = TerminalStreams::colouredLog(block);
            break;
        }
        file.write(bytes);
        written += bytes.size();
    }
    file.close();
    QFile::rename(path + ".part", path);
    return path;
}

PtyLaunch catLaunch(const QString &path)
{
    return {"/bin/cat",       {path},       QProcessEnvironment::systemEnvironment().toStringList(),
            workDir().path(), grid.width(), grid.height()};
}

double secondsOf(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// CPU time of the calling thread: the owning (GUI) thread's share of a run.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The owning thread's CPU seconds of the last run.
double &ownerCpu()
{
    static double seconds = 0;
    return seconds;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU seconds of the last run's other threads of this process: the pane's reader.
double &readerCpu()
{
    static double seconds = 0;
    return seconds;
}

// The reads of the terminal of the last run.
qint64 &terminalReads()
{
    static qint64 reads = 0;
    return reads;
}

// The chunks the last run handed the owning thread (each a turn of its event loop or part of
// one).
qint64 &handOvers()
{
    static qint64 chunks = 0;
    return chunks;
}

// The CPU seconds of the last tmux run's server.
double &tmuxCpu()
{
    static double seconds = 0;
    return seconds;
}

// A reader as a plain C program writes one: forkpty, then blocking reads of 64 KiB until the
// terminal ends, on one thread. What it costs is that thread's CPU while it reads.
double runPlainReader(const QString &path)
{
    winsize size {};
    size.ws_col = static_cast<unsigned short>(grid.width());
    size.ws_row = static_cast<unsigned short>(grid.height());
    const QByteArray file = path.toLocal8Bit();
    QElapsedTimer timer;
    timer.start();
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execl("/bin/cat", "cat", file.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    const double cpuBefore = threadCpuSeconds();
    std::vector<char> buffer(64 * 1024);
    qint64 reads = 0;
    qint64 received = 0;
    while (true) {
        const ssize_t n = ::read(master, buffer.data(), buffer.size());
        ++reads;
        if (n > 0) {
            received += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EIO once the child and its terminal are gone
    }
    // It has no owning thread: its one thread is the reader.
    readerCpu() = threadCpuSeconds() - cpuBefore;
    ownerCpu() = 0;
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    terminalReads() = reads;
    handOvers() = 0;
    benchmark::DoNotOptimize(received);
    return secondsOf(timer);
}

double runRawPty(const QString &path)
{
    DescriptorWatch watch;
    PtyProcess process {watch};
    qint64 received = 0;
    QEventLoop loop;
    qint64 chunks = 0;
    QObject::connect(&process, &PtyProcess::dataReceived, [&](const QByteArray &chunk) {
        received += chunk.size();
        ++chunks;
    });
    QObject::connect(&process, &PtyProcess::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = threadCpuSeconds();
    const double processBefore = processCpuSeconds();
    process.start(catLaunch(path));
    loop.exec();
    ownerCpu() = threadCpuSeconds() - cpuBefore;
    readerCpu() = processCpuSeconds() - processBefore - ownerCpu();
    terminalReads() = process.terminalReads();
    handOvers() = chunks;
    benchmark::DoNotOptimize(received);
    return secondsOf(timer);
}

double runPane(const QString &path, bool live)
{
    TallowinKit::SystemClock clock;
    DescriptorWatch watch;
    TerminalSession session(grid, watch);
    std::unique_ptr<TerminalRuntime> runtime;
    if (live) {
        runtime = std::make_unique<TerminalRuntime>(
            "pane_bench", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), std::nullopt,
            TerminalCliBehaviour::forProfile(
                *TerminalProfiles::fromRawValue(QStringLiteral("claude"))),
            TerminalRuntimeServices::quiet(clock, clock));
        runtime->attach(&session);
    }
    QEventLoop loop;
    QObject::connect(&session, &TerminalSession::processEnded, &loop, &QEventLoop::quit);
    qint64 chunks = 0;
    QObject::connect(&session, &TerminalSession::outputReceived, [&chunks] { ++chunks; });
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = threadCpuSeconds();
    const double processBefore = processCpuSeconds();
    session.start(catLaunch(path));
    loop.exec();
    ownerCpu() = threadCpuSeconds() - cpuBefore;
    readerCpu() = processCpuSeconds() - processBefore - ownerCpu();
    terminalReads() = session.terminalReads();
    handOvers() = chunks;
    return secondsOf(timer);
}

QByteArray tmuxSocket()
{
    return "tallowin-bench-" + QByteArray::number(QCoreApplication::applicationPid());
}

double runTmux(const QString &path)
{
    const QByteArray socket = tmuxSocket();
    // A session that outlives each run keeps the server up between them.
    static const bool serverUp
        = std::system(("tmux -L " + socket + " -f /dev/null new-session -d -s keep 'sleep 100000'")
                          .constData())
        == 0;
    if (!serverUp)
        return -1;
    // The server is one thread: its CPU time in nanoseconds is the first field of schedstat.
    static const QString schedstat = [&] {
        QProcess display;
        display.start(
            "tmux",
            {"-L", QString::fromLatin1(socket), "display-message", "-p", "-t", "keep", "#{pid}"});
        display.waitForFinished();
        return "/proc/" + QString::fromLatin1(display.readAllStandardOutput().trimmed())
            + "/schedstat";
    }();
    const auto serverCpu = [] {
        QFile file(schedstat);
        if (!file.open(QIODevice::ReadOnly))
            return -1.0;
        return file.readAll().split(' ').value(0).toDouble() / 1e9;
    };
    const double cpuBefore = serverCpu();
    const QByteArray command = "tmux -L " + socket + " new-session -d -x "
        + QByteArray::number(grid.width()) + " -y " + QByteArray::number(grid.height()) + " 'cat "
        + path.toUtf8() + "; tmux -L " + socket + " wait-for -S done' && tmux -L " + socket
        + " wait-for done";
    QElapsedTimer timer;
    timer.start();
    if (std::system(command.constData()) != 0)
        return -1;
    const double seconds = secondsOf(timer);
    tmuxCpu() = cpuBefore < 0 ? -1 : serverCpu() - cpuBefore;
    return seconds;
}

// The owning thread's CPU seconds per 100 MiB, per run.
std::map<std::pair<Output, Reader>, std::vector<double>> &ownerShares()
{
    static std::map<std::pair<Output, Reader>, std::vector<double>> all;
    return all;
}

// The reader thread's, likewise.
std::map<std::pair<Output, Reader>, std::vector<double>> &readerShares()
{
    static std::map<std::pair<Output, Reader>, std::vector<double>> all;
    return all;
}

// The reads of the terminal per MiB, per run.
std::map<std::pair<Output, Reader>, std::vector<double>> &readsPerMiB()
{
    static std::map<std::pair<Output, Reader>, std::vector<double>> all;
    return all;
}

// The chunks handed to the owning thread per MiB, per run.
std::map<std::pair<Output, Reader>, std::vector<double>> &handOversPerMiB()
{
    static std::map<std::pair<Output, Reader>, std::vector<double>> all;
    return all;
}

// One round's CPU seconds of each reader: the whole process (tmux: its server), the GUI thread
// and the reading thread.
struct RoundCpu
{
    std::map<Reader, double> process;
    std::map<Reader, double> owner;
    std::map<Reader, double> reader;
};
std::map<Output, std::vector<RoundCpu>> &roundCpu()
{
    static std::map<Output, std::vector<RoundCpu>> all;
    return all;
}

// Per round and output, each reader's rate; a reader that did not run leaves nothing.
std::map<Output, std::vector<std::map<Reader, double>>> &rounds()
{
    static std::map<Output, std::vector<std::map<Reader, double>>> all;
    return all;
}

// One reader's rates over the rounds of one output.
std::vector<double> ratesOf(Output output, Reader reader)
{
    std::vector<double> rates;
    for (const std::map<Reader, double> &round : rounds()[output]) {
        if (const auto rate = round.find(reader); rate != round.end())
            rates.push_back(rate->second);
    }
    return rates;
}

const char *readerKey(Reader reader)
{
    switch (reader) {
    case Reader::Tmux:
        return "tmux";
    case Reader::PlainReader:
        return "plain";
    case Reader::RawPty:
        return "raw";
    case Reader::BarePane:
        return "bare";
    case Reader::LivePane:
        return "live";
    }
    return "";
}

const char *outputKey(Output output)
{
    switch (output) {
    case Output::Base64:
        return "base64";
    case Output::Listing:
        return "listing";
    case Output::Tui:
        return "tui";
    case Output::Log:
        return "log";
    }
    return "";
}

// With TALLOWIN_BENCH_RECORD naming a file, each run adds a line to it: output, reader, seconds,
// the CPU seconds of the whole process (tmux: its server), of the owning thread and of the
// reader thread, and the output's size. bench/ingest-side-by-side reads it to set two builds
// side by side, round by round.
void recordRun(Output output, Reader reader, double seconds, const RoundCpu &cpu, qint64 size)
{
    const QString path = qEnvironmentVariable("TALLOWIN_BENCH_RECORD");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return;
    const auto value = [](const std::map<Reader, double> &values, Reader reader) {
        const auto found = values.find(reader);
        return found == values.end() ? -1.0 : found->second;
    };
    file.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
                   .arg(QLatin1String(outputKey(output)), QLatin1String(readerKey(reader)))
                   .arg(seconds, 0, 'f', 6)
                   .arg(value(cpu.process, reader), 0, 'f', 6)
                   .arg(value(cpu.owner, reader), 0, 'f', 6)
                   .arg(value(cpu.reader, reader), 0, 'f', 6)
                   .arg(size)
                   .toUtf8());
}

// Whether the reader runs: TALLOWIN_BENCH_READERS lists the ones to run (tmux, plain, raw, bare,
// live; say, one alone under a profiler), all by default.
bool chosen(Reader reader)
{
    static const QStringList listed
        = qEnvironmentVariable("TALLOWIN_BENCH_READERS").split(u',', Qt::SkipEmptyParts);
    return listed.isEmpty() || listed.contains(QLatin1String(readerKey(reader)));
}

// One run of one reader; how many seconds it took, or nothing when it did not run.
double runReader(Reader reader, const QString &path)
{
    switch (reader) {
    case Reader::Tmux:
        return runTmux(path);
    case Reader::PlainReader:
        return runPlainReader(path);
    case Reader::RawPty:
        return runRawPty(path);
    case Reader::BarePane:
        return runPane(path, false);
    case Reader::LivePane:
        return runPane(path, true);
    }
    return -1;
}

// Each round runs the four readers back to back, in an order that turns every round, so a
// machine that slows down for a while slows each of them and the ratios of one round compare
// like with like.
void BM_Ingest(benchmark::State &state, Output output)
{
    const QString path = outputFile(output);
    const qint64 size = QFile(path).size();
    constexpr std::array readers {Reader::Tmux, Reader::PlainReader, Reader::RawPty,
                                  Reader::BarePane, Reader::LivePane};
    for (auto _ : state) {
        double total = 0;
        for (int round = 0; round < runsPerCase(); ++round) {
            std::map<Reader, double> roundRates;
            RoundCpu cpu;
            for (size_t i = 0; i < readers.size(); ++i) {
                const Reader reader = readers[(i + static_cast<size_t>(round)) % readers.size()];
                if (!chosen(reader))
                    continue;
                const double seconds = runReader(reader, path);
                if (seconds <= 0)
                    continue;
                total += seconds;
                const double rate = static_cast<double>(size) / 1e6 / seconds;
                roundRates[reader] = rate;
                if (reader == Reader::Tmux) {
                    if (tmuxCpu() > 0)
                        cpu.process[reader] = tmuxCpu();
                    recordRun(output, reader, seconds, cpu, size);
                    continue;
                }
                cpu.process[reader] = ownerCpu() + readerCpu();
                cpu.owner[reader] = ownerCpu();
                cpu.reader[reader] = readerCpu();
                recordRun(output, reader, seconds, cpu, size);
                readsPerMiB()[{output, reader}].push_back(
                    static_cast<double>(terminalReads()) * 1024 * 1024 / static_cast<double>(size));
                handOversPerMiB()[{output, reader}].push_back(
                    static_cast<double>(handOvers()) * 1024 * 1024 / static_cast<double>(size));
                ownerShares()[{output, reader}].push_back(ownerCpu() * 100 * 1024 * 1024
                                                          / static_cast<double>(size));
                readerShares()[{output, reader}].push_back(readerCpu() * 100 * 1024 * 1024
                                                           / static_cast<double>(size));
            }
            rounds()[output].push_back(std::move(roundRates));
            roundCpu()[output].push_back(std::move(cpu));
        }
        state.SetIterationTime(total);
    }
    state.SetBytesProcessed(state.iterations() * size * runsPerCase()
                            * static_cast<qint64>(readers.size()));
}
#define TALLOWIN_INGEST(name, output)                                                              \
    BENCHMARK_CAPTURE(BM_Ingest, name, output)                                                     \
        ->UseManualTime()                                                                          \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Iterations(1)
TALLOWIN_INGEST(base64, Output::Base64);
TALLOWIN_INGEST(listing, Output::Listing);
TALLOWIN_INGEST(tui, Output::Tui);
TALLOWIN_INGEST(log, Output::Log);

// Ten agent panes with no view, each runtime ticked every second as the keep-alive pass does,
// read through a watch built as the program builds it (timed by the clock, so a hidden pane
// that is ready is read at its beat):
// - `at_prompt`: each CLI shows its prompt and stays there;
// - `spinner`: each shows its prompt until its pane is ready, as a real CLI does, and then works,
//   drawing a spinner into its title and a status line above the prompt ten times a second (as
//   Claude Code and Codex do);
// - `spinner_never_ready`: the spinner drawn over the prompt from the start, so the pane never
//   becomes ready within the run, read by a watch that never paces: every frame is taken in as
//   it comes.
enum class IdleCase { AtPrompt, Spinner, SpinnerNeverReady };

QString idleScript(IdleCase idle)
{
    switch (idle) {
    case IdleCase::AtPrompt:
        return QStringLiteral("printf '\\342\\235\\257 '; exec sleep 100000");
    case IdleCase::Spinner:
        // Quiet at the prompt past the readiness test's settling time, then the turn's frames:
        // the title and the status row two rows above the prompt, the cursor kept in the prompt.
        return QStringLiteral(
            "printf 'Tips\\r\\n\\r\\n\\342\\235\\257 '; sleep 7; while :; do for s "
            "in 1 2 3 4; do printf '\\033]0;%s Working\\007\\0337\\033[1;1H\\033[2K%s "
            "Working\\0338' $s $s; sleep 0.1; done; done");
    case IdleCase::SpinnerNeverReady:
        return QStringLiteral(
            "printf '\\342\\235\\257 '; while :; do for s in 1 2 3 4; do printf "
            "'\\033]0;%s Working\\007\\r\\033[2K%s Working' $s $s; sleep 0.1; done; done");
    }
    return {};
}

void BM_IdlePanes(benchmark::State &state, IdleCase idle)
{
    TallowinKit::SystemClock clock;
    std::unique_ptr<DescriptorWatch> watch = idle == IdleCase::SpinnerNeverReady
        ? std::make_unique<DescriptorWatch>()
        : std::make_unique<DescriptorWatch>(clock);
    std::vector<std::unique_ptr<TerminalSession>> sessions;
    std::vector<std::unique_ptr<TerminalRuntime>> runtimes;
    std::vector<bool> titled(10, false);
    qint64 chunks = 0;
    for (int i = 0; i < 10; ++i) {
        sessions.push_back(std::make_unique<TerminalSession>(grid, *watch));
        TerminalSession *session = sessions.back().get();
        session->setSleeper(&clock);
        QObject::connect(session, &TerminalSession::outputReceived, [&chunks] { ++chunks; });
        QObject::connect(session, &TerminalSession::titleChanged,
                         [&titled, i] { titled[size_t(i)] = true; });
        runtimes.push_back(std::make_unique<TerminalRuntime>(
            "pane_idle" + QString::number(i),
            *TerminalProfiles::fromRawValue(QStringLiteral("claude")), std::nullopt,
            TerminalCliBehaviour::forProfile(
                *TerminalProfiles::fromRawValue(QStringLiteral("claude"))),
            TerminalRuntimeServices::quiet(clock, clock)));
        runtimes.back()->attach(session);
        PtyLaunch launch = catLaunch({});
        launch.program = "/bin/sh";
        launch.arguments = {"-c", idleScript(idle)};
        session->start(launch);
    }
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        for (auto &runtime : runtimes)
            runtime->tick();
    });
    ticker.start(1000);
    const auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // Start-up is not part of the reading; the working case waits for every pane to be ready
    // and its spinner to turn.
    QElapsedTimer startUp;
    startUp.start();
    const auto started = [&] {
        return std::all_of(runtimes.begin(), runtimes.end(),
                           [](const auto &runtime) { return runtime->readyFired(); })
            && std::all_of(titled.begin(), titled.end(), [](bool t) { return t; });
    };
    if (idle == IdleCase::Spinner) {
        while (!started() && startUp.elapsed() < 30000)
            runFor(100);
        if (!started()) {
            state.SkipWithError("the panes never became ready and worked");
            return;
        }
    }
    runFor(2000);
    double cpu = 0;
    double wall = 0;
    const qint64 chunksBefore = chunks;
    const qint64 pacedBefore = watch->pacedCalls();
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        runFor(10000);
        cpu += processCpuSeconds() - cpuBefore;
        wall += secondsOf(timer);
    }
    const std::string none = "the panes ran no time: the bench measured nothing";
    BenchFigures::countPerSecond(state, "cpu_percent_of_core", 100 * cpu, wall, none);
    BenchFigures::countPerSecond(state, "outputs_per_s", static_cast<double>(chunks - chunksBefore),
                                 wall, none);
    BenchFigures::countPerSecond(state, "paced_reads_per_s",
                                 static_cast<double>(watch->pacedCalls() - pacedBefore), wall,
                                 none);
    for (auto &session : sessions)
        session->terminate();
}
BENCHMARK_CAPTURE(BM_IdlePanes, at_prompt, IdleCase::AtPrompt)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdlePanes, spinner, IdleCase::Spinner)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdlePanes, spinner_never_ready, IdleCase::SpinnerNeverReady)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Feeds `bytes` to the session's surface in the 64 KiB pieces the reader hands over. Kept out of
// line: the instruction count of the regression guard (bench/feed-instructions) is this
// function's.
[[gnu::noinline]] void feedInPieces(TerminalSession &session, const QByteArray &bytes)
{
    constexpr qsizetype piece = PtyProcess::wakeBytes;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        session.surface().feed(bytes.mid(at, piece));
}

constexpr qint64 feedSize = 8 * 1024 * 1024;

QByteArray feedBytes(Output output)
{
    constexpr qint64 size = feedSize;
    QByteArray bytes;
    switch (output) {
    case Output::Base64:
        bytes = TerminalStreams::base64Text(size);
        break;
    case Output::Listing:
        bytes = TerminalStreams::colouredListing(size);
        break;
    case Output::Tui:
        bytes = TerminalStreams::tuiRedraws(size, grid.height(), grid.width());
        break;
    case Output::Log:
        bytes = TerminalStreams::colouredLog(size);
        break;
    }
    return bytes;
}

// The pane's own share alone: each output (8 MiB of it) fed to a surface in the 64 KiB pieces
// the reader hands over, with no terminal and no other thread.
void BM_SurfaceFeed(benchmark::State &state, Output output)
{
    const QByteArray bytes = feedBytes(output);
    DescriptorWatch watch;
    for (auto _ : state) {
        TerminalSession session(grid, watch);
        feedInPieces(session, bytes);
        benchmark::DoNotOptimize(session.surface().rowVersion(0));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK_CAPTURE(BM_SurfaceFeed, base64, Output::Base64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SurfaceFeed, listing, Output::Listing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SurfaceFeed, tui, Output::Tui)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SurfaceFeed, log, Output::Log)->Unit(benchmark::kMillisecond);

// A 200-column pane whose scrollback is full of long lines in several colours.
void BM_PaneMemoryWithFullScrollback(benchmark::State &state)
{
    const QByteArray line = TerminalStreams::colouredLongLine();
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        DescriptorWatch watch;
        auto session = std::make_unique<TerminalSession>(grid, watch);
        for (int i = 0; i < 2500; ++i)
            session->surface().feed(line);
        const size_t after = mallinfo2().uordblks;
        state.counters["MiB_per_pane"] = static_cast<double>(after - before) / (1024.0 * 1024.0);
        state.counters["scrollback_lines"] = session->surface().scrollbackLines();
    }
}
BENCHMARK(BM_PaneMemoryWithFullScrollback)->Iterations(1)->Unit(benchmark::kMillisecond);

// The runs' values of one cell of a table; a cell with none reads "-".
SampleFigures::Sample runsOf(const std::vector<double> &values)
{
    return {values, "no run"};
}

// "median<unit> (least-most)", or "-".
std::string spreadCell(const std::vector<double> &values, int decimals, const char *unit)
{
    const SampleFigures::Sample runs = runsOf(values);
    if (!runs.median().taken())
        return "-";
    return QStringLiteral("%1%2 (%3-%4)")
        .arg(runs.median().value, 0, 'f', decimals)
        .arg(QLatin1String(unit))
        .arg(runs.least().value, 0, 'f', decimals)
        .arg(runs.most().value, 0, 'f', decimals)
        .toStdString();
}

// "median MB/s (slowest-fastest, range/median %)".
std::string rateCell(const std::vector<double> &values)
{
    const SampleFigures::Sample runs = runsOf(values);
    if (!runs.median().taken())
        return "-";
    const SampleFigures::Figure range = SampleFigures::ratio(
        {100 * (runs.most().value - runs.least().value), {}}, runs.median(), "no rate");
    return QStringLiteral("%1 MB/s (%2-%3, %4%)")
        .arg(runs.median().value, 0, 'f', 1)
        .arg(runs.least().value, 0, 'f', 1)
        .arg(runs.most().value, 0, 'f', 1)
        .arg(range.valueOr(0), 0, 'f', 0)
        .toStdString();
}

std::string ratio(const SampleFigures::Figure &rate, const SampleFigures::Figure &against)
{
    const SampleFigures::Figure over = SampleFigures::ratio(rate, against, "no rate");
    return over.taken() ? QString::number(over.value, 'f', 2).toStdString() + "x" : "-";
}

void printShares(const char *heading,
                 std::map<std::pair<Output, Reader>, std::vector<double>> &shares,
                 const char *unit = " s", int decimals = 2, bool withPlainReader = false)
{
    std::printf("\n%s, median (least-most).\n", heading);
    std::printf("\n| output |%s raw pty read | bare pane | live agent pane |\n",
                withPlainReader ? " plain forkpty reader |" : "");
    std::printf("|---|---|---|---|%s\n", withPlainReader ? "---|" : "");
    for (Output output : {Output::Base64, Output::Listing, Output::Tui, Output::Log}) {
        auto cell = [&](Reader reader) {
            return spreadCell(shares[{output, reader}], decimals, unit);
        };
        const std::string plain = withPlainReader ? " " + cell(Reader::PlainReader) + " |" : "";
        std::printf("| %s |%s %s | %s | %s |\n", outputName(output), plain.c_str(),
                    cell(Reader::RawPty).c_str(), cell(Reader::BarePane).c_str(),
                    cell(Reader::LivePane).c_str());
    }
}

// "median (least-most)" of ratios, or "-".
std::string ratioCell(const std::vector<double> &ratios)
{
    return spreadCell(ratios, 2, "x");
}

// Whether a median of `count` rounds meets `bound` (below it, or above it for a floor).
std::string verdict(const std::vector<double> &ratios, double bound, bool floor, size_t rounds)
{
    if (ratios.size() < rounds)
        return "undecided (" + std::to_string(ratios.size()) + " of " + std::to_string(rounds)
            + " rounds)";
    const double middle = runsOf(ratios).median().value;
    return (floor ? middle >= bound : middle <= bound) ? "met" : "MISSED";
}

// The targets, each ratio taken within a round.
void printTargets()
{
    std::printf("\nTargets, ratios within each round, median (least-most): the live pane's CPU "
                "per 100 MiB against tmux's server (whole process at most 0.40x, GUI thread at "
                "most 0.25x; nine rounds decide; the reader thread's share beside them), its "
                "reader thread's CPU against a plain forkpty reader's (at most 1.10x; nine "
                "rounds decide; beside it both threads' CPU seconds per 100 MiB, the pane's "
                "reader first), and its rate against the raw reader's (at least 0.80x; 15 rounds "
                "decide).\n");
    std::printf("\n| output | process / tmux | GUI thread / tmux | reader thread / tmux | reader "
                "thread / plain reader | reader s per 100 MiB, pane / plain | rate / raw reader "
                "|\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (Output output : {Output::Base64, Output::Listing, Output::Tui, Output::Log}) {
        std::vector<double> process;
        std::vector<double> owner;
        std::vector<double> readerShare;
        std::vector<double> reader;
        for (const RoundCpu &round : roundCpu()[output]) {
            const auto live = round.reader.find(Reader::LivePane);
            const auto plain = round.reader.find(Reader::PlainReader);
            if (live != round.reader.end() && plain != round.reader.end() && plain->second > 0)
                reader.push_back(live->second / plain->second);
            const auto tmux = round.process.find(Reader::Tmux);
            const auto whole = round.process.find(Reader::LivePane);
            if (tmux == round.process.end() || whole == round.process.end() || tmux->second <= 0)
                continue;
            process.push_back(whole->second / tmux->second);
            owner.push_back(round.owner.at(Reader::LivePane) / tmux->second);
            readerShare.push_back(round.reader.at(Reader::LivePane) / tmux->second);
        }
        const auto secondsOf = [&](Reader reader) {
            const SampleFigures::Figure share = runsOf(readerShares()[{output, reader}]).median();
            return share.taken() ? QString::number(share.value, 'f', 2) : QStringLiteral("-");
        };
        const std::string seconds
            = (secondsOf(Reader::LivePane) + " / " + secondsOf(Reader::PlainReader)).toStdString();
        std::vector<double> rates;
        for (const std::map<Reader, double> &round : rounds()[output]) {
            const auto live = round.find(Reader::LivePane);
            const auto raw = round.find(Reader::RawPty);
            if (live != round.end() && raw != round.end() && raw->second > 0)
                rates.push_back(live->second / raw->second);
        }
        std::printf("| %s | %s %s | %s %s | %s | %s %s | %s | %s %s |\n", outputName(output),
                    ratioCell(process).c_str(), verdict(process, 0.4, false, 9).c_str(),
                    ratioCell(owner).c_str(), verdict(owner, 0.25, false, 9).c_str(),
                    ratioCell(readerShare).c_str(), ratioCell(reader).c_str(),
                    verdict(reader, 1.1, false, 9).c_str(), seconds.c_str(),
                    ratioCell(rates).c_str(), verdict(rates, 0.8, true, 15).c_str());
    }
}

void printTable()
{
    if (rounds().empty())
        return;
    std::printf("\nMedians of %d rounds; in brackets the slowest and fastest run and their range "
                "against the median.\n",
                runsPerCase());
    std::printf("\n| output | tmux | raw pty read | bare pane | live agent pane |\n");
    std::printf("|---|---|---|---|---|\n");
    for (Output output : {Output::Base64, Output::Listing, Output::Tui, Output::Log}) {
        const SampleFigures::Figure tmux = runsOf(ratesOf(output, Reader::Tmux)).median();
        const SampleFigures::Figure raw = runsOf(ratesOf(output, Reader::RawPty)).median();
        auto cell = [&](Reader reader) {
            const std::vector<double> values = ratesOf(output, reader);
            std::string text = rateCell(values);
            const SampleFigures::Figure rate = runsOf(values).median();
            if (reader != Reader::Tmux)
                text += " " + ratio(rate, tmux) + " tmux";
            if (reader == Reader::BarePane || reader == Reader::LivePane)
                text += ", " + ratio(rate, raw) + " raw";
            return text;
        };
        std::printf("| %s | %s | %s | %s | %s |\n", outputName(output), cell(Reader::Tmux).c_str(),
                    cell(Reader::RawPty).c_str(), cell(Reader::BarePane).c_str(),
                    cell(Reader::LivePane).c_str());
    }
    std::printf("\nThe same ratios taken within each round (the readers of a round ran back to "
                "back), median (least-most).\n");
    std::printf("\n| output | bare pane | live agent pane |\n");
    std::printf("|---|---|---|\n");
    for (Output output : {Output::Base64, Output::Listing, Output::Tui, Output::Log}) {
        auto cell = [&](Reader reader, Reader against) {
            std::vector<double> ratios;
            for (const std::map<Reader, double> &round : rounds()[output]) {
                const auto rate = round.find(reader);
                const auto other = round.find(against);
                if (rate != round.end() && other != round.end() && other->second > 0)
                    ratios.push_back(rate->second / other->second);
            }
            return ratioCell(ratios);
        };
        auto both = [&](Reader reader) {
            return cell(reader, Reader::Tmux) + " tmux, " + cell(reader, Reader::RawPty) + " raw";
        };
        std::printf("| %s | %s | %s |\n", outputName(output), both(Reader::BarePane).c_str(),
                    both(Reader::LivePane).c_str());
    }
    printShares("The owning (GUI) thread's CPU seconds per 100 MiB", ownerShares());
    printShares("The reader thread's CPU seconds per 100 MiB", readerShares(), " s", 2, true);
    printShares("The terminal's reads per MiB", readsPerMiB(), "", 0, true);
    printShares("The chunks handed to the owning thread per MiB", handOversPerMiB(), "", 0);
    printTargets();
}

// `--feed-once=<output>` (base64, listing, tui, log): feeds that output to a surface once, as
// BM_SurfaceFeed does, and nothing else, for the instruction count of bench/feed-instructions.
int feedOnce(const QString &name)
{
    const std::map<QString, Output> outputs {{"base64", Output::Base64},
                                             {"listing", Output::Listing},
                                             {"tui", Output::Tui},
                                             {"log", Output::Log}};
    const auto output = outputs.find(name);
    if (output == outputs.end()) {
        std::fprintf(stderr, "unknown output %s\n", qPrintable(name));
        return 2;
    }
    const QByteArray bytes = feedBytes(output->second);
    DescriptorWatch watch;
    TerminalSession session(grid, watch);
    feedInPieces(session, bytes);
    std::printf("%lld bytes fed\n", static_cast<long long>(bytes.size()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith("--feed-once="))
            return feedOnce(argument.mid(12));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::system(("tmux -L " + tmuxSocket() + " kill-server 2>/dev/null").constData());
    printTable();
    return 0;
}
