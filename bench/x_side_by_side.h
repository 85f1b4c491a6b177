#pragma once

// xterm and builds of the program side by side on one X display, for the benches that measure a
// pane beside xterm: the display (an Xvfb of the bench's own with openbox, or one it is given),
// XTest's fake input, the screen's pixels, the windows of a process, and the targets, each in a
// process group of its own with a home whose login bash runs what the bench asks. The program is
// started as scripts/run starts it (the stand-in beside it, a private session bus with a keyring
// of its own) and its console opened with Ctrl+Shift+T. Also their main, which runs the one case.

#include "test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SideBySide {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline int envInt(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

inline void pause(milliseconds duration)
{
    QThread::msleep(static_cast<unsigned long>(duration.count()));
}

// --- The X server: images, windows and XTest's fake input ---

// XTest's FakeInput, sent as its request is laid out (the extension's own library is not one
// the project installs).
struct FakeInputRequest
{
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint8_t type;
    uint8_t detail;
    uint8_t pad0[2];
    uint32_t time;
    xcb_window_t root;
    uint8_t pad1[8];
    int16_t rootX;
    int16_t rootY;
    uint8_t pad2[7];
    uint8_t deviceId;
};
static_assert(sizeof(FakeInputRequest) == 36);

inline xcb_extension_t xtestExtension = {"XTEST", 0};

struct Region
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

class Display
{
public:
    explicit Display(const QByteArray &name)
    {
        m_connection = xcb_connect(name.constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const QByteArray xtest = "XTEST";
        std::unique_ptr<xcb_query_extension_reply_t, decltype(&free)> extension(
            xcb_query_extension_reply(m_connection,
                                      xcb_query_extension(m_connection,
                                                          static_cast<uint16_t>(xtest.size()),
                                                          xtest.constData()),
                                      nullptr),
            &free);
        m_hasXTest = extension && extension->present;
        readKeyboard();
    }
    ~Display()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    bool usable() const { return m_screen && m_hasXTest; }
    xcb_window_t root() const { return m_screen->root; }
    Region whole() const { return {0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels}; }

    // The region's pixels as the screen shows them.
    QByteArray image(const Region &region) const
    {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> reply(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root(),
                                              static_cast<int16_t>(region.x),
                                              static_cast<int16_t>(region.y),
                                              static_cast<uint16_t>(region.width),
                                              static_cast<uint16_t>(region.height), ~0u),
                                nullptr),
            &free);
        if (!reply)
            return {};
        return QByteArray(reinterpret_cast<const char *>(xcb_get_image_data(reply.get())),
                          xcb_get_image_data_length(reply.get()));
    }

    // Where two images of `region` differ, as a region of the screen.
    static Region changed(const Region &region, const QByteArray &a, const QByteArray &b)
    {
        if (a.size() != b.size() || region.empty())
            return {};
        const qsizetype stride = a.size() / region.height;
        const int bytesPerPixel = static_cast<int>(stride / region.width);
        int left = region.width;
        int right = -1;
        int top = region.height;
        int bottom = -1;
        for (int y = 0; y < region.height; ++y) {
            const char *rowA = a.constData() + y * stride;
            const char *rowB = b.constData() + y * stride;
            if (std::memcmp(rowA, rowB, static_cast<size_t>(stride)) == 0)
                continue;
            for (int x = 0; x < region.width; ++x) {
                if (std::memcmp(rowA + x * bytesPerPixel, rowB + x * bytesPerPixel,
                                static_cast<size_t>(bytesPerPixel))
                    != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (right < 0)
            return {};
        return {region.x + left, region.y + top, right - left + 1, bottom - top + 1};
    }

    // A key pressed and released, with the modifiers held.
    void type(xcb_keysym_t symbol, const std::vector<xcb_keysym_t> &held = {})
    {
        for (const xcb_keysym_t modifier : held)
            fakeKey(keycode(modifier), true);
        fakeKey(keycode(symbol), true);
        fakeKey(keycode(symbol), false);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            fakeKey(keycode(*it), false);
        xcb_flush(m_connection);
    }
    bool knows(xcb_keysym_t symbol) const { return keycode(symbol) != 0; }

    // The pointer moved to `x`, `y` on the screen, and a button pressed and released there.
    void click(int x, int y, uint8_t button)
    {
        fakeInput(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(x), static_cast<int16_t>(y));
        fakeInput(XCB_BUTTON_PRESS, button, 0, 0);
        fakeInput(XCB_BUTTON_RELEASE, button, 0, 0);
        xcb_flush(m_connection);
    }

    // Where a window is on the screen.
    Region regionOf(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr),
            &free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> at(
            xcb_translate_coordinates_reply(
                m_connection, xcb_translate_coordinates(m_connection, window, root(), 0, 0),
                nullptr),
            &free);
        if (!geometry || !at)
            return {};
        return {at->dst_x, at->dst_y, geometry->width, geometry->height};
    }

    // The top-level windows of a process, oldest first, as the window manager lists them (or
    // the root's children, with none).
    std::vector<xcb_window_t> windowsOf(qint64 pid)
    {
        std::vector<xcb_window_t> out;
        for (const xcb_window_t window : clientWindows()) {
            const std::optional<uint32_t> owner = cardinal(window, atom("_NET_WM_PID"));
            if (owner && *owner == static_cast<uint32_t>(pid) && viewable(window))
                out.push_back(window);
        }
        return out;
    }

    // Raises the window and gives it the focus: through the window manager where one runs.
    void activate(xcb_window_t window)
    {
        if (windowManager()) {
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = atom("_NET_ACTIVE_WINDOW");
            event.data.data32[0] = 2; // from a pager: the window manager obeys at once
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(m_connection, 0, root(),
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT
                               | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char *>(&event));
        } else {
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window,
                                XCB_CURRENT_TIME);
        }
        xcb_flush(m_connection);
    }

    xcb_window_t focused()
    {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> reply(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr),
            &free);
        return reply ? reply->focus : XCB_NONE;
    }

