#include "markdown_writer.h"

#include "markdown_geometry.h"
#include "markdown_stretches.h"
#include "ui/kit/tokens.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Qt lays out a run with no break opportunity in time quadratic in its length (each line looks
// for the run's end again): a long run gets a zero-width space every few characters. A run goes
// on across the inlines of a paragraph, so many short styled runs are broken like one long one.
constexpr qsizetype longestRun = markdownLongestRun;
constexpr qsizetype runPiece = 16;
// A letter's combining marks past this many are not laid out: shaping a cluster costs time
// quadratic in its marks, and no script stacks more than a few on one letter (the stream-safe
// form of Unicode text allows 30).
constexpr qsizetype mostMarks = 30;

bool isMarkAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::isMark(QChar::surrogateToUcs4(c, text.at(i + 1)));
    return c.isMark();
}

// The characters of the run starting at `from` (up to the next space or the text's end).
qsizetype runFrom(const QString &text, qsizetype from)
{
    qsizetype length = 0;
    for (qsizetype i = from; i < text.size() && !text.at(i).isSpace(); ++i)
        length += text.at(i).isLowSurrogate() ? 0 : 1;
    return length;
}

// The text as laid out: breaks in its long runs and no more than `mostMarks` marks on a letter.
// `run` is the length of the run the text goes on from, and comes back as the one it ends in.
// Only a run longer than `longestRun` with what it goes on from is broken, so a text cut after
// a space is laid out in its two parts as it is whole.
QString laidOutText(const QString &text, qsizetype &run)
{
    bool changes = false;
    qsizetype length = run;
    qsizetype marks = 0;
    for (qsizetype i = 0; i < text.size() && !changes; ++i) {
        const QChar c = text.at(i);
        if (c.isLowSurrogate())
            continue;
        const bool mark = isMarkAt(text, i);
        marks = mark ? marks + 1 : 0;
        length = c.isSpace() ? 0 : length + 1;
        changes = length > longestRun || marks > mostMarks;
    }
    if (!changes) {
        run = length;
        return text;
    }
    QString out;
    out.reserve(text.size() + text.size() / runPiece);
    marks = 0;
    // Whether the run being written is broken, once known at its first character here.
    std::optional<bool> broken;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isLowSurrogate()) {
            if (marks <= mostMarks)
                out += c;
            continue;
        }
        const bool mark = isMarkAt(text, i);
        marks = mark ? marks + 1 : 0;
        if (marks > mostMarks)
            continue;
        if (c.isSpace()) {
            broken.reset();
        } else if (!broken) {
            broken = run + runFrom(text, i) > longestRun;
        }
        // Never inside a surrogate pair or before a combining mark.
        if (broken.value_or(false) && run >= runPiece && !mark) {
            out += QChar(markdownRunBreak);
            run = 0;
        }
        out += c;
        run = c.isSpace() ? 0 : run + 1;
    }
    return out;
}

QString laidOutText(const QString &text)
{
    qsizetype run = 0;
    return laidOutText(text, run);
}

void setPixelSize(QTextCharFormat &format, int pixels)
{
    format.setProperty(QTextFormat::FontPixelSize, pixels);
}

// The theme colour a written colour stands for.
enum class ColorRole {
    Body = 1,
    Link,
    InlineCode,
    InlineCodeBackground,
    QuoteBar,
    QuoteText,
    CodeBlockBackground,
    CodeBlockText
};

// Where a format keeps the roles of its foreground, background and border.
constexpr int foregroundRole = QTextFormat::UserProperty + 1;
constexpr int backgroundRole = QTextFormat::UserProperty + 2;
constexpr int borderRole = QTextFormat::UserProperty + 3;

// A quote is no frame of its own (a table for each quote, nested, costs the layout more with each
// level): what it holds is written as blocks past its bar, each marked with the quotes it is in,
// and the view paints the bars beside the blocks on screen (`MarkdownGeometry` holds how wide
// the bar is, how far past it the text starts, and the quote's and a code block's margins).
constexpr int codeMargin = MarkdownGeometry::codeMargin;
constexpr int quoteBarWidth = MarkdownGeometry::quoteBarWidth;
constexpr int quoteInset = MarkdownGeometry::quoteInset;
constexpr int quoteMargin = MarkdownGeometry::quoteMargin;
// How many quotes a block or table is in; then for each quote from the outermost, its serial and
// the x of its bar.
constexpr int quoteDepthProperty = QTextFormat::UserProperty + 4;
constexpr int quoteLevelsProperty = QTextFormat::UserProperty + 16;
// On the root frame of a stretch: how many quotes go on above it and below it.
constexpr int quotesAboveProperty = QTextFormat::UserProperty + 5;
constexpr int quotesBelowProperty = QTextFormat::UserProperty + 6;
// On the root frame of a document whose tables leave out columns past what their view shows.
constexpr int columnsCutProperty = QTextFormat::UserProperty + 7;

