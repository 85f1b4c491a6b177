// Message bodies no feed row should choke on, each shown in a body view at a feed row's width
// the way a row first shows it (written, measured for its natural size and two widths) and then
// once more after "Show the whole message". Reports what the view laid out beside the time; the
// peak memory of a run of one case is its `maxrss` counter (filter to one case to read it).

#include "discussion/markdown/markdown_content_cache.h"
#include "ui/discussion/message_body_view.h"

#include "loop_samples.h"
#include "text_frames.h"

#include <QApplication>
#include <QTextDocument>
#include <QTextFrame>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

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
    const MarkdownRendering rendering = MarkdownContentCache::render(shape.text);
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

} // namespace

int main(int argc, char **argv)
{
    return BenchLoop::runIsolated<QApplication>(argc, argv);
}
