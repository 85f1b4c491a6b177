// The rooms' REST operations against the stand-in: the paths and bodies sent, the records
// decoded, and what stays on the server when a two-step operation fails half way.
#include "rooms/work_packages_service.h"

#include "board_objects.h"
#include "event_log.h"
#include "memory_objects.h"
#include "stand_in_client.h"
#include "task_board.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace work_packages_service_test {

namespace {

using LocalCloud::BoardObjects;
using LocalCloud::Fault;
using TestSupport::runTask;

class WorkPackagesServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // service without checking for it.
        ASSERT_TRUE(stand.cloud);
        service = std::make_unique<APIWorkPackagesService>(*stand.client, stand.ws);
    }

    LocalCloud::CloudState &state() { return stand.cloud->state(); }
    BoardObjects &board() { return state().area<BoardObjects>(); }
    QString room(const BoardObjects::NewWorkPackage &spec)
    {
        return board().createWorkPackage(state(), stand.ws, spec).value("id").toString();
    }
    QString prefix() const { return "/api/workspaces/" + stand.ws; }
    // The last request's body as JSON.
    QJsonObject lastBody() const
    {
        // Needs at least one recorded request, as last() may not be called on an empty list. A
        // body that is not a JSON object reads as an empty object.
        return QJsonDocument::fromJson(stand.cloud->received().last().body).object();
    }
    // The target as sent, with the query and the percent-encoding still in it, so tests can
    // compare both exactly.
    QByteArray lastTarget() const { return stand.cloud->received().last().target; }

    // Declared before the service that is built on its client: members are destroyed in reverse
    // order, so the service goes first.
    TestSupport::StandInClient stand;
    std::unique_ptr<APIWorkPackagesService> service;
};

// A workspace of more rooms than a page holds: every room is read, page by page to the end, so
// none past the first hundred is lost to the sidebar, the lobby or the room index.
TEST_F(WorkPackagesServiceTest, ListsEveryRoomPageByPage)
{
    QStringList made;
    // With pages of 100 this makes 250 rooms. The first request reads 100 and the second, grown to
    // 200, has room for the remaining 150, so two requests are enough.
    for (int i = 0; i < 2 * APIWorkPackagesService::roomsPage + 50; ++i)
        made << room({QStringLiteral("Room %1").arg(i)});
    // Cleared after the rooms are made, so that the count at the end covers just the requests of
    // list().
    stand.cloud->clearReceived();
    const auto rooms = runTask(service->list());
    // Two layers are checked here and in the tests below: the task must have given a result at
    // all, and the result must be a success, before its value may be read.
    ASSERT_TRUE(rooms && rooms->ok());
    QStringList read;
    for (const WorkPackageSummaryDTO &each : rooms->value())
        read << each.id;
    EXPECT_EQ(read, made);
    EXPECT_EQ(stand.cloud->received().size(), 2)
        << "a page of a hundred, then one grown to two hundred as the first fitted";
}

TEST_F(WorkPackagesServiceTest, ListsArchivedRoomsAndChildBoardsInOneRequest)
{
    const QString parent = room({"Ship the beta", "Beta", {}});
    BoardObjects::NewWorkPackage childSpec {"Milestone one"};
    childSpec.parentId = parent;
    childSpec.subtitle = "First";
    const QString child = room(childSpec);
    const QString old = room({"Old work"});
    // Archived by writing the member into the stored object, so no archive request takes part in
    // this test.
    board().mutableObject(stand.ws, old)->insert("archived_at", "2026-01-01T00:00:00.000Z");

    const auto rooms = runTask(service->list());
    ASSERT_TRUE(rooms && rooms->ok());
    // Three rooms fit into the first page of 100, and the one query asks for archived rooms along
    // with the others. The expected order below is that of creation: parent, child, archived room.
    EXPECT_EQ(lastTarget(), (prefix() + "/work-packages?include_archived=true&limit=100").toUtf8());
    ASSERT_EQ(rooms->value().size(), 3);
    EXPECT_EQ(rooms->value().at(0).name, QString("Beta"));
    EXPECT_EQ(rooms->value().at(1).parentId, parent);
    EXPECT_EQ(rooms->value().at(1).subtitle, QString("First"));
    EXPECT_EQ(rooms->value().at(1).id, child);
    EXPECT_TRUE(rooms->value().at(2).archivedAt);
}

