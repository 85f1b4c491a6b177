/*
 * Exercises the local cloud server inside the test process, over real HTTP and WebSocket
 * connections and by direct calls on its state. The fixture starts a new server on a manual clock
 * for each test, so timestamps, leases and expiries move when a test moves them. A test typically
 * makes a workspace with call(), acts through a route or through an area taken from
 * cloud->state(), and reads the result back. Both ways reach the same state, so a direct change
 * shows at the next request. Parameterized suites run one body over a table whose paths hold
 * placeholders.
 */
#include "board_objects.h"
#include "collections.h"
#include "community_personas.h"
#include "event_log.h"
#include "hosted_projects.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "memory_objects.h"
#include "replies.h"
#include "roster.h"
#include "state_file.h"
#include "task_board.h"
#include "task_runner.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace local_cloud_test {

using LocalCloud::Access;
using LocalCloud::Caller;
using LocalCloud::HttpRequest;
using LocalCloud::HttpResponse;
using LocalCloud::LocalCloudServer;

namespace {

// One answer in three forms. `json` is an empty object when the body is not a JSON object, so
// looking up a missing member gives an undefined value; `body` keeps the raw bytes for tests that
// compare two answers exactly.
struct Reply
{
    // Stays 0 when no HTTP answer arrived, since the reply then has no status attribute.
    int status = 0;
    QJsonObject json;
    QByteArray body;
};

// Gives each test its own server, clock and network client, so nothing a test leaves in the state
// reaches another one.
class LocalCloudTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&clock);
        // A failed ASSERT in SetUp() keeps the test body from running, so no test has to check
        // `cloud` itself.
        ASSERT_TRUE(cloud);
    }

    // Sends one request and waits for its answer. The header list replaces the default as a whole:
    // passing {} sends no Authorization at all, and a test that adds a header must name the bearer
    // token again. An empty body object sends no body.
    Reply call(const QByteArray &method, const QString &path, const QJsonObject &body = {},
               QList<std::pair<QByteArray, QByteArray>> headers
               = {{"Authorization", "Bearer tmp-grantab"}})
    {
        QNetworkRequest request(cloud->baseUrl().resolved(QUrl(path)));
        request.setRawHeader("Content-Type", "application/json");
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply *reply = body.isEmpty()
            ? network.sendCustomRequest(request, method)
            : network.sendCustomRequest(request, method, QJsonDocument(body).toJson());
        // An EXPECT because call() returns a value, and the ASSERT macros work only in functions
        // that return void.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // readAll() empties the reply, so the bytes are stored first and parsed from the stored
        // copy.
        out.body = reply->readAll();
        out.json = QJsonDocument::fromJson(out.body).object();
        reply->deleteLater();
        return out;
    }

    // For answers whose "data" is one object. A list, or an error without "data", comes out as an
    // empty object, so tests of lists read `json` themselves.
    QJsonObject data(const Reply &reply) { return reply.json.value("data").toObject(); }

    // Declared before `cloud`, which is given its address: members are destroyed in reverse order,
    // so the clock outlives the server. The 89 milliseconds make a missing zero in ".089" visible
    // in timestamps.
    TestSupport::ManualClock clock {QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC)};
    // Held by pointer so that a test can put a server made in another way in its place.
    std::unique_ptr<LocalCloudServer> cloud;
    QNetworkAccessManager network;
};

TEST_F(LocalCloudTest, everyReplyCarriesARequestIdAndErrorsTheErrorBody)
{
    const Reply listed = call("GET", "/api/workspaces");
    EXPECT_EQ(listed.status, 200);
    EXPECT_TRUE(listed.json.value("data").isArray());
    EXPECT_TRUE(listed.json.value("meta").toObject().value("request_id").isString());

    // The empty fourth argument drops the default headers, so the request comes without a token
    // and gets 401.
    const Reply refused = call("GET", "/api/workspaces", {}, {});
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.json.value("error").toObject().value("code"), "unauthorized");
    EXPECT_TRUE(refused.json.value("error").toObject().value("message").isString());
    EXPECT_TRUE(refused.json.value("meta").toObject().value("request_id").isString());

    // The token is good here, so the 404 speaks of the path alone. It has the same error body as
    // the refusal above.
    const Reply unknown = call("GET", "/api/nothing-here");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.json.value("error").toObject().value("code"), "not_found");
}

TEST_F(LocalCloudTest, keepsOnlyTheLastRequestsATestAskedToRecord)
{
    // Five requests against room for three: the first two fall out, and n=3, 4 and 5 remain,
    // oldest first.
    cloud->recordRequests(3);
    for (int n = 1; n <= 5; ++n)
        call("GET", QStringLiteral("/api/workspaces?n=%1").arg(n));
    QStringList kept;
    // `target` is the path with its query, which is what tells the five requests apart.
    for (const HttpRequest &request : cloud->received())
        kept.append(QString::fromUtf8(request.target));
    EXPECT_EQ(kept,
              QStringList({"/api/workspaces?n=3", "/api/workspaces?n=4", "/api/workspaces?n=5"}));
}

TEST_F(LocalCloudTest, aStandInNoTestAskedToRecordKeepsNoRequest)
{
    // As tallowin-local-cloud makes it.
    cloud = std::make_unique<LocalCloudServer>(&clock);
    // This server is built and told to listen by hand instead of through start(), and it replaces
    // the fixture's. The client needs no change, as call() asks `cloud` for its address each time.
    ASSERT_TRUE(cloud->listen());
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(call("GET", "/api/workspaces").status, 200);
    EXPECT_TRUE(cloud->received().isEmpty());
    // The count is 0 although three requests were answered: it is taken from the recorded
    // requests, so a test that counts needs a server that records.
    EXPECT_EQ(cloud->countReceived("GET", "/api/workspaces"), 0);
}

TEST_F(LocalCloudTest, createdWorkspacesGetIdsSlugsAndTheFixedTimestampForm)
{
    // The slug is the name in lower case, with the space as a dash and the exclamation mark
    // dropped.
    const Reply created = call("POST", "/api/workspaces", {{"name", "My Team!"}});
    ASSERT_EQ(created.status, 201);
    const QJsonObject workspace = data(created);
    EXPECT_TRUE(workspace.value("id").toString().startsWith("ws_"));
    EXPECT_EQ(workspace.value("slug"), "my-team");
    EXPECT_EQ(workspace.value("role"), "owner");
    EXPECT_EQ(workspace.value("created_at"), "2026-03-04T05:06:07.089Z");
    // "My team" comes down to the same slug as "My Team!", so it gets the suffix "-2" and the two
    // stay distinct.
    EXPECT_EQ(data(call("POST", "/api/workspaces", {{"name", "My team"}})).value("slug"),
              "my-team-2");
    const QJsonArray listed = call("GET", "/api/workspaces").json.value("data").toArray();
    // An ASSERT, since the element below is read by index.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].toObject().value("name"), "My Team!");
}

TEST_F(LocalCloudTest, anAgentIsDeletedByItsAgentIdAndARowIdOrAnUnknownOneIsNotFound)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Crew"}})).value("id").toString();
    const QString agents = "/api/workspaces/" + ws + "/agents";
    // The row's own "id", which is not the "agent_id" the route goes by. It is kept to show that
    // the two are not interchangeable.
    const QString rowId
        = data(call("POST", agents, {{"agent_id", "claude"}})).value("id").toString();
    // An agent id may hold a slash, which matters for the encoded delete below.
    call("POST", agents, {{"agent_id", "a/b"}});
    call("POST", agents, {{"agent_id", "codex"}});

    EXPECT_EQ(call("DELETE", agents + "/" + rowId).status, 404) << "a row id names no agent";
    EXPECT_EQ(call("PATCH", agents + "/" + rowId, {{"model", "x"}}).status, 404);
    const Reply deleted = call("DELETE", agents + "/claude");
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(data(deleted), QJsonObject({{"deleted", true}}));
    // "%2F" must be decoded after the path is split at its slashes. Decoded earlier, "a/b" would
    // become two segments and match no agent.
    EXPECT_EQ(call("DELETE", agents + "/a%2Fb").status, 200) << "one encoded segment";
    // A second delete is a 404 and not a repeated success.
    EXPECT_EQ(call("DELETE", agents + "/claude").status, 404);
    const QJsonArray left = call("GET", agents).json.value("data").toArray();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].toObject().value("agent_id"), "codex");
}

// The three rows come in a fixed order that the test reads by position. The last lacks the "kind"
// key altogether, which is not the same as holding a null.
TEST_F(LocalCloudTest, theServerRowsAreHumanAllAndOneWithoutAKind)
{
    const QList<QJsonObject> rows = LocalCloud::Roster::serverRows("2026-01-01T00:00:00.000Z");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].value("agent_id"), "human");
    EXPECT_EQ(rows[1].value("agent_id"), "all");
    EXPECT_FALSE(rows[2].contains("kind"));
}

TEST_F(LocalCloudTest, wireTimestampsAreAlways24Characters)
{
    // Midnight has no milliseconds to show, the second moment has the most there can be, and the
    // third lies in a zone five hours ahead: its 12:00 must be written as 07:00 with the "Z" of
    // UTC.
    for (const QDateTime &moment :
         {QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC),
          QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
          QDateTime(QDate(2026, 6, 1), QTime(12, 0), QTimeZone(3600 * 5))}) {
        const QString text = LocalCloud::wireTimestamp(moment);
        // Ten characters of date, the "T", twelve of time with milliseconds and the "Z" make 24.
        EXPECT_EQ(text.size(), 24) << text.toStdString();
        EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")
                        .match(text)
                        .hasMatch());
    }
}

TEST_F(LocalCloudTest, workspaceLifecycleRenameDeleteRestoreReset)
{
    const QString id
        = data(call("POST", "/api/workspaces", {{"name", "Alpha"}})).value("id").toString();
    const QString path = "/api/workspaces/" + id;
    // Without this step the rename would bear the same instant as the creation, and the comparison
    // of the two timestamps below could not hold.
    clock.advance(std::chrono::seconds(5));
    const QJsonObject renamed = data(call("PATCH", path, {{"name", "Beta"}}));
    EXPECT_EQ(renamed.value("name"), "Beta");
    EXPECT_NE(renamed.value("updated_at"), renamed.value("created_at"));

    // The name to confirm is the current one: after the rename "Alpha" is refused and "Beta"
    // accepted.
    EXPECT_EQ(call("DELETE", path, {{"confirm_name", "Alpha"}}).status, 400);
    const QJsonObject deleted = data(call("DELETE", path, {{"confirm_name", "Beta"}}));
    EXPECT_EQ(deleted.value("deleted"), true);
    // 24 characters is the length of a wire timestamp, so this checks that a date is there without
    // fixing which.
    EXPECT_EQ(deleted.value("purge_at").toString().size(), 24);
    // A workspace waiting to be deleted can still be read, and it tells so by this member; the
    // restore below takes the member away again.
    EXPECT_TRUE(data(call("GET", path)).contains("pending_delete_at"));

    EXPECT_EQ(data(call("POST", path + "/restore")),
              (QJsonObject {{"restored", true}, {"id", id}}));
    EXPECT_FALSE(data(call("GET", path)).contains("pending_delete_at"));

    // A hook that reports three cleared items and clears nothing. The route calls it and passes
    // its count on as "cleared", which is how an area takes part in a reset.
    cloud->state().discussionResetters.append([](const QString &) { return 3; });
    EXPECT_EQ(data(call("POST", path + "/discussions/reset")),
              (QJsonObject {{"reset", true}, {"cleared", 3}}));
}

// Every request that schedules a deletion answers, and keeps, the date the program promises for
// it: 7 days after the first request, kept when the request comes again.
struct ScheduledDeletion
{
    const char *name;
    QByteArray method;
    QString path; // "{ws}" is the workspace made for the test
    QJsonObject body;
    // Where the date is in the request's reply and in the read that follows.
    QString repliedAt;
    QString readPath;
    // Key names separated by "/" and followed down from "data": "scheduled/purge_at" reads the
    // member "purge_at" of the object "scheduled".
    QString readAt;
};

// GoogleTest finds this function by the type of its argument and uses it to print a parameter;
// without it a failure would show the bytes of the struct.
void PrintTo(const ScheduledDeletion &row, std::ostream *out)
{
    *out << row.name;
}

// Adds the parameter through WithParamInterface, since the fixture is already a testing::Test and
// TestWithParam would bring in a second one.
class ScheduledDeletions
    : public LocalCloudTest
    , public testing::WithParamInterface<ScheduledDeletion>
{
};

TEST_P(ScheduledDeletions, ArePurgedSevenDaysAfterTheFirstRequest)
{
    const ScheduledDeletion &row = GetParam();
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Alpha"}})).value("id").toString();
    // The parameter is const and replace() changes a string in place, so a copy is made first.
    const QString path = QString(row.path).replace("{ws}", ws);
    const QString readPath = QString(row.readPath).replace("{ws}", ws);
    // The fixture's starting moment plus exactly seven days, down to the millisecond.
    const std::string promised = "2026-03-11T05:06:07.089Z";
    // Follows the path key by key. A key that is missing on the way gives an empty string in the
    // end, which then differs from the promised date.
    const auto at = [](const Reply &reply, const QString &where) {
        QJsonValue value = reply.json.value("data");
        for (const QString &key : where.split('/'))
            value = value.toObject().value(key);
        return value.toString().toStdString();
    };

    const Reply asked = call(row.method, path, row.body);
    ASSERT_EQ(asked.status, 200) << asked.body.constData();
    EXPECT_EQ(at(asked, row.repliedAt), promised);
    EXPECT_EQ(at(call("GET", readPath), row.readAt), promised);

    // Thirty hours on, a date worked out anew would lie thirty hours later than the promised one,
    // so the repeated request shows whether the first date is kept.
    clock.advance(std::chrono::hours(30));
    EXPECT_EQ(at(call(row.method, path, row.body), row.repliedAt), promised);
    EXPECT_EQ(at(call("GET", readPath), row.readAt), promised);
}