QColor roleColor(const MarkdownTheme &theme, ColorRole role)
{
    switch (role) {
    case ColorRole::Body:
        return theme.body;
    case ColorRole::Link:
        return theme.link;
    case ColorRole::InlineCode:
        return theme.inlineCode;
    case ColorRole::InlineCodeBackground:
        return theme.inlineCodeBackground;
    case ColorRole::QuoteBar:
        return theme.quoteBar.value_or(theme.body);
    case ColorRole::QuoteText:
        return theme.quoteText.value_or(theme.body);
    case ColorRole::CodeBlockBackground:
        return theme.codeBlockBackground.value_or(QColor(Qt::transparent));
    case ColorRole::CodeBlockText:
        return theme.codeBlockText.value_or(theme.body);
    }
    return theme.body;
}

void setForeground(QTextFormat &format, const MarkdownTheme &theme, ColorRole role)
{
    format.setForeground(roleColor(theme, role));
    format.setProperty(foregroundRole, int(role));
}

void setBackground(QTextFormat &format, const MarkdownTheme &theme, ColorRole role)
{
    format.setBackground(roleColor(theme, role));
    format.setProperty(backgroundRole, int(role));
}

// The format with its marked colours taken from `theme`; whether any was marked.
bool recolored(QTextFormat &format, const MarkdownTheme &theme)
{
    bool marked = false;
    if (format.hasProperty(foregroundRole)) {
        format.setForeground(roleColor(theme, ColorRole(format.intProperty(foregroundRole))));
        marked = true;
    }
    if (format.hasProperty(backgroundRole)) {
        format.setBackground(roleColor(theme, ColorRole(format.intProperty(backgroundRole))));
        marked = true;
    }
    if (format.hasProperty(borderRole)) {
        format.setProperty(QTextFormat::FrameBorderBrush,
                           QBrush(roleColor(theme, ColorRole(format.intProperty(borderRole)))));
        marked = true;
    }
    return marked;
}

void recolorFrame(QTextFrame &frame, const MarkdownTheme &theme)
{
    QTextFrameFormat format = frame.frameFormat();
    if (recolored(format, theme))
        frame.setFrameFormat(format);
    if (auto *table = qobject_cast<QTextTable *>(&frame)) {
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                QTextCharFormat cellFormat = cell.format();
                if (recolored(cellFormat, theme))
                    cell.setFormat(cellFormat);
            }
        }
    }
    for (QTextFrame *child : frame.childFrames())
        recolorFrame(*child, theme);
}

// Writes blocks at a cursor, starting in the cursor's current (empty) block.
class Writer
{
public:
    Writer(QTextCursor cursor, const MarkdownTheme &theme, const MarkdownJoin &join = {},
           int widest = 0, const MarkdownSharedColumns *shared = nullptr)
        : m_cursor(std::move(cursor))
        , m_theme(theme)
        , m_join(join)
        , m_widest(widest)
        , m_shared(shared)
        , m_joinAbove(join.quotesAbove)
        , m_itemsAbove(join.itemsAbove)
    { }

    // Writes only the text into `text`, block after block as the document would hold it, every
    // column of its tables: nothing is laid out or formatted.
    Writer(QString &text, const MarkdownTheme &theme, const MarkdownJoin &join = {})
        : Writer(QTextCursor(), theme, join)
    {
        m_text = &text;
    }

    // The last thing written was a table: the text ends on the empty block after it.
    bool endsAfterTable() const { return m_text && !m_started && m_tableWritten; }

    void blocks(const MarkdownDocument &document, const QTextCharFormat &base, int indent)
    {
        for (const MarkdownBlock &block : document)
            this->block(block, base, indent);
    }

    // The space quotes opening the document leave above it and those closing it below: the
    // layout takes neither a first block's top margin nor a last one's bottom margin, so they
    // are the root frame's.
    void finish(QTextDocument &target)
    {
        QTextFrameFormat root = target.rootFrame()->frameFormat();
        root.setTopMargin(m_leading);
        // The quotes going on below close in the stretch after; the gap below the last block
        // is this stretch's as the body goes on (the next one starts at a block asking none).
        const int closes = std::max(0, m_closes - m_join.quotesBelow);
        // Where the next starts at a code block, its own margin meets this one.
        const qreal below
            = m_join.codeBelow ? std::max<qreal>(m_bottom, codeMargin) - codeMargin : m_bottom;
        const qreal own = m_join.goesOn && closes == 0 && !m_table ? below : 0;
        root.setBottomMargin(m_written ? quoteMargin * closes + own : 0);
        root.setProperty(quotesAboveProperty, m_join.quotesAbove);
        root.setProperty(quotesBelowProperty, m_join.quotesBelow);
        root.setProperty(columnsCutProperty, m_columnsCut);
        target.rootFrame()->setFrameFormat(root);
    }

private:
    QTextCharFormat bodyFormat() const
    {
        QTextCharFormat format;
        setForeground(format, m_theme, ColorRole::Body);
        setPixelSize(format, Tokens::typeBody.size);
        format.setFontStrikeOut(m_theme.struck);
        return format;
    }

