// A large room: decoding a detail of 2,000 to 16,000 links (cards, their files and defects) from
// its reply bytes as the rooms' service does, and building the board's columns from the decoded
// links. Each size prints its time over the half size's ("growth_per_doubling"): 2 is linear.
#include "api/api_envelope.h"
#include "coordination/board/work_package_detail_reply.h"
#include "coordination/board/work_package_records.h"
#include "rooms/board/room_board_lanes.h"

#include "counted_figures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

// This thread's CPU time: on a shared machine it grows less with the other work than the wall
// time does.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The CPU time per iteration by benchmark and link count, for the growth per doubling.
void countGrowth(benchmark::State &state, const std::string &name, double seconds)
{
    static std::map<std::pair<std::string, int64_t>, double> perIteration;
    const SampleFigures::Figure now
        = SampleFigures::ratio({seconds, {}}, {double(state.iterations()), {}},
                               name + " ran no iteration: the bench measured nothing");
    if (!now.taken()) {
        state.SkipWithError(now.refused.c_str());
        return;
    }
    perIteration[{name, state.range(0)}] = now.value;
    const auto half = perIteration.find({name, state.range(0) / 2});
    if (half != perIteration.end())
        BenchFigures::count(state, "growth_per_doubling",
                            SampleFigures::ratio(now, {half->second, {}},
                                                 name + " over half as many links took no time"));
}

// Four cards in five are "contains" links across the lanes; the rest are files and defects, or
// cards too in a room without files. The creation times cycle through 28 days, or grow with each
// link as a real room's do.
QByteArray roomDetail(int links, bool timesInOrder = false, bool withFiles = true)
{
    static const QStringList statuses {"ready",     "claimed", "running",  "blocked",
                                       "completed", "failed",  "cancelled"};
    QJsonArray array;
    for (int i = 0; i < links; ++i) {
        const QString card = QStringLiteral("obj_card_%1").arg(i / 5 * 5);
        QJsonObject link {
            {"edge_id", QStringLiteral("edge_%1").arg(i)},
            {"created_at",
             timesInOrder
                 ? QStringLiteral("2026-01-01T%1:%2:%3.000Z")
                       .arg(i / 3600, 2, 10, QChar(u'0'))
                       .arg(i / 60 % 60, 2, 10, QChar(u'0'))
                       .arg(i % 60, 2, 10, QChar(u'0'))
                 : QStringLiteral("2026-01-%1T10:00:00.000Z").arg(1 + i % 28, 2, 10, QChar(u'0'))}};
        if (i % 5 == 4 && withFiles) {
            link.insert("edge_type", i % 10 == 4 ? "produced" : "has_defect");
            link.insert("metadata", QJsonObject {{"task_id", card}, {"severity", "rework"}});
            link.insert("target",
                        QJsonObject {{"id", QStringLiteral("obj_file_%1").arg(i)},
                                     {"title", "report.md"},
                                     {"kind", "artifact"},
                                     {"type", "artifact"}});
        } else {
            link.insert("edge_type", "contains");
            link.insert("target",
                        QJsonObject {{"id", QStringLiteral("obj_card_%1").arg(i)},
                                     {"title", QStringLiteral("Card number %1").arg(i)},
                                     {"kind", "task"},
                                     {"type", "task"},
                                     {"task",
                                      QJsonObject {{"status", statuses.at(i % 7)},
                                                   {"agent_id", "claude"},
                                                   {"reclaim_count", 0},
                                                   {"held", false},
                                                   {"updated_at", "2026-01-02T00:00:00Z"}}}});
        }
        array.append(link);
    }
    const QJsonObject detail {{"work_package",
                               QJsonObject {{"id", "obj_room"},
                                            {"type", "work_package"},
                                            {"title", "Launch"},
                                            {"content", QJsonObject {{"objective", "Launch"}}}}},
                              {"links", array}};
    return QJsonDocument(detail).toJson(QJsonDocument::Compact);
}

// The detail as the server's reply body carries it.
QByteArray roomDetailReply(int links)
{
    return R"({"data":)" + roomDetail(links) + R"(,"meta":{"request_id":"req_1"}})";
}

} // namespace

