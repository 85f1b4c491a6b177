/*
 * Runs SubscriptionClient's calls against a local server and checks both sides of each: the
 * request that went out and the result that came back. The fixture joins a real API client, a
 * token and a manual clock to a fresh workspace, and its helpers read the last request the server
 * received, so a check on a body or target must come before the next call. Some tests prepare data
 * directly in the server's state, others add faults that change its replies. Together they pin
 * down which fields are left out, how ids are encoded, how listings page and which errors reach
 * the caller.
 */
#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "board_objects.h"
#include "event_log.h"
#include "facts.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "permission_requests.h"
#include "realtime/subscription_client.h"
#include "realtime/workspace_roster_store.h"
#include "task_board.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace subscription_client_calls_test {

using LocalCloud::EventLog;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;
using namespace std::chrono_literals;

namespace {

class SubscriptionCallsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The server runs on the manual clock too, so a test can make server-side deadlines pass
        // by advancing it.
        cloud = LocalCloudServer::start(&clock);
        ASSERT_TRUE(cloud);
        ws = cloud->state()
                 .createWorkspace("Alpha", "alpha", LocalCloudServer::developmentUser.id)
                 .id;
        api = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
        // The host name is asked for through a callback, so a test can change hostName between two
        // calls.
        client = std::make_unique<SubscriptionClient>(*api, [this] { return hostName; });
    }

    QJsonObject lastBody() const
    {
        // Gives an empty object when the body is not a JSON object, so an unreadable body compares
        // equal to {}.
        return QJsonDocument::fromJson(cloud->received().last().body).object();
    }
    QString lastTarget() const { return QString::fromUtf8(cloud->received().last().target); }
    QString path(const QString &rest) const { return "/api/workspaces/" + ws + rest; }

    TestSupport::ManualClock clock;
    std::unique_ptr<LocalCloudServer> cloud;
    QString ws;
    // The surrounding blanks are deliberate: the presence test expects them to be trimmed to
    // "Desk".
    QString hostName = QStringLiteral("  Desk\n");
    // Declared before api and client, which are built on it and on tokens, so that it is destroyed
    // after them.
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    std::unique_ptr<URLSessionAPIClient> api;
    std::unique_ptr<SubscriptionClient> client;
};

class RefusedWorkspaceIdTest
    : public SubscriptionCallsTest
    , public testing::WithParamInterface<const char *>
{
};

TEST_P(RefusedWorkspaceIdTest, FailsBeforeAnyRequest)
{
    const QString id = QString::fromUtf8(GetParam());
    // Counted first, because a refusal must happen locally: the number of received requests may
    // not change.
    const qsizetype before = cloud->received().size();
    // runTask wraps the finished task's result. The star takes off that wrapper, and what is
    // tested is whether the call itself succeeded.
    EXPECT_FALSE(*runTask(client->listHosts(id)));
    EXPECT_FALSE(*runTask(client->putFact(id, "k", "v")));
    EXPECT_FALSE(*runTask(client->readFact(id, "k")));
    EXPECT_FALSE(*runTask(client->registerSubscriber(id, "console-native:d", std::nullopt)));
    EXPECT_EQ(cloud->received().size(), before);
}

