// The collections services against the stand-in: the relative paths under the base URL, one
// segment per id, the query, the DELETE's body, the workspace read at each call.
#include "collections.h"
#include "memory/collections/api_collections_service.h"
#include "memory/collections/workspace_scoped_collections_service.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace collections_service_test {

using TestSupport::runTask;

class CollectionsServiceTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override { ASSERT_TRUE(cloud); }

    LocalCloud::Collections &collections()
    {
        return cloud->state().area<LocalCloud::Collections>();
    }
    // Gives the path and query of the newest request. At least one request must have been
    // received, since last() on an empty list is not allowed.
    QByteArray lastTarget() const { return cloud->received().last().target; }
};

TEST_F(CollectionsServiceTest, ListsSendTheQueryThenTheCursorOnlyWhenGiven)
{
    APICollectionsService service(*client, ws);
    const QByteArray root = "/workspaces/" + ws.toUtf8() + "/collections";
    ASSERT_TRUE(runTask(service.listCollections(std::nullopt, std::nullopt))->ok());
    EXPECT_EQ(lastTarget(), root + "?limit=100");
    // An empty query is treated like none and adds no "q". An empty cursor, further down, is still
    // sent as "cursor=".
    ASSERT_TRUE(runTask(service.listCollections(QString(""), std::nullopt))->ok());
    EXPECT_EQ(lastTarget(), root + "?limit=100");
    ASSERT_TRUE(runTask(service.listCollections(QString("road map"), std::nullopt))->ok());
    EXPECT_EQ(lastTarget(), root + "?q=road%20map&limit=100");
    ASSERT_TRUE(runTask(service.listCollections(std::nullopt, QString("")))->ok());
    EXPECT_EQ(lastTarget(), root + "?limit=100&cursor=");
    // The ampersand is escaped as %26. Left as it is, it would end the query value after "a" and
    // start another parameter.
    ASSERT_TRUE(runTask(service.listCollections(QString("a&b"), QString("2")))->ok());
    EXPECT_EQ(lastTarget(), root + "?q=a%26b&limit=100&cursor=2");
}

TEST_F(CollectionsServiceTest, TheStandInFindsTrimmedLowerCasedNamesSortedWithoutCase)
{
    // Created out of alphabetical order, so that the sorted result cannot come from the order of
    // creation.
    collections().create(cloud->state(), ws, "Side road", std::nullopt);
    collections().create(cloud->state(), ws, "Roadmap", std::nullopt);
    collections().create(cloud->state(), ws, "R oad", std::nullopt);
    APICollectionsService service(*client, ws);
    const auto found = runTask(service.listCollections(QString("  ROAD "), std::nullopt));
    ASSERT_TRUE(found && found->ok());
    ASSERT_EQ(found->value().items.size(), 2);
    EXPECT_EQ(found->value().items[0].name, "Roadmap");
    EXPECT_EQ(found->value().items[1].name, "Side road");
    EXPECT_FALSE(found->value().nextCursor);
    EXPECT_EQ(runTask(service.listCollections(QString("   "), std::nullopt))->value().items.size(),
              3);
}

TEST_F(CollectionsServiceTest, AnIdWithPathCharactersStaysOneSegment)
{
    LocalCloud::Collections::Collection &odd
        = collections().create(cloud->state(), ws, "Odd", std::nullopt);
    odd.id = "a/b?c";
    APICollectionsService service(*client, ws);
    const auto detail = runTask(service.getCollection("a/b?c"));
    ASSERT_TRUE(detail && detail->ok());
    EXPECT_EQ(detail->value().name, "Odd");
    EXPECT_EQ(lastTarget(), "/workspaces/" + ws.toUtf8() + "/collections/a%2Fb%3Fc");
    // An unknown id becomes a NotFound error, not an empty detail.
    EXPECT_EQ(runTask(service.getCollection("nope"))->error().kind(), APIError::Kind::NotFound);
}

