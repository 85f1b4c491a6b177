// The lease keeper against the stand-in: who is heartbeated, how often, how many at once, and
// what a stop or a re-claim leaves behind.
#include "coordination/delivery/lease_renewal.h"

#include "agents/agent_working_state.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "api/url_session_api_client.h"
#include "coordination/board/coordination_service.h"
#include "local_cloud_server.h"
#include "task_board.h"

#include "manual_clock.h"
#include "task_runner.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace lease_renewal_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using LocalCloud::TaskBoard;
using TestSupport::ManualClock;
using TestSupport::runTask;
using TestSupport::waitUntil;

// Keeps each diagnostic line in arrival order. The tests match exact wording, count lines by
// substring, and also check that nothing was logged, so a change to the keeper's log text shows up
// here.
class RecordingTelemetry final : public DispatchTelemetrySink
{
public:
    QStringList lines;
    void diag(const QString &line) override { lines << line; }
};

// Answers from a plain set of ids, so a test decides who is working by assigning to it, even
// between two passes.
class FakeWorking final : public AgentWorkingState
{
public:
    QSet<QString> working; // canonical ids
    // Mutable because isWorking() is const. One entry is added per question, which lets a test
    // tell a card that was considered and left alone from one that was never looked at.
    mutable QStringList asked;
    bool isWorking(const QString &agentId, const QDateTime &) const override
    {
        // Noted before the answer, so idle owners are listed too.
        asked << agentId;
        return working.contains(agentId);
    }
    void shiftForSleep(std::chrono::milliseconds, const QDateTime &) override { }
    void retireByPublish(const QString &, const QDateTime &) override { }
};

// The board client, counting the heartbeats in flight.
class CountingService final : public CoordinationServicing
{
public:
    // Holds only a reference, so the wrapped service must outlive this object. The tests pass the
    // fixture's own service, which lives until the fixture goes.
    explicit CountingService(CoordinationServicing &inner)
        : m_inner(inner)
    { }
    int started = 0;
    int inFlight = 0;
    int mostInFlight = 0;
    // When set, the listing answers from these pages (by status word, then cursor).
    std::optional<QHash<QString, TaskPage>> pages;

    QCoro::Task<TaskResult> heartbeatTask(QString ws, QString task, QString agent) override
    {
        // Counts attempts, not successes: a heartbeat that the server refuses is still included.
        ++started;
        // Raised before the co_await and lowered after it, so the span covers the whole request.
        // The peak is taken in the same step as the increment: with 7 in flight, the next call
        // makes both numbers 8.
        mostInFlight = std::max(mostInFlight, ++inFlight);
        TaskResult result = co_await m_inner.heartbeatTask(ws, task, agent);
        --inFlight;
        co_return result;
    }
    QCoro::Task<TaskListResult> listTasks(QString ws, int limit) override
    {
        // The plain forwards return the inner task as it is, with no coroutine of their own, so
        // they add no suspension point between the keeper and the real client.
        return m_inner.listTasks(ws, limit);
    }
    QCoro::Task<TaskListResult> listTasks(QString ws, std::optional<TaskStatus> status,
                                          std::optional<QString> cursor, int limit) override
    {
        return m_inner.listTasks(ws, status, cursor, limit);
    }
    QCoro::Task<APIResult<TaskPage>> listTaskPage(QString ws, std::optional<TaskStatus> status,
                                                  std::optional<QString> cursor, int limit) override
    {
        if (!pages)
            return m_inner.listTaskPage(ws, status, cursor, limit);
        // The key is the status word with the cursor glued on: "claimed" for the first page,
        // "claimedp2" for the page behind cursor "p2". An unknown key gives a default-constructed
        // page. The status is dereferenced, so scripted listings must be asked for with one.
        return scriptedPage(pages->value(taskStatusRawValue(*status) + cursor.value_or("")));
    }
    // A separate coroutine, because listTaskPage() uses plain returns to pass on the inner task
    // and a function can't mix those with co_return. The page is taken by value so that the
    // coroutine's frame owns it.
    static QCoro::Task<APIResult<TaskPage>> scriptedPage(TaskPage page) { co_return page; }
    QCoro::Task<APIResult<EventListResult>> listEvents(QString ws, std::optional<QString> topic,
                                                       std::optional<qint64> after,
                                                       int limit) override
    {
        return m_inner.listEvents(ws, topic, after, limit);
    }
    QCoro::Task<TaskResult> claimTask(QString ws, QString task, QString agent,
                                      std::optional<qint64> lease) override
    {
        return m_inner.claimTask(ws, task, agent, lease);
    }
    QCoro::Task<TaskResult> claimTask(QString ws, QString task, QString agent,
                                      std::optional<qint64> lease, bool releaseHold) override
    {
        return m_inner.claimTask(ws, task, agent, lease, releaseHold);
    }
    QCoro::Task<TaskResult> completeTask(QString ws, QString task, QString agent) override
    {
        return m_inner.completeTask(ws, task, agent);
    }
    QCoro::Task<TaskResult> failTask(QString ws, QString task, QString agent,
                                     QString error) override
    {
        return m_inner.failTask(ws, task, agent, error);
    }
    QCoro::Task<TaskResult> startTask(QString ws, QString task, QString agent) override
    {
        return m_inner.startTask(ws, task, agent);
    }
    QCoro::Task<TaskResult> blockTask(QString ws, QString task, QString agent,
                                      QString reason) override
    {
        return m_inner.blockTask(ws, task, agent, reason);
    }
    QCoro::Task<TaskResult> unblockTask(QString ws, QString task, QString agent) override
    {
        return m_inner.unblockTask(ws, task, agent);
    }
    QCoro::Task<TaskResult> releaseTask(QString ws, QString task, QString agent) override
    {
        return m_inner.releaseTask(ws, task, agent);
    }
    QCoro::Task<TaskResult> reopenTask(QString ws, QString task, QString agent) override
    {
        return m_inner.reopenTask(ws, task, agent);
    }

private:
    CoordinationServicing &m_inner;
};

