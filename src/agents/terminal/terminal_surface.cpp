#include "agents/terminal/terminal_surface.h"

#include "agents/terminal/terminal_screen.h"
#include "agents/terminal/terminal_state.h"
#include "tallowin_kit/text_rules.h"

extern "C" {
#include <vterm.h>
}

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

bool isDefaultForeground(uint32_t packed)
{
    VTermColor color;
    std::memcpy(&color, &packed, sizeof color);
    return VTERM_COLOR_IS_DEFAULT_FG(&color);
}

bool isDefaultBackground(uint32_t packed)
{
    VTermColor color;
    std::memcpy(&color, &packed, sizeof color);
    return VTERM_COLOR_IS_DEFAULT_BG(&color);
}

// ESC _ (application program command), ESC ^ (privacy message), ESC X (start of string).
bool startsStringPayload(char kind)
{
    return kind == '_' || kind == '^' || kind == 'X';
}

// A byte the parser drops (a NUL, a delete, a byte from 0x80) or runs (any other control)
// inside an escape, which goes on past it; a cancel, a substitute and another escape end it.
bool insideEscape(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != 0x18 && byte != 0x1A && byte != 0x1B) || byte >= 0x7F;
}

// Where the byte that tells what the escape at `escape` opens is: the first past it the escape
// does not go on past; -1 when the bytes end first.
qsizetype escapeKind(QByteArrayView bytes, qsizetype escape)
{
    for (qsizetype i = escape + 1; i < bytes.size(); ++i) {
        if (!insideEscape(bytes[i]))
            return i;
    }
    return -1;
}

// The first byte past the escape at `escape` that is neither one it goes on past nor an
// intermediate: what the escape opens; -1 when the bytes end first.
qsizetype escapeOpener(QByteArrayView bytes, qsizetype escape)
{
    for (qsizetype i = escape + 1; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!insideEscape(bytes[i]) && (byte < 0x20 || byte > 0x2F))
            return i;
    }
    return -1;
}

// Whether text in [from, to) ends an operating-system command open before it: its bell, a
// cancel or a substitute.
bool endsCommand(QByteArrayView bytes, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        if (bytes[i] == '\x07' || bytes[i] == '\x18' || bytes[i] == '\x1a')
            return true;
    }
    return false;
}

bool hasStringPayload(const QByteArray &bytes)
{
    const char *at = bytes.constData();
    const char *const end = at + bytes.size();
#if defined(__SSE2__)
    // The library's search takes plain text with no escape at all fastest. From the first
    // escape on, sixteen places a turn, each escape matched with the byte after it: text with
    // many control sequences has an escape every few bytes, too close for a search that stops
    // at each.
    at = static_cast<const char *>(std::memchr(at, '\x1b', size_t(end - at)));
    if (!at)
        return false;
    const __m128i escape = _mm_set1_epi8('\x1b');
    const __m128i underscore = _mm_set1_epi8('_');
    const __m128i caret = _mm_set1_epi8('^');
    const __m128i x = _mm_set1_epi8('X');
    // An escape followed by a control or a delete (or a byte from 0x80, as signed bytes compare)
    // is read the slow way: what it opens is told further on.
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i del = _mm_set1_epi8('\x7f');
    for (; end - at >= 17; at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 1));
        const __m128i kind
            = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, underscore),
                                                     _mm_cmpeq_epi8(next, caret)),
                                        _mm_cmpeq_epi8(next, x)),
                           _mm_or_si128(_mm_cmplt_epi8(next, space), _mm_cmpeq_epi8(next, del)));
        if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, escape), kind)) != 0)
            return true;
    }
#endif
    while ((at = static_cast<const char *>(std::memchr(at, '\x1b', size_t(end - at))))) {
        if (++at == end)
            return false;
        if (startsStringPayload(*at) || insideEscape(*at))
            return true;
    }
    return false;
}

bool plainAscii(char32_t code)
{
    return code == ScreenCell::blank || (code >= 0x20 && code < 0x7F);
}

} // namespace

TerminalSurface::TerminalSurface(int rows, int columns, QObject *parent)
    : QObject(parent)
    , m_screen(std::make_unique<TerminalScreen>(rows, columns))
    , m_state(std::make_unique<TerminalState>(*m_screen, rows, columns))
{
    m_screen->takeDamage();
}

