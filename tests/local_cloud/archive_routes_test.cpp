/*
 * Checks archiving, the archived listing, restoring and purging through a local cloud server's
 * HTTP routes. Each test gets a new server with one workspace; seed() creates objects directly in
 * the server's state and archive() sends their ids through the route. Restore and purge answer
 * with one result per id, in the order asked, which resultOf() picks by index, next to totals for
 * the whole request. Objects must be archived before they can be restored or purged, so the tests
 * follow that order.
 */
#include "board_objects.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "memory_objects.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace archive_routes_test {

using LocalCloud::LocalCloudServer;

namespace {

struct Reply
{
    int status = 0;
    QJsonObject json;
    // Left as a plain value because listings answer with an array and the bulk routes with an
    // object.
    QJsonValue data() const { return json.value("data"); }
};

// One workspace of the development user with objects archived through the server's own route.
class ArchiveRoutesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&clock);
        ASSERT_TRUE(cloud);
        ws = cloud->state()
                 .createWorkspace("Archive", "archive", LocalCloudServer::developmentUser.id)
                 .id;
        base = "/api/workspaces/" + ws;
    }

    // An empty `body` is sent as no body at all, not as "{}". The wait runs the event loop, and
    // the reply is released with deleteLater() once its status and body have been copied out.
    Reply call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        QNetworkRequest request(cloud->baseUrl().resolved(QUrl(path)));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Authorization", "Bearer tmp-grantab");
        QNetworkReply *reply = body.isEmpty()
            ? network.sendCustomRequest(request, method)
            : network.sendCustomRequest(request, method, QJsonDocument(body).toJson());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.json = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return out;
    }

    // Creates the object without a request, so a test can only fail in the route it is about.
    // Returns the new id, which is empty if none was given.
    QString seed(const QString &type, const QString &title, const QJsonObject &content = {})
    {
        return cloud->state()
            .area<LocalCloud::MemoryObjects>()
            .create(cloud->state(), ws, type, title, content)
            .value("id")
            .toString();
    }

    Reply archive(const QStringList &ids)
    {
        return call("POST", base + "/objects/archive", {{"ids", QJsonArray::fromStringList(ids)}});
    }

    // Keeps the order of the rows, so comparing the result also checks how a listing is sorted.
    static QStringList ids(const QJsonValue &rows)
    {
        QStringList out;
        for (const QJsonValue &row : rows.toArray())
            out << row.toObject().value("id").toString();
        return out;
    }

    // An index past the end gives an empty object, so a missing result fails the comparison
    // instead of crashing.
    static QJsonObject resultOf(const Reply &reply, int index)
    {
        return reply.data().toObject().value("results").toArray().at(index).toObject();
    }

    // The server is given this clock's address, so the clock has to stay declared above it and be
    // destroyed later.
    TestSupport::ManualClock clock {QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
    std::unique_ptr<LocalCloudServer> cloud;
    QNetworkAccessManager network;
    QString ws;
    QString base;
};

TEST_F(ArchiveRoutesTest, theArchivedListingPagesByObjectIdOverMemoryObjectsAndRooms)
{
    // Never archived: it must be absent from the archived pages and present in the ordinary
    // listing.
    const QString kept = seed("note", "Kept");
    const QString a = seed("note", "A");
    const QString b = seed("implementation_plan", "B");
    const QString room = cloud->state()
                             .area<LocalCloud::BoardObjects>()
                             .addWorkPackage(cloud->state(), ws, "Launch")
                             .value("id")
                             .toString();
    ASSERT_EQ(archive({a, b, room}).status, 200);

    // Three objects at two a page: {a, b} with cursor b, then {room} without a cursor, as nothing
    // follows it. The room is kept in another area than the notes, so the pages also show that the
    // two are merged.
    const Reply first = call("GET", base + "/objects?archived=true&limit=2");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(ids(first.data()), (QStringList {a, b}));
    EXPECT_TRUE(first.data().toArray().at(0).toObject().contains("archived_at"));
    EXPECT_EQ(first.json.value("meta").toObject().value("next_cursor"), b);
    const Reply second = call("GET", base + "/objects?archived=true&limit=2&cursor=" + b);
    EXPECT_EQ(ids(second.data()), (QStringList {room}));
    EXPECT_FALSE(second.json.value("meta").toObject().contains("next_cursor"));
    // The last id used as a cursor is still valid and gives an empty page, while a limit of 0 is
    // refused.
    EXPECT_EQ(ids(call("GET", base + "/objects?archived=true&limit=2&cursor=" + room).data()),
              QStringList());
    EXPECT_EQ(call("GET", base + "/objects?archived=true&limit=0").status, 400);
    // Without the flag the listing is the ordinary one.
    EXPECT_TRUE(ids(call("GET", base + "/objects").data()).contains(kept));
}