private:
    void readKeyboard()
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        m_minKeycode = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> mapping(
            xcb_get_keyboard_mapping_reply(m_connection,
                                           xcb_get_keyboard_mapping(m_connection,
                                                                    setup->min_keycode,
                                                                    static_cast<uint8_t>(count)),
                                           nullptr),
            &free);
        if (!mapping)
            return;
        m_perKeycode = mapping->keysyms_per_keycode;
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        m_symbols.assign(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
    }
    // The first keycode whose unshifted symbol this is.
    uint8_t keycode(xcb_keysym_t symbol) const
    {
        for (size_t i = 0; m_perKeycode > 0 && i < m_symbols.size(); i += m_perKeycode) {
            if (m_symbols[i] == symbol)
                return static_cast<uint8_t>(m_minKeycode + i / m_perKeycode);
        }
        return 0;
    }
    void fakeKey(uint8_t code, bool press)
    {
        fakeInput(press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, 0, 0);
    }
    void fakeInput(uint8_t type, uint8_t detail, int16_t x, int16_t y)
    {
        FakeInputRequest request {};
        request.type = type;
        request.detail = detail;
        // A motion is to a place on the screen, not by an amount.
        request.root = type == XCB_MOTION_NOTIFY ? root() : XCB_NONE;
        request.rootX = x;
        request.rootY = y;
        static const xcb_protocol_request_t protocol = {1, &xtestExtension, 2, 1};
        iovec parts[4];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        xcb_send_request(m_connection, 0, parts + 2, &protocol);
    }
    xcb_atom_t atom(const char *name)
    {
        auto found = m_atoms.find(name);
        if (found != m_atoms.end())
            return found->second;
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(
                m_connection,
                xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                nullptr),
            &free);
        const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
        m_atoms[name] = value;
        return value;
    }
    std::vector<uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 4096),
                nullptr),
            &free);
        if (!reply || reply->format != 32)
            return {};
        const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }
    std::optional<uint32_t> cardinal(xcb_window_t window, xcb_atom_t property)
    {
        const std::vector<uint32_t> values = cardinals(window, property, XCB_ATOM_CARDINAL);
        if (values.empty())
            return std::nullopt;
        return values.front();
    }
    bool windowManager()
    {
        return !cardinals(root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).empty();
    }
    std::vector<xcb_window_t> clientWindows()
    {
        if (windowManager())
            return cardinals(root(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root()), nullptr),
            &free);
        if (!tree)
            return {};
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        return {children, children + xcb_query_tree_children_length(tree.get())};
    }
    bool viewable(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
            &free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_screen_t *m_screen = nullptr;
    bool m_hasXTest = false;
    int m_minKeycode = 0;
    int m_perKeycode = 0;
    std::vector<xcb_keysym_t> m_symbols;
    std::map<std::string, xcb_atom_t> m_atoms;
};

