#include "ui/terminal/terminal_view.h"

#include "agents/terminal/terminal_session.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QStyleHints>
#include <QVarLengthArray>

#include <cmath>

namespace {

const QColor defaultBackground = TerminalSurface::defaultBackground();
const QColor defaultForeground = TerminalSurface::defaultForeground();
const QColor cursorColour = TerminalSurface::cursorColour();
// Marked text: the accent over the cells, the text still readable through it.
const QColor selectionColour(0x3b, 0x82, 0xf6, 110);

// Wheel turns per step (one notch), and lines of scrollback (or arrow keys) per step.
constexpr int wheelStep = 120;
constexpr int linesPerWheelStep = 3;

// Dim text: halfway from its colour to the background's.
QColor dimmed(const QColor &foreground, const QColor &background)
{
    return QColor((foreground.red() + background.red()) / 2,
                  (foreground.green() + background.green()) / 2,
                  (foreground.blue() + background.blue()) / 2);
}

bool printableAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

std::optional<TerminalSurface::Key> mapKey(int key)
{
    using K = TerminalSurface::Key;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return K::Enter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return K::Tab;
    case Qt::Key_Backspace:
        return K::Backspace;
    case Qt::Key_Escape:
        return K::Escape;
    case Qt::Key_Up:
        return K::Up;
    case Qt::Key_Down:
        return K::Down;
    case Qt::Key_Left:
        return K::Left;
    case Qt::Key_Right:
        return K::Right;
    case Qt::Key_Insert:
        return K::Insert;
    case Qt::Key_Delete:
        return K::Delete;
    case Qt::Key_Home:
        return K::Home;
    case Qt::Key_End:
        return K::End;
    case Qt::Key_PageUp:
        return K::PageUp;
    case Qt::Key_PageDown:
        return K::PageDown;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return K::Function;
    return std::nullopt;
}

// Ctrl+Shift+V pastes the clipboard, as in xterm-like terminals: Ctrl+V is the program's key
// (a quoted insert, a visual block, an agent's image paste).
bool isPaste(const QKeyEvent &event)
{
    return event.key() == Qt::Key_V
        && (event.modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::ShiftModifier);
}

// Shift+Insert pastes the primary selection, as the middle button does.
bool isSelectionPaste(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Insert
        && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

bool isCopy(const QKeyEvent &event)
{
    return event.key() == Qt::Key_C
        && event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
}

TerminalMouseEvent::Button reportedButton(Qt::MouseButton button)
{
    using B = TerminalMouseEvent::Button;
    switch (button) {
    case Qt::LeftButton:
        return B::Left;
    case Qt::MiddleButton:
        return B::Middle;
    case Qt::RightButton:
        return B::Right;
    default:
        return B::None;
    }
}

bool isControlLetter(const QKeyEvent &event)
{
    return (event.modifiers() & Qt::ControlModifier) && event.key() >= Qt::Key_A
        && event.key() <= Qt::Key_Z;
}

// Whether a key press writes anything to the pane (see keyPressEvent).
bool writesToPane(const QKeyEvent &event)
{
    return isPaste(event) || isSelectionPaste(event) || mapKey(event.key())
        || isControlLetter(event) || !event.text().isEmpty();
}

// Whether an enabled action of `widget` or of a widget around it has `keys` as a shortcut. The
// application's commands every window carries are not the window's own: the pane keeps the keys
// it owns from them, and runs the others itself (`applicationCommand`).
bool claimedAround(const QWidget *widget, const QKeySequence &keys)
{
    for (; widget; widget = widget->parentWidget()) {
        for (const QAction *action : widget->actions()) {
            if (action->isEnabled() && action->shortcutContext() != Qt::ApplicationShortcut
                && action->shortcuts().contains(keys))
                return true;
        }
    }
    return false;
}

// Keys that stay the program's whatever a command of the application binds to them: typing,
// the named keys, the control characters (Ctrl+T is the program's), and the pane's own paste
// and copy. Control with Shift or with a digit is free for the application's commands (New
// Console is Ctrl+Shift+T), as in the desktop's terminals.
bool ownKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    if (!(mods & Qt::ControlModifier) || mapKey(event.key()) || isPaste(event) || isCopy(event))
        return true;
    if (mods & Qt::ShiftModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_BracketLeft:
    case Qt::Key_Backslash:
    case Qt::Key_BracketRight:
    case Qt::Key_At:
    case Qt::Key_AsciiCircum:
    case Qt::Key_Underscore:
    case Qt::Key_Space:
        return true;
    default:
        return isControlLetter(event);
    }
}

// The enabled command that works in every window of the application on `keys`, if any.
QAction *applicationCommand(const QKeySequence &keys)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        const QList<QAction *> actions = window->findChildren<QAction *>();
        for (QAction *action : actions) {
            if (action->isEnabled() && action->shortcutContext() == Qt::ApplicationShortcut
                && action->shortcuts().contains(keys))
                return action;
        }
    }
    return nullptr;
}

} // namespace

