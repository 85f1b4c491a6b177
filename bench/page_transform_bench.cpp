// Preparing a large agent-built page: 5 MiB of HTML with 2,000 references (images, style
// sheets, links, srcsets and frames among text), scanned alone and transformed whole over a
// memory source holding every file it loads. Reports the rate as MB/s.
#include "hosting/pages/hosted_page_scanner.h"
#include "hosting/pages/hosted_page_transformer.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype pageBytes = 5 * 1024 * 1024;
constexpr int referenceCount = 2000;

// The HTML and the files it can load, keyed by their path from the page's own folder, such as
// css/s2.css.
struct LargePage
{
    QByteArray html;
    QHash<QString, QByteArray> files;
};

// Built once, on the first call, and shared by both benchmarks. Each takes it before its timed
// loop, so the building is not measured.
const LargePage &largePage()
{
    static const LargePage page = [] {
        LargePage built;
        // A section's share is 2,621 bytes. Holding 120 back for its markup leaves 2,501 of filler
        // and keeps all the sections together below 5 MiB.
        const QByteArray filler(pageBytes / referenceCount - 120, 'x');
        for (int i = 0; i < referenceCount; ++i) {
            const QString name = QStringLiteral("img/p%1.png").arg(i % 400);
            // Five kinds of section in turn, 400 of each. Names repeat, and inserting one again
            // replaces equal content: the first case leaves 80 images, the second 10 pages, the
            // third 4 style sheets.
            switch (i % 5) {
            case 0:
                built.html += "<p>" + filler + "</p><img src=\"" + name.toUtf8() + "\">";
                built.files.insert(name, "png");
                break;
            case 1:
                built.html += "<p>" + filler + "</p><a href=\"pages/a" + QByteArray::number(i % 50)
                    + ".html#s\">link</a>";
                // The key has no fragment: section 51 links to pages/a1.html#s, and its file is
                // pages/a1.html.
                built.files.insert(QStringLiteral("pages/a%1.html").arg(i % 50), "<p>page</p>");
                break;
            case 2:
                built.html += "<p>" + filler + "</p><link rel=stylesheet href=\"css/s"
                    + QByteArray::number(i % 20) + ".css\">";
                built.files.insert(QStringLiteral("css/s%1.css").arg(i % 20),
                                   "body{background:url(../img/p1.png)}");
                break;
            case 3:
                built.html += "<p>" + filler + "</p><img srcset=\"" + name.toUtf8() + " 1x, "
                    + name.toUtf8() + " 2x\">";
                break;
            default:
                built.html += "<div style=\"background:url('" + name.toUtf8() + "')\">" + filler
                    + "</div><iframe src=\"https://video.test/" + QByteArray::number(i)
                    + "\"></iframe>";
                break;
            }
        }
        // Spaces bring the page to exactly 5 MiB. Should longer markup ever outgrow that, the max
        // keeps the page's tail from being cut.
        built.html.resize(std::max(built.html.size(), pageBytes), ' ');
        return built;
    }();
    return page;
}

void BM_ScanLargePage(benchmark::State &state)
{
    const LargePage &page = largePage();
    for (auto _ : state)
        benchmark::DoNotOptimize(HostedPageScanner::scan(page.html));
    state.SetBytesProcessed(state.iterations() * page.html.size());
}
BENCHMARK(BM_ScanLargePage)->Unit(benchmark::kMillisecond);

void BM_TransformLargePage(benchmark::State &state)
{
    const LargePage &page = largePage();
    const HostedPageMemorySource source(page.files);
    // Far above what the source holds: 94 small files against 1,000, and 1 GiB of bytes.
    const HostedPageTransformer::Limits limits {.maxFiles = 1000, .maxBytes = 1 << 30};
    for (auto _ : state) {
        benchmark::DoNotOptimize(HostedPageTransformer::transform(QStringLiteral("index.html"),
                                                                  page.html, source, limits, {}));
    }
    // Counts the HTML alone, not the files of the source, so the rate stands beside the scan's.
    state.SetBytesProcessed(state.iterations() * page.html.size());
}
BENCHMARK(BM_TransformLargePage)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