TEST_F(CollectionsServiceTest, TheDeleteCarriesItsBodyAndUndoHoldsForTheLatestChangeOnly)
{
    const QString a = seedObject("note", "A");
    const QString b = seedObject("note", "B");
    const QString c = seedObject("note", "C");
    const QString id = collections().create(cloud->state(), ws, "Roadmap", std::nullopt).id;
    for (const QString &member : {a, b, c})
        collections().addMember(cloud->state(), ws, id, member, "import");
    APICollectionsService service(*client, ws);

    // Names two members and one id that is not in the collection. The count reports the members
    // really removed, so it is 2 and not 3.
    const auto removed = runTask(service.removeObjects(id, {c, a, "obj_other"}));
    ASSERT_TRUE(removed && removed->ok());
    EXPECT_EQ(removed->value().removed, 2);
    ASSERT_TRUE(removed->value().undoToken);
    const LocalCloud::HttpRequest &sent = cloud->received().last();
    EXPECT_EQ(sent.method, "DELETE");
    // The DELETE carries the ids in its JSON body, in the order given and with the stray id still
    // in it; sorting out non-members is left to the server.
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(),
              (QJsonObject {{"object_ids", QJsonArray {c, a, "obj_other"}}}));
    EXPECT_EQ(collections().memberIds(ws, id), QStringList {b});

    // The collection held a, b, c. The restored pair follows "b" in its former order, a then c,
    // although the request named c first.
    ASSERT_TRUE(runTask(service.undoRemoveObjects(id, *removed->value().undoToken))->ok());
    EXPECT_EQ(collections().memberIds(ws, id), (QStringList {b, a, c})) << "restored at the end";
    // A token works once; a second use is answered with "undo_expired".
    const auto again = runTask(service.undoRemoveObjects(id, *removed->value().undoToken));
    EXPECT_EQ(again->error().code(), "undo_expired");
    EXPECT_EQ(again->error().message(), "That change can no longer be undone.");

    // A removal of nothing hands out no token, and the earlier one stops working.
    const auto first = runTask(service.removeObjects(id, {b}));
    // Even a removal that takes nothing counts as the latest change, which is why the token of the
    // removal before it is refused below.
    const auto nothing = runTask(service.removeObjects(id, {"obj_other"}));
    EXPECT_EQ(nothing->value().removed, 0);
    EXPECT_FALSE(nothing->value().undoToken);
    EXPECT_EQ(runTask(service.undoRemoveObjects(id, *first->value().undoToken))->error().code(),
              "undo_expired");

    const auto members = runTask(service.listObjects(id, std::nullopt));
    ASSERT_TRUE(members && members->ok());
    // "b" stays removed, leaving a and c. Their "import" source has survived being removed and
    // restored.
    ASSERT_EQ(members->value().items.size(), 2);
    EXPECT_EQ(members->value().items[0].addedVia, CollectionMemberSource::Import);
    EXPECT_EQ(members->value().items[0].title, "A");
}

