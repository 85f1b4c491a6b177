// A system tray for tests on a display of their own: it takes the screen's tray selection,
// announces itself on the root window as a tray manager does, and docks every icon that asks,
// each mapped in a row of its own window. It prints "ready" once it owns the selection and runs
// until it is stopped.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int iconSize = 24;

// xcb hands out replies allocated with malloc, so a unique_ptr holding one has to release it with
// free, not delete.
struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};

xcb_atom_t atom(xcb_connection_t *connection, const std::string &name)
{
    // The 0 asks the server to create the atom if no client has named it yet. Waiting for the
    // reply makes each call a round trip; a failed one yields XCB_ATOM_NONE.
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void sendClientMessage(xcb_connection_t *connection, xcb_window_t to, xcb_atom_t type,
                       uint32_t mask, const uint32_t (&data)[5])
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = to;
    event.type = type;
    // Taking the array by reference to exactly five words keeps sizeof at 20 bytes, the full
    // payload of a format 32 message; a plain pointer parameter would give the pointer's size.
    std::memcpy(event.data.data32, data, sizeof data);
    xcb_send_event(connection, 0, to, mask, reinterpret_cast<const char *>(&event));
}

} // namespace

int main()
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect never returns null, so a failed connection shows only through this check.
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "tray host: no display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // A display such as ":0.1" gives screen number 1, so the iterator moves one step from the
    // first screen.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t *screen = screens.data;

    const xcb_atom_t selection
        = atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    const xcb_atom_t opcode = atom(connection, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t manager = atom(connection, "MANAGER");
    const xcb_atom_t xembed = atom(connection, "_XEMBED");
    const xcb_atom_t orientation = atom(connection, "_NET_SYSTEM_TRAY_ORIENTATION");
    const xcb_atom_t visual = atom(connection, "_NET_SYSTEM_TRAY_VISUAL");

    // The tray's own window, along the top right of the screen.
    const xcb_window_t tray = xcb_generate_id(connection);
    // The values must follow the order of the mask bits: back pixel first, then event mask.
    const uint32_t values[] {screen->white_pixel,
                             XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    // Room for eight icons: 8 * 24 = 192 pixels, so on a screen 1440 wide the window starts at x =
    // 1248.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, tray, screen->root,
                      int16_t(screen->width_in_pixels - 8 * iconSize), 0, 8 * iconSize, iconSize, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const uint32_t horizontal = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, tray, orientation, XCB_ATOM_CARDINAL, 32,
                        1, &horizontal);
    const uint32_t rootVisual = screen->root_visual;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, tray, visual, XCB_ATOM_VISUALID, 32, 1,
                        &rootVisual);
    xcb_map_window(connection, tray);
    // Ownership is requested before the MANAGER message, because clients that hear the message
    // look up the selection's owner to find the tray.
    xcb_set_selection_owner(connection, tray, selection, XCB_CURRENT_TIME);
    sendClientMessage(connection, screen->root, manager, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                      {XCB_CURRENT_TIME, selection, tray, 0, 0});
    xcb_flush(connection);
    std::printf("ready\n");
    // Standard output to a pipe is buffered in full, so without this a waiting parent would not
    // see the word while the loop runs.
    std::fflush(stdout);

    // Counts icons ever docked and never goes down; the third one lands at x = 2 * 24 = 48.
    int docked = 0;
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        // The top bit marks an event sent by another client, as dock requests are: 161 & 0x7f =
        // 33, a client message.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            // SYSTEM_TRAY_REQUEST_DOCK: the icon's window is the third word.
            if (message->type == opcode && message->data.data32[1] == 0) {
                const xcb_window_t icon = message->data.data32[2];
                xcb_reparent_window(connection, icon, tray, int16_t(docked * iconSize), 0);
                const uint32_t size[] {iconSize, iconSize};
                xcb_configure_window(connection, icon,
                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
                xcb_map_window(connection, icon);
                // XEMBED_EMBEDDED_NOTIFY, protocol version 0.
                sendClientMessage(connection, icon, xembed, XCB_EVENT_MASK_NO_EVENT,
                                  {XCB_CURRENT_TIME, 0, 0, tray, 0});
                // Requests sit in xcb's buffer, and waiting for the next event does not send them.
                xcb_flush(connection);
                ++docked;
            }
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