// The two routes name the date differently. A workspace answers "purge_at" and is read back with
// "pending_delete_at", while the account uses the same path and the same member for both.
INSTANTIATE_TEST_SUITE_P(Routes, ScheduledDeletions,
                         testing::Values(ScheduledDeletion {"Workspace",
                                                            "DELETE",
                                                            "/api/workspaces/{ws}",
                                                            {{"confirm_name", "Alpha"}},
                                                            "purge_at",
                                                            "/api/workspaces/{ws}",
                                                            "pending_delete_at"},
                                         ScheduledDeletion {"Account",
                                                            "POST",
                                                            "/api/me/account-deletion",
                                                            {{"confirm", "delete"}},
                                                            "scheduled/purge_at",
                                                            "/api/me/account-deletion",
                                                            "scheduled/purge_at"}),
                         [](const testing::TestParamInfo<ScheduledDeletion> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(LocalCloudTest, anotherUsersWorkspaceIsNotFoundAndAViewerCannotRename)
{
    cloud->state().addUserToken("other-token", {"user_other", "other@example.com"});
    // A reference into the server's own state: the role inserted through it below counts from the
    // next request on.
    LocalCloud::Workspace &theirs
        = cloud->state().createWorkspace("Theirs", "theirs", "user_other");
    const QString path = "/api/workspaces/" + theirs.id;
    // 404 and not 403: a person without a role is not told that the workspace exists.
    EXPECT_EQ(call("GET", path).status, 404);
    theirs.roles.insert(LocalCloudServer::developmentUser.id, "viewer");
    EXPECT_EQ(call("GET", path).status, 200);
    // A viewer already knows of the workspace, so the refusal may say 403.
    EXPECT_EQ(call("PATCH", path, {{"name", "Mine"}}).status, 403);
}

// Each request is answered as the person of its own token, whichever token came before it, and
// a token taken away is refused at its next request.
TEST_F(LocalCloudTest, requestsWithTwoTokensInTurnAreEachAnsweredAsTheirOwnPerson)
{
    cloud->state().addUserToken("other-token", {"user_other", "other@example.com"});
    cloud->state().createWorkspace("Mine", "mine", LocalCloudServer::developmentUser.id);
    cloud->state().createWorkspace("Theirs", "theirs", "user_other");
    const QList<std::pair<QByteArray, QByteArray>> other {{"Authorization", "Bearer other-token"}};
    // Gives the names listed, or the status as the only entry when the request was refused, so a
    // refusal cannot be mistaken for an empty list.
    const auto names = [&](const QList<std::pair<QByteArray, QByteArray>> &headers) {
        QStringList out;
        const Reply reply = call("GET", "/api/workspaces", {}, headers);
        for (const QJsonValue &row : reply.json.value("data").toArray())
            out << row.toObject().value("name").toString();
        return reply.status == 200 ? out : QStringList {QString::number(reply.status)};
    };
    // Each turn goes from one token to the other and then repeats the second. A server that kept
    // the last person it recognised would be caught at the change, on the repeat or in the next
    // turn.
    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_EQ(names({{"Authorization", "Bearer tmp-grantab"}}), QStringList {"Mine"});
        EXPECT_EQ(names(other), QStringList {"Theirs"});
        EXPECT_EQ(names(other), QStringList {"Theirs"});
    }
    // The token has been in use by now, so this also shows that nothing remembered from earlier
    // requests lets it in.
    cloud->state().removeUserToken("other-token");
    EXPECT_EQ(names(other), QStringList {"401"});
    EXPECT_EQ(names({{"Authorization", "Bearer tmp-grantab"}}), QStringList {"Mine"});
    EXPECT_EQ(names({{"Authorization", "Bearer never-issued"}}), QStringList {"401"});
}

// A site is reached by its Host header's first label under the hosting domain, in any case and
// with a port; other names are the API's. A private site opens for its owner's token alone.
TEST_F(LocalCloudTest, aSiteIsServedByItsHostNameInAnyCaseAndAPrivateOneToItsOwnerAlone)
{
    cloud->state().addUserToken("other-token", {"user_other", "other@example.com"});
    auto &hosted = cloud->state().area<LocalCloud::HostedProjects>();
    // Seeded straight into the area; the label that comes back is the first part of the site's
    // host name.
    const QString open = hosted
                             .seed(cloud->state(), LocalCloudServer::developmentUser.id,
                                   {.name = "Open", .visibility = "public", .versions = 1})
                             .label;
    const QString closed = hosted
                               .seed(cloud->state(), LocalCloudServer::developmentUser.id,
                                     {.name = "Closed", .visibility = "private", .versions = 1})
                               .label;
    const QByteArray mine = "Bearer tmp-grantab";
    // One request: the host it asks for, the authorization it bears, if any, and the answer
    // expected.
    struct Row
    {
        const char *name;
        QString host;
        QByteArray authorization;
        QString answer; // the status, and the message of a refusal
    };
    // The message tells which side answered: "Not found." is the API's, "No site here." the
    // sites'. A private site gives the same refusal to another person as to one without a token.
    // The longer name ends in the same letters as the hosting domain, so a check of the ending
    // must respect the dot before it.
    const QList<Row> rows {
        {"public", open + ".tallowin-sites.test", {}, "200"},
        {"publicInCapitalsWithAPort", open.toUpper() + ".Tallowin-Sites.TEST:8080", {}, "200"},
        {"anotherDomain", open + ".other.test", mine, "404 Not found."},
        {"theDomainAlone", "tallowin-sites.test", mine, "404 Not found."},
        {"aLongerName", open + ".xtallowin-sites.test", mine, "404 Not found."},
        {"privateToItsOwner", closed + ".tallowin-sites.test", mine, "200"},
        {"privateToAnother", closed + ".tallowin-sites.test", "Bearer other-token",
         "404 No site here."},
        {"privateWithoutAToken", closed + ".tallowin-sites.test", {}, "404 No site here."},
    };
    for (const Row &row : rows) {
        // Only the header names the site; the connection itself still goes to the test server's
        // address.
        QList<std::pair<QByteArray, QByteArray>> headers {{"Host", row.host.toUtf8()}};
        // An empty value means that the header is left out, not that it is sent empty.
        if (!row.authorization.isEmpty())
            headers.append({"Authorization", row.authorization});
        const Reply reply = call("GET", "/", {}, headers);
        const QString message = reply.json.value("error").toObject().value("message").toString();
        // Status and message are joined into one text, as in "404 Not found."; a served site has
        // no error message and gives the bare "200".
        EXPECT_EQ(QString::number(reply.status) + (message.isEmpty() ? "" : " " + message),
                  row.answer)
            << row.name;
    }
}

TEST_F(LocalCloudTest, percentEncodedSegmentsAreDecodedOnce)
{
    // Takes a copy of the request out of the handler, so it can be examined after the answer has
    // come.
    HttpRequest seen;
    // A route added while the server is already running; the request that follows must find it.
    cloud->router().add("GET", "/api/echo/{value}",
                        [&](const HttpRequest &request, const Caller &) {
                            seen = request;
                            return LocalCloud::ok(request, request.param("value"));
                        });
    // The query is split at "&" and "=" before it is decoded, so "x%26y%3Dz" stays the value of
    // `q`. Decoded first, it would break into q=x and y=z. In the path "%2F" likewise stays within
    // one segment.
    EXPECT_EQ(call("GET", "/api/echo/a%2Fb%26c?q=x%26y%3Dz").status, 200);
    EXPECT_EQ(seen.param("value"), "a/b&c");
    EXPECT_EQ(seen.queryValue("q"), "x&y=z");
}

TEST_F(LocalCloudTest, scriptedFaultsApplyToMatchingRequestsOnly)
{
    // The conditions add up: this fault needs the method and the path to match, and it is used up
    // after two matches.
    cloud->faults().add(
        LocalCloud::Fault::status(503, "down", "Down.").on("POST", "/api/workspaces").times(2));
    // The same path with another method passes, and it does not use up one of the two faults.
    EXPECT_EQ(call("GET", "/api/workspaces").status, 200);
    EXPECT_EQ(call("POST", "/api/workspaces", {{"name", "x"}}).status, 503);
    EXPECT_EQ(call("POST", "/api/workspaces", {{"name", "x"}}).status, 503);
    EXPECT_EQ(call("POST", "/api/workspaces", {{"name", "x"}}).status, 201);
    // Requests answered by a fault are counted like the rest: two failed and one succeeded.
    EXPECT_EQ(cloud->countReceived("POST", "/api/workspaces"), 3);
}

TEST_F(LocalCloudTest, aFaultMayApplyToTheNthRequestWithAQueryItem)
{
    // nth(2) counts only the requests that match everything before it. The calls without a limit
    // or with limit=6 do not count, so the fault meets the second limit=5, which is the fourth
    // request in all.
    cloud->faults().add(LocalCloud::Fault::status(503, "down", "Down.")
                            .on("GET", "/api/workspaces")
                            .withQuery("limit", "5")
                            .nth(2));
    EXPECT_EQ(call("GET", "/api/workspaces?limit=5").status, 200);
    EXPECT_EQ(call("GET", "/api/workspaces").status, 200);
    EXPECT_EQ(call("GET", "/api/workspaces?limit=6").status, 200);
    EXPECT_EQ(call("GET", "/api/workspaces?limit=5").status, 503);
    // The fault applies to that one request, and the next match is answered as usual.
    EXPECT_EQ(call("GET", "/api/workspaces?limit=5").status, 200);
}

TEST_F(LocalCloudTest, aHeldReplyLeavesOnlyOnceTheTestOpensItsGate)
{
    // Shared between the test and the fault, so both can hold the gate for as long as they need
    // it.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(LocalCloud::Fault::held(gate).on("GET", "/api/workspaces"));
    QNetworkRequest request(cloud->baseUrl().resolved(QUrl("/api/workspaces")));
    request.setRawHeader("Authorization", "Bearer tmp-grantab");
    // Sent directly, since call() would wait for the answer that the gate is holding back.
    QNetworkReply *reply = network.get(request);
    // Proves that the request has reached the server, so that an unfinished reply below means a
    // held answer and not a request still on its way.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->countReceived("GET", "/api/workspaces") == 1; }));
    // Several rounds of the event loop, to give an answer that slipped past the gate the chance to
    // arrive before the check.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(reply->isFinished());
    gate->open();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();
}

TEST_F(LocalCloudTest, aWebSocketEndpointSharesThePortAndMayRefuseTheUpgrade)
{
    QStringList received;
    // The first function decides on the upgrade: a response refuses it, and no value accepts it.
    // The second gets the open socket. The caller is optional, as a request may come without a
    // token the server knows.
    cloud->router().addWebSocket(
        "/api/workspaces/{ws}/echo",
        [](const HttpRequest &request,
           const std::optional<Caller> &caller) -> std::optional<HttpResponse> {
            if (!caller)
                return LocalCloud::failure(request, 401, "unauthorized", "No.");
            return std::nullopt;
        },
        [&](QWebSocket *socket, const HttpRequest &request, const std::optional<Caller> &) {
            // The parameters of the path remain readable after the upgrade; here `ws` is "w1".
            socket->sendTextMessage("hello " + request.param("ws"));
        });

    QUrl url = cloud->baseUrl();
    // Only the scheme changes, and the port stays that of the HTTP server.
    url.setScheme("ws");
    url.setPath("/api/workspaces/w1/echo");
    QWebSocket accepted;
    // Connected before open(), so the greeting sent right after the upgrade is not missed.
    QObject::connect(&accepted, &QWebSocket::textMessageReceived, &accepted,
                     [&](const QString &text) { received.append(text); });
    QNetworkRequest withToken(url);
    withToken.setRawHeader("Authorization", "Bearer tmp-grantab");
    accepted.open(withToken);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList {"hello w1"});

    QWebSocket refused;
    bool failed = false;
    // `error` names both a getter and a signal in QWebSocket, so the signal has to be picked by
    // its argument.
    QObject::connect(&refused, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error),
                     &refused, [&] { failed = true; });
    // The same address without a token: the first function answers 401 and the client reports the
    // refused upgrade as an error.
    refused.open(QNetworkRequest(url));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return failed; }));
    EXPECT_EQ(call("GET", "/api/workspaces").status, 200); // the server still answers
}

} // namespace

namespace {

TEST_F(LocalCloudTest, provisionedKeysAuthenticateAsBearerOrHeaderOnlyInTheirWorkspaceUntilRevoked)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Keys"}})).value("id").toString();
    const QString other
        = data(call("POST", "/api/workspaces", {{"name", "Other"}})).value("id").toString();
    // A key belongs to one workspace and is given out by it; the reply also carries the server's
    // address, so a client can be set up from it alone.
    const QJsonObject key = data(call("POST", "/api/workspaces/" + ws + "/provision-key",
                                      {{"client", "codex"}, {"device_id", "D1"}}));
    EXPECT_EQ(key.value("workspace_id"), ws);
    EXPECT_EQ(key.value("client"), "codex");
    EXPECT_EQ(key.value("api_url"), cloud->baseUrl().toString());
    const QByteArray secret = key.value("api_key").toString().toUtf8();
    // A second key in the same workspace, for one agent and the same device. It must differ from
    // the first, as one is revoked below and the other must go on working.
    const QJsonObject agentKey = data(call(
        "POST", "/api/workspaces/" + ws + "/agents/claude-2/provision-key", {{"device_id", "D1"}}));
    EXPECT_EQ(agentKey.value("agent_id"), "claude-2");
    EXPECT_NE(agentKey.value("api_key"), key.value("api_key"));

    const QString objects = "/api/workspaces/" + ws + "/objects?limit=1";
    // The key is taken in either header, with the same result.
    EXPECT_EQ(call("GET", objects, {}, {{"x-api-key", secret}}).status, 200);
    EXPECT_EQ(call("GET", objects, {}, {{"Authorization", "Bearer " + secret}}).status, 200);
    // 403 in another workspace: the key is known but has no right there.
    EXPECT_EQ(
        call("GET", "/api/workspaces/" + other + "/objects?limit=1", {}, {{"x-api-key", secret}})
            .status,
        403);
    // Making a workspace needs a person, so a key counts here as no credential at all and gets
    // 401.
    EXPECT_EQ(call("POST", "/api/workspaces", {{"name", "Nope"}}, {{"x-api-key", secret}}).status,
              401);

    // The key in the header is the one revoked, so the request names no other; the very next use
    // of it fails with 401.
    EXPECT_EQ(call("POST", "/api/api-keys/self/revoke", {}, {{"x-api-key", secret}}).status, 200);
    EXPECT_EQ(call("GET", objects, {}, {{"x-api-key", secret}}).status, 401);

