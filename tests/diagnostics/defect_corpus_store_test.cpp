// The defect corpus against the stand-in on a manual clock: five requests per load, joined
// refreshes, the freshness window, a workspace change during a load, a failed load, and filing a
// defect that the next load counts.
#include "diagnostics/bug_reports/defect_corpus_store.h"
#include "diagnostics/bug_reports/defect_publisher.h"
#include "fault_script.h"
#include "stand_in_client.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace defect_corpus_store_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;

// Drives a store's coroutine loads against a server object the tests can reach into, then compares
// what the server was asked with what the store publishes. A test seeds objects straight into the
// server's state, starts a load and reads the result through cells() and practices(), while
// listings() tells which requests went out. The store runs on the stand's clock, so advancing that
// clock ages the corpus without waiting. Tests about overlap hold the replies behind a gate, act
// while the load is suspended, and open the gate before they join the task.
class CorpusStore : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test goes on to dereference a
        // missing cloud.
        ASSERT_TRUE(stand.cloud);
        other = stand.cloud->state()
                    .createWorkspace("Other", "other",
                                     LocalCloud::LocalCloudServer::developmentUser.id)
                    .id;
    }
    // Six completed implementation cards of four criteria for `agent`, two reviewed, one
    // defect that escaped and one caught, and seven clean practices.
    void seedRecord(const QString &workspace, const QString &agent)
    {
        auto &objects = stand.cloud->state().area<LocalCloud::MemoryObjects>();
        for (int i = 0; i < 6; ++i) {
            // The id comes from the server's state, and a review can only be tied to its card by
            // repeating that id as task_id.
            const QString id
                = objects
                      .create(stand.cloud->state(), workspace, "task", QString("card %1").arg(i),
                              QJsonObject {{"task_type", "implementation"},
                                           {"criteria_total", 4},
                                           {"status", "completed"}},
                              QJsonObject {{"claim", QJsonObject {{"agent_id", agent}}}})
                      .value("id")
                      .toString();
            if (i < 2)
                objects.create(stand.cloud->state(), workspace, "review", "review",
                               QJsonObject {{"task_id", id}}, std::nullopt);
        }
        // "downstream" is counted as escaped and "at_review" as caught, so the pair gives one of
        // each.
        for (const char *phase : {"downstream", "at_review"})
            objects.create(stand.cloud->state(), workspace, "defect", "defect",
                           QJsonObject {{"attributed_agent", agent},
                                        {"task_type", "implementation"},
                                        {"found_at", phase}},
                           std::nullopt);
        // One practice more than there are cards, so the track record has to limit its clean
        // count.
        for (int i = 0; i < 7; ++i)
            objects.create(
                stand.cloud->state(), workspace, "practice", QString("practice %1").arg(i),
                QJsonObject {{"attributed_agent", agent}, {"task_type", "implementation"}},
                std::nullopt);
    }
    // The object listings the stand-in received since the last call.
    QStringList listings()
    {
        QStringList seen;
        const QList<LocalCloud::HttpRequest> &received = stand.cloud->received();
        for (qsizetype i = m_seen; i < received.size(); ++i) {
            // The path is matched without its query, but the target is kept, since the query names
            // the listed type.
            if (received[i].method == "GET" && received[i].path.endsWith("/objects"))
                seen.append(QString::fromUtf8(received[i].target));
        }
        // The mark moves past every request, matching or not, so a call also discards what came
        // before it for the next count.
        m_seen = received.size();
        return seen;
    }
    void refresh(const QString &workspace, bool force = false)
    {
        // A true result means only that the task ended: a load whose listing fails passes here
        // too. The assertion leaves just this helper, so the calling test still runs its own
        // checks.
        ASSERT_TRUE(TestSupport::runTask(store.load(*stand.client, workspace, force)));
    }

    TestSupport::StandInClient stand;
    QString other;
    // Must stay declared after stand, whose clock it is constructed with. Members are destroyed in
    // reverse, so the store also goes before that clock.
    DefectCorpusStore store {stand.clock};
    qsizetype m_seen = 0;
};

