// A paste of megabytes beside xterm: the same text (TALLOWIN_PASTE_MB, default 5 MiB of lines of
// 78 characters) held as the display's primary selection by the bench, pasted with Shift+Insert
// through XTest into xterm and into a console pane of each build of the program, side by side on
// one display. Each target's login bash runs a reader: `cat` into a file in the terminal's own
// cooked mode with echo (as a person's `cat > file`), or, for the slow rounds, a reader that takes
// 4 KiB at a time with pauses between, with no echo (a busy program that reads little). A round
// is timed from the key to the last byte in the file; the file must then hold the text whole.
// Meanwhile the window is watched: while `cat` echoes, the spells in which a band of its rows did
// not change (a spell past 100 ms is a window that answers nothing, a key pressed then waiting as
// long); while the slow reader echoes nothing, the wheel is turned back and forth over it and
// each turn waits for the band to change. TALLOWIN_PASTE_PROGRAMS names the builds to time
// ("name=path;name=path", each a `tallowin` with its stand-in beside it; default: this build's),
// so a build before a change and one after it run in the same rounds; TALLOWIN_PASTE_ROUNDS
// rounds of `cat` (default 3) and TALLOWIN_PASTE_SLOW_ROUNDS of the slow reader (default 1) on
// each target, the targets' order turning every round. The targets: a pane's paste at most 2.5x
// xterm's, its window answering within 100 ms, no byte lost.
// The display: TALLOWIN_PASTE_DISPLAY (":18"), else an Xvfb of the bench's own with openbox on
// it when it is installed.

#include "counted_figures.h"
#include "x_side_by_side.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace SideBySide;

constexpr xcb_keysym_t keyInsert = 0xff63;
constexpr xcb_keysym_t keyD = 0x64;

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr),
        &free);
    return reply ? reply->atom : XCB_NONE;
}

// Holds the primary selection on a connection of its own and hands it to whoever asks, whole in
// one property (the server's big requests take megabytes).
class SelectionOwner
{
public:
    SelectionOwner(const QByteArray &display, QByteArray text)
        : m_text(std::move(text))
    {
        m_connection = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        // Asking for the longest request turns the big requests on.
        m_longest = static_cast<qint64>(xcb_get_maximum_request_length(m_connection)) * 4;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_targets = internAtom(m_connection, "TARGETS");
        m_utf8 = internAtom(m_connection, "UTF8_STRING");
        m_textAtom = internAtom(m_connection, "TEXT");
        m_plain = internAtom(m_connection, "text/plain;charset=utf-8");
        xcb_set_selection_owner(m_connection, m_window, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        m_thread = std::thread([this] { serve(); });
    }
    ~SelectionOwner()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            // An event of its own wakes the thread.
            xcb_client_message_event_t wake {};
            wake.response_type = XCB_CLIENT_MESSAGE;
            wake.format = 32;
            wake.window = m_window;
            wake.type = XCB_ATOM_STRING;
            xcb_send_event(m_connection, 0, m_window, 0, reinterpret_cast<const char *>(&wake));
            xcb_flush(m_connection);
            m_thread.join();
        }
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    bool usable() const
    {
        return m_connection && !xcb_connection_has_error(m_connection)
            && m_longest > m_text.size() + 1024;
    }

private:
    void serve()
    {
        while (!m_stop) {
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(
                xcb_wait_for_event(m_connection), &free);
            if (!event)
                return;
            if ((event->response_type & 0x7F) != XCB_SELECTION_REQUEST)
                continue;
            const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event.get());
            xcb_selection_notify_event_t notify {};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = request->property == XCB_NONE ? request->target : request->property;
            if (request->target == m_targets) {
                const xcb_atom_t offered[]
                    = {m_targets, m_utf8, XCB_ATOM_STRING, m_textAtom, m_plain};
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                    notify.property, XCB_ATOM_ATOM, 32, 5, offered);
            } else if (request->target == m_utf8 || request->target == XCB_ATOM_STRING
                       || request->target == m_textAtom || request->target == m_plain) {
                xcb_change_property(
                    m_connection, XCB_PROP_MODE_REPLACE, request->requestor, notify.property,
                    request->target == m_textAtom ? xcb_atom_t(XCB_ATOM_STRING) : request->target,
                    8, static_cast<uint32_t>(m_text.size()), m_text.constData());
            } else {
                notify.property = XCB_NONE;
            }
            xcb_send_event(m_connection, 0, request->requestor, 0,
                           reinterpret_cast<const char *>(&notify));
            xcb_flush(m_connection);
        }
    }

    const QByteArray m_text;
    xcb_connection_t *m_connection = nullptr;
    qint64 m_longest = 0;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_utf8 = XCB_NONE;
    xcb_atom_t m_textAtom = XCB_NONE;
    xcb_atom_t m_plain = XCB_NONE;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// Watches a target's window while a paste goes on, through a connection of its own. While the
