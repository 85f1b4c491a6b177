// How fast a snapshot file of a given number of entries is written and read back.
#include "foundation/snapshot_file.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Builds `count` small objects with distinct ids, obj_0 up to obj_(count - 1); a count of 0 gives
// an empty array.
static QJsonArray entries(int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(QJsonObject {{QStringLiteral("id"), QStringLiteral("obj_%1").arg(i)},
                                  {QStringLiteral("text"), QStringLiteral("entry %1").arg(i)}});
    return array;
}

static void BM_SnapshotRoundTrip(benchmark::State &state)
{
    // Deleted with its contents when the function returns, so `path` is good only until then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.json"));
    // Built ahead of the loop, so the timing leaves it out.
    const QJsonArray payload = entries(int(state.range(0)));
    for (auto _ : state) {
        SnapshotFile::write(path, 1, QStringLiteral("entries"), payload);
        auto read = SnapshotFile::readEntries<QString>(
            path, QStringLiteral("entries"), [](const QJsonValue &v) -> std::optional<QString> {
                // A value without a string id yields an empty string, never nullopt.
                return v.toObject().value(QStringLiteral("id")).toString();
            });
        benchmark::DoNotOptimize(read);
    }
    // Counts entries, not round trips: 10 iterations at 100 entries make 1,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SnapshotRoundTrip)->Arg(100)->Arg(10000);

BENCHMARK_MAIN();
