// One frame of a pane's view: a full redraw of a 200x50 coloured screen, and the frame after one
// row changed (a spinner's status line), painted offscreen; and what a shown pane takes in memory
// once its scrollback is full of long coloured lines.

#include "agents/terminal/terminal_session.h"
#include "terminal_streams.h"
#include "ui/terminal/terminal_view.h"

#include <QApplication>
#include <QFontMetricsF>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

constexpr QSize grid {200, 50};

struct ShownPane
{
    DescriptorWatch watch;
    TerminalSession session {grid, watch};
    TerminalView view;
    QRect rowRect;

    ShownPane()
    {
        // A full screen of coloured text: the tail of a coloured listing.
        session.surface().feed(TerminalStreams::colouredListing(64 * 1024));
        session.surface().feed(TerminalStreams::colouredLog(8 * 1024));
        const QFontMetricsF metrics(TerminalSession::terminalFont());
        const QSizeF cell(metrics.horizontalAdvance(QLatin1Char('M')), metrics.lineSpacing());
        view.resize(static_cast<int>(cell.width() * grid.width()) + 2,
                    static_cast<int>(cell.height() * grid.height()) + 2);
        view.setSession(&session);
        view.show();
        QApplication::processEvents();
        const int row = grid.height() - 2;
        rowRect = QRect(0, static_cast<int>(row * cell.height()), view.width(),
                        static_cast<int>(cell.height()) + 1);
    }
};

void BM_ViewFullRedraw(benchmark::State &state)
{
    ShownPane pane;
    for (auto _ : state)
        pane.view.repaint();
}
BENCHMARK(BM_ViewFullRedraw)->Unit(benchmark::kMicrosecond);

void BM_ViewFrameWithOneChangedRow(benchmark::State &state)
{
    ShownPane pane;
    static const char *const spinner[] = {"\xe2\xa0\x8b", "\xe2\xa0\x99", "\xe2\xa0\xb9"};
    int frame = 0;
    for (auto _ : state) {
        pane.session.surface().feed(QByteArray("\x1b[49;2H") + spinner[frame % 3] + " Working ("
                                    + QByteArray::number(frame) + "s)\x1b[K");
        ++frame;
        pane.view.repaint(pane.rowRect);
    }
}
BENCHMARK(BM_ViewFrameWithOneChangedRow)->Unit(benchmark::kMicrosecond);

// A shown 200-column pane, drawn once, then its scrollback filled with lines in several colours
// as a build log prints them, and drawn again.
// Heap in use, the large blocks malloc maps on their own (images) included.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_ShownPaneMemoryWithFullScrollback(benchmark::State &state)
{
    const QByteArray line = TerminalStreams::colouredLongLine();
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = heapInUse();
        auto pane = std::make_unique<ShownPane>();
        const size_t shown = heapInUse();
        for (int i = 0; i < 2500; ++i)
            pane->session.surface().feed(line);
        pane->view.repaint();
        const size_t after = heapInUse();
        state.counters["MiB_per_shown_pane"]
            = static_cast<double>(after - before) / (1024.0 * 1024.0);
        state.counters["MiB_of_its_scrollback"]
            = static_cast<double>(after - shown) / (1024.0 * 1024.0);
        state.counters["scrollback_lines"] = pane->session.surface().scrollbackLines();
    }
}
BENCHMARK(BM_ShownPaneMemoryWithFullScrollback)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