    // A fresh block for the next element, unless the current one is still empty. The block's own
    // character format is `look`: the layout draws a list item's marker in it, and a block would
    // otherwise take the format of the text before it (a code block's font, a heading's size).
    void nextBlock(const QTextBlockFormat &format, const QTextCharFormat &look)
    {
        if (m_text) {
            // Of the text only the break before it, and that a block was written, hang on this.
            m_opens = 0;
            m_closes = 0;
            m_written = true;
            if (m_started)
                *m_text += u'\n';
            m_started = true;
            m_run = 0;
            return;
        }
        QTextBlockFormat own = format;
        const qreal lead = own.topMargin();
        const bool opens = m_opens > 0;
        // The gap above is all in this block's top margin (the layout takes the larger of two
        // margins that meet): the one below the block before is only remembered. After a table
        // the quotes' margins are the table's: the layout gives the block after it no top margin.
        if (m_table) {
            const qreal quotes = quoteMargin * (m_opens + m_closes);
            if (quotes > 0) {
                QTextTableFormat table = m_table->format();
                table.setBottomMargin(quotes);
                m_table->setFormat(table);
            }
            m_opens = 0;
            m_closes = 0;
            m_table = nullptr;
        } else {
            own.setTopMargin(gapAbove(lead));
        }
        m_bottom = own.bottomMargin();
        own.setBottomMargin(0);
        own.setLeftMargin(own.leftMargin() + m_textX);
        markQuotes(own);
        if (!m_text && !m_started && m_cursor.atStart()) {
            // Below a quote closing in the stretch above, the close's margin is the gap, and
            // below a table there the layout gives none: the block keeps none of its own.
            m_leading = m_join.closedAbove && !opens ? 0 : own.topMargin();
            own.setTopMargin(0);
        }
        if (m_started) {
            m_cursor.insertBlock(own, look);
        } else {
            m_cursor.setBlockFormat(own);
            m_cursor.setBlockCharFormat(look);
        }
        m_started = true;
        m_run = 0;
    }

    void put(const QString &text, const QTextCharFormat &format)
    {
        if (m_text)
            *m_text += text;
        else
            m_cursor.insertText(text, format);
    }

    void inlines(const QList<MarkdownInline> &parts, const QTextCharFormat &format)
    {
        // The plain parts in a row, in `format`, go in as one text: a long paragraph of many
        // lines is one insert, not two for each of its lines.
        QString plain;
        for (const MarkdownInline &part : parts) {
            if (addPlain(part, plain))
                continue;
            if (!plain.isEmpty())
                put(std::exchange(plain, {}), format);
            QTextCharFormat own = format;
            // The text alone takes no look.
            if (m_text) {
                inlines(part.children(), own);
                if (part.kind == MarkdownInline::Kind::Code)
                    put(laidOutText(part.text(), m_run), own);
                continue;
            }
            switch (part.kind) {
            case MarkdownInline::Kind::Text:
            case MarkdownInline::Kind::RawHtml:
            case MarkdownInline::Kind::SoftBreak:
            case MarkdownInline::Kind::LineBreak:
                break;
            case MarkdownInline::Kind::Code:
                own.setFontFamilies({QStringLiteral("monospace")});
                own.setFontFixedPitch(true);
                setPixelSize(own, MarkdownGeometry::codePixels);
                setForeground(own, m_theme, ColorRole::InlineCode);
                setBackground(own, m_theme, ColorRole::InlineCodeBackground);
                put(laidOutText(part.text(), m_run), own);
                break;
            case MarkdownInline::Kind::Emphasis:
                own.setFontItalic(true);
                inlines(part.children(), own);
                break;
            case MarkdownInline::Kind::Strong:
                own.setFontWeight(QFont::DemiBold);
                inlines(part.children(), own);
                break;
            case MarkdownInline::Kind::Strikethrough:
                own.setFontStrikeOut(true);
                inlines(part.children(), own);
                break;
            case MarkdownInline::Kind::Link:
                own.setAnchor(true);
                own.setAnchorHref(part.destination());
                if (!part.title().isEmpty())
                    own.setToolTip(part.title());
                if (m_theme.linkUnderlined)
                    own.setFontUnderline(true);
                setForeground(own, m_theme, ColorRole::Link);
                inlines(part.children(), own);
                break;
            case MarkdownInline::Kind::Image:
                // Images are never fetched: their description stands in.
                if (!part.title().isEmpty())
                    own.setToolTip(part.title());
                inlines(part.children(), own);
                break;
            }
        }
        if (!plain.isEmpty())
            put(plain, format);
    }

    // Adds a part that is plain text in its paragraph's format to `plain`, as laid out; false
    // for any other.
    bool addPlain(const MarkdownInline &part, QString &plain)
    {
        switch (part.kind) {
        case MarkdownInline::Kind::Text:
        case MarkdownInline::Kind::RawHtml:
            plain += laidOutText(part.text(), m_run);
            return true;
        case MarkdownInline::Kind::SoftBreak:
            plain += u' ';
            m_run = 0;
            return true;
        case MarkdownInline::Kind::LineBreak:
            plain += QChar::LineSeparator;
            m_run = 0;
            return true;
        default:
            return false;
        }
    }