TerminalSurface::~TerminalSurface() = default;

void TerminalSurface::setWriteCallback(WriteCallback callback)
{
    m_state->setWriteCallback(std::move(callback));
}

int TerminalSurface::rows() const
{
    return m_screen->rows();
}

int TerminalSurface::columns() const
{
    return m_screen->columns();
}

bool TerminalSurface::altScreenActive() const
{
    return m_screen->altScreenActive();
}

quint64 TerminalSurface::screenSwitches() const
{
    return m_screen->screenSwitches();
}

bool TerminalSurface::cursorVisible() const
{
    return m_screen->cursorVisible();
}

int TerminalSurface::cursorRow() const
{
    return m_screen->cursorRow();
}

int TerminalSurface::cursorColumn() const
{
    // A double-width row of a grid one column wide has no column: the cursor is on the first.
    return std::max(0, m_screen->cursorColumn());
}

TerminalSurface::CursorShape TerminalSurface::cursorShape() const
{
    switch (m_screen->cursorShape()) {
    case VTERM_PROP_CURSORSHAPE_UNDERLINE:
        return CursorShape::Underline;
    case VTERM_PROP_CURSORSHAPE_BAR_LEFT:
        return CursorShape::Bar;
    default:
        return CursorShape::Block;
    }
}

QColor TerminalSurface::defaultForeground()
{
    return QColor::fromRgb(TerminalState::defaultForegroundRgb);
}

QColor TerminalSurface::defaultBackground()
{
    return QColor::fromRgb(TerminalState::defaultBackgroundRgb);
}

QColor TerminalSurface::cursorColour()
{
    return QColor::fromRgb(TerminalState::cursorRgb);
}

quint64 TerminalSurface::rowVersion(int row) const
{
    return row >= 0 && row < m_screen->rows() ? m_screen->rowVersion(row) : 0;
}

TerminalSurface::LineSize TerminalSurface::lineSize(int row) const
{
    int height = 0;
    bool doubleWidth = false;
    if (row >= 0) {
        if (row >= m_screen->rows())
            return LineSize::Single;
        height = m_state->doubleHeightLine(row);
        doubleWidth = m_state->doubleWidthLine(row);
    } else {
        const int index = m_screen->scrollback().size() + row;
        if (index < 0 || m_screen->scrollback().line(index).runs.empty())
            return LineSize::Single;
        const ScreenPen &pen = m_screen->scrollback().line(index).runs.front().pen;
        height = static_cast<int>((pen.attributes >> ScreenPen::doubleHeightShift) & 3);
        doubleWidth = pen.has(ScreenPen::DoubleWidthLine);
    }
    if (height == 1)
        return LineSize::DoubleHeightTop;
    if (height == 2)
        return LineSize::DoubleHeightBottom;
    return doubleWidth ? LineSize::DoubleWidth : LineSize::Single;
}

int TerminalSurface::shownColumns(int row) const
{
    // A line the scrollback took holds what it showed.
    if (row < 0) {
        const int index = m_screen->scrollback().size() + row;
        return index >= 0 ? m_screen->scrollback().line(index).cells : 0;
    }
    const int columns = m_screen->columns();
    return lineSize(row) == LineSize::Single ? columns : std::max(1, columns / 2);
}

int TerminalSurface::scrollbackLines() const
{
    return m_screen->scrollback().size();
}

quint64 TerminalSurface::linesScrolledOff() const
{
    return m_screen->scrollback().pushedLines();
}

TerminalMouseMode TerminalSurface::mouseMode() const
{
    return m_state->mouseMode();
}

void TerminalSurface::sendMouse(const TerminalMouseEvent &event)
{
    m_state->sendMouse(event);
}

void TerminalSurface::feed(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    const QByteArray bytes
        = withoutStringPayloads(m_heldCommand.isEmpty() ? chunk : m_heldCommand + chunk);
    // The emulator drops an operating-system command (a title) cut by a read boundary, so the
    // state leaves one still open for the rest to arrive, and so an escape at the very end
    // (past the controls inside it) whose next byte tells whether it opens one.
    const size_t parsed = m_state->writeHoldingOpenCommand(
        bytes.constData(), static_cast<size_t>(bytes.size()), static_cast<size_t>(maxHeldCommand));
    m_heldCommand = parsed < static_cast<size_t>(bytes.size())
        ? bytes.sliced(static_cast<qsizetype>(parsed))
        : QByteArray();
    announce();
}

