#pragma once

#include <QFont>
#include <QPointer>
#include <QRawFont>
#include <QTimer>
#include <QWidget>

#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "agents/terminal/terminal_session.h"
#include "ui/terminal/terminal_selection.h"

class QKeyEvent;
class QMouseEvent;
class QPainter;

// Draws one pane's session and forwards keys and pastes to it. Holds no terminal state of its
// own: the session outlives it, and another view may show the same session.
// The mouse marks text as a terminal's does (a drag, a double press for a word, a triple one
// for a line, into the scrollback), the mark going to the primary selection (which a middle
// press pastes) and Ctrl+Shift+C copying it; while the program asks for the mouse, presses,
// drags and the wheel are reported to it instead, and Shift keeps them for marking. The wheel
// otherwise scrolls the scrollback, or sends the arrow keys on the alternate screen, which has
// none.
class TerminalView : public QWidget
{
    Q_OBJECT
public:
    explicit TerminalView(QWidget *parent = nullptr);
    ~TerminalView() override;

    void setSession(TerminalSession *session);
    TerminalSession *session() const { return m_session; }

    // Asks the session for the grid that fits the view's current size.
    void refreshSize() { pushSize(); }

    // Lines of scrollback shown above the screen (0: the live screen).
    int scrollOffset() const { return m_scrollOffset; }
    // The text marked with the mouse (empty when none is).
    QString selectedText() const;

    // The first change after a frame with none is painted at once (a key's echo waits for no
    // timer); changes that keep coming are painted once at the end of each frame, so a flood
    // costs one repaint a frame. The frame runs from the change painted at once
    // (`repaintFrame`, a timer of the view's).
    static constexpr std::chrono::milliseconds repaintFrame {40};
    // A drag held above or below the view scrolls a line this often.
    static constexpr std::chrono::milliseconds dragScrollInterval {50};

protected:
    // Takes every key the pane would be sent before the application's shortcuts see it; only
    // the commands of the view's own window (a console's "Go to Dashboard") stay shortcuts.
    // A menu command of the application on a key that is not the program's own (New Console on
    // Ctrl+Shift+T) is run from here, in whichever window the view is.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Where the cursor was drawn, and how.
    struct CursorLook
    {
        int row = 0;
        int column = 0;
        bool visible = false;
        int shape = 0;
        bool focused = false;
        bool operator==(const CursorLook &) const = default;
    };

