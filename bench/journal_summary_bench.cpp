// Building the journal's summary for each window over a busy workspace: 200 objects, 250
// defects, 500 cards and 250 events, with a roster and a room index.
#include "rooms/journal/journal_summary.h"

#include "coordination/board/coordination_records.h"
#include "memory/memory_records.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

// The fixture that one benchmark run reads. linkedRooms is keyed by an object's id and holds a
// room's id, and its rooms share the room_N names that the events use as their subject.
struct Workspace
{
    QList<MemoryObjectDTO> objects;
    QList<MemoryObjectDTO> defects;
    QList<TallowinKit::CoordinationEvent> events;
    QList<CoordinationTask> tasks;
    QSet<QString> roster {QStringLiteral("claude"), QStringLiteral("codex")};
    QHash<QString, QString> linkedRooms;
};

// A fixed instant rather than the clock: every stamp is counted back from it and build() gets it
// too, so the ages of the records are the same on each run.
const QDateTime now(QDate(2026, 3, 31), QTime(10, 0), QTimeZone::utc());

// Counts back from the fixed instant, in UTC: 5 gives 2026-03-31T05:00:00.000Z.
QString hoursAgo(int hours)
{
    return now.addSecs(-3600 * hours).toString(Qt::ISODateWithMs);
}

// Goes through fromJson, whose result is dereferenced unchecked, so the fields here must stay ones
// it accepts. The id joins type and index, as in obj_artifact_10, which the events' attachments
// rely on. Records are five hours apart: index 199 is 995 hours old.
MemoryObjectDTO object(int i, const QString &type, const QJsonObject &content)
{
    // The third source is not in the roster, so both listed and unlisted sources occur.
    static const char *const sources[] {"claude", "codex", "cursor"};
    return *MemoryObjectDTO::fromJson(
        QJsonObject {{"id", QStringLiteral("obj_%1_%2").arg(type).arg(i)},
                     {"workspace_id", "ws"},
                     {"type", type},
                     {"title", QStringLiteral("Output %1").arg(i)},
                     {"content", content},
                     {"metadata", QJsonObject {{"source", sources[i % 3]}}},
                     {"created_at", hoursAgo(i * 5)},
                     {"updated_at", hoursAgo(i * 5)}});
}

Workspace busyWorkspace()
{
    static const char *const types[] {"artifact", "implementation_plan", "research_note", "note",
                                      "architecture_decision"};
    Workspace ws;
    for (int i = 0; i < 200; ++i) {
        ws.objects << object(i, types[i % 5],
                             {{"body", "## Notes\n\nA [linked](https://x.invalid) line, **bold**."},
                              {"filename", "shot.png"},
                              {"mime", "image/png"},
                              {"size_bytes", 4096}});
        // Links 67 of the 200 objects, spread over eight rooms (room_0, room_3, up to room_21).
        if (i % 3 == 0)
            ws.linkedRooms.insert(ws.objects.last().id, QStringLiteral("room_%1").arg(i % 24));
    }
    static const char *const found[] {"pre_merge", "downstream", "review", ""};
    for (int i = 0; i < 250; ++i)
        ws.defects << object(i, "defect", {{"found_at", found[i % 4]}});
    for (int i = 0; i < 500; ++i) {
        CoordinationTask task;
        task.id = QStringLiteral("task_%1").arg(i);
        task.title = QStringLiteral("Card %1").arg(i);
        // Cards age with their index, so the completed half is the newer one, 0 to 747 hours old,
        // and the blocked half starts at 750.
        task.content.status = i < 250 ? TaskStatus::Completed : TaskStatus::Blocked;
        task.updated_at = hoursAgo(i * 3);
        ws.tasks << task;
    }
    for (int i = 0; i < 250; ++i) {
        TallowinKit::CoordinationEvent event;
        event.id = QStringLiteral("evt_%1").arg(i);
        event.topic = QStringLiteral("agent.message");
        event.source = i % 2 ? QStringLiteral("claude") : QStringLiteral("codex-mcp");
        event.seq = i + 1;
        event.created_at = hoursAgo(i * 4);
        event.subject_object_id = QStringLiteral("room_%1").arg(i % 24);
        // The order of the tests matters: 35 divides by both 5 and 7 and becomes a code link. That
        // makes 50 code links, 28 decision requests and 172 messages with an attachment.
        if (i % 5 == 0) {
            event.type = QStringLiteral("work_package.code_linked");
        } else if (i % 7 == 0) {
            event.type = QStringLiteral("agent.message");
            event.payload = TallowinKit::JSONValue::decode(
                QStringLiteral(R"({"decision_request":{"id":"r%1","question":"Ship?","to":"human",)"
                               R"("agent_id":"claude","options":[{"label":"Yes"}]}})")
                    .arg(i)
                    .toUtf8());
        } else {
            event.type = QStringLiteral("agent.message");
            // Rounds down to a multiple of 5, where the objects are artifacts: event 13 attaches
            // obj_artifact_10. From event 201 on, the id matches none of the 200 objects.
            event.payload = TallowinKit::JSONValue::decode(
                QStringLiteral(R"({"attachments":[{"object_id":"obj_artifact_%1"}],)"
                               R"("mentions":["claude","all"]})")
                    .arg((i / 5) * 5)
                    .toUtf8());
        }
        ws.events << event;
    }
    return ws;
}

void buildSummary(benchmark::State &state)
{
    // Built before the timed loop, so only the summary is measured.
    const Workspace ws = busyWorkspace();
    const JournalWindow window = allJournalWindows[std::size_t(state.range(0))];
    for (auto _ : state) {
        JournalSummary summary
            = JournalSummary::build(window, ws.objects, ws.defects, ws.events, ws.tasks, ws.roster,
                                    ws.linkedRooms, now, QTimeZone::utc(), 120);
        // Keeps the compiler from dropping a summary that nothing reads.
        benchmark::DoNotOptimize(summary);
    }
    state.SetLabel(journalWindowRawValue(window).toStdString());
}

} // namespace

// Both ends are included: indexes 0, 1 and 2 of allJournalWindows each get a run.
BENCHMARK(buildSummary)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
