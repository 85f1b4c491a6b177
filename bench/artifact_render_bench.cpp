// A 256 KiB Markdown file turned into the file page's styled text; the longest stall of the GUI
// thread while a 256 KiB and a 1 MiB Markdown file open on the file page, shown in a window, until
// the page shows the whole document, and while a short file takes its place; and a Mermaid diagram
// served warm from the renderer's full cache.
#include "artifact_screens_parts.h"
#include "loop_samples.h"
#include "manual_clock.h"
#include "stall_watch.h"
#include "ui/artifacts/artifact_file_page.h"
#include "ui/artifacts/markdown_text_renderer.h"
#include "ui/artifacts/mermaid_renderer.h"
#include "ui/kit/selectable_text_view.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

QString markdownOf(qsizetype bytes)
{
    const QString section = QStringLiteral(
        "## Findings\n\nThe **checkout** flow lost *2.4%* at the address step; see "
        "[the funnel](https://example.com). Run `make report`.\n\n- first point\n- second "
        "point with `code`\n\n1. step one\n2. step two\n\n> A quoted remark.\n\n"
        "```python\nprint('numbers')\n```\n\n");
    QString text;
    while (text.size() < bytes)
        text += section;
    text.truncate(bytes);
    return text;
}

void markdownFile(benchmark::State &state)
{
    const QString source = markdownOf(256 * 1024);
    const MarkdownStyles styles = MarkdownStyles::filePage(ColorScheme::Light);
    for (auto _ : state) {
        auto document = MarkdownTextRenderer::render(source, styles);
        benchmark::DoNotOptimize(document->characterCount());
    }
    state.SetBytesProcessed(state.iterations() * source.size());
}
BENCHMARK(markdownFile)->Unit(benchmark::kMillisecond);

using BenchStalls::spinFor;
using BenchStalls::StallWatch;

// The file page in the object page's column, in a window wide enough that the column keeps its
// width when the scroll bar comes; a file opened on it with its text, and the event loop run
// until the page shows the whole document and a while after, so the layout and the first paints
// count too. Prints the longest stall and when the whole document showed (ms from the open),
// medians of the runs, and the longest stall of all runs; then the same of the longest stall
// while the page is given a short file and lets the long document go.
void markdownFileOnThePage(benchmark::State &state)
{
    const QString source = markdownOf(state.range(0) * 1024);
    TestSupport::ManualClock clock;
    TestSupport::ArtifactScreensParts parts {clock};
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll);
    window.resize(1000, 760);
    window.show();
    QList<double> stalls;
    QList<double> shown;
    QList<double> replaced;
    int opened = 0;
    for (auto _ : state) {
        // The object page's column: at most 760 wide with 24 around, centred in the scroll view.
        auto *frame = new QWidget;
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(0, 0, 0, 0);
        auto *content = new QWidget(frame);
        content->setMaximumWidth(760);
        row->addStretch(1);
        row->addWidget(content, 100);
        row->addStretch(1);
        auto *inner = new QVBoxLayout(content);
        inner->setContentsMargins(24, 24, 24, 24);
        auto *page = parts.filePage(content);
        inner->addWidget(page);
        inner->addStretch();
        scroll->setWidget(frame);
        const QString name = QStringLiteral("notes-%1.md").arg(++opened);
        const ArtifactRef ref {QStringLiteral("obj_") + name, name, QStringLiteral("text/markdown"),
                               source.size(), QStringLiteral("text")};
        MemoryObjectDetailDTO object;
        object.id = ref.objectId;
        object.type = QStringLiteral("artifact");
        object.title = name;
        spinFor(50);
        StallWatch watch;
        watch.start();
        spinFor(10);
        QElapsedTimer sinceOpen;
        QTimer::singleShot(0, page, [&] {
            sinceOpen.start();
            page->setFile(object, ref);
            page->setPhase(ObjectDetailViewModel::ArtifactPhase::textPreview(source, false));
        });
        const auto whole = [&] {
            SelectableTextView *text = page->textView();
            return sinceOpen.isValid() && !page->isBuilding() && text->isVisibleTo(page)
                && text->content() && text->content()->isRich() && !text->isApplying()
                && !page->skeleton()->isVisibleTo(page) && text->height() > 1000;
        };
        QElapsedTimer bound;
        bound.start();
        while (!whole() && bound.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!whole()) {
            state.SkipWithError("the page never showed the document");
            break;
        }
        shown.append(double(sinceOpen.nsecsElapsed()) / 1e6);
        spinFor(300);
        stalls.append(watch.stop());
        // Another, short file on the same page: the long document goes.
        StallWatch replacing;
        replacing.start();
        spinFor(10);
        QTimer::singleShot(0, page, [&] {
            const ArtifactRef other {QStringLiteral("obj_short"), QStringLiteral("short.md"),
                                     QStringLiteral("text/markdown"), 9, QStringLiteral("text")};
            page->setFile(object, other);
            page->setPhase(ObjectDetailViewModel::ArtifactPhase::textPreview("# Short", false));
        });
        spinFor(500);
        replaced.append(replacing.stop());
    }
    const SampleFigures::Sample stalled(stalls, "no file was shown: the bench measured nothing");
    const SampleFigures::Sample drawn(shown, "the file never reached the page");
    const SampleFigures::Sample swapped(replaced, "no file was replaced on the page");
    BenchFigures::count(state, "stall_ms", stalled.percentile(0.5));
    BenchFigures::count(state, "stall_max_ms", stalled.most());
    BenchFigures::count(state, "shown_ms", drawn.percentile(0.5));
    BenchFigures::count(state, "replace_stall_ms", swapped.percentile(0.5));
    BenchFigures::count(state, "replace_stall_max_ms", swapped.most());
}
BENCHMARK(markdownFileOnThePage)->Arg(256)->Arg(1024)->Iterations(5)->Unit(benchmark::kMillisecond);

// A page that answers every call at once with one small picture: the warm path never reaches
// the page, so what it costs is the key, the lookup and the recency bookkeeping.
class InstantPage final : public MermaidPage
{
public:
    bool available() const override { return true; }
    QCoro::Task<std::optional<QJsonObject>> call(QString, QJsonArray) override
    {
        co_return QJsonObject {{"width", 120},
                               {"height", 60},
                               {"png", QStringLiteral("data:image/png;base64,") + m_png}};
    }

private:
    QString m_png = [] {
        QImage image(240, 120, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QString::fromLatin1(png.toBase64());
    }();
};

void warmDiagram(benchmark::State &state)
{
    MermaidRenderer renderer(std::make_unique<InstantPage>());
    // A full cache, the diagram asked for among forty others.
    for (int i = 0; i < MermaidRenderer::cacheLimit; ++i)
        renderer.enqueue(QStringLiteral("graph TD; N%1-->M").arg(i), false);
    const QString source = QStringLiteral("graph TD; N7-->M");
    if (!renderer.attachment(source, false)) {
        state.SkipWithError("the diagram was not cached");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer.attachment(source, false));
}
BENCHMARK(warmDiagram);

} // namespace

int main(int argc, char **argv)
{
    return BenchLoop::runIsolated<QApplication>(argc, argv);
}