TEST_F(CorpusStore, ALoadAsksForTheFiveTypesAtOnceAndCountsThem)
{
    seedRecord(stand.ws, "claude");
    refresh(stand.ws);
    const QString base = "/api/workspaces/" + stand.ws + "/objects?type=";
    // Asked side by side, so the server meets them in any order.
    QStringList asked = listings();
    asked.sort();
    QStringList expected {base + "defect&limit=250", base + "defect_claim&limit=250",
                          base + "review&limit=250", base + "task&limit=250&include_tasks=true",
                          base + "practice&limit=250"};
    expected.sort();
    EXPECT_EQ(asked, expected);
    const QHash<QString, DefectCorpus::Cell> cells = store.cells("claude");
    ASSERT_EQ(cells.keys(), QStringList {"implementation"});
    const DefectCorpus::Cell cell = cells.value("implementation");
    // Opportunities are the criteria of the completed cards: 6 cards of 4 criteria make 24.
    EXPECT_EQ(cell.opportunities, 24);
    EXPECT_EQ(cell.completedCards, 6);
    EXPECT_EQ(cell.reviewedCards, 2);
    EXPECT_EQ(cell.escaped, 1);
    EXPECT_EQ(cell.caught, 1);
    EXPECT_EQ(cell.cleanCompletions, 7);
    // Seven practices were seeded, but only three are kept for each agent.
    EXPECT_EQ(store.practices("claude").size(), 3);
    EXPECT_TRUE(store.cells("Claude").isEmpty()) << "ids compare exactly";
    EXPECT_TRUE(store.practices("codex").isEmpty());
    // Seven clean practices against six completed cards are shown as 6 of 6. The note is the
    // escaped defect; the caught one is not mentioned.
    EXPECT_EQ(DefectFitness::trackRecordLine(cells),
              QString("Track record in this workspace: 6 of 6 recent completions landed clean; "
                      "1 improvement note on file."));
    EXPECT_FALSE(store.loading());
}

TEST_F(CorpusStore, RefreshesTogetherShareOneLoad)
{
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // The five held replies are exactly one load's listings, which keeps that load unfinished
    // until the gate opens.
    stand.cloud->faults().add(
        Fault::held(gate).on("GET", "/api/workspaces/" + stand.ws + "/objects").times(5));
    // A QCoro task starts running when it is called, not when it is awaited, so the first load is
    // already under way when the second call is made.
    QCoro::Task<> first = store.load(*stand.client, stand.ws, false);
    QCoro::Task<> second = store.load(*stand.client, stand.ws, false);
    EXPECT_TRUE(store.loading());
    TestSupport::waitUntil([&] { return stand.cloud->received().size() >= 5; });
    gate->open();
    EXPECT_TRUE(TestSupport::runTask(std::move(first)));
    EXPECT_TRUE(TestSupport::runTask(std::move(second)));
    // Two separate loads would have made ten listings.
    EXPECT_EQ(listings().size(), 5);
}

TEST_F(CorpusStore, AFreshCorpusIsNotLoadedAgainUntilFiveMinutesPass)
{
    refresh(stand.ws);
    EXPECT_EQ(listings().size(), 5);
    stand.clock.advance(10s);
    refresh(stand.ws);
    EXPECT_TRUE(listings().isEmpty());
    // A forced load also restarts the freshness window. The 299 s step below ends 309 s after the
    // first load but only 299 s after this one, so nothing is asked; 2 s more makes 301 s and the
    // corpus is stale.
    refresh(stand.ws, true);
    EXPECT_EQ(listings().size(), 5) << "forced";
    stand.clock.advance(299s);
    refresh(stand.ws);
    EXPECT_TRUE(listings().isEmpty());
    stand.clock.advance(2s);
    refresh(stand.ws);
    EXPECT_EQ(listings().size(), 5);
}

TEST_F(CorpusStore, AnotherWorkspaceDuringALoadPublishesOnlyItsOwnData)
{
    seedRecord(stand.ws, "claude");
    seedRecord(other, "codex");
    refresh(stand.ws);
    ASSERT_FALSE(store.cells("claude").isEmpty());
    // Past the five-minute window, so the next load of the same workspace really sends requests
    // and can be caught halfway.
    stand.clock.advance(400s);
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // The fault matches the first workspace's path only, so the listings of the other workspace
    // are answered while these wait.
    stand.cloud->faults().add(
        Fault::held(gate).on("GET", "/api/workspaces/" + stand.ws + "/objects").times(5));
    QCoro::Task<> old = store.load(*stand.client, stand.ws, false);
    TestSupport::waitUntil([&] { return listings().size() == 5; });
    // From the switch on, the old workspace's agents never show again.
    bool sawClaude = false;
    // Looks at the cells on each signal, so data that appeared briefly and was replaced again
    // would still be noticed. Once set, the flag stays set.
    QObject::connect(&store, &DefectCorpusStore::changed,
                     [&] { sawClaude = sawClaude || !store.cells("claude").isEmpty(); });
    QCoro::Task<> next = store.load(*stand.client, other, false);
    // Nothing has been awaited since the call, so the old cells must be dropped in the synchronous
    // start of load().
    EXPECT_TRUE(store.cells("claude").isEmpty()) << "emptied at once";
    EXPECT_TRUE(TestSupport::runTask(std::move(next)));
    // Opened only after the new load has finished, so the old replies arrive last, when they could
    // overwrite the newer data.
    gate->open();
    EXPECT_TRUE(TestSupport::runTask(std::move(old)));
    EXPECT_FALSE(sawClaude);
    EXPECT_TRUE(store.cells("claude").isEmpty());
    EXPECT_EQ(store.cells("codex").value("implementation").completedCards, 6);
    EXPECT_EQ(store.loadedWorkspace(), other);
    EXPECT_FALSE(store.loading());
}

