// A 256 KiB Markdown file turned into the file page's styled text, and a Mermaid diagram served
// warm from the renderer's full cache.
#include "ui/artifacts/markdown_text_renderer.h"
#include "ui/artifacts/mermaid_renderer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
