#pragma once

#include "markdown_writer.h"

#include <QObject>
#include <QPointF>

#include <compare>
#include <limits>
#include <map>
#include <memory>
#include <optional>

class MessageTextView;
class QMimeData;
class QTextDocument;

// A place in a message body: one of its parts (0 the body's own document, then each stretch of a
// body shown whole past it) and a position in that part's text written whole, every column of
// its tables included, so it holds while the part's view is let go, written again or written
// for another width. `end` stands for the part's end.
struct BodyPoint
{
    static constexpr int end = std::numeric_limits<int>::max();

    qsizetype part = 0;
    int position = 0;

    auto operator<=>(const BodyPoint &) const = default;
};

// What a selection of a body reads its parts through: how many there are, the view a part is
// drawn in now (nullptr when it is not), the part written whole into a document, and the place
// under a point of a part's view (which may lie over another part).
class MessageBodyParts
{
public:
    virtual qsizetype partCount() const = 0;
    virtual MessageTextView *partView(qsizetype part) const = 0;
    virtual void writeWholePart(qsizetype part, QTextDocument &into) const = 0;
    // The text of a part written whole, where it is found without writing it; none else.
    virtual std::optional<MarkdownText> wholePartText(qsizetype part) const = 0;
    virtual BodyPoint pointAt(const MessageTextView &view, QPointF at) const = 0;
    // Whether a part starts with rows of a table going on from the part before.
    virtual bool goesOnATable(qsizetype part) const = 0;
    // Whether a part starts with a piece of a paragraph going on from the part before (its text
    // goes on that part's last line, with no break between).
    virtual bool goesOnAParagraph(qsizetype part) const = 0;

protected:
    ~MessageBodyParts() = default;
};

// The one selection of a message body, across all its parts: every road a person selects by (a
// drag, a double or triple click, a shift-click, Ctrl+A) and reads by (a copy, the primary
// selection) goes through it, and each part's view only draws the piece that falls in it. A copy
// reads the parts written whole, not the views, so a table's columns past a view's edge are in
// it; it is read when it is pasted, so selecting a long body never holds the window up.
class MessageBodySelection final : public QObject
{
    Q_OBJECT

public:
    explicit MessageBodySelection(MessageBodyParts &parts, QObject *parent = nullptr);

    BodyPoint anchor() const { return m_anchor; }
    BodyPoint position() const { return m_position; }
    bool isEmpty() const;
    // The body's parts changed (it was written again): nothing is selected.
    void reset();
    void select(BodyPoint anchor, BodyPoint position);
    void selectAll();

    // How a press selects as it is dragged: a character at a time, or by words after a double
    // click, or by blocks after a triple one.
    enum class Step { Character, Word, Block };

    // The roads in from a part's view, after the view took the event itself.
    void pressed(MessageTextView &view, Step step);
    // The view's own selection (made by a call, say) as the body's.
    void takeFrom(const MessageTextView &view);
    void extendTo(MessageTextView &view, QPointF at);
    void dragged(MessageTextView &view, QPointF at);
    void released();

    // Shows in `view` the piece of the selection in its part.
    void draw(MessageTextView &view);
    // The characters selected, as one document of the whole body holds them.
    QString text() const;
    // Those between two places, unless the body was written again since `generation`.
    QString textBetween(int generation, BodyPoint anchor, BodyPoint position) const;
    // A copy of the selection, read when asked for.
    QMimeData *mimeData() const;
    void copy() const;
    void offerPrimary() const;

    // A position of a part's document as its view has it written, in the part written whole,
    // and back.
    int wholePosition(const MessageTextView &view, int shown) const;
    int shownPosition(const MessageTextView &view, int whole) const;

private:
    void drawAll();
    // A triple click's block taken to the whole of its paragraph, across the parts its pieces
    // are in; where the paragraph a block's edge is in starts and ends.
    void takeWholeParagraph();
    BodyPoint paragraphStart(BodyPoint start) const;
    BodyPoint paragraphEnd(BodyPoint end) const;
    BodyPoint pointOf(const MessageTextView &view, int shown) const;
    // A place under a drag, at the step of the press, going forward or back, with the pointer
    // `across` the view of the part under it; none where the selection stays as it was.
    std::optional<BodyPoint> stepped(BodyPoint under, std::optional<qreal> across,
                                     bool forward) const;
    QTextDocument &wholeOf(qsizetype part, QTextDocument *shown) const;
    QTextDocument &wholeOf(qsizetype part) const;

    MessageBodyParts &m_parts;
    BodyPoint m_anchor;
    BodyPoint m_position;
    // Bumped on each reset: a copy made before reads nothing of the body written after.
    int m_generation = 0;
    // The step of the press being dragged, and what its first step selected.
    Step m_step = Step::Character;
    BodyPoint m_stepFrom;
    BodyPoint m_stepTo;
    qsizetype m_pressedPart = -1;
    // The parts written whole that a view shows cut, the last few asked.
    static constexpr std::size_t keptWholes = 4;
    mutable std::map<qsizetype, std::unique_ptr<QTextDocument>> m_wholes;
};