    // Whether `event` writes to the pane when pressed here, and no action of this view or of a
    // widget around it claims it.
    bool takesKey(const QKeyEvent &event) const;
    // Whether the program gets this press, drag or wheel rather than the view.
    bool reportsMouse(Qt::KeyboardModifiers modifiers) const;
    // The grid cell under `position`, kept inside the grid.
    QPoint cellAt(QPointF position) const;
    void reportMouse(TerminalMouseEvent::Kind kind, TerminalMouseEvent::Button button,
                     QPointF position, Qt::KeyboardModifiers modifiers);
    // The line of the whole output drawn at view row `row`, and that line's cells.
    qint64 lineAtRow(int row) const;
    TerminalTextLine textLine(qint64 line) const;
    TerminalSelection::Point selectionPoint(QPointF position, bool boundary) const;
    void startSelection(QPointF position, TerminalSelection::Unit unit);
    void extendSelection(QPointF position);
    // Hands a finished mark to the primary selection.
    void publishSelection() const;
    void pastePrimarySelection();
    // Whether the mark's lines are all still kept.
    bool selectionKept() const;
    // Remembers how the marked cells on the screen read, and tells whether any of them reads
    // otherwise now (a line that scrolled keeps its cells: it is the same line).
    void watchMarkedCells();
    bool markedCellsChanged();
    void scrollBy(int lines);
    // Back to the live screen, as typing, pasting or a mouse report to the program brings it.
    void showLiveScreen();
    // Lines a drag at `m_dragAt` scrolls back by (negative: towards the live screen), none
    // inside the view.
    int dragScrollDirection() const;
    void dragScrollStep();
    void paintSelection(QPainter &painter, const QRegion &region) const;
    void screenChanged();
    // The end of a frame: the changes it held are painted, and a new frame begins; a frame
    // with none ends the coalescing.
    void endRepaintFrame();
    // Waits, a frame after the last paint, for the X server to have taken the pixels it was
    // handed, so the next change (a key's echo) is painted without that wait.
    void settleBackingStore();
    // Asks for a repaint of the rows whose contents changed since they were painted (and of
    // the cursor's old and new rows when it moved or changed); everything once scrolled back.
    // `Now` paints them before returning, the rest at the event loop's next turn.
    enum class Paint { Soon, Now };
    void updateDamagedRows(Paint when = Paint::Soon);
    void pushSize();
    void setTerminalFont(const QFont &font);
    QSizeF cellSize() const;
    QRect rowRect(int row) const;
    CursorLook cursorLook() const;
    // A face's glyphs of printable ASCII, so a run of it is drawn at its cells' places with no
    // text layout (laying out each run's text was most of a row's paint).
    struct AsciiGlyphs
    {
        static constexpr char16_t first = 0x20;
        static constexpr char16_t last = 0x7e;
        QRawFont font;
        std::array<quint32, last - first + 1> indexes {};
        // Every one is the face's own (none falls back to another font).
        bool complete = false;
    };
    static AsciiGlyphs asciiGlyphsOf(const QFont &face);
    int faceIndex(const TerminalCell &look) const;
    const QFont &faceFor(const TerminalCell &look) const;
    void paintRow(QPainter &painter, int y, const std::vector<TerminalRun> &runs,
                  TerminalSurface::LineSize size) const;
    // The line size of view row `row` (the scrollback's when scrolled back), and the width of
    // one of its cells: twice the grid's on a double-width or double-height line.
    TerminalSurface::LineSize lineSizeAt(int row) const;
    qreal cellWidthAt(int row) const;
    // Draws a run of printable ASCII from `x` on `baseline`, one character a cell.
    void drawAsciiRun(QPainter &painter, const AsciiGlyphs &glyphs, qreal x, qreal baseline,
                      const QString &text) const;
    void drawGlyphInCells(QPainter &painter, const QRectF &box, qreal baseline, const QString &text,
                          int cells) const;
    // A character that shows as an emoji, drawn in its `cells`.
    static bool isEmojiPresentation(const QString &text, int cells);
    // The installed colour emoji font at the terminal font's size; none when there is none.
    static std::optional<QFont> colourEmojiFont(const QFont &terminalFont);

    QPointer<TerminalSession> m_session;
    QFont m_font;
    QFont m_bold;
    QFont m_italic;
    QFont m_boldItalic;
    std::optional<QFont> m_emojiFont;
    // Regular, bold, italic and bold italic, as faceIndex() numbers them; the regular one's font
    // is the terminal font alone, without the fallbacks Qt draws the rest with.
    std::array<AsciiGlyphs, 4> m_asciiGlyphs;
    QSizeF m_cell;
    int m_rowHeight = 1; // the cell's height, whole pixels
    qreal m_ascent = 0;
    qreal m_capHeight = 0;
    bool m_facesKeepAdvance = true;
    // The version of each screen row as last painted, and the cursor as last drawn.
    std::vector<quint64> m_paintedVersions;
    CursorLook m_paintedCursor;
    QTimer m_repaintFrame;
    // Changes came during the frame under way.
    bool m_changedInFrame = false;
    // Restarted by every paint; settles the backing store once it runs out.
    QTimer m_settle;
    int m_scrollOffset = 0;
    TerminalSelection m_selection;
    bool m_selecting = false;
    // The screen switches the session had counted when the mark was made.
    quint64 m_selectionScreenSwitches = 0;
    // The marked lines that were on the screen when the mark was made or moved, as they read
    // then, and the row and version they were read at (a row whose version did not move is not
    // read again). The scrollback's lines cannot change; one is dropped once read there.
    struct WatchedLine
    {
        qint64 line = 0;
        QString cells;
        int row = 0;
        quint64 version = 0;
    };
    std::vector<WatchedLine> m_watchedLines;
    // While a drag is held past the top or the bottom, this scrolls on.
    QTimer m_dragScroll;
    QPointF m_dragAt;
    // The press under way was reported to the program, and the cell of its last report.
    bool m_reportingPress = false;
    TerminalMouseEvent::Button m_reportedButton = TerminalMouseEvent::Button::None;
    QPoint m_lastReportedCell {-1, -1};
    // When the last double press came, so the next press soon after it marks a line.
    std::optional<quint64> m_doublePressAt;
    // Wheel turns not yet a whole step.
    int m_wheelRemainder = 0;
    int m_sidewaysWheelRemainder = 0;
};
