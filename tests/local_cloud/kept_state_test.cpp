// A stand-in that keeps its state in a file, stopped and opened again on the same file: every
// read answers as it did, every secret handed out still works (and none is in the file in
// clear), and ids and cursors go on from where they were.
#include "artifacts.h"
#include "collections.h"
#include "hosted_auth.h"
#include "hosted_projects.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "orchestration_records.h"
#include "state_file.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrlQuery>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace kept_state_test {

using LocalCloud::LocalCloudServer;
using LocalCloud::StateFile;

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

struct Reply
{
    int status = 0;
    QJsonObject json;
    QByteArray body;
    QByteArray authorization; // the reply's "Authorization" (a rotated client token)

    QJsonObject data() const { return json.value("data").toObject(); }
    QString text(const char *key) const { return data().value(QLatin1String(key)).toString(); }
};

const Headers signedIn {{"Authorization", "Bearer tmp-grantab"}};

class KeptStandIn : public testing::Test
{
protected:
    QString path() const
    {
        return QDir(TestSupport::testHome()).filePath("data/local-cloud/state.sqlite");
    }

    // The stand-in on the state file, listening where it listened last time (if it did).
    void open()
    {
        cloud = std::make_unique<LocalCloudServer>(&clock);
        StateFile::Opened opened = StateFile::open(path());
        ASSERT_TRUE(opened.file) << opened.refusal.toStdString();
        cloud->state().keepIn(std::move(opened.file));
        ASSERT_TRUE(cloud->listen(quint16(cloud->state().baseUrl.port(0))));
    }

    void restart()
    {
        cloud.reset();
        network.clearConnectionCache();
        open();
    }

    Reply send(const QByteArray &method, const QString &path, const QByteArray &body,
               const QByteArray &contentType, const Headers &headers = signedIn)
    {
        QNetworkRequest request(cloud->baseUrl().resolved(QUrl(path)));
        if (!contentType.isEmpty())
            request.setRawHeader("Content-Type", contentType);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply *reply = body.isEmpty() ? network.sendCustomRequest(request, method)
                                              : network.sendCustomRequest(request, method, body);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        out.json = QJsonDocument::fromJson(out.body).object();
        out.authorization = reply->rawHeader("Authorization");
        reply->deleteLater();
        return out;
    }

    Reply call(const QByteArray &method, const QString &path, const QJsonObject &body = {},
               const Headers &headers = signedIn)
    {
        return send(method, path, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(),
                    "application/json", headers);
    }

    // A hosted-authentication call of a native client.
    Reply authCall(const QByteArray &method, const QString &path, const QByteArray &clientToken,
                   const QList<std::pair<QString, QString>> &form = {})
    {
        QUrlQuery query;
        for (const auto &[name, value] : form)
            query.addQueryItem(name, value);
        return send(method, path + "?_is_native=1", query.toString(QUrl::FullyEncoded).toUtf8(),
                    "application/x-www-form-urlencoded",
                    clientToken.isEmpty() ? Headers {} : Headers {{"Authorization", clientToken}});
    }

    struct SignedIn
    {
        QByteArray clientToken;
        QString sessionId;
        QString jwt;
    };

    // The development user signs in with the password and takes a session token.
    SignedIn signInWithPassword(const QString &password)
    {
        SignedIn out;
        const Reply client = authCall("POST", "/v1/client", {});
        out.clientToken = client.authorization;
        const Reply signIn = authCall("POST", "/v1/client/sign_ins", out.clientToken,
                                      {{"identifier", "dev@tallowin.local"}});
        out.clientToken = signIn.authorization;
        const QString id = signIn.json.value("response").toObject().value("id").toString();
        const Reply attempt
            = authCall("POST", "/v1/client/sign_ins/" + id + "/attempt_first_factor",
                       out.clientToken, {{"strategy", "password"}, {"password", password}});
        if (attempt.status != 200)
            return {};
        out.clientToken = attempt.authorization;
        out.sessionId
            = attempt.json.value("response").toObject().value("created_session_id").toString();
        const Reply token
            = authCall("POST", "/v1/client/sessions/" + out.sessionId + "/tokens", out.clientToken);
        out.clientToken = token.authorization;
        out.jwt = token.json.value("jwt").toString();
        return out;
    }

