// What one save of the stand-in's state costs as its state grows: an event appended to a long
// log, and one object changed among many (each area records what changed, so neither grows with
// what is held). The object is written again at every step, so its history grows as it would.
#include "cloud_state.h"
#include "event_log.h"
#include "memory_objects.h"
#include "state_file.h"

#include "tallowin_kit/clock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct KeptState
{
    KeptState()
        : state(clock)
    {
        LocalCloud::StateFile::Opened opened
            = LocalCloud::StateFile::open(folder.filePath(QStringLiteral("state.sqlite")));
        state.keepIn(std::move(opened.file));
    }

    QTemporaryDir folder;
    TallowinKit::SystemClock clock;
    LocalCloud::CloudState state;
};

LocalCloud::EventLog::NewEvent note(qint64 n)
{
    LocalCloud::EventLog::NewEvent event;
    event.topic = QStringLiteral("note");
    event.type = QStringLiteral("note");
    event.payload = QJsonObject {{QStringLiteral("n"), n}};
    event.source = QStringLiteral("manual");
    event.actorId = QStringLiteral("dev-user");
    return event;
}

void BM_SaveAfterOneEventAppended(benchmark::State &bench)
{
    KeptState kept;
    auto &log = kept.state.area<LocalCloud::EventLog>();
    for (qint64 n = 0; n < bench.range(0); ++n)
        log.append(kept.state, QStringLiteral("ws_1"), note(n));
    kept.state.saveChanges();
    for (auto _ : bench) {
        log.append(kept.state, QStringLiteral("ws_1"), note(0));
        benchmark::DoNotOptimize(kept.state.saveChanges());
    }
}
BENCHMARK(BM_SaveAfterOneEventAppended)->Arg(1'000)->Arg(10'000)->Arg(100'000);

void BM_SaveAfterOneObjectChanged(benchmark::State &bench)
{
    KeptState kept;
    auto &memory = kept.state.area<LocalCloud::MemoryObjects>();
    for (qint64 n = 0; n < bench.range(0); ++n)
        memory.create(kept.state, QStringLiteral("ws_1"), QStringLiteral("note"),
                      QStringLiteral("Note %1").arg(n), QJsonObject {{QStringLiteral("n"), n}});
    kept.state.saveChanges();
    const QString firstId
        = memory.listed(QStringLiteral("ws_1")).first().value(QStringLiteral("id")).toString();
    QJsonObject &first = *memory.find(QStringLiteral("ws_1"), firstId);
    for (auto _ : bench) {
        memory.touch(kept.state, first);
        benchmark::DoNotOptimize(kept.state.saveChanges());
    }
}
BENCHMARK(BM_SaveAfterOneObjectChanged)->Arg(1'000)->Arg(10'000);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