TerminalView::TerminalView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setTerminalFont(TerminalSession::terminalFont());
    m_repaintFrame.setParent(this);
    m_repaintFrame.setObjectName(QStringLiteral("repaintFrame"));
    m_repaintFrame.setSingleShot(true);
    m_repaintFrame.setInterval(repaintFrame);
    connect(&m_repaintFrame, &QTimer::timeout, this, &TerminalView::endRepaintFrame);
    m_settle.setParent(this);
    m_settle.setObjectName(QStringLiteral("settle"));
    m_settle.setSingleShot(true);
    m_settle.setInterval(repaintFrame);
    connect(&m_settle, &QTimer::timeout, this, &TerminalView::settleBackingStore);
    m_dragScroll.setParent(this);
    m_dragScroll.setObjectName(QStringLiteral("dragScroll"));
    m_dragScroll.setInterval(dragScrollInterval);
    connect(&m_dragScroll, &QTimer::timeout, this, &TerminalView::dragScrollStep);
    // Moves with no button held reach the view too, for a program that asks for every move.
    setMouseTracking(true);
    resize(TerminalSession::initialFrame);
}

TerminalView::~TerminalView()
{
    if (m_session)
        m_session->removeView(this);
}

void TerminalView::setTerminalFont(const QFont &font)
{
    m_font = font;
    m_bold = font;
    m_bold.setBold(true);
    m_italic = font;
    m_italic.setItalic(true);
    m_boldItalic = m_bold;
    m_boldItalic.setItalic(true);
    m_emojiFont = colourEmojiFont(font);
    const QFontMetricsF metrics(m_font);
    m_cell = TerminalSession::cellSize(m_font);
    m_rowHeight = static_cast<int>(m_cell.height());
    // The baseline on a whole pixel too, the same in every row.
    m_ascent = std::round(metrics.ascent());
    m_capHeight = metrics.capHeight();
    m_asciiGlyphs = {asciiGlyphsOf(m_font), asciiGlyphsOf(m_bold), asciiGlyphsOf(m_italic),
                     asciiGlyphsOf(m_boldItalic)};
    // A run is one text call only where every face keeps the cell's advance.
    m_facesKeepAdvance = true;
    for (const QFont *face : {&m_bold, &m_italic, &m_boldItalic}) {
        if (QFontMetricsF(*face).horizontalAdvance(QLatin1Char('M')) != m_cell.width())
            m_facesKeepAdvance = false;
    }
    m_paintedVersions.clear();
}

void TerminalView::setSession(TerminalSession *session)
{
    if (m_session == session)
        return;
    if (m_session) {
        disconnect(m_session, nullptr, this, nullptr);
        m_session->removeView(this);
    }
    m_session = session;
    m_scrollOffset = 0;
    m_selection.clear();
    m_watchedLines.clear();
    m_selecting = false;
    m_dragScroll.stop();
    m_reportingPress = false;
    m_paintedVersions.clear();
    if (session) {
        session->addView(this);
        connect(session, &TerminalSession::screenChanged, this, &TerminalView::screenChanged);
        pushSize();
    }
    update();
}

QSizeF TerminalView::cellSize() const
{
    return m_cell;
}

bool TerminalView::selectionKept() const
{
    const std::optional<qint64> first = m_selection.firstLine();
    if (!first || !m_session)
        return true;
    const TerminalSurface &surface = m_session->surface();
    // A mark belongs to the screen it was made on: once the program switched between the main
    // and the alternate screen, it marks nothing the person sees (xterm lets go of it too).
    return surface.screenSwitches() == m_selectionScreenSwitches
        && *first >= static_cast<qint64>(surface.linesScrolledOff()) - surface.scrollbackLines();
}

void TerminalView::watchMarkedCells()
{
    m_watchedLines.clear();
    const std::optional<qint64> first = m_selection.firstLine();
    if (!m_session || !first || m_selection.isEmpty())
        return;
    const TerminalSurface &surface = m_session->surface();
    const auto top = static_cast<qint64>(surface.linesScrolledOff());
    const qint64 last = std::min(*m_selection.lastLine(), top + surface.rows() - 1);
    for (qint64 line = std::max(*first, top); line <= last; ++line) {
        const auto row = static_cast<int>(line - top);
        m_watchedLines.push_back(
            {line, m_selection.cellsOn(line, textLine(line).cells), row, surface.rowVersion(row)});
    }
}