    void block(const MarkdownBlock &block, const QTextCharFormat &base, int indent)
    {
        QTextBlockFormat paragraph;
        if (!m_text) {
            paragraph.setIndent(indent);
            paragraph.setBottomMargin(MarkdownGeometry::blockGap);
        }
        switch (block.kind) {
        case MarkdownBlock::Kind::Paragraph:
            // A piece going on a paragraph from above: its first line goes on the last line
            // there, `seam` in, or starts a line of its own.
            if (m_join.paragraphAbove && !m_written && m_join.seam >= 0)
                paragraph.setTextIndent(m_join.seam);
            nextBlock(paragraph, base);
            inlines(block.inlines(), base);
            endParagraph(block);
            break;
        case MarkdownBlock::Kind::Heading: {
            QTextCharFormat heading = base;
            const int level = std::clamp(int(block.headingLevel), 1, 6);
            if (!m_text && (level <= 3 || m_theme.headingsFourToSixStyled)) {
                heading.setFontWeight(QFont::DemiBold);
                setPixelSize(heading, m_theme.headingSizes[level - 1]);
            }
            nextBlock(paragraph, heading);
            inlines(block.inlines(), heading);
            break;
        }
        case MarkdownBlock::Kind::BlockQuote:
            quote(block, base, indent);
            break;
        case MarkdownBlock::Kind::BulletList:
        case MarkdownBlock::Kind::OrderedList:
            list(block, base, indent);
            break;
        case MarkdownBlock::Kind::CodeBlock:
        case MarkdownBlock::Kind::HtmlBlock:
            code(block, indent);
            break;
        case MarkdownBlock::Kind::ThematicBreak: {
            QTextCharFormat rule = base;
            if (!m_text)
                setForeground(rule, m_theme, ColorRole::QuoteBar);
            nextBlock(paragraph, rule);
            put(QString(markdownRuleLength, QChar(0x2500)), rule);
            break;
        }
        case MarkdownBlock::Kind::Table:
            table(block, base);
            break;
        }
    }

    // A piece of a paragraph going on below meets the rest there with no gap of its own.
    void endParagraph(const MarkdownBlock &block)
    {
        if (m_join.paragraphGoesOn && &block == m_lastLeaf)
            m_bottom = 0;
    }

    // The margins met between the block before and the next one (whose own top margin is
    // `lead`): a quote's margins add to what meets them, a block's own margins meet as the
    // layout has them meet, and where a quote opens or closes the block keeps none of its own
    // (the block before a closing one none below it).
    qreal gapAbove(qreal lead)
    {
        qreal gap = lead;
        if (m_opens > 0 || m_closes > 0)
            gap = (m_written && m_closes == 0 ? m_bottom : 0) + quoteMargin * (m_closes + m_opens);
        else if (m_written)
            gap = std::max(m_bottom, lead);
        m_opens = 0;
        m_closes = 0;
        m_written = true;
        return gap;
    }

    void markQuotes(QTextFormat &format) const
    {
        if (m_quotes.isEmpty())
            return;
        format.setProperty(quoteDepthProperty, int(m_quotes.size()));
        for (qsizetype level = 0; level < m_quotes.size(); ++level) {
            format.setProperty(quoteLevelsProperty + 2 * int(level), m_quotes[level].first);
            format.setProperty(quoteLevelsProperty + 2 * int(level) + 1, m_quotes[level].second);
        }
    }

    void quote(const MarkdownBlock &block, const QTextCharFormat &base, int indent)
    {
        const int outer = m_textX;
        const int bar = m_textX + indent * MarkdownGeometry::levelIndent;
        m_quotes.append({++m_serials, bar});
        m_textX = bar + quoteInset;
        // A quote going on from the stretch above opened there.
        if (m_joinAbove > 0 && !m_written)
            --m_joinAbove;
        else
            ++m_opens;
        QTextCharFormat quoted = base;
        if (m_theme.quoteText && !m_text)
            setForeground(quoted, m_theme, ColorRole::QuoteText);
        // An empty quote still shows its bar, a line high.
        if (block.children().isEmpty())
            nextBlock({}, quoted);
        else
            blocks(block.children(), quoted, 0);
        m_quotes.removeLast();
        m_textX = outer;
        ++m_closes;
    }