// The POST names the objects and where they were added from; the stand-in keeps each new one once,
// at the end, with an "added" entry, and leaves out ids it does not hold.
TEST_F(CollectionsServiceTest, AnAddPostsTheObjectsWithWhereTheyCameFrom)
{
    const QString a = seedObject("note", "A");
    const QString b = seedObject("note", "B");
    const QString id = collections().create(cloud->state(), ws, "Roadmap", std::nullopt).id;
    // "a" is already a member, so the request below can show that adding it again neither repeats
    // nor moves it.
    collections().addMember(cloud->state(), ws, id, a, "import");
    APICollectionsService service(*client, ws);

    // Of the four ids, "b" is new, "a" is already there, "obj_gone" does not exist and the last
    // "b" is a repeat. The collection ends as a, b.
    ASSERT_TRUE(
        runTask(service.addObjects(id, {b, a, "obj_gone", b}, CollectionMemberSource::Objects))
            ->ok());
    const LocalCloud::HttpRequest &sent = cloud->received().last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target,
              "/workspaces/" + ws.toUtf8() + "/collections/" + id.toUtf8() + "/objects");
    // The service sends the list as it got it, repeat and unknown id included, with the source as
    // its text "objects".
    EXPECT_EQ(
        QJsonDocument::fromJson(sent.body).object(),
        (QJsonObject {{"object_ids", QJsonArray {b, a, "obj_gone", b}}, {"added_via", "objects"}}));
    EXPECT_EQ(collections().memberIds(ws, id), (QStringList {a, b}));
    const auto members = runTask(service.listObjects(id, std::nullopt));
    ASSERT_TRUE(members && members->ok());
    EXPECT_EQ(members->value().items.last().addedVia, CollectionMemberSource::Objects);
    const auto activity = runTask(service.listActivity(id, std::nullopt));
    ASSERT_TRUE(activity && activity->ok());
    // The first entry tells of "B", the one object that was really added.
    EXPECT_EQ(activity->value().items.first().kind, CollectionActivityDTO::Kind::Added);
    EXPECT_EQ(activity->value().items.first().objectTitle, "B");
    // An add to a collection that does not exist fails with NotFound and is not taken as an empty
    // success.
    EXPECT_EQ(runTask(service.addObjects("col_none", {a}, CollectionMemberSource::Search))
                  ->error()
                  .kind(),
              APIError::Kind::NotFound);
}

TEST_F(CollectionsServiceTest, CreateTrimsRefusesATakenNameAndRecordsItsCreation)
{
    APICollectionsService service(*client, ws);
    const auto made = runTask(service.createCollection("  Inbox ", std::nullopt));
    ASSERT_TRUE(made && made->ok());
    EXPECT_EQ(made->value().name, "Inbox");
    EXPECT_TRUE(QRegularExpression("^col_[0-9a-f]{8}$").match(made->value().id).hasMatch())
        << made->value().id.toStdString();
    EXPECT_EQ(made->value().objectCount, 0);
    // 24 characters is the length of a UTC time with milliseconds, such as
    // "2026-06-19T12:00:00.000Z".
    EXPECT_EQ(made->value().createdAt.size(), 24);
    EXPECT_EQ(QJsonDocument::fromJson(cloud->received().last().body).object(),
              (QJsonObject {{"name", "  Inbox "}}))
        << "sent as given, no description";
    // Names are compared without case, so "inbox" clashes with "Inbox". The error is of the Server
    // kind, and its code is what tells the caller the reason.
    const auto taken = runTask(service.createCollection("inbox", QString("again")));
    EXPECT_EQ(taken->error().kind(), APIError::Kind::Server);
    EXPECT_EQ(taken->error().code(), "duplicate_name");
    const auto activity = runTask(service.listActivity(made->value().id, std::nullopt));
    // The refused second creation has left no entry here, so the first collection's own creation
    // is the only one.
    ASSERT_EQ(activity->value().items.size(), 1);
    EXPECT_EQ(activity->value().items[0].kind, CollectionActivityDTO::Kind::Created);
    // A collection may change the case of its own name without being refused as a duplicate.
    const auto renamed = runTask(service.renameCollection(made->value().id, "INBOX"));
    EXPECT_EQ(renamed->value().name, "INBOX");
}

TEST_F(CollectionsServiceTest, AViewerReadsButEveryWriteIsRefusedAndChangesNothing)
{
    const QString id = collections().create(cloud->state(), ws, "Roadmap", std::nullopt).id;
    cloud->state().workspace(ws)->roles[LocalCloud::LocalCloudServer::developmentUser.id]
        = "viewer";
    APICollectionsService service(*client, ws);
    const auto detail = runTask(service.getCollection(id));
    ASSERT_TRUE(detail && detail->ok());
    // Reading still works, and the three permissions all come back false, so a screen can know
    // before trying that writes will be refused.
    EXPECT_EQ(detail->value().permissions, (CollectionPermissionsDTO {false, false, false}));
    const auto refused = runTask(service.renameCollection(id, "Other"));
    EXPECT_EQ(refused->error().kind(), APIError::Kind::Forbidden);
    EXPECT_EQ(refused->error().code(), "insufficient_role");
    // Looks at the stored name directly, to prove that the refusal came before any change was
    // made.
    EXPECT_EQ(collections().find(ws, id)->name, "Roadmap");
}

