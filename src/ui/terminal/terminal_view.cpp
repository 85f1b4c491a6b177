#include "ui/terminal/terminal_view.h"

#include "agents/terminal/terminal_session.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace {

const QColor defaultBackground(0x1e, 0x1f, 0x22);
const QColor defaultForeground(0xd8, 0xd8, 0xd8);
const QColor cursorColour(0xc8, 0xc8, 0xc8);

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

} // namespace

TerminalView::TerminalView(QWidget *parent)
    : QWidget(parent)
    , m_font(TerminalSession::terminalFont())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    m_repaintTimer.setSingleShot(true);
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] {
        m_firstPendingChange.invalidate();
        update();
    });
    resize(TerminalSession::initialFrame);
}

TerminalView::~TerminalView()
{
    if (m_session)
        m_session->removeView(this);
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
    if (session) {
        session->addView(this);
        connect(session, &TerminalSession::screenChanged, this, &TerminalView::screenChanged);
        pushSize();
    }
    update();
}

QSizeF TerminalView::cellSize() const
{
    const QFontMetricsF metrics(m_font);
    return QSizeF(metrics.horizontalAdvance(QLatin1Char('M')), metrics.lineSpacing());
}

void TerminalView::screenChanged()
{
    if (!m_firstPendingChange.isValid())
        m_firstPendingChange.start();
    const std::chrono::milliseconds waited(m_firstPendingChange.elapsed());
    m_repaintTimer.start(std::max(std::chrono::milliseconds(0),
                                  std::min(repaintDebounce, repaintLatencyCap - waited)));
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

void TerminalView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), defaultBackground);
    if (!m_session)
        return;
    const TerminalSurface &surface = m_session->surface();
    const QSizeF cell = cellSize();
    const QFontMetricsF metrics(m_font);
    QFont bold = m_font;
    bold.setBold(true);
    QFont italic = m_font;
    italic.setItalic(true);

    const int rows = surface.rows();
    const int offset = std::min(m_scrollOffset, surface.scrollbackLines());
    for (int y = 0; y < rows; ++y) {
        const int sourceRow = y - offset; // negative: a scrollback line
        TerminalLine scrolled;
        if (sourceRow < 0)
            scrolled = surface.scrollbackLine(surface.scrollbackLines() + sourceRow);
        const int columns = sourceRow < 0 ? static_cast<int>(scrolled.size()) : surface.columns();
        for (int x = 0; x < columns; ++x) {
            const TerminalCell c = sourceRow < 0 ? scrolled.at(x) : surface.cell(sourceRow, x);
            QColor fg = c.defaultForeground ? defaultForeground : c.foreground;
            QColor bg = c.defaultBackground ? defaultBackground : c.background;
            if (c.reverse)
                std::swap(fg, bg);
            const QRectF box(x * cell.width(), y * cell.height(),
                             cell.width() * std::max(1, c.width), cell.height());
            if (bg != defaultBackground)
                painter.fillRect(box, bg);
            if (!c.text.isEmpty() && c.text != QLatin1String(" ")) {
                painter.setFont(c.bold ? bold : (c.italic ? italic : m_font));
                painter.setPen(fg);
                painter.drawText(QPointF(box.left(), box.top() + metrics.ascent()), c.text);
            }
            if (c.underline || c.strike) {
                painter.setPen(fg);
                const qreal lineY = c.underline ? box.top() + metrics.ascent() + 1
                                                : box.top() + cell.height() / 2;
                painter.drawLine(QPointF(box.left(), lineY), QPointF(box.right(), lineY));
            }
            if (c.width > 1)
                ++x;
        }
    }
    if (offset == 0 && surface.cursorVisible()) {
        const QRectF cursor(surface.cursorColumn() * cell.width(),
                            surface.cursorRow() * cell.height(), cell.width(), cell.height());
        if (hasFocus())
            painter.fillRect(
                cursor, QColor(cursorColour.red(), cursorColour.green(), cursorColour.blue(), 160));
        else {
            painter.setPen(cursorColour);
            painter.drawRect(cursor.adjusted(0, 0, -1, -1));
        }
    }
}

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    if (!m_session)
        return;
    m_scrollOffset = 0;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->matches(QKeySequence::Paste)
        || (event->key() == Qt::Key_V && mods == (Qt::ControlModifier | Qt::ShiftModifier))) {
        m_session->pasteFromUser(QApplication::clipboard()->text());
        return;
    }
    if (const auto key = mapKey(event->key())) {
        m_session->sendKeyFromUser(
            *key, mods & ~Qt::KeypadModifier,
            *key == TerminalSurface::Key::Function ? event->key() - Qt::Key_F1 + 1 : 0);
        return;
    }
    QString text = event->text();
    if ((mods & Qt::ControlModifier) && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        text = QString(QChar(u'a' + (event->key() - Qt::Key_A)));
    if (!text.isEmpty())
        m_session->sendTextFromUser(text, mods & (Qt::ControlModifier | Qt::AltModifier));
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_session && !event->commitString().isEmpty())
        m_session->sendTextFromUser(event->commitString(), Qt::NoModifier);
    event->accept();
}

void TerminalView::wheelEvent(QWheelEvent *event)
{
    if (!m_session)
        return;
    const int lines = event->angleDelta().y() / 40;
    m_scrollOffset = std::clamp(m_scrollOffset + lines, 0, m_session->surface().scrollbackLines());
    update();
}

bool TerminalView::focusNextPrevChild(bool)
{
    return false; // Tab belongs to the terminal
}