// reader echoes the paste the window keeps changing, and each time it went without a change is a
// time it answered nothing (the longest is the longest a key would have waited); while the reader
// echoes nothing the wheel is turned back and forth over it, and each turn waits until the
// window's pixels change.
class Watcher
{
public:
    Watcher(const QByteArray &display, xcb_window_t window, bool turnWheel)
        : m_display(display)
        , m_turnWheel(turnWheel)
    {
        const Region whole = m_display.regionOf(window);
        // A band across the middle of the window: its terminal's rows, not its header.
        m_region = {whole.x + whole.width / 4, whole.y + whole.height / 2, whole.width / 2, 40};
        m_thread = std::thread([this] { m_turnWheel ? turn() : watch(); });
    }
    ~Watcher() { stop(); }

    // The times in ms, once stopped.
    std::vector<double> stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_times;
    }

private:
    void watch()
    {
        QByteArray last = m_display.image(m_region);
        auto since = Clock::now();
        while (!m_stop) {
            pause(milliseconds(1));
            QByteArray now = m_display.image(m_region);
            if (now == last)
                continue;
            m_times.push_back(elapsed(since));
            since = Clock::now();
            last = std::move(now);
        }
        m_times.push_back(elapsed(since));
    }
    void turn()
    {
        const int x = m_region.x + m_region.width / 2;
        const int y = m_region.y + m_region.height / 2;
        for (uint8_t button = 4; !m_stop; button = button == 4 ? 5 : 4) {
            const QByteArray before = m_display.image(m_region);
            const auto start = Clock::now();
            m_display.click(x, y, button);
            while (!m_stop && m_display.image(m_region) == before
                   && Clock::now() - start < milliseconds(10'000))
                pause(milliseconds(1));
            m_times.push_back(elapsed(start));
            pause(milliseconds(50));
        }
    }
    static double elapsed(Clock::time_point since)
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
    }

    Display m_display;
    const bool m_turnWheel;
    Region m_region;
    std::atomic<bool> m_stop = false;
    std::vector<double> m_times;
    std::thread m_thread;
};

// The reader each target's login bash runs: round N starts once the bench writes go-N (its mode,
// and for the slow reader the bytes to take), says so with ready-N and ends with done-N. The fast
// reader is `cat` in the terminal's cooked mode with echo, ended by the bench's Ctrl+D; the slow
// one prints lines to scroll back to (each as long as its number modulo 70, so that a turn of
// the wheel changes every band of the window), then takes 4 KiB at a time with no echo, pausing
// between, until it has them all.
const QByteArray readerProfile = R"sh(
n=0
while :; do
  n=$((n+1))
  while [ ! -e "$HOME/go-$n" ]; do sleep 0.02; done
  read -r mode size < "$HOME/go-$n"
  out="$HOME/pasted-$n"
  : > "$out"
  if [ "$mode" = slow ]; then
    awk 'BEGIN { for (i = 1; i <= 200; i++) { s = ""; for (j = 0; j < i % 70; j++) s = s "#"; print i " " s } }'
    stty -icanon -echo min 1
    touch "$HOME/ready-$n"
    while [ "$(stat -c %s "$out")" -lt "$size" ];
do
      dd bs=4096 count=1 status=none >> "$out"
      sleep 0.002
    done
    stty sane
  else
    stty sane
    touch "$HOME/ready-$n"
    cat > "$out"
  fi
  touch "$HOME/done-$n"
done
)sh";

struct Target
{
    std::unique_ptr<Targets::Started> started;
    QString home;
    int round = 0;
    std::vector<double> fast; // s
    std::vector<double> slow; // s
    std::vector<double> stills; // ms the window went unchanged while the reader echoed
    std::vector<double> turns; // ms a turn of the wheel waited while it echoed nothing
    qint64 lost = 0;
    int failures = 0;
};

// What the file lacks or holds otherwise than the text: the bytes from the first that differs.
qint64 bytesWrong(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return text.size();
    const QByteArray got = file.readAll();
    qsizetype same = 0;
    const qsizetype shorter = std::min(got.size(), text.size());
    while (same < shorter && got[same] == text[same])
        ++same;
    return std::max(got.size(), text.size()) - same;
}

