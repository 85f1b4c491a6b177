#include "markdown_writer.h"

#include "ui/kit/tokens.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>

namespace {

// Qt lays out a run with no break opportunity in time quadratic in its length (each line looks
// for the run's end again): a long run gets a zero-width space every few characters. A run goes
// on across the inlines of a paragraph, so many short styled runs are broken like one long one.
constexpr qsizetype longestRun = 32;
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

// The text as laid out: breaks in its long runs and no more than `mostMarks` marks on a letter.
// `run` is the length of the run the text goes on from, and comes back as the one it ends in.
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
        // Never inside a surrogate pair or before a combining mark.
        if (run >= runPiece && !mark && !c.isSpace()) {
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
    Writer(QTextCursor cursor, const MarkdownTheme &theme)
        : m_cursor(std::move(cursor))
        , m_theme(theme)
    { }

    void blocks(const MarkdownDocument &document, const QTextCharFormat &base, int indent)
    {
        for (const MarkdownBlock &block : document)
            this->block(block, base, indent);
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
        if (m_started) {
            m_cursor.insertBlock(format, look);
        } else {
            m_cursor.setBlockFormat(format);
            m_cursor.setBlockCharFormat(look);
        }
        m_started = true;
        m_run = 0;
    }

    void inlines(const QList<MarkdownInline> &parts, const QTextCharFormat &format)
    {
        for (const MarkdownInline &part : parts) {
            QTextCharFormat own = format;
            switch (part.kind) {
            case MarkdownInline::Kind::Text:
            case MarkdownInline::Kind::RawHtml:
                m_cursor.insertText(laidOutText(part.text, m_run), format);
                break;
            case MarkdownInline::Kind::SoftBreak:
                m_cursor.insertText(QStringLiteral(" "), format);
                m_run = 0;
                break;
            case MarkdownInline::Kind::LineBreak:
                m_cursor.insertText(QString(QChar::LineSeparator), format);
                m_run = 0;
                break;
            case MarkdownInline::Kind::Code:
                own.setFontFamilies({QStringLiteral("monospace")});
                own.setFontFixedPitch(true);
                setPixelSize(own, 13);
                setForeground(own, m_theme, ColorRole::InlineCode);
                setBackground(own, m_theme, ColorRole::InlineCodeBackground);
                m_cursor.insertText(laidOutText(part.text, m_run), own);
                break;
            case MarkdownInline::Kind::Emphasis:
                own.setFontItalic(true);
                inlines(part.children, own);
                break;
            case MarkdownInline::Kind::Strong:
                own.setFontWeight(QFont::DemiBold);
                inlines(part.children, own);
                break;
            case MarkdownInline::Kind::Strikethrough:
                own.setFontStrikeOut(true);
                inlines(part.children, own);
                break;
            case MarkdownInline::Kind::Link:
                own.setAnchor(true);
                own.setAnchorHref(part.destination);
                if (!part.title.isEmpty())
                    own.setToolTip(part.title);
                if (m_theme.linkUnderlined)
                    own.setFontUnderline(true);
                setForeground(own, m_theme, ColorRole::Link);
                inlines(part.children, own);
                break;
            case MarkdownInline::Kind::Image:
                // Images are never fetched: their description stands in.
                if (!part.title.isEmpty())
                    own.setToolTip(part.title);
                inlines(part.children, own);
                break;
            }
        }
    }

    void block(const MarkdownBlock &block, const QTextCharFormat &base, int indent)
    {
        QTextBlockFormat paragraph;
        paragraph.setIndent(indent);
        paragraph.setBottomMargin(6);
        switch (block.kind) {
        case MarkdownBlock::Kind::Paragraph:
            nextBlock(paragraph, base);
            inlines(block.inlines, base);
            break;
        case MarkdownBlock::Kind::Heading: {
            QTextCharFormat heading = base;
            const int level = std::clamp(block.headingLevel, 1, 6);
            if (level <= 3 || m_theme.headingsFourToSixStyled) {
                heading.setFontWeight(QFont::DemiBold);
                setPixelSize(heading, m_theme.headingSizes[level - 1]);
            }
            nextBlock(paragraph, heading);
            inlines(block.inlines, heading);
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
            setForeground(rule, m_theme, ColorRole::QuoteBar);
            nextBlock(paragraph, rule);
            m_cursor.insertText(QString(24, QChar(0x2500)), rule);
            break;
        }
        case MarkdownBlock::Kind::Table:
            table(block, base);
            break;
        }
    }

    void quote(const MarkdownBlock &block, const QTextCharFormat &base, int indent)
    {
        nextBlock({}, base);
        QTextTableFormat layout;
        layout.setBorder(0);
        layout.setCellSpacing(0);
        layout.setCellPadding(0);
        layout.setTopMargin(8);
        layout.setBottomMargin(8);
        layout.setLeftMargin(indent * 16);
        // As wide as the text around it: sized to what it holds, Qt takes the natural width of
        // the last frame in it for all it holds, and lays a table before a narrower one out a
        // word a line.
        layout.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        layout.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 3),
                                          QTextLength(QTextLength::FixedLength, 8),
                                          QTextLength(QTextLength::VariableLength, 0)});
        QTextTable *table = m_cursor.insertTable(1, 3, layout);
        QTextTableCellFormat bar;
        setBackground(bar, m_theme, ColorRole::QuoteBar);
        table->cellAt(0, 0).setFormat(bar);
        QTextCharFormat quoted = base;
        if (m_theme.quoteText)
            setForeground(quoted, m_theme, ColorRole::QuoteText);
        Writer inner(table->cellAt(0, 2).firstCursorPosition(), m_theme);
        inner.blocks(block.children, quoted, 0);
        m_cursor = table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_started = false;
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
        // The list format of this Qt counts from 1 only: other starts number their items here.
        const bool numberedHere
            = block.kind == MarkdownBlock::Kind::OrderedList && block.start != 1;
        QTextList *textList = nullptr;
        int number = block.start;
        for (qsizetype i = 0; i < block.items.size(); ++i) {
            const MarkdownBlock::Item &item = block.items[i];
            bool first = true;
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
                    if (!block.tight || (indent == 0 && i == block.items.size() - 1))
                        itemFormat.setBottomMargin(6);
                    nextBlock(itemFormat, base);
                    if (numberedHere)
                        m_cursor.insertText(QString::number(number) + QStringLiteral(". "), base);
                    else if (!boxOnly && !textList)
                        textList = m_cursor.createList(format);
                    else if (!boxOnly)
                        textList->add(m_cursor.block());
                    if (item.checked)
                        m_cursor.insertText(*item.checked ? QStringLiteral("\u2611 ")
                                                          : QStringLiteral("\u2610 "),
                                            base);
                    inlines(child.inlines, base);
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
        mono.setFontFamilies({QStringLiteral("monospace")});
        mono.setFontFixedPitch(true);
        setPixelSize(mono, 13);
        setForeground(mono, m_theme, ColorRole::CodeBlockText);
        QTextBlockFormat lines;
        lines.setLeftMargin(indent * 16);
        if (m_theme.codeBlockBackground)
            setBackground(lines, m_theme, ColorRole::CodeBlockBackground);
        QString literal = block.literal;
        if (literal.endsWith(u'\n'))
            literal.chop(1);
        const QStringList rows = literal.split(u'\n');
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QTextBlockFormat line = lines;
            line.setTopMargin(i == 0 ? 8 : 0);
            line.setBottomMargin(i == rows.size() - 1 ? 8 : 0);
            nextBlock(line, mono);
            m_cursor.insertText(laidOutText(rows[i]), mono);
        }
    }

    void table(const MarkdownBlock &block, const QTextCharFormat &base)
    {
        if (block.rows.isEmpty())
            return;
        qsizetype columns = 0;
        for (const auto &row : block.rows)
            columns = std::max(columns, row.size());
        if (columns == 0)
            return;
        nextBlock({}, base);
        QTextTableFormat layout;
        layout.setBorder(1);
        layout.setBorderBrush(roleColor(m_theme, ColorRole::QuoteBar));
        layout.setProperty(borderRole, int(ColorRole::QuoteBar));
        layout.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        layout.setCellSpacing(0);
        layout.setCellPadding(4);
        QTextTable *table = m_cursor.insertTable(int(block.rows.size()), int(columns), layout);
        for (qsizetype r = 0; r < block.rows.size(); ++r) {
            QTextCharFormat cellFormat = base;
            if (r == 0)
                cellFormat.setFontWeight(QFont::DemiBold);
            for (qsizetype c = 0; c < block.rows[r].size(); ++c) {
                QTextCursor start = table->cellAt(int(r), int(c)).firstCursorPosition();
                QTextBlockFormat aligned = start.blockFormat();
                aligned.setAlignment(c < block.alignments.size()
                                         ? textAlignment(block.alignments[c])
                                         : Qt::AlignLeft);
                start.setBlockFormat(aligned);
                Writer cell(start, m_theme);
                cell.m_started = true;
                cell.inlines(block.rows[r][c], cellFormat);
            }
        }
        m_cursor = table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_started = false;
    }

    QTextCursor m_cursor;
    const MarkdownTheme &m_theme;
    bool m_started = false;
    // The length of the run the paragraph's text ends in, for `laidOutText`.
    qsizetype m_run = 0;

public:
    QTextCharFormat base() const { return bodyFormat(); }
};

} // namespace

void writeMarkdown(QTextDocument &target, const MarkdownDocument &document,
                   const MarkdownTheme &theme)
{
    target.clear();
    QTextCursor cursor(&target);
    // One edit: the document tells its layout of each change at once at the end, where each
    // insert on its own would have it look over the growing block again, thousands of times for
    // a paragraph of many short styled runs.
    cursor.beginEditBlock();
    Writer writer(cursor, theme);
    writer.blocks(document, writer.base(), 0);
    cursor.endEditBlock();
}

void writePlainBody(QTextDocument &target, const QString &text, const MarkdownTheme &theme)
{
    // One plain run; setPlainText never interprets markup.
    target.setPlainText(laidOutText(text));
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