// Runs the keeper against a local HTTP server on manual time. A typical test claims cards, names
// the working agents, starts the keeper, and then alternates settle() and elapse() to step through
// its passes one by one.
class LeaseRenewalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The server gets the same clock as the client and the keeper, so leases run out when a
        // test advances that clock. It has to be up first, since the workspace and the base URL
        // both come from it.
        cloud = LocalCloudServer::start(&clock);
        ASSERT_TRUE(cloud);
        workspaceId = cloud->state()
                          .createWorkspace("Board", "board", LocalCloudServer::developmentUser.id)
                          .id;
        api = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
        service = std::make_shared<CoordinationService>(*api);
        // Stored by pointer, so a test may change the set after the keeper has started.
        renewal.setWorkingState(&working);
    }

    // A card claimed by `agent` with a lease of `leaseSeconds`.
    QString claimedCard(const QString &agent, qint64 leaseSeconds = 120)
    {
        // Created directly in the server's state, while the claim below goes through the real
        // client. The claim therefore appears among the received requests and the creation does
        // not.
        const QString taskId = cloud->state()
                                   .area<TaskBoard>()
                                   .create(cloud->state(), workspaceId, "Card", {},
                                           LocalCloudServer::developmentUser.id)
                                   .value("id")
                                   .toString();
        // EXPECT rather than ASSERT: GoogleTest's fatal assertions work only in functions that
        // return void.
        EXPECT_TRUE(*runTask(service->claimTask(workspaceId, taskId, agent, leaseSeconds)));
        return taskId;
    }

    QString heartbeatPath(const QString &taskId) const
    {
        return "/api/workspaces/" + workspaceId + "/tasks/" + taskId + "/heartbeat";
    }

    // The agent ids of the heartbeats the stand-in received, in order.
    QStringList heartbeats(const QString &taskId) const
    {
        QStringList agents;
        for (const auto &request : cloud->received()) {
            // Matches the method and the full path, so heartbeats for other cards don't count.
            if (request.method == "POST" && request.path == heartbeatPath(taskId))
                agents << request.jsonBody()->value("agent_id").toString();
        }
        return agents;
    }

    // Counts for all cards together, unlike heartbeats(), which looks at one.
    int heartbeatCount() const
    {
        int count = 0;
        for (const auto &request : cloud->received())
            count += request.path.endsWith("/heartbeat") ? 1 : 0;
        return count;
    }

    // Asks through the client, so each call adds a listing request to what the server has
    // received. A card that isn't listed gives nullopt, which compares unequal to every status and
    // fails the caller's check.
    std::optional<TaskStatus> statusOf(const QString &taskId)
    {
        const auto tasks = runTask(service->listTasks(workspaceId, 500));
        for (const CoordinationTask &task : tasks->value()) {
            if (task.id == taskId)
                return task.content.status;
        }
        return std::nullopt;
    }

    // Lets the loop finish its pass and go to sleep.
    void settle()
    {
        // One pending sleeper means the pass is over and the keeper waits for the next one. This
        // works because the keeper's pauses have a clock to themselves; the client's time-outs
        // would otherwise be counted as well.
        ASSERT_TRUE(waitUntil([&] { return pauses.pendingSleepers() == 1; }));
    }

    // Time moves for everyone; the keeper's pauses end when due.
    void elapse(TallowinKit::Milliseconds step)
    {
        // The shared clock moves first, so that a keeper woken by the second call already reads
        // the new time when it judges how old a renewal is.
        clock.advance(step);
        pauses.advance(step);
    }

    // Starts at 12:00 UTC, which places the 13:00 expiry used by listed() one hour ahead.
    ManualClock clock {QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    // The keeper's own pauses, apart from the API client's time-outs.
    ManualClock pauses;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    std::unique_ptr<LocalCloudServer> cloud;
    std::unique_ptr<URLSessionAPIClient> api;
    std::shared_ptr<CoordinationService> service;
    QString workspaceId;
    RecordingTelemetry telemetry;
    FakeWorking working;
    // Declared last and so destroyed first: it refers to the clocks, the telemetry and the working
    // state above, all of which must still exist when it goes.
    LeaseRenewal renewal {clock, pauses, telemetry};
};

} // namespace