    // Pruning drops only this workspace's revoked keys: the key in use answers still.
    const QByteArray otherSecret
        = data(call("POST", "/api/workspaces/" + other + "/provision-key", {{"client", "codex"}}))
              .value("api_key")
              .toString()
              .toUtf8();
    EXPECT_EQ(call("POST", "/api/api-keys/self/revoke", {}, {{"x-api-key", otherSecret}}).status,
              200);
    const Reply pruned = call("POST", "/api/api-keys/prune", {{"workspace_id", ws}});
    ASSERT_EQ(pruned.status, 200);
    // "revoked" is the number of keys this call dropped. The first call finds one and the second
    // none.
    EXPECT_EQ(data(pruned).value("revoked"), 1);
    EXPECT_EQ(data(call("POST", "/api/api-keys/prune", {{"workspace_id", ws}})).value("revoked"),
              0);
    const QByteArray agentSecret = agentKey.value("api_key").toString().toUtf8();
    EXPECT_EQ(call("GET", objects, {}, {{"x-api-key", agentSecret}}).status, 200);
    qsizetype otherRevoked = 0;
    // Read from the state itself, as pruning one workspace must leave the other's revoked key on
    // record. The condition is true or false and adds 1 or 0.
    for (const LocalCloud::WorkspaceKey &stored : cloud->state().keys())
        otherRevoked += stored.workspaceId == other && stored.revoked;
    EXPECT_EQ(otherRevoked, 1);
}

TEST_F(LocalCloudTest, roomsCreatedAtOneInstantListInCreationOrder)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Rooms"}})).value("id").toString();
    const QString rooms = "/api/workspaces/" + ws + "/work-packages";
    QStringList created;
    // The clock stands still, so all three rooms bear the same time and sorting by it could not
    // tell them apart. The order must come from the order in which they were made.
    for (const QString objective : {"First", "Second", "Third"}) {
        const Reply reply = call("POST", rooms, {{"objective", objective}});
        ASSERT_EQ(reply.status, 201);
        EXPECT_EQ(data(reply).value("created_at"), "2026-03-04T05:06:07.089Z");
        created << data(reply).value("id").toString();
    }
    const QJsonArray listed = call("GET", rooms).json.value("data").toArray();
    ASSERT_EQ(listed.size(), 3);
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(listed[i].toObject().value("id").toString(), created[i]);
    EXPECT_EQ(listed[0].toObject().value("objective"), "First");
}

TEST_F(LocalCloudTest, archivedRoomsListOnlyWhenAskedForAndEveryRoomChangeIsAnEvent)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Rooms"}})).value("id").toString();
    const QString base = "/api/workspaces/" + ws;
    const QString room
        = data(call("POST", base + "/work-packages", {{"objective", "Launch"}, {"band", "B"}}))
              .value("id")
              .toString();
    // A room with a parent is made by the same route; a parent that does not exist is a 404.
    const Reply child
        = call("POST", base + "/work-packages", {{"objective", "Milestone"}, {"parent_id", room}});
    ASSERT_EQ(child.status, 201);
    EXPECT_EQ(
        call("POST", base + "/work-packages", {{"objective", "x"}, {"parent_id", "nope"}}).status,
        404);
    // A list that holds one good id and one unknown is worked through and not refused as a whole.
    // "changed" counts the successes, and "results" keeps the order asked, so index 1 is
    // "missing".
    const Reply archived = call("POST", base + "/objects/archive",
                                {{"ids", QJsonArray {data(child).value("id"), "missing"}}});
    EXPECT_EQ(data(archived).value("changed"), 1);
    EXPECT_EQ(data(archived).value("results").toArray().at(1).toObject().value("reason"),
              "not_found");
    // The archived child is left out unless asked for, which leaves the one room.
    EXPECT_EQ(call("GET", base + "/work-packages").json.value("data").toArray().size(), 1);
    const QJsonArray all
        = call("GET", base + "/work-packages?include_archived=true").json.value("data").toArray();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(1).toObject().value("parent_id"), room);
    // The member is present on an archived room and marks it as such.
    EXPECT_TRUE(all.at(1).toObject().contains("archived_at"));
    EXPECT_EQ(all.at(0).toObject().value("band"), "B");
    // QJsonValue() is a JSON null, so this sends a band of null beside a new name.
    EXPECT_EQ(
        call("PATCH", base + "/work-packages/" + room, {{"name", "Beta"}, {"band", QJsonValue()}})
            .status,
        200);

    QStringList types;
    for (const QJsonValue &event : call("GET", base + "/events?limit=50")
                                       .json.value("data")
                                       .toObject()
                                       .value("events")
                                       .toArray())
        types << event.toObject().value("type").toString();
    // Exactly four events: the creation refused for its parent and the unknown id in the archive
    // call have left none.
    EXPECT_EQ(types,
              (QStringList {"work_package.created", "work_package.created", "object.archived",
                            "work_package.updated"}));
}

TEST_F(LocalCloudTest, onlyTheOwnerDeletesARoomWithItsCountsAndAGoneRoomIsNotFound)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Rooms"}})).value("id").toString();
    const QString base = "/api/workspaces/" + ws;
    const QString room = data(call("POST", base + "/work-packages", {{"objective", "Launch"}}))
                             .value("id")
                             .toString();
    call("POST", base + "/work-packages", {{"objective", "Milestone"}, {"parent_id", room}});
    const QString dev = LocalCloudServer::developmentUser.id;
    // A reference into the state, used to change the person's role between requests.
    LocalCloud::Workspace &workspace = *cloud->state().workspace(ws);

    // Each lesser role is refused with the same code, and the count after the loop shows that
    // nothing was deleted along the way.
    for (const char *role : {"admin", "member", "viewer"}) {
        workspace.roles.insert(dev, role);
        const Reply refused = call("DELETE", base + "/work-packages/" + room);
        EXPECT_EQ(refused.status, 403) << role;
        EXPECT_EQ(refused.json.value("error").toObject().value("code"), "forbidden") << role;
    }
    EXPECT_EQ(call("GET", base + "/work-packages").json.value("data").toArray().size(), 2);

    workspace.roles.insert(dev, "owner");
    const Reply deleted = call("DELETE", base + "/work-packages/" + room);
    ASSERT_EQ(deleted.status, 200);
    EXPECT_EQ(data(deleted).value("deleted"), true);
    // Counts the boards under the room and not the room itself: with one milestone the answer is
    // 1.
    EXPECT_EQ(data(deleted).value("boards"), 1) << "the child board went with it";
    EXPECT_EQ(data(deleted).value("tasks"), 0);
    // The room is gone, so a repeated delete is a 404 even for the owner.
    EXPECT_EQ(call("DELETE", base + "/work-packages/" + room).status, 404);
    EXPECT_TRUE(call("GET", base + "/work-packages").json.value("data").toArray().isEmpty());
}

// A plan's order and a Steps card's step go with the card as its metadata; the claim and the
// agent that worked it are the board's own, whatever the body says.
TEST_F(LocalCloudTest, aNewCardKeepsTheMetadataItIsGivenButNotTheBoardsOwn)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Rooms"}})).value("id").toString();
    // Four members go in and two are kept: "claim" and "worked_by" are dropped without refusing
    // the request.
    const Reply made = call("POST", "/api/workspaces/" + ws + "/tasks",
                            {{"title", "Ship"},
                             {"metadata",
                              QJsonObject {{"after", QJsonArray {"obj_1"}},
                                           {"step", 2},
                                           {"claim", QJsonObject {{"agent_id", "x"}}},
                                           {"worked_by", "x"}}}});
    ASSERT_EQ(made.status, 201);
    const QJsonObject expected {{"after", QJsonArray {"obj_1"}}, {"step", 2}};
    EXPECT_EQ(data(made).value("metadata").toObject(), expected);
    // Read back through the list as well, so the dropped members are shown to be missing from the
    // stored card and not just from the reply.
    const QJsonArray listed
        = call("GET", "/api/workspaces/" + ws + "/tasks").json["data"].toArray();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first()["metadata"].toObject(), expected);
    // Metadata that is text and not an object is refused.
    EXPECT_EQ(call("POST", "/api/workspaces/" + ws + "/tasks",
                   {{"title", "Ship"}, {"metadata", "after obj_1"}})
                  .status,
              400);
}

// One stored item weighs at most what one body may, however many writes make it: the write that
// would pass that is refused and changes nothing, so a page of items stays readable once small.
TEST_F(LocalCloudTest, aStoredItemWeighsNoMoreThanOneBodyMayHoweverItIsWritten)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Heavy"}})).value("id").toString();
    const QString base = "/api/workspaces/" + ws;
    // Three mebibytes of a one-byte character: one such text is accepted below, and two in the
    // same item are not, so the limit lies between the two sizes.
    const QString three(3 * 1024 * 1024, u'x');

    const QString object
        = data(call("POST", base + "/objects", {{"type", "note"}, {"title", three}}))
              .value("id")
              .toString();
    // This body holds only one of the texts. It is refused because the title already stored would
    // make the object weigh about six mebibytes.
    const Reply heavier = call("PATCH", base + "/objects/" + object, {{"content", three}});
    EXPECT_EQ(heavier.status, 413);
    EXPECT_EQ(heavier.json["error"]["code"].toString(), "item_too_large");
    EXPECT_NE(data(call("GET", base + "/objects/" + object)).value("content"), QJsonValue(three))
        << "the refused write changed nothing";
    // The object still takes writes that keep it under the limit.
    EXPECT_EQ(call("PATCH", base + "/objects/" + object, {{"content", "small"}}).status, 200);

    // A card without a summary takes its title for one, so the text would be stored twice.
    EXPECT_EQ(call("POST", base + "/tasks", {{"title", three}}).status, 413)
        << "its summary would be its title again";
    const QString card
        = data(call("POST", base + "/tasks", {{"title", "Notes"}, {"summary", three}}))
              .value("id")
              .toString();
    ASSERT_EQ(call("POST", base + "/tasks/" + card + "/claim", {{"agent_id", "ana"}}).status, 200);
    // The result is stored on the card next to its long summary, so the completion itself can go
    // past the limit.
    const Reply result = call("POST", base + "/tasks/" + card + "/complete",
                              {{"agent_id", "ana"}, {"result", QJsonObject {{"notes", three}}}});
    EXPECT_EQ(result.status, 413);
    const QJsonArray tasks = call("GET", base + "/tasks").json["data"].toArray();
    ASSERT_EQ(tasks.size(), 1);
    // The refused completion left the card claimed, which is why a smaller result from the same
    // agent is accepted afterwards.
    EXPECT_EQ(tasks.first()["content"]["status"].toString(), "claimed");
    EXPECT_EQ(call("POST", base + "/tasks/" + card + "/complete",
                   {{"agent_id", "ana"}, {"result", QJsonObject {{"notes", "done"}}}})
                  .status,
              200);
}

TEST_F(LocalCloudTest, anIngestedCardIsHeldWithItsSenderUntilAClaimReleasesIt)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Rooms"}})).value("id").toString();
    LocalCloud::CloudState &state = cloud->state();
    auto &board = state.area<LocalCloud::BoardObjects>();
    const QString room = board.addWorkPackage(state, ws, "Support").value("id").toString();
    // Filed through the area and not through a route, with the sender given as an object that the
    // card keeps.
    const QString card = board
                             .fileIngestedCard(state, ws, room, "Checkout fails",
                                               {{"webhook_id", "wh_1"}, {"name", "Sentry"}})
                             .value("id")
                             .toString();
    const QString detail = "/api/workspaces/" + ws + "/work-packages/" + room;
    // Goes from the room's detail to the card behind its first link. A missing step gives an empty
    // object, so a break in the chain shows in the checks below.
    const QJsonObject task = data(call("GET", detail))
                                 .value("links")
                                 .toArray()
                                 .first()
                                 .toObject()
                                 .value("target")
                                 .toObject()
                                 .value("task")
                                 .toObject();
    EXPECT_EQ(task.value("held"), true);
    EXPECT_EQ(task.value("ingest_source").toObject().value("name"), "Sentry");
    // The claim both takes the card and lifts its hold, by "release_hold".
    ASSERT_EQ(call("POST", "/api/workspaces/" + ws + "/tasks/" + card + "/claim",
                   {{"agent_id", "claude"}, {"release_hold", true}})
                  .status,
              200);
    // The member must be there and false; if it were absent, the value would be undefined and
    // would not equal false.
    EXPECT_EQ(data(call("GET", detail))
                  .value("links")
                  .toArray()
                  .first()
                  .toObject()
                  .value("target")
                  .toObject()
                  .value("task")
                  .toObject()
                  .value("held"),
              false);
}

// The steps a card goes through and the agent its room must then show.
struct CardAgentCase
{
    const char *name;
    // Posted in this order, each on the result of the one before; an empty list leaves the card as
    // it was made.
    QStringList verbs;
    std::optional<QString> agent; // the card's agent in the room's detail
};

class CardAgentTest
    : public LocalCloudTest
    , public testing::WithParamInterface<CardAgentCase>
{
};

TEST_P(CardAgentTest, TheRoomsDetailNamesTheAgentOnTheCardAndTheCardIsAnObject)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Rooms"}})).value("id").toString();
    LocalCloud::CloudState &state = cloud->state();
    auto &board = state.area<LocalCloud::BoardObjects>();
    const QString room = board.addWorkPackage(state, ws, "Site").value("id").toString();
    const QString card = state.area<LocalCloud::TaskBoard>()
                             .create(state, ws, "Draft the outline", {}, "manual")
                             .value("id")
                             .toString();
    // The edge that puts the card in the room; the detail read below finds the card through it.
    board.attach(state, ws, room, card, "contains");
    // One body serves all the verbs: "error" is there for "fail", and the others answer 200 with
    // it present.
    for (const QString &verb : GetParam().verbs)
        ASSERT_EQ(call("POST", "/api/workspaces/" + ws + "/tasks/" + card + "/" + verb,
                       {{"agent_id", "coder"}, {"error", "It broke."}})
                      .status,
                  200)
            << verb.toStdString();
    const QJsonObject task = data(call("GET", "/api/workspaces/" + ws + "/work-packages/" + room))
                                 .value("links")
                                 .toArray()
                                 .first()
                                 .toObject()
                                 .value("target")
                                 .toObject()
                                 .value("task")
                                 .toObject();
    // Without an expected agent the key must be missing, not merely empty.
    if (GetParam().agent)
        EXPECT_EQ(task.value("agent_id"), *GetParam().agent);
    else
        EXPECT_FALSE(task.contains("agent_id")) << task.value("agent_id").toString().toStdString();

    // Its naming, as a message that mentions it asks for it.
    const Reply shown = call("GET", "/api/workspaces/" + ws + "/objects/" + card);
    ASSERT_EQ(shown.status, 200);
    EXPECT_EQ(data(shown).value("title"), "Draft the outline");
    EXPECT_EQ(data(shown).value("type"), "task");
}

