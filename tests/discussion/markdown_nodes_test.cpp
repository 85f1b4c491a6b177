// A parsed node's one slot for its two parts it never holds both of: what it holds survives every
// copy, move and assignment, whichever part the node it lands in held.
#include "discussion/markdown/markdown_document.h"

#include "log_lines.h"

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace markdown_nodes_test {

namespace {

using Kind = MarkdownInline::Kind;

// QList moves relocatable elements by copying their bytes, without running move constructors or
// destructors, so neither type may hold a pointer into itself. The test that grows a list in place
// relies on this.
static_assert(QTypeInfo<MarkdownBlock>::isRelocatable && QTypeInfo<MarkdownInline>::isRelocatable);

// A new block is made at each call, so what is expected is not the object under test. The two
// counts are of direct inlines and children only.
struct BlockCase
{
    const char *name;
    std::function<MarkdownBlock()> make;
    qsizetype inlines;
    qsizetype children;
};

// Two direct children, a paragraph and a quote with its own paragraph: if the inner level were
// lost, the count would still be 2 but equality would fail.
MarkdownBlock quoteOfTwo()
{
    return MarkdownBlock::quoting(
        {MarkdownBlock::ofInlines({MarkdownInline::ofText(QStringLiteral("c"))}),
         MarkdownBlock::quoting(
             {MarkdownBlock::ofInlines({MarkdownInline::ofText(QStringLiteral("d"))})})});
}

// Has children in the slot and a target beside it, so a copy must bring both along.
MarkdownInline link()
{
    MarkdownInline out = MarkdownInline::holding(
        Kind::Link,
        {MarkdownInline::ofText(QStringLiteral("e")),
         MarkdownInline::holding(Kind::Strong, {MarkdownInline::ofText("f")})});
    out.target.edit().destination = QStringLiteral("https://example.com/");
    return out;
}

const QList<BlockCase> &blockCases()
{
    // Built once and returned by reference, so both loops of the block test walk the same objects
    // and can tell a case from itself by address.
    static const QList<BlockCase> cases {
        {"Paragraph",
         [] {
             return MarkdownBlock::ofInlines({MarkdownInline::ofText(QStringLiteral("a")),
                                              MarkdownInline(Kind::SoftBreak), link()});
         },
         3, 0},
        {"Heading",
         [] {
             return MarkdownBlock::ofInlines({MarkdownInline::ofText(QStringLiteral("b"))},
                                             MarkdownBlock::Kind::Heading, 2);
         },
         1, 0},
        {"Quote", quoteOfTwo, 0, 2},
        {"QuoteOfQuotes",
         [] {
             return MarkdownBlock::quoting({quoteOfTwo(), quoteOfTwo()});
         },
         0, 2},
        {"Rule", [] { return MarkdownBlock(MarkdownBlock::Kind::ThematicBreak); }, 0, 0},
    };
    return cases;
}

// The counts are written by hand in the table, not taken from a built block, so they catch a part
// lost alike in both compared blocks, which equality alone would pass.
void expectHolds(const MarkdownBlock &block, const BlockCase &from, const char *step)
{
    EXPECT_EQ(block, from.make()) << step;
    EXPECT_EQ(block.inlines().size(), from.inlines) << step;
    EXPECT_EQ(block.children().size(), from.children) << step;
    EXPECT_EQ(block.inlines(), from.make().inlines()) << step;
    EXPECT_EQ(block.children(), from.make().children()) << step;
}

} // namespace

TEST(MarkdownNodes, ABlockKeepsWhatItHoldsThroughCopiesMovesAndAssignments)
{
    for (const BlockCase &from : blockCases()) {
        // Five shapes into five make 25 pairs: a slot of inlines, a slot of blocks and an empty
        // one are each overwritten by the others and by their own sort.
        for (const BlockCase &into : blockCases()) {
            SCOPED_TRACE(std::string(from.name) + " into " + into.name);
            const MarkdownBlock source = from.make();
            MarkdownBlock copied(source);
            expectHolds(copied, from, "copied");
            expectHolds(source, from, "copied from");
            MarkdownBlock assigned = into.make();
            assigned = source;
            expectHolds(assigned, from, "assigned");
            MarkdownBlock moveAssigned = into.make();
            // The copy is given up here and not read again; its content goes on through
            // moveAssigned to moved.
            moveAssigned = std::move(copied);
            expectHolds(moveAssigned, from, "move-assigned");
            const MarkdownBlock moved(std::move(moveAssigned));
            expectHolds(moved, from, "moved");
            // Assigned to itself through a reference the compiler cannot see through.
            MarkdownBlock &self = assigned;
            assigned = self;
            expectHolds(assigned, from, "assigned to itself");
            // Different cases must differ, or an assignment that did nothing could pass the checks
            // above.
            if (&from != &into)
                EXPECT_NE(from.make(), into.make());
        }
    }
}

TEST(MarkdownNodes, AnInlineKeepsWhatItHoldsThroughCopiesMovesAndAssignments)
{
    const QList<std::pair<const char *, MarkdownInline>> cases {
        {"Text", MarkdownInline::ofText(QStringLiteral("a"))},
        {"Code", MarkdownInline::ofText(QStringLiteral("b()"), Kind::Code)},
        {"Link", link()},
        {"Emphasis", MarkdownInline::holding(Kind::Emphasis, {link(), link()})},
        {"SoftBreak", MarkdownInline(Kind::SoftBreak)},
    };
    for (const auto &[fromName, from] : cases) {
        for (const auto &[intoName, into] : cases) {
            SCOPED_TRACE(std::string(fromName) + " into " + intoName);
            MarkdownInline copied(from);
            EXPECT_EQ(copied, from);
            EXPECT_EQ(copied.text(), from.text());
            EXPECT_EQ(copied.children(), from.children());
            EXPECT_EQ(copied.destination(), from.destination());
            MarkdownInline assigned = into;
            assigned = from;
            EXPECT_EQ(assigned, from);
            MarkdownInline moveAssigned = into;
            moveAssigned = std::move(copied);
            EXPECT_EQ(moveAssigned, from);
            const MarkdownInline moved(std::move(moveAssigned));
            EXPECT_EQ(moved, from);
            // Text and children share the slot, so at least one of them reads as empty; for a soft
            // break both do.
            EXPECT_EQ(moved.text().isEmpty() || moved.children().isEmpty(), true);
            // Compares the pointers, not the letters. That works because both loops walk the same
            // list, where an entry has the same name pointer each time.
            if (fromName != intoName)
                EXPECT_NE(from, into);
        }
    }
}

TEST(MarkdownNodes, AnEmptySlotSwitchesOverAndReadsAsEmptyWhicheverItHeld)
{
    MarkdownBlock block;
    EXPECT_TRUE(block.inlines().isEmpty());
    EXPECT_TRUE(block.children().isEmpty());
    // Holding no inlines, the slot switches over to blocks, and back.
    block.editInlines();
    EXPECT_EQ(block, MarkdownBlock());
    block.editChildren().append(quoteOfTwo());
    EXPECT_EQ(block.children(), MarkdownDocument {quoteOfTwo()});
    EXPECT_TRUE(block.inlines().isEmpty());
    block.editChildren().clear();
    // Cleared, the block equals a new one: an empty slot compares the same whether it last held
    // blocks or inlines.
    EXPECT_EQ(block, MarkdownBlock());
    block.editInlines().append(MarkdownInline::ofText(QStringLiteral("a")));
    EXPECT_EQ(block, MarkdownBlock::ofInlines({MarkdownInline::ofText(QStringLiteral("a"))}));
    EXPECT_TRUE(block.children().isEmpty());

    MarkdownInline part(Kind::Link);
    part.editText();
    EXPECT_EQ(part, MarkdownInline(Kind::Link));
    part.editChildren().append(MarkdownInline::ofText(QStringLiteral("b")));
    EXPECT_EQ(part, MarkdownInline::holding(Kind::Link, {MarkdownInline::ofText("b")}));
    EXPECT_TRUE(part.text().isEmpty());
    // A node's kind is its own: it is set before or after its part, and does not pick the slot.
    part.kind = Kind::Text;
    EXPECT_EQ(part.children().size(), 1);
}

TEST(MarkdownNodes, AListOfBlocksGrownInPlaceKeepsEachBlocksPart)
{
    MarkdownDocument blocks;
    MarkdownDocument expected;
    // 200 rounds grow each list at both ends to 400 blocks, so the elements are moved many times
    // as the storage runs out.
    for (int i = 0; i < 200; ++i) {
        const BlockCase &shape = blockCases().at(i % blockCases().size());
        blocks.append(shape.make());
        expected.append(shape.make());
        blocks.prepend(shape.make());
        expected.prepend(shape.make());
    }
    // Prepending leaves round 199 in front, so index 10 is round 189, whose shape is 189 % 5 = 4,
    // the rule. Blocks beside the gap are moved to close it.
    blocks.removeAt(10);
    expected.removeAt(10);
    EXPECT_EQ(blocks, expected);
    const MarkdownDocument copy = blocks;
    // The two lists share their data up to here; clearing one must leave the elements of the other
    // alone.
    blocks.clear();
    EXPECT_EQ(copy, expected);
}

#ifdef QT_NO_DEBUG
// Where a fault switches a slot that holds a part, the part is dropped aloud.
TEST(MarkdownNodes, SwitchingASlotThatHoldsAPartSaysSo)
{
    TestSupport::LogLines log(QStringLiteral("Markdown node:"));
    MarkdownBlock block = quoteOfTwo();
    block.editInlines().append(MarkdownInline::ofText(QStringLiteral("a")));
    // One line for the dropped children. The log goes on collecting, so the link's children
    // dropped below bring it to two.
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(block.children().isEmpty());
    MarkdownInline part = link();
    part.editText() = QStringLiteral("b");
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_EQ(part.text(), QStringLiteral("b"));
}
#endif

} // namespace markdown_nodes_test