bool TerminalView::markedCellsChanged()
{
    if (m_watchedLines.empty() || m_selection.isEmpty())
        return false;
    const TerminalSurface &surface = m_session->surface();
    const auto top = static_cast<qint64>(surface.linesScrolledOff());
    for (WatchedLine &watched : m_watchedLines) {
        const qint64 row = watched.line - top;
        if (row == watched.row && surface.rowVersion(watched.row) == watched.version)
            continue;
        if (m_selection.cellsOn(watched.line, textLine(watched.line).cells) != watched.cells)
            return true;
        watched.row = static_cast<int>(std::max<qint64>(row, -1));
        watched.version = row >= 0 ? surface.rowVersion(static_cast<int>(row)) : 0;
    }
    std::erase_if(m_watchedLines, [](const WatchedLine &watched) { return watched.row < 0; });
    return false;
}

void TerminalView::screenChanged()
{
    // A mark into lines the scrollback let go of (CSI 3 J) goes with them, one made on the other
    // screen, and one whose cells the program wrote over, as xterm lets go of it: what it marked
    // is not there any more. A mark whose lines only scrolled stays on them.
    if (!selectionKept() || markedCellsChanged()) {
        m_watchedLines.clear();
        m_selection.clear();
        m_selecting = false;
        m_dragScroll.stop();
        update();
    }
    if (m_repaintFrame.isActive()) {
        m_changedInFrame = true;
        return;
    }
    // Painted here and now, not a turn of the event loop later.
    updateDamagedRows(Paint::Now);
    m_repaintFrame.start();
}

void TerminalView::endRepaintFrame()
{
    if (!std::exchange(m_changedInFrame, false))
        return;
    updateDamagedRows();
    m_repaintFrame.start();
}

void TerminalView::settleBackingStore()
{
    // Qt's X11 backing store shares its image with the X server, and before it paints over
    // pixels it handed the server since it last waited, it waits for the server to have taken
    // them: a round trip, and the wakes of two threads, on the way of the next change to the
    // screen. A begun and ended paint of the view that paints nothing takes that wait now, once
    // the view has been quiet for a frame, so the next change (a key's echo) is drawn without it.
    // A translucent window's begun paint clears the region, and other platforms' stores wait in
    // their own ways.
    static const bool sharedWithXServer = QGuiApplication::platformName() == QLatin1String("xcb");
    QBackingStore *store = backingStore();
    if (!sharedWithXServer || !store || !isVisible()
        || window()->testAttribute(Qt::WA_TranslucentBackground))
        return;
    store->beginPaint(QRegion(QRect(mapTo(window(), QPoint()), size())));
    store->endPaint();
}

QRect TerminalView::rowRect(int row) const
{
    return QRect(0, row * m_rowHeight, width(), m_rowHeight);
}

TerminalView::CursorLook TerminalView::cursorLook() const
{
    const TerminalSurface &surface = m_session->surface();
    return {surface.cursorRow(), surface.cursorColumn(),
            m_scrollOffset == 0 && surface.cursorVisible(), static_cast<int>(surface.cursorShape()),
            hasFocus()};
}

void TerminalView::updateDamagedRows(Paint when)
{
    if (!m_session)
        return;
    const TerminalSurface &surface = m_session->surface();
    if (m_scrollOffset != 0 || static_cast<int>(m_paintedVersions.size()) != surface.rows()) {
        update();
        return;
    }
    QRegion damage;
    for (int row = 0; row < surface.rows(); ++row) {
        if (surface.rowVersion(row) != m_paintedVersions[static_cast<size_t>(row)])
            damage += rowRect(row);
    }
    const CursorLook cursor = cursorLook();
    if (!(cursor == m_paintedCursor)) {
        damage += rowRect(m_paintedCursor.row);
        damage += rowRect(cursor.row);
    }
    if (damage.isEmpty())
        return;
    if (when == Paint::Now && isVisible())
        repaint(damage);
    else
        update(damage);
}

void TerminalView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    updateDamagedRows();
}

void TerminalView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    updateDamagedRows();
}

void TerminalView::pushSize()
{
    if (m_session && width() >= 2 && height() >= 2)
        m_session->requestResize(TerminalSession::gridFor(size(), m_font));
}

void TerminalView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    pushSize();
}