constexpr xcb_keysym_t keyA = 0x61;
constexpr xcb_keysym_t keyT = 0x74;
constexpr xcb_keysym_t keyBackSpace = 0xff08;
constexpr xcb_keysym_t keyShift = 0xffe1;
constexpr xcb_keysym_t keyControl = 0xffe3;

// Waits until the region's pixels stay the same for `still`, at most `bound`; the last image.
inline std::optional<QByteArray> settled(Display &display, const Region &region, milliseconds still,
                                         milliseconds bound)
{
    const auto end = Clock::now() + bound;
    QByteArray last = display.image(region);
    auto since = Clock::now();
    while (Clock::now() < end) {
        pause(milliseconds(10));
        const QByteArray now = display.image(region);
        if (now != last) {
            last = now;
            since = Clock::now();
        } else if (Clock::now() - since >= still) {
            return last;
        }
    }
    return std::nullopt;
}

// --- The targets ---

// One process group of the bench's own: a target and all it starts, ended together.
class Group
{
public:
    ~Group() { stop(); }
    bool start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.setChildProcessModifier([] { setsid(); });
        m_process.start();
        return m_process.waitForStarted(10'000);
    }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        const auto group = static_cast<pid_t>(m_process.processId());
        ::kill(-group, SIGTERM);
        if (!m_process.waitForFinished(10'000)) {
            ::kill(-group, SIGKILL);
            m_process.waitForFinished(5'000);
        }
        ::kill(-group, SIGKILL);
    }

private:
    QProcess m_process;
};

// A home whose login bash prompts "$ ", then runs `more` (the rest of its profile). Only the
// terminal's own shell runs `more`: the program's readiness probes run `bash -ilc` in the same
// home, and a probe that ran the bench's reader took its rounds' files and truncated them.
inline QString homeFolder(const QString &base, const QString &name, const QByteArray &more = {})
{
    const QString home = base + "/" + name;
    QDir().mkpath(home);
    QFile profile(home + "/.bash_profile");
    if (profile.open(QIODevice::WriteOnly))
        profile.write("PS1='$ '\nunset PROMPT_COMMAND\n"
                      "{ [ -t 0 ] && [ -z \"${BASH_EXECUTION_STRING-}\" ]; } || return 0\n"
                      + more);
    QDir().mkpath(home + "/runtime");
    QFile::setPermissions(home + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return home;
}

inline QProcessEnvironment targetEnvironment(const QString &home, const QByteArray &display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("SHELL", "/bin/bash");
    environment.insert("DISPLAY", QString::fromLatin1(display));
    environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.remove("TallowinClerkPublishableKey");
    environment.remove("WAYLAND_DISPLAY");
    return environment;
}

// The newest window of the process, once it has one past the `known` ones.
inline std::optional<xcb_window_t>
newWindow(Display &display, qint64 pid, const std::vector<xcb_window_t> &known, milliseconds bound)
{
    const auto end = Clock::now() + bound;
    while (Clock::now() < end) {
        for (const xcb_window_t window : display.windowsOf(pid)) {
            if (std::find(known.begin(), known.end(), window) == known.end())
                return window;
        }
        pause(milliseconds(100));
    }
    return std::nullopt;
}

// The process named `tallowin` in the group led by `leader`.
inline qint64 programPid(qint64 leader)
{
    const QDir proc("/proc");
    for (const QString &entry : proc.entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QByteArray command = line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1);
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // Fields after the command: state, parent, group, session.
        if (fields.size() > 3 && fields[2].toLongLong() == leader && command == "tallowin")
            return pid;
    }
    return 0;
}

// The display and the targets started on it.
class Targets
{
public:
    struct Started
    {
        QString name;
        std::unique_ptr<Group> group;
        qint64 pid = 0;
        xcb_window_t window = XCB_NONE;
    };

