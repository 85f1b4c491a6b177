// How long a conversation takes to project its events into a timeline, and to merge one poll's
// page of 50 events into its window with the trim that follows.
#include "discussion/discussion_view_model.h"
#include "discussion/first_message_milestone.h"
#include "discussion/timeline_snapshot.h"
#include "discussion/transcript_cache.h"
#include "discussion_doubles.h"
#include "quiet_neighbours.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using TallowinKit::CoordinationEvent;
using TallowinKit::EventListResult;
using TallowinKit::JSONValue;

namespace {

// A transcript as conversations have them: agent and person messages with mentions, some
// replies, notes, permission asks and decisions, across several days.
QList<CoordinationEvent> transcript(qint64 first, qint64 count)
{
    // The sender is picked by seq % 4, so seq 4 is codex, 5 claude-code, 6 cursor and 7 manual.
    static const QStringList senders {"codex", "claude-code", "cursor", "manual"};
    QList<CoordinationEvent> events;
    events.reserve(count);
    // Everything in an event derives from its seq alone, so separately built pages join up without
    // gaps or clashing ids: transcript(1, 250) ends at evt_250 and transcript(251, 50) begins at
    // evt_251.
    for (qint64 seq = first; seq < first + count; ++seq) {
        CoordinationEvent e;
        e.id = QStringLiteral("evt_%1").arg(seq);
        e.workspace_id = QStringLiteral("ws");
        e.topic = QStringLiteral("agent.message");
        e.seq = seq;
        e.source = senders.at(seq % senders.size());
        // Manual events carry the actor id "u1", the same id both benchmarks pass in as the user,
        // so a quarter of the transcript comes from that user.
        e.actor_id = e.source == QLatin1String("manual") ? QStringLiteral("u1") : e.source;
        // Events lie 97 seconds apart from a fixed UTC start, so timestamps rise with seq and are
        // the same on each run. A day holds about 890 of them: seq 250 is still on 1 March at
        // 06:44:10, while seq 10000 falls on 12 March.
        e.created_at = QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC)
                           .addSecs(seq * 97)
                           .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
        JSONValue::Object payload {
            {QStringLiteral("text"),
             JSONValue::string(QStringLiteral("Step %1 for @codex done").arg(seq))},
            {QStringLiteral("mentions"),
             JSONValue::array({JSONValue::string(QStringLiteral("codex"))})}};
        // The last digit of seq picks the kind, giving seven messages, one note, one ask and one
        // decision in every ten. All kinds keep the text and mentions set above.
        switch (seq % 10) {
        case 7:
            e.type = QStringLiteral("coordinator.note");
            payload.insert(QStringLiteral("kind"), JSONValue::string(QStringLiteral("waking")));
            break;
        case 8:
            e.type = QStringLiteral("permission.requested");
            payload.insert(QStringLiteral("permission_request_id"), JSONValue::string(e.id));
            payload.insert(QStringLiteral("action"), JSONValue::string(QStringLiteral("Run")));
            payload.insert(QStringLiteral("detail"), JSONValue::string(QStringLiteral("make")));
            break;
        case 9:
            e.type = QStringLiteral("permission.decided");
            // A decision names the ask just before it, whose request id is its own event id:
            // evt_19 decides evt_18. A page starting on a seq that ends in 9 would split the pair;
            // the pages here start on 1, 251, 301 and so on, which keeps it together.
            payload.insert(QStringLiteral("permission_request_id"),
                           JSONValue::string(QStringLiteral("evt_%1").arg(seq - 1)));
            break;
        default:
            e.type = e.source == QLatin1String("manual") ? QStringLiteral("human.message")
                                                         : QStringLiteral("agent.message");
            // Within this branch that means seqs ending in 1 or 6, each replying to its
            // predecessor. The first event of a page therefore points outside it: evt_251 has
            // evt_250 as its parent.
            if (seq % 5 == 1)
                e.parent_id = QStringLiteral("evt_%1").arg(seq - 1);
        }
        // The payload is wrapped only after the switch, because the cases above still insert keys
        // into it.
        e.payload = JSONValue::object(payload);
        events.append(e);
    }
    return events;
}