TerminalView::AsciiGlyphs TerminalView::asciiGlyphsOf(const QFont &face)
{
    AsciiGlyphs glyphs;
    glyphs.font = QRawFont::fromFont(face);
    QString text;
    for (char16_t c = AsciiGlyphs::first; c <= AsciiGlyphs::last; ++c)
        text += QChar(c);
    const QList<quint32> indexes = glyphs.font.glyphIndexesForString(text);
    if (!glyphs.font.isValid() || indexes.size() != static_cast<qsizetype>(glyphs.indexes.size()))
        return glyphs;
    std::copy(indexes.begin(), indexes.end(), glyphs.indexes.begin());
    // The space may have no outline, but every other character needs its own glyph.
    glyphs.complete
        = std::all_of(indexes.begin() + 1, indexes.end(), [](quint32 index) { return index != 0; });
    return glyphs;
}

int TerminalView::faceIndex(const TerminalCell &look) const
{
    return (look.bold ? 1 : 0) + (look.italic ? 2 : 0);
}

const QFont &TerminalView::faceFor(const TerminalCell &look) const
{
    static constexpr std::array<QFont TerminalView::*, 4> faces {
        &TerminalView::m_font, &TerminalView::m_bold, &TerminalView::m_italic,
        &TerminalView::m_boldItalic};
    return this->*faces[static_cast<size_t>(faceIndex(look))];
}

TerminalSurface::LineSize TerminalView::lineSizeAt(int row) const
{
    const TerminalSurface &surface = m_session->surface();
    return surface.lineSize(row - std::min(m_scrollOffset, surface.scrollbackLines()));
}

qreal TerminalView::cellWidthAt(int row) const
{
    return lineSizeAt(row) == TerminalSurface::LineSize::Single ? m_cell.width()
                                                                : 2 * m_cell.width();
}

void TerminalView::paintRow(QPainter &painter, int y, const std::vector<TerminalRun> &runs,
                            TerminalSurface::LineSize size) const
{
    // A glyph that reaches past its row (an underscore, a descender of a fallback font) is cut
    // at the row's edge rather than painted over by the next row's background or repaint.
    painter.save();
    painter.setClipRect(rowRect(y), Qt::IntersectClip);
    const qreal top = y * m_rowHeight;
    if (size != TerminalSurface::LineSize::Single) {
        // As xterm: a double-width line's cells twice as wide, a double-height line's glyphs
        // twice as tall too, the top row showing their upper half and the bottom row their
        // lower one.
        using Size = TerminalSurface::LineSize;
        const bool tall = size == Size::DoubleHeightTop || size == Size::DoubleHeightBottom;
        painter.translate(0, size == Size::DoubleHeightBottom ? top - m_rowHeight : top);
        painter.scale(2, tall ? 2 : 1);
        painter.translate(0, -top);
    }
    for (const TerminalRun &run : runs) {
        const TerminalCell &look = run.look;
        QColor fg = look.defaultForeground ? defaultForeground : look.foreground;
        QColor bg = look.defaultBackground ? defaultBackground : look.background;
        if (look.reverse)
            std::swap(fg, bg);
        if (look.faint)
            fg = dimmed(fg, bg);
        const QRectF box(run.column * m_cell.width(), top, m_cell.width() * look.width,
                         m_cell.height());
        if (bg != defaultBackground)
            painter.fillRect(box, bg);
        const bool blank = std::all_of(look.text.cbegin(), look.text.cend(),
                                       [](QChar c) { return c == QLatin1Char(' '); });
        if (!blank) {
            painter.setPen(fg);
            const AsciiGlyphs &glyphs = m_asciiGlyphs[static_cast<size_t>(faceIndex(look))];
            const bool ascii = look.text.front().unicode() < 0x80;
            const bool ownGlyphs = glyphs.complete && printableAscii(look.text);
            if (!ownGlyphs)
                painter.setFont(faceFor(look));
            if (ownGlyphs) {
                drawAsciiRun(painter, glyphs, box.left(), top + m_ascent, look.text);
            } else if (!ascii) {
                drawGlyphInCells(painter, box, top + m_ascent, look.text, look.width);
            } else if (m_facesKeepAdvance || look.text.size() == 1) {
                painter.drawText(QPointF(box.left(), top + m_ascent), look.text);
            } else {
                for (qsizetype i = 0; i < look.text.size(); ++i)
                    painter.drawText(QPointF(box.left() + i * m_cell.width(), top + m_ascent),
                                     QString(look.text.at(i)));
            }
        }
        if (look.underline || look.strike) {
            painter.setPen(fg);
            const qreal lineY = look.underline ? top + m_ascent + 1 : top + m_cell.height() / 2;
            painter.drawLine(QPointF(box.left(), lineY), QPointF(box.right(), lineY));
        }
    }
    painter.restore();
}

