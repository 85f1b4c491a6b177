// The bounded graph: the walk's edge cases, the radial layout, the map's transform and the texts
// the screen, the why-connected panel and the depth list show.
#include "memory/graph/graph_context.h"
#include "memory/graph/graph_layout.h"
#include "memory/graph/graph_texts.h"

#include <gtest/gtest.h>

#include <cmath>

// The file's own namespace: test programs compile several files as one unit.
namespace graph_context_test {

using Info = GraphContextBuilder::NodeInfo;
using Direction = GraphEdge::Direction;

namespace {

// The graph code is run on small hand-made relationship lists, with no client or server. The
// builder walks outward from a root under a depth and a node limit, and the result is flattened to
// strings, so that one comparison pins both content and order. The layout and text tests mostly
// take their graphs from the same builder, so a change in its walk order can fail them too. Where
// a state is hard to reach by building, a test edits the finished graph by hand.
RelationshipDTO rel(const QString &id, const QString &source, const QString &target,
                    const QString &type = QStringLiteral("relates_to"))
{
    RelationshipDTO relationship;
    relationship.id = id;
    relationship.sourceObjectId = source;
    relationship.targetObjectId = target;
    relationship.type = type;
    return relationship;
}

// Fills the struct by position, so it depends on the order of its members. The type slug stays
// unset, and tests that need one build the struct themselves.
Info titled(const QString &title, std::optional<double> confidence = std::nullopt,
            bool missing = false)
{
    return Info {title, std::nullopt, std::nullopt, confidence, missing};
}

// Writes each node as "id@depth" in graph order: a root r with one neighbour a gives "r@0", "a@1".
QStringList ids(const GraphContext &graph)
{
    QStringList out;
    for (const GraphNode &node : graph.nodes)
        out << node.id + QLatin1Char('@') + QString::number(node.depth);
    return out;
}

QStringList edgeIds(const GraphContext &graph)
{
    QStringList out;
    for (const GraphEdge &edge : graph.edges)
        out << edge.id;
    return out;
}

// The node limit includes the root, so the default of 24 leaves room for 23 neighbours.
GraphContext build(const QList<RelationshipDTO> &relationships, int depth = 2, int nodes = 24,
                   const QHash<QString, Info> &info = {}, const QString &root = "r")
{
    return GraphContextBuilder::build(root, relationships, info, depth, nodes);
}

// A root with `count` neighbours n0, n1, ….
QList<RelationshipDTO> star(int count)
{
    QList<RelationshipDTO> out;
    for (int i = 0; i < count; ++i)
        out << rel(QStringLiteral("e%1").arg(i), "r", QStringLiteral("n%1").arg(i));
    return out;
}

} // namespace

TEST(GraphBuilder, AnEmptyRootIdIsTheEmptyGraph)
{
    EXPECT_EQ(build(star(3), 2, 24, {}, ""), GraphContext::empty());
}

// The one relationship joins a and b, which the root never reaches, so it is neither counted nor
// reported as hidden. The label also shows that titles are trimmed at both ends.
TEST(GraphBuilder, ARootInNoRelationshipIsAloneAndUntruncated)
{
    const GraphContext graph = build({rel("e", "a", "b")}, 2, 24, {{"r", titled("  Root \n")}});
    EXPECT_EQ(ids(graph), QStringList({"r@0"}));
    EXPECT_EQ(graph.nodes.first().label, "Root");
    EXPECT_TRUE(graph.nodes.first().isRoot);
    EXPECT_TRUE(graph.edges.isEmpty());
    EXPECT_EQ(graph.rootDegree, 0);
    EXPECT_FALSE(graph.truncatedByBudget);
    EXPECT_FALSE(graph.truncatedByDepth);
    EXPECT_EQ(graph.unresolvedCount, 0);
}

// A negative depth acts like zero. The two neighbours are left out because of the depth, so the
// budget flag must stay clear even though nodes are missing.
TEST(GraphBuilder, NoDepthKeepsTheRootAndSaysThereIsMore)
{
    for (const int depth : {0, -1}) {
        const GraphContext graph = build(star(2), depth);
        EXPECT_EQ(ids(graph), QStringList({"r@0"}));
        EXPECT_TRUE(graph.edges.isEmpty());
        EXPECT_TRUE(graph.truncatedByDepth);
        EXPECT_FALSE(graph.truncatedByBudget);
    }
}

// A budget of 0 acts like 1, since the root is kept regardless. The loop needs no new node and is
// recorded even when the budget is full, while e1 would need a and is dropped. The degree still
// counts what was dropped: one for e1 and two for the loop make 3.
TEST(GraphBuilder, ABudgetOfOneKeepsTheRootAndItsLoop)
{
    for (const int budget : {1, 0}) {
        const GraphContext graph = build({rel("e1", "r", "a"), rel("self", "r", "r")}, 2, budget);
        EXPECT_EQ(ids(graph), QStringList({"r@0"}));
        EXPECT_EQ(edgeIds(graph), QStringList({"self"}));
        EXPECT_TRUE(graph.truncatedByBudget);
        EXPECT_FALSE(graph.truncatedByDepth);
        EXPECT_EQ(graph.rootDegree, 3);
    }
}

TEST(GraphBuilder, ALoopIsOneOutgoingEdgeAndCountsTwiceForTheRoot)
{
    const GraphContext graph = build({rel("self", "r", "r")});
    ASSERT_EQ(graph.edges.size(), 1);
    EXPECT_EQ(graph.edges.first().direction, Direction::Outgoing);
    EXPECT_EQ(graph.rootDegree, 2);
}

// The first relationship with an id wins. The second "e" is skipped before its far end is looked
// at, so b never enters the graph, yet the root's degree counts both.
TEST(GraphBuilder, ARepeatedIdIsRecordedOnceButCountedTwice)
{
    const GraphContext graph = build({rel("e", "r", "a"), rel("e", "r", "b")});
    EXPECT_EQ(ids(graph), QStringList({"r@0", "a@1"}));
    EXPECT_EQ(edgeIds(graph), QStringList({"e"}));
    EXPECT_EQ(graph.rootDegree, 2);
}

// Node a is expanded before b, and a is the target of "ba", so the edge is recorded as incoming.
// Had b been expanded first, the same edge would be outgoing.
TEST(GraphBuilder, AnEdgeWithinALevelTakesTheDirectionOfItsFirstEnd)
{
    const GraphContext graph
        = build({rel("ra", "r", "a"), rel("rb", "r", "b"), rel("ba", "b", "a")});
    EXPECT_EQ(ids(graph), QStringList({"r@0", "a@1", "b@1"}));
    ASSERT_EQ(edgeIds(graph), QStringList({"ra", "rb", "ba"}));
    EXPECT_EQ(graph.edges.at(2).direction, Direction::Incoming) << "met while expanding a";
}

// The incoming relationship stands first in the input, but y still comes before x. Input order
// decides only among edges of the same direction.
TEST(GraphBuilder, OutgoingComesBeforeIncomingInInputOrder)
{
    const GraphContext graph = build({rel("in", "x", "r"), rel("out", "r", "y")});
    EXPECT_EQ(ids(graph), QStringList({"r@0", "y@1", "x@1"}));
    EXPECT_EQ(graph.edges.at(1).direction, Direction::Incoming);
}

// Two different gaps: a has no entry in the info at all, while b has an entry whose title is blank
// after trimming. Having no entry does not make a node a placeholder; the missing flag does that
// in a later test.
TEST(GraphBuilder, AFarEndWithoutFactsReadsAsDeletedAndAsserted)
{
    const GraphContext graph
        = build({rel("e", "r", "a"), rel("f", "r", "b")}, 2, 24, {{"b", titled(" \n ")}});
    EXPECT_EQ(graph.nodes.at(1).label, "a deleted object") << "the server names what exists";
    EXPECT_FALSE(graph.nodes.at(1).typeSlug);
    EXPECT_FALSE(graph.nodes.at(1).isPlaceholder);
    EXPECT_EQ(graph.nodes.at(2).label, "Untitled object") << "a blank title is never the id";
    EXPECT_EQ(graph.edges.at(0).confidence, GraphConfidence::Asserted);
}

struct ConfidenceCase
{
    const char *name;
    std::optional<double> confidence;
    GraphConfidence expected;
};

class GraphConfidenceTable : public testing::TestWithParam<ConfidenceCase>
{
};

// The score belongs to the neighbour's info and not to the relationship, so the edge takes its
// confidence from the node at its far end.
TEST_P(GraphConfidenceTable, ClassifiesTheFarEnd)
{
    const GraphContext graph
        = build({rel("e", "r", "a")}, 2, 24, {{"a", titled("A", GetParam().confidence)}});
    EXPECT_EQ(graph.edges.first().confidence, GetParam().expected);
}

// The rows sit on the borders: 0.5 is already inferred, 0.49 is low, and 1.0 counts as asserted. A
// negative score is classed as low rather than rejected. NaN compares false with every number, so
// its row pins that it reads like an absent score.
INSTANTIATE_TEST_SUITE_P(
    Scores, GraphConfidenceTable,
    testing::Values(ConfidenceCase {"Absent", std::nullopt, GraphConfidence::Asserted},
                    ConfidenceCase {"Half", 0.5, GraphConfidence::Inferred},
                    ConfidenceCase {"JustBelowHalf", 0.49, GraphConfidence::LowConfidence},
                    ConfidenceCase {"One", 1.0, GraphConfidence::Asserted},
                    ConfidenceCase {"Negative", -0.2, GraphConfidence::LowConfidence},
                    ConfidenceCase {"NotANumber", std::nan(""), GraphConfidence::Asserted}),
    [](const testing::TestParamInfo<ConfidenceCase> &info) { return info.param.name; });

// Three relationships lead to the same object, so the count is 3 although the graph holds one such
// node. The missing flag outranks the score: 0.2 alone would make the edge low confidence.
TEST(GraphBuilder, AMissingObjectCountsPerEdgeAndIsAPlaceholder)
{
    const GraphContext graph
        = build({rel("e1", "r", "gone"), rel("e2", "gone", "r"), rel("e3", "r", "gone")}, 2, 24,
                {{"gone", titled("Gone", 0.2, true)}});
    EXPECT_EQ(graph.unresolvedCount, 3);
    EXPECT_TRUE(graph.nodes.at(1).isPlaceholder);
    EXPECT_EQ(graph.edges.at(0).confidence, GraphConfidence::MissingTarget);
}

// With r, a and b the budget of 3 is full, so rc is dropped and sets the flag. The walk has to go
// on after that refusal, because ar comes later and joins two nodes already in.
TEST(GraphBuilder, AFullBudgetStillRecordsEdgesBetweenKnownNodes)
{
    const GraphContext graph = build(
        {rel("ra", "r", "a"), rel("rb", "r", "b"), rel("rc", "r", "c"), rel("ar", "a", "r")}, 2, 3);
    EXPECT_EQ(ids(graph), QStringList({"r@0", "a@1", "b@1"}));
    EXPECT_EQ(edgeIds(graph), QStringList({"ra", "rb", "ar"}));
    EXPECT_TRUE(graph.truncatedByBudget);
}

// In the closed chain b is on the last level and its one edge leads back to a, so nothing is
// hidden. The added relationship points from c to b, which shows that the check for what lies
// outside also looks at incoming edges. c itself is not added.
TEST(GraphBuilder, DepthIsTruncatedExactlyWhenTheLastLevelReachesOutside)
{
    const QList<RelationshipDTO> chain {rel("1", "r", "a"), rel("2", "a", "b")};
    const GraphContext closed = build(chain);
    EXPECT_EQ(ids(closed), QStringList({"r@0", "a@1", "b@2"}));
    EXPECT_FALSE(closed.truncatedByDepth);
    const GraphContext open = build(chain + QList {rel("3", "c", "b")});
    EXPECT_TRUE(open.truncatedByDepth);
    EXPECT_EQ(ids(open).size(), 3);
}

// Each edge as "id:source>target", with "<" for one met from its target's side.
QStringList edgesWithSides(const GraphContext &graph)
{
    // The source is written first whichever side the walk came from, so "cr:c<r" is an edge from c
    // to r met while expanding r.
    QStringList out;
    for (const GraphEdge &edge : graph.edges) {
        out << edge.id + QLatin1Char(':') + edge.sourceId
                + (edge.direction == Direction::Outgoing ? QLatin1Char('>') : QLatin1Char('<'))
                + edge.targetId;
    }
    return out;
}

// Cycles, parallel relationships, a repeated id and a loop, over three levels: the whole result,
// pinned edge by edge.
TEST(GraphBuilder, ATangledGraphIsWalkedLevelByLevelInInputOrder)
{
    // The id "ab" occurs twice, from a to b and later from a to c. The second is skipped as a
    // repeat, so no edge from a to c appears; c is reached through "cr" instead.
    const QList<RelationshipDTO> tangled {
        rel("ra", "r", "a"), rel("ba", "b", "a"), rel("ab", "a", "b"), rel("ab2", "a", "b"),
        rel("ca", "c", "a"), rel("cr", "c", "r"), rel("ab", "a", "c"), rel("bb", "b", "b"),
        rel("cd", "c", "d"), rel("dr", "d", "r"), rel("de", "d", "e")};
    // Expanding r gives ra, then the incoming cr and dr. Expanding a gives ab and ab2, then the
    // incoming ba and ca. Expanding c adds cd, and d adds de. An edge met again from its other end
    // is not repeated.
    const QStringList twoLevels {"ra:r>a", "cr:c<r", "dr:d<r", "ab:a>b", "ab2:a>b",
                                 "ba:b<a", "ca:c<a", "cd:c>d", "de:d>e"};

    const GraphContext two = build(tangled, 2);
    EXPECT_EQ(ids(two), QStringList({"r@0", "a@1", "c@1", "d@1", "b@2", "e@2"}));
    EXPECT_EQ(edgesWithSides(two), twoLevels);
    EXPECT_EQ(two.rootDegree, 3);
    EXPECT_FALSE(two.truncatedByDepth) << "the last level reaches only objects already in";
    EXPECT_FALSE(two.truncatedByBudget);

    // The loop on b is recorded when b itself is expanded. b is at depth 2, so the loop appears
    // with a limit of 3 but not with 2. The nodes stay the same because nothing new lies beyond
    // them.
    const GraphContext three = build(tangled, 3);
    EXPECT_EQ(ids(three), ids(two));
    EXPECT_EQ(edgesWithSides(three), twoLevels + QStringList {"bb:b>b"});
    EXPECT_FALSE(three.truncatedByDepth);
}

// Thousands of objects with alike ids, most of them far from the root: only the neighbourhood
// comes out, and the far side of the last level still counts.
TEST(GraphBuilder, ALongRingIsWalkedOnlyNearTheRoot)
{
    const int count = 5000;
    QList<RelationshipDTO> ring;
    // The modulo closes the ring: the last relationship, ring_4999, leads from obj_4999 back to
    // obj_0.
    for (int i = 0; i < count; ++i) {
        ring << rel(QStringLiteral("ring_%1").arg(i), QStringLiteral("obj_%1").arg(i),
                    QStringLiteral("obj_%1").arg((i + 1) % count));
    }
    const GraphContext graph = build(ring, 3, 64, {}, "obj_0");
    // Three levels in both directions give 1 + 2 * 3 = 7 nodes, far below the budget of 64, so the
    // depth alone stops the walk. It is reported as truncated because obj_3 and obj_4997 still
    // lead to obj_4 and obj_4996.
    EXPECT_EQ(ids(graph),
              QStringList({"obj_0@0", "obj_1@1", "obj_4999@1", "obj_2@2", "obj_4998@2", "obj_3@3",
                           "obj_4997@3"}));
    EXPECT_EQ(edgesWithSides(graph),
              QStringList({"ring_0:obj_0>obj_1", "ring_4999:obj_4999<obj_0", "ring_1:obj_1>obj_2",
                           "ring_4998:obj_4998<obj_4999", "ring_2:obj_2>obj_3",
                           "ring_4997:obj_4997<obj_4998"}));
    EXPECT_EQ(graph.rootDegree, 2);
    EXPECT_TRUE(graph.truncatedByDepth);
}

// The centre is (300, 300) and y grows downward, so straight up means a smaller y. The first ring
// has radius 170, which puts its first node at y = 130, and four nodes land up, right, down and
// left in turn. The outer ring has radius 270, hence y = 30.
TEST(GraphLayout, RingsStartStraightUpAndGoClockwise)
{
    // Positions on a circle carry rounding errors, so an exact comparison could fail on a correct
    // layout.
    const auto near = [](const QPointF &a, const QPointF &b) {
        return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
    };
    const auto positions = [](const QList<RelationshipDTO> &relationships) {
        QList<QPointF> out;
        for (const GraphPlacedNode &node : radialLayout(build(relationships, 3, 64)))
            out << node.position;
        return out;
    };
    EXPECT_EQ(positions({}), QList<QPointF>({QPointF(300, 300)}));
    EXPECT_TRUE(near(positions(star(1)).at(1), {300, 130}));
    const QList<QPointF> two = positions(star(2));
    EXPECT_TRUE(near(two.at(2), {300, 470}));
    const QList<QPointF> four = positions(star(4));
    const QList<QPointF> expected {{300, 130}, {470, 300}, {300, 470}, {130, 300}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(four.at(i + 1), expected.at(i))) << i;
    // A chain has one node per depth, so b and c are each the first of their own depth and share
    // the top of the outer ring. Spread together as two nodes, c would be at the bottom instead.
    const QList<QPointF> deep
        = positions({rel("1", "r", "a"), rel("2", "a", "b"), rel("3", "b", "c")});
    EXPECT_TRUE(near(deep.at(2), {300, 30}));
    EXPECT_TRUE(near(deep.at(3), {300, 30})) << "depths 2 and 3 spread by themselves";
}

TEST(GraphLayout, AnUnorderedGraphIsPlacedByDepthAndLooseEdgesAreLeftOut)
{
    GraphContext graph = build({rel("1", "r", "a"), rel("2", "a", "b")});
    // Puts b first and the root last, so the layout cannot rely on the order of the node list and
    // has to go by depth.
    std::swap(graph.nodes[0], graph.nodes[2]);
    // Its target is not among the nodes and has no position, so the edge cannot be drawn and is
    // left out. The two real edges keep their order.
    graph.edges.append(GraphEdge {"loose", "a", "nowhere", "x"});
    const QList<GraphPlacedNode> placed = radialLayout(graph);
    QList<int> depths;
    for (const GraphPlacedNode &node : placed)
        depths << node.node.depth;
    EXPECT_EQ(depths, QList<int>({0, 1, 2}));
    const QList<GraphPlacedEdge> edges = placeEdges(graph, placed);
    ASSERT_EQ(edges.size(), 2);
    EXPECT_EQ(edges.at(1).edge.id, "2");
    EXPECT_EQ(edges.at(1).from, placed.at(1).position) << "from is the source end";
}

TEST(GraphMapTransform, FitsTheLayoutAndHoldsItsSmallestScale)
{
    // The shorter side decides: 1000 / 750 is about 1.33, so a point 270 from the centre is drawn
    // 360 away. For a 50 by 50 view the quotient would be about 0.067, and the lower limit of 0.1
    // takes over.
    const GraphMapTransform wide {QSizeF(1500, 1000)};
    EXPECT_DOUBLE_EQ(wide.fit(), 1000.0 / 750);
    const QPointF centre = wide.map(GraphLayout::centre);
    EXPECT_EQ(centre, QPointF(750, 500));
    const QPointF outer = wide.map(QPointF(300, 30));
    EXPECT_DOUBLE_EQ(centre.y() - outer.y(), 360);
    EXPECT_DOUBLE_EQ((GraphMapTransform {QSizeF(50, 50)}.fit()), 0.1);
    // The fit is 600 / 750 = 0.8 and the zoom 2, so 10 to the right of the centre becomes 16. The
    // pan is added after scaling and is not scaled itself: x = 300 + 10 + 16 = 326 and y = 300 -
    // 20 = 280.
    const GraphMapTransform moved {QSizeF(600, 600), 2, QSizeF(10, -20)};
    EXPECT_EQ(moved.map(QPointF(310, 300)), QPointF(300 + 10 + 10 * 0.8 * 2, 280));
}

TEST(GraphTexts, HeaderAndCount)
{
    // A limit of 25 holds the root and its 24 neighbours, so nothing is cut and the count has the
    // short form.
    QHash<QString, Info> info {{"r", Info {"Auth flow", "architecture_decision"}}};
    GraphContext graph = build(star(24), 2, 25, info);
    EXPECT_EQ(GraphTexts::headerTitle(graph, "r", std::nullopt), "Auth flow \u2014 Decision");
    // The graph above was built with the old slug, so a new one is built to see this change. A
    // slug without a label of its own is turned into words: "team_note" reads "Team note".
    info["r"].typeSlug = "team_note";
    EXPECT_EQ(GraphTexts::headerTitle(build({}, 2, 24, info), "r", {}),
              "Auth flow \u2014 Team note");
    // The root's label in the graph comes first, then the title passed in, and last a fixed
    // phrase.
    EXPECT_EQ(GraphTexts::headerTitle(GraphContext::empty(), "r", QString("Known")), "Known");
    EXPECT_EQ(GraphTexts::headerTitle(GraphContext::empty(), "r", std::nullopt), "This object")
        << "never the id";

    EXPECT_EQ(GraphTexts::connectionCountText(graph), "24 connections");
    // Set by hand so that the root has more connections than the graph shows, which selects the
    // longer text.
    graph.rootDegree = 40;
    EXPECT_EQ(GraphTexts::connectionCountText(graph), "Showing 24 of 40 connections");
    EXPECT_EQ(GraphTexts::connectionCountText(build(star(1))), "1 connection");
}

TEST(GraphTexts, NotesSayWhatIsHidden)
{
    EXPECT_TRUE(GraphTexts::notes(build(star(2))).isEmpty());
    // The root and n0 to n22 fill the budget, and "x" leads from n0 past the depth limit, so both
    // notes appear. "gone" comes after the budget is full and is not added, so there is no note
    // about removed items. In the next graph it fits and is counted.
    const GraphContext graph
        = build(star(30) + QList {rel("x", "n0", "far"), rel("y", "r", "gone")}, 1, 24,
                {{"gone", titled("", {}, true)}});
    EXPECT_EQ(GraphTexts::notes(graph),
              QStringList({"Some connections are hidden to keep this graph readable.",
                           "There are further connections beyond what's shown here."}));
    const GraphContext broken
        = build({rel("y", "r", "gone")}, 2, 24, {{"gone", titled("", {}, true)}});
    EXPECT_EQ(GraphTexts::notes(broken),
              QStringList({"1 connection(s) point to removed or inaccessible items."}));
}

TEST(GraphTexts, SentencesNameTheSideTheWalkCameFrom)
{
    const QHash<QString, Info> info {{"a", titled("A")}, {"b", titled("B", 0.7)}};
    // The same stored relationship is walked from each of its ends, so its edge is outgoing in one
    // graph and incoming in the other.
    const GraphContext fromA = build({rel("e", "a", "b", "derived_from")}, 2, 24, info, "a");
    const GraphContext fromB = build({rel("e", "a", "b", "derived_from")}, 2, 24, info, "b");
    EXPECT_EQ(GraphTexts::edgeSentence(fromA, fromA.edges.first()), "A derived from B");
    EXPECT_EQ(GraphTexts::edgeSentence(fromB, fromB.edges.first()), "B derived from A");
    // The summary joins the edge's sentence with its confidence text; B's score of 0.7 makes it
    // inferred.
    EXPECT_EQ(GraphTexts::connectionSummary(fromA, fromA.nodes.at(1)),
              "A derived from B \u00B7 Inferred connection");
    EXPECT_EQ(GraphTexts::connectionSummary(fromA, fromA.nodes.at(0)), "Center of this graph");
    // This node has no edge in the graph, so there is nothing to summarize and the result is unset
    // rather than an empty text.
    GraphNode lonely {"z", "Z"};
    EXPECT_FALSE(GraphTexts::connectionSummary(fromA, lonely));
    EXPECT_EQ(GraphTexts::accessibilityText(fromB, fromB.nodes.at(1)), "A. B derived from A");
    EXPECT_EQ(GraphTexts::confidenceText(GraphConfidence::Asserted), "Direct connection");
    EXPECT_EQ(GraphTexts::confidenceText(GraphConfidence::MissingTarget),
              "Connected to a removed or inaccessible item");
    // An empty slug counts as no type, so no dash is left hanging after the title.
    EXPECT_EQ(GraphTexts::detailsLabel(GraphNode {"d", "D", QString("")}), "Details for D");
    EXPECT_EQ(GraphTexts::detailsLabel(GraphNode {"d", "D", QString("research_note")}),
              "Details for D \u2014 Research");
    EXPECT_EQ(GraphTexts::listAccessibleName(GraphContext::empty(), "r"),
              "Graph as a list, centered on a deleted object");
}

// Depths 2 and 3 share a title but remain separate sections, so the title cannot serve as a key
// for a section.
TEST(GraphTexts, SectionsByDepth)
{
    const GraphContext graph = build(
        {rel("1", "r", "a"), rel("2", "r", "b"), rel("3", "a", "c"), rel("4", "c", "d")}, 3, 24);
    QStringList titles;
    for (const GraphTexts::DepthSection &section : GraphTexts::sections(graph))
        titles << section.title + QLatin1Char(':') + QString::number(section.nodes.size());
    EXPECT_EQ(titles,
              QStringList({"Centered on:1", "Directly connected:2", "Further connections:1",
                           "Further connections:1"}));
    EXPECT_TRUE(GraphTexts::sections(GraphContext::empty()).isEmpty());
}

} // namespace graph_context_test