// The agent stays named after the work is done or has failed, and goes when the card is released
// or reopened, since it is then open to be taken again.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardAgentTest,
    testing::Values(CardAgentCase {"Waiting", {}, std::nullopt},
                    CardAgentCase {"Running", {"claim", "start"}, "coder"},
                    CardAgentCase {"Done", {"claim", "start", "complete"}, "coder"},
                    CardAgentCase {"Failed", {"claim", "start", "fail"}, "coder"},
                    CardAgentCase {"Released", {"claim", "start", "release"}, std::nullopt},
                    CardAgentCase {
                        "Reopened", {"claim", "start", "complete", "reopen"}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// The wall clock set forward or back while a card is held, then the time that truly passes.
struct LeaseClockCase
{
    // The name of the case in the test list; the other members say what is done to the clock and
    // what must come of it.
    const char *name;
    // Seconds added to the wall clock alone, negative to set it back.
    qint64 wallShiftSeconds;
    // Seconds that truly pass afterwards; these alone count against the lease.
    qint64 passingSeconds;
    const char *status; // the card's then
    // 200 while the lease stands, and 409 once the card is no longer the holder's.
    int heartbeat; // what the holder's heartbeat gets then
};

class LeaseClockTest
    : public LocalCloudTest
    , public testing::WithParamInterface<LeaseClockCase>
{
};

// A lease's length is timed on the steady clock: a clock set two hours on takes no card from
// its holder, and one set a day back keeps none past its minute.
TEST_P(LeaseClockTest, ALeaseLastsItsLengthWhateverTheWallClockDoes)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Leases"}})).value("id").toString();
    const QString base = "/api/workspaces/" + ws;
    const QString card
        = data(call("POST", base + "/tasks", {{"title", "Ship"}})).value("id").toString();
    // The lease is sixty seconds in every case, so the table's 30 and 61 fall on either side of
    // its end.
    ASSERT_EQ(call("POST", base + "/tasks/" + card + "/claim",
                   {{"agent_id", "ana"}, {"lease_seconds", 60}})
                  .status,
              200);

    // The order matters: first the clock is set, as a person would do, and then time passes on
    // both clocks.
    clock.setWallClock(clock.now().addSecs(GetParam().wallShiftSeconds));
    clock.advance(std::chrono::seconds(GetParam().passingSeconds));
    const QJsonArray tasks = call("GET", base + "/tasks").json["data"].toArray();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.first()["content"]["status"].toString(), GetParam().status);
    EXPECT_EQ(call("POST", base + "/tasks/" + card + "/heartbeat", {{"agent_id", "ana"}}).status,
              GetParam().heartbeat);
}

// Set two hours on with one second passed, the wall clock is far beyond the expiry written on the
// card, yet only 1 of 60 seconds has gone, so the claim stands. Set a day back with 61 seconds
// passed, the wall clock is still before that expiry, but the lease is over.
INSTANTIATE_TEST_SUITE_P(
    Table, LeaseClockTest,
    testing::Values(LeaseClockCase {"within_its_minute", 0, 30, "claimed", 200},
                    LeaseClockCase {"past_its_minute", 0, 61, "ready", 409},
                    LeaseClockCase {"a_clock_set_two_hours_on", 2 * 3600, 1, "claimed", 200},
                    LeaseClockCase {"a_clock_set_a_day_back", -24 * 3600, 61, "ready", 409},
                    LeaseClockCase {"a_clock_set_a_day_back_within_its_minute", -24 * 3600, 30,
                                    "claimed", 200}),
    [](const testing::TestParamInfo<LeaseClockCase> &info) {
        return std::string(info.param.name);
    });

// A room's credentials of one kind: where they are made, how many may be live at once, and the
// member their record comes under.
struct RoomCredentialCase
{
    const char *name;
    const char *kind; // the path under the room
    int limit;
    // The create reply wraps the new record in a member of this name, beside anything else it
    // returns.
    const char *member;
};

class RoomCredentials
    : public LocalCloudTest
    , public testing::WithParamInterface<RoomCredentialCase>
{
};

// Each room lists its own credentials in the order they were made and counts only its own live
// ones against its limit, however many the other rooms hold; a revoked one stays listed and
// frees its place.
TEST_P(RoomCredentials, eachRoomListsAndCountsItsOwn)
{
    const RoomCredentialCase &kind = GetParam();
    const QString base = "/api/workspaces/"
        + data(call("POST", "/api/workspaces", {{"name", "Hooks"}})).value("id").toString();
    // Makes a room and gives the path of its credentials, not its id, as this is all the test
    // needs of it.
    const auto room = [&](const char *objective) {
        return base + "/work-packages/"
            + data(call("POST", base + "/work-packages", {{"objective", objective}}))
                  .value("id")
                  .toString()
            + "/" + kind.kind;
    };
    const QString first = room("First");
    const QString second = room("Second");
    // The status and the new record's id; the id is empty when the request was refused.
    const auto make = [&](const QString &path, const QString &name) {
        const Reply made = call("POST", path, {{"name", name}});
        return std::pair(made.status,
                         data(made).value(kind.member).toObject().value("id").toString());
    };
    // One line for each record, name and state, as in "F0 active", so a single comparison covers
    // order, names and states.
    const auto listed = [&](const QString &path) {
        QStringList lines;
        for (const QJsonValue &record : call("GET", path).json.value("data").toArray())
            lines.append(record.toObject().value("name").toString() + " "
                         + record.toObject().value("state").toString());
        return lines;
    };
    QStringList firstNames;
    QStringList secondNames;
    QString firstId;
    // The two rooms are filled in turns. A list or a counter shared between them would mix the
    // names or reach its limit halfway through the loop.
    for (int n = 0; n < kind.limit; ++n) {
        const auto [status, id] = make(first, QStringLiteral("F%1").arg(n));
        ASSERT_EQ(status, 201);
        // Keeps the id from the first round only, for the revocation below.
        firstId = n == 0 ? id : firstId;
        firstNames.append(QStringLiteral("F%1 active").arg(n));
        ASSERT_EQ(make(second, QStringLiteral("S%1").arg(n)).first, 201);
        secondNames.append(QStringLiteral("S%1 active").arg(n));
    }
    // The first room is full, so one more is a 409 and must not show in the list that follows.
    EXPECT_EQ(make(first, "One more").first, 409);
    EXPECT_EQ(listed(first), firstNames);
    EXPECT_EQ(listed(second), secondNames);

    ASSERT_EQ(call("POST", first + "/" + firstId + "/revoke").status, 200);
    EXPECT_EQ(make(first, "In its place").first, 201);
    // The revoked record keeps its place at the head of the list; the one made in its stead goes
    // to the end.
    firstNames.first() = "F0 revoked";
    firstNames.append("In its place active");
    EXPECT_EQ(listed(first), firstNames);
    // The revocation freed exactly one place, and that is taken again.
    EXPECT_EQ(make(first, "Past the limit again").first, 409);
    EXPECT_EQ(listed(second), secondNames);
}

// The two kinds have different limits, so a limit taken from the wrong kind would show.
INSTANTIATE_TEST_SUITE_P(Table, RoomCredentials,
                         testing::Values(RoomCredentialCase {"Webhooks", "webhooks", 10, "webhook"},
                                         RoomCredentialCase {"RemoteAgents", "remote-agents", 5,
                                                             "remote_agent"}),
                         [](const testing::TestParamInfo<RoomCredentialCase> &info) {
                             return std::string(info.param.name);
                         });

// Among many cards, the board's sweep takes back exactly the leases that ran out, in the board's
// order, and announces each card blocked past the limit once, whatever moves came between.
TEST_F(LocalCloudTest, theSweepTakesBackTheLeasesThatRanOutAndAnnouncesEachStaleBlockOnce)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Sweep"}})).value("id").toString();
    const QString base = "/api/workspaces/" + ws;
    QStringList cards;
    for (int n = 0; n < 30; ++n)
        cards.append(
            data(call("POST", base + "/tasks", {{"title", QStringLiteral("Card %1").arg(n)}}))
                .value("id")
                .toString());
    // Acts on a card by its number as the one agent "ana" and returns the status; the body is
    // taken by value because the agent's id is added to it.
    const auto act = [&](int card, const char *verb, QJsonObject body = {}) {
        body.insert("agent_id", "ana");
        return call("POST", base + "/tasks/" + cards[card] + "/" + verb, body).status;
    };
    // Claimed in the order 20, 3, 10 with leases of 600, 60 and 120 seconds, so the order of
    // claiming differs from the board's and from the order in which they run out.
    for (const auto &[card, seconds] : {std::pair {20, 600}, {3, 60}, {10, 120}})
        ASSERT_EQ(act(card, "claim", {{"lease_seconds", seconds}}), 200);
    // Blocked in the order 15, 5, the reverse of the board's, which shows later that the sweep
    // follows the board.
    for (const int card : {15, 5}) {
        ASSERT_EQ(act(card, "claim"), 200);
        ASSERT_EQ(act(card, "block", {{"reason", "waiting"}}), 200);
    }
    // The number of the last event so far. It is not moved on afterwards, so each reading of
    // swept() gives all that the sweep has logged up to then.
    const qint64 seen = cloud->state().area<LocalCloud::EventLog>().head(ws);
    // What the sweep logged since the moves above, as "type card" lines.
    const auto swept = [&] {
        QStringList lines;
        // This request is also what lets the sweep show its work: no other call is made between
        // moving the clock and reading the events.
        const QJsonArray events
            = data(call("GET", base + QStringLiteral("/events?after=%1&limit=50").arg(seen)))
                  .value("events")
                  .toArray();
        for (const QJsonValue &event : events)
            lines.append(
                event.toObject().value("type").toString() + " "
                + QString::number(cards.indexOf(
                    event.toObject().value("payload").toObject().value("task_id").toString())));
        return lines;
    };

    // 61 seconds: only the lease of 60 is over.
    clock.advance(std::chrono::milliseconds(61000));
    EXPECT_EQ(swept(), QStringList({"task.reclaimed 3"}));
    // 121 seconds in all: the lease of 120 is over as well, and card 3 is not announced a second
    // time.
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(swept(), QStringList({"task.reclaimed 3", "task.reclaimed 10"}));
    // A day more ends the lease of 600 seconds and takes both blocked cards past the limit. They
    // come as 5 and then 15.
    clock.advance(std::chrono::hours(24));
    EXPECT_EQ(swept(),
              QStringList({"task.reclaimed 3", "task.reclaimed 10", "task.reclaimed 20",
                           "task.stale_blocked 5", "task.stale_blocked 15"}));
    // Blocked again, a card already announced is not announced twice.
    ASSERT_EQ(act(5, "unblock"), 200);
    ASSERT_EQ(act(5, "block", {{"reason", "again"}}), 200);
    // Long enough for the new block to pass the limit as well, so a second announcement would be
    // due if the first were not remembered.
    clock.advance(std::chrono::hours(25));
    const QStringList after = swept();
    EXPECT_EQ(after.count("task.stale_blocked 5"), 1);
    EXPECT_EQ(after.count("task.stale_blocked 15"), 1);
    // The limit is above the thirty cards, so one page holds the whole board.
    const QJsonArray board = call("GET", base + "/tasks?limit=100").json.value("data").toArray();
    QStringList held;
    for (const QJsonValue &card : board) {
        const QJsonObject record = card.toObject();
        const QString status = record.value("content").toObject().value("status").toString();
        // Reclaimed cards are "ready" again and so left out; only the two blocked ones may remain.
        if (status != "ready")
            held.append(QString::number(cards.indexOf(record.value("id").toString())) + " "
                        + status);
    }
    EXPECT_EQ(held, QStringList({"5 blocked", "15 blocked"}));
}

// What a claim asks for as its lease and what it gets.
struct LeaseCase
{
    const char *name;
    // A JSON value and not a number, so that null, text and a boolean can be tried too.
    QJsonValue asked; // undefined: the claim asks for none
    std::optional<qint64> granted; // none: refused
};

class ClaimLeaseTest
    : public LocalCloudTest
    , public testing::WithParamInterface<LeaseCase>
{
};

TEST_P(ClaimLeaseTest, AClaimGetsTheLeaseItAsksForOrAClearRefusal)
{
    // Calls the board directly, because infinity and not-a-number have no form in JSON and could
    // not be sent in a request body.
    LocalCloud::CloudState &state = cloud->state();
    const QString ws = state.createWorkspace("Leases", "leases", "u_1").id;
    auto &board = state.area<LocalCloud::TaskBoard>();
    const QString card = board.create(state, ws, "Draft", {}, "manual").value("id").toString();
    QJsonObject body;
    // An undefined value stands for a claim that does not name a lease at all, which is a
    // different case from one that sends null.
    if (!GetParam().asked.isUndefined())
        body.insert("lease_seconds", GetParam().asked);

    const LocalCloud::TaskBoard::Outcome outcome
        = board.act(state, ws, card, "claim", "coder", body);
    // Read from the board after the act, so the checks are made on what was stored and not on what
    // was returned.
    const QJsonObject stored = *board.task(ws, card);
    const QJsonObject claim = stored.value("metadata").toObject().value("claim").toObject();
    if (!GetParam().granted) {
        ASSERT_TRUE(outcome.refusal);
        EXPECT_EQ(outcome.refusal->status, 400);
        EXPECT_EQ(outcome.refusal->code, "invalid_request");
        EXPECT_EQ(outcome.refusal->message,
                  "\"lease_seconds\" must be a number of seconds from 1 to 86400.");
        // A refused claim leaves no trace: the card is still ready and has no claim.
        EXPECT_EQ(stored.value("content").toObject().value("status"), "ready");
        EXPECT_TRUE(claim.isEmpty());
        return;
    }
    // The message is read only if the check fails, and then there is a refusal to read it from.
    ASSERT_FALSE(outcome.refusal) << outcome.refusal->message.toStdString();
    EXPECT_EQ(claim.value("lease_seconds").toInteger(), *GetParam().granted);
    // The expiry is the present moment plus the seconds granted, so 600.9 asked must end 600
    // seconds from now.
    EXPECT_EQ(claim.value("lease_expires_at").toString(),
              LocalCloud::wireTimestamp(clock.now().addSecs(*GetParam().granted)));
}