    // A workspace with something in every area, made as its clients make it (and as the tests'
    // hooks seed what no client makes).
    void fill()
    {
        LocalCloud::AuthAccount developer;
        developer.id = LocalCloudServer::developmentUser.id;
        developer.email = LocalCloudServer::developmentUser.email;
        developer.password = QStringLiteral("correct horse");
        cloud->auth().addAccount(developer);

        ws = call("POST", "/api/workspaces", {{"name", "Crew"}}).text("id");
        base = "/api/workspaces/" + ws;
        call("POST", base + "/agents",
             {{"agent_id", "ana"}, {"display_name", "Ana"}, {"kind", "claude"}});
        call("POST", base + "/agents/presence",
             {{"host_session_id", "hs-1"},
              {"agent_ids", QJsonArray {"ana"}},
              {"host", QJsonObject {{"name", "desk"}, {"platform", "linux"}}}});
        room = call("POST", base + "/work-packages", {{"objective", "Ship it"}, {"name", "Launch"}})
                   .text("id");
        task = call("POST", base + "/tasks", {{"title", "Write the notes"}}).text("id");
        call("POST", base + "/work-packages/" + room + "/attach",
             {{"target_object_id", task}, {"edge_type", "contains"}});
        discussion = call("POST", base + "/discussions", {{"name", "Planning"}}).text("id");
        const QString message = call("POST", base + "/events",
                                     {{"topic", "discussion"},
                                      {"type", "message"},
                                      {"subject_object_id", discussion},
                                      {"payload", QJsonObject {{"text", "hello"}}}})
                                    .text("id");
        call("POST", base + "/events",
             {{"topic", "discussion"},
              {"type", "message"},
              {"subject_object_id", discussion},
              {"parent_id", message},
              {"payload", QJsonObject {{"text", "a reply"}}}});
        call("POST", base + "/direct-messages", {{"partner_agent_id", "ana"}});
        object
            = call("POST", base + "/objects",
                   {{"type", "note"}, {"title", "Idea"}, {"content", QJsonObject {{"text", "x"}}}})
                  .text("id");
        call("PATCH", base + "/objects/" + object, {{"title", "Idea, again"}});
        call("PUT", base + "/facts/room%2Flead", {{"value", "ana"}});
        call("POST", base + "/relationships",
             {{"source_object_id", object}, {"target_object_id", room}, {"type", "relates_to"}});
        collection = call("POST", base + "/collections", {{"name", "Reading"}}).text("id");
        const QString second
            = call("POST", base + "/objects", {{"type", "note"}, {"title", "Other"}}).text("id");
        auto &collections = cloud->state().area<LocalCloud::Collections>();
        collections.addMember(cloud->state(), ws, collection, object);
        collections.addMember(cloud->state(), ws, collection, second);
        call("DELETE", base + "/collections/" + collection + "/objects",
             {{"object_ids", QJsonArray {second}}});
        call("POST", base + "/subscriptions", {{"subscriber", "desk"}});
        call("POST", base + "/subscriptions/desk/commit", {{"cursor", 1}});
        const QString permission = call("POST", base + "/permission-requests",
                                        {{"agent_id", "ana"}, {"action", "run"}, {"detail", "ls"}})
                                       .text("id");
        call("POST", base + "/permission-requests/" + permission + "/decide",
             {{"decision", "approve"}});
        apiKey = call("POST", base + "/provision-key", {{"client", "claude"}, {"device_id", "d1"}})
                     .text("api_key");
        // A write with the tool's key counts as the tool's activity.
        call("POST", base + "/objects", {{"type", "note"}, {"title", "From the tool"}},
             {{"x-api-key", apiKey.toUtf8()}});
        webhookUrl
            = QUrl(call("POST", base + "/work-packages/" + room + "/webhooks", {{"name", "CI"}})
                       .text("url"));
        inboxUrl = QUrl(
            call("POST", base + "/work-packages/" + room + "/remote-agents", {{"name", "Far"}})
                .text("url"));
        call("POST", "/api/devices", {{"token", "push-1"}, {"platform", "linux"}});
        send("PUT", "/api/client-state/desk", R"({"open":"lobby"})", "application/json");
        call("POST", "/api/me/account-deletion", {{"confirm", "delete"}});
        call("PUT", "/api/me/handle", {{"handle", "dev_one"}});
        call("POST", "/api/community/personas",
             {{"recipe", QJsonObject {{"id", "r1"}, {"name", "Reviewer"}}}});
        artifact = LocalCloud::addArtifact(cloud->state(), ws, "notes.txt", "text/plain",
                                           QByteArray("the notes\n"))
                       .value("id")
                       .toString();
        auto &hosted = cloud->state().area<LocalCloud::HostedProjects>();
        site = hosted
                   .seed(cloud->state(), LocalCloudServer::developmentUser.id,
                         {.name = "Site", .visibility = "public", .versions = 2})
                   .label;
        auto &orchestration = cloud->state().area<LocalCloud::OrchestrationRecords>();
        orchestration.decisions[ws].append(
            {{"id", "dec_1"}, {"discussion_id", discussion}, {"summary", "Ship on Friday"}});
        orchestration.templates[ws].append({{"id", "tpl_1"}, {"name", "Review"}});
        ASSERT_FALSE(cloud->state().saveChanges());
        call("POST", base + "/dispatch-templates/tpl_1/apply", {{"discussion_id", discussion}});
        hostedSession = signInWithPassword("correct horse");
        ASSERT_FALSE(hostedSession.jwt.isEmpty());
    }

