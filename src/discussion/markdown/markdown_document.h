#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A part of a parsed node only some kinds have, held behind a pointer so the many nodes without
// it pay only that: a copy of it, or none (read as an empty one).
template<typename Part> class MarkdownApart
{
public:
    MarkdownApart() = default;
    MarkdownApart(const MarkdownApart &other)
        : m_part(other.m_part ? std::make_unique<Part>(*other.m_part) : nullptr)
    { }
    MarkdownApart(MarkdownApart &&other) noexcept = default;
    MarkdownApart &operator=(const MarkdownApart &other)
    {
        if (this != &other)
            m_part = other.m_part ? std::make_unique<Part>(*other.m_part) : nullptr;
        return *this;
    }
    MarkdownApart &operator=(MarkdownApart &&other) noexcept = default;
    ~MarkdownApart() = default;

    const Part &get() const
    {
        static const Part none;
        return m_part ? *m_part : none;
    }
    Part &edit()
    {
        if (!m_part)
            m_part = std::make_unique<Part>();
        return *m_part;
    }
    bool operator==(const MarkdownApart &other) const { return get() == other.get(); }

private:
    std::unique_ptr<Part> m_part;
};

// A parsed Markdown body as plain values, so views draw it node by node and never hand the
// text to a rich-text engine. Raw HTML keeps its literal text.
struct MarkdownInline
{
    enum class Kind {
        Text,
        Code,
        SoftBreak,
        LineBreak,
        Emphasis,
        Strong,
        Strikethrough,
        Link,
        Image,
        RawHtml
    };

    // What only links and images hold, kept apart.
    struct Target
    {
        QString destination;
        QString title; // the title written after the destination
        bool operator==(const Target &other) const = default;
    };

    Kind kind = Kind::Text;
    QString text; // text, code and raw HTML literals
    MarkdownApart<Target> target; // links and images
    QList<MarkdownInline> children;

    const QString &destination() const { return target.get().destination; }
    const QString &title() const { return target.get().title; }

    bool operator==(const MarkdownInline &other) const;
};

struct MarkdownBlock
{
    enum class Kind : quint8 {
        Paragraph,
        Heading,
        BlockQuote,
        BulletList,
        OrderedList,
        CodeBlock,
        HtmlBlock,
        ThematicBreak,
        Table
    };

    // How a table's column lines its cells up; `None` when its delimiter row has no colon.
    enum class Alignment { None, Left, Center, Right };

    // One list item: its blocks, and its check box when it is a task.
    struct Item
    {
        QList<MarkdownBlock> blocks;
        std::optional<bool> checked;
        bool operator==(const Item &other) const;
    };

    using Cells = QList<MarkdownInline>;
    using Rows = QList<QList<Cells>>;

    // What only code, HTML blocks, lists and tables hold, kept apart: a body's many other blocks
    // pay a pointer for it.
    struct Rare
    {
        QString literal;
        QString info;
        QList<Alignment> alignments;
        QList<Item> items;
        Rows rows;
        bool operator==(const Rare &other) const;
    };

    // Small fields first, so that they share one word.
    Kind kind = Kind::Paragraph;
    qint8 headingLevel = 0;
    bool tight = true; // lists: no blank line between or inside the items
    int start = 1; // the first number of an ordered list
    QList<MarkdownInline> inlines; // paragraphs and headings
    QList<MarkdownBlock> children; // block quotes
    MarkdownApart<Rare> rare;

    // Code and HTML blocks' text, a code block's info string, a table's alignment of each column.
    const QString &literal() const { return rare.get().literal; }
    const QString &info() const { return rare.get().info; }
    const QList<Alignment> &alignments() const { return rare.get().alignments; }
    // A list's items; a table's rows of cells, the first its header.
    const QList<Item> &items() const { return rare.get().items; }
    const Rows &rows() const { return rare.get().rows; }
    QList<Item> &editItems() { return rare.edit().items; }
    Rows &editRows() { return rare.edit().rows; }

    bool operator==(const MarkdownBlock &other) const;
};

// Moved as their bytes: a body's list of blocks grows in place, never held twice while it grows.
Q_DECLARE_TYPEINFO(MarkdownInline, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(MarkdownBlock::Item, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(MarkdownBlock, Q_RELOCATABLE_TYPE);

using MarkdownDocument = QList<MarkdownBlock>;

// A column's alignment as text is laid out: left where the delimiter row names none.
Qt::Alignment textAlignment(MarkdownBlock::Alignment alignment);

// GitHub-flavoured Markdown (autolink, strikethrough, tagfilter, tasklist, table) into its
// top-level blocks. Thread-safe.
MarkdownDocument parseMarkdown(const QString &text);

// How many block levels the document has: the top level is 1; a quote's blocks and a list's
// items' blocks are the next.
int markdownBlockDepth(const MarkdownDocument &document);

// The characters a block holds as a copy of its text does: its text and literals, and one for
// each block, list item, table row and cell.
qsizetype markdownCharacters(const MarkdownBlock &block);

// The block's parts a layout weighs: itself, and the blocks, list items, table rows and cells it
// holds.
qsizetype markdownParts(const MarkdownBlock &block);

// A body's first top-level blocks and what a reader of the rest needs without its blocks. The
// text is parsed a piece of about `pieceBytes` (and at most 128 lines) at a time, each piece
// ending where its last top-level block starts, so that neither the parser's tree nor the blocks
// of a long body are ever whole (a list going on past a piece goes on at its last item, or at the
// last block of that item under a copy of its marker, a table at its last row under a copy of its
// header and delimiter rows, a quote at its last block or into it, at any depth, a paragraph of
// plain text, quoted or in a list's last item, at its last line); the blocks match those
// `parseMarkdown` gives. A wide table's rows are read a few columns at a time, or without the
// parser where their cells are plain text, since the parser's cost for a row grows with the square
// of its cells. Blocks are kept until they hold `characters` (`markdownCharacters`) or `count`
// parts (`markdownParts`); the rest are only counted, and a paragraph going on past them keeps
// only its first inlines.
struct MarkdownHead
{
    MarkdownDocument blocks;
    // `blocks` are all the body's.
    bool whole = true;
    // The characters of the blocks past `blocks`.
    qsizetype restCharacters = 0;
    // `markdownBlockDepth` of the whole body.
    int depth = 0;
};

MarkdownHead parseMarkdownHead(const QString &text, qsizetype characters, qsizetype count,
                               qsizetype pieceBytes = 8192);