TEST_F(WorkPackagesServiceTest, CreateSendsOnlyTheGivenMembersAndTheCriteriaAlways)
{
    // Members passed as absent or as an empty text are left out of the body, while the acceptance
    // criteria go as an empty list even when none are given.
    const auto created = runTask(service->create(
        {"Ship it", {}, QString(), std::nullopt, QString("Why"), QString("Hardening")}));
    ASSERT_TRUE(created && created->ok());
    const QJsonObject body = lastBody();
    EXPECT_EQ(body.value("acceptance_criteria"), QJsonArray());
    EXPECT_FALSE(body.contains("name"));
    EXPECT_FALSE(body.contains("subtitle"));
    EXPECT_EQ(body.value("summary"), "Why");
    EXPECT_EQ(body.value("band"), "Hardening");
    EXPECT_TRUE(board().workPackage(stand.ws, created->value().id));
}

TEST_F(WorkPackagesServiceTest, UpdateSendsAllFourAndAdvanceOnlyWhatItKnows)
{
    const QString id = room({"Ship", "Beta", {}});
    // Unlike create, update names all four members each time. An absent name or band goes as null
    // and an empty summary as "", so the two stay distinct in the body.
    const auto updated
        = runTask(service->update(id, {std::nullopt, QString("Sub"), QString(), {}}));
    ASSERT_TRUE(updated && updated->ok());
    EXPECT_EQ(lastBody(),
              (QJsonObject {{"name", QJsonValue::Null},
                            {"subtitle", "Sub"},
                            {"summary", ""},
                            {"band", QJsonValue::Null}}));
    EXPECT_EQ(updated->value().workPackage.id, id);
    // An empty text and the Unknown status both count as nothing to send, which leaves an empty
    // object. The advance that follows has a status but no text, so its body holds the status
    // alone.
    EXPECT_EQ(APIWorkPackagesService::advanceBody(QString(), WPStatus::Unknown), QJsonObject());
    const auto advanced = runTask(service->advance(id, std::nullopt, WPStatus::Shipped));
    ASSERT_TRUE(advanced && advanced->ok());
    EXPECT_EQ(lastBody(), (QJsonObject {{"status", "shipped"}}));
    EXPECT_EQ(advanced->value().workPackage.content->operator[]("status")->stringValue(),
              QString("shipped"));
    EXPECT_EQ(APIWorkPackagesService::linkCodeBody(QString(), std::nullopt, QString()),
              QJsonObject());
}

TEST_F(WorkPackagesServiceTest, AddTaskCreatesTheCardThenAttachesIt)
{
    const QString id = room({"Ship"});
    const auto added = runTask(service->addTask(id, "Write docs", "Write docs", QString()));
    ASSERT_TRUE(added && added->ok());
    // The last request is the attach, which ties the new card to the room. This has to be read
    // before detail() is called, since that request would then be the last.
    EXPECT_EQ(lastBody().value("edge_type"), "contains");
    const auto detail = runTask(service->detail(id));
    ASSERT_TRUE(detail && detail->ok());
    ASSERT_EQ(detail->value().links.size(), 1);
    EXPECT_EQ(detail->value().links.first().target.task->status, "ready");
    // The first request is the one that creates the card. The empty due date passed to addTask is
    // left out of its body and not sent as "".
    EXPECT_FALSE(
        QJsonDocument::fromJson(stand.cloud->received().at(0).body).object().contains("due_date"));
}