std::string refusedIdName(const testing::TestParamInfo<const char *> &info)
{
    // Follows the order of the values below. GoogleTest accepts only letters, digits and
    // underscores in a test name, so the dots cannot be used themselves.
    static const std::string names[] = {"Empty", "OneDot", "TwoDots", "ThreeDots"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Ids, RefusedWorkspaceIdTest, testing::Values("", ".", "..", "..."),
                         refusedIdName);

TEST_F(SubscriptionCallsTest, AWorkspaceIdIsOneEncodedSegment)
{
    // The id is not refused here; the request goes out and the server turns it down. The slash
    // travels as %2F, so the two dots stay part of one segment and cannot lead to another path.
    EXPECT_FALSE(*runTask(client->listHosts("../" + ws)));
    EXPECT_EQ(lastTarget(), "/api/workspaces/..%2F" + ws + "/hosts?limit=100");
}

TEST_F(SubscriptionCallsTest, PresenceBodyAndConflictsFromAnotherHost)
{
    const auto first = *runTask(client->syncPresence(ws, {"codex"}, "console-native:other", {},
                                                     {{"codex", {}, QString(), "Codex"}}));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isEmpty()); // no presence_conflicts in meta
    // Compares the entire body, so it also shows what is absent: there is no usage key when no
    // usage is given, and a launchable agent carries only the fields that have a value.
    EXPECT_EQ(
        lastBody(),
        (QJsonObject {{"agent_ids", QJsonArray {"codex"}},
                      {"host_session_id", "console-native:other"},
                      {"host",
                       QJsonObject {{"name", "Desk"},
                                    {"platform", "linux"},
                                    {"app", "native"},
                                    {"launchable_agents",
                                     QJsonArray {QJsonObject {{"agent_id", "codex"},
                                                              {"display_name", "Codex"}}}}}}}));

    // A name of nothing but blanks is empty once trimmed, so "This computer" takes its place.
    hostName = QStringLiteral("   ");
    // A second session now claims codex, which the first still holds. The call succeeds all the
    // same and reports codex as a conflict; claude is free and is not listed.
    const auto second = *runTask(client->syncPresence(ws, {"codex", "claude"}, "console-native:me",
                                                      {{"codex", QString(), 0, std::nullopt}}, {}));
    ASSERT_TRUE(second);
    ASSERT_EQ(second->size(), 1);
    EXPECT_EQ(second->first().agentId, "codex");
    EXPECT_EQ(second->first().heldBySessionId, "console-native:other");
    EXPECT_EQ(second->first().heldByHost->name, "Desk");
    // The agent id is matched without regard to case.
    EXPECT_EQ(WorkspaceRosterStore::presenceConflictText("CODEX", *second),
              "Already running on Desk");
    const QJsonObject body = lastBody();
    EXPECT_EQ(body.value("host").toObject().value("name").toString(), "This computer");
    EXPECT_EQ(body.value("host").toObject().value("launchable_agents").toArray(), QJsonArray());
    // A usage of 0 is a real reading and is sent, while the reading that has no value is left out.
    EXPECT_EQ(body.value("usage").toArray(),
              (QJsonArray {QJsonObject {{"agent_id", "codex"}, {"context_used", 0}}}));
}

TEST_F(SubscriptionCallsTest, HostCommandsRoundTrip)
{
    // A session that runs no agents still registers its host, which gives the commands below a
    // target.
    ASSERT_TRUE(*runTask(client->syncPresence(ws, {}, "console-native:me", {}, {})));
    const auto hosts = *runTask(client->listHosts(ws));
    ASSERT_TRUE(hosts);
    ASSERT_EQ(hosts->size(), 1);
    EXPECT_EQ(hosts->first().sessionId, "console-native:me");
    const QString hostId = hosts->first().id;

    ASSERT_TRUE(*runTask(client->sendHostCommand(ws, hostId, "codex", "start")));
    const auto pending = *runTask(client->pendingHostCommands(ws, hostId));
    ASSERT_TRUE(pending);
    EXPECT_TRUE(lastTarget().endsWith("/commands?pending=1&limit=100"));
    ASSERT_EQ(pending->size(), 1);
    EXPECT_EQ(pending->first().action, "start");
    EXPECT_EQ(pending->first().status, "requested");

    // The empty last argument adds no key to the body, as the next check shows.
    ASSERT_TRUE(*runTask(
        client->reportHostCommandStatus(ws, hostId, pending->first().id, "acked", QString())));
    EXPECT_EQ(lastBody(), (QJsonObject {{"status", "acked"}}));
    // Reporting the command as acked takes it off the pending list, so a host does not get it a
    // second time.
    EXPECT_TRUE(runTask(client->pendingHostCommands(ws, hostId))->value().isEmpty());

    // Names only an agent and leaves the host to the server, which finds none. The server's error
    // code reaches the caller unchanged.
    const auto refused = *runTask(client->sendPresenceCommand(ws, "my agent", "online"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), "no_host_available");
    EXPECT_TRUE(lastTarget().endsWith("/agents/my%20agent/presence-command"));
}