void TerminalView::drawAsciiRun(QPainter &painter, const AsciiGlyphs &glyphs, qreal x,
                                qreal baseline, const QString &text) const
{
    QVarLengthArray<quint32, 256> indexes;
    QVarLengthArray<QPointF, 256> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u' ')
            continue;
        indexes.append(glyphs.indexes[static_cast<size_t>(c - AsciiGlyphs::first)]);
        positions.append(QPointF(static_cast<qreal>(i) * m_cell.width(), 0));
    }
    QGlyphRun run;
    run.setRawFont(glyphs.font);
    run.setRawData(indexes.constData(), positions.constData(), static_cast<int>(indexes.size()));
    painter.drawGlyphRun(QPointF(x, baseline), run);
}

void TerminalView::drawGlyphInCells(QPainter &painter, const QRectF &box, qreal baseline,
                                    const QString &text, int cells) const
{
    painter.save();
    const bool emoji = m_emojiFont && isEmojiPresentation(text, cells);
    // An emoji draws in colour from the colour emoji font where one is installed (the fallback
    // the terminal font would pick first draws it in black and white).
    if (emoji)
        painter.setFont(*m_emojiFont);
    const QFontMetricsF metrics(painter.font());
    const QList<uint> codes = text.toUcs4();
    const bool ownGlyph
        = !emoji && !codes.isEmpty() && m_asciiGlyphs[0].font.supportsCharacter(codes.first());
    const QRectF ink = metrics.tightBoundingRect(text);
    if (ownGlyph || ink.isEmpty()) {
        // The terminal font's own glyph keeps its advance: centred, or squeezed across into
        // the cells when wider.
        const qreal advance = metrics.horizontalAdvance(text);
        const qreal across = advance > box.width() + 0.5 ? box.width() / advance : 1;
        painter.translate(box.left() + (box.width() - advance * across) / 2, baseline);
        painter.scale(across, 1);
        painter.drawText(QPointF(0, 0), text);
        painter.restore();
        return;
    }
    // A glyph from another font (a symbol, an emoji, CJK) is placed by its ink, not its advance:
    // centred in its cells, on the baseline, and no smaller than the terminal font's capitals
    // (Claude's continuation corner comes from a font that draws it half as tall), then fitted
    // into the cells and the row, squeezed across rather than shrunk to a speck.
    constexpr qreal largestGrowth = 2;
    constexpr qreal leastAspect = 0.8;
    const qreal grow = emoji || ink.height() >= m_capHeight * 0.9
        ? 1
        : std::min(largestGrowth, m_capHeight / ink.height());
    qreal down = std::min(grow, m_rowHeight / ink.height());
    qreal across = std::min(down, box.width() * 0.95 / ink.width());
    down = std::min(down, across / leastAspect);
    painter.translate(box.center().x() - ink.center().x() * across, baseline);
    painter.scale(across, down);
    painter.drawText(QPointF(0, 0), text);
    painter.restore();
}

bool TerminalView::isEmojiPresentation(const QString &text, int cells)
{
    if (text.contains(QChar(0xFE0F)))
        return true;
    const QList<uint> codes = text.toUcs4();
    if (codes.isEmpty())
        return false;
    const uint code = codes.first();
    // The pictographs, and the symbols of the older blocks that take two cells as emoji.
    return (code >= 0x1F300 && code <= 0x1FAFF) || (code >= 0x1F000 && code <= 0x1F0FF)
        || (code >= 0x1F1E6 && code <= 0x1F1FF) || (cells == 2 && code >= 0x2300 && code < 0x2C00);
}

std::optional<QFont> TerminalView::colourEmojiFont(const QFont &terminalFont)
{
    QStringList families
        = QFontDatabase::families().filter(QStringLiteral("Color Emoji"), Qt::CaseInsensitive);
    // The usual ones by name too, in case the list left one out.
    families << QStringLiteral("Noto Color Emoji") << QStringLiteral("Twitter Color Emoji");
    for (const QString &family : std::as_const(families)) {
        QFont font(family);
        font.setPointSizeF(terminalFont.pointSizeF());
        if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) == 0)
            return font;
    }
    return std::nullopt;
}

