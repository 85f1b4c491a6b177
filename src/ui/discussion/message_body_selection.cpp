#include "message_body_selection.h"

#include "markdown_writer.h"
#include "message_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <optional>

namespace {

// Where a position stands in a written document, by what the writer wrote the same whatever the
// width: a block outside the tables by its count, one in a table by the table and its cell.
struct BlockKey
{
    int table = -1;
    int row = 0;
    int column = 0;
    int inCell = 0;
    int outside = 0;
    int offset = 0;
};

QTextTable *tableOf(const QTextBlock &block)
{
    return QTextCursor(block).currentTable();
}

BlockKey keyOf(const QTextDocument &document, int position)
{
    const QTextBlock block = document.findBlock(position);
    BlockKey key;
    key.offset = position - block.position();
    if (QTextTable *table = tableOf(block)) {
        key.table = int(document.rootFrame()->childFrames().indexOf(table));
        const QTextTableCell cell = table->cellAt(block.position());
        key.row = cell.row();
        key.column = cell.column();
        for (QTextBlock in = cell.firstCursorPosition().block(); in.isValid() && in != block;
             in = in.next())
            ++key.inCell;
        if (key.table >= 0)
            return key;
        key = {.offset = key.offset};
    }
    for (QTextBlock before = document.begin(); before.isValid() && before != block;
         before = before.next()) {
        if (!tableOf(before))
            ++key.outside;
    }
    return key;
}

int positionOf(const QTextDocument &document, const BlockKey &key)
{
    const int last = std::max(0, document.characterCount() - 1);
    const auto within = [last](const QTextBlock &block, int offset) {
        return std::min(last, block.position() + std::clamp(offset, 0, block.length() - 1));
    };
    if (key.table >= 0) {
        const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
        auto *table = key.table < frames.size() ? qobject_cast<QTextTable *>(frames.at(key.table))
                                                : nullptr;
        if (!table || table->rows() == 0 || table->columns() == 0)
            return last;
        const int row = std::min(key.row, table->rows() - 1);
        // A column past those written stands at the end of the row's last one.
        if (key.column >= table->columns())
            return table->cellAt(row, table->columns() - 1).lastCursorPosition().position();
        const QTextTableCell cell = table->cellAt(row, key.column);
        QTextBlock block = cell.firstCursorPosition().block();
        const QTextBlock lastOfCell = cell.lastCursorPosition().block();
        for (int step = 0; step < key.inCell && block != lastOfCell; ++step)
            block = block.next();
        return within(block, key.offset);
    }
    int outside = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (tableOf(block))
            continue;
        if (outside++ == key.outside)
            return within(block, key.offset);
    }
    return last;
}

int clampedTo(const QTextDocument &document, int position)
{
    return std::clamp(position, 0, std::max(0, document.characterCount() - 1));
}

// Whether `document` ends with the empty block a table leaves after it.
bool documentEndsAfterTable(const QTextDocument &document)
{
    const QTextBlock last = document.lastBlock();
    const QTextBlock before = last.previous();
    return last.length() == 1 && before.isValid() && QTextCursor(before).currentTable()
        && !QTextCursor(last).currentTable();
}

// A copy of a selection, read from the body when it is pasted: a long body's text is written
// only then. A body written again since reads as nothing.
class BodySelectionData final : public QMimeData
{
public:
    BodySelectionData(const MessageBodySelection &selection, int generation)
        : m_selection(&selection)
        , m_generation(generation)
        , m_anchor(selection.anchor())
        , m_position(selection.position())
    { }

    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString &type) const override { return isText(type); }

protected:
    QVariant retrieveData(const QString &type, QMetaType meta) const override
    {
        Q_UNUSED(meta)
        if (!isText(type))
            return {};
        if (!m_text)
            m_text = m_selection ? m_selection->textBetween(m_generation, m_anchor, m_position)
                                 : QString();
        return *m_text;
    }

