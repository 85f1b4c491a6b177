// The files-by-room rules as tables (grouping, orders, filter, room scope, first expansion, the
// 400-file cap) and the store against the stand-in: paging by object-id cursor, a failing page,
// failed relationships, and the last of two reloads winning.
#include "artifacts.h"
#include "fault_script.h"
#include "memory/artifacts/artifact_nav.h"
#include "memory/artifacts/artifact_nav_store.h"
#include "memory_objects.h"
#include "relationships.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace artifact_nav_test {

using namespace ArtifactNav;
using LocalCloud::Fault;
using LocalCloud::HttpRequest;
using TestSupport::runTask;
using TestSupport::waitUntil;

// Gives the title the same text as the id, and an empty filename becomes the id plus ".md", so
// artifact("a", ...) carries "a.md". Cases about order or rooms can then leave the filename out,
// while the filter cases pass one because the query is matched against it.
MemoryObjectDTO artifact(const QString &id, const QString &createdAt, const QString &filename = {},
                         const std::optional<QString> &source = {})
{
    MemoryObjectDTO object;
    object.id = id;
    object.type = QStringLiteral("artifact");
    object.title = id;
    object.createdAt = createdAt;
    object.content = JSONValue::object(
        {{QStringLiteral("filename"),
          JSONValue::string(filename.isEmpty() ? id + ".md" : filename)},
         {QStringLiteral("mime"), JSONValue::string(QStringLiteral("text/markdown"))},
         {QStringLiteral("size_bytes"), JSONValue::number(10)}});
    // Metadata is set only when a source is passed, so the other cases run with an artifact that
    // has no source at all, not one with an empty source.
    if (source)
        object.metadata
            = JSONValue::object({{QStringLiteral("source"), JSONValue::string(*source)}});
    return object;
}

// The room is the relationship's source and the file its target. Swapping the two would leave the
// files unfiled, since rooms are looked up by target. Leaving the title out exercises the fallback
// where a room is named by its id, and another type makes a relationship that grouping has to pass
// over.
RelationshipDTO produced(const QString &room, const QString &file,
                         const std::optional<QString> &title = std::nullopt,
                         const QString &type = QStringLiteral("produced"))
{
    RelationshipDTO relationship;
    relationship.sourceObjectId = room;
    relationship.targetObjectId = file;
    relationship.type = type;
    relationship.sourceTitle = title;
    return relationship;
}

// Each group as "name: file, file".
QStringList shape(const QList<Group> &groups)
{
    // Groups and files are written in the order received, with no sorting here, so one comparison
    // checks membership, room names and both orders. Files appear by object id, not filename; that
    // is why the filter cases expect "a" although the query matched "report.md".
    QStringList lines;
    for (const Group &group : groups) {
        QStringList files;
        for (const File &file : group.files)
            files << file.ref.objectId;
        lines << group.roomName + ": " + files.join(", ");
    }
    return lines;
}

// One row of the grouping table: the first three values after the name go straight into
// buildGroups, and the last is the text that shape must give. An empty expected list means no
// group at all, not even an unfiled one.
struct GroupingCase
{
    // Becomes part of the test's name through the generator at the end of the table, so it has to
    // be unique within the suite and made of letters and digits only, as GoogleTest requires.
    const char *name;
    QList<MemoryObjectDTO> objects;
    QList<RelationshipDTO> relationships;
    std::optional<QString> selected;
    QStringList expected;
};

class Grouping : public testing::TestWithParam<GroupingCase>
{
};

TEST_P(Grouping, BuildsRoomsThenUnfiled)
{
    const GroupingCase &row = GetParam();
    // Relationships are passed without an attachment index, so in these rows a produced
    // relationship is the one way for a file to get a room.
    const QList<Group> groups = buildGroups(row.objects, row.relationships, row.selected);
    EXPECT_EQ(shape(groups), row.expected);
    // Checked for every row: a group with a room answers with the room's id, and one without
    // answers with the fixed "__unfiled__", the value the expansion tests expect too.
    for (const Group &group : groups)
        EXPECT_EQ(group.id(), group.roomID.value_or(QStringLiteral("__unfiled__")));
}