QByteArray TerminalSurface::withoutStringPayloads(QByteArray bytes)
{
    // libvterm knows no such strings and prints their payload (a graphics query, say) as text.
    // As xterm: they end at ST (ESC \), a cancel or a substitute; any other escape ends them too
    // and starts a sequence of its own. The controls an escape goes on past run (but inside a
    // payload), and what it opens is told by the byte after them.
    if (!m_payloadHeld.isEmpty())
        bytes.prepend(std::exchange(m_payloadHeld, {}));
    if (!m_inStringPayload && !hasStringPayload(bytes))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size());
    // As xterm, a bell among the controls after an open command's escape ends the command there
    // (the escape dropped), and what follows opens no payload.
    bool inCommand = m_state->commandOpen();
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (m_inStringPayload) {
            qsizetype end = at;
            while (end < bytes.size() && bytes[end] != '\x1b' && bytes[end] != '\x18'
                   && bytes[end] != '\x1a')
                ++end;
            if (end == bytes.size())
                break;
            if (bytes[end] != '\x1b') {
                // The cancel ends the payload, and does nothing.
                m_inStringPayload = false;
                at = end + 1;
                continue;
            }
            const qsizetype kind = escapeKind(bytes, end);
            if (kind < 0 && bytes.size() - end <= maxHeldCommand) {
                // The next read tells whether the escape ends the payload.
                m_payloadHeld = bytes.sliced(end);
                break;
            }
            if (kind < 0) {
                // Past as many controls as a command is held for, the escape ends the payload
                // and goes on in the parser.
                m_inStringPayload = false;
                at = end;
                continue;
            }
            m_inStringPayload = false;
            at = bytes[kind] == '\\' ? kind + 1 : end;
            continue;
        }
        const qsizetype escape = bytes.indexOf('\x1b', at);
        if (inCommand && endsCommand(bytes, at, escape < 0 ? bytes.size() : escape))
            inCommand = false;
        const qsizetype kind = escape < 0 ? -1 : escapeKind(bytes, escape);
        if (kind < 0) {
            out += QByteArrayView(bytes).sliced(at);
            break;
        }
        if (std::exchange(inCommand, false)) {
            // Only among the controls right after the escape: a byte from 0x80 lets the command
            // go there, and the escape goes on outside it.
            qsizetype controls = escape + 1;
            while (controls < kind && static_cast<unsigned char>(bytes[controls]) < 0x80)
                ++controls;
            if (const qsizetype bell = bytes.indexOf('\x07', escape);
                bell >= 0 && bell < controls) {
                out += QByteArrayView(bytes).sliced(at, bell + 1 - at);
                at = bell + 1;
                continue;
            }
        }
        if (const qsizetype opener = escapeOpener(bytes, escape);
            opener >= 0 && bytes[opener] == ']')
            inCommand = true;
        if (startsStringPayload(bytes[kind])) {
            out += QByteArrayView(bytes).sliced(at, escape - at);
            // The payload's escape ends what is open before it (an escape, a sequence, a
            // string), which then does nothing: a cancel stands in for it, or what is open would
            // take what follows the payload.
            out += '\x18';
            // The controls run; what the parser drops goes.
            for (qsizetype i = escape + 1; i < kind; ++i) {
                const auto byte = static_cast<unsigned char>(bytes[i]);
                if (byte != 0x00 && byte < 0x7F)
                    out += bytes[i];
            }
            m_inStringPayload = true;
            at = kind + 1;
        } else {
            out += QByteArrayView(bytes).sliced(at, escape + 1 - at);
            at = escape + 1;
        }
    }
    return out;
}

void TerminalSurface::write(QByteArrayView bytes)
{
    m_state->write(bytes.data(), static_cast<size_t>(bytes.size()));
}

