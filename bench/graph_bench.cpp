// The object graph's walk over a workspace's whole relationship list (10,000 to 800,000
// relationships, the largest budget) and the radial layout of a full graph of 64 nodes. The walk
// prints its median time and, from 200,000 on, how much that grew since half as many
// relationships: a linear walk grows about 2x per doubling.
#include "memory/graph/graph_context.h"
#include "memory/graph/graph_layout.h"

#include "counted_figures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

namespace {

// `count` relationships among count / 4 objects, each object linked to a few others.
QList<RelationshipDTO> relationships(int count)
{
    QList<RelationshipDTO> out;
    out.reserve(count);
    const int objects = std::max(count / 4, 2);
    for (int i = 0; i < count; ++i) {
        RelationshipDTO relationship;
        relationship.id = QStringLiteral("rel_%1").arg(i);
        relationship.sourceObjectId = QStringLiteral("obj_%1").arg(i % objects);
        relationship.targetObjectId
            = QStringLiteral("obj_%1").arg((qint64(i) * 7919 + 1) % objects);
        relationship.type = QStringLiteral("references");
        out.append(relationship);
    }
    return out;
}

// Median walk time by relationship count, for the growth per doubling.
std::map<int64_t, double> &medianMsByCount()
{
    static std::map<int64_t, double> medians;
    return medians;
}

void build(benchmark::State &state)
{
    const QList<RelationshipDTO> input = relationships(int(state.range(0)));
    const QHash<QString, GraphContextBuilder::NodeInfo> info;
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(GraphContextBuilder::build("obj_0", input, info, 3, 64));
        const std::chrono::duration<double, std::milli> took
            = std::chrono::steady_clock::now() - start;
        samples.push_back(took.count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    const SampleFigures::Figure median
        = SampleFigures::Sample(samples, "no walk was timed: the bench measured nothing").median();
    if (!BenchFigures::count(state, "median_ms", median))
        return;
    medianMsByCount()[state.range(0)] = median.value;
    const auto half = medianMsByCount().find(state.range(0) / 2);
    if (half != medianMsByCount().end())
        BenchFigures::count(state, "growth_per_doubling",
                            SampleFigures::ratio(median, {half->second, {}},
                                                 "the walk over half as many took no time"));
}
BENCHMARK(build)->Arg(10'000)->Arg(100'000)->Arg(200'000)->Arg(400'000)->Arg(800'000)->Unit(
    benchmark::kMillisecond);

void layout(benchmark::State &state)
{
    // A full graph: the root and 63 neighbours over two levels.
    QList<RelationshipDTO> star;
    for (int i = 1; i < 64; ++i) {
        RelationshipDTO relationship;
        relationship.id = QStringLiteral("rel_%1").arg(i);
        relationship.sourceObjectId = QStringLiteral("obj_%1").arg(i < 24 ? 0 : i % 23 + 1);
        relationship.targetObjectId = QStringLiteral("obj_%1").arg(i);
        relationship.type = QStringLiteral("references");
        star.append(relationship);
    }
    const GraphContext graph = GraphContextBuilder::build("obj_0", star, {}, 3, 64);
    for (auto _ : state) {
        const QList<GraphPlacedNode> nodes = radialLayout(graph);
        benchmark::DoNotOptimize(placeEdges(graph, nodes));
    }
    state.counters["nodes"] = double(graph.nodes.size());
}
BENCHMARK(layout)->Name("radialLayout/64")->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