// Both an absent and a null lease get the default of 300 seconds. A fraction is cut off, 600.9 to
// 600, and 0.5 is refused as below 1. A day exactly, 86400, is the longest allowed. The huge and
// non-finite numbers must be refused before they are turned into an integer that cannot hold them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClaimLeaseTest,
    testing::Values(
        LeaseCase {"None", QJsonValue::Undefined, 300}, LeaseCase {"Null", QJsonValue::Null, 300},
        LeaseCase {"OneSecond", 1, 1}, LeaseCase {"AFraction", 600.9, 600},
        LeaseCase {"ADay", 86400, 86400}, LeaseCase {"Zero", 0, std::nullopt},
        LeaseCase {"Negative", -5, std::nullopt}, LeaseCase {"BelowASecond", 0.5, std::nullopt},
        LeaseCase {"OverADay", 86401, std::nullopt}, LeaseCase {"Huge", 1e300, std::nullopt},
        LeaseCase {"NotANumber", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        LeaseCase {"Infinite", std::numeric_limits<double>::infinity(), std::nullopt},
        LeaseCase {"MinusInfinite", -std::numeric_limits<double>::infinity(), std::nullopt},
        LeaseCase {"Text", "600", std::nullopt}, LeaseCase {"True", true, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LocalCloudTest, aClaimOfALeaseOfNoSenseIsAnsweredWithA400)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Leases"}})).value("id").toString();
    LocalCloud::CloudState &state = cloud->state();
    const QString card = state.area<LocalCloud::TaskBoard>()
                             .create(state, ws, "Draft", {}, "manual")
                             .value("id")
                             .toString();
    // The same rule through the route: the board's refusal has to arrive as the HTTP status and
    // the error body.
    const Reply refused = call("POST", "/api/workspaces/" + ws + "/tasks/" + card + "/claim",
                               {{"agent_id", "coder"}, {"lease_seconds", -5}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json.value("error").toObject().value("code"), "invalid_request");
    EXPECT_TRUE(
        refused.json.value("error").toObject().value("message").toString().contains("lease"));
}

// A state file is read as warily as a request: a kept claim whose lease makes no sense is
// renewed with the default lease instead of overflowing its expiry.
TEST_F(LocalCloudTest, aKeptLeaseOfNoSenseIsRenewedWithTheDefault)
{
    LocalCloud::CloudState &state = cloud->state();
    const QString ws = state.createWorkspace("Leases", "leases", "u_1").id;
    auto &board = state.area<LocalCloud::TaskBoard>();
    const QString card = board.create(state, ws, "Draft", {}, "manual").value("id").toString();
    // A good claim first, so there is a lease to spoil in the copies made below.
    ASSERT_FALSE(board.act(state, ws, card, "claim", "coder", {}).refusal);
    // The first two are far outside what a 64-bit count of seconds can hold, and the third is an
    // ordinary number of the wrong sign.
    for (const double kept : {1e300, -1e300, -5.0}) {
        // The card's row as the state file keeps it.
        LocalCloud::KeptRows rows;
        // The key has three segments: the kind, the workspace and the card's id. segment(2) below
        // is therefore the id.
        rows.append({"task", ws, card}, *board.task(ws, card));
        LocalCloud::KeptRows edited;
        // Each row is taken by value, so it can be changed without touching the rows it came from.
        for (LocalCloud::KeptRows::Row row : rows.rows()) {
            if (row.segment(2) == card) {
                QJsonObject metadata = row.object.value("metadata").toObject();
                QJsonObject claim = metadata.value("claim").toObject();
                claim.insert("lease_seconds", kept);
                metadata.insert("claim", claim);
                row.object.insert("metadata", metadata);
            }
            // Adds the row as one read from a file, which is the form restore() takes.
            edited.addRead(row);
        }
        // A second board, filled from the edited rows alone; the one in the state keeps its good
        // claim, so the next round starts from it again.
        LocalCloud::TaskBoard restored;
        restored.restore(edited);
        // The holder's heartbeat renews the lease with the length on record, which is where the
        // spoiled number would come into use.
        const LocalCloud::TaskBoard::Outcome renewed
            = restored.act(state, ws, card, "heartbeat", "coder", {});
        ASSERT_TRUE(renewed.task) << kept;
        EXPECT_EQ(renewed.task->value("metadata")
                      .toObject()
                      .value("claim")
                      .toObject()
                      .value("lease_seconds")
                      .toInteger(),
                  LocalCloud::TaskBoard::defaultLeaseSeconds)
            << kept;
    }
}

// A write sent again under its "Idempotency-Key" is answered what the first was and done once;
// a key is the caller's own, and one given for another request is refused.
TEST_F(LocalCloudTest, aWriteSentAgainUnderItsIdempotencyKeyIsDoneOnce)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Retries"}})).value("id").toString();
    LocalCloud::CloudState &state = cloud->state();
    // A key for an agent in the same workspace, to serve as a second caller beside the person.
    const QString other = state
                              .mintKey(ws, LocalCloudServer::developmentUser.id, "agent",
                                       QStringLiteral("critic"), {})
                              .secret;
    const QString tasks = "/api/workspaces/" + ws + "/tasks";
    // The headers of one caller with one idempotency key; an empty key sends no such header.
    const auto as = [](const QByteArray &bearer, const QByteArray &key) {
        QList<std::pair<QByteArray, QByteArray>> headers {{"Authorization", "Bearer " + bearer}};
        if (!key.isEmpty())
            headers.append({"Idempotency-Key", key});
        return headers;
    };
    const QByteArray user = "tmp-grantab";
    // Counts the cards in the state, so the number does not depend on the replies being tested.
    const auto cards = [&] { return state.area<LocalCloud::TaskBoard>().tasks(state, ws).size(); };

    const Reply first = call("POST", tasks, {{"title", "Notes"}}, as(user, "k-1"));
    ASSERT_EQ(first.status, 201);
    // The same request once more. The bodies are compared byte for byte, so the request id must be
    // the first one's as well: the stored answer is given again, and no new one is made.
    const Reply again = call("POST", tasks, {{"title", "Notes"}}, as(user, "k-1"));
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(again.body, first.body) << "the first answer, as it was";
    EXPECT_EQ(cards(), 1);

    // The key is known but the body differs, so this can be no retry: it is refused with 422 and
    // makes no card.
    const Reply otherRequest = call("POST", tasks, {{"title", "Other notes"}}, as(user, "k-1"));
    EXPECT_EQ(otherRequest.status, 422);
    EXPECT_EQ(otherRequest.json.value("error").toObject().value("code"), "idempotency_key_reused");
    EXPECT_EQ(cards(), 1);

    const Reply otherCaller = call("POST", tasks, {{"title", "Notes"}}, as(other.toUtf8(), "k-1"));
    EXPECT_EQ(otherCaller.status, 201) << "another caller's key is its own";
    EXPECT_NE(data(otherCaller).value("id"), data(first).value("id"));
    EXPECT_EQ(cards(), 2);

    // Two equal requests without a key are two writes, which brings the count from 2 to 4.
    EXPECT_EQ(call("POST", tasks, {{"title", "Notes"}}, as(user, {})).status, 201);
    EXPECT_EQ(call("POST", tasks, {{"title", "Notes"}}, as(user, {})).status, 201);
    EXPECT_EQ(cards(), 4) << "writes without a key are each done";

    // A refusal is kept under its key like a success: the second answer has the same bytes as the
    // first.
    const Reply refused = call("POST", tasks, {{"title", ""}}, as(user, "k-2"));
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(call("POST", tasks, {{"title", ""}}, as(user, "k-2")).body, refused.body);
    EXPECT_EQ(call("POST", tasks, {{"title", "Notes"}}, as(user, QByteArray(256, 'k'))).status, 400)
        << "an overlong key";

    // Kept for a day.
    clock.advance(std::chrono::hours(25));
    // After 25 hours the key is forgotten and the same request is carried out again, as the fifth
    // card.
    EXPECT_EQ(call("POST", tasks, {{"title", "Notes"}}, as(user, "k-1")).status, 201);
    EXPECT_EQ(cards(), 5);
}

TEST_F(LocalCloudTest, objectsFilterByAuthorAndEveryTagBeforeTheLimit)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Memory"}})).value("id").toString();
    const QString objects = "/api/workspaces/" + ws + "/objects";
    // Makes one note with its author in "source" and its tags, both under the metadata.
    const auto create = [&](const QString &title, const QString &source, const QJsonArray &tags) {
        const Reply reply = call("POST", objects,
                                 {{"type", "note"},
                                  {"title", title},
                                  {"content", QJsonObject {{"body", title}}},
                                  {"metadata", QJsonObject {{"source", source}, {"tags", tags}}}});
        EXPECT_EQ(reply.status, 201);
    };
    // This author holds "&", "=", a space and "#", which all mean something in a URL, so the
    // filter works only if its value is encoded and decoded properly.
    create("one", "a&type=x #1", {"red"});
    create("two", "cursor", {"red", "blue"});
    create("three", "a&type=x #1", {"red", "blue"});
    create("four", "a&type=x #1", {"blue"});
    const auto titles = [&](const QString &query) {
        QStringList found;
        for (const QJsonValue &row :
             call("GET", objects + "?" + query).json.value("data").toArray())
            found << row.toObject().value("title").toString();
        return found;
    };
    // Note "two" lies between the two matches. If the limit of 2 were applied first, only "one"
    // would be left.
    EXPECT_EQ(titles("limit=2&author=a%26type%3Dx%20%231"), QStringList({"one", "three"}));
    // Repeated tags must all be present: "one" has only red and "four" only blue, so neither is
    // listed.
    EXPECT_EQ(titles("limit=5&tag=red&tag=blue"), QStringList({"two", "three"}));
    EXPECT_EQ(titles("limit=5&author=cursor&tag=blue"), QStringList({"two"}));
    EXPECT_EQ(titles("limit=5&author=nobody"), QStringList());
}

TEST_F(LocalCloudTest, eachFactIsAnObjectOfTypeFact)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Facts"}})).value("id").toString();
    // PUT makes the fact if there is none, and the reply names the memory object that stands for
    // it.
    const Reply written = call("PUT", "/api/workspaces/" + ws + "/facts/deploy.region",
                               {{"value", "eu-west"}, {"description", "Where we deploy"}});
    ASSERT_EQ(written.status, 200);
    const QString objectId = data(written).value("object_id").toString();
    const QJsonObject object = data(call("GET", "/api/workspaces/" + ws + "/objects/" + objectId));
    EXPECT_EQ(object.value("type"), "fact");
    EXPECT_EQ(object.value("title"), "deploy.region");
    EXPECT_EQ(object.value("content").toObject().value("value"), "eu-west");
    clock.advance(std::chrono::seconds(5));
    // A second value for the same key changes the object in place: the id stays, and the content
    // and the time of change move.
    const Reply rewritten
        = call("PUT", "/api/workspaces/" + ws + "/facts/deploy.region", {{"value", "us-east"}});
    EXPECT_EQ(data(rewritten).value("object_id"), objectId);
    const QJsonObject updated = data(call("GET", "/api/workspaces/" + ws + "/objects/" + objectId));
    EXPECT_EQ(updated.value("content").toObject().value("value"), "us-east");
    // Five seconds after the fixture's starting moment, the time by which the clock was advanced.
    EXPECT_EQ(updated.value("updated_at"), "2026-03-04T05:06:12.089Z");
}

TEST_F(LocalCloudTest, relationshipsAreCreatedUncheckedAndListedWithCurrentTitles)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Links"}})).value("id").toString();
    const QString base = "/api/workspaces/" + ws;
    const QString plan = data(call("POST", base + "/objects",
                                   {{"type", "implementation_plan"}, {"title", "Plan"}}))
                             .value("id")
                             .toString();
    // The target does not exist, and the relationship is made all the same; it will be listed
    // without a title for that end.
    const Reply made = call(
        "POST", base + "/relationships",
        {{"source_object_id", plan}, {"target_object_id", "obj_gone"}, {"type", "references"}});
    ASSERT_EQ(made.status, 201);
    EXPECT_EQ(data(made).value("source_object_id"), plan);
    // The titles are not part of the stored relationship; they are added when a list asks for
    // them.
    EXPECT_FALSE(data(made).contains("source_title"));
    EXPECT_EQ(call("POST", base + "/relationships", {{"type", "self"}}).status, 201)
        << "nothing is checked";
    // Renamed after the relationship was made, so a title copied at that time would still read
    // "Plan".
    call("PATCH", base + "/objects/" + plan, {{"title", "Plan B"}});
    const QJsonArray listed
        = call("GET", base + "/relationships?include_titles=1").json.value("data").toArray();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].toObject().value("source_title"), "Plan B");
    EXPECT_FALSE(listed[0].toObject().contains("target_title")) << "no object, no title";
    EXPECT_FALSE(call("GET", base + "/relationships")
                     .json.value("data")
                     .toArray()[0]
                     .toObject()
                     .contains("source_title"));
}