TEST_F(CorpusStore, AFailedLoadKeepsWhatWasThereAndTriesAgainNextTime)
{
    seedRecord(stand.ws, "claude");
    refresh(stand.ws);
    stand.clock.advance(301s);
    // Only one of the five listings fails, which is enough to reject the whole load. Without
    // times() the fault answers a single request, so the second refresh below succeeds.
    stand.cloud->faults().add(Fault::status(500, "boom", "The objects store is down.")
                                  .on("GET", "/api/workspaces/" + stand.ws + "/objects")
                                  .withQuery("type", "review"));
    // Drops the first refresh's listings, so the count below covers only the failed load and its
    // repeat.
    listings();
    refresh(stand.ws);
    EXPECT_EQ(store.cells("claude").value("implementation").completedCards, 6);
    EXPECT_FALSE(store.loading());
    refresh(stand.ws);
    // The clock does not move between the two refreshes, so five plus five listings show that a
    // failed load does not count as fresh.
    EXPECT_EQ(listings().size(), 10) << "the failure left the corpus stale";
}

TEST_F(CorpusStore, AFilledDefectIsCountedAsCaughtByTheNextLoad)
{
    DefectPublisher publisher;
    // The fields go by position: origin card, its task type, its criteria count, the agent, the
    // criterion, the delivered note, the defect class, the severity, the blamed stage, and whether
    // the criterion came from the acceptance criteria.
    const DefectPublisher::Draft draft {
        "task_1", QString("implementation"), 2,        QString("claude"), "ship the lane",
        "",       "missed_requirement",      "rework", "execution",       true};
    const auto filed = TestSupport::runTask(publisher.file(*stand.client, stand.ws, draft));
    // Two layers are checked: first that the task ended with a result, then which alternative that
    // result holds.
    ASSERT_TRUE(filed);
    ASSERT_TRUE(std::holds_alternative<DefectPublisher::Filed>(*filed))
        << DefectPublisher::failureText(*filed).value_or("").toStdString();
    EXPECT_FALSE(publisher.isFiling());
    refresh(stand.ws);
    // The publisher writes found_at as "at_review", which puts a filed defect among the caught
    // ones, not the escaped.
    EXPECT_EQ(store.cells("claude").value("implementation").caught, 1);
}

TEST(DefectPublisherFiling, ASecondFilingWhileOneRunsIsRefusedAndAFailureClearsTheFlag)
{
    TestSupport::StandInClient stand;
    ASSERT_TRUE(stand.cloud);
    DefectPublisher publisher;
    const DefectPublisher::Draft draft {"task_1", std::nullopt,  0,          std::nullopt, "asked",
                                        "",       "scope_drift", "cosmetic", "handoff",    true};
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    const QString objects = "/api/workspaces/" + stand.ws + "/objects";
    stand.cloud->faults().add(Fault::held(gate).on("POST", objects));
    // The filing runs up to the held request before the call returns, so the flag is already set
    // on the next line.
    QCoro::Task<DefectPublisher::Result> running = publisher.file(*stand.client, stand.ws, draft);
    EXPECT_TRUE(publisher.isFiling());
    // Refused while the first request is still held. The refusal comes back as a result with its
    // own text and stores no object.
    const auto second = TestSupport::runTask(publisher.file(*stand.client, stand.ws, draft));
    ASSERT_TRUE(second);
    EXPECT_EQ(DefectPublisher::failureText(*second), QString("A defect is already being filed."));
    gate->open();
    const auto first = TestSupport::runTask(std::move(running));
    ASSERT_TRUE(first && std::holds_alternative<DefectPublisher::Filed>(*first));

    stand.cloud->faults().add(
        Fault::status(500, "boom", "The objects store is down.").on("POST", objects));
    const auto failed = TestSupport::runTask(publisher.file(*stand.client, stand.ws, draft));
    ASSERT_TRUE(failed && std::holds_alternative<APIError>(*failed));
    EXPECT_EQ(DefectPublisher::failureText(*failed),
              std::get<APIError>(*failed).errorDescription());
    EXPECT_FALSE(publisher.isFiling());
    // A flag left set by the failure would make this filing return the refusal instead of Filed.
    const auto next = TestSupport::runTask(publisher.file(*stand.client, stand.ws, draft));
    ASSERT_TRUE(next && std::holds_alternative<DefectPublisher::Filed>(*next));
    int defects = 0;
    for (const QJsonObject &object :
         stand.cloud->state().area<LocalCloud::MemoryObjects>().objects(stand.ws)) {
        if (object.value("type") == "defect") {
            ++defects;
            // The draft names no agent, and the key is then left out altogether instead of being
            // stored as null.
            EXPECT_FALSE(object.value("content").toObject().contains("attributed_agent"));
        }
    }
    // Of the four attempts, only the first and the last stored an object; the refused and the
    // failed one added nothing.
    EXPECT_EQ(defects, 2);
}

} // namespace defect_corpus_store_test
