// The objects browser's model against the stand-in, as a person's browsing drives it: pages by
// cursor, filters sent and applied, overtaken loads dropped, failures kept apart, the selection
// with its related context, and the manual save.
#include "collections.h"
#include "fault_script.h"
#include "memory_objects.h"
#include "relationships.h"
#include "resend_waits.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "ui/memory/models/object_rows_model.h"
#include "ui/memory/models/objects_view_model.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace objects_view_model_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

// Each test gets a fresh server, client and clock from StandInClient and drives one model through
// them. A test seeds objects straight into the server's state, runs the model's tasks to their end
// with runTask, then compares what the model shows with the requests the server received.
class ObjectsModelTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests and helpers below
    // dereference cloud without checking it again.
    void SetUp() override { ASSERT_TRUE(cloud); }

    // One object a second after the last; its id.
    QString seed(const QString &title, const QString &type = "note",
                 const QJsonObject &metadata = {{"source", "claude"}})
    {
        // The clock moves before the object is written, so no two seeded objects share a time.
        // Rows list newest first, and equal times would fall back to id order.
        clock.advance(1s);
        return cloud->state()
            .area<LocalCloud::MemoryObjects>()
            .create(cloud->state(), ws, type, title, QJsonObject {{"body", title}}, metadata)
            .value("id")
            .toString();
    }

    void relate(const QString &source, const QString &target, const QString &type = "references")
    {
        cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, source, target,
                                                             type);
    }

    // The object-list requests received, their raw query text.
    QStringList listQueries() const
    {
        QStringList queries;
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            // Matching the whole path leaves out the model's other GET requests. The target is
            // kept percent-encoded, so tests can check the encoding itself. Without a '?', indexOf
            // gives -1 and mid(0) returns the whole target.
            if (request.method == "GET" && request.path == "/api/workspaces/" + ws + "/objects")
                queries << QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1));
        }
        return queries;
    }

    int objectPosts() const
    {
        // Tests compare this count before and after a save, or with zero, to show that a refused
        // save never reached the server.
        return cloud->countReceived("POST", "/api/workspaces/" + ws + "/objects");
    }

    // The next object list's connection closes without a reply: offline (the network layer
    // sends a dropped request once more).
    // Loads once with every attempt at the objects page dropped (the network layer sends a
    // dropped request again, once or twice), then lets the page through again.
    void loadWithTheObjectsPageDropped()
    {
        // One request plus at most two resends uses three of the eight drops. The rest would hit
        // the next load, which is why the faults are cleared before returning.
        cloud->faults().add(Fault::drop().on("GET", "/api/workspaces/" + ws + "/objects").times(8));
        ASSERT_TRUE(runTask(model.load()));
        cloud->faults().clear();
    }

    // The last request to the objects path with this method.
    LocalCloud::HttpRequest lastObjectsRequest(const QByteArray &method) const
    {
        // The index is signed, so with nothing received it starts at -1 and the loop doesn't run.
        for (qsizetype i = cloud->received().size() - 1; i >= 0; --i) {
            const LocalCloud::HttpRequest &request = cloud->received().at(i);
            if (request.method == method && request.path == "/api/workspaces/" + ws + "/objects")
                return request;
        }
        // No match is not reported as a failure here: the caller gets a default request, and its
        // own expectation has to catch that.
        return {};
    }

    // Base classes are constructed before members, so client, ws and clock already exist when the
    // model takes them. The page size of 50 is what the row counts and the "limit=50" queries
    // below rest on.
    ObjectsViewModel model {*client, ws, 50, clock};
};