// Differs from an artifact in its type alone, so a row where it vanishes shows that the type is
// what keeps it out, not missing content.
MemoryObjectDTO note(const QString &id)
{
    MemoryObjectDTO object = artifact(id, "2026-01-01");
    object.type = QStringLiteral("note");
    return object;
}

// Rooms are ordered by their newest file, ties by name ignoring case, and Unfiled comes last
// whatever its dates. With "old" of 01-01 selected, its room moves ahead of the one holding "new"
// of 01-09; "loose" of 01-10 is newest of all yet stays at the end. In the row with three
// relationships to "a", the first is a "references" and is skipped, so r2, the first "produced"
// one, wins and the later r1 changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Grouping,
    testing::Values(GroupingCase {"NoArtifacts", {note("n1")}, {}, std::nullopt, {}},
                    GroupingCase {"FailedRelationshipsLeaveEveryFileUnfiledNewestFirst",
                                  {artifact("a", "2026-01-01"), artifact("b", "2026-01-03"),
                                   artifact("c", "2026-01-02")},
                                  {},
                                  std::nullopt,
                                  {"Unfiled: b, c, a"}},
                    GroupingCase {"TheFirstProducedRelationshipDecides",
                                  {artifact("a", "2026-01-01")},
                                  {produced("r1", "a", "Docs", "references"),
                                   produced("r2", "a", "Beta"), produced("r1", "a", "Docs")},
                                  std::nullopt,
                                  {"Beta: a"}},
                    GroupingCase {"ARoomWithoutTitleIsNamedByItsId",
                                  {artifact("a", "2026-01-01")},
                                  {produced("room_9", "a")},
                                  std::nullopt,
                                  {"room_9: a"}},
                    GroupingCase {
                        "EqualStampsKeepTheServersOrder",
                        {artifact("a", "2026-01-01"), artifact("b", "2026-01-01"),
                         artifact("c", "2026-01-02")},
                        {produced("r", "a", "R"), produced("r", "b", "R"), produced("r", "c", "R")},
                        std::nullopt,
                        {"R: c, a, b"}},
                    GroupingCase {"TheSelectedFilesRoomComesFirstUnfiledStaysLast",
                                  {artifact("old", "2026-01-01"), artifact("new", "2026-01-09"),
                                   artifact("loose", "2026-01-10")},
                                  {produced("r1", "old", "Old"), produced("r2", "new", "New")},
                                  QStringLiteral("old"),
                                  {"Old: old", "New: new", "Unfiled: loose"}},
                    GroupingCase {"AnUnfiledSelectionPinsNoRoom",
                                  {artifact("old", "2026-01-01"), artifact("new", "2026-01-09"),
                                   artifact("loose", "2026-01-10")},
                                  {produced("r1", "old", "Old"), produced("r2", "new", "New")},
                                  QStringLiteral("loose"),
                                  {"New: new", "Old: old", "Unfiled: loose"}},
                    GroupingCase {"EqualNewestStampsOrderByNameIgnoringCase",
                                  {artifact("a", "2026-01-01"), artifact("b", "2026-01-01"),
                                   artifact("c", "2026-01-01")},
                                  {produced("r1", "a", "beta"), produced("r2", "b", "Alpha"),
                                   produced("r3", "c", "Gamma")},
                                  std::nullopt,
                                  {"Alpha: b", "beta: a", "Gamma: c"}},
                    GroupingCase {"TheLastFileInObjectOrderNamesTheRoom",
                                  {artifact("a", "2026-01-01"), artifact("b", "2026-01-02")},
                                  {produced("r", "a", "First"), produced("r", "b", "Second")},
                                  std::nullopt,
                                  {"Second: b, a"}},
                    GroupingCase {"ARelationshipToNoLoadedArtifactDoesNothing",
                                  {artifact("a", "2026-01-01"), note("n")},
                                  {produced("r", "n", "Notes"), produced("r", "gone", "Notes")},
                                  std::nullopt,
                                  {"Unfiled: a"}}),
    [](const testing::TestParamInfo<GroupingCase> &info) { return std::string(info.param.name); });