TEST_F(LeaseRenewalTest, KeepsAWorkingOwnersCardAliveUnderTheClaimsOwnId)
{
    // The claim names "claude-mcp" while the working set holds "claude". The keeper has to ask
    // about the canonical id but send the heartbeat under the id in the claim.
    const QString kept = claimedCard("claude-mcp");
    const QString idle = claimedCard("codex");
    working.working = {"claude"};

    renewal.start(service, workspaceId);
    settle();
    EXPECT_EQ(heartbeats(kept), QStringList {"claude-mcp"});
    EXPECT_TRUE(heartbeats(idle).isEmpty());
    EXPECT_TRUE(working.asked.contains("codex")); // seen, not heartbeated
    EXPECT_EQ(renewal.lastRenewedAt().value(kept), clock.now());
    // A pause of 90 s against a lease of 120 s leaves 30 s to spare at each renewal.
    EXPECT_EQ(pauses.nextDeadlineIn(), std::optional<TallowinKit::Milliseconds>(90s));

    // Passes 2 to 5 run at 90, 180, 270 and 360 s, and each adds exactly one heartbeat. A record
    // that is exactly 90 s old therefore counts as due; if it were skipped, every second pass
    // would miss.
    for (int pass = 2; pass <= 5; ++pass) {
        elapse(90s);
        settle();
        EXPECT_EQ(heartbeats(kept).size(), pass);
    }
    // 360 s on, three times the lease: still held; the idle owner's card went back.
    EXPECT_EQ(statusOf(kept), TaskStatus::Claimed);
    // Nobody renewed this card, so its lease ended at 120 s.
    EXPECT_EQ(statusOf(idle), TaskStatus::Ready);
    EXPECT_TRUE(telemetry.lines.contains("[lease] renewed " + kept
                                         + " for claude-mcp (owner observed working)"));
}

