// A stand-in that keeps its state in a file, stopped and opened again on the same file: every
// read answers as it did, every secret handed out still works (and none is in the file in
// clear), and ids and cursors go on from where they were.
#include "account_deletions.h"
#include "artifacts.h"
#include "collections.h"
#include "community_personas.h"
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
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrlQuery>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace kept_state_test {

using LocalCloud::HostedAuthStandIn;
using LocalCloud::LocalCloudServer;
using LocalCloud::StateFile;

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// What the tests look at in an answer, copied out so that it outlives the network reply. A status
// of 0 means that no HTTP status came, and json is empty when the body is not a JSON object.
struct Reply
{
    int status = 0;
    QJsonObject json;
    QByteArray body;
    QByteArray authorization; // the reply's "Authorization" (a rotated client token)

    // An empty object when "data" is a list or absent, so lists are read from json directly.
    // text() then gives an empty string, and an id taken from a refused call shows up later as a
    // path with an empty segment.
    QJsonObject data() const { return json.value("data").toObject(); }
    QString text(const char *key) const { return data().value(QLatin1String(key)).toString(); }
};

// The headers a call sends unless it names its own. Headers passed to send() or call() take the
// place of these and are not added to them, so a test that wants both this grant and an
// Idempotency-Key lists both, and {} sends no credential at all.
const Headers signedIn {{"Authorization", "Bearer tmp-grantab"}};

// Runs the server on a state file under the test's home and talks to it over HTTP. The ids, URLs
// and tokens that fill() notes belong to the fixture and not to the server, so after restart()
// they are still what the first run handed out, and reads() can ask for the same things again.
class KeptStandIn : public testing::Test
{
public:
    QString path() const
    {
        return QDir(TestSupport::testHome()).filePath("data/local-cloud/state.sqlite");
    }

    // An earlier build's file of that format in the place of this test's, and what its reads
    // answered then (the fixture beside it).
    void takeEarlierFile(const QString &format, QJsonObject &reads) const
    {
        const QDir fixtures(
            TestSupport::buildTreePath(QStringLiteral(TALLOWIN_LOCAL_CLOUD_FIXTURES)));
        QFile made(fixtures.filePath(QStringLiteral("state-format-%1-reads.json").arg(format)));
        ASSERT_TRUE(made.open(QIODevice::ReadOnly));
        reads = QJsonDocument::fromJson(made.readAll()).object();
        // QFile::copy makes no folders and does not overwrite, so the folder is made first and
        // this must run before open() has put a file of its own there.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
        ASSERT_TRUE(QFile::copy(
            fixtures.filePath(QStringLiteral("state-format-%1.sqlite").arg(format)), path()));
        // The copy takes over the permissions of the fixture, which may be read-only, while the
        // server has to write to the file.
        ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
    }

    // The stand-in on the state file, listening where it listened last time (if it did).
    void open()
    {
        // The server gets the fixture's clock, so one opened after another goes on at the same
        // moment unless the test has advanced it. The assignment builds the new server before it
        // lets an old one go, which is why restart() resets first.
        cloud = std::make_unique<LocalCloudServer>(&clock);
        StateFile::Opened opened = StateFile::open(path());
        ASSERT_TRUE(opened.file) << opened.refusal.toStdString();
        cloud->state().keepIn(std::move(opened.file));
        // The port is read from the base URL in the state, so keepIn has to come before it. A new
        // file has no port and port(0) gives 0, which lets the system choose one; later runs ask
        // for the port they had, and the webhook and inbox URLs handed out earlier keep pointing
        // at the server.
        ASSERT_TRUE(cloud->listen(quint16(cloud->state().baseUrl.port(0))));
    }

    void restart()
    {
        // The old server must be gone before open(), which wants the same file and the same port.
        // The manager's idle connections lead to the stopped server and are dropped too, so the
        // next request makes a new one.
        cloud.reset();
        network.clearConnectionCache();
        open();
    }

    Reply send(const QByteArray &method, const QString &path, const QByteArray &body,
               const QByteArray &contentType, const Headers &headers = signedIn)
    {
        // The path may carry a query, as in "/objects?limit=1", and escapes such as %2F; QUrl
        // parses it as a relative reference, so both reach the server as such.
        QNetworkRequest request(cloud->baseUrl().resolved(QUrl(path)));
        if (!contentType.isEmpty())
            request.setRawHeader("Content-Type", contentType);
        // Set after Content-Type, so a caller's header of that name would replace it.
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply *reply = body.isEmpty() ? network.sendCustomRequest(request, method)
                                              : network.sendCustomRequest(request, method, body);
        // A wait that runs out is recorded as a failure but does not end the call: the status
        // attribute is then unset, toInt() gives 0, and the test goes on with an empty Reply.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        out.json = QJsonDocument::fromJson(out.body).object();
        out.authorization = reply->rawHeader("Authorization");
        // The reply belongs to the caller of sendCustomRequest. It is let go after the status,
        // body and header have been read, through the event loop, since this may run while the
        // reply's own signals are still being handled.
        reply->deleteLater();
        return out;
    }

    // An empty object sends no body at all, not "{}", so a POST without arguments and a GET look
    // alike here. The content type is set in both cases.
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
        // The form goes in the body, percent-encoded, and "?_is_native=1" is put after the path,
        // so the path must not have a query of its own. An empty token sends no Authorization
        // header. The answer's authorization is the token to use next, and callers have to carry
        // it forward.
        QUrlQuery query;
        for (const auto &[name, value] : form)
            query.addQueryItem(name, value);
        return send(method, path + "?_is_native=1", query.toString(QUrl::FullyEncoded).toUtf8(),
                    "application/x-www-form-urlencoded",
                    clientToken.isEmpty() ? Headers {} : Headers {{"Authorization", clientToken}});
    }

    // Left empty by a sign-in that fails, so the tests ask whether jwt is empty.
    struct SignedIn
    {
        QByteArray clientToken;
        QString sessionId;
        QString jwt;
    };

    // The development user signs in with the password and takes a session token.
    SignedIn signInWithPassword(const QString &password)
    {
        // Four calls in a fixed order: make a client, begin a sign-in for the address, try the
        // password on it, and take a token for the session it created. Each call sends the token
        // the one before it answered with, because replies rotate it.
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
        // A refused password ends here with everything empty. The test with "wrong horse" counts
        // on this: its jwt is empty and no token is asked for a session that was not created.
        if (attempt.status != 200)
            return {};
        out.clientToken = attempt.authorization;
        out.sessionId
            = attempt.json.value("response").toObject().value("created_session_id").toString();
        const Reply token
            = authCall("POST", "/v1/client/sessions/" + out.sessionId + "/tokens", out.clientToken);
        // The last rotation is kept too, so clientToken is the newest one when this returns. The
        // session token stands at the top of this answer, not under "response" as in the calls
        // before it.
        out.clientToken = token.authorization;
        out.jwt = token.json.value("jwt").toString();
        return out;
    }

    // A workspace with something in every area, made as its clients make it (and as the tests'
    // hooks seed what no client makes).
    void fill()
    {
        // The account takes the development user's id, so that the session signed in at the end is
        // that same user's. It has to be added before signInWithPassword looks for its address.
        LocalCloud::AuthAccount developer;
        developer.id = LocalCloudServer::developmentUser.id;
        developer.email = LocalCloudServer::developmentUser.email;
        developer.password = QStringLiteral("correct horse");
        cloud->auth().addAccount(developer);

        // Everything later is addressed through base, so it is set as soon as the workspace has an
        // id. The ids noted from here on are those that reads() puts in its paths.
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
        // The message's id is needed as the parent of the reply below, which is also sent under an
        // Idempotency-Key so that the file holds a kept answer as well.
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
              {"payload", QJsonObject {{"text", "a reply"}}}},
             {{"Authorization", "Bearer tmp-grantab"}, {"Idempotency-Key", "reply-1"}});
        call("POST", base + "/direct-messages", {{"partner_agent_id", "ana"}});
        object
            = call("POST", base + "/objects",
                   {{"type", "note"}, {"title", "Idea"}, {"content", QJsonObject {{"text", "x"}}}})
                  .text("id");
        call("PATCH", base + "/objects/" + object, {{"title", "Idea, again"}});
        // The key is "room/lead": its slash is escaped so that the path keeps the key in one
        // segment instead of two.
        call("PUT", base + "/facts/room%2Flead", {{"value", "ana"}});
        call("POST", base + "/relationships",
             {{"source_object_id", object}, {"target_object_id", room}, {"type", "relates_to"}});
        collection = call("POST", base + "/collections", {{"name", "Reading"}}).text("id");
        const QString second
            = call("POST", base + "/objects", {{"type", "note"}, {"title", "Other"}}).text("id");
        // Two objects are put in the collection directly and one is taken out by a request, so the
        // collection's activity, one of the reads, has both additions and a removal to tell of.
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
        // Noted here because later tests send it again after a restart. It is sent as x-api-key in
        // place of the usual headers, so those requests carry the tool's key and no grant.
        apiKey = call("POST", base + "/provision-key", {{"client", "claude"}, {"device_id", "d1"}})
                     .text("api_key");
        // A write with the tool's key counts as the tool's activity.
        call("POST", base + "/objects", {{"type", "note"}, {"title", "From the tool"}},
             {{"x-api-key", apiKey.toUtf8()}});
        // The answer gives a whole URL, whose last path segment is its secret. Tests post to
        // url.path() with no headers, so the secret in the path is the one credential sent.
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
        // The label that comes back names the site in "/__sites/<label>/", the last of the reads,
        // so a page is served from kept state and not just listed.
        auto &hosted = cloud->state().area<LocalCloud::HostedProjects>();
        site = hosted
                   .seed(cloud->state(), LocalCloudServer::developmentUser.id,
                         {.name = "Site", .visibility = "public", .versions = 2})
                   .label;
        // These lists are written to directly, without a request, so the test saves them itself;
        // saveChanges gives something false when the save went well. The template has to be there
        // before the request below applies it.
        auto &orchestration = cloud->state().area<LocalCloud::OrchestrationRecords>();
        orchestration.decisions[ws].append(
            {{"id", "dec_1"}, {"discussion_id", discussion}, {"summary", "Ship on Friday"}});
        orchestration.templates[ws].append({{"id", "tpl_1"}, {"name", "Review"}});
        ASSERT_FALSE(cloud->state().saveChanges());
        call("POST", base + "/dispatch-templates/tpl_1/apply", {{"discussion_id", discussion}});
        // The sign-in comes last and its outcome is asserted, so a test that calls fill() starts
        // with a session that works and with the newest token of its client.
        hostedSession = signInWithPassword("correct horse");
        ASSERT_FALSE(hostedSession.jwt.isEmpty());
    }

    // What the reads answer, less their request ids.
    QStringList reads()
    {
        // The order and number of these paths are part of the format 3 fixture: its kept answers
        // are compared with these by position, after a check that there are as many. A path added,
        // taken out or moved here needs the same in the fixture's "reads".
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
            // The request id differs from one request to the next, so it is taken out before
            // answers are compared. A body that is not a JSON object, such as an artifact's
            // content or a site's page, is left alone and compared as text.
            if (!reply.json.isEmpty()) {
                QJsonObject meta = reply.json.value("meta").toObject();
                meta.remove("request_id");
                reply.json.insert("meta", meta);
            }
            // Each answer is "path status body" with single spaces between, and tests look for a
            // status as " 404 ", with its spaces, so that digits inside a longer number or an id
            // do not match.
            answers.append(path + " " + QString::number(reply.status) + " "
                           + (reply.json.isEmpty()
                                  ? QString::fromUtf8(reply.body)
                                  : QString::fromUtf8(
                                      QJsonDocument(reply.json).toJson(QJsonDocument::Compact))));
        }
        return answers;
    }

    // Members are destroyed from the last to the first, so the server goes before the network
    // manager and before this clock, to which it holds a pointer. Keep the clock declared ahead of
    // cloud.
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
    // Two equal refusals would pass the comparison below, so the answers of the first run are
    // checked to be real ones first.
    for (const QString &answer : before)
        EXPECT_FALSE(answer.contains(" 404 ") || answer.contains(" 401 ")) << answer.toStdString();

    restart();
    const QStringList after = reads();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].toStdString(), before[i].toStdString());
}