TEST_F(LocalCloudTest, anObjectsDetailCarriesItsRevisionsProvenanceAndVerification)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Detail"}})).value("id").toString();
    const QString base = "/api/workspaces/" + ws + "/objects";
    // "source" and "verification" go in as metadata and come out of the detail as members of their
    // own, the first under "provenance".
    const QString id
        = data(call("POST", base,
                    {{"type", "research_note"},
                     {"title", "Paging"},
                     {"metadata",
                      QJsonObject {{"source", "claude"},
                                   {"verification",
                                    QJsonObject {{"status", "potentially_stale"},
                                                 {"at", "2026-03-01T00:00:00.000Z"}}}}}}))
              .value("id")
              .toString();
    // Puts thirty seconds between the two writes, so each revision can be told by its time.
    clock.advance(std::chrono::seconds(30));
    call("PATCH", base + "/" + id, {{"title", "Paging rules"}});
    auto &history = cloud->state().area<LocalCloud::MemoryObjects>().history(id);
    // Set on the object's history directly, and shown by the next reading of the detail.
    history.contributingTools = QJsonArray {"claude_code"};

    const QJsonObject detail = data(call("GET", base + "/" + id));
    EXPECT_EQ(detail.value("title"), "Paging rules");
    const QJsonArray revisions = detail.value("revisions").toArray();
    // The creation is the first revision and the rename the second.
    ASSERT_EQ(revisions.size(), 2) << "one per write";
    EXPECT_EQ(revisions[1].toObject().value("revision_number"), 2);
    EXPECT_EQ(revisions[1].toObject().value("created_at"), "2026-03-04T05:06:37.089Z");
    EXPECT_EQ(revisions[1].toObject().value("created_by"), LocalCloudServer::developmentUser.id);
    EXPECT_EQ(detail.value("provenance").toObject(), QJsonObject({{"source", "claude"}}));
    EXPECT_EQ(detail.value("verification").toObject().value("status"), "potentially_stale");
    EXPECT_EQ(detail.value("contributing_tools").toArray(), QJsonArray({"claude_code"}));
    EXPECT_FALSE(detail.contains("provenance_history")) << "nothing seeded";
    // What the detail adds is not in the rows of the list, so a list does not grow with the
    // history of its objects.
    EXPECT_FALSE(call("GET", base).json.value("data").toArray()[0].toObject().contains("revisions"))
        << "the list keeps the plain record";
}

TEST_F(LocalCloudTest, aDeletedObjectIsNeitherListedNorFound)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Gone"}})).value("id").toString();
    const QString base = "/api/workspaces/" + ws + "/objects";
    const QString id
        = data(call("POST", base, {{"type", "note"}, {"title", "Old"}})).value("id").toString();
    // An object is deleted by a PATCH that sets "deleted".
    const Reply deleted = call("PATCH", base + "/" + id, {{"deleted", true}});
    ASSERT_EQ(deleted.status, 200);
    EXPECT_EQ(data(deleted).value("deleted"), true);
    EXPECT_EQ(call("GET", base + "/" + id).status, 404);
    EXPECT_TRUE(call("GET", base).json.value("data").toArray().isEmpty());
    // The object is not found any more, so deleting it again is a 404.
    EXPECT_EQ(call("PATCH", base + "/" + id, {{"deleted", true}}).status, 404);
}

// The memory finds each object by its id, and nothing for an id it does not hold, through every
// road that changes its lists: objects made, one removed, a list handed out and reordered.
TEST_F(LocalCloudTest, theMemoryFindsEachObjectItHoldsAndNothingElseAsItsListsChange)
{
    auto &state = cloud->state();
    auto &memory = state.area<LocalCloud::MemoryObjects>();
    QHash<QString, QString> titles; // the objects held, by id
    // Makes an object and notes it as held. The first letter of the title must match the
    // workspace, "A" for ws-a and "B" for ws-b, as expectFound() tells the workspace by it.
    const auto make = [&](const QString &ws, const QString &title) {
        const QString id
            = memory.create(state, ws, "note", title, QJsonValue()).value("id").toString();
        titles.insert(id, title);
        return id;
    };
    // Ids that must not be found: the empty one, one that was not made, and later the removed
    // ones.
    QStringList gone {"", "obj_none"};
    const auto expectFound = [&](const char *step) {
        // Puts the name of the step into each failure message, as the same checks run after every
        // change.
        SCOPED_TRACE(step);
        for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
            const QString ws = it.value().startsWith("B") ? "ws-b" : "ws-a";
            const QJsonObject *found = memory.find(ws, it.key());
            ASSERT_NE(found, nullptr) << it.value().toStdString();
            EXPECT_EQ(found->value("title").toString(), it.value());
            // Looked up in the other workspace, the same id must give nothing.
            EXPECT_EQ(memory.find(ws == "ws-a" ? "ws-b" : "ws-a", it.key()), nullptr);
        }
        for (const QString &id : std::as_const(gone))
            EXPECT_EQ(memory.find("ws-a", id), nullptr) << id.toStdString();
    };
    QStringList made;
    for (const char *title : {"A1", "A2", "A3", "A4"})
        made.append(make("ws-a", title));
    make("ws-b", "B1");
    expectFound("made");
    // Takes out the second of four, so the objects after it move up by one place and a remembered
    // position would be wrong.
    ASSERT_TRUE(memory.remove("ws-a", made[1]));
    titles.remove(made[1]);
    gone.append(made[1]);
    expectFound("one removed");
    make("ws-a", "A5");
    expectFound("one made after");
    // Hands out the list itself, and the changes made through it below do not pass through any
    // method of the memory that could note them.
    QList<QJsonObject> &list = memory.objects("ws-a");
    std::reverse(list.begin(), list.end());
    expectFound("the list reordered as it is");
    // The list was reversed, so its first element is the newest, "A5".
    list.removeFirst();
    // The id is looked up by its title before the title is forgotten.
    gone.append(titles.key("A5"));
    titles.remove(gone.last());
    expectFound("the list cut as it is");
}

TEST_F(LocalCloudTest, communityPersonasKeepHandlesLikesPerUserReviewAndATrendingOrder)
{
    cloud->state().addUserToken("other-token", {"user_other", "other@example.com"});
    const QList<std::pair<QByteArray, QByteArray>> other {{"Authorization", "Bearer other-token"}};
    auto &community = cloud->state().area<LocalCloud::CommunityPersonas>();

    // A person who has not chosen a handle gets a null, not an error.
    EXPECT_TRUE(data(call("GET", "/api/me/handle")).value("handle").isNull());
    // Too short with two characters, a space, too long with 21, and letters outside ASCII.
    for (const char *refused : {"ab", "has space", "abcdefghijklmnopqrstu", "d\u00e9j\u00e0"})
        EXPECT_EQ(call("PUT", "/api/me/handle", {{"handle", QString::fromUtf8(refused)}}).status,
                  422)
            << refused;
    EXPECT_EQ(call("PUT", "/api/me/handle", {{"handle", "Maker_1"}}).status, 200);
    // Handles are compared without regard to case, so the second person cannot have "maker_1"; the
    // first person's spelling is kept as it was given.
    EXPECT_EQ(call("PUT", "/api/me/handle", {{"handle", "maker_1"}}, other).status, 409);
    EXPECT_EQ(data(call("GET", "/api/me/handle")).value("handle"), "Maker_1");

    const QJsonObject recipe {{"id", "scout"}, {"name", "Scout"}};
    const Reply published = call("POST", "/api/community/personas", {{"recipe", recipe}});
    EXPECT_EQ(published.status, 201);
    const QString first = data(published).value("id").toString();
    EXPECT_EQ(data(published).value("status"), "pending");
    // The same recipe may be submitted twice and becomes two entries with ids of their own.
    const QString second = data(call("POST", "/api/community/personas", {{"recipe", recipe}}))
                               .value("id")
                               .toString();
    EXPECT_EQ(call("POST", "/api/community/personas", {{"recipe", QJsonObject()}}).status, 400);
    // Pending entries are neither listed nor liked.
    EXPECT_TRUE(data(call("GET", "/api/community/personas?sort=trending"))
                    .value("personas")
                    .toArray()
                    .isEmpty());
    // To other routes a pending entry does not exist yet, hence 404.
    EXPECT_EQ(call("POST", "/api/community/personas/" + first + "/like").status, 404);
    EXPECT_EQ(call("GET", "/api/community/personas?sort=newest").status, 400);

    // Publishing is the review's part and is done on the area directly.
    ASSERT_TRUE(community.publish(first));
    ASSERT_TRUE(community.publish(second));
    const auto order = [&] {
        QStringList ids;
        for (const QJsonValue &card :
             data(call("GET", "/api/community/personas?sort=trending")).value("personas").toArray())
            ids << card.toObject().value("id").toString();
        return ids;
    };
    // With no likes and no installs on either, the order is that of their making.
    EXPECT_EQ(order(), QStringList({first, second}));
    // The route switches a like on and off. The first call counts 1, the other person's call 2,
    // and the first person's second call takes hers back, which leaves 1.
    const QJsonObject liked = data(call("POST", "/api/community/personas/" + second + "/like"));
    EXPECT_EQ(liked, (QJsonObject {{"liked", true}, {"likeCount", 1}}));
    EXPECT_EQ(data(call("POST", "/api/community/personas/" + second + "/like", {}, other)),
              (QJsonObject {{"liked", true}, {"likeCount", 2}}));
    EXPECT_EQ(data(call("POST", "/api/community/personas/" + second + "/like")),
              (QJsonObject {{"liked", false}, {"likeCount", 1}}));
    EXPECT_EQ(order(), QStringList({second, first}));
    // Adopting is counted at every call, also for the same person, unlike a like.
    EXPECT_EQ(data(call("POST", "/api/community/personas/" + first + "/adopt")),
              (QJsonObject {{"installCount", 1}}));
    EXPECT_EQ(data(call("POST", "/api/community/personas/" + first + "/adopt")),
              (QJsonObject {{"installCount", 2}}));
    // Two installs without a like now rank the first entry above the second with its one like.
    EXPECT_EQ(order(), QStringList({first, second}));

    // The entry was already published, so a rejection can come after publication and takes it out
    // of the gallery.
    ASSERT_TRUE(community.reject(second, QStringLiteral("Too close to another")));
    EXPECT_EQ(order(), QStringList({first})) << "a rejected entry leaves the gallery";
    // The author still sees both of her entries, the rejected one with its reason; another
    // person's list stays empty.
    const QJsonArray mine
        = data(call("GET", "/api/community/personas/mine")).value("personas").toArray();
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine[1].toObject().value("status"), "rejected");
    EXPECT_EQ(mine[1].toObject().value("reviewNotes"), "Too close to another");
    EXPECT_EQ(mine[1].toObject().value("authorHandle"), "Maker_1");
    EXPECT_TRUE(data(call("GET", "/api/community/personas/mine", {}, other))
                    .value("personas")
                    .toArray()
                    .isEmpty());

    // A setting for tests: replies leave out this one member, so a client can be shown an answer
    // without it.
    community.omittedKey = QStringLiteral("createdAt");
    EXPECT_FALSE(data(call("GET", "/api/community/personas/mine"))
                     .value("personas")
                     .toArray()
                     .first()
                     .toObject()
                     .contains("createdAt"));
}

// The person's projects are found by owner: others' projects, however many, are neither listed
// nor counted against her limit, and hers stay in the order she made them.
TEST_F(LocalCloudTest, thePersonsProjectsAreHersAloneHoweverManyOthersKeep)
{
    auto &hosted = cloud->state().area<LocalCloud::HostedProjects>();
    const QString mine = LocalCloudServer::developmentUser.id;
    // Of 0 to 5 only 1 and 4 leave a remainder of 1, so two of the six are hers and lie among the
    // others'.
    for (int n = 0; n < 6; ++n)
        hosted.seed(cloud->state(), n % 3 == 1 ? mine : QStringLiteral("someone-else"),
                    {QStringLiteral("Site %1").arg(n)});
    // Made through the route, which must count her two projects and not all six against her limit.
    ASSERT_EQ(call("POST", "/api/hosted-projects", {{"name", "Site 6"}, {"visibility", "private"}})
                  .status,
              201);
    const auto names = [&] {
        QStringList listed;
        for (const QJsonValue &project : call("GET", "/api/hosted-projects").json["data"].toArray())
            listed.append(project["name"].toString());
        return listed;
    };
    EXPECT_EQ(names(), QStringList({"Site 1", "Site 4", "Site 6"}));
    // Sites 1, 4 and 6.
    EXPECT_EQ(data(call("GET", "/api/hosted-projects/policy")).value("projects_used"), 3);
    // A list changed as it is, at the same length (a project's owner never changes), is found
    // again by owner.
    std::swap(hosted.projects[0], hosted.projects[1]);
    // The swap moved her first project from place 1 to place 0 and left the length as it was.
    // Remembered positions would be wrong now, and the length alone could not tell.
    EXPECT_EQ(names(), QStringList({"Site 1", "Site 4", "Site 6"}));
}

// A list read page by page holds what it holds read whole, in its order, under each filter its
// route takes: the routes cut the page from an index or as they walk, never from a copy.
class PagedListTest;

// One list, how to fill it and how to ask for it.
struct PagedListCase
{
    const char *name;
    QString path; // under the workspace (or the person's own list, under "/api/"), with its filter
    // Makes the items, under the workspace's base path.
    std::function<void(PagedListTest &test, const QString &base)> make;
};

// Makes the fixture's protected members public, because the functions that fill the lists are not
// members and could not call them otherwise.
class PagedListTest
    : public LocalCloudTest
    , public testing::WithParamInterface<PagedListCase>
{
public:
    using LocalCloudTest::call;
    using LocalCloudTest::cloud;
    using LocalCloudTest::data;
};

// The "id" of an answer's data, or an empty string when the request gave none.
QString firstId(const QJsonObject &object)
{
    return object.value("id").toString();
}

// Cards 0..6; 1, 3 and 5 claimed; all but 1 in a room.
void makeCards(PagedListTest &cloud, const QString &base, QString *room = nullptr)
{
    const QString made
        = firstId(cloud.data(cloud.call("POST", base + "/work-packages", {{"objective", "Ship"}})));
    // Handed back only to a caller who asks for it, as most cases do not filter by the room.
    if (room)
        *room = made;
    for (int n = 0; n < 7; ++n) {
        const QString card = firstId(
            cloud.data(cloud.call("POST", base + "/tasks", {{"title", QString::number(n)}})));
        // The odd cards 1, 3 and 5 are claimed, which leaves 0, 2, 4 and 6 ready.
        if (n % 2)
            ASSERT_EQ(cloud.call("POST", base + "/tasks/" + card + "/claim", {{"agent_id", "ana"}})
                          .status,
                      200);
        // Attached in the order of their making; card 1 alone stays outside the room.
        if (n % 2 == 0 || n == 3 || n == 5)
            ASSERT_EQ(cloud
                          .call("POST", base + "/work-packages/" + made + "/attach",
                                {{"target_object_id", card}, {"edge_type", "contains"}})
                          .status,
                      201);
    }
}

// Set while a case fills its list and read when the placeholders in its path are filled in. The
// table's functions have no other way to hand an id to the test body.
QString g_room;
QString g_collection;