TEST_F(SubscriptionCallsTest, FactsWriteReadAndListAsText)
{
    // The value looks like JSON but is stored as a string, so it is read back character for
    // character.
    ASSERT_TRUE(*runTask(client->putFact(ws, "a b:c", "{\"x\":1}")));
    EXPECT_TRUE(lastTarget().endsWith("/facts/a%20b%3Ac"));
    EXPECT_EQ(runTask(client->readFact(ws, "a b:c"))->value(), QStringLiteral("{\"x\":1}"));
    // A missing fact is a successful answer with no text, not an error.
    EXPECT_EQ(runTask(client->readFact(ws, "missing"))->value(), std::nullopt);

    auto &server = *cloud;
    // Writes with a plain PUT, so that objects, numbers and null can be stored too. The assertion
    // inside leaves only this lambda, not the test.
    const auto put = [&](const QString &key, const QJsonValue &value) {
        QNetworkRequest request(
            server.baseUrl().resolved(QUrl(path("/facts/") + QUrl::toPercentEncoding(key))));
        request.setRawHeader("Authorization", "Bearer tmp-grantab");
        request.setRawHeader("Content-Type", "application/json");
        auto *reply = network.put(request, QJsonDocument(QJsonObject {{"value", value}}).toJson());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        reply->deleteLater();
    };
    put("room:1", QJsonObject {{"b", "x"}, {"a", "y"}});
    put("room:2", 3);
    put("room:3", QJsonValue::Null);
    put("other", "z");
    const auto listed = *runTask(client->listFacts(ws, "room:"));
    ASSERT_TRUE(listed);
    // The key "other" fails the prefix. A number or null keeps its entry but has no text, so a
    // caller can tell such a fact from one that does not exist.
    EXPECT_EQ(listed->entries,
              (QList<FactEntry> {{"room:1", QStringLiteral(R"({"a":"y","b":"x"})")},
                                 {"room:2", std::nullopt},
                                 {"room:3", std::nullopt}}));
    EXPECT_FALSE(listed->truncated);
    EXPECT_TRUE(lastTarget().endsWith("/facts?prefix=room%3A&limit=250"));
}

TEST_F(SubscriptionCallsTest, FactListingPagesThroughCursorsAndStopsAtFortyPagesSayingSo)
{
    auto &facts = cloud->state().area<LocalCloud::Facts>();
    // Makes 41 * 250 + 3 = 10253 facts, more than the 40 * 250 = 10000 that one listing reads.
    // Keys are padded to five digits so that text order equals number order.
    for (int i = 0; i < 41 * 250 + 3; ++i) {
        const QString key = QStringLiteral("k:%1").arg(i, 5, 10, QLatin1Char('0'));
        facts.put(ws, key, QJsonObject {{"key", key}, {"value", "v"}});
    }
    // From here on the received list holds only the listing's own pages, which the count and the
    // index below depend on.
    cloud->clearReceived();
    const auto listed = *runTask(client->listFacts(ws, "k:"), 60s);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->entries.size(), 40 * 250);
    EXPECT_TRUE(listed->truncated) << "the caller learns that more remained";
    EXPECT_EQ(cloud->received().size(), 40);
    // The first page holds k:00000 to k:00249, and its last key is the cursor for the second page.
    EXPECT_TRUE(QString::fromUtf8(cloud->received().at(1).target).contains("&cursor=k%3A00249"));
}