// A file a person sent in a room belongs to that room, named as the message names it, unless a
// room says it produced the file; the Journal places it by the same rule.
TEST(ArtifactNavFiles, AFileAMessageAttachedInARoomIsFiledUnderIt)
{
    TallowinKit::CoordinationEvent sent;
    sent.id = QStringLiteral("e1");
    sent.type = QStringLiteral("human.message");
    sent.source = QStringLiteral("manual");
    sent.subject_object_id = QStringLiteral("room_7");
    // Two files are attached by one message, and the discussion name in the payload is what the
    // room will be called.
    sent.payload = TallowinKit::JSONValue::decode(
        R"({"attachments":[{"object_id":"a"},{"object_id":"b"}],"discussion_name":"Pricing"})");
    // A copy that differs only in its room, so "a" and "b" are now claimed by room_7 and room_8
    // alike. The order of the list given to attachedIndex decides, and room_7 comes first.
    TallowinKit::CoordinationEvent later = sent;
    later.subject_object_id = QStringLiteral("room_8");
    const QHash<QString, ProducedRule::Room> attached = ProducedRule::attachedIndex({sent, later});
    EXPECT_EQ(attached.value("a"), (ProducedRule::Room {"room_7", "Pricing"}))
        << "the first message that attached it";
    // Each file takes a different path: "b" is attached in room_7 but also produced by room_1, and
    // the produced relationship wins; "a" has only the attachment; "c" has neither. Docs precedes
    // Pricing because "b" is a day newer than "a", while "c", the newest, still ends up last under
    // Unfiled.
    const QList<Group> groups = buildGroups(
        {artifact("a", "2026-01-01"), artifact("b", "2026-01-02"), artifact("c", "2026-01-03")},
        {produced("room_1", "b", "Docs")}, std::nullopt, attached);
    EXPECT_EQ(shape(groups), (QStringList {"Docs: b", "Pricing: a", "Unfiled: c"}));
}

TEST(ArtifactNavFiles, AFileCarriesItsFactsStampAndSource)
{
    const QList<Group> groups = buildGroups(
        {artifact("a", "2026-01-01", "plan.md", QStringLiteral("claude-mcp"))}, {}, std::nullopt);
    // Has to be an ASSERT: first() on an empty list is undefined, so the test must stop here if
    // grouping returned nothing.
    ASSERT_EQ(groups.size(), 1);
    const File &file = groups.first().files.first();
    EXPECT_EQ(file.ref.filename, "plan.md");
    EXPECT_EQ(file.createdAt, "2026-01-01");
    EXPECT_EQ(file.authorSource, QStringLiteral("claude-mcp"));
}

struct FilterCase
{
    const char *name;
    QString query;
    QStringList expected;
};

class Filtering : public testing::TestWithParam<FilterCase>
{
protected:
    // Built afresh for each case, as GoogleTest makes a new fixture object per test. Inside this
    // fixture the name hides the free function groups, which the scope test below calls.
    QList<Group> groups = buildGroups(
        {artifact("a", "2026-01-03", "report.md"), artifact("b", "2026-01-02", "chart.png"),
         artifact("c", "2026-01-01", "notes.txt")},
        {produced("r1", "a", "Docs"), produced("r1", "b", "Docs"), produced("r2", "c", "Release")},
        std::nullopt);
};

TEST_P(Filtering, KeepsMatchingNamesAndDropsEmptyGroups)
{
    EXPECT_EQ(shape(filtered(groups, GetParam().query)), GetParam().expected);
}

// The query is trimmed and compared without regard to case: " REPORT " finds "report.md" and
// leaves "b" out of Docs, while "  \n " trims to nothing and keeps everything. "Release" is a
// room's name but in no filename, so the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, Filtering,
    testing::Values(FilterCase {"Empty", "", {"Docs: a, b", "Release: c"}},
                    FilterCase {"SpacesOnly", "  \n ", {"Docs: a, b", "Release: c"}},
                    FilterCase {"CapitalsMatchLowerCase", " REPORT ", {"Docs: a"}},
                    FilterCase {"DropsGroupsWithoutAMatch", "notes", {"Release: c"}},
                    FilterCase {"ARoomNameIsNotSearched", "Release", {}}),
    [](const testing::TestParamInfo<FilterCase> &info) { return std::string(info.param.name); });