    void list(const MarkdownBlock &block, const QTextCharFormat &base, int indent)
    {
        QTextListFormat format;
        format.setIndent(indent + 1);
        if (block.kind == MarkdownBlock::Kind::OrderedList) {
            format.setStyle(QTextListFormat::ListDecimal);
        } else {
            format.setStyle(indent % 2 ? QTextListFormat::ListCircle : QTextListFormat::ListDisc);
        }
        // An item going on from the stretch above has its marker there: what it holds here is
        // written as the blocks after an item's first.
        const bool goesOnAbove = m_itemsAbove > 0 && !m_written;
        if (goesOnAbove)
            --m_itemsAbove;
        // The list format of this Qt counts from 1 only: other starts number their items here.
        const bool numberedHere
            = block.kind == MarkdownBlock::Kind::OrderedList && (block.start != 1 || goesOnAbove);
        QTextList *textList = nullptr;
        int number = block.start;
        for (qsizetype i = 0; i < block.items().size(); ++i) {
            const MarkdownBlock::Item &item = block.items()[i];
            bool first = i > 0 || !goesOnAbove;
            for (const MarkdownBlock &child : item.blocks) {
                if (first && child.kind == MarkdownBlock::Kind::Paragraph) {
                    // A bulleted task's box stands in for its bullet.
                    const bool boxOnly
                        = item.checked && block.kind == MarkdownBlock::Kind::BulletList;
                    // An item of the text list takes the list's indent, which the layout adds to
                    // the block's own: only an item outside it (a box, a number written here) is
                    // indented by its block.
                    const bool inTextList = !numberedHere && !boxOnly;
                    QTextBlockFormat itemFormat;
                    itemFormat.setIndent(inTextList ? 0 : indent + 1);
                    // A loose list's items are paragraphs; a tight one's follow line after line
                    // until the list ends.
                    const bool endsHere = i == block.items().size() - 1 && !goesOnBelow(block);
                    if (!block.tight || (indent == 0 && endsHere))
                        itemFormat.setBottomMargin(MarkdownGeometry::blockGap);
                    nextBlock(itemFormat, base);
                    // A text list's markers are drawn, no text of it.
                    if (numberedHere)
                        put(QString::number(number) + QStringLiteral(". "), base);
                    else if (!boxOnly && !textList && !m_text)
                        textList = m_cursor.createList(format);
                    else if (!boxOnly && !m_text)
                        textList->add(m_cursor.block());
                    if (item.checked)
                        put(*item.checked ? QStringLiteral("\u2611 ") : QStringLiteral("\u2610 "),
                            base);
                    inlines(child.inlines(), base);
                    endParagraph(child);
                } else {
                    this->block(child, base, indent + 1);
                }
                first = false;
            }
            ++number;
        }
    }