    // What the reads answer, less their request ids.
    QStringList reads()
    {
        const QStringList paths {
            "/api/workspaces",
            base + "/agents",
            base + "/hosts",
            base + "/work-packages",
            base + "/work-packages/" + room,
            base + "/tasks",
            base + "/discussions",
            base + "/events",
            base + "/direct-messages",
            base + "/objects",
            base + "/objects/" + object,
            base + "/facts",
            base + "/relationships",
            base + "/collections",
            base + "/collections/" + collection + "/activity",
            base + "/subscriptions/desk/poll",
            base + "/permission-requests",
            base + "/work-packages/" + room + "/webhooks",
            base + "/work-packages/" + room + "/remote-agents",
            base + "/source-activity",
            base + "/decisions",
            base + "/dispatch-templates",
            base + "/artifacts/" + artifact + "/content",
            "/api/client-state/desk",
            "/api/me/account-deletion",
            "/api/me/handle",
            "/api/community/personas/mine",
            "/api/hosted-projects",
            "/__sites/" + site + "/",
        };
        QStringList answers;
        for (const QString &path : paths) {
            Reply reply = call("GET", path);
            if (!reply.json.isEmpty()) {
                QJsonObject meta = reply.json.value("meta").toObject();
                meta.remove("request_id");
                reply.json.insert("meta", meta);
            }
            answers.append(path + " " + QString::number(reply.status) + " "
                           + (reply.json.isEmpty()
                                  ? QString::fromUtf8(reply.body)
                                  : QString::fromUtf8(
                                      QJsonDocument(reply.json).toJson(QJsonDocument::Compact))));
        }
        return answers;
    }

    TestSupport::ManualClock clock {QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC)};
    QNetworkAccessManager network;
    std::unique_ptr<LocalCloudServer> cloud;
    QString ws, base, room, task, discussion, object, collection, artifact, site, apiKey;
    QUrl webhookUrl, inboxUrl;
    SignedIn hostedSession;
};

TEST_F(KeptStandIn, answersEveryReadAsItDidBeforeItStopped)
{
    open();
    fill();
    const QStringList before = reads();
    for (const QString &answer : before)
        EXPECT_FALSE(answer.contains(" 404 ") || answer.contains(" 401 ")) << answer.toStdString();

    restart();
    const QStringList after = reads();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].toStdString(), before[i].toStdString());
}

// As a sign-out's clean-up of the program's data folder, or a reset's, would remove it.
TEST_F(KeptStandIn, makesItsFileAgainWithEverythingWhenItIsRemovedWhileItRuns)
{
    open();
    fill();
    const QStringList before = reads();
    ASSERT_TRUE(QDir(QFileInfo(path()).absolutePath()).removeRecursively());

    EXPECT_EQ(call("GET", "/api/workspaces").status, 200);
    EXPECT_TRUE(QFile::exists(path()));
    restart();
    EXPECT_EQ(reads(), before);
}