TEST_F(LeaseRenewalTest, NeverHasMoreThanEightHeartbeatsInFlight)
{
    auto counting = std::make_shared<CountingService>(*service);
    for (int n = 0; n < 20; ++n) {
        const QString taskId = claimedCard("claude");
        // The delay makes the requests overlap. Without it, early answers could free their places
        // before the limit is reached, and the peak would say little.
        cloud->faults().add(Fault::delayed(30ms).on("POST", heartbeatPath(taskId)));
    }
    working.working = {"claude"};
    renewal.start(counting, workspaceId);
    settle();
    // The keeper sleeps only after all 20 are answered, so the limit delays cards within a pass
    // but drops none.
    EXPECT_EQ(heartbeatCount(), 20);
    EXPECT_EQ(renewal.lastRenewedAt().size(), 20);
    // Equality checks both sides: more than 8 at once fails, and so does a keeper that sends them
    // one after another.
    EXPECT_EQ(counting->mostInFlight, 8);
    EXPECT_EQ(counting->inFlight, 0);
}

// A listed card: its status and the agent its claim names (none: no claim at all).
CoordinationTask listed(const QString &id, TaskStatus status, std::optional<QString> holder)
{
    CoordinationTask task;
    task.id = id;
    task.content.status = status;
    // Three cases: nullopt leaves the card without a claim, a null string gives a claim that names
    // no agent, and any other string is written as the holder.
    if (holder) {
        TallowinKit::JSONValue::Object claim;
        if (!holder->isNull())
            claim.insert("agent_id", TallowinKit::JSONValue::string(*holder));
        claim.insert("lease_expires_at", TallowinKit::JSONValue::string("2026-03-01T13:00:00Z"));
        task.metadata
            = TallowinKit::JSONValue::object({{"claim", TallowinKit::JSONValue::object(claim)}});
    }
    return task;
}

TEST_F(LeaseRenewalTest, APassConsidersEachHeldCardOnceAndOnlyCardsWithAHolder)
{
    auto scripted = std::make_shared<CountingService>(*service);
    // Of the five cards on the first page only t_1 qualifies. The others have the wrong status, a
    // claim without an agent, no claim, or an empty id. Cursor "p2" leads to t_2, and t_1 turns up
    // again under "running", like a card that was started between the two listings.
    scripted->pages = QHash<QString, TaskPage> {
        {"claimed",
         {{listed("t_1", TaskStatus::Claimed, "claude-mcp"),
           listed("t_ready", TaskStatus::Ready, "claude"),
           listed("t_noagent", TaskStatus::Claimed, QString()),
           listed("t_noclaim", TaskStatus::Claimed, std::nullopt),
           listed("", TaskStatus::Claimed, "claude")},
          QString("p2")}},
        {"claimedp2", {{listed("t_2", TaskStatus::Claimed, "codex")}, std::nullopt}},
        {"running", {{listed("t_1", TaskStatus::Running, "claude-mcp")}, std::nullopt}}};
    working.working = {"claude"};
    renewal.start(scripted, workspaceId);
    settle();
    // t_1 and t_2 are seen (t_1 once, though listed twice); only the working owner's is renewed.
    EXPECT_EQ(working.asked, (QStringList {"claude", "codex"}));
    // Only t_1 gets this far: codex, who holds t_2, is not in the working set.
    EXPECT_EQ(scripted->started, 1);
    // The space after "renew" matters: it keeps "renewed" lines out, so this counts only the
    // failed renewal.
    EXPECT_EQ(telemetry.lines.filter("[lease] renew ").size(), 1); // the stand-in has no t_1
    // A refused heartbeat doesn't make the pass incomplete.
    EXPECT_TRUE(telemetry.lines.filter("scan").isEmpty()); // a complete pass logs no summary
}

TEST_F(LeaseRenewalTest, AStopDuringThePassRecordsAndLogsNothing)
{
    claimedCard("claude");
    working.working = {"claude"};
    // Holds back the answer to the listing, so that the stop can fall while the pass still waits
    // for it.
    cloud->faults().add(
        Fault::delayed(100ms).on("GET", "/api/workspaces/" + workspaceId + "/tasks"));
    renewal.start(service, workspaceId);
    ASSERT_TRUE(waitUntil([&] { return !cloud->received().isEmpty(); }));
    renewal.stop();
    // Three times the delay, so that an answer arriving after the stop would still have time to
    // cause a heartbeat or a log line.
    TestSupport::processEventsFor(300ms);
    EXPECT_EQ(heartbeatCount(), 0);
    EXPECT_TRUE(telemetry.lines.isEmpty()) << qPrintable(telemetry.lines.join('\n'));
    EXPECT_TRUE(renewal.lastRenewedAt().isEmpty());
    // No sleeper is left, so the loop has ended and isn't merely waiting for its next pass.
    EXPECT_EQ(pauses.pendingSleepers(), 0);
}