TEST_F(ObjectsModelTest, AHundredAndTwentyObjectsComeInPagesOfFiftyFiftyAndTwenty)
{
    QStringList ids;
    for (int i = 0; i < 120; ++i)
        ids << seed(QStringLiteral("Object %1").arg(i));
    ObjectRowsModel rows(model);
    // Attached while the model is still empty, so the tester watches the row changes of all three
    // pages. In Fatal mode a breach of the item model contract aborts the run.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.state(), FeatureLoadState::loaded(FeatureLoadState::DataSource::live()));
    EXPECT_EQ(model.rows().size(), 50);
    EXPECT_TRUE(model.hasMore());
    ASSERT_TRUE(runTask(model.loadMore()));
    EXPECT_EQ(model.rows().size(), 100);
    EXPECT_TRUE(model.hasMore());
    ASSERT_TRUE(runTask(model.loadMore()));
    EXPECT_EQ(model.rows().size(), 120);
    EXPECT_FALSE(model.hasMore()) << "a short page ends the list";
    // With hasMore false this call sends nothing, so only three queries are listed below. Their
    // cursors are the 50th and 100th objects seeded: the server pages oldest first, while the rows
    // show newest first. The cursor is therefore the last object the server sent, not the last row
    // shown, which after page one is "Object 0".
    ASSERT_TRUE(runTask(model.loadMore()));
    EXPECT_EQ(listQueries(),
              QStringList(
                  {"limit=50", "limit=50&cursor=" + ids.at(49), "limit=50&cursor=" + ids.at(99)}));
    // Newest first; every row reads its type label, source (as the person knows it) and age.
    EXPECT_EQ(model.rows().first().title, "Object 119");
    EXPECT_EQ(model.rows().first().typeLabel, "Note");
    EXPECT_EQ(model.rows().first().source, "Claude");
    EXPECT_EQ(model.rows().first().writer, "claude");
    EXPECT_EQ(model.rows().first().timeLabel, "just now");
    // "Object 0" was written 119 seconds before the clock's present time, and the label counts
    // whole minutes: 1.
    EXPECT_EQ(model.rows().last().timeLabel, "1 minute ago");
    EXPECT_EQ(rows.rowCount(), 120);
    EXPECT_EQ(rows.index(0).data(ObjectRowsModel::SubtitleRole), "Note · from Claude");
}

TEST_F(ObjectsModelTest, AnAuthorWithQueryCharactersArrivesAsOneValue)
{
    seed("Theirs", "note", {{"source", "a&type=x #1"}});
    seed("Other", "note", {{"source", "cursor"}});
    model.setFilters(ObjectFilters {.author = QString("a&type=x #1"), .tags = {"red", "a b"}});
    ASSERT_TRUE(runTask(model.load()));
    ASSERT_EQ(listQueries().size(), 1);
    // Sent raw, the '&' would end the author and start a type filter, and the '#' would cut the
    // query short. Tags repeat their key, one pair for each tag.
    EXPECT_EQ(listQueries().first(), "limit=50&author=a%26type%3Dx%20%231&tag=red&tag=a%20b");
    EXPECT_EQ(lastObjectsRequest("GET").queryValue("author"), "a&type=x #1");
    EXPECT_EQ(model.state(), FeatureLoadState::empty()) << "no object carries both tags";
    // setFilters replaces the whole set, so the two tags are gone and the author's object can be
    // listed.
    model.setFilters(ObjectFilters {.type = QString("note"), .author = QString("a&type=x #1")});
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(listQueries().last(), "limit=50&type=note&author=a%26type%3Dx%20%231");
    ASSERT_EQ(model.rows().size(), 1);
    EXPECT_EQ(model.rows().first().title, "Theirs");
}

TEST_F(ObjectsModelTest, ACollectionFilterListsOnlyThatCollectionsMembers)
{
    const QString kept = seed("Kept");
    seed("Elsewhere");
    auto &collections = cloud->state().area<LocalCloud::Collections>();
    const QString id = collections.create(cloud->state(), ws, "Reading list", std::nullopt).id;
    ASSERT_TRUE(collections.addMember(cloud->state(), ws, id, kept));
    model.setFilters(ObjectFilters {.type = QString("note"), .collectionId = id});
    EXPECT_FALSE(model.filters().isEmpty());
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(listQueries().last(), "limit=50&type=note&collection_id=" + id);
    ASSERT_EQ(model.rows().size(), 1);
    EXPECT_EQ(model.rows().first().title, "Kept");
    // sameServerQuery tells whether two filter sets ask the server for the same list. The type is
    // equal here, so the collection alone makes the difference.
    EXPECT_FALSE(model.filters().sameServerQuery(ObjectFilters {.type = QString("note")}))
        << "another collection asks the server again";
}

