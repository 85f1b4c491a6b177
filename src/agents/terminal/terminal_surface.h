#pragma once

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct VTerm;
struct VTermScreen;

// One drawn cell: its characters (empty for a blank), width and look.
struct TerminalCell
{
    QString text;
    int width = 1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool reverse = false;
    bool strike = false;
    bool defaultForeground = true;
    bool defaultBackground = true;
    QColor foreground;
    QColor background;
};

using TerminalLine = std::vector<TerminalCell>;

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

    void setWriteCallback(WriteCallback callback) { m_write = std::move(callback); }

    // Parses the bytes (a character split across two calls is kept whole) and flushes damage.
    void feed(const QByteArray &chunk);
    void resize(int rows, int columns);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    QString title() const { return m_title; }
    bool altScreenActive() const { return m_altScreen; }
    bool cursorVisible() const { return m_cursorVisible; }
    int cursorRow() const { return m_cursorRow; }
    int cursorColumn() const { return m_cursorColumn; }

    // The visible screen (the alternate one when active, no scrollback), one text per row,
    // a wide character once, trailing blanks trimmed.
    QStringList visibleRows() const;
    TerminalCell cell(int row, int column) const;

    // Lines scrolled off the top, oldest first (for display only).
    int scrollbackLines() const { return static_cast<int>(m_scrollback.size()); }
    TerminalLine scrollbackLine(int index) const;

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
    void paste(const QString &text);

    static constexpr int scrollbackLimit = 2000;

Q_SIGNALS:
    // Something on screen changed (coalesced once per feed).
    void damaged();
    void titleChanged(const QString &title);
    void bell();

private:
    friend struct TerminalSurfaceCallbacks;

    TerminalCell convertCell(const void *vtermCell) const;

    struct VTermDeleter
    {
        void operator()(VTerm *vt) const;
    };
    std::unique_ptr<VTerm, VTermDeleter> m_vterm;
    VTermScreen *m_screen = nullptr;
    WriteCallback m_write;
    int m_rows;
    int m_columns;
    QString m_title;
    QStringList m_pendingTitles;
    bool m_altScreen = false;
    bool m_cursorVisible = true;
    int m_cursorRow = 0;
    int m_cursorColumn = 0;
    bool m_damaged = false;
    // Raw emulator cells, trailing blanks cut; converted only when a view scrolls back, so a
    // flood of output costs one copy per line.
    std::deque<QByteArray> m_scrollback;
    QByteArray m_heldCommand;
    static constexpr qsizetype maxHeldCommand = 4096;
};
