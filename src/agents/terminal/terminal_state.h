#pragma once

#include "agents/terminal/terminal_character_width.h"
#include "agents/terminal/terminal_mouse_report.h"
#include "agents/terminal/terminal_screen.h"
#include "foundation/hook.h"

#include <QByteArray>

extern "C" {
#include <vterm_keycodes.h>
}

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct VTerm;

// The emulator state of one pane over libvterm's byte parser (which it bypasses for text, controls
// and plain control sequences between two sequences): the cursor, the pen, the modes,
// the margins, tab stops, character sets, the saved cursor and the alternate screen, written
// into a `TerminalScreen`; the replies to the program (reports, status strings) and encoded keys
// leave through the write callback. It behaves as libvterm 0.1.4's own state layer does (the
// state test compares the two), with the dim and concealed pen kept as well, and takes a run of
// plain ASCII into a row in one pass. Where xterm differs from libvterm in ways programs notice,
// it does as xterm: mode 47, answers to colour and version queries and to DECRQM for the
// alternate screen, C1 code points in UTF-8 dropped, a character left unfinished drawn as U+FFFD
// at the next byte that is no text (before that control runs), a control sequence other than the
// pen's ignored when it has a sub-parameter, a number past 2^31 in the pen no sub-parameter,
// the character sets saved with the cursor, a repeat that cannot repeat a repeat, a scroll region
// of fewer than two lines ignored and so are left and right margins that hold no column, the left
// and right margins gone with their mode, lines begun at the left margin (CR, NEL, CNL, CPL, a
// wrap) and ended at the right one (a wrap, text with no wrap, insert mode) inside left and right
// margins, every mode a mode sequence lists, no control run inside a command or a device control
// string (one between the escape that ends it and the backslash runs, and a bell there ends a
// command), the DEC graphics glyphs, a wide character past the edge left out with no wrap, the
// cursor at the left margin after IL and DL and at home after DECALN (which lets go of the
// margins), a control sequence's arguments past the sixteenth dropped (libvterm's parser writes
// past its table at a seventeenth), the reports xterm gives (the cursor colour, DA3, DECRQM for the
// ANSI modes, DECSCL's status string, the cursor position relative to the margins in origin mode,
// DECXCPR with its page, the keyboard's, printer's, keys' and locator's status, DECRQSS of DECSLPP
// and DECSNLS, DECRQPSR's cursor and tab stop reports, DA1 as the VT420 of DECSCL's level with
// the features it has), the pen's status string from a reset with a direct colour's colour space
// left empty, a direct colour's colon form with its colour space or without it, a bell as payload
// of a device control string, a repeat of a character (a wide one too) as often as asked that
// wraps as text does, a conjoining mark cut by a read from a wide glyph in the last columns joined
// to it, DECALN's single-width lines, and a line's double width and height marks kept with the
// line: they move with it when it scrolls (a shrinking grid's too), the rows a scroll leaves behind
// are single-width lines, the main and the alternate screen keep marks of their own, and a
// double-width line keeps the cells it does not show (a single-width line shows them again). Where
// libvterm
// would leave its tables, it stays inside the grid: counts and positions past any grid are
// taken as about a million, and a resize lets go of margins that no longer hold a region and
// brings the cursor and the saved cursor inside.
class TerminalState final : public TerminalScreenState
{
public:
    using WriteCallback = std::function<void(const QByteArray &)>;

    TerminalState(TerminalScreen &screen, int rows, int columns);
    ~TerminalState() override;
    TerminalState(const TerminalState &) = delete;
    TerminalState &operator=(const TerminalState &) = delete;

    void setWriteCallback(WriteCallback callback) { m_write = std::move(callback); }

    // Parses the bytes; an escape sequence or a character cut at the end waits for the rest.
    void write(const char *bytes, size_t length);
    // As write(), but an operating-system command or a device control string still open at the
    // end of the bytes and shorter than `holdLimit` is left out (libvterm drops one cut across
    // two writes), and so is an escape at the end whose next bytes tell whether it opens one.
    // Returns how many bytes were parsed; the caller hands the rest over again with what follows.
    size_t writeHoldingOpenCommand(const char *bytes, size_t length, size_t holdLimit);
    // An operating-system command (not a device control string) is open after what was
    // written, its escape maybe read too: what follows may end it with a bell.
    bool commandOpen() const
    {
        return (m_oscScan == OscScan::Command || m_oscScan == OscScan::CommandEscape)
            && !m_openIsDcs;
    }
    void resize(int rows, int columns);
    // Lets go of the top and bottom margins, the cursor left where it is (a wrap it waited for
    // is dropped). Not written as a sequence: a character the output left unfinished stays so.
    void letGoOfRegion();