TEST(ArtifactNavScope, NoRoomKeepsEveryGroupAndARoomNeverTheUnfiledOne)
{
    const QList<Group> all = buildGroups({artifact("a", "2", "a.md"), artifact("b", "1", "b.md")},
                                         {produced("r1", "a", "Docs")}, std::nullopt);
    EXPECT_EQ(shape(groups(all, std::nullopt)), QStringList({"Docs: a", "Unfiled: b"}));
    EXPECT_EQ(shape(groups(all, QStringLiteral("r1"))), QStringList({"Docs: a"}));
    // The unfiled group's own id is not accepted as a room. Asking for it gives nothing, just like
    // an unknown room, although a group with that id is in the list.
    EXPECT_TRUE(groups(all, QStringLiteral("__unfiled__")).isEmpty());
    EXPECT_TRUE(groups(all, QStringLiteral("elsewhere")).isEmpty());
}

TEST(ArtifactNavExpansion, OpensTheSelectedFilesGroupElseTheFirst)
{
    const QList<Group> all = buildGroups({artifact("a", "2"), artifact("b", "1")},
                                         {produced("r1", "a", "Docs")}, std::nullopt);
    // The result holds group ids, not file ids: "b" is unfiled, so its group opens even though
    // Docs comes first. A selection that no group contains falls back to the first group, and an
    // empty list opens nothing.
    EXPECT_EQ(initialExpansion(all, QStringLiteral("b")), QSet<QString>({"__unfiled__"}));
    EXPECT_EQ(initialExpansion(all, QStringLiteral("missing")), QSet<QString>({"r1"}));
    EXPECT_EQ(initialExpansion(all, std::nullopt), QSet<QString>({"r1"}));
    EXPECT_TRUE(initialExpansion({}, QStringLiteral("a")).isEmpty());
}

// The expected pair is the number of groups shown, then the number of files in the groups left
// out.
struct CapCase
{
    const char *name;
    QList<int> sizes;
    CappedGroups expected;
};

class Capping : public testing::TestWithParam<CapCase>
{
};

TEST_P(Capping, ShowsWholeGroupsUntil400)
{
    QList<Group> list;
    // Only the sizes matter, so the files are blank copies. The list's length before each append
    // serves as the room id, giving "0", "1" and so on, which keeps the groups distinct.
    for (const int size : GetParam().sizes)
        list.append(
            Group {QString::number(list.size()), QStringLiteral("R"), QList<File>(size, File {})});
    EXPECT_EQ(capped(list), GetParam().expected);
}

// A group is never cut: it is added whole while the files shown so far number under 400. For 300,
// 150, 50 the second group still enters at 300 and brings the total to 450, so two groups show and
// 50 files are left out. Twelve groups of 50 reach 400 after eight, leaving four, or 200 files. A
// single group of 1000 shows in full.
INSTANTIATE_TEST_SUITE_P(
    Cases, Capping,
    testing::Values(
        CapCase {"ThreeHundredOneFiftyFifty", {300, 150, 50}, {2, 50}},
        CapCase {"OneGroupOfAThousand", {1000}, {1, 0}},
        CapCase {"FourHundredThenOne", {400, 1}, {1, 1}},
        CapCase {"TwelveRoomsOfFifty", {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}, {8, 200}},
        CapCase {"None", {}, {0, 0}}),
    [](const testing::TestParamInfo<CapCase> &info) { return std::string(info.param.name); });

TEST(ArtifactNavQuery, PagesByEncodedObjectIdCursor)
{
    EXPECT_EQ(ArtifactNavStore::objectsQuery(std::nullopt), "type=artifact&limit=250");
    // The id contains a space and an ampersand; unescaped, the ampersand would end the cursor and
    // start another query parameter.
    EXPECT_EQ(ArtifactNavStore::objectsQuery(QStringLiteral("obj 1&x")),
              "type=artifact&limit=250&cursor=obj%201%26x");
    // The same query built through the list description, where the caller's page size of 125 takes
    // the place of the usual 250.
    const CursorList artifacts = ArtifactNavStore::artifactsList("ws_1");
    EXPECT_EQ(artifacts.request(QStringLiteral("obj 1&x"), 125).path,
              "/api/workspaces/ws_1/objects?type=artifact&limit=125&cursor=obj%201%26x");
    // A page shorter than its limit is the last one, so 249 of 250 gives no cursor. A full page
    // may have more behind it, and the id of its last object becomes the next cursor.
    EXPECT_EQ(ListPages::nextOf(artifacts.next, {}, 249, 250, QStringLiteral("last"), {}),
              std::nullopt);
    EXPECT_EQ(ListPages::nextOf(artifacts.next, {}, 250, 250, QStringLiteral("last"), {}),
              QStringLiteral("last"));
}