// Each event, card, memory object and revision a state file holds, "event/workspace/seq value",
// "task/workspace/id value", "object/workspace/id value" and "revision/object/number value" (the
// value as compact JSON): those kept as rows of their areas, or those of their tables.
QStringList recordsIn(const QString &path, bool asRows)
{
    // A connection of the test's own reads the file beside the server's, so it shows what has been
    // committed and not what the server holds in memory. With asRows false the tables have to
    // exist, so the file must have been opened by this build before.
    QStringList records;
    {
        // The connection has a name of its own, so the server's connections are not disturbed. The
        // block ends the life of the database handle and its queries before removeDatabase is
        // called, which Qt asks for: a connection removed while in use leaves its queries broken.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "records");
        database.setDatabaseName(path);
        EXPECT_TRUE(database.open());
        // The kept rows already have keys such as "event/<workspace>/<seq>"; the table queries put
        // the same text together from their columns. That makes the two lists comparable line by
        // line.
        const QStringList statements = asRows
            ? QStringList {"SELECT key, value FROM kept WHERE (area = 'events' AND key LIKE "
                           "'event/%') OR (area = 'tasks' AND key LIKE 'task/%') OR (area = "
                           "'memory' AND (key LIKE 'object/%' OR key LIKE 'revision/%'))"}
            : QStringList {"SELECT 'event/' || workspace || '/' || seq, value FROM events",
                           "SELECT 'task/' || workspace || '/' || id, value FROM cards",
                           "SELECT 'object/' || workspace || '/' || id, value FROM "
                           "memory_objects",
                           "SELECT 'revision/' || object || '/' || number, value FROM "
                           "memory_revisions"};
        for (const QString &statement : statements) {
            QSqlQuery query(database);
            EXPECT_TRUE(query.exec(statement));
            // Values are parsed and written again, so spacing and key order do not count as
            // differences, just what the values hold.
            while (query.next())
                records.append(
                    query.value(0).toString() + " "
                    + QJsonDocument(QJsonDocument::fromJson(query.value(1).toByteArray()).object())
                          .toJson(QJsonDocument::Compact));
        }
        database.close();
    }
    QSqlDatabase::removeDatabase("records");
    // The rows come in no promised order. The sort is by text, so seq 10 stands before seq 2, but
    // it is the same for both layouts, which is all the comparison needs.
    records.sort();
    return records;
}

// A file an earlier build wrote (the fixture holds something of every area, made by fill(), and
// what reads() answered then, the origin it listened at written "{origin}"): opened by this build,
// moved to its layout on the way, it answers every read as it did; and the move is made once.
TEST_F(KeptStandIn, opensAFileOfAnEarlierBuildAndAnswersEveryReadAsItDid)
{
    // An ASSERT inside takeEarlierFile ends that function alone; the macro around the call ends
    // the test as well, so it does not go on without the file.
    QJsonObject expected;
    ASSERT_NO_FATAL_FAILURE(takeEarlierFile(QStringLiteral("3"), expected));
    // These names stand in for what fill() would have noted; they are the members that reads()
    // needs for its paths.
    const QJsonObject names = expected.value("names").toObject();
    ws = names.value("ws").toString();
    base = "/api/workspaces/" + ws;
    room = names.value("room").toString();
    object = names.value("object").toString();
    collection = names.value("collection").toString();
    artifact = names.value("artifact").toString();
    site = names.value("site").toString();
    // Read before open(), which moves the rows out of "kept". The check after it makes sure there
    // are events and cards to move, since two empty lists would compare equal.
    const QStringList records = recordsIn(path(), true);
    ASSERT_TRUE(records.filter(QRegularExpression("^event/")).size() > 0
                && records.filter(QRegularExpression("^task/")).size() > 0);

    // The first round moves the file to the new layout; the second opens a file already moved,
    // where a move made again would show as doubled or lost records.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "moved to this layout" : "opened again");
        if (run == 0)
            open();
        else
            restart();
        // The kept answers have "{origin}" where the server's scheme, host and port stood, so the
        // present origin is put back to that before comparing.
        const QString origin
            = cloud->baseUrl().toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
        const QJsonArray answers = expected.value("reads").toArray();
        const QStringList now = reads();
        ASSERT_EQ(now.size(), answers.size());
        for (qsizetype i = 0; i < now.size(); ++i)
            EXPECT_EQ(QString(now[i]).replace(origin, "{origin}").toStdString(),
                      answers[i].toString().toStdString());
        // The log's events, the board's cards and the memory's objects moved to their tables,
        // each as it was.
        EXPECT_EQ(recordsIn(path(), false), records);
        EXPECT_EQ(recordsIn(path(), true), QStringList());
    }
    // These come after both rounds because the webhook's POST makes something new, after which
    // neither the reads nor the records would match the fixture. It is sent without headers: the
    // secret in the path has to be enough.
    EXPECT_EQ(call("POST", names.value("webhook").toString(), {{"title", "From CI"}}, {}).status,
              201)
        << "a secret handed out by the earlier build";
    EXPECT_EQ(call("GET", base + "/objects?limit=1", {},
                   {{"x-api-key", names.value("api_key").toString().toUtf8()}})
                  .status,
              200);
}

// A file the build before wrote, its memory objects and their revisions rows of the "memory"
// area (among them one written twice, one archived and one deleted): opened by this build, they
// move to their tables once, each as it was, and every read of them answers as it did then.
TEST_F(KeptStandIn, opensAFileWhoseMemoryObjectsAreRowsAndAnswersAsItDid)
{
    QJsonObject expected;
    ASSERT_NO_FATAL_FAILURE(takeEarlierFile(QStringLiteral("4"), expected));
    ws = expected.value("names").toObject().value("ws").toString();
    base = "/api/workspaces/" + ws;
    // The file's events are in their table already.
    const auto memoryIn = [this](bool asRows) {
        // Events are filtered out because in a format 4 file they already have their table. The
        // records are joined by newlines into one string; compact JSON escapes the newlines within
        // a text, so each record stays on a line of its own.
        return recordsIn(path(), asRows)
            .filter(QRegularExpression("^(object|revision)/"))
            .join(u'\n')
            .toStdString();
    };
    const std::string records = memoryIn(true);
    // The multiline option lets ^ match at the start of each joined line, so the pattern counts
    // records. The exact numbers make sure the fixture holds what the comparison is for: more
    // revisions than objects means that some were written more than once.
    ASSERT_EQ(QString::fromStdString(records).count(
                  QRegularExpression("^object/", QRegularExpression::MultilineOption)),
              4);
    ASSERT_EQ(QString::fromStdString(records).count(
                  QRegularExpression("^revision/", QRegularExpression::MultilineOption)),
              7);

    // Either kind of "data", list or object, becomes text. Any other kind is written as an empty
    // object, so this fits reads whose data is one of the two.
    const auto compact = [](const QJsonValue &value) {
        return (value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
            .toJson(QJsonDocument::Compact)
            .toStdString();
    };
    const QJsonObject reads = expected.value("reads").toObject();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "moved to this layout" : "opened again");
        if (run == 0)
            open();
        else
            restart();
        EXPECT_EQ(memoryIn(false), records);
        EXPECT_EQ(memoryIn(true), "");
        // The fixture's reads are keyed by their path under the workspace. A plain number there is
        // a status, for a read that is to be refused, and its body is not compared; anything else
        // is the "data" expected with status 200.
        for (auto read = reads.constBegin(); read != reads.constEnd(); ++read) {
            SCOPED_TRACE(read.key().toStdString());
            const Reply answer = call("GET", base + read.key());
            if (read.value().isDouble()) {
                EXPECT_EQ(answer.status, read.value().toInt());
                continue;
            }
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(compact(answer.json.value("data")), compact(read.value()));
        }
    }
}