    // A code block is a run of blocks, one a line, with the block's background: a frame each
    // would have the document scan all its frames again at every insert.
    void code(const MarkdownBlock &block, int indent)
    {
        QTextCharFormat mono;
        QTextBlockFormat lines;
        if (!m_text) {
            mono.setFontFamilies({QStringLiteral("monospace")});
            mono.setFontFixedPitch(true);
            setPixelSize(mono, MarkdownGeometry::codePixels);
            setForeground(mono, m_theme, ColorRole::CodeBlockText);
            lines.setLeftMargin(indent * MarkdownGeometry::levelIndent);
            if (m_theme.codeBlockBackground)
                setBackground(lines, m_theme, ColorRole::CodeBlockBackground);
        }
        QString literal = block.literal();
        if (literal.endsWith(u'\n'))
            literal.chop(1);
        const QStringList rows = literal.split(u'\n');
        // Going on from the stretch above or into the one below, its lines meet there unparted.
        const bool above = m_join.codeAbove && !m_written;
        const bool below = m_join.codeGoesOn && &block == m_lastLeaf;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QTextBlockFormat line = lines;
            if (!m_text) {
                line.setTopMargin(i == 0 && !above ? codeMargin : 0);
                line.setBottomMargin(i == rows.size() - 1 && !below ? codeMargin : 0);
            }
            nextBlock(line, mono);
            put(laidOutText(rows[i]), mono);
        }
    }

    void table(const MarkdownBlock &block, const QTextCharFormat &base)
    {
        if (block.rows().isEmpty())
            return;
        qsizetype columns = 0;
        for (const auto &row : block.rows())
            columns = std::max(columns, row.size());
        if (columns == 0)
            return;
        const qsizetype shown = shownColumns(block, columns);
        m_columnsCut = m_columnsCut || shown < columns;
        columns = shown;
        // The gap above is the table's own margin: the empty block before a table takes none.
        const qreal gap = gapAbove(0);
        m_bottom = 0;
        nextBlock({}, base);
        if (m_text) {
            // Each cell a block of the table's (as many in each row), then the block after it.
            m_tableWritten = true;
            for (const QList<QList<MarkdownInline>> &row : block.rows()) {
                for (qsizetype c = 0; c < columns; ++c) {
                    *m_text += u'\n';
                    if (c < row.size()) {
                        Writer cell(*m_text, m_theme);
                        cell.m_started = true;
                        cell.inlines(row[c], base);
                    }
                }
            }
            *m_text += u'\n';
            m_started = false;
            return;
        }
        QTextTableFormat layout;
        layout.setBorder(MarkdownGeometry::tableBorder);
        layout.setBorderBrush(roleColor(m_theme, ColorRole::QuoteBar));
        layout.setProperty(borderRole, int(ColorRole::QuoteBar));
        layout.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        layout.setCellSpacing(0);
        layout.setCellPadding(MarkdownGeometry::cellPadding);
        layout.setLeftMargin(m_textX);
        layout.setTopMargin(gap);
        markQuotes(layout);
        const bool goesOnFromAbove = m_join.rowsAbove && !m_tableWritten;
        shareColumns(layout, block, goesOnFromAbove, columns);
        QTextTable *table = m_cursor.insertTable(int(block.rows().size()), int(columns), layout);
        const bool header = !goesOnFromAbove;
        m_tableWritten = true;
        for (qsizetype r = 0; r < block.rows().size(); ++r) {
            QTextCharFormat cellFormat = base;
            if (r == 0 && header)
                cellFormat.setFontWeight(QFont::DemiBold);
            for (qsizetype c = 0; c < std::min(columns, block.rows()[r].size()); ++c) {
                QTextCursor start = table->cellAt(int(r), int(c)).firstCursorPosition();
                QTextBlockFormat aligned = start.blockFormat();
                aligned.setAlignment(c < block.alignments().size()
                                         ? textAlignment(block.alignments()[c])
                                         : Qt::AlignLeft);
                start.setBlockFormat(aligned);
                Writer cell(start, m_theme);
                cell.m_started = true;
                cell.inlines(block.rows()[r][c], cellFormat);
            }
        }
        m_cursor = table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_started = false;
        m_bottom = 0;
        m_table = table;
    }

    // The columns a view no wider than `m_widest` can show of a table: a column is at least its
    // padding and border and its longest unbroken piece of text wide (a long run is broken every
    // `runPiece` characters, so no more of it counts), and once the columns up to one are wider
    // than the view, the layout draws them all at their narrowest, cut at the view's edge. Those
    // past it and one more for the rounding are written; what their rows hold after is not.
    qsizetype shownColumns(const MarkdownBlock &block, qsizetype columns) const
    {
        if (m_widest <= 0)
            return columns;
        const QFontMetricsF metrics(kitFont(Tokens::typeBody));
        constexpr qreal edges = 2 * MarkdownGeometry::cellPadding + MarkdownGeometry::tableBorder;
        qreal across = m_textX;
        for (qsizetype c = 0; c < columns; ++c) {
            qreal widest = 0;
            for (const auto &row : block.rows()) {
                if (c < row.size())
                    widest = std::max(widest, narrowestOf(row[c], metrics));
            }
            across += edges + widest;
            if (across > m_widest)
                return std::min(columns, c + 2);
        }
        return columns;
    }

    // A table shared with a stretch beside this one takes the columns the whole table gets in
    // the width laid out, so its columns line up across the seam; every other table is laid out
    // by its own cells.
    void shareColumns(QTextTableFormat &layout, const MarkdownBlock &block, bool goesOnFromAbove,
                      qsizetype columns) const
    {
        if (!m_shared || m_shared->width <= 0)
            return;
        const MarkdownColumns *whole = nullptr;
        if (goesOnFromAbove && m_shared->above)
            whole = &*m_shared->above;
        else if (m_join.rowsBelow && &block == m_lastTable && m_shared->below)
            whole = &*m_shared->below;
        if (!whole)
            return;
        const QList<int> widths
            = whole->widthsIn(m_shared->width - m_textX - 2 * MarkdownGeometry::tableBorder);
        QList<QTextLength> constraints;
        for (qsizetype c = 0; c < columns; ++c)
            constraints.append(QTextLength(QTextLength::FixedLength, widths.value(c, 1)));
        layout.setColumnWidthConstraints(constraints);
    }

    static qreal narrowestOf(const QList<MarkdownInline> &parts, const QFontMetricsF &metrics)
    {
        qreal widest = 0;
        for (const MarkdownInline &part : parts) {
            for (const QString &word : part.text().split(u' ', Qt::SkipEmptyParts))
                widest = std::max(widest, metrics.horizontalAdvance(word.left(runPiece)));
            widest = std::max(widest, narrowestOf(part.children(), metrics));
        }
        return widest;
    }

    // The list the stretch ends in goes on below it: the last block written is its last item.
    bool goesOnBelow(const MarkdownBlock &list) const
    {
        return m_join.listGoesOn && m_lastList == &list;
    }

    QTextCursor m_cursor;
    const MarkdownTheme &m_theme;
    MarkdownJoin m_join;
    // The widest the view drawing the document gets; 0 when unknown.
    int m_widest = 0;
    const MarkdownSharedColumns *m_shared = nullptr;
    // The stretch's last table at the top of its own blocks (one going on below).
    const MarkdownBlock *m_lastTable = nullptr;
    // The quotes going on from above not yet met, and whether a table was written.
    int m_joinAbove = 0;
    int m_itemsAbove = 0;
    bool m_tableWritten = false;
    bool m_columnsCut = false;
    // The stretch's last list at the top of its own blocks, and its last block however deep in
    // quotes and lists.
    const MarkdownBlock *m_lastList = nullptr;
    const MarkdownBlock *m_lastLeaf = nullptr;
    bool m_started = false;
    // The quotes open here, from the outermost (serial, x of the bar), and where text starts.
    QList<std::pair<int, int>> m_quotes;
    int m_textX = 0;
    int m_serials = 0;
    // Quotes opened and closed since the last block, the bottom margin that block asked for,
    // and whether any block was written.
    int m_opens = 0;
    int m_closes = 0;
    qreal m_bottom = 0;
    bool m_written = false;
    // The top margin the document's first block asked for.
    qreal m_leading = 0;
    // The table just written, until the next block.
    QTextTable *m_table = nullptr;
    // Where only the text is written; nullptr when a document is.
    QString *m_text = nullptr;
    // The length of the run the paragraph's text ends in, for `laidOutText`.
    qsizetype m_run = 0;