TEST_F(CollectionsServiceTest, RelatedCollectionsBySharedMembersHighestFirstNeverItself)
{
    const QString a = seedObject("note", "A"), b = seedObject("note", "B"),
                  c = seedObject("note", "C");
    auto make = [&](const QString &name, const QStringList &members) {
        const QString id = collections().create(cloud->state(), ws, name, std::nullopt).id;
        for (const QString &member : members)
            collections().addMember(cloud->state(), ws, id, member);
        return id;
    };
    const QString mine = make("Mine", {a, b, c});
    // Made before "Three" although it shares less, so the expected order cannot come from the
    // order of creation.
    make("One", {c});
    make("Three", {a, b, c});
    make("None", {});
    APICollectionsService service(*client, ws);
    const auto related = runTask(service.listRelated(mine));
    ASSERT_TRUE(related && related->ok());
    // Four collections exist, but "Mine" is left out of its own list and "None" shares nothing.
    // That leaves "Three" with 3 shared objects and "One" with 1.
    ASSERT_EQ(related->value().size(), 2);
    EXPECT_EQ(related->value()[0].name, "Three");
    EXPECT_EQ(related->value()[0].sharedCount, 3);
    EXPECT_EQ(related->value()[1].name, "One");
}

TEST_F(CollectionsServiceTest, ABasePathOfApiReachesTheWorkspaceApi)
{
    QUrl base = cloud->baseUrl();
    // The service builds its paths relative to the base, so the request that otherwise goes to
    // "/workspaces/…" now arrives at "/api/workspaces/…" without any change to the service.
    base.setPath("/api/");
    URLSessionAPIClient underApi(base, network, tokens, clock);
    APICollectionsService service(underApi, ws);
    ASSERT_TRUE(runTask(service.listCollections(std::nullopt, std::nullopt))->ok());
    EXPECT_EQ(lastTarget(), "/api/workspaces/" + ws.toUtf8() + "/collections?limit=100");
}

TEST_F(CollectionsServiceTest, TheScopedServiceReadsTheWorkspaceAtEachCallAndSendsNothingWithout)
{
    // Declared before the service, because the lambda holds a reference to it and must not outlive
    // it.
    std::optional<QString> selected;
    WorkspaceScopedCollectionsService service(*client, [&selected] { return selected; });
    // Starts from an empty log, so that the check after the loop proves the refusals were made
    // without a request.
    cloud->clearReceived();
    // Having no workspace and having an empty id are treated alike. An empty id would otherwise
    // leave a hole in the path.
    for (const std::optional<QString> &none :
         {std::optional<QString>(), std::optional<QString>("")}) {
        selected = none;
        const auto refused = runTask(service.listCollections(std::nullopt, std::nullopt));
        EXPECT_EQ(refused->error(), APIError::unauthorized("no-workspace"));
        // The "no-workspace" mark travels in the request id. It lets a caller tell this local
        // refusal from one the server sent, and writes are refused in the same way as reads.
        EXPECT_EQ(runTask(service.removeObjects("c", {"o"}))->error().requestId(), "no-workspace");
        EXPECT_EQ(runTask(service.addObjects("c", {"o"}, CollectionMemberSource::Search))
                      ->error()
                      .requestId(),
                  "no-workspace");
    }
    EXPECT_TRUE(cloud->received().isEmpty()) << "nothing sent";
    // The same service object now works, since it asks the lambda again at each call and does not
    // keep the earlier answer.
    selected = ws;
    ASSERT_TRUE(runTask(service.listCollections(std::nullopt, std::nullopt))->ok());
    EXPECT_EQ(lastTarget(), "/workspaces/" + ws.toUtf8() + "/collections?limit=100");
}

} // namespace collections_service_test