// The memory's reads, each answered from the file's tables a page at a time as they are from
// the whole list in memory (the list a test takes to change as it is): every list and its
// filters, cursors and the archive's, an object's detail, the queries and the context pack; also
// with changes not saved yet (an object changed, one made, one removed) merged into the pages.
TEST_F(KeptStandIn, answersTheMemorysReadsFromItsTablesAsFromTheWholeList)
{
    open();
    ws = call("POST", "/api/workspaces", {{"name", "Crew"}}).text("id");
    base = "/api/workspaces/" + ws;
    QStringList ids;
    // The remainders spread the kinds so that filters have something to find and to leave out:
    // multiples of 3 are research notes (50 of 150), multiples of 7 have "plan" in the title,
    // multiples of 5 carry the tag "week" and the source "claude", and of those the multiples of
    // 10 carry "b" instead of "a".
    for (int n = 0; n < 150; ++n) {
        QJsonObject body {{"type", n % 3 ? "note" : "research_note"},
                          {"title", QStringLiteral("Note %1 %2").arg(n).arg(n % 7 ? "" : "plan")},
                          {"content", QJsonObject {{"body", QStringLiteral("body %1").arg(n)}}}};
        if (n % 5 == 0)
            body.insert("metadata",
                        QJsonObject {{"source", "claude"},
                                     {"tags", QJsonArray {"week", n % 10 ? "a" : "b"}}});
        // ids[n] is the object made in round n, so the remainders above tell what any of the ids
        // used below is.
        ids.append(call("POST", base + "/objects", body).text("id"));
    }
    for (int n : {3, 80, 81, 149})
        call("PATCH", base + "/objects/" + ids[n],
             {{"title", QStringLiteral("Changed %1").arg(n)}});
    // Archived and removed objects are picked so that cursors can name them: the reads below go on
    // from ids[90], which is gone, from ids[70] within the archive, and from ids[5], which is not
    // archived, in the list of the archive.
    call("POST", base + "/objects/archive",
         {{"ids", QJsonArray {ids[2], ids[70], ids[71], ids[72], ids[140]}}});
    call("DELETE", base + "/objects/" + ids[90]);
    for (int n : {10, 20, 30})
        call("POST", base + "/relationships",
             {{"source_object_id", ids[n]},
              {"target_object_id", ids[n + 1]},
              {"type", "derived_from"}});

    const QList<std::pair<QByteArray, QString>> gets {
        {"GET", "/objects?limit=250"},
        {"GET", "/objects?limit=2"},
        {"GET", "/objects?limit=3&cursor=" + ids[60]},
        {"GET", "/objects?cursor=" + ids[90]},
        {"GET", "/objects?type=research_note&limit=250"},
        {"GET", "/objects?tag=week&tag=b"},
        {"GET", "/objects?author=claude&limit=7"},
        {"GET", "/objects?archived=true"},
        {"GET", "/objects?archived=true&limit=2&cursor=" + ids[70]},
        {"GET", "/objects?archived=true&cursor=" + ids[5]},
        {"GET", "/objects/" + ids[3]},
        {"GET", "/objects/" + ids[90]},
        {"GET", "/objects/" + ids[140]},
    };
    const QList<QJsonObject> posts {
        {{"query",
          "MATCH entity(x :research_note) WHERE x.title CONTAINS \"plan\" RETURN x "
          "LIMIT 5"}},
        {{"query", "MATCH entity(x) CONNECTED TO entity(p) VIA :derived_from RETURN x LIMIT 10"}},
        {{"query", "TRACE " + ids[10] + " VIA :derived_from DEPTH 2"}},
        {{"query", "CONTEXT FOR " + ids[21] + " DEPTH 1 INCLUDE evidence"}},
    };
    // Among the packs are a query that finds nothing, one that asks for the neighbours as well and
    // one with a seed limit of 0, so the edges are compared along with the plain case.
    const QList<QJsonObject> packs {
        {{"query", "plan"}, {"seed_limit", 4}},
        {{"query", "nothing-here"}, {"seed_limit", 3}},
        {{"query", "Changed"}, {"include_neighbors", true}},
        {{"query", "plan"}, {"seed_limit", 0}},
    };
    // Each answer is noted as what was asked, its status and its data. The meta is left out, as
    // its request id differs between two rounds of the same reads.
    const auto answers = [&] {
        QStringList out;
        const auto add = [&out](const QString &what, const Reply &reply) {
            out.append(what + " " + QString::number(reply.status) + " "
                       + QJsonDocument(QJsonObject {{"data", reply.json.value("data")}})
                             .toJson(QJsonDocument::Compact));
        };
        for (const auto &[method, path] : gets)
            add(path, call(method, base + path));
        for (const QJsonObject &query : posts)
            add(query.value("query").toString(), call("POST", base + "/query", query));
        for (const QJsonObject &pack : packs)
            add(QJsonDocument(pack).toJson(QJsonDocument::Compact),
                call("POST", base + "/context-pack", pack));
        return out;
    };
    // The call to objects(ws) is made for its effect: it brings the whole list into memory, and
    // the reads after it are answered from there. The server stays in that state until a restart.
    const auto wholeList = [&] {
        cloud->state().area<LocalCloud::MemoryObjects>().objects(ws);
        return answers();
    };
    const auto expectSame = [](const QStringList &got, const QStringList &expected) {
        ASSERT_EQ(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].toStdString(), expected[i].toStdString());
    };

    // The restart drops what the first run held in memory. The answers from the tables must be
    // taken before wholeList() is called, or both sides would come from the same list.
    restart();
    const QStringList fromTables = answers();
    // Two equal failures would pass for agreement, so no answer may be a 500.
    for (const QString &answer : fromTables)
        EXPECT_FALSE(answer.contains(" 500 ")) << answer.toStdString();
    expectSame(fromTables, wholeList());

    // Needed again, since wholeList() left the list in memory. The reference to the area is taken
    // after it because the restart destroys the server that held the former one.
    restart();
    auto &memory = cloud->state().area<LocalCloud::MemoryObjects>();
    // Four changes made directly, without a save: one object gets a new title, ids[71] leaves the
    // archive for the main list, one is made and ids[61] is removed. The tables still hold the old
    // state of the first three ids, so a walk has to merge the two.
    memory.find(ws, ids[4])->insert("title", "Held plan");
    memory.find(ws, ids[71])->remove("archived_at");
    memory.create(cloud->state(), ws, "research_note", "Made plan", QJsonObject());
    ASSERT_TRUE(memory.remove(ws, ids[61]));
    // Read before a request saves them: each read is a request, so the walks are had in-process.
    QStringList held;
    // Collects the objects in the order the walk visits them; the callback returns true to go on
    // to the next, so the walk runs to its end.
    const auto walked = [&](const LocalCloud::MemoryObjects::Walk &walk) {
        QStringList seen;
        memory.walk(ws, walk, [&seen](const QJsonObject &object) {
            seen.append(QJsonDocument(object).toJson(QJsonDocument::Compact));
            return true;
        });
        return seen.join(u'\n');
    };
    // The same kinds of reads as the requests above, as direct walks. The last one names ids[61],
    // which was removed a moment ago but is still in the table.
    const QList<LocalCloud::MemoryObjects::Walk> walks {
        {},
        {QStringLiteral("research_note"), false, false, std::nullopt},
        {std::nullopt, true, false, std::nullopt},
        {std::nullopt, false, true, std::nullopt},
        {std::nullopt, false, false, ids[60]},
        {std::nullopt, false, true, ids[100]},
        {std::nullopt, false, false, ids[61]},
    };
    // This must come before answers(), whose first request saves the changes; after that there
    // would be nothing held back to merge.
    for (const LocalCloud::MemoryObjects::Walk &walk : walks)
        held.append(walked(walk));
    const QStringList heldAnswers = answers();
    // From here on the whole list is in memory, so the same walks and requests give the other side
    // of both comparisons.
    memory.objects(ws);
    QStringList whole;
    for (const LocalCloud::MemoryObjects::Walk &walk : walks)
        whole.append(walked(walk));
    expectSame(held, whole);
    expectSame(heldAnswers, answers());
    // Equal walks prove little if both miss the changes, so the first, which has no filter, must
    // show the changed title and the object just made.
    EXPECT_TRUE(held.first().contains("Held plan") && held.first().contains("Made plan"));
}

// As a sign-out's clean-up of the program's data folder, or a reset's, would remove it.
TEST_F(KeptStandIn, makesItsFileAgainWithEverythingWhenItIsRemovedWhileItRuns)
{
    open();
    fill();
    const QStringList before = reads();
    ASSERT_TRUE(QDir(QFileInfo(path()).absolutePath()).removeRecursively());

    // A read is enough: the request finds the file gone and the server writes it again. The test
    // then looks for the file before the restart, so it was this run that made it.
    EXPECT_EQ(call("GET", "/api/workspaces").status, 200);
    EXPECT_TRUE(QFile::exists(path()));
    // The first run could answer from memory. After the restart the answers can come from the new
    // file alone, so equal reads show that all of the state was written again and not just what
    // changed last.
    restart();
    EXPECT_EQ(reads(), before);
}

