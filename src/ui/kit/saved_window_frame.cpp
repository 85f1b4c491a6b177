#include "ui/kit/saved_window_frame.h"

#include "app/reset/relaunch.h"
#include "foundation/user_defaults.h"
#include "ui/kit/window_placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <utility>

namespace {

// What a window manager usually draws around a window: a title bar and borders.
constexpr QMargins usualDecoration {1, 30, 1, 1};

// The screen most of `frame` lies on; the first screen where it lies on none.
QScreen *screenHolding(const QRect &frame)
{
    QScreen *best = QGuiApplication::primaryScreen();
    qint64 most = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > most) {
            most = area;
            best = screen;
        }
    }
    return best;
}

} // namespace

SavedWindowFrame::SavedWindowFrame(QWidget *window, UserDefaults &defaults, QString key)
    : QObject(window)
    , m_window(window)
    , m_defaults(defaults)
    , m_key(std::move(key))
{
    restore();
    window->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { save(true); });
}

void SavedWindowFrame::restore()
{
    const QRect saved = m_defaults.value(m_key + QStringLiteral(".frame")).toRect();
    if (saved.isValid()) {
        if (QScreen *screen = screenHolding(saved))
            m_window->setGeometry(WindowPlacement::fitted(saved, m_window->minimumSize(),
                                                          screen->availableGeometry(), true,
                                                          usualDecoration));
    }
    m_maximizeOnShow = m_defaults.boolValue(m_key + QStringLiteral(".maximized"));
}

void SavedWindowFrame::save(bool withFrame)
{
    // A relaunch after a factory reset starts from a fresh install: nothing is written back.
    if (!m_window || !m_window->testAttribute(Qt::WA_WState_Created) || relaunchInProgress())
        return;
    const Qt::WindowStates state = m_window->windowState();
    m_defaults.setValue(m_key + QStringLiteral(".maximized"), bool(state & Qt::WindowMaximized));
    // The frame it had last as a plain window: a maximised window keeps the one it goes back to.
    if (withFrame && !(state & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        m_defaults.setValue(m_key + QStringLiteral(".frame"), m_window->geometry());
}

bool SavedWindowFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // Maximised once it is up as a plain window, so that it has a frame to go back to.
        if (std::exchange(m_maximizeOnShow, false))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_window && m_window->isVisible())
                        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
                },
                Qt::QueuedConnection);
        break;
    case QEvent::Hide:
        save(true);
        break;
    case QEvent::WindowStateChange:
        // Its size may not have followed the new state yet.
        save(false);
        break;
    default:
        break;
    }
    return false;
}
