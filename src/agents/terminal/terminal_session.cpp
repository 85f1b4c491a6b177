/*
 * Connects a child process to a terminal surface: output is fed to the surface and then announced,
 * and what the surface writes goes back to the process. The write callback is steered by two
 * pieces of state, `m_answering` while output is parsed and `m_fromPerson` while a person's input
 * is sent. Resizes reach both sides, and the number of live views decides whether reading may be
 * paced.
 */
#include "agents/terminal/terminal_session.h"

#include "agents/terminal/fixed_pitch_font.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <cmath>

TerminalSession::TerminalSession(QSize grid, DescriptorWatch &watch, QObject *parent)
    : QObject(parent)
    , m_process(watch)
    , m_surface(grid.height(), grid.width())
{
    m_surface.setWriteCallback([this](const QByteArray &bytes) {
        // Set only while `fromPerson` runs, so other writes are not reported as human input.
        if (m_fromPerson)
            m_fromPerson->append(bytes);
        // What the surface writes while it parses the output answers the program.
        if (m_answering)
            m_process.writeReply(bytes);
        else
            m_process.write(bytes);
    });
    // Reading is paced only while no view is attached and `m_mayPace` agrees.
    m_process.setReadPacing([this] { return viewCount() == 0 && m_mayPace(); });
    connect(&m_process, &PtyProcess::dataReceived, this, [this](const QByteArray &chunk) {
        m_answering = true;
        // Fed before the signal, so listeners to `outputReceived` find the chunk already on the
        // surface.
        m_surface.feed(chunk);
        m_answering = false;
        Q_EMIT outputReceived(chunk);
    });
    connect(&m_process, &PtyProcess::finished, this, &TerminalSession::processEnded);
    connect(&m_process, &PtyProcess::inputLost, this, &TerminalSession::inputLost);
    connect(&m_surface, &TerminalSurface::titleChanged, this, &TerminalSession::titleChanged);
    connect(&m_surface, &TerminalSurface::damaged, this, &TerminalSession::screenChanged);
}

TerminalSession::~TerminalSession() = default;

QFont TerminalSession::terminalFont()
{
    QFont font = fixedPitchFont();
    font.setPointSize(11);
    return font;
}

QSizeF TerminalSession::cellSize(const QFont &font)
{
    // The minimum of 1 keeps `gridFor` from dividing by zero.
    const QFontMetricsF metrics(font);
    return QSizeF(std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M'))),
                  std::max<qreal>(1, std::ceil(metrics.lineSpacing())));
}

QSize TerminalSession::gridFor(QSize pixels, const QFont &font)
{
    const QSizeF cell = cellSize(font);
    // Cells that fit only in part are cut off: 800 x 600 pixels with cells of 8.8 x 18 give 90
    // columns and 33 rows.
    return QSize(std::max(2, static_cast<int>(pixels.width() / cell.width())),
                 std::max(1, static_cast<int>(pixels.height() / cell.height())));
}

bool TerminalSession::start(const PtyLaunch &launch, QString *error)
{
    if (m_process.isRunning())
        return true;
    // A session runs one child in its life. A failed start leaves `m_started` false, so it can be
    // tried again.
    if (m_started) {
        if (error)
            *error = QStringLiteral("the child already ran");
        return false;
    }
    PtyLaunch sized = launch;
    // The launch's own size is replaced, so the child starts with the grid the surface has.
    sized.columns = m_surface.columns();
    sized.rows = m_surface.rows();
    m_started = m_process.start(sized, error);
    return m_started;
}

void TerminalSession::requestResize(QSize grid)
{
    if (grid.width() < 1 || grid.height() < 1)
        return;
    if (!m_mayResize()) {
        // Only the latest refused size is kept; a later request overwrites it.
        m_pendingResize = grid;
        return;
    }
    m_pendingResize.reset();
    if (grid == QSize(m_surface.columns(), m_surface.rows()))
        return;
    // The surface changes first, so that what the child redraws for the new size meets a grid of
    // that size.
    m_surface.resize(grid.height(), grid.width());
    m_process.setWindowSize(grid.width(), grid.height());
}

void TerminalSession::applyPendingResize()
{
    // Emptied before the call, because `requestResize` stores the size again if resizing is still
    // refused.
    if (const auto grid = std::exchange(m_pendingResize, std::nullopt))
        requestResize(*grid);
}

void TerminalSession::fromPerson(const std::function<void()> &send)
{
    QByteArray written;
    // The bytes are collected only while `send` runs, and the pointer is cleared before the local
    // buffer goes away. Calls must not nest, since an inner one would end the outer one's
    // collecting.
    m_fromPerson = &written;
    send();
    m_fromPerson = nullptr;
    Q_EMIT humanInput(written);
}

void TerminalSession::sendKeyFromUser(TerminalSurface::Key key, Qt::KeyboardModifiers modifiers,
                                      int functionNumber)
{
    fromPerson([&] { m_surface.sendKey(key, modifiers, functionNumber); });
}

void TerminalSession::sendTextFromUser(const QString &text, Qt::KeyboardModifiers modifiers)
{
    fromPerson([&] { m_surface.sendText(text, modifiers); });
}

void TerminalSession::pasteFromUser(const QString &text)
{
    fromPerson([&] { m_surface.paste(text); });
}

void TerminalSession::sendMouseFromUser(const TerminalMouseEvent &event)
{
    if (!m_surface.mouseMode().reporting())
        return;
    // Movement with no button held is sent but not announced as human input; a drag, a click or
    // another kind of event is.
    if (event.kind != TerminalMouseEvent::Kind::Move
        || event.button != TerminalMouseEvent::Button::None)
        fromPerson([&] { m_surface.sendMouse(event); });
    else
        m_surface.sendMouse(event);
}

void TerminalSession::addView(QObject *view)
{
    if (!view || m_views.contains(view))
        return;
    m_views.append(view);
    connect(view, &QObject::destroyed, this, [this, view] { removeView(view); });
    Q_EMIT viewsChanged();
}

void TerminalSession::removeView(QObject *view)
{
    const auto before = m_views.size();
    // Qt clears a `QPointer` before it emits `destroyed`, so a dying view is found by the null
    // test, and one detached by its owner by the comparison.
    m_views.removeIf([view](const QPointer<QObject> &v) { return v.isNull() || v == view; });
    if (m_views.size() != before)
        Q_EMIT viewsChanged();
}

int TerminalSession::viewCount() const
{
    // Null entries are skipped because a destroyed view stays in the list until `removeView` runs.
    return static_cast<int>(std::count_if(m_views.begin(), m_views.end(),
                                          [](const QPointer<QObject> &v) { return !v.isNull(); }));
}