TEST_F(KeptStandIn, secretsHandedOutStillWorkAndTheFileHoldsNoneOfThemInClear)
{
    open();
    fill();
    // Taken from the sign-in in fill(), so that what is tried after the restart is what the
    // earlier run handed out.
    const QByteArray clientToken = hostedSession.clientToken;
    const QString jwt = hostedSession.jwt;
    restart();

    EXPECT_EQ(call("GET", base + "/objects?limit=1", {}, {{"x-api-key", apiKey.toUtf8()}}).status,
              200)
        << "the workspace key";
    // The session token has a limited life, but the clock was not advanced, so by the server's
    // time none has passed since it was given.
    EXPECT_EQ(
        call("GET", "/api/workspaces", {}, {{"Authorization", "Bearer " + jwt.toUtf8()}}).status,
        200)
        << "the session token, until it expires";
    // Posted by path with no headers, so what lets these in is the secret within the path. The
    // file keeps no clear copy of it, as checked below, yet the server has to know it again.
    EXPECT_EQ(call("POST", webhookUrl.path(), {{"title", "From CI"}}, {}).status, 201);
    EXPECT_EQ(call("POST", inboxUrl.path(), {}, {}).status, 200);

    // The stored hosted session goes on: the client still has it and gets a fresh token for it.
    const Reply client = authCall("GET", "/v1/client", clientToken);
    ASSERT_EQ(client.status, 200);
    const QJsonArray sessions
        = client.json.value("response").toObject().value("sessions").toArray();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0].toObject().value("id").toString(), hostedSession.sessionId);
    // Asked with the token the last answer rotated to, in the way a client goes on, and not with
    // the one used for that call.
    const Reply token = authCall(
        "POST", "/v1/client/sessions/" + hostedSession.sessionId + "/tokens", client.authorization);
    EXPECT_EQ(token.status, 200);
    EXPECT_EQ(call("GET", "/api/workspaces", {},
                   {{"Authorization", "Bearer " + token.json.value("jwt").toString().toUtf8()}})
                  .status,
              200);
    // The right password signs in and a wrong one does not, so the kept form of the password still
    // tells the two apart.
    EXPECT_FALSE(signInWithPassword("correct horse").jwt.isEmpty()) << "the kept password";
    EXPECT_TRUE(signInWithPassword("wrong horse").jwt.isEmpty());

    // The server is stopped before its file is read. SQLite may leave recent writes in the "-wal"
    // file beside the database, so both are searched; a "-wal" that is not there is passed over.
    cloud.reset();
    QByteArray kept;
    for (const char *part : {"", "-wal"}) {
        QFile file(path() + part);
        if (file.open(QIODevice::ReadOnly))
            kept += file.readAll();
    }
    // A search through nothing would find no secret either, so something must have been read.
    ASSERT_FALSE(kept.isEmpty());
    const QStringList secrets {
        apiKey,          QString::fromUtf8(clientToken),     jwt,
        "correct horse", webhookUrl.path().section('/', -1), inboxUrl.path().section('/', -1)};
    for (const QString &secret : secrets) {
        // An empty text is contained in anything and a very short one may turn up by chance, so
        // each secret must be long enough for the search to mean something.
        ASSERT_GE(secret.size(), 8);
        EXPECT_FALSE(kept.contains(secret.toUtf8())) << secret.toStdString();
    }
}

// Every reply to a client rotates its token: the newest few stay valid (replies to overlapping
// requests each rotate it), across a restart too, and those rotated past them are let go, so a
// client's tokens stay as many however often it calls.
TEST_F(KeptStandIn, aClientsNewestTokensStayValidAndThoseRotatedPastThemAreLetGo)
{
    open();
    const Reply made = authCall("POST", "/v1/client", {});
    ASSERT_EQ(made.status, 200);
    const QString clientId = made.json.value("response").toObject().value("id").toString();
    QList<QByteArray> tokens {made.authorization};
    const qsizetype kept = HostedAuthStandIn::keptClientTokens;
    // Each answer rotates the token, and the next call uses the newest. The loop ends with kept +
    // 5 tokens, so the first five, numbers 0 to 4, have been rotated past and those from 5 on are
    // still valid.
    while (tokens.size() < kept + 5) {
        const Reply client = authCall("GET", "/v1/client", tokens.last());
        ASSERT_EQ(client.json.value("response").toObject().value("id").toString(), clientId);
        tokens.append(client.authorization);
    }
    // Counts the tokens held for this client: the loop runs over the map's values, which are the
    // ids of the clients that own the tokens.
    const auto clientTokens = [&] {
        qsizetype held = 0;
        for (const QString &owner : cloud->auth().clientTokens)
            held += owner == clientId ? 1 : 0;
        return held;
    };
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "before a restart");
        if (restarted)
            restart();
        EXPECT_EQ(clientTokens(), kept);
        // Asked directly and not by requests, because a request with a valid token would rotate it
        // and change the set being checked. tokens.size() - kept is 5, so tokens 0 to 4 must have
        // no owner and the others must have this client.
        for (qsizetype n = 0; n < tokens.size(); ++n) {
            const HostedAuthStandIn::ClientRecord *owner
                = cloud->auth().clientOfToken(QString::fromUtf8(tokens[n]));
            EXPECT_EQ(owner ? owner->id : QString(),
                      n >= tokens.size() - kept ? clientId : QString())
                << "token " << n;
        }
    }
    // The oldest of those still valid answers for the client (and rotates it); one rotated past
    // them has no client behind it.
    const Reply oldest = authCall("GET", "/v1/client", tokens[tokens.size() - kept]);
    EXPECT_EQ(oldest.json.value("response").toObject().value("id").toString(), clientId);
    // Token 4 is not refused with an error: the answer is 200 with a null response, which is how a
    // client learns that there is no client behind its token.
    const Reply gone = authCall("GET", "/v1/client", tokens[tokens.size() - kept - 1]);
    EXPECT_EQ(gone.status, 200);
    EXPECT_TRUE(gone.json.value("response").isNull());
    EXPECT_EQ(clientTokens(), kept);
    // The rotation after the restart let the oldest go, as before it: the newer ones still answer.
    for (qsizetype n = tokens.size() - kept + 1; n < tokens.size(); ++n) {
        const HostedAuthStandIn::ClientRecord *owner
            = cloud->auth().clientOfToken(QString::fromUtf8(tokens[n]));
        EXPECT_EQ(owner ? owner->id : QString(), clientId) << "token " << n;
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
    // The key goes beside the grant in one list, since a list of headers takes the place of the
    // default one.
    const Headers cardKey {{"Authorization", "Bearer tmp-grantab"}, {"Idempotency-Key", "card-1"}};
    const Reply first = call("POST", base + "/tasks", {{"title", "Notes"}}, cardKey);
    ASSERT_EQ(first.status, 201);
    // The answer under this key holds the webhook's URL with its secret. It is asked for here so
    // that the search of the file below has such an answer to look for.
    const Headers hookKey {{"Authorization", "Bearer tmp-grantab"}, {"Idempotency-Key", "hook-1"}};
    const QUrl hook = QUrl(
        call("POST", base + "/work-packages/" + room + "/webhooks", {{"name", "CI"}}, hookKey)
            .text("url"));
    ASSERT_FALSE(hook.isEmpty());

    restart();
    // The same write under the same key: status and id are the first answer's, and the list still
    // has one card, so the server answered from what it kept and did not make a second.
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
    // The card's key is in the file, which shows that answers are kept there and that the search
    // reads the right place; the webhook's secret must not be.
    EXPECT_TRUE(kept.contains("card-1"));
    EXPECT_FALSE(kept.contains(hook.path().section('/', -1).toUtf8()));

    // The time passes while the server is stopped: 11 minutes, just past the ten. The server was
    // already let go to read the file, so open() is called and not restart().
    clock.advance(std::chrono::minutes(11));
    open();
    // The same key and body now make a new card, so the id differs and the board has two.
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
    // Three messages take seq 1, 2 and 3 in the workspace's log, and go with the discussion when
    // it is removed. What is left is an empty log whose next event must still be number 4.
    for (const char *text : {"one", "two", "three"})
        call("POST", base + "/events",
             {{"topic", "discussion"},
              {"type", "message"},
              {"subject_object_id", discussion},
              {"payload", QJsonObject {{"text", text}}}});
    // The discussion goes with its messages: the log's head stays where it was.
    call("DELETE", base + "/discussions/" + discussion);
    const Reply last = call("GET", "/api/workspaces");
    // A request id is "req_" and a number; mid(4) drops those four characters, so that the ids are
    // compared as numbers. As texts, "req_10" would sort before "req_9".
    const qint64 lastRequest
        = last.json.value("meta").toObject().value("request_id").toString().mid(4).toLongLong();

    restart();
    const Reply next = call("POST", base + "/events", {{"topic", "note"}, {"type", "note"}});
    // With no event left in the log, 4 can come from the kept head alone and not from the highest
    // number still present.
    EXPECT_EQ(next.data().value("seq").toInteger(), 4);
    EXPECT_GT(next.json.value("meta").toObject().value("request_id").toString().mid(4).toLongLong(),
              lastRequest);
    const QJsonArray events = call("GET", base + "/events").data().value("events").toArray();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].toObject().value("seq").toInteger(), 4);
}