TEST_F(SubscriptionCallsTest, ACursorSeenBeforeFailsTheListing)
{
    ASSERT_TRUE(*runTask(client->putFact(ws, "x", "v")));
    // The repeat comes after another cursor: a, b, a. Comparing only with the cursor just before
    // would miss it, so the listing has to remember each one it has seen.
    for (const char *next : {"a", "b", "a"})
        cloud->faults().add(Fault::reply(200,
                                         QByteArray(R"({"data":[{"key":"x","value":"v"}],"meta":{)")
                                             + R"("request_id":"r","next_cursor":")" + next
                                             + R"("}})")
                                .on("GET", path("/facts")));
    const auto listed = *runTask(client->listFacts(ws, ""));
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().code(), "cursor_cycle");
    // The third reply brings a back, and the listing ends there without a fourth request.
    EXPECT_EQ(cloud->countReceived("GET", path("/facts")), 3);
}

TEST_F(SubscriptionCallsTest, ListingFailsWholeWhenAPageFails)
{
    ASSERT_TRUE(*runTask(client->putFact(ws, "x", "v")));
    cloud->faults().add(Fault::status(500, "boom", "Broken").on("GET", path("/facts")));
    const auto listed = *runTask(client->listFacts(ws, ""));
    // The caller gets the error alone; a listing without the failed page could be taken for a
    // complete one.
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().code(), "boom");
}

TEST_F(SubscriptionCallsTest, RolesDiagnoseAndEventPublishing)
{
    ASSERT_TRUE(*runTask(client->putFact(ws, "x", "v"))); // any call, to have a workspace in use
    cloud->state().area<EventLog>(); // the log exists before posting
    const auto noScope = *runTask(client->diagnose(ws, QString(), std::nullopt));
    ASSERT_TRUE(noScope);
    // Neither the empty argument nor the missing one leaves a key behind; the body is an empty
    // object, not absent.
    EXPECT_EQ(lastBody(), QJsonObject());
    EXPECT_FALSE(noScope->fault);

    // The last group holds extra payload keys, which are merged in without overriding what the
    // event sets itself: its text "done" wins over "dropped", while mentions and extra pass
    // through.
    const auto published = *runTask(
        client->publishEvent(ws,
                             {"",
                              "console-native:d1",
                              "agent.message",
                              "agent.message",
                              "done",
                              QString(),
                              QStringLiteral("obj_1"),
                              {},
                              {{"obj_2", "a.txt", "text/plain", 0, "other"}},
                              {{"text", "dropped"}, {"mentions", "kept"}, {"extra", "x"}}}));
    ASSERT_TRUE(published);
    // Two layers: the call succeeded, and the reply also held an id. That is why the id is read
    // with two stars below.
    ASSERT_TRUE(published->has_value());
    EXPECT_EQ(lastBody(),
              (QJsonObject {{"topic", "agent.message"},
                            {"type", "agent.message"},
                            {"on_behalf_of", ""},
                            {"host_session_id", "console-native:d1"},
                            {"subject_object_id", "obj_1"},
                            {"payload",
                             QJsonObject {{"text", "done"},
                                          {"mentions", "kept"},
                                          {"extra", "x"},
                                          {"attachments",
                                           QJsonArray {QJsonObject {{"object_id", "obj_2"},
                                                                    {"filename", "a.txt"},
                                                                    {"mime", "text/plain"},
                                                                    {"size_bytes", 0},
                                                                    {"kind", "other"}}}}}}}));
    const QJsonObject stored = cloud->state().area<EventLog>().events(ws).last();
    EXPECT_EQ(stored.value("id").toString(), **published);

    // Topic and type may differ here. The extra text "no" gives way to "hi", while n is merged
    // into the payload, and the optional keys of the full event are missing altogether.
    ASSERT_TRUE(*runTask(client->publishPayload(ws, "agent.message", "consult.reply", "hi", {},
                                                QJsonObject {{"n", 2}, {"text", "no"}})));
    EXPECT_EQ(lastBody(),
              (QJsonObject {{"topic", "agent.message"},
                            {"type", "consult.reply"},
                            {"payload", QJsonObject {{"text", "hi"}, {"n", 2}}}}));
}