TEST_F(ObjectsModelTest, AFilterChangeDuringAHeldPageKeepsOnlyTheNewList)
{
    for (int i = 0; i < 60; ++i)
        seed(QStringLiteral("Note %1").arg(i));
    seed("The plan", "implementation_plan");
    ASSERT_TRUE(runTask(model.load()));
    // 61 objects against a page of 50 leave a later page to hold. The plan was seeded last, so the
    // first page doesn't contain it.
    ASSERT_TRUE(model.hasMore());
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("GET", "/api/workspaces/" + ws + "/objects"));
    QCoro::Task<> held = model.loadMore();
    // The filter may change only once the server has the page request. Otherwise the gate could
    // catch the new filter's load, which has to finish while the gate is still closed.
    ASSERT_TRUE(waitUntil([&] { return listQueries().size() == 2; }));
    EXPECT_TRUE(model.isLoadingMore());
    model.setFilters(ObjectFilters {.type = QString("implementation_plan")});
    ASSERT_TRUE(runTask(model.load()));
    ASSERT_EQ(model.rows().size(), 1);
    // The old filter's page is answered only now, with the new list already in place, so the model
    // has to recognise it as stale on arrival.
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !model.isLoadingMore(); }));
    ASSERT_TRUE(runTask(std::move(held)));
    ASSERT_EQ(model.rows().size(), 1) << "the old filter's page stays out";
    EXPECT_EQ(model.rows().first().title, "The plan");
    EXPECT_FALSE(model.hasMore());
}

TEST_F(ObjectsModelTest, AnOvertakenLoadsResultIsDropped)
{
    seed("First");
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("GET", "/api/workspaces/" + ws + "/objects"));
    QCoro::Task<> first = model.load();
    // Waiting for the first request makes sure the gate holds that one, and the second load passes
    // it.
    ASSERT_TRUE(waitUntil([&] { return listQueries().size() == 1; }));
    seed("Second");
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.rows().size(), 2);
    gate->open();
    ASSERT_TRUE(runTask(std::move(first)));
    EXPECT_EQ(model.rows().size(), 2) << "the older list stays out";
    EXPECT_EQ(model.state(), FeatureLoadState::loaded(FeatureLoadState::DataSource::live()));
}

TEST_F(ObjectsModelTest, AFailedLaterPageKeepsTheListAndItsTextUntilTheScreenClearsIt)
{
    for (int i = 0; i < 51; ++i)
        seed(QStringLiteral("N%1").arg(i));
    ASSERT_TRUE(runTask(model.load()));
    cloud->faults().add(
        Fault::status(503, "busy", "Try later.").on("GET", "/api/workspaces/" + ws + "/objects"));
    // The fault answers one request. The failed page leaves the cursor where it was, so hasMore
    // stays true and the next loadMore asks for the same page again, bringing the 51st row.
    ASSERT_TRUE(runTask(model.loadMore()));
    // The reference is the request id of the last request received, so this has to be read before
    // anything else is sent.
    EXPECT_EQ(model.incrementalError(),
              "Try later. (ref: " + cloud->received().last().requestId + ")");
    EXPECT_EQ(model.rows().size(), 50);
    EXPECT_TRUE(model.hasMore());
    EXPECT_EQ(model.state(), FeatureLoadState::loaded(FeatureLoadState::DataSource::live()));
    ASSERT_TRUE(runTask(model.loadMore()));
    EXPECT_EQ(model.rows().size(), 51);
    EXPECT_TRUE(model.incrementalError()) << "only the screen clears it";
}