void TerminalView::paintEvent(QPaintEvent *event)
{
    m_settle.start();
    QPainter painter(this);
    const QRegion region = event->region();
    painter.fillRect(event->rect(), defaultBackground);
    if (!m_session)
        return;
    const TerminalSurface &surface = m_session->surface();
    const int rows = surface.rows();
    const int offset = std::min(m_scrollOffset, surface.scrollbackLines());
    if (static_cast<int>(m_paintedVersions.size()) != rows)
        m_paintedVersions.assign(static_cast<size_t>(rows), ~quint64(0));
    for (int y = 0; y < rows; ++y) {
        if (!region.intersects(rowRect(y)))
            continue;
        // Rows above the screen come from the scrollback when the view is scrolled back.
        const int sourceRow = y - offset;
        paintRow(painter, y, surface.rowRuns(sourceRow), surface.lineSize(sourceRow));
        if (offset == 0)
            m_paintedVersions[static_cast<size_t>(y)] = surface.rowVersion(y);
    }
    paintSelection(painter, region);
    const CursorLook cursor = cursorLook();
    m_paintedCursor = cursor;
    if (!cursor.visible || !region.intersects(rowRect(cursor.row)))
        return;
    const qreal cursorWidth = cellWidthAt(cursor.row);
    const QRectF box(cursor.column * cursorWidth, cursor.row * m_rowHeight, cursorWidth,
                     m_rowHeight);
    switch (static_cast<TerminalSurface::CursorShape>(cursor.shape)) {
    case TerminalSurface::CursorShape::Underline:
        painter.fillRect(QRectF(box.left(), box.bottom() - 2, box.width(), 2), cursorColour);
        return;
    case TerminalSurface::CursorShape::Bar:
        painter.fillRect(QRectF(box.left(), box.top(), 2, box.height()), cursorColour);
        return;
    case TerminalSurface::CursorShape::Block:
        break;
    }
    if (cursor.focused) {
        painter.fillRect(
            box, QColor(cursorColour.red(), cursorColour.green(), cursorColour.blue(), 160));
    } else {
        painter.setPen(cursorColour);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
}

bool TerminalView::takesKey(const QKeyEvent &event) const
{
    return m_session && writesToPane(event)
        && !claimedAround(this, QKeySequence(event.keyCombination()));
}

bool TerminalView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride)
        if (event->type() == QEvent::ShortcutOverride
            && takesKey(*static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
    return QWidget::event(event);
}

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    if (!m_session)
        return;
    // A menu command on a key the program does not keep runs from here, whichever window shows
    // the menu (or none does: the main window may be closed while a console is open).
    if (!ownKey(*event)) {
        if (QAction *command = applicationCommand(QKeySequence(event->keyCombination()))) {
            command->trigger();
            return;
        }
    }
    if (isCopy(*event)) {
        // Copies the mark; with none it does nothing, rather than interrupt the program.
        if (const QString text = selectedText(); !text.isEmpty())
            QApplication::clipboard()->setText(text);
        return;
    }
    showLiveScreen();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (isPaste(*event)) {
        m_session->pasteFromUser(QApplication::clipboard()->text());
        return;
    }
    if (isSelectionPaste(*event)) {
        pastePrimarySelection();
        return;
    }
    if (const auto key = mapKey(event->key())) {
        m_session->sendKeyFromUser(
            *key, mods & ~Qt::KeypadModifier,
            *key == TerminalSurface::Key::Function ? event->key() - Qt::Key_F1 + 1 : 0);
        return;
    }
    QString text = event->text();
    if (isControlLetter(*event))
        text = QString(QChar(u'a' + (event->key() - Qt::Key_A)));
    if (!text.isEmpty())
        m_session->sendTextFromUser(text, mods & (Qt::ControlModifier | Qt::AltModifier));
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_session && !event->commitString().isEmpty()) {
        showLiveScreen();
        m_session->sendTextFromUser(event->commitString(), Qt::NoModifier);
    }
    event->accept();
}

void TerminalView::wheelEvent(QWheelEvent *event)
{
    if (!m_session)
        return;
    event->accept();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Some systems turn a wheel held with Shift sideways.
    const QPoint angle = event->angleDelta();
    const bool toProgram = reportsMouse(mods);
    if (toProgram && angle.y() == 0 && angle.x() != 0) {
        // The sideways wheel is xterm's buttons 6 (left) and 7 (right).
        m_sidewaysWheelRemainder += angle.x();
        const int steps = m_sidewaysWheelRemainder / wheelStep;
        m_sidewaysWheelRemainder -= steps * wheelStep;
        for (int i = 0; i < std::abs(steps); ++i)
            reportMouse(TerminalMouseEvent::Kind::Press,
                        steps > 0 ? TerminalMouseEvent::Button::WheelLeft
                                  : TerminalMouseEvent::Button::WheelRight,
                        event->position(), mods);
        return;
    }
    m_wheelRemainder += angle.y() != 0 ? angle.y() : (mods & Qt::ShiftModifier ? angle.x() : 0);
    if (toProgram || (m_session->surface().altScreenActive() && !(mods & Qt::ShiftModifier))) {
        const int steps = m_wheelRemainder / wheelStep;
        m_wheelRemainder -= steps * wheelStep;
        for (int i = 0; i < std::abs(steps); ++i) {
            if (toProgram) {
                reportMouse(TerminalMouseEvent::Kind::Press,
                            steps > 0 ? TerminalMouseEvent::Button::WheelUp
                                      : TerminalMouseEvent::Button::WheelDown,
                            event->position(), mods);
                continue;
            }
            for (int line = 0; line < linesPerWheelStep; ++line)
                m_session->sendKeyFromUser(steps > 0 ? TerminalSurface::Key::Up
                                                     : TerminalSurface::Key::Down,
                                           Qt::NoModifier);
        }
        return;
    }
    constexpr int perLine = wheelStep / linesPerWheelStep;
    const int lines = m_wheelRemainder / perLine;
    m_wheelRemainder -= lines * perLine;
    scrollBy(lines);
    if (m_selecting)
        extendSelection(event->position());
}

