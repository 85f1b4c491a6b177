#include "window_shape.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// Keeps its window's shape mask the rounded rectangle of its current size.
class RoundedMask final : public QObject
{
public:
    RoundedMask(QWidget *window, int radius)
        : QObject(window)
        , m_window(window)
        , m_radius(radius)
    {
        window->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            apply();
        return false;
    }

private:
    void apply()
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(m_window->rect()), m_radius, m_radius);
        m_window->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    QWidget *m_window;
    int m_radius;
};

} // namespace

namespace WindowShape {

bool translucentWindowsShow()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    if (!platform.startsWith(QLatin1String("xcb")))
        return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // A compositing manager owns the selection "_NET_WM_CM_S" + the screen number.
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    const qsizetype colon = display.lastIndexOf(':');
    const QByteArray screen = dot > colon ? display.mid(dot + 1) : QByteArray("0");
    const QByteArray name = "_NET_WM_CM_S" + screen;
    const xcb_intern_atom_cookie_t atomCookie
        = xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const xcb_get_selection_owner_cookie_t ownerCookie
        = xcb_get_selection_owner(connection, atom->atom);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, ownerCookie, nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void roundCorners(QWidget *window, int radius)
{
    if (translucentWindowsShow()) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    new RoundedMask(window, radius);
}

} // namespace WindowShape
