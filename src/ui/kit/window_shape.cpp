/*
 * Picks one of two ways to round a window's corners and marks windows for the window manager to
 * leave out of its lists, speaking xcb on the connection Qt already holds. roundCorners asks
 * translucentWindowsShow first, then either sets a translucent background or attaches a
 * RoundedMask that follows the window's resizes. keepOffTaskBar edits the window's state property
 * before it is mapped and messages the root window afterwards. Nothing is cached between calls, so
 * a compositing manager that starts or stops later changes the answer only for later calls.
 */
#include "window_shape.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Keeps its window's shape mask the rounded rectangle of its current size.
class RoundedMask final : public QObject
{
public:
    // The window is the parent, so the mask object is deleted with it and m_window needs no null
    // check. The first apply() is made here because a window that already has its size may get no
    // resize event.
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
        // The event is only observed; returning true would keep the resize from the window itself.
        return false;
    }

private:
    void apply()
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(m_window->rect()), m_radius, m_radius);
        // A mask works in whole pixels, so the curve is flattened to a polygon and rounded to
        // integer points; its edge is not antialiased.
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
    // A dot counts as the screen separator only after the last colon, since a host name may hold
    // dots too. ":0.1" gives screen "1"; ":0" has no dot (-1 against 0) and gives "0";
    // "host.lan:0" has its dot at 4 and its colon at 8, so it gives "0" as well.
    const qsizetype dot = display.lastIndexOf('.');
    const qsizetype colon = display.lastIndexOf(':');
    const QByteArray screen = dot > colon ? display.mid(dot + 1) : QByteArray("0");
    const QByteArray name = "_NET_WM_CM_S" + screen;
    // The 1 means "only if it exists": the query creates no atom, and an atom nobody has interned
    // already shows that the selection has no owner.
    const xcb_intern_atom_cookie_t atomCookie
        = xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData());
    // xcb hands over replies allocated with malloc, so they are released with free, not delete.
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

namespace {

// Unlike the query in translucentWindowsShow, this creates the atom when it is missing (the 0), so
// XCB_ATOM_NONE comes back only when the request fails.
xcb_atom_t internedAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

void keepOffTaskBar(QWidget *window)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("xcb")))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const xcb_atom_t state = internedAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skips[] = {internedAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                internedAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || skips[0] == XCB_ATOM_NONE || skips[1] == XCB_ATOM_NONE)
        return;
    // winId() creates the native window if there is none yet, so it comes before the
    // windowHandle() test and gives the property a window to sit on.
    const auto id = xcb_window_t(window->winId());
    if (!window->windowHandle() || !window->windowHandle()->isVisible()) {
        // Not mapped yet: the window manager reads the state as it maps the window, and Qt keeps
        // the states it finds there when it adds its own.
        const xcb_get_property_cookie_t cookie
            = xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 64);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection, cookie, nullptr), &std::free);
        const auto *held = reply && reply->format == 32
            ? static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()))
            : nullptr;
        // The length is in bytes and each atom takes 4, so 8 bytes are 2 atoms. Without a usable
        // reply the count is 0, the search range is empty and both atoms are appended.
        const int count = held ? xcb_get_property_value_length(reply.get()) / 4 : 0;
        // Appending only what is missing keeps the states already held and makes a repeated call
        // harmless.
        for (const xcb_atom_t skip : skips)
            if (std::find(held, held + count, skip) == held + count)
                xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32,
                                    1, &skip);
    } else {
        // Mapped: the window manager is asked with a client message, as EWMH has it.
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = 1; // add
        message.data.data32[1] = skips[0];
        message.data.data32[2] = skips[1];
        message.data.data32[3] = 1; // from an application
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // The event goes to the root window with the substructure masks because that is where a
        // window manager listens for such requests.
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    }
    // xcb buffers requests; without the flush they could wait until something else is sent.
    xcb_flush(connection);
}

void roundCorners(QWidget *window, int radius)
{
    if (translucentWindowsShow()) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    // Not a leak: the window owns it as its child.
    new RoundedMask(window, radius);
}

} // namespace WindowShape
