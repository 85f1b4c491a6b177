// A 256 KiB Markdown file turned into the file page's styled text, and a Mermaid diagram served
// warm from the renderer's cache and, cold, drawn by the real page in the web engine.
#include "ui/artifacts/markdown_text_renderer.h"
#include "ui/artifacts/mermaid_renderer.h"
#include "ui/web/mermaid_shell_page.h"
#include "ui/web/web_sandbox.h"
#include "ui/web/web_schemes.h"

#include "tallowin_kit/clock.h"

#include <QApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <unistd.h>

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

struct Engine
{
    TallowinKit::SystemClock clock;
    WebSandbox sandbox {[] { return false; }};
    MermaidRenderer renderer {std::make_unique<MermaidShellPage>(sandbox, clock)};

    // Renders the diagram and spins the event loop until it is done.
    bool draw(const QString &source)
    {
        bool done = false;
        const auto connection
            = QObject::connect(&renderer, &MermaidRenderer::changed, [&] { done = true; });
        renderer.enqueue(source, false);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QObject::disconnect(connection);
        return renderer.attachment(source, false).has_value();
    }
};

Engine &engine()
{
    static Engine shared;
    return shared;
}

void warmDiagram(benchmark::State &state)
{
    if (!engine().sandbox.available() || !engine().draw(QStringLiteral("graph TD; A-->B"))) {
        state.SkipWithError("the web engine cannot draw here");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            engine().renderer.attachment(QStringLiteral("graph TD; A-->B"), false));
}
BENCHMARK(warmDiagram);

void coldDiagram(benchmark::State &state)
{
    if (!engine().sandbox.available()) {
        state.SkipWithError("the web engine cannot start here");
        return;
    }
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            engine().draw(QStringLiteral("graph LR; N%1-->M; M-->O").arg(++n)));
}
BENCHMARK(coldDiagram)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    registerWebSchemes();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