// The discussions and direct messages answer from the file as they did from the run that
// wrote them: each page, a name taken or freed (by a rename or a removal), a channel opened
// again by its partner, and how far a channel was read.
TEST_F(KeptStandIn, answersTheDiscussionsAndChannelsOfAnEarlierRunAsThatRunDid)
{
    open();
    ws = call("POST", "/api/workspaces", {{"name", "Crew"}}).text("id");
    base = "/api/workspaces/" + ws;
    // Another workspace with a discussion of a name also used in the first, so a name index that
    // mixed up workspaces would show, either as a refusal or in the list read last.
    const QString other = call("POST", "/api/workspaces", {{"name", "Other"}}).text("id");
    call("POST", "/api/workspaces/" + other + "/discussions", {{"name", "Topic 3"}});
    QStringList ids;
    for (int n = 0; n < 12; ++n)
        ids.append(
            call("POST", base + "/discussions",
                 {{"name", QStringLiteral("Topic %1").arg(n)}, {"purpose", n % 4 ? "" : "weekly"}})
                .text("id"));
    // These two leave the names "Topic 2" and "Topic 5" free and put "Renamed" in use. The
    // requests below try the name in use, and the changes after the restart take the freed ones.
    call("PATCH", base + "/discussions/" + ids[2], {{"name", "Renamed"}});
    call("DELETE", base + "/discussions/" + ids[5]);
    QStringList channels;
    for (const char *partner : {"ana", "ben", "cy", "dee", "eve"})
        channels.append(
            call("POST", base + "/direct-messages", {{"partner_agent_id", partner}}).text("id"));
    // An agent's message (a host posts it for the agent), or the person's own.
    const auto message = [&](const QString &subject, bool agent) {
        QJsonObject body {{"topic", "dm"},
                          {"type", "message"},
                          {"subject_object_id", subject},
                          {"payload", QJsonObject {{"text", "hi"}}}};
        if (agent)
            body.insert("on_behalf_of", "ben");
        call("POST", base + "/events", body);
    };
    // Ben's channel gets one message of each kind, is read, and gets one of each again. After the
    // read there are two new ones, of which one is the agent's, hence the "unread_count":1
    // expected below.
    message(channels[1], true);
    message(channels[1], false);
    call("POST", base + "/direct-messages/" + channels[1] + "/read");
    message(channels[1], true);
    message(channels[1], false);
    message(channels[3], true);

    // Reads, and writes refused or answered without a change: none of them changes the state.
    const QList<std::tuple<QByteArray, QString, QJsonObject>> asks {
        {"GET", "/discussions", {}},
        {"GET", "/discussions?limit=3", {}},
        {"GET", "/discussions?limit=4&cursor=3", {}},
        {"GET", "/discussions?cursor=9", {}},
        {"GET", "/discussions?cursor=11", {}},
        {"GET", "/discussions?limit=0", {}},
        {"GET", "/discussions?cursor=x", {}},
        {"POST", "/discussions", {{"name", "Topic 4"}}},
        {"POST", "/discussions", {{"name", "  Renamed "}}},
        {"PATCH", "/discussions/" + ids[7], {{"name", "Topic 8"}}},
        {"PATCH", "/discussions/" + ids[5], {{"name", "Gone"}}},
        {"DELETE", "/discussions/" + ids[5], {}},
        {"GET", "/direct-messages", {}},
        {"GET", "/direct-messages?limit=2", {}},
        {"GET", "/direct-messages?limit=2&cursor=2", {}},
        {"GET", "/direct-messages?cursor=4", {}},
        {"POST", "/direct-messages", {{"partner_agent_id", "dee"}}},
        {"POST", "/direct-messages", {{"partner_agent_id", "ben"}}},
        {"POST", "/direct-messages/dm_none/read", {}},
        {"GET", "/api/workspaces/" + other + "/discussions", {}},
    };
    const auto answers = [&] {
        QStringList out;
        for (const auto &[method, path, body] : asks) {
            // A path that starts with "/api/" is sent as it is, for the other workspace; the rest
            // are put under this workspace's base.
            Reply reply = call(method, path.startsWith("/api/") ? path : base + path, body);
            QJsonObject meta = reply.json.value("meta").toObject();
            meta.remove("request_id");
            reply.json.insert("meta", meta);
            out.append(method + " " + path + " " + QString::number(reply.status) + " "
                       + QJsonDocument(reply.json).toJson(QJsonDocument::Compact));
        }
        return out;
    };
    const auto expectSame = [](const QStringList &got, const QStringList &expected) {
        ASSERT_EQ(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].toStdString(), expected[i].toStdString());
    };
    const QStringList held = answers();
    // "  Renamed " is refused as well, so a name is compared without the spaces around it.
    EXPECT_TRUE(held[7].contains(" 409 ") && held[8].contains(" 409 ") && held[9].contains(" 409 "))
        << "a name in use is refused";
    EXPECT_TRUE(held[10].contains(" 404 ") && held[11].contains(" 404 "))
        << "a removed one is gone";
    EXPECT_TRUE(held[16].contains(" 200 ") && held[17].contains("\"unread_count\":1"))
        << "a partner's channel is opened again, and counts what is past its read";

    restart();
    // The same requests can be sent again because none of them changed anything; a write among
    // them that went through would make the two rounds differ by itself.
    expectSame(answers(), held);

    // Changes made in this run, among what was read from the file, answer alike after the next.
    call("PATCH", base + "/discussions/" + ids[3], {{"name", "Topic 5"}});
    // "Topic 3" is free because the line before renamed its discussion to "Topic 5", itself free
    // since ids[5] was removed. Each of these names was in use at some time in the earlier run, so
    // the server has to know both what the file says and what changed since.
    call("POST", base + "/discussions", {{"name", "Topic 3"}});
    call("DELETE", base + "/discussions/" + ids[0]);
    call("POST", base + "/discussions", {{"name", "Topic 2"}});
    call("POST", base + "/direct-messages", {{"partner_agent_id", "fay"}});
    call("POST", base + "/direct-messages/" + channels[3] + "/read");
    message(channels[0], true);
    const QStringList changed = answers();
    // If the changes had all been refused, the comparison after the next restart would repeat the
    // first one, so the answers must differ from the earlier ones.
    EXPECT_NE(changed, held);
    restart();
    expectSame(answers(), changed);
}

// The disk under the state file fills up, or has room again: SQLite's own limit on the pages of
// the stand-in's database, which fails a write that needs another page as a full disk does
// ("database or disk is full").
void setDiskFull(bool full)
{
    // The limit belongs to a connection and not to the file, so it has to be set on the server's
    // own, found here by the start of its name.
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (!name.startsWith(QLatin1String("tallowin-local-cloud-state-")))
            continue;
        // The false asks for the connection as it is, without opening it if it is closed.
        QSqlDatabase database = QSqlDatabase::database(name, false);
        QSqlQuery pages(database);
        ASSERT_TRUE(pages.exec("PRAGMA page_count") && pages.next());
        QSqlQuery limit(database);
        // Full sets the limit to the pages the file has now, so no page can be added. Otherwise
        // the limit goes back to one far above what a test's file reaches.
        ASSERT_TRUE(limit.exec(QStringLiteral("PRAGMA max_page_count=%1")
                                   .arg(full ? pages.value(0).toLongLong() : 1073741823)));
    }
}

// A write too large for what is left of a full disk: its member `text` of 256 KiB.
QString bulky(const char *what)
{
    // A small write could fit in a page that still has room and so succeed on a full disk. 256 *
    // 1024 characters need new pages whatever room is left.
    return QString::fromLatin1(what) + QString(256 * 1024, u'.');
}

// One write to try on a full disk and again with room. The name becomes part of the test's name,
// so it is made of letters, digits and underscores.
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
    // The paths are written in a table before any workspace exists, so their placeholders are
    // filled once fill() has made the ids.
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
    // Both calls use the same key. Were the refusal kept as the answer under it, the second call
    // would get the 500 again instead of making the change.
    const Headers keyed {{"Authorization", "Bearer tmp-grantab"}, {"Idempotency-Key", "once"}};

    // Set after fill() and the first reads, so that the one write under test is what meets the
    // limit.
    setDiskFull(true);
    const Reply refused = call(write.method, pathOf(write), write.body, keyed);
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.json.value("error").toObject().value("message").toString(),
              "The change was not made: the disk that keeps the workspace is full. Free some "
              "space on it and try again.");
    // No area may be left with a change the file lacks: it would be written along with the next
    // save, although the client was told that it was not made.
    EXPECT_EQ(cloud->state().unsavedAreas(), QStringList()) << "every area is as it was saved";
    EXPECT_EQ(reads(), before) << "reads answer, and the write is not in them";

    setDiskFull(false);
    const Reply made = call(write.method, pathOf(write), write.body, keyed);
    EXPECT_LT(made.status, 300) << made.body.toStdString();
    EXPECT_FALSE(made.body.contains("Idempotent-Replayed"));
    const QStringList after = reads();
    // The reads must now differ from those before, so the write did take effect, and after the
    // restart they must be equal to these, so it is in the file.
    EXPECT_NE(after, before);
    restart();
    EXPECT_EQ(reads(), after) << "made once, and kept";
}

// The writes reach different areas, each with one bulky member. The workspace's own path, "{base}"
// alone, is the one renamed in the last row.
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

// The stand-in's table of events or of cards can no longer be read, as a damaged page of the
// file would leave it: SQLite's own rename of the table under the stand-in's connection.
void renameTable(const QString &from, const QString &to)
{
    // Works on the connection the server itself uses, so the server's next statement on the table
    // finds no such name. Called again with the two names changed round, it puts the table back
    // with its rows.
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (!name.startsWith(QLatin1String("tallowin-local-cloud-state-")))
            continue;
        QSqlQuery rename(QSqlDatabase::database(name, false));
        ASSERT_TRUE(rename.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to)))
            << rename.lastError().text().toStdString();
    }
}

// The same for one of the file's indexes, which a read names: dropped under the stand-in, and
// made again from the statement that made it.
QString dropIndex(const QString &index)
{
    // Gives back the statement SQLite keeps for the index, which makeIndex runs to build it again;
    // the rows themselves are not touched in between.
    QString made;
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (!name.startsWith(QLatin1String("tallowin-local-cloud-state-")))
            continue;
        QSqlQuery statement(QSqlDatabase::database(name, false));
        EXPECT_TRUE(statement.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = "
                                                  "'index' AND name = '%1'")
                                       .arg(index))
                    && statement.next())
            << index.toStdString();
        made = statement.value(0).toString();
        // The SELECT still stands on its row and would keep the schema table locked, so it is
        // ended before DROP INDEX, which has to change that table. The text was taken from it just
        // before.
        statement.finish();
        QSqlQuery drop(QSqlDatabase::database(name, false));
        EXPECT_TRUE(drop.exec(QStringLiteral("DROP INDEX %1").arg(index)))
            << drop.lastError().text().toStdString();
    }
    return made;
}