void TerminalSurface::announce()
{
    for (int bells = m_screen->takeBells(); bells > 0; --bells)
        Q_EMIT bell();
    // Titles are announced after the chunk is parsed, so a handler reads a settled screen; a
    // title set again as it was (a spinner's frame that turns nothing in it) is no change, and
    // its readers do no work for it.
    for (const QString &title : m_screen->takeTitles()) {
        if (title == m_title)
            continue;
        m_title = title;
        Q_EMIT titleChanged(title);
    }
    if (m_screen->takeDamage())
        Q_EMIT damaged();
}

void TerminalSurface::resize(int rows, int columns)
{
    rows = std::max(1, rows);
    columns = std::max(1, columns);
    if (rows == m_screen->rows() && columns == m_screen->columns())
        return;
    const bool fewerRows = rows < m_screen->rows();
    m_state->resize(rows, columns);
    if (fewerRows) {
        // As terminals do, the margins go when the screen loses rows; the cursor stays where the
        // resize left it.
        m_state->letGoOfRegion();
    }
    m_screen->takeDamage();
    Q_EMIT damaged();
}

QColor TerminalSurface::colour(uint32_t packed) const
{
    int red = 0;
    int green = 0;
    int blue = 0;
    m_state->toRgb(packed, red, green, blue);
    return QColor(red, green, blue);
}

void TerminalSurface::fillLook(TerminalCell &cell, const ScreenPen &pen, bool reverseVideo) const
{
    cell.bold = pen.has(ScreenPen::Bold);
    cell.italic = pen.has(ScreenPen::Italic);
    cell.underline = pen.underline() != 0;
    cell.reverse = pen.has(ScreenPen::Reverse) != reverseVideo;
    cell.strike = pen.has(ScreenPen::Strike);
    cell.faint = pen.has(ScreenPen::Faint);
    cell.concealed = pen.has(ScreenPen::Concealed);
    cell.defaultForeground = isDefaultForeground(pen.foreground);
    cell.defaultBackground = isDefaultBackground(pen.background);
    cell.foreground = colour(pen.foreground);
    cell.background = colour(pen.background);
}

TerminalCell TerminalSurface::cell(int row, int column) const
{
    if (row < 0 || row >= m_screen->rows() || column < 0 || column >= shownColumns(row))
        return {};
    const ScreenCell &in = m_screen->row(row)[column];
    TerminalCell out;
    out.text = m_screen->textOf(in.code);
    out.width = in.code == ScreenCell::continuation ? 0 : m_screen->widthAt(row, column);
    fillLook(out, in.pen, m_screen->reverseVideo());
    return out;
}

TerminalLine TerminalSurface::scrollbackLine(int index) const
{
    const TerminalScrollback::Line &line = m_screen->scrollback().line(index);
    const int shown = shownColumns(index - scrollbackLines());
    TerminalLine out;
    out.reserve(static_cast<size_t>(shown));
    int cellIndex = 0;
    for (const TerminalScrollback::Run &run : line.runs) {
        for (int i = 0; i < run.cells && cellIndex < shown; ++i, ++cellIndex) {
            TerminalCell cell;
            const QStringView text = line.cellText(cellIndex);
            if (!(text.size() == 1 && text.front() == QChar(u'\0')))
                cell.text = text.toString();
            fillLook(cell, run.pen, false);
            out.push_back(std::move(cell));
        }
    }
    // Widths as on screen: a cell followed by a right half is wide; the half has none.
    for (size_t c = 0; c < out.size(); ++c) {
        if (line.cellText(static_cast<int>(c)).isEmpty())
            out[c].width = 0;
        else if (c + 1 < out.size() && line.cellText(static_cast<int>(c + 1)).isEmpty())
            out[c].width = 2;
    }
    return out;
}

bool TerminalSurface::rowWraps(int row) const
{
    if (row >= 0)
        return row < m_screen->rows() && m_screen->wraps(row);
    const TerminalScrollback &scrollback = m_screen->scrollback();
    const int index = scrollback.size() + row;
    return index >= 0 && scrollback.line(index).wraps;
}

QStringList TerminalSurface::visibleRows(Reading reading) const
{
    const int rows = m_screen->rows();
    QStringList out;
    out.reserve(rows);
    for (int r = 0; r < rows; ++r)
        out.append(rowText(r, reading));
    return out;
}

