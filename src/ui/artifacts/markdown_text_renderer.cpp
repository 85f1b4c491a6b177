/*
 * Turns Markdown source into a QTextDocument in two steps. RunBuilder flattens the parsed tree
 * into runs, pieces of text that carry their inline flags and the chain of blocks around them,
 * innermost first. render() then writes the runs in order and compares the ids in that chain with
 * the previous run's to see where a block begins, which is where gaps, list prefixes, table cells
 * and finished diagrams are handled. The look of a run is worked out from its chain and flags
 * alone, by blockStyle() and runAttributes().
 */
#include "ui/artifacts/markdown_text_renderer.h"

#include "discussion/markdown/markdown_document.h"

#include <QFontMetrics>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <map>
#include <tuple>

namespace MarkdownTextRenderer {

namespace {

using Components = QList<BlockComponent>;

// Puts the new component in front, so a chain reads from the innermost block outwards: a paragraph
// in a bullet list gives Other, ListItem, UnorderedList. blockStyle(), listPrefix() and
// componentOf() rely on that order.
Components inside(BlockComponent component, const Components &outer)
{
    Components components {component};
    components.append(outer);
    return components;
}

// Removes one newline at most: "a\n\n" becomes "a\n", so blank lines at the end of a code block
// survive.
QString withoutFinalNewline(QString text)
{
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// Walks the parsed tree into runs, giving every block its own identity.
class RunBuilder
{
public:
    QList<Run> runs;

    void blocks(const QList<MarkdownBlock> &blocks, const Components &outer)
    {
        for (const MarkdownBlock &each : blocks)
            block(each, outer);
    }

private:
    // Ids start at 1 and are not reused within a builder. They are what tells two neighbouring
    // paragraphs apart, whose components are otherwise equal.
    BlockComponent make(BlockComponent::Kind kind)
    {
        BlockComponent component;
        component.kind = kind;
        component.id = m_nextId++;
        return component;
    }

    // Calls itself through blocks() for quotes and list items, with the chain one or two
    // components longer each time. Each call copies the chain, so siblings do not affect each
    // other.
    void block(const MarkdownBlock &block, const Components &outer)
    {
        using Kind = MarkdownBlock::Kind;
        switch (block.kind) {
        case Kind::Paragraph:
            inlines(block.inlines(), inside(make(BlockComponent::Kind::Other), outer), Run {});
            break;
        case Kind::Heading: {
            BlockComponent heading = make(BlockComponent::Kind::Heading);
            heading.headingLevel = block.headingLevel;
            inlines(block.inlines(), inside(heading, outer), Run {});
            break;
        }
        case Kind::BlockQuote:
            blocks(block.children(), inside(make(BlockComponent::Kind::BlockQuote), outer));
            break;
        case Kind::BulletList:
        case Kind::OrderedList: {
            const bool ordered = block.kind == Kind::OrderedList;
            // Made once and shared by all the items, while each item below gets a component of its
            // own.
            BlockComponent list = make(ordered ? BlockComponent::Kind::OrderedList
                                               : BlockComponent::Kind::UnorderedList);
            for (qsizetype i = 0; i < block.items().size(); ++i) {
                BlockComponent item = make(BlockComponent::Kind::ListItem);
                // An ordered list that starts at 3 numbers its items 3, 4, 5; a bullet list counts
                // 1, 2, 3.
                item.ordinal = int(ordered ? block.start + i : i + 1);
                item.checked = block.items()[i].checked;
                // A task without a paragraph still shows its box.
                if (item.checked && block.items()[i].blocks.isEmpty())
                    append(QStringLiteral(" "), inside(item, inside(list, outer)), Run {});
                blocks(block.items()[i].blocks, inside(item, inside(list, outer)));
            }
            break;
        }
        case Kind::CodeBlock: {
            BlockComponent code = make(BlockComponent::Kind::CodeBlock);
            // Only the first word of the info string is the language: "python title=x" gives
            // "python". An empty one leaves the language unset.
            const QString language = block.info().trimmed().section(QLatin1Char(' '), 0, 0);
            if (!language.isEmpty())
                code.language = language;
            append(withoutFinalNewline(block.literal()), inside(code, outer), Run {});
            break;
        }
        case Kind::HtmlBlock:
            // The HTML is shown as its source text and is not interpreted.
            append(withoutFinalNewline(block.literal()),
                   inside(make(BlockComponent::Kind::Other), outer), Run {});
            break;
        // Leaves no run, so the blocks around it are parted by the usual gap only.
        case Kind::ThematicBreak:
            break;
        case Kind::Table: {
            BlockComponent table = make(BlockComponent::Kind::Table);
            // In a Table component row and column hold the table's size; in a TableCell they hold
            // a position counted from 0.
            table.row = int(block.rows().size());
            table.column = int(block.alignments().size());
            // A row may have more cells than there are alignments: 2 alignments and a row of 3
            // cells make 3 columns. Otherwise render() would look up a cell outside the table.
            for (const auto &row : block.rows())
                table.column = std::max(table.column, int(row.size()));
            for (qsizetype r = 0; r < block.rows().size(); ++r) {
                for (qsizetype c = 0; c < block.rows()[r].size(); ++c) {
                    // A cell without text leaves no run and stays blank in the table. The size
                    // above keeps its place, so later cells do not move up.
                    BlockComponent cell = make(BlockComponent::Kind::TableCell);
                    cell.row = int(r);
                    cell.column = int(c);
                    if (c < block.alignments().size())
                        cell.alignment = textAlignment(block.alignments()[c]);
                    Run flags;
                    // The first row is the header and is made bold through the same flag as strong
                    // text.
                    flags.strong = r == 0;
                    inlines(block.rows()[r][c], inside(cell, inside(table, outer)), flags);
                }
            }
            break;
        }
        }
    }

    // Flags go down by value and are added to a copy, so they end with their element: in "**a *b*
    // c**" all three parts are strong and only b is emphasized.
    void inlines(const QList<MarkdownInline> &inlines, const Components &block, Run flags)
    {
        using Kind = MarkdownInline::Kind;
        for (const MarkdownInline &each : inlines) {
            Run nested = flags;
            switch (each.kind) {
            case Kind::Text:
            case Kind::RawHtml:
                append(each.text(), block, flags);
                break;
            case Kind::Code:
                nested.code = true;
                append(each.text(), block, nested);
                break;
            case Kind::SoftBreak:
                append(QStringLiteral(" "), block, flags);
                break;
            case Kind::LineBreak:
                // A line separator breaks the line without starting a new text block, as "\n"
                // would in insertText().
                append(QString(QChar::LineSeparator), block, flags);
                break;
            case Kind::Emphasis:
                nested.emphasized = true;
                // The parameter hides the method of the same name, hence the explicit this.
                this->inlines(each.children(), block, nested);
                break;
            case Kind::Strong:
                nested.strong = true;
                this->inlines(each.children(), block, nested);
                break;
            case Kind::Link:
                // Only the flag and the title are kept, not the target, so a link is drawn as one
                // but leads nowhere in the document.
                nested.link = true;
                nested.title = each.title();
                this->inlines(each.children(), block, nested);
                break;
            case Kind::Strikethrough:
                nested.struck = true;
                this->inlines(each.children(), block, nested);
                break;
            case Kind::Image:
                // Images are never fetched: their description stands in.
                if (!each.title().isEmpty())
                    nested.title = each.title();
                this->inlines(each.children(), block, nested);
                break;
            }
        }
    }

    void append(const QString &text, const Components &block, Run flags)
    {
        // No run is ever empty, so a block without text takes part in neither gaps nor prefixes.
        if (text.isEmpty())
            return;
        flags.text = text;
        flags.block = block;
        runs.append(flags);
    }

    int m_nextId = 1;
};

struct PendingDiagram
{
    QString language;
    QString source;
    // Supplies the format for the source when no picture can be drawn.
    Run first;
};

QTextCharFormat charFormat(const RunAttributes &attributes)
{
    QTextCharFormat format;
    format.setFont(attributes.font);
    format.setForeground(attributes.color);
    format.setFontUnderline(attributes.underline);
    return format;
}

QTextCharFormat charFormat(const Run &run, const MarkdownStyles &styles)
{
    QTextCharFormat format = charFormat(runAttributes(run, styles));
    if (!run.title.isEmpty())
        format.setToolTip(run.title);
    return format;
}

// The runs' formats, made once per look: a long file has thousands of runs and a handful of
// looks, and a format made again is hashed again where the document files it.
class RunFormats
{
public:
    // Keeps a reference, so the styles have to outlive this object.
    explicit RunFormats(const MarkdownStyles &styles)
        : m_styles(styles)
    { }

    // The reference stays valid while more formats are added, since std::map does not move its
    // elements.
    const QTextCharFormat &of(const Run &run)
    {
        const BlockStyle style = blockStyle(run);
        // The code language is left out because runAttributes() does not read it. Whatever that
        // function comes to depend on has to be added here, or runs with different looks would
        // share a format.
        Look look {int(style.kind), style.headingLevel, run.code, run.strong,
                   run.emphasized,  run.struck,         run.link, run.title};
        auto found = m_made.find(look);
        if (found == m_made.end())
            found = m_made.emplace(std::move(look), charFormat(run, m_styles)).first;
        return found->second;
    }

private:
    // What `runAttributes` and the tooltip read of a run.
    using Look = std::tuple<int, int, bool, bool, bool, bool, bool, QString>;

    const MarkdownStyles &m_styles;
    std::map<Look, QTextCharFormat> m_made;
};

// Finds the innermost component of the kind. The pointer leads into the run's own chain and is
// valid only as long as the run.
const BlockComponent *componentOf(const Run &run, BlockComponent::Kind kind)
{
    for (const BlockComponent &component : run.block)
        if (component.kind == kind)
            return &component;
    return nullptr;
}

// A table with a hairline grid in the secondary colour, as wide as its content.
QTextTable *insertTable(QTextCursor &cursor, const BlockComponent &table,
                        const MarkdownStyles &styles)
{
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderBrush(styles.secondary);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(6);
    format.setHeaderRowCount(1);
    // One line of the body font, the same height as the blank line that separates other blocks.
    const int blankLine = QFontMetrics(styles.body).lineSpacing();
    format.setTopMargin(blankLine);
    format.setBottomMargin(blankLine);
    // QTextCursor inserts no table for zero rows or columns, hence at least one of each.
    return cursor.insertTable(std::max(1, table.row), std::max(1, table.column), format);
}

} // namespace

QList<Run> runs(const QString &source)
{
    RunBuilder builder;
    builder.blocks(parseMarkdown(source), {});
    return builder.runs;
}

// Two runs are in the same block exactly when these lists are equal. In a list with two
// one-paragraph items the runs have {3, 2, 1} and {5, 4, 1}: same list, different item and
// paragraph.
QList<int> blockIdentity(const Run &run)
{
    QList<int> identity;
    identity.reserve(run.block.size());
    for (const BlockComponent &component : run.block)
        identity.append(component.id);
    return identity;
}

// The innermost of heading, code and quote decides: a code block inside a quote is styled as code.
// Lists and tables do not change the style.
BlockStyle blockStyle(const Run &run)
{
    for (const BlockComponent &component : run.block) {
        switch (component.kind) {
        case BlockComponent::Kind::Heading:
            return {BlockStyle::Kind::Heading, component.headingLevel, std::nullopt};
        case BlockComponent::Kind::CodeBlock:
            return {BlockStyle::Kind::Code, 0, component.language};
        case BlockComponent::Kind::BlockQuote:
            return {BlockStyle::Kind::Quote, 0, std::nullopt};
        default:
            break;
        }
    }
    return {};
}

std::optional<QString> listPrefix(const Run &run)
{
    std::optional<int> ordinal;
    std::optional<bool> checked;
    bool numbered = false;
    for (const BlockComponent &component : run.block) {
        switch (component.kind) {
        case BlockComponent::Kind::BlockQuote:
            // A quote anywhere in the chain wins over list marks, whether it is inside the list or
            // around it.
            return QStringLiteral("\u275D ");
        case BlockComponent::Kind::ListItem:
            // The box is the innermost task's; the number the outermost item's.
            if (!ordinal)
                checked = component.checked;
            // Overwritten at each level on the way out, so the outermost item's number is left at
            // the end. For a bullet nested in the second item of a numbered list the prefix is "2.
            // ".
            ordinal = component.ordinal;
            break;
        case BlockComponent::Kind::OrderedList:
            numbered = true;
            break;
        default:
            break;
        }
    }
    if (!ordinal)
        return std::nullopt;
    const QString box = !checked ? QString()
        : *checked               ? QStringLiteral("\u2611 ")
                                 : QStringLiteral("\u2610 ");
    if (numbered)
        return QString::number(*ordinal) + QStringLiteral(". ") + box;
    return box.isEmpty() ? QStringLiteral("\u2022  ") : box;
}

// Applies the block's look first and the inline flags over it, so the order of the steps below is
// part of the result.
RunAttributes runAttributes(const Run &run, const MarkdownStyles &styles)
{
    RunAttributes attributes {styles.body, styles.text, false};
    const BlockStyle style = blockStyle(run);
    switch (style.kind) {
    case BlockStyle::Kind::Heading: {
        const int level = style.headingLevel;
        // Levels 1, 2 and 3 give 22, 18 and 16 pixels; deeper ones give 14.
        const int size = level <= 1 ? 22 : level == 2 ? 18 : level == 3 ? 16 : 14;
        attributes.font = styles.body;
        attributes.font.setPixelSize(size);
        attributes.font.setWeight(QFont::DemiBold);
        break;
    }
    case BlockStyle::Kind::Code:
        attributes.font = styles.monospaced;
        attributes.color = styles.secondary;
        break;
    case BlockStyle::Kind::Quote:
        attributes.font.setItalic(true);
        attributes.color = styles.secondary;
        break;
    case BlockStyle::Kind::Plain:
        break;
    }
    // Replaces the whole font and so has to precede bold, italic and strikeout, which would be
    // lost otherwise. Inline code in a heading therefore drops the heading's size and weight.
    if (run.code)
        attributes.font = styles.monospaced;
    if (run.strong)
        attributes.font.setBold(true);
    if (run.emphasized)
        attributes.font.setItalic(true);
    if (run.struck)
        attributes.font.setStrikeOut(true);
    // Comes last, so a link keeps its own colour inside quotes too.
    if (run.link) {
        attributes.color = styles.link;
        attributes.underline = true;
    }
    return attributes;
}

// With diagrams null, mermaid blocks stay ordinary code. A stop request ends the work between two
// runs and returns the document as far as it was written, without a diagram still pending.
std::unique_ptr<QTextDocument> render(const QString &source, const MarkdownStyles &styles,
                                      MarkdownDiagrams *diagrams, std::stop_token stop)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(styles.body);
    // Built once and never edited: no undo history. Inside one edit block an insert does not lay
    // its block out again to place the cursor, which made every insert cost its block's length.
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document.get());
    cursor.beginEditBlock();
    // Ends the edit block on every return, the early one included. The cursor is reassigned after
    // a table but stays on the same document, so the guard still closes the right block.
    const auto built = qScopeGuard([&cursor] { cursor.endEditBlock(); });
    RunFormats formats(styles);
    std::optional<QList<int>> previous;
    std::optional<PendingDiagram> pending;
    int pictures = 0;