// The same cards kept in a state file, and one more made since its last save: the whole list is
// read from both, the file's rows and what memory holds, and the pages after its save from the
// file alone.
void makeCardsInAFile(PagedListTest &cloud, const QString &base, QString *room = nullptr)
{
    // Static, so the folder lasts until the program ends and is not removed under a server that
    // still has its file open. The counter gives each call a file of its own.
    static QTemporaryDir folder;
    static int files = 0;
    LocalCloud::StateFile::Opened opened
        = LocalCloud::StateFile::open(folder.filePath(QStringLiteral("%1.sqlite").arg(++files)));
    ASSERT_TRUE(opened.file) << opened.refusal.toStdString();
    LocalCloud::CloudState &state = cloud.cloud->state();
    // Done before the cards are made, so their writes go to the file.
    state.keepIn(std::move(opened.file));
    makeCards(cloud, base, room);
    // Made on the board directly, with no request after it. The base path splits at "/" into an
    // empty part, "api", "workspaces" and the id, so section 3 is the workspace.
    state.area<LocalCloud::TaskBoard>().create(state, base.section('/', 3), "7", {}, "manual");
}

// A new note's id.
QString madeNote(PagedListTest &t, const QString &base)
{
    return firstId(t.data(t.call("POST", base + "/objects", {{"type", "note"}, {"title", "N"}})));
}

// A new collection holding `members`; its id.
QString madeCollection(PagedListTest &t, const QString &base, const QString &name,
                       const QStringList &members)
{
    // The collection is made empty and then given its members, in one request for all of them.
    const QString id = firstId(t.data(t.call("POST", base + "/collections", {{"name", name}})));
    if (!members.isEmpty())
        EXPECT_EQ(t.call("POST", base + "/collections/" + id + "/objects",
                         {{"object_ids", QJsonArray::fromStringList(members)}})
                      .status,
                  200);
    return id;
}

// Lists of several kinds, each plain or with its filter. The expected contents are not given here:
// the test compares pages with the whole, and it checks the counts of some cases by name.
const PagedListCase pagedLists[] {
    {"cards", "/tasks", [](PagedListTest &t, const QString &b) { makeCards(t, b); }},
    {"cardsOfAStatus", "/tasks?status=ready",
     [](PagedListTest &t, const QString &b) { makeCards(t, b); }},
    {"cardsOfARoom", "/tasks?room={room}",
     [](PagedListTest &t, const QString &b) { makeCards(t, b, &g_room); }},
    {"cardsOfARoomAndAStatus", "/tasks?room={room}&status=claimed",
     [](PagedListTest &t, const QString &b) { makeCards(t, b, &g_room); }},
    {"cardsInAFile", "/tasks", [](PagedListTest &t, const QString &b) { makeCardsInAFile(t, b); }},
    {"cardsOfAStatusInAFile", "/tasks?status=ready",
     [](PagedListTest &t, const QString &b) { makeCardsInAFile(t, b); }},
    {"cardsOfARoomInAFile", "/tasks?room={room}",
     [](PagedListTest &t, const QString &b) { makeCardsInAFile(t, b, &g_room); }},
    {"agents", "/agents",
     [](PagedListTest &t, const QString &b) {
         for (int n = 0; n < 5; ++n)
             t.call("POST", b + "/agents",
                    {{"agent_id", QStringLiteral("a%1").arg(n)},
                     {"display_name", "A"},
                     {"kind", "codex"}});
     }},
    {"collectionsByName", "/collections",
     [](PagedListTest &t, const QString &b) {
         // Neither in alphabetical order nor in one case, so the sorting by name has something to
         // do.
         for (const char *name : {"pear", "Apple", "fig", "banana", "apricot"})
             t.call("POST", b + "/collections", {{"name", name}});
     }},
    {"collectionsNamed", "/collections?q=ap",
     [](PagedListTest &t, const QString &b) {
         for (const char *name : {"pear", "Apple", "grape", "banana", "apricot"})
             t.call("POST", b + "/collections", {{"name", name}});
     }},
    // Relationships, then the room's edges, one of which repeats a relationship and is listed
    // once.
    {"relationships", "/relationships?include_titles=1",
     [](PagedListTest &t, const QString &b) {
         makeCards(t, b, &g_room);
         const QJsonArray cards = t.call("GET", b + "/tasks").json["data"].toArray();
         // The second of the three runs from the room to card 0 with the type "contains", which
         // the room already has as an edge. The other two start from ids that name no object.
         for (int n = 0; n < 3; ++n)
             t.call("POST", b + "/relationships",
                    {{"source_object_id", n == 1 ? g_room : QStringLiteral("a%1").arg(n)},
                     {"target_object_id", cards.at(n == 1 ? 0 : n)["id"].toString()},
                     {"type", n == 1 ? "contains" : "cites"}});
     }},
    // Memory objects 0, 2 and 4 archived, then an archived room; the cursor is an id.
    {"archivedObjects", "/objects?archived=true",
     [](PagedListTest &t, const QString &b) {
         QJsonArray archived;
         for (int n = 0; n < 6; ++n) {
             const QString id = firstId(t.data(t.call(
                 "POST", b + "/objects", {{"type", "note"}, {"title", QString::number(n)}})));
             // Every other object is archived, so the walk has to pass over some between two rows
             // of a page.
             if (n % 2 == 0)
                 archived.append(id);
         }
         archived.append(
             firstId(t.data(t.call("POST", b + "/work-packages", {{"objective", "Old"}}))));
         ASSERT_EQ(t.call("POST", b + "/objects/archive", {{"ids", archived}}).status, 200);
     }},
    {"discussions", "/discussions",
     [](PagedListTest &t, const QString &b) {
         for (int n = 0; n < 5; ++n)
             t.call("POST", b + "/discussions", {{"name", QStringLiteral("Topic %1").arg(n)}});
     }},
    // The person's workspaces (the test's own first), and none of another's.
    {"workspaces", "/api/workspaces",
     [](PagedListTest &t, const QString &) {
         for (int n = 0; n < 4; ++n)
             t.call("POST", "/api/workspaces", {{"name", QStringLiteral("Crew %1").arg(n)}});
         // Another person's workspace, made last, which must not show in any page.
         t.cloud->state().createWorkspace("Theirs", "theirs", "user-other");
     }},
    // The person's own submitted personas, none of another's, under "personas".
    {"ownPersonas", "/api/community/personas/mine",
     [](PagedListTest &t, const QString &) {
         for (int n = 0; n < 5; ++n) {
             t.call("POST", "/api/community/personas",
                    {{"recipe",
                      QJsonObject {{"id", QStringLiteral("r%1").arg(n)}, {"name", "Helper"}}}});
             // Put in the middle of her own entries, so that a page cut before the filter would
             // come out short.
             if (n == 2)
                 t.cloud->state().area<LocalCloud::CommunityPersonas>().add(
                     t.cloud->state(), "user-other", {{"id", "theirs"}, {"name", "Theirs"}});
         }
     }},
    // Collections by the members they share with the first, most first, then in list order:
    // two share two, one shares one, one shares none.
    {"relatedCollections", "/collections/{collection}/related",
     [](PagedListTest &t, const QString &b) {
         // "Two" holds notes 0 and 1, "One" holds note 2, "Two again" holds 1 and 2, and "None" a
         // note of its own. Two collections therefore tie with two shared members each.
         const QStringList notes {madeNote(t, b), madeNote(t, b), madeNote(t, b)};
         g_collection = madeCollection(t, b, "Mine", notes);
         madeCollection(t, b, "Two", notes.mid(0, 2));
         madeCollection(t, b, "One", notes.mid(2));
         madeCollection(t, b, "None", {madeNote(t, b)});
         madeCollection(t, b, "Two again", notes.mid(1, 2));
     }},
};