TEST_F(KeptStandIn, secretsHandedOutStillWorkAndTheFileHoldsNoneOfThemInClear)
{
    open();
    fill();
    const QByteArray clientToken = hostedSession.clientToken;
    const QString jwt = hostedSession.jwt;
    restart();

    EXPECT_EQ(call("GET", base + "/objects?limit=1", {}, {{"x-api-key", apiKey.toUtf8()}}).status,
              200)
        << "the workspace key";
    EXPECT_EQ(
        call("GET", "/api/workspaces", {}, {{"Authorization", "Bearer " + jwt.toUtf8()}}).status,
        200)
        << "the session token, until it expires";
    EXPECT_EQ(call("POST", webhookUrl.path(), {{"title", "From CI"}}, {}).status, 201);
    EXPECT_EQ(call("POST", inboxUrl.path(), {}, {}).status, 200);

    // The stored hosted session goes on: the client still has it and gets a fresh token for it.
    const Reply client = authCall("GET", "/v1/client", clientToken);
    ASSERT_EQ(client.status, 200);
    const QJsonArray sessions
        = client.json.value("response").toObject().value("sessions").toArray();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0].toObject().value("id").toString(), hostedSession.sessionId);
    const Reply token = authCall(
        "POST", "/v1/client/sessions/" + hostedSession.sessionId + "/tokens", client.authorization);
    EXPECT_EQ(token.status, 200);
    EXPECT_EQ(call("GET", "/api/workspaces", {},
                   {{"Authorization", "Bearer " + token.json.value("jwt").toString().toUtf8()}})
                  .status,
              200);
    EXPECT_FALSE(signInWithPassword("correct horse").jwt.isEmpty()) << "the kept password";
    EXPECT_TRUE(signInWithPassword("wrong horse").jwt.isEmpty());

    cloud.reset();
    QByteArray kept;
    for (const char *part : {"", "-wal"}) {
        QFile file(path() + part);
        if (file.open(QIODevice::ReadOnly))
            kept += file.readAll();
    }
    ASSERT_FALSE(kept.isEmpty());
    const QStringList secrets {
        apiKey,          QString::fromUtf8(clientToken),     jwt,
        "correct horse", webhookUrl.path().section('/', -1), inboxUrl.path().section('/', -1)};
    for (const QString &secret : secrets) {
        ASSERT_GE(secret.size(), 8);
        EXPECT_FALSE(kept.contains(secret.toUtf8())) << secret.toStdString();
    }
}

// An agent's call cancelled after its request left is retried under the same key, maybe after
// the stand-in restarted: a card made under a key is not made again by the same write for ten
// minutes, across the restart too; an answer holding a secret (a webhook's URL) stays out of the
// file.
TEST_F(KeptStandIn, aCreatingWritesAnswerUnderItsKeyOutlivesARestartForTenMinutes)
{
    open();
    ws = call("POST", "/api/workspaces", {{"name", "Crew"}}).text("id");
    base = "/api/workspaces/" + ws;
    room = call("POST", base + "/work-packages", {{"objective", "Ship it"}}).text("id");
    const Headers cardKey {{"Authorization", "Bearer tmp-grantab"}, {"Idempotency-Key", "card-1"}};
    const Reply first = call("POST", base + "/tasks", {{"title", "Notes"}}, cardKey);
    ASSERT_EQ(first.status, 201);
    const Headers hookKey {{"Authorization", "Bearer tmp-grantab"}, {"Idempotency-Key", "hook-1"}};
    const QUrl hook = QUrl(
        call("POST", base + "/work-packages/" + room + "/webhooks", {{"name", "CI"}}, hookKey)
            .text("url"));
    ASSERT_FALSE(hook.isEmpty());

    restart();
    const Reply again = call("POST", base + "/tasks", {{"title", "Notes"}}, cardKey);
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(again.text("id"), first.text("id")) << "answered what the first did";
    EXPECT_EQ(call("GET", base + "/tasks").json.value("data").toArray().size(), 1);

    cloud.reset();
    QByteArray kept;
    for (const char *part : {"", "-wal"}) {
        QFile file(path() + part);
        if (file.open(QIODevice::ReadOnly))
            kept += file.readAll();
    }
    EXPECT_TRUE(kept.contains("card-1"));
    EXPECT_FALSE(kept.contains(hook.path().section('/', -1).toUtf8()));

    clock.advance(std::chrono::minutes(11));
    open();
    EXPECT_NE(call("POST", base + "/tasks", {{"title", "Notes"}}, cardKey).text("id"),
              first.text("id"))
        << "past its ten minutes a key of an earlier run is forgotten";
    EXPECT_EQ(call("GET", base + "/tasks").json.value("data").toArray().size(), 2);
}

TEST_F(KeptStandIn, idsAndCursorsGoOnFromTheLastRun)
{
    open();
    ws = call("POST", "/api/workspaces", {{"name", "Crew"}}).text("id");
    base = "/api/workspaces/" + ws;
    discussion = call("POST", base + "/discussions", {{"name", "Planning"}}).text("id");
    for (const char *text : {"one", "two", "three"})
        call("POST", base + "/events",
             {{"topic", "discussion"},
              {"type", "message"},
              {"subject_object_id", discussion},
              {"payload", QJsonObject {{"text", text}}}});
    // The discussion goes with its messages: the log's head stays where it was.
    call("DELETE", base + "/discussions/" + discussion);
    const Reply last = call("GET", "/api/workspaces");
    const qint64 lastRequest
        = last.json.value("meta").toObject().value("request_id").toString().mid(4).toLongLong();

    restart();
    const Reply next = call("POST", base + "/events", {{"topic", "note"}, {"type", "note"}});
    EXPECT_EQ(next.data().value("seq").toInteger(), 4);
    EXPECT_GT(next.json.value("meta").toObject().value("request_id").toString().mid(4).toLongLong(),
              lastRequest);
    const QJsonArray events = call("GET", base + "/events").data().value("events").toArray();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].toObject().value("seq").toInteger(), 4);
}