public:
    QTextCharFormat base() const { return bodyFormat(); }
    // The list a stretch may end in: its last block's, however deep in quotes.
    void setLastList(const MarkdownDocument &document)
    {
        const MarkdownBlock *last = document.isEmpty() ? nullptr : &document.last();
        while (last && last->kind == MarkdownBlock::Kind::BlockQuote && !last->children().isEmpty())
            last = &last->children().last();
        m_lastLeaf = document.isEmpty() ? nullptr : &document.last();
        while (m_lastLeaf) {
            if (m_lastLeaf->kind == MarkdownBlock::Kind::BlockQuote
                && !m_lastLeaf->children().isEmpty())
                m_lastLeaf = &m_lastLeaf->children().last();
            else if (!m_lastLeaf->items().isEmpty() && !m_lastLeaf->items().last().blocks.isEmpty())
                m_lastLeaf = &m_lastLeaf->items().last().blocks.last();
            else
                break;
        }
        m_lastList = last
                && (last->kind == MarkdownBlock::Kind::BulletList
                    || last->kind == MarkdownBlock::Kind::OrderedList)
            ? last
            : nullptr;
        m_lastTable = last && last->kind == MarkdownBlock::Kind::Table ? last : nullptr;
    }
};

} // namespace

void writeMarkdown(QTextDocument &target, const MarkdownDocument &document,
                   const MarkdownTheme &theme)
{
    writeMarkdown(target, document, theme, MarkdownJoin {});
}

void writeMarkdown(QTextDocument &target, const MarkdownDocument &document,
                   const MarkdownTheme &theme, const MarkdownJoin &join, int widest)
{
    writeMarkdown(target, document, theme, join, widest, MarkdownSharedColumns {});
}

void writeMarkdown(QTextDocument &target, const MarkdownDocument &document,
                   const MarkdownTheme &theme, const MarkdownJoin &join, int widest,
                   const MarkdownSharedColumns &shared)
{
    target.clear();
    QTextCursor cursor(&target);
    // One edit: the document tells its layout of each change at once at the end, where each
    // insert on its own would have it look over the growing block again, thousands of times for
    // a paragraph of many short styled runs.
    cursor.beginEditBlock();
    Writer writer(cursor, theme, join, widest, &shared);
    writer.setLastList(document);
    writer.blocks(document, writer.base(), 0);
    writer.finish(target);
    cursor.endEditBlock();
}

MarkdownText markdownPlainText(const MarkdownDocument &document, const MarkdownJoin &join)
{
    MarkdownText out;
    const MarkdownTheme theme
        = MarkdownTheme::of(MarkdownTheme::Kind::Standard, ColorScheme::Light);
    Writer writer(out.text, theme, join);
    writer.setLastList(document);
    writer.blocks(document, writer.base(), 0);
    out.endsAfterTable = writer.endsAfterTable();
    // As a document's plain text reads what was inserted: every break of a block or a line a
    // line feed, a no-break space a space.
    for (QChar &c : out.text) {
        switch (c.unicode()) {
        case u'\r':
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xfdd0:
        case 0xfdd1:
            c = u'\n';
            break;
        case QChar::Nbsp:
            c = u' ';
            break;
        default:
            break;
        }
    }
    return out;
}

QList<int> MarkdownColumns::widthsIn(int room) const
{
    const qsizetype columns = widestLine.size();
    constexpr double padding = 2 * MarkdownGeometry::cellPadding;
    // Each column's two borders.
    double left = double(room) - double(columns) * 2 * MarkdownGeometry::tableBorder;
    QList<double> widths(columns);
    for (qsizetype c = 0; c < columns; ++c) {
        widths[c] = std::max(1.0, double(widestWord.at(c)) + padding);
        left -= widths[c];
    }
    // Round and round, each short column taking its share of what is left.
    for (double last = -1; left > 0.5 && left != last;) {
        last = left;
        qsizetype short_ = 0;
        for (qsizetype c = 0; c < columns; ++c)
            short_ += widths[c] < widestLine.at(c) + padding ? 1 : 0;
        for (qsizetype c = 0; c < columns && short_ > 0; ++c) {
            const double want = double(widestLine.at(c)) + padding - widths[c];
            if (want <= 0)
                continue;
            const double given = std::min(want, left / double(short_--));
            widths[c] += given;
            left -= given;
        }
    }
    // Rounded so the error of each is carried to the next.
    QList<int> out(columns);
    double error = 0;
    for (qsizetype c = 0; c < columns; ++c) {
        out[c] = std::max(1, int(std::lround(widths[c] - error)));
        error = out[c] - widths[c];
    }
    return out;
}

bool markdownColumnsCut(const QTextDocument &document)
{
    return document.rootFrame()->frameFormat().boolProperty(columnsCutProperty);
}

void writePlainBody(QTextDocument &target, const QString &text, const MarkdownTheme &theme)
{
    // One plain run; setPlainText never interprets markup.
    target.setPlainText(laidOutText(text));
    QTextFrameFormat root = target.rootFrame()->frameFormat();
    root.setTopMargin(0);
    root.setBottomMargin(0);
    target.rootFrame()->setFrameFormat(root);
    QTextCursor all(&target);
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    setForeground(format, theme, ColorRole::Body);
    format.setFontStrikeOut(theme.struck);
    all.mergeCharFormat(format);
}