TEST_P(PagedListTest, readPageByPageHoldsWhatItHoldsReadWhole)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Crew"}})).value("id").toString();
    const QString base = "/api/workspaces/" + ws;
    GetParam().make(*this, base);
    // Filled in after make() has run, as that is what sets the two ids.
    QString path
        = QString(GetParam().path).replace("{room}", g_room).replace("{collection}", g_collection);
    // A path that begins with "/api/" is complete; the others are taken under the workspace.
    if (!path.startsWith("/api/"))
        path = base + path;
    const QString joined = path.contains('?') ? "&" : "?";
    // The personas come as an object with the rows inside, the other lists as a bare array.
    const auto rowsOf = [](const Reply &reply) {
        const QJsonValue data = reply.json.value("data");
        return data.isObject() ? data["personas"].toArray() : data.toArray();
    };
    // Joins the two members by which a row may be known. One that is missing adds nothing, and
    // equal texts mean equal rows.
    const auto ids = [&](const Reply &reply) {
        QStringList listed;
        for (const QJsonValue &row : rowsOf(reply))
            listed.append(row.toObject().value("id").toString()
                          + row.toObject().value("agent_id").toString());
        return listed;
    };
    const Reply whole = call("GET", path);
    ASSERT_EQ(whole.status, 200);
    const QStringList expected = ids(whole);
    // A list that was left empty by mistake would pass the comparison of its pages without proving
    // anything.
    ASSERT_GE(expected.size(), 2) << "the case lists too few to page";
    QStringList paged;
    QString cursor;
    // A cap, so that a cursor that does not run out cannot keep the test going. Eight rows, as in
    // the relationships, need only four pages of two.
    for (int page = 0; page < 10; ++page) {
        // The cursor goes back as it came, since its form differs between lists: it may be a
        // position or an id.
        const Reply read = call(
            "GET", path + joined + "limit=2" + (cursor.isEmpty() ? "" : "&cursor=" + cursor));
        ASSERT_EQ(read.status, 200);
        paged += ids(read);
        cursor = read.json.value("meta").toObject().value("next_cursor").toString();
        if (cursor.isEmpty())
            break;
    }
    EXPECT_EQ(paged, expected);
    // Fails when the loop ended at its cap and not at the end of the list.
    EXPECT_TRUE(cursor.isEmpty());
    // The whole list is the list as it was made, in its order.
    if (QString(GetParam().name) == "collectionsByName") {
        QStringList names;
        for (const QJsonValue &row : whole.json.value("data").toArray())
            names.append(row.toObject().value("name").toString());
        EXPECT_EQ(names, QStringList({"Apple", "apricot", "banana", "fig", "pear"}));
    }
    if (QString(GetParam().name) == "cardsOfAStatus")
        EXPECT_EQ(expected.size(), 4);
    if (QString(GetParam().name) == "cardsOfARoom")
        EXPECT_EQ(expected.size(), 6);
    if (QString(GetParam().name) == "archivedObjects")
        EXPECT_EQ(expected.size(), 4);
    // Three relationships and six edges of the room, less the one that is both.
    if (QString(GetParam().name) == "relationships")
        EXPECT_EQ(expected.size(), 3 + 6 - 1);
    // Of the claimed cards 1, 3 and 5, the first is not in the room.
    if (QString(GetParam().name) == "cardsOfARoomAndAStatus")
        EXPECT_EQ(expected.size(), 2);
    if (QString(GetParam().name) == "workspaces")
        EXPECT_EQ(expected.size(), 5);
    if (QString(GetParam().name) == "ownPersonas")
        EXPECT_EQ(expected.size(), 5);
    // "None" shares no member and is left out; the two that tie stay in the order of the list.
    if (QString(GetParam().name) == "relatedCollections") {
        QStringList ranked;
        for (const QJsonValue &row : rowsOf(whole))
            ranked.append(row["name"].toString() + ":"
                          + QString::number(row["shared_count"].toInteger()));
        EXPECT_EQ(ranked, QStringList({"Two:2", "Two again:2", "One:1"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, PagedListTest, testing::ValuesIn(pagedLists),
                         [](const testing::TestParamInfo<PagedListCase> &info) {
                             return std::string(info.param.name);
                         });

// The related collections follow every change of the members, through each route that makes
// one, in their order: most shared first, then in list order.
TEST_F(LocalCloudTest, relatedCollectionsFollowEveryChangeOfTheirMembers)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Crew"}})).value("id").toString();
    const QString base = "/api/workspaces/" + ws;
    QStringList notes;
    for (int n = 0; n < 4; ++n)
        notes.append(data(call("POST", base + "/objects", {{"type", "note"}, {"title", "N"}}))
                         .value("id")
                         .toString());
    const auto made = [&](const QString &name) {
        return data(call("POST", base + "/collections", {{"name", name}})).value("id").toString();
    };
    // Adds or removes members and gives the reply's data, from which the undo below takes its
    // token.
    const auto members
        = [&](const QByteArray &method, const QString &collection, const QStringList &ids) {
              const Reply reply = call(method, base + "/collections/" + collection + "/objects",
                                       {{"object_ids", QJsonArray::fromStringList(ids)}});
              EXPECT_EQ(reply.status, 200);
              return data(reply);
          };
    const QString mine = made("Mine");
    const QString a = made("A");
    const QString b = made("B");
    // "Mine" starts with notes 0, 1 and 2, "A" with 0, and "B" with 1 and 2.
    members("POST", mine, notes.mid(0, 3));
    members("POST", a, {notes[0]});
    members("POST", b, notes.mid(1, 2));
    // Reads the ranking anew each time, as one text such as "B:2 A:1".
    const auto related = [&] {
        QStringList ranked;
        for (const QJsonValue &row :
             call("GET", base + "/collections/" + mine + "/related").json["data"].toArray())
            ranked.append(row["name"].toString() + ":"
                          + QString::number(row["shared_count"].toInteger()));
        return ranked.join(' ').toStdString();
    };
    EXPECT_EQ(related(), "B:2 A:1");
    // "A" now holds 0 and 1 and draws level with "B", so the order of the list decides and puts
    // "A" first.
    members("POST", a, {notes[1]});
    EXPECT_EQ(related(), "A:2 B:2") << "an addition";
    // The removal leaves note 1 in "B" and gives a token that can bring note 2 back.
    const QString undo = members("DELETE", b, {notes[2]}).value("undo_token").toString();
    EXPECT_EQ(related(), "A:2 B:1") << "a removal";
    ASSERT_EQ(
        call("POST", base + "/collections/" + b + "/objects/undo", {{"undo_token", undo}}).status,
        200);
    EXPECT_EQ(related(), "A:2 B:2") << "an undone removal";
    // A change on the other side of the comparison: without note 0, "A" shares only note 1.
    members("DELETE", mine, {notes[0]});
    EXPECT_EQ(related(), "B:2 A:1") << "a removal from the collection itself";
    // One made after the first reading.
    const QString later = made("Later");
    // "Later" holds notes 3 and 0, and "Mine" has neither at this point, so it is not listed yet.
    members("POST", later, {notes[3], notes[0]});
    EXPECT_EQ(related(), "B:2 A:1");
    // Note 3 is now shared, so "Later" appears although its own members did not change.
    members("POST", mine, {notes[3]});
    EXPECT_EQ(related(), "B:2 A:1 Later:1");
    // Changed as it is, as a hook of the tests may.
    cloud->state().area<LocalCloud::Collections>().find(ws, b)->members.clear();
    // "B" was emptied on the object itself, without a route, and must be gone from the ranking all
    // the same.
    EXPECT_EQ(related(), "A:1 Later:1");
}

// The lists whose rows cost to make, asked without a limit, give their first hundred and the
// cursor to the rest, which the next page holds to the list's end.
struct DefaultPageCase
{
    const char *name;
    QString path; // "{ws}" the test's workspace
    // Puts the nth item of the list in place; how many the list held before.
    int before;
    // Works on the state directly, so that a hundred items do not take a hundred requests.
    std::function<void(LocalCloud::CloudState &state, const QString &ws, int n)> put;
};

class DefaultPageTest
    : public LocalCloudTest
    , public testing::WithParamInterface<DefaultPageCase>
{
};

// The workspaces start at 1, because the workspace the test makes for itself is in that list too.
const DefaultPageCase defaultPages[] {
    {"rooms", "/api/workspaces/{ws}/work-packages", 0,
     [](LocalCloud::CloudState &state, const QString &ws, int n) {
         state.area<LocalCloud::BoardObjects>().addWorkPackage(state, ws,
                                                               QStringLiteral("Room %1").arg(n));
     }},
    {"workspaces", "/api/workspaces", 1,
     [](LocalCloud::CloudState &state, const QString &, int n) {
         state.createWorkspace(QStringLiteral("Crew %1").arg(n), QStringLiteral("crew-%1").arg(n),
                               LocalCloudServer::developmentUser.id);
     }},
    {"ownPersonas", "/api/community/personas/mine", 0,
     [](LocalCloud::CloudState &state, const QString &, int n) {
         state.area<LocalCloud::CommunityPersonas>().add(
             state, LocalCloudServer::developmentUser.id,
             {{"id", QStringLiteral("r%1").arg(n)}, {"name", "Helper"}});
     }},
};

TEST_P(DefaultPageTest, aListAskedWithoutALimitGivesItsFirstHundredAndTheCursorToTheRest)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Crew"}})).value("id").toString();
    // Brings each list to 103 items, whatever it held before, so the second page has exactly
    // three.
    for (int n = 0; n < 103 - GetParam().before; ++n)
        GetParam().put(cloud->state(), ws, n);
    const QString path = QString(GetParam().path).replace("{ws}", ws);
    const auto rowsOf = [](const Reply &reply) {
        const QJsonValue data = reply.json.value("data");
        return data.isObject() ? data["personas"].toArray() : data.toArray();
    };
    const Reply first = call("GET", path);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(rowsOf(first).size(), 100);
    // The cursor is the position at which the next page starts, written as text.
    EXPECT_EQ(first.json["meta"]["next_cursor"].toString(), "100");
    const Reply rest = call("GET", path + "?cursor=100");
    ASSERT_EQ(rest.status, 200);
    EXPECT_EQ(rowsOf(rest).size(), 3);
    // At the end of the list the member is missing altogether, and that is how a reader knows to
    // stop.
    EXPECT_FALSE(rest.json["meta"].toObject().contains("next_cursor"));
    // A limit asked is kept.
    EXPECT_EQ(rowsOf(call("GET", path + "?limit=7")).size(), 7);
    // A limit of 0 is refused and not taken as "no limit".
    EXPECT_EQ(call("GET", path + "?limit=0").status, 400);
}

INSTANTIATE_TEST_SUITE_P(Lists, DefaultPageTest, testing::ValuesIn(defaultPages),
                         [](const testing::TestParamInfo<DefaultPageCase> &info) {
                             return std::string(info.param.name);
                         });

// A source's activity finds its newest write and counts the last day's among writes in any
// order (a clock set back, one ahead), as the day moves on and once kept and read back; a write
// of no valid time counts as the walk of every write counts it.
TEST_F(LocalCloudTest, aSourcesActivityCountsItsLastDaysWritesAsTheyStandInAnyOrder)
{
    LocalCloud::CloudState &state = cloud->state();
    const QString ws = state.createWorkspace("Sources", "sources", "u_1").id;
    auto &activity = state.area<LocalCloud::SourceActivity>();
    const QDateTime now = state.now();
    const qint64 day = 24 * 3600 * 1000;
    // In no order of time. "alpha" has one write a millisecond past a day old and one a
    // millisecond short of it, and its last recorded write is its oldest. "beta" has one an hour
    // ahead, and "gamma" one with no valid time.
    const struct
    {
        const char *provider;
        QDateTime at;
    } writes[] = {
        {"alpha", now.addMSecs(-2 * day)},
        {"alpha", now.addMSecs(-day - 1)},
        {"alpha", now.addMSecs(-day + 1)},
        {"alpha", now.addMSecs(-3600 * 1000)},
        {"beta", now.addMSecs(3600 * 1000)},
        {"alpha", now.addMSecs(-3 * day)},
        {"gamma", QDateTime()},
        {"gamma", now.addMSecs(-7200 * 1000)},
    };
    for (const auto &write : writes)
        activity.recordWrite(ws, write.provider, write.at);
    // provider: total, the last day's, the newest.
    const auto shown = [&](const LocalCloud::SourceActivity &from) {
        QStringList out;
        // "gamma" is shown without its newest time, as one of its writes has no valid time to
        // compare.
        for (const QJsonValue &row : from.rows(state, ws))
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(row["provider"].toString())
                       .arg(row["items_count_total"].toInteger())
                       .arg(row["items_count_24h"].toInteger())
                       .arg(row["provider"].toString() == "gamma"
                                ? QString()
                                : row["last_write_at"].toString());
        return out;
    };
    const QString hourAgo = LocalCloud::wireTimestamp(now.addMSecs(-3600 * 1000));
    const QString hourAhead = LocalCloud::wireTimestamp(now.addMSecs(3600 * 1000));
    // "alpha" has five writes, of which the one just under a day and the one an hour old count for
    // the last day. The write ahead of the clock counts for "beta", and the one of no valid time
    // for "gamma".
    const QStringList expected {"alpha 5 2 " + hourAgo, "beta 1 1 " + hourAhead, "gamma 2 2 "};
    EXPECT_EQ(shown(activity), expected);

    // The round trip of a state file without the file: keep() writes rows, they are added as if
    // read, and restore() fills a new area from them.
    LocalCloud::KeptRows kept;
    activity.keep(kept);
    LocalCloud::KeptRows read;
    for (const LocalCloud::KeptRows::Row &row : kept.rows())
        read.addRead(row);
    LocalCloud::SourceActivity restored;
    restored.restore(read);
    EXPECT_EQ(shown(restored), expected) << "as read back";

    // The write that was just under a day old now falls outside, so "alpha" goes from 2 to 1 while
    // its total stays at 5.
    clock.advance(std::chrono::hours(1));
    EXPECT_EQ(shown(activity),
              QStringList({"alpha 5 1 " + hourAgo, "beta 1 1 " + hourAhead, "gamma 2 2 "}))
        << "an hour on, only the hour-old write is of the last day";
    // A write at the present moment becomes the newest, and the count for the last day is 2 again.
    activity.recordWrite(ws, "alpha", state.now());
    EXPECT_EQ(shown(activity).first(), "alpha 6 2 " + LocalCloud::wireTimestamp(state.now()));
}

// Each host's commands, among another's, come in their order with their host's name, change by
// their id on their own host alone, and expire while requested: each read as it stands.
TEST_F(LocalCloudTest, aHostsCommandsAreListedChangedAndExpiredAmongAnothersAsTheyStand)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Crew"}})).value("id").toString();
    const QString base = "/api/workspaces/" + ws;
    // A host comes into being when its session reports itself; two sessions with different names
    // give two hosts.
    for (const auto &[session, name] : {std::pair {"s1", "Alpha"}, std::pair {"s2", "Beta"}})
        ASSERT_EQ(call("POST", base + "/agents/presence",
                       {{"host_session_id", session},
                        {"agent_ids", QJsonArray {"codex"}},
                        {"host", QJsonObject {{"name", name}}}})
                      .status,
                  200);
    const QJsonArray hosts = call("GET", base + "/hosts").json.value("data").toArray();
    ASSERT_EQ(hosts.size(), 2);
    // The hosts are found by name, so the test does not rest on the order in which they are
    // listed.
    QHash<QString, QString> hostOf;
    for (const QJsonValue &host : hosts)
        hostOf.insert(host.toObject().value("name").toString(),
                      host.toObject().value("id").toString());
    const QString alpha = base + "/hosts/" + hostOf.value("Alpha") + "/commands";
    const QString beta = base + "/hosts/" + hostOf.value("Beta") + "/commands";
    const auto send = [&](const QString &to, const QString &action) {
        return data(call("POST", to, {{"agent_id", "codex"}, {"action", action}}))
            .value("id")
            .toString();
    };
    const QString first = send(alpha, "start");
    // Sent to the second host between two commands for the first, so the two hosts' commands lie
    // mixed.
    const QString other = send(beta, "stop");
    const QString third = send(alpha, "pause");
    // One line for each command: id, status and the name of its host.
    const auto listed = [&](const QString &from, const QString &query = {}) {
        QStringList out;
        for (const QJsonValue &row : call("GET", from + query).json.value("data").toArray())
            out << row.toObject().value("id").toString() + " "
                    + row.toObject().value("status").toString() + " "
                    + row.toObject().value("host_name").toString();
        return out;
    };
    EXPECT_EQ(listed(alpha), QStringList({first + " requested Alpha", third + " requested Alpha"}));
    EXPECT_EQ(listed(beta), QStringList({other + " requested Beta"}));

    EXPECT_EQ(call("POST", beta + "/" + first + "/status", {{"status", "acked"}}).status, 404)
        << "a command is changed on its own host only";
    EXPECT_EQ(call("POST", alpha + "/" + first + "/status", {{"status", "acked"}}).status, 200);
    // Pending means still "requested": the acknowledged command is left out.
    EXPECT_EQ(listed(alpha, "?pending=1"), QStringList({third + " requested Alpha"}));

    // By 61 seconds a command that no host has taken up is expired.
    clock.advance(std::chrono::milliseconds(61000));
    EXPECT_EQ(listed(alpha), QStringList({first + " acked Alpha", third + " expired Alpha"}))
        << "only a requested command expires";
    EXPECT_EQ(listed(beta), QStringList({other + " expired Beta"}));
    // An acknowledged command can still be completed after the time at which a requested one would
    // have expired.
    EXPECT_EQ(call("POST", alpha + "/" + first + "/status", {{"status", "completed"}}).status, 200);
    EXPECT_EQ(listed(alpha), QStringList({first + " completed Alpha", third + " expired Alpha"}));
    EXPECT_EQ(call("GET", base + "/hosts/host_unknown/commands").status, 404);
}

// A room's detail lists what was related from it, among what was related from another room and
// to it, in its order and as it stands after each new relationship (an edge that repeats one
// is listed once, a card only as the edge's).
TEST_F(LocalCloudTest, aRoomsRelationshipsAreListedInItsDetailAmongAnothersAsTheyStand)
{
    const QString ws
        = data(call("POST", "/api/workspaces", {{"name", "Rooms"}})).value("id").toString();
    const QString base = "/api/workspaces/" + ws;
    LocalCloud::CloudState &state = cloud->state();
    auto &board = state.area<LocalCloud::BoardObjects>();
    const QString room = board.addWorkPackage(state, ws, "Site").value("id").toString();
    const QString other = board.addWorkPackage(state, ws, "Docs").value("id").toString();
    const auto object = [&](const QString &title) {
        return data(call("POST", base + "/objects", {{"type", "note"}, {"title", title}}))
            .value("id")
            .toString();
    };
    // An ASSERT may stand in this lambda because it returns nothing.
    const auto relate = [&](const QString &source, const QString &target, const QString &type) {
        ASSERT_EQ(call("POST", base + "/relationships",
                       {{"source_object_id", source}, {"target_object_id", target}, {"type", type}})
                      .status,
                  201);
    };
    const QString plan = object("Plan");
    const QString guide = object("Guide");
    const QString notes = object("Notes");
    const QString card = state.area<LocalCloud::TaskBoard>()
                             .create(state, ws, "Draft", {}, "manual")
                             .value("id")
                             .toString();
    // The edge and the relationship that follows have the same source, target and type, so the
    // detail must list them once.
    board.attach(state, ws, room, plan, "produced");
    relate(room, plan, "produced");
    relate(other, guide, "produced");
    // This one leads to the room and not from it, so it has no place among the room's links.
    relate(notes, room, "references");
    // The card is related to the room but not attached to it, and a card is listed only through an
    // edge.
    relate(room, card, "produced");
    // No object has this id, so there is nothing to list as the target.
    relate(room, "obj_gone", "produced");
    relate(room, notes, "references");
    // The links of a room as "type title" lines, in the order of the detail.
    const auto links = [&](const QString &of) {
        QStringList out;
        for (const QJsonValue &link :
             data(call("GET", base + "/work-packages/" + of)).value("links").toArray())
            out << link.toObject().value("edge_type").toString() + " "
                    + link.toObject().value("target").toObject().value("title").toString();
        return out;
    };
    EXPECT_EQ(links(room), QStringList({"produced Plan", "references Notes"}));
    EXPECT_EQ(links(other), QStringList({"produced Guide"}));

    // "Guide" already belongs to the other room's links; it is added to this room's and stays in
    // the other's.
    relate(room, guide, "produced");
    EXPECT_EQ(links(room), QStringList({"produced Plan", "references Notes", "produced Guide"}))
        << "a new relationship is listed at the next read";
    EXPECT_EQ(links(other), QStringList({"produced Guide"}));
    // A note is not a room, so there is no detail to read, although a relationship does start from
    // it.
    EXPECT_TRUE(links(notes).isEmpty());
}

} // namespace

} // namespace local_cloud_test