    ~Targets()
    {
        if (m_openbox)
            m_openbox->stop();
        if (m_server)
            m_server->stop();
    }

    // What went wrong last, when a call returned none.
    const std::string &error() const { return m_error; }
    Display &display() { return *m_display; }
    const QByteArray &displayName() const { return m_displayName; }

    // The builds named in `variable` ("name=path;name=path", the path of a `tallowin` with its
    // stand-in beside it), or this build's.
    static std::vector<std::pair<QString, QString>> programs(const char *variable,
                                                             const QString &own)
    {
        std::vector<std::pair<QString, QString>> out;
        for (const QString &entry : qEnvironmentVariable(variable).split(';', Qt::SkipEmptyParts)) {
            const qsizetype equals = entry.indexOf('=');
            if (equals > 0)
                out.emplace_back(entry.left(equals), entry.mid(equals + 1));
        }
        if (out.empty())
            out.emplace_back("pane", own);
        return out;
    }

    // The display named in `variable` (with its window manager), else an Xvfb of the bench's own
    // with openbox on it when it is installed; false when there is none with XTest and every key
    // in `keys`.
    bool open(const char *variable, const std::vector<xcb_keysym_t> &keys)
    {
        m_displayName = qgetenv(variable);
        if (m_displayName.isEmpty()) {
            // The first display number free on this computer.
            int number = 90;
            while (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))
                   || QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                ++number;
            m_displayName = ":" + QByteArray::number(number);
            m_server = std::make_unique<Group>();
            if (!m_server->start("Xvfb",
                                 {QString::fromLatin1(m_displayName), "-screen", "0", "1440x900x24",
                                  "-nolisten", "tcp"},
                                 QProcessEnvironment::systemEnvironment()))
                return failed("Xvfb did not start");
            const auto end = Clock::now() + milliseconds(15'000);
            while (Clock::now() < end
                   && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                pause(milliseconds(50));
        }
        m_display = std::make_unique<Display>(m_displayName);
        if (!m_display->usable())
            return failed("no X display with XTest");
        if (m_server && !QStandardPaths::findExecutable("openbox").isEmpty()) {
            m_openbox = std::make_unique<Group>();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("DISPLAY", QString::fromLatin1(m_displayName));
            m_openbox->start("openbox", {}, environment);
            pause(milliseconds(1'000));
        }
        for (const xcb_keysym_t key : keys) {
            if (!m_display->knows(key))
                return failed("the display's keyboard lacks a key the bench types");
        }
        return true;
    }

    // xterm as a login shell in `home`, with `arguments` besides; none when it is not installed
    // (no error) or did not start.
    std::unique_ptr<Started> startXterm(const QString &name, const QString &home,
                                        const QStringList &arguments)
    {
        m_error.clear();
        if (QStandardPaths::findExecutable("xterm").isEmpty())
            return nullptr;
        auto target = std::make_unique<Started>();
        target->name = name;
        target->group = std::make_unique<Group>();
        if (!target->group->start("xterm", QStringList {"-ls"} + arguments,
                                  targetEnvironment(home, m_displayName))) {
            failed("xterm did not start");
            return nullptr;
        }
        target->pid = target->group->pid();
        const std::optional<xcb_window_t> window
            = newWindow(*m_display, target->pid, {}, milliseconds(15'000));
        if (!window) {
            failed("xterm showed no window");
            return nullptr;
        }
        target->window = *window;
        return target;
    }

    // The program at `program` with its home in `home`, and the console it opens with
    // Ctrl+Shift+T, whose shell pane runs a login bash there.
    std::unique_ptr<Started> startProgram(const QString &name, const QString &program,
                                          const QString &home)
    {
        const QString cloud = QFileInfo(program).dir().filePath("tallowin-local-cloud");
        if (!QFileInfo(program).isExecutable() || !QFileInfo(cloud).isExecutable()) {
            failed("no program or stand-in at " + program.toStdString());
            return nullptr;
        }
        auto target = std::make_unique<Started>();
        target->name = name;
        target->group = std::make_unique<Group>();
        QProcessEnvironment environment = targetEnvironment(home, m_displayName);
        environment.insert("KEYSTROKE_PROGRAM", program);
        environment.insert("KEYSTROKE_CLOUD", cloud);
        const QString script = QStringLiteral(R"(
set -eu
printf keystroke | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$KEYSTROKE_CLOUD" >"$HOME/cloud.url" &
for _ in $(seq 100); do
  url=$(head -n 1 "$HOME/cloud.url")
  [ -n "$url" ] && break
  sleep 0.1
done
TallowinAPIBaseURL=$url exec "$KEYSTROKE_PROGRAM"
)");
        if (!target->group->start("dbus-run-session", {"--", "bash", "-c", script}, environment)) {
            failed("the program did not start");
            return nullptr;
        }
        // The program's own pid is the last exec of the script, inside the bus session: its
        // windows are found by the processes of its group.
        std::optional<xcb_window_t> main;
        qint64 pid = 0;
        const auto end = Clock::now() + milliseconds(60'000);
        while (!main && Clock::now() < end) {
            pid = programPid(target->group->pid());
            if (pid > 0) {
                const std::vector<xcb_window_t> windows = m_display->windowsOf(pid);
                if (!windows.empty())
                    main = windows.front();
            }
            pause(milliseconds(200));
        }
        if (!main) {
            failed("the program " + name.toStdString() + " showed no window");
            return nullptr;
        }
        m_display->activate(*main);
        settled(*m_display, m_display->whole(), milliseconds(1'000), milliseconds(30'000));
        const std::vector<xcb_window_t> known = m_display->windowsOf(pid);
        m_display->type(keyT, {keyControl, keyShift});
        const std::optional<xcb_window_t> console
            = newWindow(*m_display, pid, known, milliseconds(20'000));
        if (!console) {
            failed("Ctrl+Shift+T opened no console");
            return nullptr;
        }
        target->pid = pid;
        target->window = *console;
        return target;
    }

private:
    bool failed(std::string why)
    {
        m_error = std::move(why);
        return false;
    }

    std::string m_error;
    QByteArray m_displayName;
    std::unique_ptr<Group> m_server;
    std::unique_ptr<Group> m_openbox;
    std::unique_ptr<Display> m_display;
};

// The target started as xterm among a bench's `targets` (each holding what was `started`), or
// none; the last, were there two.
template<typename Target>
const Target *xtermAmong(const std::vector<std::unique_ptr<Target>> &targets)
{
    const Target *xterm = nullptr;
    for (const auto &target : targets) {
        if (target->started->name == "xterm")
            xterm = target.get();
    }
    return xterm;
}

// --- The bench's main ---

// A bench's main: `Run` (made with the benchmark's state, run() the whole of it) as the one
// benchmark `name`, run once, its time what the run sets (in seconds).
template<typename Run> int benchMain(const char *name, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark(name,
                                 [](benchmark::State &state) {
                                     Run run(state);
                                     run.run();
                                 })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace SideBySide