int TerminalView::dragScrollDirection() const
{
    if (m_dragAt.y() < 0)
        return 1;
    return m_dragAt.y() >= height() ? -1 : 0;
}

void TerminalView::dragScrollStep()
{
    const int direction = dragScrollDirection();
    if (!m_session || !m_selecting || direction == 0) {
        m_dragScroll.stop();
        return;
    }
    const int before = m_scrollOffset;
    scrollBy(direction);
    if (m_scrollOffset != before)
        extendSelection(m_dragAt);
}

void TerminalView::showLiveScreen()
{
    // Painted again here: what goes to the program may bring no output that would repaint, and
    // the view would go on showing the scrollback it has left.
    if (m_scrollOffset == 0)
        return;
    m_scrollOffset = 0;
    update();
}

void TerminalView::scrollBy(int lines)
{
    const int offset
        = std::clamp(m_scrollOffset + lines, 0, m_session->surface().scrollbackLines());
    if (offset == m_scrollOffset)
        return;
    m_scrollOffset = offset;
    update();
}

bool TerminalView::reportsMouse(Qt::KeyboardModifiers modifiers) const
{
    return m_session && m_session->surface().mouseMode().reporting()
        && !(modifiers & Qt::ShiftModifier);
}

QPoint TerminalView::cellAt(QPointF position) const
{
    const TerminalSurface &surface = m_session->surface();
    const int row = std::clamp(static_cast<int>(std::floor(position.y() / m_rowHeight)), 0,
                               surface.rows() - 1);
    const int column = static_cast<int>(std::floor(position.x() / cellWidthAt(row)));
    return QPoint(std::clamp(column, 0, surface.columns() - 1), row);
}

void TerminalView::reportMouse(TerminalMouseEvent::Kind kind, TerminalMouseEvent::Button button,
                               QPointF position, Qt::KeyboardModifiers modifiers)
{
    const QPoint cell = cellAt(position);
    // A program hears of a move once per cell, as xterm tells it.
    if (kind == TerminalMouseEvent::Kind::Move && cell == m_lastReportedCell)
        return;
    m_lastReportedCell = cell;
    // Its report is of the live screen, so that is what the person sees.
    showLiveScreen();
    m_session->sendMouseFromUser({.kind = kind,
                                  .button = button,
                                  .row = cell.y(),
                                  .column = cell.x(),
                                  .modifiers = modifiers});
}

qint64 TerminalView::lineAtRow(int row) const
{
    const TerminalSurface &surface = m_session->surface();
    const int offset = std::min(m_scrollOffset, surface.scrollbackLines());
    return static_cast<qint64>(surface.linesScrolledOff()) + row - offset;
}

TerminalTextLine TerminalView::textLine(qint64 line) const
{
    if (!m_session)
        return {};
    const TerminalSurface &surface = m_session->surface();
    const auto scrolledOff = static_cast<qint64>(surface.linesScrolledOff());
    const qint64 oldest = scrolledOff - surface.scrollbackLines();
    if (line < oldest)
        return {};
    if (line < scrolledOff)
        return {surface.scrollbackLine(static_cast<int>(line - oldest)),
                surface.rowWraps(static_cast<int>(line - scrolledOff))};
    const qint64 row = line - scrolledOff;
    if (row >= surface.rows())
        return {};
    TerminalTextLine out;
    out.cells.reserve(static_cast<size_t>(surface.columns()));
    for (int column = 0; column < surface.columns(); ++column)
        out.cells.push_back(surface.cell(static_cast<int>(row), column));
    // The last row has no next row to go on in.
    out.wraps = row + 1 < surface.rows() && surface.rowWraps(static_cast<int>(row));
    return out;
}

TerminalSelection::Point TerminalView::selectionPoint(QPointF position, bool boundary) const
{
    const QPoint cell = cellAt(position);
    const int column = boundary
        ? std::min(TerminalSelection::boundaryAt(position.x() / cellWidthAt(cell.y())),
                   m_session->surface().columns())
        : cell.x();
    return {lineAtRow(cell.y()), column};
}

