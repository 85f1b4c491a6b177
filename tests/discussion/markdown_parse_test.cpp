// Markdown of any nesting parsed into a shallow document: what nests past the kept levels stays
// as its text, for message bodies and files alike.
#include "discussion/markdown/markdown_content_cache.h"
#include "discussion/markdown/markdown_document.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace markdown_parse_test {

namespace {

// Every text of the document, its blocks and inlines walked with an explicit stack so that the
// check itself survives any depth.
QString allText(const MarkdownDocument &document, int *deepestInline = nullptr)
{
    QString out;
    std::vector<std::pair<const MarkdownInline *, int>> inlines;
    std::vector<const MarkdownBlock *> blocks;
    for (const MarkdownBlock &block : document)
        blocks.push_back(&block);
    while (!blocks.empty()) {
        const MarkdownBlock *block = blocks.back();
        blocks.pop_back();
        out += block->literal;
        for (const MarkdownInline &part : block->inlines)
            inlines.push_back({&part, 1});
        for (const MarkdownBlock &child : block->children)
            blocks.push_back(&child);
        for (const MarkdownBlock::Item &item : block->items)
            for (const MarkdownBlock &child : item.blocks)
                blocks.push_back(&child);
    }
    int deepest = 0;
    while (!inlines.empty()) {
        const auto [part, level] = inlines.back();
        inlines.pop_back();
        deepest = std::max(deepest, level);
        out += part->text;
        for (const MarkdownInline &child : part->children)
            inlines.push_back({&child, level + 1});
    }
    if (deepestInline)
        *deepestInline = deepest;
    return out;
}

struct DeepCase
{
    const char *name;
    QString text;
    // A piece of the text that must still be found in the document.
    QString kept;
};

QString nestedEmphasis(int levels)
{
    return QStringLiteral("*a ").repeated(levels) + QStringLiteral("core")
        + QStringLiteral(" a*").repeated(levels);
}

QString indentedList(int levels)
{
    QStringList lines;
    for (int i = 0; i < levels; ++i)
        lines << QString(i * 2, u' ') + QStringLiteral("- level");
    lines << QString(levels * 2, u' ') + QStringLiteral("- bottom");
    return lines.join(u'\n');
}

class DeepMarkdown : public testing::TestWithParam<DeepCase>
{
};

} // namespace

TEST_P(DeepMarkdown, ParsesShallowAndKeepsTheTextPastTheKeptLevels)
{
    const MarkdownDocument document = parseMarkdown(GetParam().text);
    ASSERT_FALSE(document.isEmpty());
    EXPECT_LE(markdownBlockDepth(document), 32);
    int deepestInline = 0;
    EXPECT_TRUE(allText(document, &deepestInline).contains(GetParam().kept));
    EXPECT_LE(deepestInline, 32);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeepMarkdown,
    testing::Values(
        // 32 KB of alternating quote and list markers: sixteen thousand containers.
        DeepCase {"QuoteListMarkers", QStringLiteral("> - ").repeated(8000) + QStringLiteral("end"),
                  QStringLiteral("> - > - end")},
        DeepCase {"QuoteMarkers", QString(20000, u'>') + QStringLiteral(" deep"),
                  QStringLiteral(">>> deep")},
        DeepCase {"IndentedList", indentedList(3000), QStringLiteral("- bottom")},
        DeepCase {"NestedEmphasis", nestedEmphasis(8000), QStringLiteral("core")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DeepMarkdown, TheLevelsKeptAreStructureAndTheRestIsItsSourceInOneParagraph)
{
    const MarkdownDocument document = parseMarkdown(QString(40, u'>') + QStringLiteral(" deep"));
    const MarkdownBlock *block = &document.first();
    for (int level = 1; level < 32; ++level) {
        ASSERT_EQ(block->kind, MarkdownBlock::Kind::BlockQuote) << level;
        ASSERT_EQ(block->children.size(), 1);
        block = &block->children.first();
    }
    EXPECT_EQ(block->kind, MarkdownBlock::Kind::Paragraph);
    ASSERT_EQ(block->inlines.size(), 1);
    EXPECT_EQ(block->inlines.first().text, QString(9, u'>') + QStringLiteral(" deep"));
}

TEST(DeepMarkdown, AMessageOfNestedQuoteAndListMarkersShowsAsItsPlainText)
{
    const QString text = QStringLiteral("> - ").repeated(8000);
    const MarkdownRendering rendering = MarkdownContentCache::render(text);
    EXPECT_EQ(rendering.kind, MarkdownRendering::Kind::Plain);
    EXPECT_EQ(rendering.plain,
              text.left(MarkdownContentCache::plainCut) + QStringLiteral("\n… [truncated]"));
}

} // namespace markdown_parse_test
