// The memory kinds read off a record, the object kind words, and an object's related edges and
// selected context.
#include "foundation/memory_kind.h"
#include "memory/related_edge.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace memory_kind_test {

namespace {

// One record's two words and the kind they must give. An empty `expected` means that the record
// has no memory kind, which is a valid answer and not an error.
struct KindCase
{
    const char *name;
    std::optional<QString> kind;
    std::optional<QString> type;
    std::optional<MemoryKind> expected;
};

class MemoryKindRule : public testing::TestWithParam<KindCase>
{
};

// The kind is tried first and must match exactly; if it is missing or unknown, the type is tried
// without regard to case. For "Task" with "implementation_plan", the capital rules out the kind
// and the type gives Plan.
TEST_P(MemoryKindRule, ReadsTheKindThenTheWireType)
{
    EXPECT_EQ(memoryKind(GetParam().kind, GetParam().type), GetParam().expected);
}

// The type is folded in case but not otherwise repaired: "ARCHITECTURE_DECISION" is found, while
// "research-note" and " note" are not. "defect" is a second word for Bug, yet a valid kind beside
// it still wins.
INSTANTIATE_TEST_SUITE_P(
    Records, MemoryKindRule,
    testing::Values(
        KindCase {"CapitalisedWireType", std::nullopt, "ARCHITECTURE_DECISION",
                  MemoryKind::Decision},
        KindCase {"DefectIsABug", std::nullopt, "Defect", MemoryKind::Bug},
        KindCase {"HyphenIsNoUnderscore", std::nullopt, "research-note", std::nullopt},
        KindCase {"ALeadingSpaceIsKept", std::nullopt, " note", std::nullopt},
        KindCase {"TheKindWins", "task", "implementation_plan", MemoryKind::Task},
        KindCase {"ACapitalisedKindIsIgnored", "Task", "implementation_plan", MemoryKind::Plan},
        KindCase {"AnUnknownKindIsIgnored", "summary", "fact", MemoryKind::Fact},
        KindCase {"KindOverDefect", "research_note", "defect", MemoryKind::ResearchNote},
        KindCase {"SummariesHaveNoKind", std::nullopt, "semantic_summary", std::nullopt},
        KindCase {"Nothing", std::nullopt, std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Raw values are the underscored wire words, not the names of the enum cases, so "researchNote"
// isn't found. The label is a separate word again: "research_note" reads "Research".
TEST(MemoryKindTable, RawValuesLabelsAndSymbols)
{
    EXPECT_EQ(memoryKindFromRawValue("researchNote"), std::nullopt);
    EXPECT_EQ(memoryKindFromRawValue("research_note"), MemoryKind::ResearchNote);
    EXPECT_EQ(memoryKindWord(MemoryKind::ResearchNote), "Research");
    EXPECT_EQ(memoryKindSymbol(MemoryKind::Decision), "checkmark.seal");
    EXPECT_EQ(memoryKindSymbol(MemoryKind::Note), "note.text");
    // Going through the whole list of kinds catches a kind added to it without a raw value that
    // reads back to the same kind.
    for (const MemoryKind kind : allMemoryKinds)
        EXPECT_EQ(memoryKindFromRawValue(memoryKindRawValue(kind)), kind);
}

// Here the type comes before the kind, the reverse of KindCase, and the result is a display word
// that is never missing.
struct WordCase
{
    std::optional<QString> type;
    std::optional<QString> kind;
    const char *word;
};

// A valid kind outranks the type, as "decision" does over "note", except that a work package is a
// Room even with the kind "task". A capitalised or unknown kind is passed over and the type
// decides; an unknown type such as "widget" ends at "Note".
TEST(ObjectKindWord, FollowsTheTable)
{
    const QList<WordCase> cases {
        {QString("WORK_PACKAGE"), QString("task"), "Room"},
        {QString("note"), QString("decision"), "Decision"},
        {QString("plan"), QString("Decision"), "Plan"},
        {QString("defect"), std::nullopt, "Bug"},
        {QString("research_note"), std::nullopt, "Research"},
        {QString("Architecture_Decision"), std::nullopt, "Decision"},
        {QString("implementation_plan"), QString("odd"), "Plan"},
        {QString("Artifact"), std::nullopt, "Artifact"},
        {std::nullopt, QString("assumption"), "Assumption"},
        {QString("widget"), std::nullopt, "Note"},
        {std::nullopt, std::nullopt, "Note"},
    };
    for (const WordCase &c : cases)
        EXPECT_EQ(objectKindWord(c.type, c.kind), QString(c.word))
            << c.type.value_or("-").toStdString() << " " << c.kind.value_or("-").toStdString();
}

// Builds the type from the id, so that an edge made from "r1" carries "refs_r1" and can be traced
// to its relationship. A title left out and an empty title are different inputs, and the edges
// show different texts for them.
RelationshipDTO relationship(const QString &id, const QString &source, const QString &target,
                             std::optional<QString> sourceTitle = std::nullopt,
                             std::optional<QString> targetTitle = std::nullopt)
{
    return RelationshipDTO {.id = id,
                            .workspaceId = "ws",
                            .sourceObjectId = source,
                            .targetObjectId = target,
                            .type = "refs_" + id,
                            .createdAt = "t",
                            .sourceTitle = std::move(sourceTitle),
                            .targetTitle = std::move(targetTitle)};
}

// Seen from "A", r1 goes out, r2 comes in and r3 touches other objects only. Of these, r1 alone
// has titles.
const QList<RelationshipDTO> threeRelationships {relationship("r1", "A", "B", "A", "Bee"),
                                                 relationship("r2", "C", "A"),
                                                 relationship("r3", "D", "E")};

// The edge names the far end: "B" for r1, where A is the source, and "C" for r2, where A is the
// target. r3 is left out, and the order is that of the given list.
TEST(RelatedEdges, BothDirectionsInTheListsOrder)
{
    const QList<RelatedEdge> edges = RelatedEdge::edges(QString("A"), threeRelationships);
    ASSERT_EQ(edges.size(), 2);
    EXPECT_EQ(edges.at(0),
              (RelatedEdge {"r1", "B", "Bee", "refs_r1", RelatedEdge::Direction::Outgoing}));
    EXPECT_EQ(
        edges.at(1),
        (RelatedEdge {"r2", "C", "a deleted object", "refs_r2", RelatedEdge::Direction::Incoming}))
        << "an end the server names no title for no longer exists: never its id";
    // The third argument caps the number of edges. Zero and negative caps give an empty list, and
    // so does a missing object id.
    EXPECT_EQ(RelatedEdge::edges(QString("A"), threeRelationships, 1).size(), 1);
    EXPECT_TRUE(RelatedEdge::edges(QString("A"), threeRelationships, 0).isEmpty());
    EXPECT_TRUE(RelatedEdge::edges(QString("A"), threeRelationships, -3).isEmpty());
    EXPECT_TRUE(RelatedEdge::edges(std::nullopt, threeRelationships).isEmpty());
}

// Both ends match the object here, yet the relationship must count once, as outgoing. The empty
// title reads "Untitled object" because the object exists; "a deleted object" is kept for a title
// that is missing.
TEST(RelatedEdges, ASelfRelationshipIsOneOutgoingEdgeAndAnEmptyTitleReadsUntitled)
{
    const QList<RelatedEdge> edges
        = RelatedEdge::edges(QString("A"), {relationship("r", "A", "A", "", "")});
    ASSERT_EQ(edges.size(), 1);
    EXPECT_EQ(edges.at(0).direction, RelatedEdge::Direction::Outgoing);
    EXPECT_EQ(edges.at(0).objectId, "A");
    EXPECT_EQ(edges.at(0).title, "Untitled object");
}

// The count is taken over the full list and only the edges are cut, so 25 relationships give a
// count of 25 beside 10 edges. The number shown must therefore come from `connectedCount` and not
// from the size of `edges`.
TEST(SelectedItemContext, CountsEveryEdgeAndKeepsTheFirstTen)
{
    QList<RelationshipDTO> many;
    for (int i = 0; i < 25; ++i)
        many.append(relationship(QString::number(i), "A", QStringLiteral("T%1").arg(i)));
    const auto context = SelectedItemContext::make(QString("A"), QString("Alpha"), many);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->connectedCount, 25);
    ASSERT_EQ(context->edges.size(), 10);
    // The targets are T0 to T24, so T9 at index 9 shows that the first ten are kept in order.
    EXPECT_EQ(context->edges.at(9).objectId, "T9");
    EXPECT_EQ(context->title, "Alpha");
    // Without an object id there is no context. An id that no relationship mentions still gives
    // one, with no edges and, for want of a title, the id as its title.
    EXPECT_FALSE(SelectedItemContext::make(std::nullopt, QString("x"), many));
    const auto lonely = SelectedItemContext::make(QString("Z"), std::nullopt, many);
    ASSERT_TRUE(lonely);
    EXPECT_EQ(lonely->title, "Z");
    EXPECT_EQ(lonely->connectedCount, 0);
    EXPECT_TRUE(lonely->edges.isEmpty());
}

} // namespace

} // namespace memory_kind_test