// The detail is read link by link: a large room keeps every card in its order, and a reply with
// one bad link fails whole with a decoding error rather than leaving that link out.
TEST_F(WorkPackagesServiceTest, ALargeRoomKeepsEveryCardInOrderAndOneBadLinkFailsTheDetail)
{
    const QString id = room({"Ship"});
    QStringList titles;
    for (int i = 0; i < 40; ++i) {
        // The titles hold quotes, commas and closing and opening brackets. A reader that looked
        // for the end of a link without keeping track of strings would cut at the "]},{[" inside a
        // title.
        titles.append(QStringLiteral("Card \"%1\" ]},{[").arg(i));
        ASSERT_TRUE(runTask(service->addTask(id, titles.last(), "Card", std::nullopt))->ok());
    }
    const auto detail = runTask(service->detail(id));
    ASSERT_TRUE(detail && detail->ok());
    QStringList read;
    for (const WorkPackageLinkDTO &link : detail->value().links)
        read.append(link.target.title);
    EXPECT_EQ(read, titles);

    const QByteArray good = R"({"edge_id":"e1","edge_type":"contains","created_at":"c",)"
                            R"("target":{"id":"o1","title":"One","kind":"task","type":"task"}})";
    // The target is a text where an object is needed. The reply below sets this link between two
    // good ones, so neither skipping it nor stopping at it can pass for success.
    const QByteArray bad = R"({"edge_id":"e2","edge_type":"contains","created_at":"c",)"
                           R"("target":"o2"})";
    stand.cloud->faults().add(Fault::reply(200,
                                           R"({"data":{"work_package":{"id":")" + id.toUtf8()
                                               + R"("},"links":[)" + good + "," + bad + "," + good
                                               + R"(]},"meta":{"request_id":"req_1"}})")
                                  .on("GET", prefix() + "/work-packages/" + id));
    const auto failed = runTask(service->detail(id));
    ASSERT_TRUE(failed);
    ASSERT_FALSE(failed->ok());
    // The reply has status 200, so the error has to come from reading the body and not from the
    // server's answer.
    EXPECT_EQ(failed->error().kind(), APIError::Kind::Decoding);
}

TEST_F(WorkPackagesServiceTest, AFailedAttachIsReportedAndTheCardStaysCreated)
{
    const QString id = room({"Ship"});
    // The fault applies to the attach path alone, so the request before it, which creates the
    // card, goes through.
    stand.cloud->faults().add(Fault::status(403, "forbidden", "No.")
                                  .on("POST", prefix() + "/work-packages/" + id + "/attach"));
    const auto added = runTask(service->addTask(id, "Write docs", "Docs", std::nullopt));
    ASSERT_TRUE(added);
    ASSERT_FALSE(added->ok());
    EXPECT_EQ(added->error().kind(), APIError::Kind::Forbidden);
    // One card is still on the board: the service does not take the card back when the attach
    // fails, so a failed addTask can leave a card that belongs to no room.
    EXPECT_EQ(state().area<LocalCloud::TaskBoard>().tasks(state(), stand.ws).size(), 1);
}

TEST_F(WorkPackagesServiceTest, SetArchivedPostsToArchiveOrRestore)
{
    const QString id = room({"Ship"});
    // The flag selects the route, and both directions take a list of ids. The stored object shows
    // the effect by whether archived_at is there at all, not by its value.
    ASSERT_TRUE(runTask(service->setArchived({id}, true))->ok());
    EXPECT_EQ(lastTarget(), (prefix() + "/objects/archive").toUtf8());
    EXPECT_TRUE(board().object(stand.ws, id)->contains("archived_at"));
    ASSERT_TRUE(runTask(service->setArchived({id}, false))->ok());
    EXPECT_EQ(lastTarget(), (prefix() + "/objects/restore").toUtf8());
    EXPECT_FALSE(board().object(stand.ws, id)->contains("archived_at"));
}

TEST_F(WorkPackagesServiceTest, DeleteObjectSendsDeletedAndTheCardGoes)
{
    const QString id = room({"Ship"});
    ASSERT_TRUE(runTask(service->addTask(id, "Card", "Card", std::nullopt))->ok());
    const QString card = state()
                             .area<LocalCloud::TaskBoard>()
                             .tasks(state(), stand.ws)
                             .first()
                             .value("id")
                             .toString();
    ASSERT_TRUE(runTask(service->deleteObject(card))->ok());
    // Deleting sends an object with "deleted" set to true. The body is checked before the detail
    // is read, as that request would replace it as the last one. The link to the card goes too, so
    // the room's detail is empty.
    EXPECT_EQ(lastBody(), (QJsonObject {{"deleted", true}}));
    EXPECT_TRUE(runTask(service->detail(id))->value().links.isEmpty());
}