void makeIndex(const QString &statement)
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (!name.startsWith(QLatin1String("tallowin-local-cloud-state-")))
            continue;
        QSqlQuery make(QSqlDatabase::database(name, false));
        EXPECT_TRUE(make.exec(statement)) << make.lastError().text().toStdString();
    }
}

// A request and the table or index taken away from under it. The beginning "kept_" tells an index
// from a table, so a table whose name began like that would be taken for one.
struct UnreadableTableRequest
{
    const char *name;
    const char *table; // or an index of the kept rows ("kept_...")
    QByteArray method;
    // "{base}" stands for the workspace's path, "{task}" for its card, "{object}" for its memory
    // object, "{discussion}" for its discussion
    QString path;
    QJsonObject body;
};

// GoogleTest finds this by the argument's namespace and prints the row's name with it. Without it
// a failure would show the bytes of the struct.
void PrintTo(const UnreadableTableRequest &request, std::ostream *out)
{
    *out << request.name;
}

class KeptStandInWithAnUnreadableTable
    : public KeptStandIn
    , public testing::WithParamInterface<UnreadableTableRequest>
{
};

// A request the file cannot give what it reads for is answered as failed, not as if nothing were
// there, and what it changed is not made; once the table reads again, so does the request.
TEST_P(KeptStandInWithAnUnreadableTable, isAnsweredAsNotRead)
{
    open();
    fill();
    // After fill() the server may still hold in memory what it wrote. The restart makes the
    // request read from the file, where the table is about to be gone.
    restart();
    const UnreadableTableRequest &request = GetParam();
    const QString path = QString(request.path)
                             .replace("{base}", base)
                             .replace("{task}", task)
                             .replace("{object}", object)
                             .replace("{discussion}", discussion);

    const bool index = QByteArray(request.table).startsWith("kept_");
    QString indexMade;
    if (index)
        indexMade = dropIndex(request.table);
    else
        renameTable(request.table, QStringLiteral("away"));
    const Reply failed = call(request.method, path, request.body);
    EXPECT_EQ(failed.status, 500) << failed.body.toStdString();
    // The code tells a failed read from an empty one: a list answered as empty, or a 404, would
    // look to a client like things that were removed.
    EXPECT_EQ(failed.json.value("error").toObject().value("code").toString(), "state_not_read");
    // Some rows are writes that may have changed an area before the read failed, so none of it may
    // be left to be saved later.
    EXPECT_EQ(cloud->state().unsavedAreas(), QStringList()) << "every area is as it was saved";

    if (index)
        makeIndex(indexMade);
    else
        renameTable(QStringLiteral("away"), request.table);
    // The same request, now answered: the failure left nothing behind, such as a name taken or a
    // card claimed, that would refuse it the second time.
    const Reply answered = call(request.method, path, request.body);
    EXPECT_LT(answered.status, 300) << answered.body.toStdString();
}

// An area may have several rows because its reads and writes go through different tables or
// indexes: an object's PATCH fails both without the objects and without their revisions, and a
// discussion's name is looked up by another index than the list.
INSTANTIATE_TEST_SUITE_P(
    Table, KeptStandInWithAnUnreadableTable,
    testing::Values(
        UnreadableTableRequest {"the_events", "events", "GET", "{base}/events", {}},
        UnreadableTableRequest {"the_board", "cards", "GET", "{base}/tasks", {}},
        UnreadableTableRequest {
            "a_claim", "cards", "POST", "{base}/tasks/{task}/claim", {{"agent_id", "ana"}}},
        UnreadableTableRequest {"the_memory", "memory_objects", "GET", "{base}/objects", {}},
        UnreadableTableRequest {
            "the_archive", "memory_objects", "GET", "{base}/objects?archived=true", {}},
        UnreadableTableRequest {"an_objects_write",
                                "memory_objects",
                                "PATCH",
                                "{base}/objects/{object}",
                                {{"title", "Renamed"}}},
        UnreadableTableRequest {
            "its_revisions", "memory_revisions", "GET", "{base}/objects/{object}", {}},
        UnreadableTableRequest {"a_revision_written",
                                "memory_revisions",
                                "PATCH",
                                "{base}/objects/{object}",
                                {{"title", "Renamed"}}},
        UnreadableTableRequest {
            "the_discussions", "kept_discussions_in_list", "GET", "{base}/discussions", {}},
        UnreadableTableRequest {"a_discussions_name",
                                "kept_discussions_by_name",
                                "POST",
                                "{base}/discussions",
                                {{"name", "Another"}}},
        UnreadableTableRequest {"a_discussion_renamed",
                                "kept_discussions_by_name",
                                "PATCH",
                                "{base}/discussions/{discussion}",
                                {{"name", "Renamed"}}},
        UnreadableTableRequest {
            "the_channels", "kept_discussions_in_list", "GET", "{base}/direct-messages", {}},
        UnreadableTableRequest {"a_channel_opened_again",
                                "kept_discussions_by_partner_agent_id",
                                "POST",
                                "{base}/direct-messages",
                                {{"partner_agent_id", "ana"}}}),
    [](const testing::TestParamInfo<UnreadableTableRequest> &info) {
        return std::string(info.param.name);
    });

// One kept area's items, made by requests as its clients make them (or put in place as the
// tests' hooks do, where no client makes them), and a change to one of them.
class KeptStandInChanges;

// item is called with n from 0 to items - 1, in order, and change once after that. The test looks
// at the last save, so change has to do its work in a single request.
struct AreaChange
{
    const char *area; // as the state file names it
    std::function<void(KeptStandInChanges &self, int n)> item;
    std::function<void(KeptStandInChanges &self)> change;
};

class KeptStandInChanges
    : public KeptStandIn
    , public testing::WithParamInterface<AreaChange>
{
public:
    // Well above the 8 entries a save may look at in the test below, so a save that went through
    // the whole area would be noticed. Lowering it to 8 or fewer would let such a save pass.
    static constexpr int items = 24;
    // Ids the items note for the change.
    QHash<QString, QString> noted;
};

// The number goes in the payload, so events made in a loop differ from one another; -1 marks the
// one made as the change.
QJsonObject note(int n)
{
    return {{"topic", "note"}, {"type", "note"}, {"payload", QJsonObject {{"n", n}}}};
}

// Among many items, one changed saves its own rows and looks at no other, and a read after it
// saves nothing at all; the file then holds all the area holds.
TEST_P(KeptStandInChanges, aChangeAmongManyItemsSavesItsOwnRowsAlone)
{
    const AreaChange &c = GetParam();
    open();
    ws = call("POST", "/api/workspaces", {{"name", "Crew"}}).text("id");
    base = "/api/workspaces/" + ws;
    for (int n = 0; n < items; ++n)
        c.item(*this, n);
    // Some items are put in place without a request, so what they left unsaved is written here.
    // Otherwise it would be counted with the save of the change.
    ASSERT_FALSE(cloud->state().saveChanges());

    c.change(*this);
    // lastSave tells of the latest save alone, so it is copied before anything else is sent.
    const LocalCloud::StateKeeping::Saved changed = cloud->state().lastSave();
    EXPECT_GE(changed.written, 1) << "the change is written";
    EXPECT_LE(changed.looked, 8) << "what changed is listed, not the area's " << items << " items";
    EXPECT_EQ(cloud->state().unsavedAreas().join(", ").toStdString(), "")
        << "the file holds what the area does";

    // A read goes through the same end of a request as a write does. With nothing recorded as
    // changed, its save has to list and write nothing, or each read would cost as much as the area
    // is large.
    EXPECT_EQ(call("GET", base + "/agents").status, 200);
    EXPECT_EQ(cloud->state().lastSave().looked, 0) << "a read lists nothing";
    EXPECT_EQ(cloud->state().lastSave().written, 0) << "and writes nothing";
}

// Room `n / per`'s id, made as the items come to it.
QString roomFor(KeptStandInChanges &self, int n, int per)
{
    // With per = 10, rooms are made at n = 0, 10 and 20, and the items between use the latest one.
    // This holds as long as n goes up from 0 one at a time, since the room is remembered under a
    // single key and a later one replaces it.
    if (n % per == 0)
        self.noted.insert("rooms",
                          self.call("POST", self.base + "/work-packages",
                                    {{"objective", QStringLiteral("Room %1").arg(n)}})
                              .text("id"));
    return self.noted.value("rooms");
}