    int cursorRow() const override { return m_pos.row; }
    int cursorColumn() const override { return m_pos.col; }
    bool doubleWidthLine(int row) const override;
    int doubleHeightLine(int row) const override;

    // Keys and typed characters, encoded as the modes the program set ask.
    void sendKey(VTermKey key, VTermModifier modifiers);
    void sendCharacter(char32_t character, VTermModifier modifiers);
    // Characters typed as sendCharacter types each, in one write however long the text.
    void sendText(const QString &text, VTermModifier modifiers);
    void startPaste();
    void endPaste();
    // A paste's text, bracketed when the program asked, in one write.
    void sendPaste(const QString &text);
    // What the program asked of the mouse, and its report of `event` through the write
    // callback when that asks for one.
    TerminalMouseMode mouseMode() const;
    void sendMouse(const TerminalMouseEvent &event);

    // The colours of text and background where the program set none, and of the cursor, as a
    // pane's view paints them; a program that asks (OSC 10, 11, 12) is told these.
    static constexpr uint32_t defaultForegroundRgb = 0xD8D8D8;
    static constexpr uint32_t defaultBackgroundRgb = 0x1E1F22;
    static constexpr uint32_t cursorRgb = 0xC8C8C8;

    // Red, green and blue of a pen colour (a packed VTermColor).
    void toRgb(uint32_t packed, int &red, int &green, int &blue) const;

    struct Pen
    {
        bool bold = false;
        bool italic = false;
        bool blink = false;
        bool reverse = false;
        bool strike = false;
        bool faint = false;
        bool concealed = false;
        int underline = 0;
        int font = 0;
        uint32_t foreground = 0;
        uint32_t background = 0;
    };
    const Pen &pen() const { return m_pen; }

private:
    struct Pos
    {
        int row = 0;
        int col = 0;
    };
    struct LineInfo
    {
        bool doubleWidth = false;
        int doubleHeight = 0;
    };
    // One character set slot's decoder: UTF-8 (with a character in progress) or a table of 94.
    struct Decoder
    {
        enum class Kind { Utf8, UsAscii, DecDrawing, Uk };
        Kind kind = Kind::Utf8;
        uint32_t code = 0;
        int remaining = 0;
        int total = 0;
    };

    friend struct TerminalStateParser;
    size_t onText(const char *bytes, size_t length);
    size_t onAsciiRun(const char *bytes, size_t length);
    size_t onGeneralText(const char *bytes, size_t length);
    // Draws a character the text left unfinished as U+FFFD, where a byte that is no text ends it.
    // It comes before every control, and nearly always nothing is unfinished, which one test
    // tells without a call.
    void endUnfinishedCharacter()
    {
        if ((m_utf8.remaining | m_sets[0].remaining | m_sets[1].remaining | m_sets[2].remaining
             | m_sets[3].remaining)
            != 0)
            drawUnfinishedCharacter();
    }
    void drawUnfinishedCharacter();
    // Puts printable ASCII at the cursor, wrapping as putting it glyph by glyph would; returns
    // where the last one went.
    Pos putAsciiRun(const char *bytes, size_t run);
    void onControl(unsigned char control);
    bool onEscape(const char *bytes, size_t length);
    bool onCsi(const char *leader, const long *args, int argCount, const char *intermediates,
               char command);
    void onOsc(const char *command, size_t length);
    // Text, controls and plain control sequences are parsed here while libvterm's parser rests
    // between sequences (most of what a pane reads, at a fraction of the cost); every other
    // sequence goes to it whole, or in the pieces it came in, so it is never bypassed midway.
    void parse(const unsigned char *bytes, size_t length);
    // The end of the plain control sequence at `at` (an escape), after onCsi took it; 0 when it
    // is not one or does not end in these bytes.
    size_t plainCsi(const unsigned char *bytes, size_t at, size_t length);
    // Hands bytes to libvterm's parser until it is back between sequences, and returns how many
    // it took (all of them when the sequence goes on past their end).
    size_t handToParser(const char *bytes, size_t length);
    void scanOscEnds(const char *bytes, size_t length);
    bool answerColourQuery(const QByteArray &command, bool endsWithBell);
    void onDcs(const char *command, size_t length);

