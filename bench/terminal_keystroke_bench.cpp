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
#include "x_side_by_side.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

using namespace SideBySide;

struct Target
{
    std::unique_ptr<Targets::Started> started;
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

// Finds the cells a press changes: the screen before and after an "a" (BackSpace takes it
// back).
bool calibrate(Display &display, Target &target)
{
    display.activate(target.started->window);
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
    ~KeystrokeRun() { m_targets.clear(); }

    void run()
    {
        if (!m_side.open("TALLOWIN_KEYSTROKE_DISPLAY",
                         {keyA, keyT, keyBackSpace, keyShift, keyControl}))
            return m_state.SkipWithError(m_side.error().c_str());
        Display &display = m_side.display();
        const QString base = m_folder.path();
        if (!add(m_side.startXterm("xterm", homeFolder(base, "xterm"), {"-T", "keystroke-xterm"})))
            return;
        for (const auto &[name, program] :
             Targets::programs("TALLOWIN_KEYSTROKE_PROGRAMS",
                               TestSupport::buildTreePath(QStringLiteral(TALLOWIN_PROGRAM)))) {
            if (!add(m_side.startProgram(name, program, homeFolder(base, "program-" + name))))
                return;
        }
        for (const auto &target : m_targets) {
            if (!calibrate(display, *target)) {
                m_state.SkipWithError(
                    ("no cell of " + target->started->name.toStdString() + " changed with a key")
                        .c_str());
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
                    display.activate(target.started->window);
                    settled(display, display.whole(), milliseconds(300), milliseconds(5'000));
                    const size_t before = target.latencies.size();
                    // An even count leaves the line as it was.
                    for (int n = 0; n < presses + presses % 2; ++n)
                        press(display, target, random);
                    // A round whose presses all missed has no median, and shows in the misses.
                    const SampleFigures::Figure round
                        = pressesOf(std::vector<double>(target.latencies.begin()
                                                            + static_cast<std::ptrdiff_t>(before),
                                                        target.latencies.end()),
                                    target.started->name)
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
    // A target started, or none: xterm not installed (said, and the panes timed alone) or a
    // target that did not start (the run ends with why).
    bool add(std::unique_ptr<Targets::Started> started)
    {
        if (!started) {
            if (m_side.error().empty()) {
                std::printf("xterm is not installed: the panes are timed alone, and the "
                            "comparison with xterm is not made (apt-get install xterm for it)\n");
                return true;
            }
            m_state.SkipWithError(m_side.error().c_str());
            return false;
        }
        auto target = std::make_unique<Target>();
        target->started = std::move(started);
        m_targets.push_back(std::move(target));
        return true;
    }

    void report()
    {
        std::printf("\nKeystroke to pixels on %s, %d presses a target (ms; a round's p50s from "
                    "least to most):\n\n",
                    m_side.displayName().constData(),
                    static_cast<int>(m_targets.front()->latencies.size()));
        std::printf("| target | presses | p50 | p95 | least | most | rounds' p50 | misses | "
                    "p50 / xterm |\n|---|---|---|---|---|---|---|---|---|\n");
        const Target *xterm = xtermAmong(m_targets);
        for (const auto &target : m_targets) {
            const SampleFigures::Sample presses
                = pressesOf(target->latencies, target->started->name);
            const SampleFigures::Sample rounds(target->roundMedians, "no round showed a press");
            const SampleFigures::Figure p50 = presses.interpolated(0.5);
            const SampleFigures::Figure p95 = presses.interpolated(0.95);
            std::string ratio = "-";
            if (xterm && target.get() != xterm) {
                const SampleFigures::Figure against = SampleFigures::ratio(
                    p50, pressesOf(xterm->latencies, xterm->started->name).interpolated(0.5),
                    "xterm's p50 was 0 ms");
                char text[64];
                std::snprintf(text, sizeof text, "%.2f%s", against.valueOr(NAN),
                              against.valueOr(INFINITY) <= 2 && p95.valueOr(INFINITY) < 4
                                  ? " met"
                                  : " missed");
                ratio = text;
            }
            std::printf("| %s | %zu | %.2f | %.2f | %.2f | %.2f | %.2f-%.2f | %d | %s |\n",
                        target->started->name.toUtf8().constData(), target->latencies.size(),
                        p50.valueOr(NAN), p95.valueOr(NAN), presses.least().valueOr(NAN),
                        presses.most().valueOr(NAN), rounds.least().valueOr(NAN),
                        rounds.most().valueOr(NAN), target->misses, ratio.c_str());
            const std::string key = target->started->name.toStdString();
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
    Targets m_side;
    std::vector<std::unique_ptr<Target>> m_targets;
};

} // namespace

int main(int argc, char **argv)
{
    return SideBySide::benchMain<KeystrokeRun>("BM_KeystrokeToPixels", argc, argv);
}
