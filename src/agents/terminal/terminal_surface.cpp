#include "agents/terminal/terminal_surface.h"

extern "C" {
#include <vterm.h>
}

struct TerminalSurfaceCallbacks
{
    static TerminalSurface *self(void *user) { return static_cast<TerminalSurface *>(user); }

    static int damage(VTermRect, void *user)
    {
        self(user)->m_damaged = true;
        return 1;
    }
    static int moveRect(VTermRect, VTermRect, void *user)
    {
        self(user)->m_damaged = true;
        return 1;
    }
    static int moveCursor(VTermPos pos, VTermPos, int, void *user)
    {
        TerminalSurface *s = self(user);
        s->m_cursorRow = pos.row;
        s->m_cursorColumn = pos.col;
        s->m_damaged = true;
        return 1;
    }
    static int setTermProp(VTermProp prop, VTermValue *value, void *user)
    {
        TerminalSurface *s = self(user);
        switch (prop) {
        case VTERM_PROP_TITLE:
            s->m_pendingTitles.append(QString::fromUtf8(value->string ? value->string : ""));
            return 1;
        case VTERM_PROP_ALTSCREEN:
            s->m_altScreen = value->boolean;
            s->m_damaged = true;
            return 1;
        case VTERM_PROP_CURSORVISIBLE:
            s->m_cursorVisible = value->boolean;
            s->m_damaged = true;
            return 1;
        default:
            return 0;
        }
    }
    static int bell(void *user)
    {
        Q_EMIT self(user)->bell();
        return 1;
    }
    static int pushLine(int cols, const VTermScreenCell *cells, void *user)
    {
        TerminalSurface *s = self(user);
        int used = cols;
        while (used > 0 && cells[used - 1].chars[0] == 0
               && VTERM_COLOR_IS_DEFAULT_BG(&cells[used - 1].bg))
            --used;
        s->m_scrollback.emplace_back(reinterpret_cast<const char *>(cells),
                                     static_cast<qsizetype>(used * sizeof(VTermScreenCell)));
        while (s->m_scrollback.size() > TerminalSurface::scrollbackLimit)
            s->m_scrollback.pop_front();
        return 1;
    }
    static void output(const char *bytes, size_t length, void *user)
    {
        TerminalSurface *s = self(user);
        if (s->m_write)
            s->m_write(QByteArray(bytes, static_cast<qsizetype>(length)));
    }
};

namespace {

const VTermScreenCallbacks screenCallbacks = {
    TerminalSurfaceCallbacks::damage,     TerminalSurfaceCallbacks::moveRect,
    TerminalSurfaceCallbacks::moveCursor, TerminalSurfaceCallbacks::setTermProp,
    TerminalSurfaceCallbacks::bell,       nullptr,
    TerminalSurfaceCallbacks::pushLine,   nullptr,
};

VTermModifier toVTermModifier(Qt::KeyboardModifiers modifiers)
{
    int mod = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        mod |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        mod |= VTERM_MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        mod |= VTERM_MOD_CTRL;
    return static_cast<VTermModifier>(mod);
}

} // namespace

void TerminalSurface::VTermDeleter::operator()(VTerm *vt) const
{
    vterm_free(vt);
}

TerminalSurface::TerminalSurface(int rows, int columns, QObject *parent)
    : QObject(parent)
    , m_vterm(vterm_new(std::max(1, rows), std::max(1, columns)))
    , m_rows(std::max(1, rows))
    , m_columns(std::max(1, columns))
{
    vterm_set_utf8(m_vterm.get(), 1);
    vterm_output_set_callback(m_vterm.get(), TerminalSurfaceCallbacks::output, this);
    m_screen = vterm_obtain_screen(m_vterm.get());
    vterm_screen_set_callbacks(m_screen, &screenCallbacks, this);
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_screen_reset(m_screen, 1);
}

TerminalSurface::~TerminalSurface() = default;

void TerminalSurface::feed(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    // The emulator drops an operating-system command (a title) cut by a read boundary, so an
    // unterminated one is held back until the rest arrives.
    QByteArray bytes = m_heldCommand.isEmpty() ? chunk : m_heldCommand + chunk;
    m_heldCommand.clear();
    const qsizetype osc = bytes.lastIndexOf("\x1b]");
    if (osc >= 0 && bytes.size() - osc < maxHeldCommand && bytes.indexOf('\a', osc) < 0
        && bytes.indexOf("\x1b\\", osc) < 0) {
        m_heldCommand = bytes.mid(osc);
        bytes.truncate(osc);
    }
    if (!bytes.isEmpty())
        vterm_input_write(m_vterm.get(), bytes.constData(), static_cast<size_t>(bytes.size()));
    vterm_screen_flush_damage(m_screen);
    // Titles are announced after the chunk is parsed, so a handler reads a settled screen.
    const QStringList titles = std::exchange(m_pendingTitles, {});
    for (const QString &title : titles) {
        m_title = title;
        Q_EMIT titleChanged(title);
    }
    if (std::exchange(m_damaged, false))
        Q_EMIT damaged();
}

