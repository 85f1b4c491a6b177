// Keystroke to pixels: a key pressed through XTest into the focused window, then the pixels of
// the cells it changes read back from the X server until they change, in xterm and in a console
// pane of the program, side by side on one display. Each target runs bash as a login shell with
// the prompt "$ " in a home of its own; the keys alternate "a" and BackSpace, a person's pace
// apart (every press after a quiet spell). The program is started as scripts/run starts it (the
// stand-in beside it, a private session bus with a keyring of its own) and its console opened with
// Ctrl+Shift+T; TALLOWIN_KEYSTROKE_PROGRAMS names the builds to time ("name=path;name=path", the
// path of a `tallowin`, its stand-in beside it; default: this build's), so a build before a change
// and one after it run in the same rounds. TALLOWIN_KEYSTROKE_ROUNDS rounds (default 8) of
// TALLOWIN_KEYSTROKE_PRESSES presses (default 10) on each target, the targets' order turning every
// round. The table gives each target's presses, p50, p95, least and most in ms, the range of the
// rounds' own p50s and the misses (no change within a second), and each program's p50 against
// xterm's. The target: a pane's p50 at most 2x xterm's, its p95 under 4 ms. Without xterm
// (scripts/setup does not install it; `apt-get install xterm`) the panes are timed alone, and
// the bench says that the comparison was not made and the target not judged.
// The display: TALLOWIN_KEYSTROKE_DISPLAY (":18", with its window manager), else an Xvfb of the
// bench's own, with openbox on it when it is installed. Run it pinned (`taskset -c 8-11`; the
// display, the targets and their shells inherit it).

#include "counted_figures.h"
#include "test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