namespace {

// The glyphs a program draws as its own cursor: full and partial blocks, the lower bars.
bool isCursorGlyph(char32_t code)
{
    return (code >= 0x2588 && code <= 0x258F) || code == 0x2581 || code == 0x2582 || code == 0x2590
        || code == 0x2595;
}

// A look a program draws its own cursor in: reverse video (a block) or an underline.
bool hasCursorLook(const ScreenPen &pen)
{
    return pen.has(ScreenPen::Reverse) || pen.underline() != 0;
}

// The next cell of the row that is not the right half of a wide character; `columns` when none.
int nextCell(const ScreenCell *cells, int columns, int column)
{
    int next = column + 1;
    while (next < columns && cells[next].code == ScreenCell::continuation)
        ++next;
    return next;
}

// Whether the cell at `column` is no typed text: dim, or drawn as the cursor and holding a
// cursor's glyph or the first letter of a dim placeholder. A cell is drawn as the cursor when the
// terminal's cursor is on it, when it is the one cell of its run in a cursor's look, or when it
// holds a cursor's glyph with no typed text after it.
bool leftOutOfTyped(const ScreenCell *cells, int columns, int column, int cursorColumn)
{
    const ScreenCell &cell = cells[column];
    if (cell.pen.has(ScreenPen::Faint))
        return true;
    if (cell.code == ScreenCell::blank)
        return false;
    const int next = nextCell(cells, columns, column);
    const bool nextDim = next < columns && cells[next].code != ScreenCell::blank
        && cells[next].pen.has(ScreenPen::Faint);
    const bool lastTyped = next >= columns || cells[next].code == ScreenCell::blank || nextDim;
    const bool lone = hasCursorLook(cell.pen)
        && !(column > 0 && hasCursorLook(cells[column - 1].pen))
        && !(next < columns && hasCursorLook(cells[next].pen));
    if (isCursorGlyph(cell.code))
        return column == cursorColumn || lone || lastTyped;
    return (column == cursorColumn || lone) && nextDim;
}

} // namespace

QString TerminalSurface::rowText(int row, Reading reading) const
{
    if (row < 0 || row >= m_screen->rows())
        return {};
    const int columns = shownColumns(row);
    const ScreenCell *cells = m_screen->row(row);
    const bool typed = reading == Reading::Typed;
    const int cursorAt = typed && row == m_screen->cursorRow() ? cursorColumn() : -1;
    const auto blankHere = [&](int c) {
        return cells[c].code == ScreenCell::blank
            || (typed && leftOutOfTyped(cells, columns, c, cursorAt));
    };
    // A row is read each time it is redrawn (a spinner's, ten times a second): cells of one
    // UTF-16 unit are written straight into the line, and what follows the first cell that
    // needs more goes through appendText.
    QString line(columns, Qt::Uninitialized);
    char16_t *units = reinterpret_cast<char16_t *>(line.data());
    qsizetype written = 0;
    int c = 0;
    for (; c < columns; ++c) {
        const char32_t code = cells[c].code;
        if (code == ScreenCell::continuation)
            continue;
        if (blankHere(c))
            units[written++] = u' ';
        else if (code < 0xD800 || (code >= 0xE000 && code < 0x10000))
            units[written++] = static_cast<char16_t>(code);
        else
            break;
    }
    line.resize(written);
    for (; c < columns; ++c) {
        const char32_t code = cells[c].code;
        if (code == ScreenCell::continuation)
            continue; // the wide character's second cell holds nothing
        if (blankHere(c))
            line += QLatin1Char(' ');
        else
            m_screen->appendText(line, code);
    }
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    line.truncate(end);
    return line;
}