// The disk under the state file fills up, or has room again: SQLite's own limit on the pages of
// the stand-in's database, which fails a write that needs another page as a full disk does
// ("database or disk is full").
void setDiskFull(bool full)
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (!name.startsWith(QLatin1String("tallowin-local-cloud-state-")))
            continue;
        QSqlDatabase database = QSqlDatabase::database(name, false);
        QSqlQuery pages(database);
        ASSERT_TRUE(pages.exec("PRAGMA page_count") && pages.next());
        QSqlQuery limit(database);
        ASSERT_TRUE(limit.exec(QStringLiteral("PRAGMA max_page_count=%1")
                                   .arg(full ? pages.value(0).toLongLong() : 1073741823)));
    }
}

// A write too large for what is left of a full disk: its member `text` of 256 KiB.
QString bulky(const char *what)
{
    return QString::fromLatin1(what) + QString(256 * 1024, u'.');
}

struct FullDiskWrite
{
    const char *name;
    QByteArray method;
    QString path; // "{base}" stands for the workspace's path, "{room}" for its room
    QJsonObject body;
};

class KeptStandInOnAFullDisk
    : public KeptStandIn
    , public testing::WithParamInterface<FullDiskWrite>
{
protected:
    QString pathOf(const FullDiskWrite &write) const
    {
        return QString(write.path).replace("{base}", base).replace("{room}", room);
    }
};

// A write the disk cannot take is answered as not made and is not made: every area holds what
// the file holds, reads answer as before (from memory), the person reads why, and the same write
// once there is room is made once, and is there after a restart.
TEST_P(KeptStandInOnAFullDisk, aWriteThatCannotBeSavedIsNotMade)
{
    open();
    fill();
    const QStringList before = reads();
    const FullDiskWrite &write = GetParam();
    const Headers keyed {{"Authorization", "Bearer tmp-grantab"}, {"Idempotency-Key", "once"}};

    setDiskFull(true);
    const Reply refused = call(write.method, pathOf(write), write.body, keyed);
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.json.value("error").toObject().value("message").toString(),
              "The change was not made: the disk that keeps the workspace is full. Free some "
              "space on it and try again.");
    EXPECT_EQ(cloud->state().unsavedAreas(), QStringList()) << "every area is as it was saved";
    EXPECT_EQ(reads(), before) << "reads answer, and the write is not in them";

    setDiskFull(false);
    const Reply made = call(write.method, pathOf(write), write.body, keyed);
    EXPECT_LT(made.status, 300) << made.body.toStdString();
    EXPECT_FALSE(made.body.contains("Idempotent-Replayed"));
    const QStringList after = reads();
    EXPECT_NE(after, before);
    restart();
    EXPECT_EQ(reads(), after) << "made once, and kept";
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeptStandInOnAFullDisk,
    testing::Values(
        FullDiskWrite {"a_message",
                       "POST",
                       "{base}/events",
                       {{"topic", "discussion"},
                        {"type", "message"},
                        {"payload", QJsonObject {{"text", bulky("hello")}}}}},
        FullDiskWrite {"a_card", "POST", "{base}/tasks", {{"title", bulky("Ship")}}},
        FullDiskWrite {"an_object",
                       "POST",
                       "{base}/objects",
                       {{"type", "note"}, {"title", "Idea"}, {"content", bulky("x")}}},
        FullDiskWrite {"a_room", "POST", "{base}/work-packages", {{"objective", bulky("Go")}}},
        FullDiskWrite {"an_agent",
                       "POST",
                       "{base}/agents",
                       {{"agent_id", "bo"}, {"display_name", bulky("Bo")}, {"kind", "codex"}}},
        FullDiskWrite {"a_fact", "PUT", "{base}/facts/room%2Fnote", {{"value", bulky("v")}}},
        FullDiskWrite {"a_discussion", "POST", "{base}/discussions", {{"name", bulky("Plan")}}},
        FullDiskWrite {"a_renamed_workspace", "PATCH", "{base}", {{"name", bulky("Crew")}}}),
    [](const testing::TestParamInfo<FullDiskWrite> &info) { return std::string(info.param.name); });

} // namespace

} // namespace kept_state_test