TEST_F(ObjectsModelTest, OfflineAfterASuccessKeepsTheRowsWithTheSessionLabel)
{
    seed("Earlier");
    ASSERT_TRUE(runTask(model.load()));
    loadWithTheObjectsPageDropped();
    EXPECT_EQ(model.state(),
              FeatureLoadState::loaded(FeatureLoadState::DataSource::sessionOnly(
                  "Couldn't refresh — showing earlier results from this session")));
    EXPECT_EQ(model.rows().size(), 1);
    EXPECT_FALSE(model.isOnline());
    const int posts = objectPosts();
    // runTask wraps the task's own optional in another, which is empty if the task didn't finish.
    // "hung" then stands in for it, so nullopt here can only mean that the save ended without an
    // id.
    EXPECT_EQ(runTask(model.saveManual("note", "T", "B", "manual")).value_or(QString("hung")),
              std::nullopt);
    EXPECT_EQ(model.saveError(), "Saving needs a connection. You're offline.");
    EXPECT_EQ(objectPosts(), posts) << "refused without a request";
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_TRUE(model.isOnline());
    EXPECT_FALSE(model.saveError()) << "a load clears it";
}

TEST_F(ObjectsModelTest, OfflineWithNothingLoadedAndOtherFailures)
{
    // No load has succeeded yet, so there are no rows to fall back on and the state is
    // offlineNoCache rather than a session-only list.
    loadWithTheObjectsPageDropped();
    EXPECT_EQ(model.state(), FeatureLoadState::offlineNoCache());
    cloud->faults().add(
        Fault::status(403, "forbidden", "No.").on("GET", "/api/workspaces/" + ws + "/objects"));
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.state(), FeatureLoadState::permissionDenied());
    // The 403 was used up by the load before. This one reaches the server, which has no objects,
    // so a failed state gives way to an empty one.
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.state(), FeatureLoadState::empty());
}

TEST_F(ObjectsModelTest, TheSelectionFollowsTheChoiceThroughFiltersWithItsContext)
{
    const QString plan = seed("Plan", "implementation_plan");
    const QString note = seed("Note");
    const QString decision = seed("Decision", "architecture_decision");
    for (int i = 0; i < 12; ++i)
        relate(plan, seed(QStringLiteral("Ref %1").arg(i), "research_note"));
    relate(decision, plan, "supersedes");
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.selectedId(), model.rows().first().id) << "the first row until a choice";
    model.select(plan);
    EXPECT_EQ(model.selectedId(), plan);
    // No task runs between select and this line, so the context comes from what load already
    // fetched. The plan has 12 outgoing references and one incoming "supersedes", 13 in all, while
    // the edges listed stop at 10.
    ASSERT_TRUE(model.selectedContext());
    EXPECT_EQ(model.selectedContext()->connectedCount, 13);
    EXPECT_EQ(model.selectedContext()->edges.size(), 10);
    EXPECT_EQ(model.selectedContext()->edges.first().title, "Ref 0");
    // The new filter narrows the loaded rows at once, without a load. The plan is hidden, so the
    // selection moves to the only row left, but the choice itself is remembered.
    model.setFilters(ObjectFilters {.type = QString("architecture_decision")});
    EXPECT_EQ(model.selectedId(), decision);
    // The decision is the source of the "supersedes" relation, so seen from its side the edge is
    // outgoing.
    EXPECT_EQ(model.selectedContext()->edges.first().direction, RelatedEdge::Direction::Outgoing);
    model.setFilters(ObjectFilters {});
    EXPECT_EQ(model.selectedId(), plan) << "the choice comes back";
    model.select(note);
    EXPECT_EQ(model.selectedContext()->connectedCount, 0);
}