TEST_F(SubscriptionCallsTest, TasksAreCreatedWithASummaryAndAttachedToAWorkPackage)
{
    auto &board = cloud->state().area<LocalCloud::BoardObjects>();
    const QString room
        = board.addWorkPackage(cloud->state(), ws, "Ship login").value("id").toString();

    // The summary is blank once trimmed, so the title is sent in its place.
    const auto blank = *runTask(client->createTask(ws, "Fix login", QStringLiteral(" \n ")));
    ASSERT_TRUE(blank);
    ASSERT_TRUE(blank->has_value());
    EXPECT_EQ(lastBody(), (QJsonObject {{"title", "Fix login"}, {"summary", "Fix login"}}));
    // Looks the new id up in the server's own state, so the test does not rest on the reply alone.
    const std::optional<QJsonObject> task
        = cloud->state().area<LocalCloud::TaskBoard>().task(ws, **blank);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->value("type"), "task");
    EXPECT_EQ(task->value("content")["status"], "ready");
    // Creating a task also adds an event to the log, and that event must name the same id.
    const QJsonObject announced = cloud->state().area<EventLog>().events(ws).last();
    EXPECT_EQ(announced.value("type"), "task.created");
    EXPECT_EQ(announced.value("payload")["task_id"], **blank);

    ASSERT_TRUE(*runTask(client->createTask(ws, "Fix logout", QStringLiteral("  why  "))));
    EXPECT_EQ(lastBody().value("summary"), "why");

    ASSERT_TRUE(*runTask(client->attachToWorkPackage(ws, room, **blank, "contains")));
    EXPECT_EQ(lastTarget(), path("/work-packages/" + room + "/attach"));
    EXPECT_EQ(lastBody(), (QJsonObject {{"target_object_id", **blank}, {"edge_type", "contains"}}));
    // Exactly one edge, so attaching neither failed silently nor was recorded twice.
    ASSERT_EQ(board.edges.value(ws).size(), 1);
    EXPECT_EQ(board.edges.value(ws).first().value("target"), **blank);

    // Here the work package is unknown although the task exists, and the failure is told apart by
    // its kind rather than by a code.
    const auto missing = *runTask(client->attachToWorkPackage(ws, "obj_gone", **blank, "contains"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), APIError::Kind::NotFound);
}

TEST_F(SubscriptionCallsTest, DecidingSucceedsOnAny2xxAndReportsLostRaces)
{
    auto &requests = cloud->state().area<LocalCloud::PermissionRequests>();
    const QString id = requests.create(cloud->state(), ws, "codex", "run", "rm -rf build")
                           .value("id")
                           .toString();
    ASSERT_TRUE(*runTask(client->decidePermission(ws, id, "approve")));
    // A second decision on the same request loses the race. It is reported as an error, so the
    // caller does not believe that "deny" took effect.
    const auto again = *runTask(client->decidePermission(ws, id, "deny"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code(), "already_decided");

    // This request is given a limit of 60, and the clock then moves 61 s, just past it. The server
    // shares the clock, so the late approval is refused as expired.
    const QString late
        = requests.create(cloud->state(), ws, "codex", "run", "x", 60).value("id").toString();
    clock.advance(61s);
    EXPECT_EQ(runTask(client->decidePermission(ws, late, "approve"))->error().code(), "expired");

    // A reply the client cannot read still means the server recorded the decision.
    const QString odd
        = requests.create(cloud->state(), ws, "codex", "run", "y").value("id").toString();
    cloud->faults().add(Fault::malformedEnvelope());
    EXPECT_TRUE(*runTask(client->decidePermission(ws, odd, "approve")));
}

} // namespace

} // namespace subscription_client_calls_test