    int rowWidth(int row) const
    {
        return row >= 0 && row < m_rows && m_lineInfo[static_cast<size_t>(row)].doubleWidth
            ? m_columns / 2
            : m_columns;
    }
    int thisRowWidth() const { return rowWidth(m_pos.row); }
    int scrollBottom() const { return m_bottom > -1 ? m_bottom : m_rows; }
    int scrollLeft() const { return m_mode.leftRightMargin ? m_left : 0; }
    int scrollRight() const { return m_mode.leftRightMargin && m_right > -1 ? m_right : m_columns; }
    bool cursorInScrollRegion() const;
    // Where the cursor's line begins (for CR, NEL and a wrap) and ends (where text wraps, or
    // stops with no wrap, and what insert mode pushes out), as xterm: with side margins in force,
    // a cursor at or right of the left margin (any, in origin mode) begins lines there, and text
    // from a cursor at or left of the right margin ends there; otherwise the row's own edges.
    int lineStart() const
    {
        return m_mode.leftRightMargin && (m_mode.origin || m_pos.col >= scrollLeft()) ? scrollLeft()
                                                                                      : 0;
    }
    int lineEnd() const
    {
        return m_mode.leftRightMargin && (m_mode.origin || m_pos.col < scrollRight())
            ? std::min(scrollRight(), thisRowWidth())
            : thisRowWidth();
    }
    void putGlyph(const uint32_t *chars, int width, Pos pos);
    // Puts a character at the cursor as text does (wrapping, inserting, left out when too wide
    // for the rest of a row with no wrap) and moves the cursor past it; where it went.
    std::optional<Pos> putCharacter(const uint32_t *chars, int width);
    void scroll(int startRow, int endRow, int startCol, int endCol, int downward, int rightward);
    void erase(int startRow, int endRow, int startCol, int endCol, bool selective);
    void lineFeed();
    void tab(int count, int direction);
    void setTabStop(int column, bool on);
    void setLineInfo(int row, bool force, int doubleWidth, int doubleHeight);
    void updateCursor(const Pos &old, bool cancelPhantom);
    // What every control sequence ends with: the cursor kept in bounds (the scroll region's in
    // origin mode), and moved from `old` if it moved.
    void settleCursor(const Pos &old, bool cancelPhantom);
    bool setProperty(int property, bool boolean, int number, const char *string = nullptr);
    void setModes(const long *args, int argCount, bool dec, bool on);
    void setMode(int mode, bool on);
    void setDecMode(int mode, bool on);
    void requestMode(int mode);
    void requestDecMode(int mode);
    // Shows the alternate screen or the main one; the line marks of the screen shown come with
    // it (a cleared alternate screen's are single-width). Returns whether the screen took it.
    bool showAlternateScreen(bool on, bool clear);
    void requestStatusString(const char *command, size_t length);
    // DECRQPSR: the cursor's state (1) or the tab stops (2).
    void requestPresentationState(int which);
    void saveCursor(bool save);
    void reset(bool hard);
    void resetPen();
    void setPen(const long *args, int argCount);
    int penArguments(long *args, int capacity) const;
    // Takes the colon form of a colour from the pen's argument `at` (38 or 48) into `colour`;
    // returns the last argument it read.
    int colonColour(const long *args, int argCount, int at, uint32_t &colour) const;
    void applyPen();
    void decode(Decoder &decoder, const unsigned char *bytes, size_t &pos, size_t length,
                uint32_t *codes, int &count, int capacity);
    void reply(const QByteArray &bytes);
    // Runs `send` with what it replies gathered, and writes that once.
    void inOneWrite(const std::function<void()> &send);
    void replyControl(unsigned char c1, const QByteArray &rest);
    void replyString(const QByteArray &body);

