// Ingest throughput of a terminal pane (pty read, libvterm parse, hand-off to the runtime)
// for a large output through `cat`, next to the same output through a detached tmux.
// Size: TALLOWIN_BENCH_MB (default 200).

#include "agents/terminal/terminal_session.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

qint64 outputBytes()
{
    return qEnvironmentVariableIntValue("TALLOWIN_BENCH_MB") > 0
        ? qEnvironmentVariableIntValue("TALLOWIN_BENCH_MB") * 1024LL * 1024LL
        : 200LL * 1024 * 1024;
}

// Coloured log-like lines, as agent CLIs print them.
QString outputFile()
{
    const QString path = workDir().path() + "/output.txt";
    if (QFile::exists(path))
        return path;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block;
    for (int i = 0; block.size() < 1024 * 1024; ++i)
        block += "\x1b[38;5;" + QByteArray::number(16 + i % 200) + "m" + QByteArray::number(i)
            + "\x1b[0m compiling src/agents/terminal/pane_" + QByteArray::number(i % 97)
            + ".cpp \xe2\x9c\x93 ok \xe2\x80\xa6 done\r\n";
    for (qint64 written = 0; written < outputBytes(); written += block.size())
        file.write(block);
    return path;
}

void BM_PaneIngestThroughCat(benchmark::State &state)
{
    const QString path = outputFile();
    const qint64 size = QFile(path).size();
    for (auto _ : state) {
        TerminalSession session(QSize(200, 50));
        qint64 received = 0;
        QEventLoop loop;
        QObject::connect(&session, &TerminalSession::outputReceived,
                         [&](const QByteArray &chunk) { received += chunk.size(); });
        QObject::connect(&session, &TerminalSession::processEnded, &loop, &QEventLoop::quit);
        PtyLaunch launch {
            "/bin/cat",       {path}, QProcessEnvironment::systemEnvironment().toStringList(),
            workDir().path(), 200,    50};
        session.start(launch);
        loop.exec();
        benchmark::DoNotOptimize(received);
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_PaneIngestThroughCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TmuxIngestThroughCat(benchmark::State &state)
{
    const QString path = outputFile();
    const qint64 size = QFile(path).size();
    const QByteArray socket
        = "tallowin-bench-" + QByteArray::number(QCoreApplication::applicationPid());
    // A session that outlives each run keeps the server up between them.
    std::system(
        ("tmux -L " + socket + " -f /dev/null new-session -d -s keep 'sleep 100000'").constData());
    for (auto _ : state) {
        const QByteArray command = "tmux -L " + socket
            + " new-session -d -x 200 -y 50 "
              "'cat "
            + path.toUtf8() + "; tmux -L " + socket + " wait-for -S done' && tmux -L " + socket
            + " wait-for done";
        if (std::system(command.constData()) != 0) {
            state.SkipWithError("tmux did not run");
            break;
        }
    }
    std::system(("tmux -L " + socket + " kill-server 2>/dev/null").constData());
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_TmuxIngestThroughCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