// One row for each area, with the area's name as the state file has it:
// everyKeptAreaHasItsRowInTheTableOfChanges compares these names with the server's list. The list
// is defined above the INSTANTIATE that reads it, so it is built by then.
const QList<AreaChange> areaChanges {
    {"core",
     [](KeptStandInChanges &self, int n) {
         self.call("POST", self.base + "/provision-key",
                   {{"client", "claude"}, {"device_id", QStringLiteral("d%1").arg(n)}});
     },
     [](KeptStandInChanges &self) {
         self.call("PATCH", self.base, {{"name", "Crew, renamed"}});
     }},
    {"events",
     [](KeptStandInChanges &self, int n) { self.call("POST", self.base + "/events", note(n)); },
     [](KeptStandInChanges &self) { self.call("POST", self.base + "/events", note(-1)); }},
    {"tasks",
     [](KeptStandInChanges &self, int n) {
         auto &noted = self.noted;
         const QString id = self.call("POST", self.base + "/tasks",
                                      {{"title", QStringLiteral("Card %1").arg(n)}})
                                .text("id");
         // The first card is claimed by ana because the change is a heartbeat, which ana sends for
         // a card she holds.
         if (n == 0) {
             noted.insert("card", id);
             self.call("POST", self.base + "/tasks/" + id + "/claim", {{"agent_id", "ana"}});
         }
     },
     [](KeptStandInChanges &self) {
         self.call("POST", self.base + "/tasks/" + self.noted["card"] + "/heartbeat",
                   {{"agent_id", "ana"}});
     }},
    {"board",
     [](KeptStandInChanges &self, int n) {
         // Only the first room's id is noted, as the change goes to that one; the others are there
         // for a save to pass over.
         const QString id = self.call("POST", self.base + "/work-packages",
                                      {{"objective", QStringLiteral("Room %1").arg(n)}})
                                .text("id");
         if (n == 0)
             self.noted.insert("room", id);
     },
     [](KeptStandInChanges &self) {
         self.call("PATCH", self.base + "/work-packages/" + self.noted["room"],
                   {{"summary", "Next"}});
     }},
    {"roster",
     [](KeptStandInChanges &self, int n) {
         self.call("POST", self.base + "/agents",
                   {{"agent_id", QStringLiteral("agent-%1").arg(n)}, {"kind", "codex"}});
     },
     [](KeptStandInChanges &self) {
         self.call("PATCH", self.base + "/agents/agent-3", {{"display_name", "Three"}});
     }},
    {"discussions",
     [](KeptStandInChanges &self, int n) {
         const QString id = self.call("POST", self.base + "/discussions",
                                      {{"name", QStringLiteral("D %1").arg(n)}})
                                .text("id");
         if (n == 0)
             self.noted.insert("discussion", id);
     },
     [](KeptStandInChanges &self) {
         self.call("PATCH", self.base + "/discussions/" + self.noted["discussion"],
                   {{"name", "Planning"}});
     }},
    {"memory",
     [](KeptStandInChanges &self, int n) {
         const QString id
             = self.call("POST", self.base + "/objects",
                         {{"type", "note"}, {"title", QStringLiteral("Note %1").arg(n)}})
                   .text("id");
         if (n == 0)
             self.noted.insert("object", id);
     },
     [](KeptStandInChanges &self) {
         self.call("PATCH", self.base + "/objects/" + self.noted["object"], {{"title", "Idea"}});
     }},
    {"facts",
     [](KeptStandInChanges &self, int n) {
         self.call("PUT", self.base + QStringLiteral("/facts/fact-%1").arg(n), {{"value", n}});
     },
     [](KeptStandInChanges &self) {
         self.call("PUT", self.base + "/facts/fact-3", {{"value", "three"}});
     }},
    {"relationships",
     [](KeptStandInChanges &self, int n) {
         // Each item has another target, and the change links two ids that no item uses, so it is
         // a new relationship and not one made before.
         self.call("POST", self.base + "/relationships",
                   {{"source_object_id", "obj_a"},
                    {"target_object_id", QStringLiteral("obj_%1").arg(n)},
                    {"type", "relates_to"}});
     },
     [](KeptStandInChanges &self) {
         self.call("POST", self.base + "/relationships",
                   {{"source_object_id", "obj_b"}, {"target_object_id", "obj_c"}, {"type", "x"}});
     }},
    {"collections",
     [](KeptStandInChanges &self, int n) {
         const QString id = self.call("POST", self.base + "/collections",
                                      {{"name", QStringLiteral("Collection %1").arg(n)}})
                                .text("id");
         if (n == 0)
             self.noted.insert("collection", id);
     },
     [](KeptStandInChanges &self) {
         self.call("PATCH", self.base + "/collections/" + self.noted["collection"],
                   {{"name", "Reading"}});
     }},
    {"source-activity",
     [](KeptStandInChanges &self, int n) {
         auto &noted = self.noted;
         // One key for all the items, made on the first round. The writes carry it in place of the
         // grant, which is what makes them count as the tool's activity.
         if (n == 0)
             noted.insert("key",
                          self.call("POST", self.base + "/provision-key", {{"client", "claude"}})
                              .text("api_key"));
         self.call("POST", self.base + "/objects",
                   {{"type", "note"}, {"title", QStringLiteral("Tool %1").arg(n)}},
                   {{"x-api-key", noted["key"].toUtf8()}});
     },
     [](KeptStandInChanges &self) {
         self.call("POST", self.base + "/objects", {{"type", "note"}, {"title", "More"}},
                   {{"x-api-key", self.noted["key"].toUtf8()}});
     }},
    {"subscriptions",
     [](KeptStandInChanges &self, int n) {
         self.call("POST", self.base + "/subscriptions",
                   {{"subscriber", QStringLiteral("desk-%1").arg(n)}});
     },
     [](KeptStandInChanges &self) {
         self.call("POST", self.base + "/subscriptions/desk-3/commit", {{"cursor", 1}});
     }},
    {"permissions",
     [](KeptStandInChanges &self, int n) {
         const QString id = self.call("POST", self.base + "/permission-requests",
                                      {{"agent_id", "ana"},
                                       {"action", "run"},
                                       {"detail", QStringLiteral("step %1").arg(n)}})
                                .text("id");
         if (n == 0)
             self.noted.insert("permission", id);
     },
     [](KeptStandInChanges &self) {
         self.call("POST",
                   self.base + "/permission-requests/" + self.noted["permission"] + "/decide",
                   {{"decision", "approve"}});
     }},
    {"idempotent-replies",
     [](KeptStandInChanges &self, int n) {
         // The number serves as both the payload and the key, so each write has a kept answer of
         // its own. The change uses a key that is not a number and so is not answered from one of
         // them.
         self.call(
             "POST", self.base + "/events", note(n),
             {{"Authorization", "Bearer tmp-grantab"}, {"Idempotency-Key", QByteArray::number(n)}});
     },
     [](KeptStandInChanges &self) {
         self.call("POST", self.base + "/events", note(-1),
                   {{"Authorization", "Bearer tmp-grantab"}, {"Idempotency-Key", "once more"}});
     }},
    {"webhooks",
     [](KeptStandInChanges &self, int n) {
         const QString room = roomFor(self, n, 10);
         const QJsonObject hook
             = self.call("POST", self.base + "/work-packages/" + room + "/webhooks",
                         {{"name", QStringLiteral("Hook %1").arg(n)}})
                   .data()
                   .value("webhook")
                   .toObject();
         // The whole path of the first webhook's rotation is noted, with its room, because "rooms"
         // will hold a later room by the time the change is made.
         if (n == 0)
             self.noted.insert("webhook",
                               "/work-packages/" + room + "/webhooks/" + hook.value("id").toString()
                                   + "/rotate");
     },
     [](KeptStandInChanges &self) { self.call("POST", self.base + self.noted["webhook"]); }},
    {"remote-agents",
     [](KeptStandInChanges &self, int n) {
         const QString room = roomFor(self, n, 5);
         const QJsonObject agent
             = self.call("POST", self.base + "/work-packages/" + room + "/remote-agents",
                         {{"name", QStringLiteral("Far %1").arg(n)}})
                   .data()
                   .value("remote_agent")
                   .toObject();
         // Noted as a path for the same reason as the webhook's: the first agent's room is no
         // longer the latest one when the change runs.
         if (n == 0)
             self.noted.insert("agent",
                               "/work-packages/" + room + "/remote-agents/"
                                   + agent.value("id").toString() + "/rotate");
     },
     [](KeptStandInChanges &self) { self.call("POST", self.base + self.noted["agent"]); }},
    {"devices",
     [](KeptStandInChanges &self, int n) {
         self.call("POST", "/api/devices",
                   {{"token", QStringLiteral("push-%1").arg(n)}, {"platform", "linux"}});
     },
     [](KeptStandInChanges &self) {
         // The token "push-3" was registered by item 3, so this changes a device already there
         // instead of adding one.
         self.call("POST", "/api/devices",
                   {{"token", "push-3"}, {"platform", "linux"}, {"app_version", "2"}});
     }},
    {"client-states",
     [](KeptStandInChanges &self, int n) {
         self.send("PUT", QStringLiteral("/api/client-state/device-%1").arg(n),
                   QJsonDocument(QJsonObject {{"open", n}}).toJson(), "application/json");
     },
     [](KeptStandInChanges &self) {
         self.send("PUT", "/api/client-state/device-3", R"({"open":"lobby"})", "application/json");
     }},
    {"account-deletions",
     [](KeptStandInChanges &self, int n) {
         // Put straight into the area's map, one name for each made-up user. The test's own
         // saveChanges writes them, so that the save of the request below counts its change alone.
         self.cloud->state().area<LocalCloud::AccountDeletions>().displayNames.insert(
             QStringLiteral("user-%1").arg(n), QStringLiteral("User %1").arg(n));
     },
     [](KeptStandInChanges &self) {
         self.call("POST", "/api/me/account-deletion", {{"confirm", "delete"}});
     }},
    {"community",
     [](KeptStandInChanges &self, int n) {
         const QString id
             = self.call("POST", "/api/community/personas",
                         {{"recipe",
                           QJsonObject {{"id", QStringLiteral("r%1").arg(n)}, {"name", "Helper"}}}})
                   .text("id");
         // The first entry is published by the area's own call, so that the like in the change is
         // given to an entry that others can see.
         if (n == 0) {
             self.noted.insert("entry", id);
             self.cloud->state().area<LocalCloud::CommunityPersonas>().publish(id);
         }
     },
     [](KeptStandInChanges &self) {
         self.call("POST", "/api/community/personas/" + self.noted["entry"] + "/like");
     }},
    {"hosted-auth", [](KeptStandInChanges &self, int) { self.authCall("POST", "/v1/client", {}); },
     [](KeptStandInChanges &self) { self.authCall("POST", "/v1/client", {}); }},
    {"hosted-projects",
     [](KeptStandInChanges &self, int n) {
         auto &hosted = self.cloud->state().area<LocalCloud::HostedProjects>();
         // All the projects belong to one owner, so the limit is raised to 25 to let the 24 items
         // be made. It is set again on each round, which changes nothing after the first.
         hosted.limits.maxProjectsPerOwner = KeptStandInChanges::items + 1;
         const QString id
             = self.call("POST", "/api/hosted-projects",
                         {{"name", QStringLiteral("Site %1").arg(n)}, {"visibility", "private"}})
                   .text("id");
         if (n == 0)
             self.noted.insert("project", id);
     },
     [](KeptStandInChanges &self) {
         self.call("PATCH", "/api/hosted-projects/" + self.noted["project"], {{"name", "Renamed"}});
     }},
    {"orchestration",
     [](KeptStandInChanges &self, int n) {
         // The template is added once, directly, and each round applies it to another discussion,
         // so the items of this area are mostly what the applications left.
         if (n == 0)
             self.cloud->state().area<LocalCloud::OrchestrationRecords>().templates[self.ws].append(
                 {{"id", "tpl_1"}, {"name", "Review"}});
         self.call("POST", self.base + "/dispatch-templates/tpl_1/apply",
                   {{"discussion_id", QStringLiteral("disc_%1").arg(n)}});
     },
     [](KeptStandInChanges &self) {
         self.call("POST", self.base + "/dispatch-templates/tpl_1/apply",
                   {{"discussion_id", "disc_again"}});
     }},
    {"artifact-bytes",
     [](KeptStandInChanges &self, int n) {
         self.send("POST", self.base + QStringLiteral("/artifacts?filename=f%1.txt").arg(n),
                   "notes " + QByteArray::number(n), "text/plain");
     },
     [](KeptStandInChanges &self) {
         self.send("POST", self.base + "/artifacts?filename=more.txt", "more notes", "text/plain");
     }},
};