TEST_F(LeaseRenewalTest, AStopWithHeartbeatsInFlightStartsNoMore)
{
    auto counting = std::make_shared<CountingService>(*service);
    // Twelve cards for eight places: four are still waiting when the stop comes.
    for (int n = 0; n < 12; ++n) {
        const QString taskId = claimedCard("claude");
        cloud->faults().add(Fault::delayed(150ms).on("POST", heartbeatPath(taskId)));
    }
    working.working = {"claude"};
    renewal.start(counting, workspaceId);
    // The eighth start fills the limit, and the 150 ms delay keeps these requests open while
    // stop() is called.
    ASSERT_TRUE(waitUntil([&] { return counting->started == 8; }));
    renewal.stop();
    ASSERT_TRUE(waitUntil([&] { return counting->inFlight == 0; }));
    // Eight places are free again by now. The extra time gives a keeper that ignored the stop the
    // chance to start the remaining four.
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(counting->started, 8);
    EXPECT_EQ(heartbeatCount(), 8);
    EXPECT_EQ(telemetry.lines.filter("[lease] renewed ").size(), 8); // they finish and count
    EXPECT_TRUE(telemetry.lines.filter("scan").isEmpty());
    // Empty although eight heartbeats succeeded: answers that arrive after a stop leave no renewal
    // record behind.
    EXPECT_TRUE(renewal.lastRenewedAt().isEmpty());
}

TEST_F(LeaseRenewalTest, AListingThatFailsThreeTimesStopsThatStatusShort)
{
    // This card is started, so it is listed under "running". It shows that giving up on the
    // claimed listing doesn't keep the pass from the next status.
    const QString running = claimedCard("claude");
    ASSERT_TRUE(*runTask(service->startTask(workspaceId, running, "claude")));
    working.working = {"claude"};
    // The fault applies to the path, whatever status is asked for. Claimed cards are listed first,
    // so their three attempts use it up and the running listing gets through.
    cloud->faults().add(Fault::status(503, "unavailable", "Try later.")
                            .on("GET", "/api/workspaces/" + workspaceId + "/tasks")
                            .times(3));
    renewal.start(service, workspaceId);
    // Three attempts have two pauses between them. Waiting for a deadline of exactly 2 s tells
    // such a retry pause from the 90 s sleep after a pass.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(waitUntil([&] {
            return pauses.nextDeadlineIn() == std::optional<TallowinKit::Milliseconds>(2s);
        }));
        elapse(2s);
    }
    settle();
    const QStringList failures = telemetry.lines.filter("[lease] list claimed page failed");
    ASSERT_EQ(failures.size(), 3);
    EXPECT_TRUE(failures.at(0).startsWith("[lease] list claimed page failed (attempt 1/3) — "));
    EXPECT_TRUE(failures.at(2).contains("(attempt 3/3)"));
    EXPECT_TRUE(telemetry.lines.contains(
        "[lease] claimed scan stopped short after 3 failed attempts — cards past it wait for the "
        "next tick"));
    EXPECT_EQ(heartbeats(running), QStringList {"claude"});
    // "Seen" counts the cards the pass reached, here just the running one. The summary is the last
    // line because it is written once the other statuses are done.
    EXPECT_EQ(telemetry.lines.last(),
              "[lease] scan incomplete — renewed 1 of 1 seen; retrying next tick");
}