TEST_F(WorkPackagesServiceTest, DeleteAndClearCountWhatTheyRemove)
{
    const QString id = room({"Ship"});
    BoardObjects::NewWorkPackage childSpec {"Milestone"};
    childSpec.parentId = id;
    const QString child = room(childSpec);
    ASSERT_TRUE(runTask(service->addTask(id, "A", "A", std::nullopt))->ok());
    ASSERT_TRUE(runTask(service->addTask(child, "B", "B", std::nullopt))->ok());
    // One message in the parent room, so that the room clear has an event to count. The board
    // clear of the child must not count it.
    LocalCloud::EventLog::NewEvent said {"agent.message", "human.message", QJsonObject(), id};
    said.source = "manual";
    state().area<LocalCloud::EventLog>().append(state(), stand.ws, said);

    // The child's board is cleared first, while the child still exists; the room clear further
    // down removes it. The result counts card B and its link, no events, and gives no number of
    // boards.
    const auto board = runTask(service->clear(child, WorkPackageClearScope::Board));
    ASSERT_TRUE(board && board->ok());
    EXPECT_EQ(lastBody(), (QJsonObject {{"kind", "board"}}));
    EXPECT_EQ(board->value(), (WorkPackageClearResultDTO {true, 1, 1, 0, std::nullopt}));

    const auto cleared = runTask(service->clear(id, WorkPackageClearScope::Room));
    ASSERT_TRUE(cleared && cleared->ok());
    // One each for card A, its link, the message and the child board. Card B is not counted again,
    // since the board clear has already taken it.
    EXPECT_EQ(cleared->value(), (WorkPackageClearResultDTO {true, 1, 1, 1, 1}));
    // The local result named board hides the fixture's method of that name, hence the this-> here
    // and below.
    EXPECT_FALSE(this->board().workPackage(stand.ws, child)) << "a room clear takes its boards";
    EXPECT_TRUE(this->board().workPackage(stand.ws, id));

    const auto deleted = runTask(service->deleteRoom(id));
    ASSERT_TRUE(deleted && deleted->ok());
    EXPECT_TRUE(deleted->value().deleted);
    // Zero because the room clear has already taken the child board. The room itself outlived that
    // clear and is removed only by deleteRoom.
    EXPECT_EQ(deleted->value().boards, 0);
    EXPECT_FALSE(this->board().workPackage(stand.ws, id));
}

TEST_F(WorkPackagesServiceTest, ADeleteReplyWithoutEventsFailsToDecode)
{
    const QString id = room({"Ship"});
    // A successful status is not enough: a count missing from the reply is a decoding error and is
    // not taken as zero.
    stand.cloud->faults().add(
        Fault::reply(200, R"({"data": {"deleted": true, "tasks": 0, "edges": 0},
                             "meta": {"request_id": "r"}})")
            .on("DELETE", prefix() + "/work-packages/" + id));
    const auto deleted = runTask(service->deleteRoom(id));
    ASSERT_TRUE(deleted);
    ASSERT_FALSE(deleted->ok());
    EXPECT_EQ(deleted->error().kind(), APIError::Kind::Decoding);
}

TEST_F(WorkPackagesServiceTest, EveryIdIsOnePathSegment)
{
    // The id holds a slash and a space. They must arrive as %2F and %20, or the slash would split
    // the id into two path segments and address something else. No such room exists, so the answer
    // is NotFound.
    const auto detail = runTask(service->detail("a/b c"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(lastTarget(), (prefix() + "/work-packages/a%2Fb%20c").toUtf8());
    EXPECT_EQ(detail->error().kind(), APIError::Kind::NotFound);
}

} // namespace

} // namespace work_packages_service_test
