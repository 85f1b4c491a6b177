// Message bodies no feed row should choke on, each shown in a body view at a feed row's width
// the way a row first shows it (written, measured for its natural size and two widths) and then
// once more after "Show the whole message". Reports what the view laid out beside the time; the
// peak memory of a run of one case is its `maxrss` counter (filter to one case to read it).
// Then what a body costs the heap, against its bytes: every shape of the message-body fuzz
// target's seed corpus (and a few a feed has met) repeated into a body of 256 KiB or more,
// parsed and shown in a row's view as a feed first shows it (its head parsed), then shown whole;
// `row_x` and `whole_x` are the most the heap held at any moment over each, in bytes per byte of
// the body, and `parse_x` the most over the parse alone (the row's part before a view is made).

#include "discussion/markdown/markdown_content_cache.h"
#include "ui/discussion/message_body_view.h"

#include "heap_gauge.h"
#include "loop_samples.h"
#include "message_body_shapes.h"
#include "test_environment.h"
#include "text_frames.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

struct Shape
{
    const char *name;
    QString text;
};

const QList<Shape> &shapes()
{
    static const QList<Shape> all {
        {"EmptyFences64KB", QStringLiteral("```\n```\n").repeated(8192)},
        {"EmptyFences256KB", QStringLiteral("```\n```\n").repeated(32768)},
        {"OneLineFences60KB", QStringLiteral("```\nx\n```\n").repeated(6000)},
        {"EmptyHeadings64KB", QStringLiteral("#\n").repeated(32768)},
        {"ItalicRuns40KB", QStringLiteral("a*b*").repeated(10000)},
        {"CombiningMarks100K", QStringLiteral("a") + QString(100'000, QChar(0x0301))},
        {"Paragraphs60KB", QStringLiteral("many words here\n\n").repeated(3500)},
    };
    return all;
}

void counters(benchmark::State &state, const MessageBodyView &view)
{
    const QTextDocument &document = *view.document();
    state.counters["characters"] = document.characterCount();
    state.counters["blocks"] = document.blockCount();
    // The root frame counts too.
    state.counters["frames"] = double(TestSupport::innerFrames(document) + 1);
    state.counters["measurements"] = view.measurements();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxrssMiB"] = double(usage.ru_maxrss) / 1024.0;
}

void shown(benchmark::State &state)
{
    const Shape &shape = shapes().at(state.range(0));
    state.SetLabel(shape.name);
    const MarkdownRendering rendering = MarkdownContentCache::renderHead(shape.text);
    const bool whole = state.range(1) != 0;
    for (auto _ : state) {
        MessageBodyView view(rendering, MarkdownTheme::Kind::Standard);
        benchmark::DoNotOptimize(view.sizeHint());
        benchmark::DoNotOptimize(view.heightForWidth(640));
        benchmark::DoNotOptimize(view.heightForWidth(700));
        if (whole) {
            Q_EMIT view.anchorClicked(QUrl(QStringLiteral("tallowin-body:whole")));
            benchmark::DoNotOptimize(view.sizeHint());
            benchmark::DoNotOptimize(view.heightForWidth(700));
        }
        state.PauseTiming();
        counters(state, view);
        state.ResumeTiming();
    }
}

void shapeArguments(benchmark::internal::Benchmark *bench)
{
    for (qsizetype i = 0; i < shapes().size(); ++i)
        for (const int whole : {0, 1})
            bench->Args({i, whole});
}

BENCHMARK(shown)->Apply(shapeArguments)->Iterations(1)->Unit(benchmark::kMillisecond);

// A body of each shape: the corpus's inputs as the fuzz target reads them (its last three bytes
// are the width and the look), repeated past `size`, and the shapes a feed has met at their size.
struct CostShape
{
    std::string name;
    QString text;
};

const QList<CostShape> &costShapes()
{
    static const QList<CostShape> all = [] {
        QList<CostShape> out;
        constexpr qsizetype size = 256 * 1024;
        for (const auto &[name, body] : TestSupport::messageBodyShapes(
                 TestSupport::buildTreePath(QStringLiteral(MESSAGE_BODY_CORPUS)))) {
            const QString shape = body + QStringLiteral("\n\n");
            if (shape.trimmed().isEmpty())
                continue;
            out.append({("corpus/" + name.left(12)).toStdString(),
                        shape.repeated(size / shape.toUtf8().size() + 1)});
        }
        out.append({"EmptyNestedQuotes20KB", QStringLiteral("> > > > > > > >\n\n").repeated(1250)});
        out.append({"QuotedRules450KB", QStringLiteral("> > > > ---\n").repeated(37'500)});
        out.append({"QuotedRules300KB", QStringLiteral("> > ---\n").repeated(37'500)});
        out.append({"Rules50KB", QStringLiteral("---\n\n").repeated(10'000)});
        // A body of one block left open to its end, of each kind that can be.
        out.append({"OpenFence300KB",
                    QStringLiteral("```\n") + QStringLiteral("code line\n").repeated(30'000)});
        out.append({"QuotedFence300KB",
                    QStringLiteral("> ```\n") + QStringLiteral("> code line\n").repeated(25'000)});
        out.append({"OneListItem300KB",
                    QStringLiteral("- a\n") + QStringLiteral("  b\n\n").repeated(50'000)});
        out.append({"HtmlBlock300KB",
                    QStringLiteral("<div>\n") + QStringLiteral("<p>x</p>\n").repeated(33'000)});
        out.append({"QuotedParagraph300KB", QStringLiteral("> words\n").repeated(37'500)});
        out.append({"Paragraphs4MiB",
                    QStringLiteral("Some words of a long report, said plainly.\n\n")
                        .repeated(4 * 1024 * 1024 / 44)});
        return out;
    }();
    return all;
}

// The most the heap held over `step`, above what it held before, in bytes.
double heapOver(const std::function<void()> &step, std::size_t before)
{
    HeapGauge::resetPeak();
    step();
    return double(HeapGauge::peakBytes()) - double(before);
}

// The body drawn as a feed shows it: its top, a viewport's worth at most, at its width, onto
// `screen`. The view keeps the height its text takes, so what is drawn is cut to the viewport
// here. The screen's pixels are the window's whatever it shows: they are made before a body
// is, and are not its cost.
void paintTop(MessageBodyView &view, int width, QImage &screen)
{
    view.resize(width, std::min(view.heightForWidth(width), screen.height()));
    const QSize shown(width, std::min(view.height(), screen.height()));
    screen.fill(Qt::transparent);
    QPainter painter(&screen);
    view.render(&painter, {}, QRegion(QRect(QPoint(), shown)));
}

void costs(benchmark::State &state)
{
    const CostShape &shape = costShapes().at(state.range(0));
    state.SetLabel(shape.name);
    const double bytes = double(shape.text.toUtf8().size());
    QList<double> parses;
    QList<double> rows;
    QList<double> wholes;
    QImage screen(700, 760, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const std::size_t before = HeapGauge::liveBytes();
        parses.append(heapOver([&] { MarkdownContentCache::renderHead(shape.text); }, before)
                      / bytes);
        std::optional<MessageBodyView> view;
        rows.append(heapOver(
                        [&] {
                            view.emplace(MarkdownContentCache::renderHead(shape.text),
                                         MarkdownTheme::Kind::Standard);
                            view->sizeHint();
                            view->heightForWidth(640);
                            view->heightForWidth(700);
                            paintTop(*view, 700, screen);
                        },
                        before)
                    / bytes);
        wholes.append(heapOver(
                          [&] {
                              Q_EMIT view->anchorClicked(
                                  QUrl(QStringLiteral("tallowin-body:whole")));
                              // A long body is read whole on the pool.
                              BenchLoop::spinUntil([&] { return !view->readsWhole(); });
                              view->sizeHint();
                              view->heightForWidth(700);
                              paintTop(*view, 700, screen);
                          },
                          before)
                      / bytes);
    }
    state.counters["bytes"] = bytes;
    BenchFigures::count(state, "parse_x",
                        SampleFigures::Sample(parses, "no body was parsed").most());
    BenchFigures::count(state, "row_x", SampleFigures::Sample(rows, "no row was shown").most());
    BenchFigures::count(state, "whole_x",
                        SampleFigures::Sample(wholes, "no body was shown whole").most());
}

void costArguments(benchmark::internal::Benchmark *bench)
{
    for (qsizetype i = 0; i < costShapes().size(); ++i)
        bench->Arg(int(i));
}

} // namespace

int main(int argc, char **argv)
{
    // Under the sanitizers the heap is their allocator's, which the gauge does not count: the
    // cost cases are not run there, and the run says so.
    if (HeapGauge::counted())
        benchmark::RegisterBenchmark("costs", costs)
            ->Apply(costArguments)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    else
        std::printf("The heap is not counted under the sanitizers: the cost cases were not run.\n");
    return BenchLoop::runIsolated<QApplication>(argc, argv);
}