bool waitForFile(const QString &path, milliseconds bound)
{
    const auto end = Clock::now() + bound;
    while (Clock::now() < end) {
        if (QFileInfo::exists(path))
            return true;
        pause(milliseconds(5));
    }
    return false;
}

class PasteRun
{
public:
    explicit PasteRun(benchmark::State &state)
        : m_state(state)
    { }
    ~PasteRun()
    {
        m_owner.reset();
        m_targets.clear();
    }

    void run()
    {
        if (!m_side.open("TALLOWIN_PASTE_DISPLAY", {keyInsert, keyShift, keyControl, keyD, keyT}))
            return m_state.SkipWithError(m_side.error().c_str());
        const double megabytes = qEnvironmentVariableIsSet("TALLOWIN_PASTE_MB")
            ? qEnvironmentVariable("TALLOWIN_PASTE_MB").toDouble()
            : 5.0;
        const auto bytes = static_cast<qsizetype>(megabytes * 1024 * 1024);
        for (int line = 0; m_text.size() < bytes; ++line)
            m_text += QByteArray::number(line).rightJustified(6, '0') + " "
                + QByteArray(71, static_cast<char>('a' + line % 26)) + '\n';
        m_owner = std::make_unique<SelectionOwner>(m_side.displayName(), m_text);
        if (!m_owner->usable())
            return m_state.SkipWithError("the display cannot hold the selection in one property");
        const QString base = m_folder.path();
        if (!add(m_side.startXterm("xterm", homeFolder(base, "xterm", readerProfile),
                                   {"-T", "paste-xterm"}),
                 base + "/xterm"))
            return;
        for (const auto &[name, program] :
             Targets::programs("TALLOWIN_PASTE_PROGRAMS",
                               TestSupport::buildTreePath(QStringLiteral(TALLOWIN_PROGRAM)))) {
            const QString home = homeFolder(base, "program-" + name, readerProfile);
            if (!add(m_side.startProgram(name, program, home), home))
                return;
        }
        const int rounds = envInt("TALLOWIN_PASTE_ROUNDS", 3);
        const int slowRounds = qEnvironmentVariableIsSet("TALLOWIN_PASTE_SLOW_ROUNDS")
            ? qEnvironmentVariableIntValue("TALLOWIN_PASTE_SLOW_ROUNDS")
            : 1;
        for (auto _ : m_state) {
            const auto began = Clock::now();
            for (int round = 0; round < rounds + slowRounds; ++round) {
                for (size_t i = 0; i < m_targets.size(); ++i)
                    paste(*m_targets[(i + static_cast<size_t>(round)) % m_targets.size()],
                          round >= rounds);
            }
            m_state.SetIterationTime(std::chrono::duration<double>(Clock::now() - began).count());
        }
        report();
    }

private:
    bool add(std::unique_ptr<Targets::Started> started, const QString &home)
    {
        if (!started) {
            if (m_side.error().empty()) {
                std::printf("xterm is not installed: the panes alone\n");
                return true;
            }
            m_state.SkipWithError(m_side.error().c_str());
            return false;
        }
        auto target = std::make_unique<Target>();
        target->home = home;
        target->started = std::move(started);
        m_targets.push_back(std::move(target));
        return true;
    }

