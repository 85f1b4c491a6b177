// How many server timestamps are read per second, in the common fixed form and a fallback form.
#include "tallowin_kit/iso8601_date_parser.h"

#include <benchmark/benchmark.h>

static void BM_TimestampFixedForm(benchmark::State &state)
{
    const QString text = QStringLiteral("2026-03-14T15:09:26.535Z");
    for (auto _ : state)
        benchmark::DoNotOptimize(TallowinKit::ISO8601DateParser::parse(QStringView(text)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimestampFixedForm);

static void BM_TimestampFallbackForm(benchmark::State &state)
{
    const QString text = QStringLiteral("2026-03-14T15:09:26.535897+02:00");
    for (auto _ : state)
        benchmark::DoNotOptimize(TallowinKit::ISO8601DateParser::parse(QStringView(text)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimestampFallbackForm);

BENCHMARK_MAIN();