TEST(ArtifactNavQuery, AppendsEachUnseenIdOnceAtItsFirstPlace)
{
    // The new page repeats "a", which is already loaded, and holds "b" twice. Both kinds of repeat
    // are dropped, and the surviving ids keep the order in which they were first met.
    const QList<MemoryObjectDTO> merged = ArtifactNavStore::appendingUnseen(
        {artifact("a", "1")},
        {artifact("b", "1"), artifact("a", "2"), artifact("b", "3"), artifact("c", "1")});
    QStringList ids;
    for (const MemoryObjectDTO &object : merged)
        ids << object.id;
    EXPECT_EQ(ids, QStringList({"a", "b", "c"}));
}

class ArtifactNavStoreTest
    : public testing::Test
    , public TestSupport::StandInClient
{
public:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests and helpers can
    // use cloud without checking it again.
    void SetUp() override { ASSERT_TRUE(cloud); }

    // `count` files of the room (none: unfiled), named "<prefix>-<i>.md".
    QStringList seed(int count, const std::optional<QString> &room = std::nullopt,
                     const QString &prefix = QStringLiteral("file"))
    {
        // Ids are returned in creation order; the paging test relies on that when it takes the
        // last one as the expected cursor.
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            const QString name = prefix + QStringLiteral("-%1.md").arg(i);
            const QJsonObject object = room
                ? LocalCloud::addProducedArtifact(cloud->state(), ws, *room, name, "text/markdown",
                                                  "# hi")
                : LocalCloud::addArtifact(cloud->state(), ws, name, "text/markdown", "# hi");
            ids << object.value("id").toString();
        }
        return ids;
    }
    QString room(const QString &title)
    {
        // The room is an object of another type in the same workspace, so it does not show up
        // among the artifacts the store asks for. The returned id is what seed needs to tie files
        // to it.
        return cloud->state()
            .area<LocalCloud::MemoryObjects>()
            .create(cloud->state(), ws, "work_package", title, QJsonObject {})
            .value("id")
            .toString();
    }
    int pagesAsked() const
    {
        return cloud->countReceived("GET", "/api/workspaces/" + ws + "/objects");
    }
    int fileCount(const ArtifactNavStore &store) const
    {
        int count = 0;
        for (const Group &group : store.groups())
            count += int(group.files.size());
        return count;
    }
    QString pagePath() const { return "/api/workspaces/" + ws + "/objects"; }
};

TEST_F(ArtifactNavStoreTest, AnEmptyWorkspaceLoadsNothingWithoutError)
{
    ArtifactNavStore store(*client, ws);
    runTask(store.reload());
    EXPECT_TRUE(store.groups().isEmpty());
    EXPECT_FALSE(store.error());
    EXPECT_FALSE(store.isLoading());
}

TEST_F(ArtifactNavStoreTest, SixHundredFilesComeInThreePagesGroupedByRoom)
{
    const QString docs = room("Docs");
    // 300 in Docs, 299 loose and one in the ghost room make 600, which arrive as pages of 250, 250
    // and 100. The short third page ends the load, hence three requests and no fourth.
    seed(300, docs, "doc");
    const QStringList loose = seed(299);
    // A room that is no object: listed by its id.
    LocalCloud::addProducedArtifact(cloud->state(), ws, "room_ghost", "ghost.md", "text/markdown",
                                    "x");
    ArtifactNavStore store(*client, ws);
    // The selected file is unfiled, so no room is moved to the front and Unfiled still comes last.
    runTask(store.reload(loose.first()));
    EXPECT_EQ(pagesAsked(), 3);
    EXPECT_EQ(fileCount(store), 600);
    ASSERT_EQ(store.groups().size(), 3);
    EXPECT_EQ(store.groups().first().roomName, "Docs");
    EXPECT_EQ(store.groups().at(1).roomName, "room_ghost");
    EXPECT_EQ(store.groups().last().roomName, "Unfiled");
    EXPECT_EQ(store.groups().last().files.size(), 299);
}