    // One paste into the target's reader, timed from the key to the last byte in its file.
    void paste(Target &target, bool slow)
    {
        Display &display = m_side.display();
        const int n = ++target.round;
        const QString go = target.home + QStringLiteral("/go-%1").arg(n);
        {
            QFile file(go + ".new");
            if (!file.open(QIODevice::WriteOnly))
                return;
            file.write((slow ? "slow " : "fast ") + QByteArray::number(m_text.size()) + "\n");
        }
        QFile::rename(go + ".new", go);
        if (!waitForFile(target.home + QStringLiteral("/ready-%1").arg(n), milliseconds(20'000))) {
            ++target.failures;
            return;
        }
        display.activate(target.started->window);
        settled(display, display.whole(), milliseconds(300), milliseconds(5'000));
        const QString out = target.home + QStringLiteral("/pasted-%1").arg(n);
        std::optional<Watcher> watcher;
        if (!slow)
            watcher.emplace(m_side.displayName(), target.started->window, false);
        const auto start = Clock::now();
        display.type(keyInsert, {keyShift});
        const auto bound = start + milliseconds(slow ? 180'000 : 60'000);
        if (slow) {
            // The wheel turns once the paste goes in and the window shows it: a paste brings
            // the view back to the bottom, and a turn taken before the window showed that was
            // measured against the scrollback it left.
            while (Clock::now() < bound && QFileInfo(out).size() == 0)
                pause(milliseconds(1));
            settled(display, display.regionOf(target.started->window), milliseconds(100),
                    milliseconds(5'000));
            watcher.emplace(m_side.displayName(), target.started->window, true);
        }
        while (Clock::now() < bound && QFileInfo(out).size() < m_text.size())
            pause(milliseconds(1));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const std::vector<double> times = watcher->stop();
        std::vector<double> &kept = slow ? target.turns : target.stills;
        kept.insert(kept.end(), times.begin(), times.end());
        if (QFileInfo(out).size() < m_text.size())
            ++target.failures;
        else
            (slow ? target.slow : target.fast).push_back(seconds);
        if (!slow)
            display.type(keyD, {keyControl}); // the end of `cat`'s input
        if (!waitForFile(target.home + QStringLiteral("/done-%1").arg(n), milliseconds(60'000)))
            ++target.failures;
        target.lost += bytesWrong(out, m_text);
        QFile::remove(out);
    }

    // "p50 / most" of `times` in ms, met when the most is within `bound`.
    static std::string spread(const std::vector<double> &times, double bound)
    {
        const SampleFigures::Sample sample(times, "the window was not watched");
        const SampleFigures::Figure most = sample.most();
        if (!most.taken())
            return "-";
        char text[64];
        std::snprintf(text, sizeof text, "%.0f / %.0f%s", sample.interpolated(0.5).valueOr(NAN),
                      most.value, most.value <= bound ? " met" : " missed");
        return text;
    }

    void report()
    {
        std::printf("\nA paste of %.1f MiB (%lld lines) on %s: seconds from the key to the last "
                    "byte in the reader's file (`cat` with echo: the median, a round's least and "
                    "most; the slow reader: the median), the window's answers meanwhile in ms (the "
                    "median and the most of its spells without a change while `cat` echoed, and "
                    "of a wheel turn's waits for the window to change while the slow reader "
                    "echoed nothing), and the bytes the files lacked or held wrong:\n\n",
                    static_cast<double>(m_text.size()) / (1024 * 1024),
                    static_cast<long long>(m_text.count('\n')), m_side.displayName().constData());
        std::printf(
            "| target | cat | cat rounds | / xterm | unchanged | slow reader | wheel | lost "
            "| failed |\n|---|---|---|---|---|---|---|---|---|\n");
        const Target *xterm = xtermAmong(m_targets);
        for (const auto &target : m_targets) {
            const std::string key = target->started->name.toStdString();
            const SampleFigures::Sample fast(target->fast,
                                             "no paste into " + key + " went in whole");
            const SampleFigures::Figure p50 = fast.interpolated(0.5);
            std::string ratio = "-";
            if (xterm && target.get() != xterm) {
                const SampleFigures::Figure against = SampleFigures::ratio(
                    p50,
                    SampleFigures::Sample(xterm->fast, "no paste into xterm went in whole")
                        .interpolated(0.5),
                    "xterm's paste took no time");
                char text[64];
                std::snprintf(text, sizeof text, "%.2f%s", against.valueOr(NAN),
                              against.valueOr(INFINITY) <= 2.5 ? " met" : " missed");
                ratio = text;
            }
            const SampleFigures::Figure slow
                = SampleFigures::Sample(target->slow, "no slow paste went in whole")
                      .interpolated(0.5);
            std::printf("| %s | %.2f | %.2f-%.2f | %s | %s | %.2f | %s | %lld | %d |\n",
                        key.c_str(), p50.valueOr(NAN), fast.least().valueOr(NAN),
                        fast.most().valueOr(NAN), ratio.c_str(),
                        spread(target->stills, 100).c_str(), slow.valueOr(NAN),
                        spread(target->turns, 100).c_str(), static_cast<long long>(target->lost),
                        target->failures);
            BenchFigures::count(m_state, key + "_paste_s", p50);
            m_state.counters[key + "_lost_bytes"] = static_cast<double>(target->lost);
        }
        if (!xterm)
            std::printf("\nxterm is not installed: the comparison with it was not made.\n");
        std::printf("\nThe targets: a pane's paste at most 2.5x xterm's, its window answering "
                    "within 100 ms, no byte lost.\n");
    }

    benchmark::State &m_state;
    QTemporaryDir m_folder {QDir::tempPath() + "/tallowin-paste-XXXXXX"};
    Targets m_side;
    QByteArray m_text;
    std::unique_ptr<SelectionOwner> m_owner;
    std::vector<std::unique_ptr<Target>> m_targets;
};

} // namespace

int main(int argc, char **argv)
{
    return SideBySide::benchMain<PasteRun>("BM_PasteBesideXterm", argc, argv);
}
