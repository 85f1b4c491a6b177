// The object graph's walk over a workspace's whole relationship list (10,000 and 100,000
// relationships, the largest budget) and the radial layout of a full graph of 64 nodes.
#include "memory/graph/graph_context.h"
#include "memory/graph/graph_layout.h"

#include <benchmark/benchmark.h>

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
        relationship.targetObjectId = QStringLiteral("obj_%1").arg((i * 7919 + 1) % objects);
        relationship.type = QStringLiteral("references");
        out.append(relationship);
    }
    return out;
}

void build(benchmark::State &state)
{
    const QList<RelationshipDTO> input = relationships(int(state.range(0)));
    const QHash<QString, GraphContextBuilder::NodeInfo> info;
    for (auto _ : state)
        benchmark::DoNotOptimize(GraphContextBuilder::build("obj_0", input, info, 3, 64));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(build)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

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