TEST_F(ArtifactNavStoreTest, AFullFirstPageAsksForTheNextAfterItsLastId)
{
    // Exactly one full page. The store cannot tell that nothing follows, so it has to ask a second
    // time and gets an empty page.
    const QStringList ids = seed(250);
    ArtifactNavStore store(*client, ws);
    runTask(store.reload());
    EXPECT_EQ(pagesAsked(), 2);
    QStringList cursors;
    // Other requests of the load are passed over by path. The first page has no cursor, which is
    // recorded as "none" so that its absence is compared too.
    for (const HttpRequest &request : cloud->received())
        if (request.path == pagePath())
            cursors << request.queryValue("cursor").value_or("none");
    EXPECT_EQ(cursors, QStringList({"none", ids.last()}));
    EXPECT_EQ(fileCount(store), 250);
}

TEST_F(ArtifactNavStoreTest, AFailingThirdPageKeepsTwoPagesWithoutError)
{
    seed(600);
    // Only the third request for this path fails, so the first two pages give 500 files. A later
    // page's failure ends the load quietly, with what has already arrived on show.
    cloud->faults().add(Fault::status(500, "boom", "down").on("GET", pagePath()).nth(3));
    ArtifactNavStore store(*client, ws);
    runTask(store.reload());
    EXPECT_EQ(fileCount(store), 500);
    EXPECT_FALSE(store.error());
}

TEST_F(ArtifactNavStoreTest, AFailingFirstPageKeepsTheFilesShownAndSaysSo)
{
    seed(3);
    ArtifactNavStore store(*client, ws);
    runTask(store.reload());
    // Added after the first load, which therefore succeeds and leaves three files to keep. With no
    // page number given, the fault hits the first page of the second load; that sets the error,
    // but the groups stay and loading ends.
    cloud->faults().add(Fault::status(500, "boom", "down").on("GET", pagePath()));
    runTask(store.reload());
    EXPECT_EQ(fileCount(store), 3);
    EXPECT_EQ(store.error(), QStringLiteral("Your files couldn't be loaded."));
    EXPECT_FALSE(store.isLoading());
}

TEST_F(ArtifactNavStoreTest, FailedRelationshipsListEveryFileUnfiled)
{
    // Both files do belong to Docs, so finding them under Unfiled shows that the relationships
    // were lost, and that this counts as a poorer list, not as an error.
    seed(2, room("Docs"));
    cloud->faults().add(
        Fault::status(500, "boom", "down").on("GET", "/api/workspaces/" + ws + "/relationships"));
    ArtifactNavStore store(*client, ws);
    runTask(store.reload());
    ASSERT_EQ(store.groups().size(), 1);
    EXPECT_EQ(store.groups().first().id(), "__unfiled__");
    EXPECT_FALSE(store.error());
}

TEST_F(ArtifactNavStoreTest, OfTwoReloadsOnlyTheSecondApplies)
{
    const QString docs = room("Docs");
    seed(1, docs);
    // Shared between the fault, which holds the reply, and the test, which decides when to let it
    // go.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("GET", pagePath()));
    ArtifactNavStore store(*client, ws);
    QCoro::Task<> first = store.reload();
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("GET", pagePath()) == 1; }));
    EXPECT_TRUE(store.isLoading());
    // Between the two, a second room's file arrives: only the second load sees it.
    seed(1, room("Later"), "later");
    QCoro::Task<> second = store.reload();
    // Two groups appear while the first reply is still held, so they can only come from the second
    // load.
    ASSERT_TRUE(waitUntil([&] { return store.groups().size() == 2; }));
    gate->open();
    // Runs the overtaken load to its end before checking. Had it applied its older result, the
    // list would be back to the Docs group alone; it must also not leave the store marked as
    // loading.
    runTask(std::move(first));
    EXPECT_EQ(store.groups().size(), 2);
    EXPECT_FALSE(store.isLoading());
}

} // namespace artifact_nav_test
