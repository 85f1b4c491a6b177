#pragma once

#include "agents/terminal/terminal_mouse_report.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TerminalScreen;
class TerminalState;
struct ScreenPen;

// One drawn cell: its characters (empty for a blank), width and look. The right half of a
// wide character has no characters and width 0.
struct TerminalCell
{
    QString text;
    int width = 1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool reverse = false;
    bool strike = false;
    // Dim (SGR 2): drawn dimmer than normal text.
    bool faint = false;
    // Concealed (SGR 8): the cell keeps its characters, a run of it draws blanks.
    bool concealed = false;
    bool defaultForeground = true;
    bool defaultBackground = true;
    QColor foreground;
    QColor background;
};

using TerminalLine = std::vector<TerminalCell>;

// Cells of one row that draw alike, in one piece: `look.text` covers `look.width` cells from
// `column`. A run is either plain ASCII (one character per cell) or a single other cell.
struct TerminalRun
{
    int column = 0;
    TerminalCell look;
};

// The emulator state of one pane with no widget: bytes in, screen and replies out. Replies
// to the program (cursor reports, device attributes) and encoded keys go through the write
// callback, which the session points at the pseudo-terminal.
class TerminalSurface : public QObject
{
    Q_OBJECT
public:
    using WriteCallback = std::function<void(const QByteArray &)>;

    TerminalSurface(int rows, int columns, QObject *parent = nullptr);
    ~TerminalSurface() override;

    void setWriteCallback(WriteCallback callback);

    // Parses the bytes (a character split across two calls is kept whole) and flushes damage.
    void feed(const QByteArray &chunk);
    void resize(int rows, int columns);

    int rows() const;
    int columns() const;
    QString title() const { return m_title; }
    bool altScreenActive() const;
    // Times the screen shown switched between the main and the alternate one.
    quint64 screenSwitches() const;
    bool cursorVisible() const;
    int cursorRow() const;
    int cursorColumn() const;
    enum class CursorShape { Block = 1, Underline, Bar };
    CursorShape cursorShape() const;

    // The visible screen (the alternate one when active, no scrollback), one text per row,
    // a wide character once, trailing blanks trimmed: as drawn, or as the text typed into an
    // input line reads. A CLI draws its input line's placeholder dim, and the placeholder is no
    // typed text; nor is the cell it draws its cursor in (the terminal's cursor, or a lone cell
    // in reverse video or underlined) when that cell holds a cursor's glyph (a block, a bar, an
    // underline) or the first letter of a dim placeholder. So the typed reading leaves dim
    // cells out, and the cursor's cell with them in those two cases; a letter of typed text
    // under the cursor stays.
    enum class Reading { Drawn, Typed };
    QStringList visibleRows(Reading reading = Reading::Drawn) const;
    // One of those rows (empty outside the screen).
    QString rowText(int row, Reading reading = Reading::Drawn) const;
    TerminalCell cell(int row, int column) const;
    // A row as runs of cells that draw alike, blanks on the default background left out; a
    // concealed cell draws as a blank.
    // Negative rows count back into the scrollback (-1 is its newest line).
    std::vector<TerminalRun> rowRuns(int row) const;
    // Changes whenever the visible row does (a view repaints only rows whose version moved).
    quint64 rowVersion(int row) const;
    // How a row (negative rows count back into the scrollback) is drawn: a double-width line
    // shows the first half of its cells at twice their width (the rest are kept, hidden), a
    // double-height one the top or the bottom half of its glyphs at twice their size.
    enum class LineSize { Single, DoubleWidth, DoubleHeightTop, DoubleHeightBottom };
    LineSize lineSize(int row) const;
    // The cells of the row a view shows (and its text and runs hold): every one, or the first
    // half of them on a double-width line (a line the scrollback took holds only those).
    int shownColumns(int row) const;

    // Lines scrolled off the top, oldest first (for display only).
    int scrollbackLines() const;
    TerminalLine scrollbackLine(int index) const;
    // Whether a screen row (negative rows count back into the scrollback, -1 its newest line)
    // goes on in the next one by an automatic wrap rather than ending in a line break.
    bool rowWraps(int row) const;
    // Lines that ever scrolled off the top, those the scrollback let go included. A line keeps
    // its number in the whole output (this, plus a screen row) while more output scrolls it
    // away; scrollback line `i` is number `linesScrolledOff() - scrollbackLines() + i`.
    quint64 linesScrolledOff() const;

    // Key and paste encoding; the bytes leave through the write callback.
    enum class Key {
        Enter,
        Tab,
        Backspace,
        Escape,
        Up,
        Down,
        Left,
        Right,
        Insert,
        Delete,
        Home,
        End,
        PageUp,
        PageDown,
        Function
    };
    void sendKey(Key key, Qt::KeyboardModifiers modifiers, int functionNumber = 0);
    void sendText(const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Pasted text as the program gets it: line breaks as carriage returns, bracketed when the
    // program asked, and without the control characters other than tab (and DEL), so nothing
    // pasted can end the bracket early or reach the program as a key.
    void paste(const QString &text);

    // What the program asked of the mouse, and its report of `event` when that asks for one.
    TerminalMouseMode mouseMode() const;
    void sendMouse(const TerminalMouseEvent &event);
    // The colours of text and background where the program set none, and the cursor's; a
    // program that asks for them is told these.
    static QColor defaultForeground();
    static QColor defaultBackground();
    static QColor cursorColour();

    static constexpr int scrollbackLimit = 2000;

Q_SIGNALS:
    // Something on screen changed (coalesced once per feed).
    void damaged();
    void titleChanged(const QString &title);
    void bell();

private:
    void write(QByteArrayView bytes);
    QByteArray withoutStringPayloads(QByteArray bytes);
    void announce();
    QColor colour(uint32_t packed) const;
    void fillLook(TerminalCell &cell, const ScreenPen &pen, bool reverseVideo) const;

    std::unique_ptr<TerminalScreen> m_screen;
    std::unique_ptr<TerminalState> m_state;
    QString m_title;
    QByteArray m_heldCommand;
    // Inside an application program command, privacy message or start-of-string payload, and
    // the escape a chunk ended on inside one (with the controls after it).
    bool m_inStringPayload = false;
    QByteArray m_payloadHeld;
    static constexpr qsizetype maxHeldCommand = 4096;
};