void recolorMarkdown(QTextDocument &target, const MarkdownTheme &theme)
{
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    for (QTextBlock block = target.begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        if (QTextBlockFormat format = block.blockFormat(); recolored(format, theme))
            cursor.setBlockFormat(format);
        // A list item's marker is drawn in its block's own character format.
        if (QTextCharFormat look = block.charFormat(); recolored(look, theme))
            cursor.setBlockCharFormat(look);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!recolored(format, theme))
                continue;
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    recolorFrame(*target.rootFrame(), theme);
    cursor.endEditBlock();
}

namespace {

// A block of the root frame, or a table in it, as the quote bars beside it see it.
struct QuotedItem
{
    QTextFormat format;
    QRectF box;
    // The block after it in the root frame.
    QTextBlock next;
};

// The item `block` begins; an empty block a table follows is the table's.
QuotedItem quotedItemAt(const QTextDocument &document, const QTextBlock &block)
{
    QAbstractTextDocumentLayout &layout = *document.documentLayout();
    QTextFrame *frame = document.frameAt(block.position());
    if (frame == document.rootFrame()) {
        const QTextBlock after = block.next();
        const bool beforeTable = block.length() == 1 && after.isValid()
            && document.frameAt(after.position()) != document.rootFrame();
        if (!beforeTable)
            return {block.blockFormat(), layout.blockBoundingRect(block), after};
        frame = document.frameAt(after.position());
    }
    while (frame->parentFrame() != document.rootFrame())
        frame = frame->parentFrame();
    QRectF box = layout.frameBoundingRect(frame);
    // A table's box is its cells' and their edges.
    if (auto *table = qobject_cast<QTextTable *>(frame); table && table->rows() > 0) {
        const QTextTableFormat format = table->format();
        const qreal edge = format.cellPadding() + format.border();
        const auto boxOf = [&](int row, int column) {
            return layout.blockBoundingRect(
                table->cellAt(row, column).firstCursorPosition().block());
        };
        qreal bottom = 0;
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(table->rows() - 1, column);
            bottom = std::max(bottom,
                              layout.blockBoundingRect(cell.lastCursorPosition().block()).bottom());
        }
        box.setTop(boxOf(0, 0).top() - edge);
        box.setBottom(bottom + edge);
    }
    return {frame->frameFormat(), box, document.findBlock(frame->lastPosition() + 1)};
}

int quoteDepthOf(const QTextFormat &format)
{
    return format.intProperty(quoteDepthProperty);
}

int quoteSerialOf(const QTextFormat &format, int level)
{
    return level < quoteDepthOf(format) ? format.intProperty(quoteLevelsProperty + 2 * level) : 0;
}

} // namespace

void paintMarkdownQuotes(QPainter &painter, const QTextDocument &document, const QRectF &clip,
                         const MarkdownTheme &theme)
{
    QAbstractTextDocumentLayout &layout = *document.documentLayout();
    // The first block reaching into the clip, found by halves: blocks lie top to bottom.
    int low = 0;
    int high = document.blockCount() - 1;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (layout.blockBoundingRect(document.findBlockByNumber(middle)).bottom() < clip.top())
            low = middle + 1;
        else
            high = middle;
    }
    // One before it: its bar may reach down into the clip.
    QTextBlock block = document.findBlockByNumber(std::max(0, low - 1));
    while (block.isValid() && document.frameAt(block.position()) != document.rootFrame())
        block = block.previous();
    if (!block.isValid())
        block = document.begin();
    const QColor color = roleColor(theme, ColorRole::QuoteBar);
    // The quotes going on past a stretch run their bars to its edges: those from above are its
    // first quotes, opened outermost first.
    const QTextFrameFormat root = document.rootFrame()->frameFormat();
    const int goOnAbove = root.intProperty(quotesAboveProperty);
    const int goOnBelow = root.intProperty(quotesBelowProperty);
    const qreal end = layout.documentSize().height();
    std::optional<QuotedItem> before;
    QuotedItem item = quotedItemAt(document, block);
    while (true) {
        const std::optional<QuotedItem> after
            = item.next.isValid() ? std::optional(quotedItemAt(document, item.next)) : std::nullopt;
        const int depth = quoteDepthOf(item.format);
        for (int level = 0; level < depth; ++level) {
            const int serial = quoteSerialOf(item.format, level);
            // A quote's bar runs from the top of its first block (and the margins of the
            // quotes in it that open there) to the top of the next block in it, or to the
            // bottom of its last (and the margins of the quotes in it closing there).
            const qreal inner = quoteMargin * (depth - level - 1);
            const qreal top = before && quoteSerialOf(before->format, level) == serial
                ? item.box.top()
                : level < goOnAbove && serial == level + 1 ? 0
                                                           : item.box.top() - inner;
            const qreal bottom = after && quoteSerialOf(after->format, level) == serial
                ? after->box.top()
                : !after && level < goOnBelow ? end
                                              : item.box.bottom() + inner;
            const int x = item.format.intProperty(quoteLevelsProperty + 2 * level + 1);
            painter.fillRect(QRectF(x, top, quoteBarWidth, bottom - top), color);
        }
        if (!after || item.box.top() > clip.bottom())
            break;
        before = item;
        item = *after;
    }
}
