// How fast the usage meter reads the CLIs' logs: a 100 MB Claude session and a 50 MB Codex
// rollout parsed from their bytes, and a poll over 300 unchanged Claude logs, which lists folders
// and reads nothing.
#include "usage/usage_log_cache.h"
#include "usage/usage_log_parser.h"
#include "usage_log_fixtures.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace UsageLogFixtures;

namespace {

// A session as long conversations write it: prompts, tool results with long output, and
// replies in several blocks, some calling the board's tools.
QByteArray claudeSession(qint64 bytes)
{
    const QByteArray output(6000, 'x');
    QByteArray log;
    // The size is checked only between turns, so the log ends on a whole turn and may run past
    // `bytes` by up to one turn.
    for (int turn = 0; log.size() < bytes; ++turn) {
        const QString id = QStringLiteral("msg_%1").arg(turn);
        // The three assistant lines of a turn share this id and these counts, as blocks of one
        // reply. Turn 501 gives 3, 41, 20501 and 800.
        const ClaudeCounts counts {3, 40 + turn % 500, 20000 + turn, 800};
        log += claudeUser(QStringLiteral("Step %1").arg(turn)) + '\n';
        log += claudeAssistant(id, thinking(QString(400, 'y')), counts) + '\n';
        log += claudeAssistant(id, text(QString(800, 'z')), counts) + '\n';
        log += claudeAssistant(id,
                               toolUse(QStringLiteral("mcp__tallowin__tallowin_heartbeat_task"),
                                       {{"taskId", QStringLiteral("T%1").arg(turn % 7)}}),
                               counts)
            + '\n';
        log += claudeToolResult() + '\n';
        log += line({{"type", "user"},
                     {"message", QJsonObject {{"role", "user"}, {"content", QString(output)}}}})
            + '\n';
    }
    return log;
}

QByteArray codexRollout(qint64 bytes)
{
    // The session and turn context lines are written once, ahead of all messages and counts.
    QByteArray log = codexSessionMeta() + '\n' + codexTurnContext("gpt-5-codex") + '\n';
    for (int turn = 0; log.size() < bytes; ++turn) {
        log += codexAgentMessage(QString(3000, 'w')) + '\n';
        // The first usage grows with the turn while the second stays fixed: turn 5 gives 12005 and
        // 905 in the first.
        log += codexTokenCount(
                   "2026-03-01T10:00:00.000Z", codexUsage(12000 + turn, 8000, 900 + turn, 600),
                   codexUsage(6000, 4000, 300, 100), 272000,
                   codexWindow(12, 300, std::nullopt, 9000), codexWindow(40, 10080, 1772900000))
            + '\n';
    }
    return log;
}

void BM_ParseClaudeSession(benchmark::State &state)
{
    // The argument is in MiB: 100 << 20 is 104,857,600 bytes. The log is built before the loop, so
    // only parsing is timed.
    const QByteArray log = claudeSession(state.range(0) << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(UsageLogParser::claudeReading(log));
    // Uses the log's real size, which can be a little over the size asked for.
    state.SetBytesProcessed(state.iterations() * log.size());
}
BENCHMARK(BM_ParseClaudeSession)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ParseCodexRollout(benchmark::State &state)
{
    const QByteArray log = codexRollout(state.range(0) << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(UsageLogParser::codexSnapshot(log));
    state.SetBytesProcessed(state.iterations() * log.size());
}
BENCHMARK(BM_ParseCodexRollout)->Arg(50)->Unit(benchmark::kMillisecond);

// 300 session files over 30 project folders, one source each; every poll after the first finds
// them unchanged.
void BM_UnchangedPoll(benchmark::State &state)
{
    // Declared first, so the folder outlives the cache that reads from it and is removed at the
    // end.
    QTemporaryDir home;
    const QString claude = home.filePath(QStringLiteral("claude"));
    QList<UsageSourceRef> sources;
    for (int folder = 0; folder < 30; ++folder) {
        const QString project = QStringLiteral("/work/project-%1").arg(folder);
        // 300 / 30 gives 10 files a folder. The argument has to be a multiple of 30, or the
        // division drops the remainder and the item count below no longer matches the files
        // written.
        for (int file = 0; file < state.range(0) / 30; ++file)
            writeLog(claude + '/' + encodedProjectDir(project)
                         + QStringLiteral("/s%1.jsonl").arg(file),
                     {claudeAssistant(QStringLiteral("msg_%1").arg(file), text("Done."),
                                      {3, 40, 20000, 800})});
        // The same project path names the log folder above and the source here, which ties each
        // agent to its 10 files.
        sources.append(UsageSourceRef::forAgent(QStringLiteral("agent-%1").arg(folder),
                                                QStringLiteral("claude"), project));
    }
    UsageLogCache cache(std::make_unique<LocalUsageLogFS>(),
                        {claude, home.filePath(QStringLiteral("codex"))},
                        ResetTextFormat::system());
    // One fixed time serves every poll, so the passing of time cannot change what a poll does.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The first poll meets the new files outside the timing; the read count taken after it is the
    // baseline.
    cache.readings(sources, now);
    const qint64 reads = cache.stats().reads;
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.readings(sources, now));
    // Compared after the loop, so the check costs no measured time; a single extra read turns the
    // result into an error.
    if (cache.stats().reads != reads)
        state.SkipWithError("an unchanged poll read a file");
    // Items are log files covered, 300 for each poll, though none is opened.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnchangedPoll)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