TEST_F(LeaseRenewalTest, ReclaimAnswersByWhatTheServerSays)
{
    // Before start() there is no service to ask, so the call fails at once and sends nothing.
    EXPECT_EQ(runTask(renewal.reclaim("t", "claude")), LeaseRenewal::ReclaimOutcome::Failed);
    EXPECT_TRUE(cloud->received().isEmpty());

    // Nobody is in the working set, so the passes renew neither card. After 61 s the 60 s lease
    // has run out and the 600 s lease is still good.
    const QString lost = claimedCard("claude-mcp", 60);
    const QString taken = claimedCard("codex", 600);
    renewal.start(service, workspaceId);
    settle();
    elapse(61s); // the stand-in takes the first card back
    // The keeper's 90 s pause isn't over yet, so it is still asleep from the pass before.
    settle();
    ASSERT_EQ(statusOf(lost), TaskStatus::Ready);
    // Cleared so that the exact comparison below sees only what the re-claim logs.
    telemetry.lines.clear();

    EXPECT_EQ(runTask(renewal.reclaim(lost, "claude-mcp")),
              LeaseRenewal::ReclaimOutcome::Reclaimed);
    // Running and not just Claimed: a successful re-claim also moves the card on to the working
    // status.
    EXPECT_EQ(statusOf(lost), TaskStatus::Running);
    // A re-claim is recorded like a heartbeat, and later passes take it into account.
    EXPECT_EQ(renewal.lastRenewedAt().value(lost), clock.now());
    EXPECT_EQ(telemetry.lines,
              QStringList {"[lease] reclaim answered — " + lost
                           + " re-claimed for claude-mcp, still observed working"});

    // Codex still holds this card, so the refusal is reported as an outcome of its own and not as
    // a failure.
    EXPECT_EQ(runTask(renewal.reclaim(taken, "claude")),
              LeaseRenewal::ReclaimOutcome::ClaimedElsewhere);
    EXPECT_FALSE(renewal.lastRenewedAt().contains(taken));
    EXPECT_EQ(telemetry.lines.last(),
              "[lease] re-claim of " + taken + " for claude skipped — already claimed elsewhere");

    cloud->faults().add(
        Fault::status(503, "unavailable", "Try later.")
            .on("POST", "/api/workspaces/" + workspaceId + "/tasks/" + taken + "/claim"));
    // A server error says nothing about who holds the card, so it must not be reported as claimed
    // elsewhere, even when the caller is the holder.
    EXPECT_EQ(runTask(renewal.reclaim(taken, "codex")), LeaseRenewal::ReclaimOutcome::Failed);
    EXPECT_TRUE(
        telemetry.lines.last().startsWith("[lease] re-claim of " + taken + " for codex failed — "));
    EXPECT_TRUE(telemetry.lines.last().endsWith("; escalating"));
}

TEST_F(LeaseRenewalTest, SkipsCardsRenewedWithinNinetySecondsAndForgetsAfter180)
{
    // One hour is longer than the 270 s this test covers, so no lease runs out and only the age of
    // the records matters.
    const QString recent = claimedCard("claude", 3600);
    const QString due = claimedCard("claude", 3600);
    working.working = {"claude"};
    renewal.start(service, workspaceId);
    settle();
    ASSERT_EQ(heartbeatCount(), 2);
    // A re-claim 30 s before the next pass keeps that pass off the card.
    elapse(60s);
    ASSERT_EQ(runTask(renewal.reclaim(recent, "claude")), LeaseRenewal::ReclaimOutcome::Reclaimed);
    elapse(30s);
    // At 90 s the re-claimed card's record is 30 s old and is skipped, while the other's is 90 s
    // old and is renewed. The records now date from 60 s and 90 s.
    settle();
    // Still the single heartbeat from the first pass: a re-claim goes to the claim endpoint.
    EXPECT_EQ(heartbeats(recent), QStringList {"claude"});
    EXPECT_EQ(heartbeats(due).size(), 2);

    // With nobody working nothing is renewed, so from here on the records only grow older.
    working.working.clear();
    elapse(90s); // records 120 s and 90 s old stay
    settle();
    EXPECT_EQ(renewal.lastRenewedAt().keys().size(), 2);
    elapse(90s); // 210 s and 180 s old: both go
    settle();
    EXPECT_TRUE(renewal.lastRenewedAt().isEmpty());
}

} // namespace lease_renewal_test