    // Writes the collected diagram, if there is one: as a picture, else as its source, preceded by
    // a line with the reason when there is one. pending is set only when diagrams is not null,
    // which is why it is used unchecked here.
    const auto flush = [&] {
        if (!pending)
            return;
        const PendingDiagram diagram = std::move(*pending);
        pending.reset();
        if (const auto picture = diagrams->diagram(diagram.language, diagram.source)) {
            // Each picture needs a name of its own, or a later one would replace an earlier one
            // among the document's resources.
            const QUrl name(QStringLiteral("tallowin-diagram:%1").arg(++pictures));
            QImage image = picture->image;
            image.setDevicePixelRatio(2.0);
            document->addResource(QTextDocument::ImageResource, name, image);
            QTextImageFormat format;
            format.setName(name.toString());
            format.setWidth(picture->displaySize.width());
            format.setHeight(picture->displaySize.height());
            cursor.insertImage(format);
            return;
        }
        if (const auto reason = diagrams->undrawnReason(diagram.language))
            cursor.insertText(*reason + QLatin1Char('\n'),
                              charFormat({styles.body, styles.secondary, false}));
        cursor.insertText(diagram.source, formats.of(diagram.first));
    };

    const QTextCharFormat prefixFormat = charFormat({styles.body, styles.secondary, false});
    // The table being written and its identity; whether the cursor is just past one.
    QTextTable *table = nullptr;
    int tableId = 0;
    bool afterTable = false;
    // The gap before a new block. A table begins on a line of its own and its margins stand for
    // the blank lines around it: no line is written on either side.
    const auto separate = [&](bool intoTable) {
        // The first newline ends the block before and the second leaves a blank line. The first
        // block of the document gets neither.
        if (previous && !previous->isEmpty() && !intoTable && !afterTable)
            cursor.insertText(QStringLiteral("\n\n"), prefixFormat);
        afterTable = false;
    };
    for (const Run &run : runs(source)) {
        if (stop.stop_requested())
            return document;
        const QList<int> identity = blockIdentity(run);
        // The first run has nothing to compare with and counts as a new block unless its chain is
        // empty, so a document that opens with a list still gets its first prefix.
        const bool sameBlock = previous ? *previous == identity : identity.isEmpty();
        const BlockComponent *inTable = componentOf(run, BlockComponent::Kind::Table);
        // Also true when one table follows another directly, as their ids differ.
        if (table && (!inTable || inTable->id != tableId)) {
            cursor = table->lastCursorPosition();
            // Steps from the last cell to the text block after the table, where writing goes on.
            cursor.movePosition(QTextCursor::NextBlock);
            table = nullptr;
            afterTable = true;
        }
        if (inTable) {
            if (!table) {
                // A diagram just before the table has to be written first, or it would end up
                // behind it.
                flush();
                separate(true);
                table = insertTable(cursor, *inTable, styles);
                tableId = inTable->id;
            }
            const BlockComponent *cell = componentOf(run, BlockComponent::Kind::TableCell);
            if (!cell)
                continue;
            // The end of the cell, so several runs of one cell follow each other.
            QTextCursor inCell = table->cellAt(cell->row, cell->column).lastCursorPosition();
            // Sets the alignment once per cell, at its first run.
            if (!sameBlock) {
                QTextBlockFormat aligned = inCell.blockFormat();
                aligned.setAlignment(cell->alignment);
                inCell.setBlockFormat(aligned);
            }
            inCell.insertText(run.text, formats.of(run));
            previous = identity;
            continue;
        }
        if (!sameBlock) {
            // The pending diagram belongs to the block before, so it goes in ahead of the gap and
            // the new prefix.
            flush();
            separate(false);
            if (const auto prefix = listPrefix(run))
                cursor.insertText(*prefix, prefixFormat);
        }
        const BlockStyle style = blockStyle(run);
        if (diagrams && style.kind == BlockStyle::Kind::Code && style.language
            && style.language->toLower() == QLatin1String("mermaid")) {
            if (!pending)
                pending = PendingDiagram {style.language->toLower(), {}, run};
            // Only collected here; flush() draws it when the next block starts or the source ends.
            pending->source += run.text;
        } else {
            cursor.insertText(run.text, formats.of(run));
        }
        previous = identity;
    }
    // Needed when the source ends with a diagram, as no later block flushes it.
    flush();
    return document;
}

} // namespace MarkdownTextRenderer

// The colours are resolved for the scheme now and end up in the text formats, so a document does
// not follow a later change of scheme and has to be rendered again.
MarkdownStyles MarkdownStyles::filePage(ColorScheme scheme)
{
    return {kitFont({14, QFont::Normal}), kitFont({13, QFont::Normal, true}),
            Tokens::ink.resolve(scheme), Tokens::inkSecondary.resolve(scheme),
            Tokens::accent.resolve(scheme)};
}
