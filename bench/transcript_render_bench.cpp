// A 250-message transcript of agent-sized Markdown bodies rendered for the feed: each body's
// object ids made readable and its Markdown parsed, once cold (fresh caches) and once from the
// caches of an earlier pass.

#include "discussion/markdown/markdown_content_cache.h"
#include "discussion/object_links.h"
#include "discussion/ports/debug_cache_counters.h"

#include <benchmark/benchmark.h>

namespace {

// Shared by the transcript and the item counts, so the reported rate is per message.
constexpr int messageCount = 250;

// Each `arg` call fills the lowest-numbered marker left, so the calls must keep the order of %1 to
// %4. The padding to 12 digits gives the ids a last group of fixed length. For n = 7 the body says
// step 7, 549 rows, ids ending in 000000000007 and next batch 8, so no two bodies are alike.
QString agentBody(int n)
{
    return QStringLiteral(
               "## Step %1: import batch\n\n"
               "I copied **%2 rows** from `crm_export_%1.csv` into the scratch table and compared "
               "the checksums. The plan is in obj_0a1b2c3d-0000-4000-8000-%3 and the earlier run "
               "is evt_0a1b2c3d-0000-4000-8000-%3.\n\n"
               "- [x] parse the file\n- [x] map the columns\n- [ ] ask about the `region` field\n"
               "  - two values are unknown\n  - one is blank\n\n"
               "> The billing rows wait for the review.\n\n"
               "```sql\nINSERT INTO scratch SELECT * FROM staging WHERE batch = %1;\n"
               "SELECT count(*) FROM scratch;\n```\n\n"
               "| table | rows |\n|---|---|\n| staging | %2 |\n| scratch | %2 |\n\n"
               "See [the log](https://example.com/log/%1) for the details; next I will "
               "~~retry~~ continue with batch %4.")
        .arg(n)
        .arg(500 + n * 7)
        .arg(n, 12, 10, QLatin1Char('0'))
        .arg(n + 1);
}

// Built on the first call and kept, so every pass renders the same strings.
const QList<QString> &transcript()
{
    static const QList<QString> bodies = [] {
        QList<QString> out;
        for (int n = 0; n < messageCount; ++n)
            out.append(agentBody(n));
        return out;
    }();
    return bodies;
}

// Gives one fixed name whatever the id, so no lookup is part of the measured time.
std::optional<DiscussionObjectLinks::Naming> naming(const QString &)
{
    return DiscussionObjectLinks::Naming {QStringLiteral("Import plan"), QStringLiteral("Plan"),
                                          true};
}

void renderAll(DiscussionObjectLinks::LinkCaches &links, MarkdownContentCache &markdown)
{
    for (const QString &body : transcript()) {
        // The linked text, not the raw body, is what the Markdown cache is asked for.
        const QString linked = links.linkified(body, 1, false, naming);
        benchmark::DoNotOptimize(markdown.rendering(linked));
    }
}

void BM_TranscriptCold(benchmark::State &state)
{
    // Declared before the caches that take it, so it is destroyed after them.
    DebugCacheCounters counters;
    for (auto _ : state) {
        // New caches in each iteration keep a pass from finding anything left by the one before;
        // building and destroying them is timed too.
        DiscussionObjectLinks::LinkCaches links(counters);
        MarkdownContentCache markdown(counters);
        renderAll(links, markdown);
    }
    state.SetItemsProcessed(state.iterations() * messageCount);
}
BENCHMARK(BM_TranscriptCold)->Unit(benchmark::kMillisecond);

void BM_TranscriptFromTheCache(benchmark::State &state)
{
    DebugCacheCounters counters;
    DiscussionObjectLinks::LinkCaches links(counters);
    MarkdownContentCache markdown(counters);
    // Fills both caches before timing starts; without it the first iteration would be a cold pass.
    renderAll(links, markdown);
    for (auto _ : state)
        renderAll(links, markdown);
    state.SetItemsProcessed(state.iterations() * messageCount);
}
BENCHMARK(BM_TranscriptFromTheCache)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
