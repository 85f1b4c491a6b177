// Inspecting an agent's build: a folder of 5,000 files and 200 MB (TALLOWIN_INSPECT_MB) in nested
// folders, walked, checked and hashed once per iteration. Reports the rate as MB/s.
#include "hosting/build_output_inspector.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int fileCount = 5000;

// 200 MB, or TALLOWIN_INSPECT_MB (the short pass in CI sets a small size).
qint64 totalBytes()
{
    const int set = qEnvironmentVariableIntValue("TALLOWIN_INSPECT_MB");
    return (set > 0 ? set : 200) * 1'000'000LL;
}

// Writes the build once for the whole run.
const QString &buildFolder()
{
    static QTemporaryDir folder;
    static const bool written = [] {
        const QByteArray chunk(totalBytes() / fileCount, 'b');
        for (int i = 0; i < fileCount; ++i) {
            const QString name = i == 0 ? QStringLiteral("index.html")
                                        : QStringLiteral("assets/%1/part%2.js").arg(i % 50).arg(i);
            const QString path = folder.filePath(name);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(chunk) != chunk.size())
                return false;
        }
        return true;
    }();
    static const QString path = written ? folder.path() : QString();
    return path;
}

void BM_InspectBuild(benchmark::State &state)
{
    const QString &root = buildFolder();
    if (root.isEmpty()) {
        state.SkipWithError("the build could not be written");
        return;
    }
    const HostingLimitsDTO limits {10,           500'000'000,  10'000,    50'000'000,
                                   std::nullopt, std::nullopt, 1'000'000, 30};
    qint64 read = 0;
    for (auto _ : state) {
        auto result = BuildOutputInspector::inspect(root, limits);
        const auto *build = std::get_if<InspectedBuild>(&result);
        if (!build || build->entries.size() != fileCount) {
            state.SkipWithError("the inspection did not list every file");
            return;
        }
        read += build->totalBytes;
        benchmark::DoNotOptimize(build);
    }
    state.counters["MB/s"] = benchmark::Counter(double(read) / 1e6, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_InspectBuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