private:
    static bool isText(const QString &type)
    {
        return type == u"text/plain" || type == u"text/plain;charset=utf-8";
    }

    QPointer<const MessageBodySelection> m_selection;
    int m_generation;
    BodyPoint m_anchor;
    BodyPoint m_position;
    mutable std::optional<QString> m_text;
};

} // namespace

MessageBodySelection::MessageBodySelection(MessageBodyParts &parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
{ }

bool MessageBodySelection::isEmpty() const
{
    return m_anchor == m_position;
}

void MessageBodySelection::reset()
{
    ++m_generation;
    m_wholes.clear();
    m_anchor = m_position = {};
    m_pressedPart = -1;
    drawAll();
}

void MessageBodySelection::select(BodyPoint anchor, BodyPoint position)
{
    m_anchor = anchor;
    m_position = position;
    drawAll();
}

void MessageBodySelection::selectAll()
{
    select({}, {m_parts.partCount() - 1, BodyPoint::end});
}

void MessageBodySelection::pressed(MessageTextView &view, Step step)
{
    m_pressedPart = view.part();
    m_step = step;
    takeFrom(view);
    if (step == Step::Block)
        takeWholeParagraph();
    m_stepFrom = std::min(m_anchor, m_position);
    m_stepTo = std::max(m_anchor, m_position);
}

void MessageBodySelection::takeFrom(const MessageTextView &view)
{
    const QTextCursor native = view.textCursor();
    select(pointOf(view, native.anchor()), pointOf(view, native.position()));
}

void MessageBodySelection::takeWholeParagraph()
{
    const BodyPoint start = paragraphStart(std::min(m_anchor, m_position));
    const BodyPoint end = paragraphEnd(std::max(m_anchor, m_position));
    if (m_anchor <= m_position)
        select(start, end);
    else
        select(end, start);
}

QTextDocument &MessageBodySelection::wholeOf(qsizetype part) const
{
    const MessageTextView *view = m_parts.partView(part);
    return wholeOf(part, view ? view->document() : nullptr);
}

BodyPoint MessageBodySelection::paragraphStart(BodyPoint start) const
{
    // Back while it starts a part going on a paragraph from the one before: to the start of that
    // part's last block.
    while (start.part > 0 && start.position == 0 && m_parts.goesOnAParagraph(start.part))
        start = {start.part - 1, wholeOf(start.part - 1).lastBlock().position()};
    return start;
}

BodyPoint MessageBodySelection::paragraphEnd(BodyPoint end) const
{
    // On while it ends a part the next goes on: through the next one's first block.
    while (end.part + 1 < m_parts.partCount() && m_parts.goesOnAParagraph(end.part + 1)
           && end.position >= clampedTo(wholeOf(end.part), BodyPoint::end)) {
        const QTextDocument &after = wholeOf(end.part + 1);
        const QTextBlock next = after.firstBlock().next();
        end = {end.part + 1, next.isValid() ? next.position() : clampedTo(after, BodyPoint::end)};
    }
    return end;
}

void MessageBodySelection::extendTo(MessageTextView &view, QPointF at)
{
    m_pressedPart = view.part();
    m_step = Step::Character;
    select(m_anchor, m_parts.pointAt(view, at));
}

void MessageBodySelection::dragged(MessageTextView &view, QPointF at)
{
    const BodyPoint under = m_parts.pointAt(view, at);
    // Within the part it began in, the view's own steps hold (words after a double click, lines
    // after a triple one); past it, the same steps are taken in the part under the pointer.
    if (under.part == view.part() && m_anchor.part == view.part() && m_pressedPart == view.part()
        && m_step != Step::Character) {
        const QTextCursor native = view.textCursor();
        select(pointOf(view, native.anchor()), pointOf(view, native.position()));
        return;
    }
    if (m_step == Step::Character)
        return select(m_anchor, under);
    if (under >= m_stepFrom && under <= m_stepTo)
        return select(m_stepFrom, m_stepTo);
    const bool forward = under > m_stepTo;
    // The pointer across the view of the part under it, in its document's terms.
    std::optional<qreal> across;
    if (const MessageTextView *underView = m_parts.partView(under.part)) {
        const QPointF inUnder
            = underView->viewport()->mapFromGlobal(view.viewport()->mapToGlobal(at));
        across = inUnder.x() + underView->horizontalScrollBar()->value();
    }
    if (const std::optional<BodyPoint> to = stepped(under, across, forward))
        select(forward ? m_stepFrom : m_stepTo, *to);
}

std::optional<BodyPoint> MessageBodySelection::stepped(BodyPoint under, std::optional<qreal> across,
                                                       bool forward) const
{
    MessageTextView *view = m_parts.partView(under.part);
    if (!view || !across)
        return under;
    const int shown = shownPosition(*view, under.position);
    QTextCursor cursor(view->document());
    cursor.setPosition(shown);
    if (m_step == Step::Block) {
        if (forward) {
            cursor.movePosition(QTextCursor::EndOfBlock);
            cursor.movePosition(QTextCursor::NextBlock);
            return paragraphEnd(pointOf(*view, cursor.position()));
        }
        cursor.movePosition(QTextCursor::StartOfBlock);
        return paragraphStart(pointOf(*view, cursor.position()));
    }
    // The edge of the word under the pointer nearer it in pixels, as a text view extends a word
    // selection; off the word, or on one a line's end cuts, the selection stays as it was.
    if (!cursor.movePosition(QTextCursor::StartOfWord))
        return std::nullopt;
    const int wordStart = cursor.position();
    const QTextBlock block = cursor.block();
    const QTextLayout *layout = block.layout();
    if (!layout)
        return std::nullopt;
    const QTextLine line = layout->lineForTextPosition(wordStart - block.position());
    if (!line.isValid())
        return std::nullopt;
    const qreal blockX = view->document()->documentLayout()->blockBoundingRect(block).topLeft().x();
    const qreal startX = line.cursorToX(wordStart - block.position()) + blockX;
    if (!cursor.movePosition(QTextCursor::EndOfWord))
        return std::nullopt;
    const int wordEnd = cursor.position();
    const QTextLine endLine = layout->lineForTextPosition(wordEnd - block.position());
    if (!endLine.isValid() || endLine.textStart() != line.textStart() || wordEnd == wordStart)
        return std::nullopt;
    const qreal endX = line.cursorToX(wordEnd - block.position()) + blockX;
    if (*across < startX || *across > endX)
        return std::nullopt;
    return pointOf(*view, *across - startX < endX - *across ? wordStart : wordEnd);
}

void MessageBodySelection::released()
{
    m_pressedPart = -1;
    offerPrimary();
}

void MessageBodySelection::drawAll()
{
    for (qsizetype part = 0; part < m_parts.partCount(); ++part) {
        if (MessageTextView *view = m_parts.partView(part))
            draw(*view);
    }
}

void MessageBodySelection::draw(MessageTextView &view)
{
    const BodyPoint start = std::min(m_anchor, m_position);
    const BodyPoint end = std::max(m_anchor, m_position);
    const qsizetype part = view.part();
    if (start == end || part < start.part || part > end.part) {
        const QTextCursor shown = view.textCursor();
        if (shown.hasSelection())
            view.showSelected(shown.position(), shown.position());
        return;
    }
    const int from = shownPosition(view, part == start.part ? start.position : 0);
    const int to = shownPosition(view, part == end.part ? end.position : BodyPoint::end);
    if (m_anchor <= m_position)
        view.showSelected(from, to);
    else
        view.showSelected(to, from);
}

QString MessageBodySelection::text() const
{
    return textBetween(m_generation, m_anchor, m_position);
}

QString MessageBodySelection::textBetween(int generation, BodyPoint anchor,
                                          BodyPoint position) const
{
    if (generation != m_generation || anchor == position)
        return {};
    const BodyPoint start = std::min(anchor, position);
    const BodyPoint end = std::max(anchor, position);
    QString text;
    bool afterTable = false;
    for (qsizetype part = start.part; part <= end.part && part < m_parts.partCount(); ++part) {
        // A part taken whole is read as text where it can be: a long body's copy writes no
        // document for each of its stretches.
        const bool fromStart = part > start.part || start.position == 0;
        const bool toEnd = part < end.part || end.position == BodyPoint::end;
        const std::optional<MarkdownText> known
            = fromStart && toEnd ? m_parts.wholePartText(part) : std::nullopt;
        QString piece;
        bool endsAfterTable = false;
        if (known) {
            piece = known->text;
            endsAfterTable = !piece.isEmpty() && known->endsAfterTable;
        } else {
            QTextDocument &whole = wholeOf(part);
            const int from = clampedTo(whole, part == start.part ? start.position : 0);
            const int to = clampedTo(whole, part == end.part ? end.position : BodyPoint::end);
            QTextCursor cursor(&whole);
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            piece = cursor.selection().toPlainText();
            endsAfterTable = from < to && to == clampedTo(whole, BodyPoint::end)
                && documentEndsAfterTable(whole);
        }
        // Where a table goes on across two parts, its rows meet as in one table: the frame one
        // part closes there and the next opens again are no lines of its text.
        if (part > start.part && m_parts.goesOnATable(part) && piece.startsWith(u'\n'))
            piece.remove(0, 1);
        if (part < end.part && m_parts.goesOnATable(part + 1) && piece.endsWith(u'\n'))
            piece.chop(1);
        // A part going on a paragraph from the one before goes on its text; one after a table
        // starts on the empty line the table's document ends with, as in one document.
        if (part > start.part && !m_parts.goesOnAParagraph(part)
            && !(afterTable && !m_parts.goesOnATable(part)))
            text += u'\n';
        text += piece;
        afterTable = endsAfterTable;
    }
    return text.remove(QChar(markdownRunBreak));
}

QMimeData *MessageBodySelection::mimeData() const
{
    return new BodySelectionData(*this, m_generation);
}

void MessageBodySelection::copy() const
{
    if (!isEmpty())
        QGuiApplication::clipboard()->setMimeData(mimeData());
}

void MessageBodySelection::offerPrimary() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!isEmpty() && clipboard->supportsSelection())
        clipboard->setMimeData(mimeData(), QClipboard::Selection);
}