void TerminalSurface::resize(int rows, int columns)
{
    rows = std::max(1, rows);
    columns = std::max(1, columns);
    if (rows == m_rows && columns == m_columns)
        return;
    m_rows = rows;
    m_columns = columns;
    vterm_set_size(m_vterm.get(), rows, columns);
    vterm_screen_flush_damage(m_screen);
    m_damaged = false;
    Q_EMIT damaged();
}

TerminalCell TerminalSurface::convertCell(const void *vtermCell) const
{
    const auto &in = *static_cast<const VTermScreenCell *>(vtermCell);
    TerminalCell out;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && in.chars[i] != 0; ++i) {
        const char32_t ch = in.chars[i];
        out.text += QString::fromUcs4(&ch, 1);
    }
    out.width = in.width;
    out.bold = in.attrs.bold;
    out.italic = in.attrs.italic;
    out.underline = in.attrs.underline != 0;
    out.reverse = in.attrs.reverse;
    out.strike = in.attrs.strike;
    out.defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&in.fg);
    out.defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&in.bg);
    VTermColor fg = in.fg;
    VTermColor bg = in.bg;
    vterm_screen_convert_color_to_rgb(m_screen, &fg);
    vterm_screen_convert_color_to_rgb(m_screen, &bg);
    out.foreground = QColor(fg.rgb.red, fg.rgb.green, fg.rgb.blue);
    out.background = QColor(bg.rgb.red, bg.rgb.green, bg.rgb.blue);
    return out;
}

TerminalLine TerminalSurface::scrollbackLine(int index) const
{
    const QByteArray &raw = m_scrollback.at(index);
    const auto *cells = reinterpret_cast<const VTermScreenCell *>(raw.constData());
    const qsizetype count = raw.size() / static_cast<qsizetype>(sizeof(VTermScreenCell));
    TerminalLine line;
    line.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        line.push_back(convertCell(&cells[i]));
    return line;
}

TerminalCell TerminalSurface::cell(int row, int column) const
{
    VTermScreenCell in {};
    if (!vterm_screen_get_cell(m_screen, VTermPos {row, column}, &in))
        return {};
    return convertCell(&in);
}

QStringList TerminalSurface::visibleRows() const
{
    QStringList rows;
    rows.reserve(m_rows);
    VTermScreenCell in {};
    for (int r = 0; r < m_rows; ++r) {
        QString line;
        for (int c = 0; c < m_columns; ++c) {
            if (!vterm_screen_get_cell(m_screen, VTermPos {r, c}, &in))
                break;
            if (in.chars[0] == 0) {
                line += QLatin1Char(' ');
                continue;
            }
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && in.chars[i] != 0; ++i) {
                const char32_t ch = in.chars[i];
                line += QString::fromUcs4(&ch, 1);
            }
            if (in.width > 1)
                c += in.width - 1; // the wide character's second cell holds nothing
        }
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        line.truncate(end);
        rows.append(line);
    }
    return rows;
}

void TerminalSurface::sendKey(Key key, Qt::KeyboardModifiers modifiers, int functionNumber)
{
    const VTermModifier mod = toVTermModifier(modifiers);
    VTermKey vkey = VTERM_KEY_NONE;
    switch (key) {
    case Key::Enter:
        vkey = VTERM_KEY_ENTER;
        break;
    case Key::Tab:
        vkey = VTERM_KEY_TAB;
        break;
    case Key::Backspace:
        vkey = VTERM_KEY_BACKSPACE;
        break;
    case Key::Escape:
        vkey = VTERM_KEY_ESCAPE;
        break;
    case Key::Up:
        vkey = VTERM_KEY_UP;
        break;
    case Key::Down:
        vkey = VTERM_KEY_DOWN;
        break;
    case Key::Left:
        vkey = VTERM_KEY_LEFT;
        break;
    case Key::Right:
        vkey = VTERM_KEY_RIGHT;
        break;
    case Key::Insert:
        vkey = VTERM_KEY_INS;
        break;
    case Key::Delete:
        vkey = VTERM_KEY_DEL;
        break;
    case Key::Home:
        vkey = VTERM_KEY_HOME;
        break;
    case Key::End:
        vkey = VTERM_KEY_END;
        break;
    case Key::PageUp:
        vkey = VTERM_KEY_PAGEUP;
        break;
    case Key::PageDown:
        vkey = VTERM_KEY_PAGEDOWN;
        break;
    case Key::Function:
        vkey = static_cast<VTermKey>(VTERM_KEY_FUNCTION(functionNumber));
        break;
    }
    vterm_keyboard_key(m_vterm.get(), vkey, mod);
}

void TerminalSurface::sendText(const QString &text, Qt::KeyboardModifiers modifiers)
{
    const VTermModifier mod = toVTermModifier(modifiers & ~Qt::ShiftModifier);
    for (const char32_t ch : text.toUcs4())
        vterm_keyboard_unichar(m_vterm.get(), ch, mod);
}

void TerminalSurface::paste(const QString &text)
{
    vterm_keyboard_start_paste(m_vterm.get());
    QString typed = text;
    typed.replace(QLatin1String("\r\n"), QLatin1String("\r"))
        .replace(QLatin1Char('\n'), QLatin1Char('\r'));
    sendText(typed);
    vterm_keyboard_end_paste(m_vterm.get());
}