QList<DiscussionAgent> roster()
{
    QList<DiscussionAgent> agents;
    for (const char *id : {"codex", "claude", "cursor"}) {
        DiscussionAgent agent;
        agent.id = QStringLiteral("row-") + QLatin1String(id);
        agent.agentId = QLatin1String(id);
        agent.displayName = QLatin1String(id).toString().toUpper();
        agent.kind = QLatin1String(id);
        agent.effectiveStatus = QStringLiteral("online");
        agents.append(agent);
    }
    return agents;
}

void BM_TimelineBuild(benchmark::State &state)
{
    const QList<CoordinationEvent> events = transcript(1, state.range(0));
    const QList<DiscussionAgent> agents = roster();
    // A fixed present, later than the last event of the largest run, keeps the input identical
    // whenever the benchmark is run.
    const QDateTime now(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC);
    for (auto _ : state) {
        auto snapshot = DiscussionTimelineSnapshot::build(events, agents, {}, {},
                                                          QStringLiteral("u1"), {}, {}, now);
        benchmark::DoNotOptimize(snapshot);
    }
    // Counts events rather than builds, so the reported rate can be compared between the 250 and
    // 10000 cases.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TimelineBuild)->Arg(250)->Arg(10000)->Unit(benchmark::kMillisecond);

// Serves a newest page of 250 events and, to every poll, the 50 events after the cursor.
class PagingService final : public DiscussionServiceDouble
{
public:
    QCoro::Task<APIResult<EventListResult>> fetchEvents(QString, DiscussionMode,
                                                        EventPagePosition position) override
    {
        // Neither branch awaits anything, so the result is ready as soon as the call returns and
        // no event loop has to turn.
        if (position.kind == EventPagePosition::Kind::Latest)
            co_return EventListResult {transcript(1, 250), 250, 1, true};
        // The supply never runs dry: a cursor of 250 yields 251 to 300 and moves to 300. The page
        // is generated within the call, so its cost is part of any timing around a poll.
        co_return EventListResult {transcript(position.seq + 1, 50), position.seq + 50, {}, {}};
    }
};

// Despite the name it lists the three agents of roster(); only the coordinator is absent. Both
// getters return references to members, so the object has to outlive their use.
struct NoRoster final : RosterReading
{
    QList<DiscussionAgent> list = roster();
    WorkspaceCoordinator none = WorkspaceCoordinator::none();
    const QList<DiscussionAgent> &agents() const override { return list; }
    const WorkspaceCoordinator &coordinator() const override { return none; }
};

// Drops the callback, so no wake ever arrives and polls happen only when the benchmark asks for
// them.
struct NoWake final : WakeSubscribing
{
    QUuid subscribe(std::function<void()>) override { return QUuid::createUuid(); }
    void unsubscribe(const QUuid &) override { }
};

void BM_PollMergeWithTrim(benchmark::State &state)
{
    // The collaborators are declared ahead of the model so that they are destroyed after it.
    TallowinKit::SystemClock clock;
    PagingService service;
    NoRoster rosterReading;
    NoWake wake;
    DiscussionTranscriptCache transcripts;
    FirstMessageMilestone milestone;
    TestSupport::QuietNeighbours neighbours {clock};
    DiscussionViewModel model(
        service, {clock, clock, rosterReading, wake, transcripts, milestone, neighbours.neighbours},
        QStringLiteral("ws"), SendScope {DiscussionMode::object(QStringLiteral("room"))},
        QStringLiteral("u1"));
    // The window after a scope load, without its poll loop.
    model.load();
    // Comes before the timed loop so that the explicit pollNewer calls are the ones measured.
    model.stopPolling();
    for (auto _ : state) {
        // The generation is read afresh for each poll, so the call always carries the model's
        // current one.
        model.pollNewer(model.generation());
        benchmark::DoNotOptimize(model.events().size());
    }
    // Checked once, after timing. The load supplies 250 events and each poll 50 more, so a count
    // other than 50 means that the merge or the trim did not happen and the figure is rejected.
    if (model.events().size() != 50)
        state.SkipWithError("the merge did not trim back to the window");
}
BENCHMARK(BM_PollMergeWithTrim)->Unit(benchmark::kMicrosecond);

} // namespace

// The application object exists before any benchmark builds a model, but its event loop is never
// started here.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