    struct VTermDeleter
    {
        void operator()(VTerm *vt) const;
    };
    TerminalScreen &m_screen;
    std::unique_ptr<VTerm, VTermDeleter> m_parser;
    Hook<void(const QByteArray &)> m_write;
    // Where replies go instead of the write callback while inOneWrite() runs.
    QByteArray *m_gathered = nullptr;
    int m_rows;
    int m_columns;
    Pos m_pos;
    bool m_atPhantom = false;
    int m_top = 0;
    int m_bottom = -1;
    int m_left = 0;
    int m_right = -1;
    struct Modes
    {
        bool keypad = false;
        bool cursor = false;
        bool autowrap = true;
        bool insert = false;
        bool newline = false;
        bool altScreen = false;
        bool origin = false;
        bool leftRightMargin = false;
        bool bracketPaste = false;
        bool reportFocus = false;
        bool cursorVisible = true;
        bool cursorBlink = true;
        bool screenReverse = false;
        int cursorShape = 1;
    } m_mode;
    int m_mouseFlags = 0;
    int m_mouseProtocol = 0;
    bool m_ctrl8bit = false;
    std::vector<bool> m_tabStops;
    // The marks of the rows of the screen shown, and of the other screen's.
    std::vector<LineInfo> m_lineInfo;
    std::vector<LineInfo> m_otherLineInfo;
    // Some line has been made double width or height: until then every line's info is the
    // default one, and a scroll has none to move.
    bool m_lineInfoSet = false;
    Pen m_pen;
    bool m_protectedCell = false;
    std::array<Decoder, 4> m_sets;
    Decoder m_utf8;
    int m_gl = 0;
    // G2 in GR after a reset, as a VT220's (and xterm's); UTF-8 never reads it.
    int m_gr = 2;
    int m_single = 0;
    std::vector<uint32_t> m_combineChars;
    int m_combineWidth = 0;
    Pos m_combinePos;
    // Code points one text call may take before the parser calls again (libvterm's buffer).
    int m_textBudget = 0;
    std::vector<uint32_t> m_codes;
    std::vector<CharacterClass> m_classes;
    struct Saved
    {
        Pos pos;
        bool cursorVisible = false;
        bool cursorBlink = false;
        int cursorShape = 0;
        Pen pen;
        std::array<Decoder::Kind, 4> sets {};
        int gl = 0;
        int gr = 2;
    } m_saved;
    // Whether the last glyph put may be repeated: a repeat uses it up.
    bool m_repeatable = false;
    // How each operating-system command seen but not yet handed over ends (a bell or a string
    // terminator), oldest first: its answer ends the same way.
    std::deque<bool> m_oscEndsWithBell;
    // Where libvterm 0.1.4's parser stands after the bytes handed to it, followed byte by byte
    // as it reads them (its NORMAL, ESC, CSI_LEADER, CSI_ARGS, CSI_INTERMED, STRING and
    // ESC_IN_STRING): a control inside an escape runs and a delete or a byte from 0x80 is
    // ignored there, while the escape goes on and can still open a control sequence.
    enum class ParserAt {
        Ground,
        Escape,
        CsiLeader,
        CsiArguments,
        CsiIntermediate,
        String,
        StringEscape,
    };
    static ParserAt parserStep(ParserAt at, unsigned char c);
    ParserAt m_parserAt = ParserAt::Ground;
    // libvterm's own limit: its parser writes past its table of arguments at a seventeenth.
    static constexpr int plainCsiArguments = 16;
    // Separators the parser has read in the control sequence it is in, and whether one of those
    // it was handed is a colon (a sub-parameter follows).
    int m_argumentSeparators = 0;
    bool m_subParameter = false;
    // Which of those arguments a colon follows (bit n for the nth).
    unsigned m_colons = 0;
    enum class OscScan { Text, Escape, Command, CommandEscape };
    OscScan m_oscScan = OscScan::Text;
    // Where in the bytes scanned last the command still open began (the escape that opens it),
    // or past their end when it began earlier.
    size_t m_openCommandStart = 0;
    // The same for the escape still open outside a command, whose kind the next bytes tell.
    size_t m_openEscapeStart = 0;
    // Whether the last write ended in text, and whether the text call about to run continues it.
    bool m_textEndedWrite = false;
    bool m_resumeCharacter = false;
    // Whether the last text call decoded with UTF-8's own decoder (it began with a byte from
    // 0x80), not the character set's: a character it left in progress goes on there.
    bool m_textInUtf8 = false;
    // Whether the string open is a device control string (ended by ST only), not a command.
    bool m_openIsDcs = false;
    // Whether the string the parser is in is a device control string: a bell after its escape
    // is a control there, where it ends a command.
    bool m_stringIsDcs = false;
};