TEST_F(ArchiveRoutesTest, restoringAFactWhoseKeyANewerFactHoldsIsRefused)
{
    const QString old = seed("fact", "deploy.region", {{"key", "deploy.region"}, {"value", "us"}});
    const QString other = seed("note", "Note");
    ASSERT_EQ(archive({old, other}).status, 200);
    // Created only after the old fact was archived, so the key has a new holder when the old one
    // asks to come back.
    seed("fact", "deploy.region", {{"key", "deploy.region"}, {"value", "eu"}});

    const Reply restored
        = call("POST", base + "/objects/restore", {{"ids", QJsonArray {old, other}}});
    // The request succeeds as a whole although one id is refused: each id is settled by itself, so
    // the note is restored beside the refused fact.
    ASSERT_EQ(restored.status, 200);
    EXPECT_EQ(resultOf(restored, 0),
              (QJsonObject {{"id", old}, {"ok", false}, {"reason", "fact_key_conflict"}}));
    EXPECT_EQ(resultOf(restored, 1), (QJsonObject {{"id", other}, {"ok", true}}));
    EXPECT_EQ(restored.data().toObject().value("changed"), 1);
    EXPECT_EQ(restored.data().toObject().value("total"), 2);
    // The refused fact stays archived and can be restored later.
    EXPECT_EQ(ids(call("GET", base + "/objects?archived=true").data()), (QStringList {old}));
}

TEST_F(ArchiveRoutesTest, purgeRemovesOnlyArchivedObjectsWithWhatARoomOwns)
{
    LocalCloud::CloudState &state = cloud->state();
    auto &board = state.area<LocalCloud::BoardObjects>();
    const QString room = board.addWorkPackage(state, ws, "Launch").value("id").toString();
    LocalCloud::BoardObjects::NewWorkPackage child {"Milestone", {}, std::nullopt};
    // Makes the milestone a child of the room. It is named in neither the archive nor the purge
    // request, so it can only go along with its parent.
    child.parentId = room;
    board.addWorkPackage(state, ws, child);
    const QString note = seed("note", "Old");
    const QString live = seed("note", "Live");
    ASSERT_EQ(archive({room, note}).status, 200);

    // Four ids for four outcomes: an archived room, an archived note, a live note and an unknown
    // id. Two are deleted out of four; the milestone that goes with the room is not counted in
    // `deleted`.
    const Reply purged = call("POST", base + "/objects/purge",
                              {{"ids", QJsonArray {room, note, live, "missing"}}});
    ASSERT_EQ(purged.status, 200);
    const QJsonObject reply = purged.data().toObject();
    EXPECT_EQ(reply.value("deleted"), 2);
    EXPECT_EQ(reply.value("total"), 4);
    EXPECT_EQ(reply.value("boards"), 1);
    EXPECT_FALSE(reply.contains("changed"));
    EXPECT_EQ(resultOf(purged, 2).value("reason"), "not_archived");
    EXPECT_EQ(resultOf(purged, 3).value("reason"), "not_found");
    // Neither the room nor its milestone may be left behind.
    EXPECT_TRUE(board.objects[ws].isEmpty());
    EXPECT_EQ(state.area<LocalCloud::MemoryObjects>().find(ws, note), nullptr);
    EXPECT_NE(state.area<LocalCloud::MemoryObjects>().find(ws, live), nullptr);
}

TEST_F(ArchiveRoutesTest, purgeIsForTheOwnerAlone)
{
    const QString note = seed("note", "Old");
    ASSERT_EQ(archive({note}).status, 200);
    // Lowers the user's role only after the note is archived, so that the 403 comes from the role
    // and not from the state of the note. The loop needs a reference to change the server's own
    // workspace.
    for (LocalCloud::Workspace &workspace : cloud->state().workspaces()) {
        if (workspace.id == ws)
            workspace.roles.insert(LocalCloudServer::developmentUser.id, "admin");
    }
    EXPECT_EQ(call("POST", base + "/objects/purge", {{"ids", QJsonArray {note}}}).status, 403);
    // A refused purge must not have deleted anything on the way.
    EXPECT_NE(cloud->state().area<LocalCloud::MemoryObjects>().find(ws, note), nullptr);
}

} // namespace

} // namespace archive_routes_test