std::vector<TerminalRun> TerminalSurface::rowRuns(int row) const
{
    std::vector<TerminalRun> runs;
    const bool fromScrollback = row < 0;
    const int scrollbackIndex = m_screen->scrollback().size() + row;
    if (fromScrollback && scrollbackIndex < 0)
        return runs;
    if (!fromScrollback && row >= m_screen->rows())
        return runs;

    // The cells of the row as (code, pen) pairs, from the screen or the scrollback.
    std::vector<ScreenCell> cells;
    std::vector<QString> texts; // only for scrollback cells that are not one unit
    bool reverseVideo = false;
    if (fromScrollback) {
        const TerminalScrollback::Line &line = m_screen->scrollback().line(scrollbackIndex);
        const int shown = shownColumns(row);
        cells.reserve(static_cast<size_t>(shown));
        int c = 0;
        for (const TerminalScrollback::Run &run : line.runs) {
            for (int i = 0; i < run.cells && c < shown; ++i, ++c) {
                const QStringView text = line.cellText(c);
                ScreenCell cell;
                cell.pen = run.pen;
                if (text.isEmpty())
                    cell.code = ScreenCell::continuation;
                else if (text.size() == 1)
                    cell.code
                        = text.front() == QChar(u'\0') ? ScreenCell::blank : text.front().unicode();
                else
                    cell.code = ScreenCell::firstCluster; // marks a cell whose text is kept aside
                if (cell.code == ScreenCell::firstCluster) {
                    texts.resize(static_cast<size_t>(line.cells));
                    texts[static_cast<size_t>(c)] = text.toString();
                }
                cells.push_back(cell);
            }
        }
    } else {
        const ScreenCell *screenCells = m_screen->row(row);
        cells.assign(screenCells, screenCells + shownColumns(row));
        reverseVideo = m_screen->reverseVideo();
    }

    const int count = static_cast<int>(cells.size());
    auto textOf = [&](int c) {
        if (cells[static_cast<size_t>(c)].code == ScreenCell::firstCluster && fromScrollback)
            return texts[static_cast<size_t>(c)];
        return m_screen->textOf(cells[static_cast<size_t>(c)].code);
    };
    // Blanks and spaces that leave no mark: default background, no reverse, no lines.
    auto unmarked = [&](const ScreenCell &cell) {
        return (cell.code == ScreenCell::blank || cell.code == U' '
                || cell.pen.has(ScreenPen::Concealed))
            && isDefaultBackground(cell.pen.background)
            && cell.pen.has(ScreenPen::Reverse) == reverseVideo && cell.pen.underline() == 0
            && !cell.pen.has(ScreenPen::Strike);
    };
    int c = 0;
    while (c < count) {
        const ScreenCell &first = cells[static_cast<size_t>(c)];
        if (first.code == ScreenCell::continuation || unmarked(first)) {
            ++c;
            continue;
        }
        TerminalRun run;
        run.column = c;
        fillLook(run.look, first.pen, reverseVideo);
        if (plainAscii(first.code)) {
            int end = c;
            QString text;
            while (end < count && plainAscii(cells[static_cast<size_t>(end)].code)
                   && cells[static_cast<size_t>(end)].pen == first.pen) {
                const char32_t code = cells[static_cast<size_t>(end)].code;
                text += code == ScreenCell::blank ? QLatin1Char(' ') : QChar(char16_t(code));
                ++end;
            }
            while (end > c + 1 && unmarked(cells[static_cast<size_t>(end - 1)])) {
                --end;
                text.chop(1);
            }
            run.look.text = run.look.concealed ? QString(text.size(), QLatin1Char(' ')) : text;
            run.look.width = end - c;
            c = end;
        } else {
            run.look.text = run.look.concealed ? QStringLiteral(" ") : textOf(c);
            run.look.width = c + 1 < count
                    && cells[static_cast<size_t>(c + 1)].code == ScreenCell::continuation
                ? 2
                : 1;
            c += 1;
        }
        runs.push_back(std::move(run));
    }
    return runs;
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
    m_state->sendKey(vkey, mod);
}

void TerminalSurface::sendText(const QString &text, Qt::KeyboardModifiers modifiers)
{
    m_state->sendText(text, toVTermModifier(modifiers & ~Qt::ShiftModifier));
}

void TerminalSurface::paste(const QString &text)
{
    QString typed = TallowinKit::TextRules::withLoneSurrogatesReplaced(text);
    typed.replace(QLatin1String("\r\n"), QLatin1String("\r"))
        .replace(QLatin1Char('\n'), QLatin1Char('\r'));
    typed.removeIf([](QChar c) {
        const char16_t code = c.unicode();
        // C0 but tab and CR, DEL and the 8-bit controls (U+009B is CSI) type no key.
        return (code < 0x20 && code != u'\t' && code != u'\r') || (code >= 0x7F && code <= 0x9F);
    });
    m_state->sendPaste(typed);
}