// GoogleTest takes letters, digits and underscores in a test's name, so an area such as
// "source-activity" is written source_activity here.
INSTANTIATE_TEST_SUITE_P(
    Table, KeptStandInChanges, testing::ValuesIn(areaChanges),
    [](const testing::TestParamInfo<AreaChange> &info) {
        return QString::fromLatin1(info.param.area).replace(u'-', u'_').toStdString();
    });

// The table above names every area the stand-in keeps, by the keeping's own list, so an area
// added later gets a row.
TEST_F(KeptStandIn, everyKeptAreaHasItsRowInTheTableOfChanges)
{
    open();
    fill();
    // Both lists are sorted, as neither order matters, and compared as joined texts so that a
    // failure shows the names on both sides at once.
    QStringList kept = cloud->state().keptAreas();
    QStringList tabled;
    for (const AreaChange &change : areaChanges)
        tabled.append(QString::fromLatin1(change.area));
    kept.sort();
    tabled.sort();
    EXPECT_EQ(kept.join(", ").toStdString(), tabled.join(", ").toStdString());
}

// The first id a list reply holds (its data a list, or a list under `member`).
QString firstId(const Reply &reply, const char *member = nullptr)
{
    // Gives an empty string for an empty list or a refused read, so a caller that puts it in a
    // path gets an empty segment there.
    const QJsonValue data = reply.json.value("data");
    const QJsonArray list
        = member ? data.toObject().value(QLatin1String(member)).toArray() : data.toArray();
    return list.isEmpty() ? QString() : list.first().toObject().value("id").toString();
}

// Every route the router has, from its own list, sent to a full workspace (the ids its path names
// are those of the workspace's own things): after each, the file holds everything the areas hold
// (each change was recorded and written), and its save listed what it changed, not the workspace.
// Routes that change or remove much go last.
TEST_F(KeptStandIn, everyRoutesChangesReachTheFileAndItsSaveListsWhatItChangedAlone)
{
    open();
    fill();
    const QString roomPath = base + "/work-packages/" + room;
    // These ids were not noted by fill(), so they are read back from the lists before any route is
    // sent, while the things are still there.
    const QString webhook = firstId(call("GET", roomPath + "/webhooks"));
    const QString remoteAgent = firstId(call("GET", roomPath + "/remote-agents"));
    const QString host = firstId(call("GET", base + "/hosts"));
    const QString channel = firstId(call("GET", base + "/direct-messages"));
    const QString permission = firstId(call("GET", base + "/permission-requests"));
    const QString entry = firstId(call("GET", "/api/community/personas/mine"), "personas");
    const QJsonObject project
        = call("GET", "/api/hosted-projects").json.value("data").toArray().first().toObject();
    const QString deployment
        = project.value("deployments").toArray().first().toObject().value("id").toString();
    // Values by the name a route gives its capture. "{object}" stands for the artifact here, while
    // a memory object is reached through "{id}" after "/objects/". A name not in this table is
    // filled with "x".
    const QHash<QString, QString> captures {
        {"ws", ws},
        {"room", room},
        {"task", task},
        {"verb", "heartbeat"},
        {"agent", "ana"},
        {"host", host},
        {"object", artifact},
        {"key", "room%2Flead"},
        {"subscriber", "desk"},
        {"token", "push-1"},
        {"device", "desk"},
        {"dep", deployment},
        {"path...", "index.html"},
        {"sid", hostedSession.sessionId},
    };
    // What an "{id}" names, by the path before it.
    const QList<std::pair<QString, QString>> ids {
        {"/webhooks/", webhook},
        {"/remote-agents/", remoteAgent},
        {"/work-packages/", room},
        {"/discussions/", discussion},
        {"/direct-messages/", channel},
        {"/objects/", object},
        {"/dispatch-templates/", "tpl_1"},
        {"/permission-requests/", permission},
        {"/collections/", collection},
        {"/community/personas/", entry},
        {"/hosted-projects/", project.value("id").toString()},
    };
    // One body for all the JSON routes, with the members that any of them may ask for, so that
    // most can get as far as a change. A new route that needs another member has it added here.
    const QJsonObject body {
        {"title", "Routed"},
        {"name", "Routed"},
        {"objective", "Routed"},
        {"type", "note"},
        {"topic", "note"},
        {"agent_id", "ana"},
        {"action", "start"},
        {"decision", "approve"},
        {"subscriber", "desk"},
        {"cursor", 1},
        {"value", "v"},
        {"platform", "linux"},
        {"confirm", "delete"},
        {"handle", "dev_two"},
        {"visibility", "private"},
        {"client", "claude"},
        {"status", "acked"},
        {"workspace_id", ws},
        {"discussion_id", discussion},
        {"target_object_id", object},
        {"source_object_id", object},
        {"edge_type", "contains"},
        {"ids", QJsonArray {object}},
        {"object_ids", QJsonArray {object}},
        {"host_session_id", "hs-1"},
        {"agent_ids", QJsonArray {"ana"}},
        {"roles", QJsonArray {"lead"}},
        {"recipe", QJsonObject {{"id", "r2"}, {"name", "Routed"}}},
        {"query", "FIND note"},
    };
    QList<LocalCloud::Router::Listed> routes = cloud->router().routes();
    // Puts the gentle routes first and keeps the router's order within both groups. DELETE and the
    // patterns that end in words such as /clear or /revoke would take away what the ids in the
    // later paths name.
    std::stable_partition(routes.begin(), routes.end(), [](const LocalCloud::Router::Listed &r) {
        static const QRegularExpression sweeping("/(clear|purge|reset|revoke|end|prune)$");
        return r.method != "DELETE" && !sweeping.match(r.pattern).hasMatch();
    });
    int sent = 0;
    for (const LocalCloud::Router::Listed &route : std::as_const(routes)) {
        // A stream stays open for as long as its client.
        if (route.pattern.endsWith("/events/stream"))
            continue;
        QString path = route.pattern;
        static const QRegularExpression capture("\\{([^}/]+)\\}");
        // Fills one capture at a time and matches again on the changed path, since each
        // replacement moves what follows. It ends because no value put in has braces.
        for (QRegularExpressionMatch found = capture.match(path); found.hasMatch();
             found = capture.match(path)) {
            QString value = captures.value(found.captured(1), "x");
            if (found.captured(1) == "id") {
                // The text before the capture is already filled, as the captures are taken from
                // left to right. In "/api/workspaces/{ws}/work-packages/{id}" the part before
                // "{id}" ends with "/work-packages/", so the room's id is used.
                for (const auto &[before, id] : ids) {
                    if (path.left(found.capturedStart()).endsWith(before))
                        value = id;
                }
            }
            path.replace(found.capturedStart(), found.capturedLength(), value);
        }
        // These two paths carry a secret that the table of captures does not have, so the whole
        // path is replaced by that of the URL handed out in fill().
        if (path.startsWith("/hooks/incoming/"))
            path = webhookUrl.path();
        if (path.startsWith("/api/inbox/"))
            path = inboxUrl.path();
        SCOPED_TRACE((route.method + " " + path).toStdString());
        ++sent;
        Reply reply;
        // Three ways to send: a form with the client's token for the "/v1/" routes, plain bytes
        // with a file name for routes that do not take JSON, and the shared JSON body for the
        // rest, without it for a GET.
        if (path.startsWith("/v1/"))
            reply = authCall(route.method, path, hostedSession.clientToken,
                             {{"identifier", "dev@tallowin.local"}, {"strategy", "password"}});
        else if (!route.body.json)
            reply = send(route.method, path + "?filename=routed.txt", "routed bytes", "text/plain");
        else
            reply = call(route.method, path, route.method == "GET" ? QJsonObject() : body);
        EXPECT_GT(reply.status, 0) << "answered";
        // A refusal, 4xx, is accepted: with one body for all routes some will be refused, and the
        // rules checked below, that nothing is left unsaved and that little was looked at, hold
        // for those as well.
        EXPECT_LT(reply.status, 500) << reply.body.toStdString();
        const LocalCloud::StateKeeping::Saved saved = cloud->state().lastSave();
        EXPECT_EQ(cloud->state().unsavedAreas().join(", ").toStdString(), "")
            << "its changes are in the file";
        // Measured against what the save wrote, so a route that changes much may look at much. A
        // refused request or a read, with nothing written, may look at 4 entries at most.
        EXPECT_LE(saved.looked, saved.written + 4) << "its save listed what it changed alone";
    }
    // An empty list of routes would pass the loop without a single check, so a number well above
    // none must have been sent.
    EXPECT_GT(sent, 100) << "the router lists its routes";
}

} // namespace

} // namespace kept_state_test