static void BM_RoomDetailDecoding(benchmark::State &state)
{
    const QByteArray bytes = roomDetailReply(int(state.range(0)));
    if (!decodeWorkPackageDetailReplyByLinks(bytes))
        state.SkipWithError("the reply was not read link by link");
    const double started = threadCpuSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeWorkPackageDetailReply(bytes));
    countGrowth(state, "decoding", threadCpuSeconds() - started);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoomDetailDecoding)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000);

// The same reply read whole, its parsed tree held at once: what a body that cannot be read link
// by link costs.
static void BM_RoomDetailDecodingWhole(benchmark::State &state)
{
    const QByteArray bytes = roomDetailReply(int(state.range(0)));
    if (!Json::decodeBody<APIEnvelope<WorkPackageDetailDTO>>(bytes))
        state.SkipWithError("the reply does not decode");
    const double started = threadCpuSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::decodeBody<APIEnvelope<WorkPackageDetailDTO>>(bytes));
    countGrowth(state, "whole", threadCpuSeconds() - started);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoomDetailDecodingWhole)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000);

// The two halves of the decoding apart: the library's parse of the bytes, and the records read
// from the parsed document.
static void BM_RoomDetailParsing(benchmark::State &state)
{
    const QByteArray bytes = roomDetail(int(state.range(0)));
    const double started = threadCpuSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
    countGrowth(state, "parsing", threadCpuSeconds() - started);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoomDetailParsing)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000);

static void BM_RoomDetailRecords(benchmark::State &state)
{
    const QJsonObject object = QJsonDocument::fromJson(roomDetail(int(state.range(0)))).object();
    const double started = threadCpuSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(WorkPackageDetailDTO::fromJson(object));
    countGrowth(state, "records", threadCpuSeconds() - started);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoomDetailRecords)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000);

// The room's detail as the board reads it.
static WorkPackageDetailDTO roomRecords(int links, bool inTimeOrder = false, bool withFiles = true)
{
    return *WorkPackageDetailDTO::fromJson(
        QJsonDocument::fromJson(roomDetail(links, inTimeOrder, withFiles)).object());
}

static void columnsRepeated(benchmark::State &state, bool inTimeOrder, const char *name,
                            bool withFiles = true)
{
    const WorkPackageDetailDTO detail = roomRecords(int(state.range(0)), inTimeOrder, withFiles);
    const double started = threadCpuSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(roomBoardTasks(detail));
    countGrowth(state, name, threadCpuSeconds() - started);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

static void BM_RoomBoardColumns(benchmark::State &state)
{
    columnsRepeated(state, false, "columns");
}
BENCHMARK(BM_RoomBoardColumns)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000);

// The same room with its cards' times growing with their place in the links: each lane is then
// read back through the links in order, newest first.
static void BM_RoomBoardColumnsInTimeOrder(benchmark::State &state)
{
    columnsRepeated(state, true, "columns in time order");
}
BENCHMARK(BM_RoomBoardColumnsInTimeOrder)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000);

// A room of cards only: the board's cost without joining files and defects to their cards.
static void BM_RoomBoardColumnsWithoutFiles(benchmark::State &state)
{
    columnsRepeated(state, false, "columns without files", false);
}
BENCHMARK(BM_RoomBoardColumnsWithoutFiles)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000);

// The columns of a room whose links are not in cache, as when a room's detail has just come in:
// a sweep through twice the last-level cache before each build, not timed. Repeated on the same
// links, a small room's stay in cache and a large room's do not, which alone makes the warm
// case grow faster than its work.
static void BM_RoomBoardColumnsFromMemory(benchmark::State &state)
{
    const WorkPackageDetailDTO detail = roomRecords(int(state.range(0)));
    static std::vector<char> sweep(size_t(64) << 20, 1);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < sweep.size(); i += 64)
            ++sweep[i];
        benchmark::DoNotOptimize(sweep.data());
        const double started = threadCpuSeconds();
        state.ResumeTiming();
        benchmark::DoNotOptimize(roomBoardTasks(detail));
        seconds += threadCpuSeconds() - started;
    }
    countGrowth(state, "columns from memory", seconds);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoomBoardColumnsFromMemory)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000);

BENCHMARK_MAIN();