int envInt(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

void pause(milliseconds duration)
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

xcb_extension_t xtestExtension = {"XTEST", 0};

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
        FakeInputRequest request {};
        request.type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        request.detail = code;
        request.root = XCB_NONE;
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
std::optional<QByteArray> settled(Display &display, const Region &region, milliseconds still,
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

// A home whose login bash prompts "$ ".
QString homeFolder(const QString &base, const QString &name)
{
    const QString home = base + "/" + name;
    QDir().mkpath(home);
    QFile profile(home + "/.bash_profile");
    if (profile.open(QIODevice::WriteOnly))
        profile.write("PS1='$ '\nunset PROMPT_COMMAND\n");
    QDir().mkpath(home + "/runtime");
    QFile::setPermissions(home + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return home;
}

QProcessEnvironment targetEnvironment(const QString &home, const QByteArray &display)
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

struct Target
{
    QString name;
    std::unique_ptr<Group> group;
    xcb_window_t window = XCB_NONE;
    Region region;
    // The key the next press types: "a", then BackSpace to take it back.
    bool typeA = true;
    std::vector<double> latencies; // ms
    std::vector<double> roundMedians;
    int misses = 0;
};

// A target's latencies, with what an empty list of them means.
SampleFigures::Sample pressesOf(const std::vector<double> &latencies, const QString &target)
{
    return {latencies, "no press of " + target.toStdString() + " showed"};
}

// The newest window of the process, once it has one past the `known` ones.
std::optional<xcb_window_t> newWindow(Display &display, qint64 pid,
                                      const std::vector<xcb_window_t> &known, milliseconds bound)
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

// Finds the cells a press changes: the screen before and after an "a" (BackSpace takes it
// back).
bool calibrate(Display &display, Target &target)
{
    display.activate(target.window);
    const std::optional<QByteArray> before
        = settled(display, display.whole(), milliseconds(500), milliseconds(15'000));
    if (!before)
        return false;
    display.type(keyA);
    const std::optional<QByteArray> after
        = settled(display, display.whole(), milliseconds(300), milliseconds(5'000));
    if (!after)
        return false;
    target.region = Display::changed(display.whole(), *before, *after);
    display.type(keyBackSpace);
    settled(display, display.whole(), milliseconds(300), milliseconds(5'000));
    // A key's cells, not a redrawn window.
    return !target.region.empty() && target.region.width * target.region.height < 200 * 200;
}

// One press at a person's pace: the time from the key to the first change of its cells.
void press(Display &display, Target &target, std::mt19937 &random)
{
    const std::optional<QByteArray> before
        = settled(display, target.region, milliseconds(40), milliseconds(3'000));
    if (!before) {
        ++target.misses;
        return;
    }
    const auto start = Clock::now();
    display.type(target.typeA ? keyA : keyBackSpace);
    target.typeA = !target.typeA;
    const auto end = start + milliseconds(1'000);
    while (Clock::now() < end) {
        if (display.image(target.region) != *before) {
            target.latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            // The next press comes after a person's gap.
            pause(milliseconds(std::uniform_int_distribution<int>(80, 140)(random)));
            return;
        }
    }
    ++target.misses;
}

// --- The run ---

class KeystrokeRun
{
public:
    explicit KeystrokeRun(benchmark::State &state)
        : m_state(state)
    { }
    ~KeystrokeRun()
    {
        m_targets.clear();
        if (m_openbox)
            m_openbox->stop();
        if (m_server)
            m_server->stop();
    }

    void run()
    {
        if (!openDisplay())
            return;
        const QString base = m_folder.path();
        if (!QStandardPaths::findExecutable("xterm").isEmpty()) {
            auto target = std::make_unique<Target>();
            target->name = "xterm";
            target->group = std::make_unique<Group>();
            const QString home = homeFolder(base, "xterm");
            if (!target->group->start("xterm", {"-ls", "-T", "keystroke-xterm"},
                                      targetEnvironment(home, m_displayName))) {
                m_state.SkipWithError("xterm did not start");
                return;
            }
            const std::optional<xcb_window_t> window
                = newWindow(*m_display, target->group->pid(), {}, milliseconds(15'000));
            if (!window) {
                m_state.SkipWithError("xterm showed no window");
                return;
            }
            target->window = *window;
            m_targets.push_back(std::move(target));
        } else {
            std::printf("xterm is not installed: the panes are timed alone, and the comparison "
                        "with xterm is not made (apt-get install xterm for it)\n");
        }
        for (const auto &[name, program] : programs()) {
            if (!startProgram(name, program, base))
                return;
        }
        for (const auto &target : m_targets) {
            if (!calibrate(*m_display, *target)) {
                m_state.SkipWithError(
                    ("no cell of " + target->name.toStdString() + " changed with a key").c_str());
                return;
            }
        }
        const int rounds = envInt("TALLOWIN_KEYSTROKE_ROUNDS", 8);
        const int presses = envInt("TALLOWIN_KEYSTROKE_PRESSES", 10);
        std::mt19937 random(20261231);
        for (auto _ : m_state) {
            const auto began = Clock::now();
            for (int round = 0; round < rounds; ++round) {
                for (size_t i = 0; i < m_targets.size(); ++i) {
                    Target &target
                        = *m_targets[(i + static_cast<size_t>(round)) % m_targets.size()];
                    m_display->activate(target.window);
                    settled(*m_display, m_display->whole(), milliseconds(300), milliseconds(5'000));
                    const size_t before = target.latencies.size();
                    // An even count leaves the line as it was.
                    for (int n = 0; n < presses + presses % 2; ++n)
                        press(*m_display, target, random);
                    // A round whose presses all missed has no median, and shows in the misses.
                    const SampleFigures::Figure round
                        = pressesOf(std::vector<double>(target.latencies.begin()
                                                            + static_cast<std::ptrdiff_t>(before),
                                                        target.latencies.end()),
                                    target.name)
                              .interpolated(0.5);
                    if (round.taken())
                        target.roundMedians.push_back(round.value);
                }
            }
            m_state.SetIterationTime(std::chrono::duration<double>(Clock::now() - began).count());
        }
        report();
    }

private:
    std::vector<std::pair<QString, QString>> programs() const
    {
        std::vector<std::pair<QString, QString>> out;
        const QString named = qEnvironmentVariable("TALLOWIN_KEYSTROKE_PROGRAMS");
        for (const QString &entry : named.split(';', Qt::SkipEmptyParts)) {
            const qsizetype equals = entry.indexOf('=');
            if (equals > 0)
                out.emplace_back(entry.left(equals), entry.mid(equals + 1));
        }
        if (out.empty())
            out.emplace_back("pane", TestSupport::buildTreePath(QStringLiteral(TALLOWIN_PROGRAM)));
        return out;
    }

    bool openDisplay()
    {
        m_displayName = qgetenv("TALLOWIN_KEYSTROKE_DISPLAY");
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
                                 QProcessEnvironment::systemEnvironment())) {
                m_state.SkipWithError("Xvfb did not start");
                return false;
            }
            const auto end = Clock::now() + milliseconds(15'000);
            while (Clock::now() < end
                   && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                pause(milliseconds(50));
        }
        m_display = std::make_unique<Display>(m_displayName);
        if (!m_display->usable()) {
            m_state.SkipWithError("no X display with XTest");
            return false;
        }
        if (m_server && !QStandardPaths::findExecutable("openbox").isEmpty()) {
            m_openbox = std::make_unique<Group>();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("DISPLAY", QString::fromLatin1(m_displayName));
            m_openbox->start("openbox", {}, environment);
            pause(milliseconds(1'000));
        }
        for (const xcb_keysym_t key : {keyA, keyT, keyBackSpace, keyShift, keyControl}) {
            if (!m_display->knows(key)) {
                m_state.SkipWithError("the display's keyboard lacks a key the bench types");
                return false;
            }
        }
        return true;
    }

    // The program in a private session bus with a keyring of its own, over its stand-in, as
    // scripts/run starts them; its console opened with Ctrl+Shift+T from its main window.
    bool startProgram(const QString &name, const QString &program, const QString &base)
    {
        const QString cloud = QFileInfo(program).dir().filePath("tallowin-local-cloud");
        if (!QFileInfo(program).isExecutable() || !QFileInfo(cloud).isExecutable()) {
            m_state.SkipWithError(("no program or stand-in at " + program.toStdString()).c_str());
            return false;
        }
        auto target = std::make_unique<Target>();
        target->name = name;
        target->group = std::make_unique<Group>();
        const QString home = homeFolder(base, "program-" + name);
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
            m_state.SkipWithError("the program did not start");
            return false;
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
            m_state.SkipWithError(
                ("the program " + name.toStdString() + " showed no window").c_str());
            return false;
        }
        m_display->activate(*main);
        settled(*m_display, m_display->whole(), milliseconds(1'000), milliseconds(30'000));
        const std::vector<xcb_window_t> known = m_display->windowsOf(pid);
        m_display->type(keyT, {keyControl, keyShift});
        const std::optional<xcb_window_t> console
            = newWindow(*m_display, pid, known, milliseconds(20'000));
        if (!console) {
            m_state.SkipWithError("Ctrl+Shift+T opened no console");
            return false;
        }
        target->window = *console;
        m_targets.push_back(std::move(target));
        return true;
    }

    // The process named `tallowin` in the group led by `leader`.
    static qint64 programPid(qint64 leader)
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
            const QByteArray command
                = line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1);
            const QList<QByteArray> fields = line.mid(close + 2).split(' ');
            // Fields after the command: state, parent, group, session.
            if (fields.size() > 3 && fields[2].toLongLong() == leader && command == "tallowin")
                return pid;
        }
        return 0;
    }

    void report()
    {
        std::printf("\nKeystroke to pixels on %s, %d presses a target (ms; a round's p50s from "
                    "least to most):\n\n",
                    m_displayName.constData(),
                    static_cast<int>(m_targets.front()->latencies.size()));
        std::printf("| target | presses | p50 | p95 | least | most | rounds' p50 | misses | "
                    "p50 / xterm |\n|---|---|---|---|---|---|---|---|---|\n");
        const Target *xterm = nullptr;
        for (const auto &target : m_targets) {
            if (target->name == "xterm")
                xterm = target.get();
        }
        for (const auto &target : m_targets) {
            const SampleFigures::Sample presses = pressesOf(target->latencies, target->name);
            const SampleFigures::Sample rounds(target->roundMedians, "no round showed a press");
            const SampleFigures::Figure p50 = presses.interpolated(0.5);
            const SampleFigures::Figure p95 = presses.interpolated(0.95);
            std::string ratio = "-";
            if (xterm && target.get() != xterm) {
                const SampleFigures::Figure against = SampleFigures::ratio(
                    p50, pressesOf(xterm->latencies, xterm->name).interpolated(0.5),
                    "xterm's p50 was 0 ms");
                char text[64];
                std::snprintf(text, sizeof text, "%.2f%s", against.valueOr(NAN),
                              against.valueOr(INFINITY) <= 2 && p95.valueOr(INFINITY) < 4
                                  ? " met"
                                  : " missed");
                ratio = text;
            }
            std::printf("| %s | %zu | %.2f | %.2f | %.2f | %.2f | %.2f-%.2f | %d | %s |\n",
                        target->name.toUtf8().constData(), target->latencies.size(),
                        p50.valueOr(NAN), p95.valueOr(NAN), presses.least().valueOr(NAN),
                        presses.most().valueOr(NAN), rounds.least().valueOr(NAN),
                        rounds.most().valueOr(NAN), target->misses, ratio.c_str());
            const std::string key = target->name.toStdString();
            BenchFigures::count(m_state, key + "_p50_ms", p50);
            BenchFigures::count(m_state, key + "_p95_ms", p95);
        }
        if (xterm)
            std::printf("\nThe target: a pane's p50 at most 2x xterm's and its p95 under 4 ms.\n");
        else
            std::printf("\nThe target (a pane's p50 at most 2x xterm's, its p95 under 4 ms) was "
                        "not judged: xterm is not installed, and no comparison was made.\n");
        m_state.counters["compared_with_xterm"] = xterm ? 1 : 0;
    }

    benchmark::State &m_state;
    QTemporaryDir m_folder {QDir::tempPath() + "/tallowin-keystroke-XXXXXX"};
    QByteArray m_displayName;
    std::unique_ptr<Group> m_server;
    std::unique_ptr<Group> m_openbox;
    std::unique_ptr<Display> m_display;
    std::vector<std::unique_ptr<Target>> m_targets;
};

void BM_KeystrokeToPixels(benchmark::State &state)
{
    KeystrokeRun run(state);
    run.run();
}
BENCHMARK(BM_KeystrokeToPixels)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
