#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <new>
#include <optional>
#include <utility>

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

// Which of its two parts a node's one slot holds (`MarkdownSlot`).
enum class MarkdownHolds : quint8 { Nothing, First, Second };

// One place for two parts a node never holds both of (a block's inlines or its blocks; an
// inline's text or its inlines), so that each node pays for one. The slot does not know which it
// holds: its node keeps that, a `MarkdownHolds` in the spare bytes of its small fields, and
// passes it in. Switching a slot that holds a part which is not empty is a fault of the caller;
// the part is never dropped unsaid.
template<typename First, typename Second> class MarkdownSlot
{
public:
    MarkdownSlot() { }
    MarkdownSlot(const MarkdownSlot &) = delete;
    MarkdownSlot &operator=(const MarkdownSlot &) = delete;
    // Its node ends the part it holds (`clear`).
    ~MarkdownSlot() { }

    // Into a slot holding nothing: a copy of what `other` holds, or what it held moved out.
    void copyFrom(MarkdownHolds holds, const MarkdownSlot &other)
    {
        if (holds == MarkdownHolds::First)
            new (&m_first) First(other.m_first);
        else if (holds == MarkdownHolds::Second)
            new (&m_second) Second(other.m_second);
    }
    void moveFrom(MarkdownHolds holds, MarkdownSlot &other) noexcept
    {
        if (holds == MarkdownHolds::First)
            new (&m_first) First(std::move(other.m_first));
        else if (holds == MarkdownHolds::Second)
            new (&m_second) Second(std::move(other.m_second));
    }
    void clear(MarkdownHolds &holds) noexcept
    {
        if (holds == MarkdownHolds::First)
            m_first.~First();
        else if (holds == MarkdownHolds::Second)
            m_second.~Second();
        holds = MarkdownHolds::Nothing;
    }

    // The part asked for, empty when the slot holds the other or none.
    const First &first(MarkdownHolds holds) const
    {
        static const First none;
        return holds == MarkdownHolds::First ? m_first : none;
    }
    const Second &second(MarkdownHolds holds) const
    {
        static const Second none;
        return holds == MarkdownHolds::Second ? m_second : none;
    }
    // The part asked for to write, the slot switched over to it when it holds the other empty
    // or none.
    First &editFirst(MarkdownHolds &holds)
    {
        if (holds != MarkdownHolds::First) {
            switchFrom(holds, holds == MarkdownHolds::Second && !m_second.isEmpty());
            new (&m_first) First();
            holds = MarkdownHolds::First;
        }
        return m_first;
    }
    Second &editSecond(MarkdownHolds &holds)
    {
        if (holds != MarkdownHolds::Second) {
            switchFrom(holds, holds == MarkdownHolds::First && !m_first.isEmpty());
            new (&m_second) Second();
            holds = MarkdownHolds::Second;
        }
        return m_second;
    }

private:
    void switchFrom(MarkdownHolds &holds, bool holdsSome)
    {
        Q_ASSERT_X(!holdsSome, "MarkdownSlot", "a node holds one of its two parts, never both");
        if (holdsSome)
            qCritical("Markdown node: a part was dropped for the other, which a node never holds "
                      "with it");
        clear(holds);
    }

    union {
        First m_first;
        Second m_second;
    };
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

    MarkdownInline() = default;
    explicit MarkdownInline(Kind kind)
        : kind(kind)
    { }
    // A text, code or raw HTML inline.
    static MarkdownInline ofText(QString text, Kind kind = Kind::Text)
    {
        MarkdownInline out(kind);
        out.editText() = std::move(text);
        return out;
    }
    // An emphasis, strong, strikethrough, link or image inline.
    static MarkdownInline holding(Kind kind, QList<MarkdownInline> children)
    {
        MarkdownInline out(kind);
        out.editChildren() = std::move(children);
        return out;
    }
    MarkdownInline(const MarkdownInline &other)
        : kind(other.kind)
        , m_holds(other.m_holds)
        , target(other.target)
    {
        m_slot.copyFrom(m_holds, other.m_slot);
    }
    MarkdownInline(MarkdownInline &&other) noexcept
        : kind(other.kind)
        , m_holds(other.m_holds)
        , target(std::move(other.target))
    {
        m_slot.moveFrom(m_holds, other.m_slot);
    }
    MarkdownInline &operator=(const MarkdownInline &other)
    {
        if (this != &other)
            *this = MarkdownInline(other);
        return *this;
    }
    MarkdownInline &operator=(MarkdownInline &&other) noexcept
    {
        if (this != &other) {
            m_slot.clear(m_holds);
            kind = other.kind;
            m_holds = other.m_holds;
            m_slot.moveFrom(m_holds, other.m_slot);
            target = std::move(other.target);
        }
        return *this;
    }
    ~MarkdownInline() { m_slot.clear(m_holds); }

    // A field added here is copied and moved by the members above.
    Kind kind = Kind::Text;

private:
    MarkdownHolds m_holds = MarkdownHolds::Nothing;
    MarkdownSlot<QString, QList<MarkdownInline>> m_slot;

public:
    MarkdownApart<Target> target; // links and images

    // Text, code and raw HTML literals.
    const QString &text() const { return m_slot.first(m_holds); }
    QString &editText() { return m_slot.editFirst(m_holds); }
    // What emphasis, strong, strikethrough, links and images hold.
    const QList<MarkdownInline> &children() const { return m_slot.second(m_holds); }
    QList<MarkdownInline> &editChildren() { return m_slot.editSecond(m_holds); }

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

    MarkdownBlock() = default;
    explicit MarkdownBlock(Kind kind)
        : kind(kind)
    { }
    // A paragraph, or a heading of `headingLevel`.
    static MarkdownBlock ofInlines(QList<MarkdownInline> inlines, Kind kind = Kind::Paragraph,
                                   qint8 headingLevel = 0)
    {
        MarkdownBlock out(kind);
        out.headingLevel = headingLevel;
        out.editInlines() = std::move(inlines);
        return out;
    }
    static MarkdownBlock quoting(QList<MarkdownBlock> children)
    {
        MarkdownBlock out(Kind::BlockQuote);
        out.editChildren() = std::move(children);
        return out;
    }
    MarkdownBlock(const MarkdownBlock &other)
        : kind(other.kind)
        , headingLevel(other.headingLevel)
        , tight(other.tight)
        , m_holds(other.m_holds)
        , start(other.start)
        , rare(other.rare)
    {
        m_slot.copyFrom(m_holds, other.m_slot);
    }
    MarkdownBlock(MarkdownBlock &&other) noexcept
        : kind(other.kind)
        , headingLevel(other.headingLevel)
        , tight(other.tight)
        , m_holds(other.m_holds)
        , start(other.start)
        , rare(std::move(other.rare))
    {
        m_slot.moveFrom(m_holds, other.m_slot);
    }
    MarkdownBlock &operator=(const MarkdownBlock &other)
    {
        if (this != &other)
            *this = MarkdownBlock(other);
        return *this;
    }
    MarkdownBlock &operator=(MarkdownBlock &&other) noexcept
    {
        if (this != &other) {
            m_slot.clear(m_holds);
            kind = other.kind;
            headingLevel = other.headingLevel;
            tight = other.tight;
            m_holds = other.m_holds;
            start = other.start;
            m_slot.moveFrom(m_holds, other.m_slot);
            rare = std::move(other.rare);
        }
        return *this;
    }
    ~MarkdownBlock() { m_slot.clear(m_holds); }

    // Small fields first, so that they share one word. A field added here is copied and moved by
    // the members above.
    Kind kind = Kind::Paragraph;
    qint8 headingLevel = 0;
    bool tight = true; // lists: no blank line between or inside the items

private:
    MarkdownHolds m_holds = MarkdownHolds::Nothing;

public:
    int start = 1; // the first number of an ordered list

private:
    MarkdownSlot<QList<MarkdownInline>, QList<MarkdownBlock>> m_slot;

public:
    MarkdownApart<Rare> rare;

    // Paragraphs' and headings' inlines.
    const QList<MarkdownInline> &inlines() const { return m_slot.first(m_holds); }
    QList<MarkdownInline> &editInlines() { return m_slot.editFirst(m_holds); }
    // Block quotes' blocks.
    const QList<MarkdownBlock> &children() const { return m_slot.second(m_holds); }
    QList<MarkdownBlock> &editChildren() { return m_slot.editSecond(m_holds); }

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

// A body holds a great many of them: a field that grows one grows every body.
static_assert(sizeof(MarkdownInline) == 40);
static_assert(sizeof(MarkdownBlock) == 40);

// Moved as their bytes: a body's list of blocks grows in place, never held twice while it grows.
// Their parts are (a list and a string are a pointer to shared data, a pointer into it and a
// size; `MarkdownApart` a pointer), whichever their slot holds.
static_assert(QTypeInfo<QString>::isRelocatable);
static_assert(QTypeInfo<QList<MarkdownInline>>::isRelocatable);
static_assert(QTypeInfo<QList<MarkdownBlock>>::isRelocatable);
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