void TerminalView::startSelection(QPointF position, TerminalSelection::Unit unit)
{
    m_selecting = true;
    m_selectionScreenSwitches = m_session->surface().screenSwitches();
    m_selection.start(selectionPoint(position, unit == TerminalSelection::Unit::Cell), unit,
                      [this](qint64 line) { return textLine(line); });
    watchMarkedCells();
    update();
}

void TerminalView::extendSelection(QPointF position)
{
    m_selection.extend(
        selectionPoint(position, m_selection.unit() == TerminalSelection::Unit::Cell),
        [this](qint64 line) { return textLine(line); });
    watchMarkedCells();
    update();
}

QString TerminalView::selectedText() const
{
    return m_session && selectionKept()
        ? m_selection.text([this](qint64 line) { return textLine(line); })
        : QString();
}

void TerminalView::publishSelection() const
{
    QClipboard *clipboard = QApplication::clipboard();
    if (clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TerminalView::paintSelection(QPainter &painter, const QRegion &region) const
{
    if (m_selection.isEmpty() || !selectionKept())
        return;
    const TerminalSurface &surface = m_session->surface();
    for (int y = 0; y < surface.rows(); ++y) {
        if (!region.intersects(rowRect(y)))
            continue;
        const qreal width = cellWidthAt(y);
        if (const auto marked = m_selection.columnsOn(lineAtRow(y), surface.columns()))
            painter.fillRect(QRectF(marked->first * width, y * m_rowHeight,
                                    (marked->second - marked->first) * width, m_rowHeight),
                             selectionColour);
    }
}

void TerminalView::mousePressEvent(QMouseEvent *event)
{
    if (!m_session)
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (reportsMouse(mods)) {
        m_reportingPress = true;
        m_reportedButton = reportedButton(event->button());
        reportMouse(TerminalMouseEvent::Kind::Press, m_reportedButton, event->position(), mods);
        return;
    }
    m_reportingPress = false;
    if (event->button() == Qt::LeftButton) {
        // A press soon after a double press marks the whole line.
        const bool third = m_doublePressAt
            && event->timestamp() - *m_doublePressAt
                < static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        m_doublePressAt.reset();
        startSelection(event->position(),
                       third ? TerminalSelection::Unit::Line : TerminalSelection::Unit::Cell);
        return;
    }
    // The middle button pastes what is marked anywhere on the desktop, as in every X terminal.
    if (event->button() == Qt::MiddleButton)
        pastePrimarySelection();
}

void TerminalView::pastePrimarySelection()
{
    QClipboard *clipboard = QApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    if (const QString text = clipboard->text(QClipboard::Selection); !text.isEmpty()) {
        showLiveScreen();
        m_session->pasteFromUser(text);
    }
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_session)
        return;
    if (event->button() != Qt::LeftButton || reportsMouse(event->modifiers())) {
        mousePressEvent(event);
        return;
    }
    m_reportingPress = false;
    m_doublePressAt = event->timestamp();
    startSelection(event->position(), TerminalSelection::Unit::Word);
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_session)
        return;
    if (m_reportingPress) {
        reportMouse(TerminalMouseEvent::Kind::Move, m_reportedButton, event->position(),
                    event->modifiers());
        return;
    }
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        // Dragged past the top or the bottom, the mark goes on into the scrollback, and keeps
        // going while the pointer is held there.
        m_dragAt = event->position();
        const int direction = dragScrollDirection();
        if (direction != 0) {
            scrollBy(direction);
            if (!m_dragScroll.isActive())
                m_dragScroll.start();
        } else {
            m_dragScroll.stop();
        }
        extendSelection(event->position());
        return;
    }
    if (event->buttons() == Qt::NoButton && reportsMouse(event->modifiers()))
        reportMouse(TerminalMouseEvent::Kind::Move, TerminalMouseEvent::Button::None,
                    event->position(), event->modifiers());
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_session)
        return;
    if (m_reportingPress) {
        reportMouse(TerminalMouseEvent::Kind::Release, reportedButton(event->button()),
                    event->position(), event->modifiers());
        if (event->buttons() == Qt::NoButton) {
            m_reportingPress = false;
            m_reportedButton = TerminalMouseEvent::Button::None;
        }
        return;
    }
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    m_dragScroll.stop();
    if (m_selection.isEmpty()) {
        m_selection.clear();
        m_watchedLines.clear();
        update();
        return;
    }
    publishSelection();
}

bool TerminalView::focusNextPrevChild(bool)
{
    return false; // Tab belongs to the terminal
}