TEST_F(ObjectsModelTest, DatesNarrowTheRowsButUnreadableTimesStay)
{
    seed("Old");
    auto &objects = cloud->state().area<LocalCloud::MemoryObjects>().objects(ws);
    // seed stamps the clock's time, so the stored object is changed afterwards, through a
    // reference to the server's own list.
    objects.last().insert("updated_at", "2025-01-01T00:00:00.000Z");
    seed("Unreadable");
    objects.last().insert("updated_at", "whenever");
    seed("Fresh");
    ASSERT_TRUE(runTask(model.load()));
    // The limit is one day before the clock's time: the 2025 object falls out, while "whenever"
    // can't be compared as a date and is kept.
    model.setFilters(ObjectFilters {.dateAfter = clock.now().addDays(-1)});
    QStringList titles;
    for (const ObjectRowModel &row : model.rows())
        titles << row.title + "/" + row.timeLabel;
    EXPECT_EQ(titles, QStringList({"Unreadable/—", "Fresh/just now"}))
        << "text order puts letters after digits";
    EXPECT_EQ(listQueries().size(), 1) << "a date filter sends nothing";
}

TEST_F(ObjectsModelTest, EqualTimesListByAscendingIdAndUnlabelledTypesReadAsWords)
{
    // Built by hand and passed straight to rows(), so no server order can hide the sorting: b, a,
    // c goes in and a, b, c comes out.
    QList<MemoryObjectDTO> objects;
    for (const char *id : {"obj_b", "obj_a", "obj_c"})
        objects.append(MemoryObjectDTO {.id = id,
                                        .workspaceId = ws,
                                        .type = "team_update",
                                        .title = id,
                                        .createdAt = "t",
                                        .updatedAt = "2026-01-01T00:00:00Z"});
    const QList<ObjectRowModel> rows = ObjectsBrowser::rows(objects, {}, clock.now());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).id, "obj_a");
    EXPECT_EQ(rows.at(2).id, "obj_c");
    EXPECT_EQ(rows.at(0).typeLabel, "Team update");
    EXPECT_EQ(rows.at(0).source, "you") << "nothing stored is the person";
    EXPECT_FALSE(rows.at(0).writer);
}

TEST_F(ObjectsModelTest, AManualSaveValidatesThenCreatesReloadsAndSelects)
{
    seed("Existing");
    ASSERT_TRUE(runTask(model.load()));
    const auto save = [&](QString type, QString title, QString body, QString source) {
        return runTask(model.saveManual(type, title, body, source)).value_or(QString("hung"));
    };
    // Type, title and content are all blank, yet only the title is reported. The checks run in the
    // order title, type, content and stop at the first that fails, with blanks counting as empty.
    EXPECT_EQ(save("", "  ", "", ""), std::nullopt);
    EXPECT_EQ(model.saveError(), "Title is required.");
    EXPECT_EQ(save(" ", "T", "b", "s"), std::nullopt);
    EXPECT_EQ(model.saveError(), "Type is required.");
    EXPECT_EQ(save("note", "T", "\n", "s"), std::nullopt);
    EXPECT_EQ(model.saveError(), "Content is required.");
    EXPECT_EQ(objectPosts(), 0);

    // No source named is the person, stored under the word that stands for them.
    clock.advance(1s);
    const std::optional<QString> id
        = save("research_note", "  Findings ", " What we learnt\n", "  ");
    ASSERT_TRUE(id);
    EXPECT_FALSE(model.saveError());
    EXPECT_FALSE(model.isSaving());
    // Title and content are trimmed before sending, and the blank source becomes "manual".
    EXPECT_EQ(QJsonDocument::fromJson(lastObjectsRequest("POST").body).object(),
              (QJsonObject {{"type", "research_note"},
                            {"title", "Findings"},
                            {"content", QJsonObject {{"body", "What we learnt"}}},
                            {"metadata", QJsonObject {{"source", "manual"}}}}));
    EXPECT_EQ(model.selectedId(), *id);
    // The second row shows that the save also reloaded the list.
    EXPECT_EQ(model.rows().size(), 2);
}

