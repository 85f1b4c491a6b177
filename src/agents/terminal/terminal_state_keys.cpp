/*
 * Turns keys, typed characters, pastes and mouse events into the bytes a program in the terminal
 * reads. Plain bytes leave through reply, and sequences that open with a C1 control (0x9B for CSI,
 * 0x8F for SS3) through replyControl. sendKey gives each key a kind, lets the modes and modifiers
 * change it, then writes it. sendText falls back to sendCharacter when a modifier is held. Modes
 * are read at the moment of sending, so the same key can give other bytes once the program has
 * changed one.
 */
#include "agents/terminal/terminal_state.h"

#include "tallowin_kit/text_rules.h"

extern "C" {
#include <vterm.h>
}

#include <QString>

// Keys and typed characters, encoded as the state's modes ask.

// --- Keys ---

void TerminalState::sendCharacter(char32_t character, VTermModifier modifiers)
{
    // Shift is dropped except for space, because the character itself already shows it: Shift+A is
    // sent as a plain "A". Shift+Space stays distinct, as CSI 32;2u.
    int mod = modifiers;
    if (character != ' ')
        mod &= ~VTERM_MOD_SHIFT;
    if (mod == 0) {
        reply(TallowinKit::TextRules::textOfCodePoint(character).toUtf8());
        return;
    }
    // Ctrl with i, j, m or [ would give the bytes of Tab, line feed, carriage return and Escape (i
    // is 0x69, and 0x69 & 0x1F is 9), so these take the CSI u form: Ctrl+i is CSI 105;5u.
    bool needsCsiU = false;
    switch (character) {
    case 'i':
    case 'j':
    case 'm':
    case '[':
        needsCsiU = true;
        break;
    case '\\':
    case ']':
    case '^':
    case '_':
        needsCsiU = false;
        break;
    case ' ':
        needsCsiU = (mod & VTERM_MOD_SHIFT) != 0;
        break;
    default:
        // Lower-case letters have a control byte of their own; digits, capitals and the rest do
        // not, so Ctrl+1 becomes CSI 49;5u.
        needsCsiU = character < 'a' || character > 'z';
        break;
    }
    // Alt alone does not take this form: it is an Escape before the character, so Alt+i is ESC i.
    if (needsCsiU && (mod & ~VTERM_MOD_ALT)) {
        replyControl(0x9B,
                     QByteArray::number(static_cast<uint>(character)) + ";"
                         + QByteArray::number(mod + 1) + "u");
        return;
    }
    if (mod & VTERM_MOD_CTRL)
        character &= 0x1F;
    QByteArray out = (mod & VTERM_MOD_ALT) ? QByteArray("\x1b") : QByteArray();
    out += static_cast<char>(character);
    reply(out);
}

void TerminalState::sendText(const QString &text, VTermModifier modifiers)
{
    // Unmodified, each character is its own UTF-8 (a lone surrogate the replacement character):
    // a paste of megabytes is encoded in one pass.
    if (modifiers == VTERM_MOD_NONE) {
        reply(TallowinKit::TextRules::withLoneSurrogatesReplaced(text).toUtf8());
        return;
    }
    inOneWrite([&] {
        // toUcs4 joins surrogate pairs, so a character outside the basic plane is sent once, not
        // as two halves.
        for (const char32_t character : text.toUcs4())
            sendCharacter(character, modifiers);
    });
}

void TerminalState::sendPaste(const QString &text)
{
    // The marks must enclose the text, which goes unmodified so that no character of it becomes a
    // CSI u sequence.
    inOneWrite([&] {
        startPaste();
        sendText(text, VTERM_MOD_NONE);
        endPaste();
    });
}