BodyPoint MessageBodySelection::pointOf(const MessageTextView &view, int shown) const
{
    return {view.part(), wholePosition(view, shown)};
}

int MessageBodySelection::wholePosition(const MessageTextView &view, int shown) const
{
    QTextDocument &document = *view.document();
    if (!markdownColumnsCut(document))
        return shown;
    return positionOf(wholeOf(view.part(), &document), keyOf(document, shown));
}

int MessageBodySelection::shownPosition(const MessageTextView &view, int whole) const
{
    QTextDocument &document = *view.document();
    if (!markdownColumnsCut(document))
        return clampedTo(document, whole);
    const QTextDocument &written = wholeOf(view.part(), &document);
    return positionOf(document, keyOf(written, clampedTo(written, whole)));
}

QTextDocument &MessageBodySelection::wholeOf(qsizetype part, QTextDocument *shown) const
{
    if (shown && !markdownColumnsCut(*shown))
        return *shown;
    if (const auto kept = m_wholes.find(part); kept != m_wholes.end())
        return *kept->second;
    if (m_wholes.size() >= keptWholes)
        m_wholes.erase(m_wholes.begin());
    auto whole = std::make_unique<QTextDocument>();
    whole->setUndoRedoEnabled(false);
    m_parts.writeWholePart(part, *whole);
    return *m_wholes.emplace(part, std::move(whole)).first->second;
}