TEST_F(ObjectsModelTest, AFailedSaveKeepsItsTextAndOfflineTurnsSavingOff)
{
    ASSERT_TRUE(runTask(model.load()));
    cloud->faults().add(
        Fault::status(500, "boom", "Disk full.").on("POST", "/api/workspaces/" + ws + "/objects"));
    EXPECT_EQ(runTask(model.saveManual("note", "T", "B", "manual")).value_or(QString("hung")),
              std::nullopt);
    EXPECT_TRUE(model.saveError()->startsWith("Disk full. (ref: "));
    // Every attempt is dropped: the network layer's own resends, and the client's while its
    // window lasts.
    const TestSupport::ResendWaitsPass resends(clock, URLSessionAPIClient::defaultTimeout);
    // The count has to outlast all resends. If the drops ran out, a later attempt would reach the
    // server and the save would succeed.
    cloud->faults().add(Fault::drop().on("POST", "/api/workspaces/" + ws + "/objects").times(1000));
    EXPECT_EQ(runTask(model.saveManual("note", "T", "B", "manual")).value_or(QString("hung")),
              std::nullopt);
    EXPECT_EQ(model.saveError(), "Saving needs a connection. You're offline.");
    EXPECT_FALSE(model.isOnline());
}

TEST(ObjectsBrowserRules, TheQueryKeepsItsOrderAndAFullPageHasACursor)
{
    EXPECT_EQ(
        ObjectsBrowser::pageQuery(
            50, QString("obj_9"),
            ObjectFilters {.type = QString("note"), .author = QString("ann"), .tags = {"x", "y"}}),
        "limit=50&cursor=obj_9&type=note&author=ann&tag=x&tag=y");
    EXPECT_EQ(ObjectsBrowser::pageQuery(50, std::nullopt,
                                        ObjectFilters {.collectionId = QString("col_1"),
                                                       .author = QString("ann"),
                                                       .tags = {"x", "y"}}),
              "limit=50&collection_id=col_1&author=ann&tag=x&tag=y");
    // An author that is set but empty is still sent, unlike one that is not set, which leaves the
    // key out.
    EXPECT_EQ(ObjectsBrowser::pageQuery(50, std::nullopt, ObjectFilters {.author = QString("")}),
              "limit=50&author=");
    const CursorList objects = ObjectsBrowser::objectsList("ws_1", ObjectFilters {});
    // The limit comes from the caller's 20, not from a fixed page size.
    EXPECT_EQ(objects.request(QString("obj_9"), 20).path,
              "/api/workspaces/ws_1/objects?limit=20&cursor=obj_9");
    // The last object the server sent, read or not, when it sent a full page.
    EXPECT_EQ(ListPages::nextOf(objects.next, {}, 50, 50, QString("obj_last"), std::nullopt),
              "obj_last");
    // 49 objects of 50 asked for is a short page, so the list ends even though a last id is known.
    EXPECT_EQ(ListPages::nextOf(objects.next, {}, 49, 50, QString("obj_last"), std::nullopt),
              std::nullopt);
    // Zero of zero counts as full by number alone, but without a last id there is no cursor to go
    // on from.
    EXPECT_EQ(ListPages::nextOf(objects.next, {}, 0, 0, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_TRUE(ObjectFilters {}.isEmpty());
    EXPECT_FALSE(ObjectFilters {.tags = {"x"}}.isEmpty());
}

TEST(ObjectsBrowserRules, ErrorTexts)
{
    EXPECT_EQ(ObjectsBrowser::errorText(APIError::forbidden("forbidden")),
              "You don't have permission to do that.");
    // An unknown request id still prints its reference, as "unknown", instead of dropping the
    // suffix.
    EXPECT_EQ(ObjectsBrowser::errorText(APIError::server("x", "M", APIError::unknownRequestId)),
              "M (ref: unknown)");
    EXPECT_EQ(ObjectsBrowser::errorText(APIError::cancelled()), "Something went wrong.");
    EXPECT_EQ(ObjectsBrowser::errorText(APIError::decoding()),
              "We received an unexpected response.");
}

} // namespace

} // namespace objects_view_model_test