// The first switch only records what the key is. The steps after it resolve the kinds that depend
// on modes or modifiers (CsiCursor, Enter, Tab), and the last switch writes the bytes. A key with
// no case keeps Kind::None and sends nothing.
void TerminalState::sendKey(VTermKey key, VTermModifier modifiers)
{
    const int mod = modifiers;
    enum class Kind { None, Literal, Tab, Enter, Ss3, Csi, CsiNumber, CsiCursor };
    Kind kind = Kind::None;
    char literal = 0;
    int number = 0;
    switch (key) {
    case VTERM_KEY_ENTER:
        kind = Kind::Enter;
        literal = '\r';
        break;
    case VTERM_KEY_TAB:
        kind = Kind::Tab;
        literal = '\t';
        break;
    case VTERM_KEY_BACKSPACE:
        kind = Kind::Literal;
        literal = '\x7f';
        break;
    case VTERM_KEY_ESCAPE:
        kind = Kind::Literal;
        literal = '\x1b';
        break;
    case VTERM_KEY_UP:
        kind = Kind::CsiCursor;
        literal = 'A';
        break;
    case VTERM_KEY_DOWN:
        kind = Kind::CsiCursor;
        literal = 'B';
        break;
    case VTERM_KEY_LEFT:
        kind = Kind::CsiCursor;
        literal = 'D';
        break;
    case VTERM_KEY_RIGHT:
        kind = Kind::CsiCursor;
        literal = 'C';
        break;
    case VTERM_KEY_INS:
        kind = Kind::CsiNumber;
        literal = '~';
        number = 2;
        break;
    case VTERM_KEY_DEL:
        kind = Kind::CsiNumber;
        literal = '~';
        number = 3;
        break;
    case VTERM_KEY_HOME:
        kind = Kind::CsiCursor;
        literal = 'H';
        break;
    case VTERM_KEY_END:
        kind = Kind::CsiCursor;
        literal = 'F';
        break;
    case VTERM_KEY_PAGEUP:
        kind = Kind::CsiNumber;
        literal = '~';
        number = 5;
        break;
    case VTERM_KEY_PAGEDOWN:
        kind = Kind::CsiNumber;
        literal = '~';
        number = 6;
        break;
    default:
        if (key > VTERM_KEY_FUNCTION_0 && key <= VTERM_KEY_FUNCTION(12)) {
            const int f = key - VTERM_KEY_FUNCTION_0;
            static constexpr char ss3Keys[] = {'P', 'Q', 'R', 'S'};
            // The numbers skip 16 and 22, hence a table: F5 is CSI 15~ and F12 is CSI 24~.
            static constexpr int numbers[] = {15, 17, 18, 19, 20, 21, 23, 24};
            if (f <= 4) {
                kind = Kind::Ss3;
                literal = ss3Keys[f - 1];
            } else {
                kind = Kind::CsiNumber;
                literal = '~';
                number = numbers[f - 5];
            }
        }
        break;
    }
    if (kind == Kind::CsiCursor)
        kind = m_mode.cursor ? Kind::Ss3 : Kind::Csi;
    if (kind == Kind::Enter) {
        // In newline mode Enter is CR LF whatever the modifiers.
        if (m_mode.newline) {
            reply("\r\n");
            return;
        }
        kind = Kind::Literal;
    }
    if (kind == Kind::Tab) {
        if (mod == VTERM_MOD_SHIFT) {
            replyControl(0x9B, "Z");
            return;
        }
        if (mod & VTERM_MOD_SHIFT) {
            replyControl(0x9B, "1;" + QByteArray::number(mod + 1) + "Z");
            return;
        }
        kind = Kind::Literal;
    }
    // SS3 has no room for a modifier, so Shift+F1 is CSI 1;2P. This must follow the cursor-key
    // step, which may just have chosen Ss3.
    if (kind == Kind::Ss3 && mod != 0)
        kind = Kind::Csi;
    switch (kind) {
    case Kind::Literal:
        // Shift+Enter is CSI 13;2u, which tells it from Enter; Alt+Enter is ESC and CR.
        if (mod & (VTERM_MOD_SHIFT | VTERM_MOD_CTRL)) {
            replyControl(0x9B,
                         QByteArray::number(static_cast<unsigned char>(literal)) + ";"
                             + QByteArray::number(mod + 1) + "u");
        } else {
            QByteArray out = (mod & VTERM_MOD_ALT) ? QByteArray("\x1b") : QByteArray();
            out += literal;
            reply(out);
        }
        break;
    case Kind::Ss3:
        replyControl(0x8F, QByteArray(1, literal));
        break;
    case Kind::Csi:
        // The modifier is the second parameter, so a 1 fills the first: Ctrl+Up is CSI 1;5A.
        replyControl(
            0x9B, mod == 0 ? QByteArray(1, literal) : "1;" + QByteArray::number(mod + 1) + literal);
        break;
    case Kind::CsiNumber:
        replyControl(0x9B,
                     QByteArray::number(number)
                         + (mod == 0 ? QByteArray() : ";" + QByteArray::number(mod + 1)) + literal);
        break;
    default:
        break;
    }
}

void TerminalState::startPaste()
{
    if (m_mode.bracketPaste)
        replyControl(0x9B, "200~");
}

void TerminalState::endPaste()
{
    if (m_mode.bracketPaste)
        replyControl(0x9B, "201~");
}

void TerminalState::sendMouse(const TerminalMouseEvent &event)
{
    // An empty report is not sent.
    if (const QByteArray report = encodeMouseReport(mouseMode(), event); !report.isEmpty())
        reply(report);
}
