// The persona library against the stand-in serving it and the recipe store in a folder: what a
// served library replaces, the seen revisions in the user defaults, new and updated personas,
// the fetches that change nothing, and the half-hour throttle.
#include "teams/casting/persona_library_store.h"

#include "fixed_cli_catalog.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "persona_catalog.h"
#include "room_and_team_doubles.h"
#include "task_runner.h"
#include "teams/catalog/cli_catalog.h"
#include "teams/personas/builtin_personas.h"
#include "teams/personas/recipe_json.h"
#include "teams/recipe_store.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace persona_library_store_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;
using Revisions = PersonaLibraryStore::Revisions;

AgentRecipe servedPersona(const QString &id, const QString &name)
{
    AgentRecipe persona = bundledPersonas().first();
    persona.id = id;
    persona.name = name;
    persona.origin = AgentRecipe::Origin::Bundled;
    return persona;
}

QJsonArray encoded(const QList<AgentRecipe> &personas)
{
    QJsonArray array;
    for (const AgentRecipe &persona : personas)
        array.append(encodeAgentRecipe(persona));
    return array;
}

QJsonObject revisionsJson(const Revisions &revisions)
{
    QJsonObject object;
    for (auto it = revisions.cbegin(); it != revisions.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Keeps the order of the personas, so comparing the result checks the order as well as the
// members.
QStringList ids(const QList<AgentRecipe> &personas)
{
    QStringList list;
    for (const AgentRecipe &persona : personas)
        list.append(persona.id);
    return list;
}

class PersonaLibraryStoreTest : public testing::Test
{
protected:
    // The store is built last because it is handed the recipes and the defaults by reference, and
    // both must exist by then. The checks on the server and the folder come first, so that a
    // failed start stops the test here and not on a null pointer.
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        ASSERT_TRUE(dir.isValid());
        recipes = std::make_unique<RecipeStore>(RecipeStore::Around {
            dir.filePath("recipes"), clock, catalog, boards, nullptr, overrides});
        defaults = std::make_unique<UserDefaults>(dir.filePath("defaults.conf"));
        store = makeStore();
    }

    // Each call gives a new store over the same defaults file and recipes, so a second one sees
    // just what the first one saved, as after a restart.
    std::unique_ptr<PersonaLibraryStore> makeStore()
    {
        // The base URL has a path of its own: the library path goes after it.
        return std::make_unique<PersonaLibraryStore>(
            QUrl(cloud->baseUrl().toString() + QStringLiteral("/")), network, clock, *defaults,
            *recipes);
    }
    // Without revisions the key is left out of the library, which is a different case from sending
    // an empty object. Calling it again replaces the library for the next fetch.
    void serve(const QList<AgentRecipe> &personas, std::optional<Revisions> revisions,
               const QString &version = QStringLiteral("7"))
    {
        QJsonObject library {{"version", version}, {"personas", encoded(personas)}};
        if (revisions)
            library.insert("revisions", revisionsJson(*revisions));
        cloud->state().area<LocalCloud::PersonaCatalog>().library = library;
    }
    // Counts requests by path alone, including those answered with a fault, so it shows how often
    // the store tried and not how often it succeeded.
    int libraryRequests() const
    {
        int count = 0;
        for (const LocalCloud::HttpRequest &request : cloud->received())
            count += request.path == QLatin1String("/api/persona-library");
        return count;
    }
    // Starts a refresh and waits for its fetch to end.
    void refreshAndWait()
    {
        // The spy has to exist before the refresh starts, or an early end of the fetch would be
        // missed.
        QSignalSpy finished(store.get(), &PersonaLibraryStore::fetchFinished);
        store->refreshIfStale();
        // A refresh that the throttle holds back would never emit the signal. This check fails at
        // once in that case, where the wait would run for its full 30 seconds, and it is also how
        // tests show that a fetch was allowed to start.
        ASSERT_TRUE(store->isFetching());
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30s));
    }

    // Members are destroyed in reverse order, so the store goes first, before the recipes,
    // defaults, network and clock it was given. A new member that the store uses belongs above it.
    std::unique_ptr<LocalCloudServer> cloud = LocalCloudServer::start();
    QTemporaryDir dir;
    TestSupport::ManualClock clock;
    FixedCLICatalog catalog {CLICatalog::builtIn().kinds};
    FakeRoomBoardIndex boards;
    FakeRoomOverrides overrides;
    QNetworkAccessManager network;
    std::unique_ptr<RecipeStore> recipes;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PersonaLibraryStore> store;
};

TEST_F(PersonaLibraryStoreTest, StartsFromTheBuiltInsWithNothingSeen)
{
    EXPECT_EQ(store->personas(), bundledPersonas());
    EXPECT_EQ(store->version(), "bundled");
    EXPECT_TRUE(store->catalogRevisions().isEmpty());
    // nullopt means that no revisions were ever saved, which is not the same as an empty map. With
    // no catalogue yet either, nothing is shown as new.
    EXPECT_EQ(store->seenRevisions(), std::nullopt);
    EXPECT_TRUE(store->newAndUpdated().added.isEmpty());
}

// The first library with revisions is saved as seen straight away. Otherwise a new user would find
// each persona in it marked as new.
TEST_F(PersonaLibraryStoreTest, TheFirstServedLibraryReplacesTheBuiltInsAndIsSeenWhole)
{
    // The personas are served as b, a, against the order of their ids, so that the checks show the
    // served order is kept.
    const QList<AgentRecipe> served {servedPersona("b", "Bo"), servedPersona("a", "Ada")};
    serve(served, Revisions {{"a", 1}, {"b", 2}});
    QSignalSpy replaced(recipes.get(), &PersonaReading::bundledChanged);

    refreshAndWait();
    EXPECT_EQ(store->personas(), served);
    EXPECT_EQ(store->version(), "7");
    EXPECT_EQ(store->catalogRevisions(), (Revisions {{"a", 1}, {"b", 2}}));
    EXPECT_EQ(store->seenRevisions(), store->catalogRevisions());
    // The saved form is compact JSON in bytes with the ids as keys. Changing it would make
    // revisions that are already saved unreadable, and they would then count as none.
    EXPECT_EQ(defaults->value(PersonaLibraryStore::seenRevisionsKey).toByteArray(),
              R"({"a":1,"b":2})");
    EXPECT_EQ(recipes->bundled(), served);
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_TRUE(store->newAndUpdated().added.isEmpty());
    EXPECT_TRUE(store->newAndUpdated().updated.isEmpty());

    ASSERT_EQ(libraryRequests(), 1);
    const LocalCloud::HttpRequest &request = cloud->received().last();
    // The target is compared whole, so a doubled slash or an added query fails here. The request
    // also has to go out without an authorization header.
    EXPECT_EQ(request.target, "/api/persona-library");
    EXPECT_TRUE(request.header("authorization").isEmpty());
}

TEST_F(PersonaLibraryStoreTest, ARaisedRevisionShowsAsUpdatedUntilMarkedSeenAcrossARestart)
{
    serve({servedPersona("a", "Ada")}, Revisions {{"a", 1}});
    refreshAndWait();
    // One minute past the half hour, so that the second refresh is not held back.
    clock.advance(31min);
    // Against the seen revisions {a: 1}, "a" at 2 is raised and "c" is new. "ghost" has a revision
    // but no persona, so it has nothing to show and is left out of the new ones.
    serve({servedPersona("a", "Ada"), servedPersona("c", "Cy")},
          Revisions {{"a", 2}, {"c", 1}, {"ghost", 1}});
    refreshAndWait();

    const PersonaLibraryStore::NewAndUpdated changed = store->newAndUpdated();
    EXPECT_EQ(ids(changed.added), QStringList({"c"})) << "an id no persona has is left out";
    EXPECT_EQ(ids(changed.updated), QStringList({"a"}));

    store->markAllSeen();
    EXPECT_TRUE(store->newAndUpdated().added.isEmpty());
    EXPECT_TRUE(store->newAndUpdated().updated.isEmpty());
    // Marking takes over the whole catalogue, "ghost" included, and writes it to the defaults,
    // where the new store finds it.
    const std::unique_ptr<PersonaLibraryStore> restarted = makeStore();
    EXPECT_EQ(restarted->seenRevisions(), (Revisions {{"a", 2}, {"c", 1}, {"ghost", 1}}));
}

// Revisions are optional in a library. Without them the personas are still replaced, but nothing
// is saved as seen, not even an empty map.
TEST_F(PersonaLibraryStoreTest, ALibraryWithoutRevisionsStillReplacesThePersonas)
{
    serve({servedPersona("a", "Ada")}, std::nullopt);
    refreshAndWait();
    EXPECT_EQ(ids(store->personas()), QStringList({"a"}));
    EXPECT_TRUE(store->catalogRevisions().isEmpty());
    EXPECT_EQ(store->seenRevisions(), std::nullopt);
    EXPECT_FALSE(defaults->contains(PersonaLibraryStore::seenRevisionsKey));
}

struct UnchangedCase
{
    const char *name;
    // Takes the whole server, since some cases set the library and others add a fault to the
    // reply.
    std::function<void(LocalCloudServer &)> serve;
};

class FetchThatChangesNothing
    : public PersonaLibraryStoreTest
    , public testing::WithParamInterface<UnchangedCase>
{
};

// The clock is not moved between the two refreshes, and the helper insists that a fetch starts. So
// the half-hour wait must begin only after a library was accepted, or one failure would block the
// next try for that long.
TEST_P(FetchThatChangesNothing, KeepsTheLibraryAndTriesAgainAtOnce)
{
    GetParam().serve(*cloud);
    refreshAndWait();
    EXPECT_EQ(store->personas(), bundledPersonas());
    EXPECT_EQ(store->version(), "bundled");
    EXPECT_TRUE(store->catalogRevisions().isEmpty());
    EXPECT_EQ(recipes->bundled(), bundledPersonas());
    EXPECT_FALSE(defaults->contains(PersonaLibraryStore::seenRevisionsKey));

    // The kept state is checked before this second fetch, because the server error case then gets
    // a good library.
    refreshAndWait();
    EXPECT_EQ(libraryRequests(), 2);
}

void setLibrary(LocalCloudServer &cloud, const QJsonObject &library)
{
    cloud.state().area<LocalCloud::PersonaCatalog>().library = library;
}

INSTANTIATE_TEST_SUITE_P(
    Served, FetchThatChangesNothing,
    testing::Values(
        UnchangedCase {"EmptyList",
                       [](LocalCloudServer &c) {
                           // A valid version does not help: an empty list is refused, since taking
                           // it would leave the user with no personas.
                           setLibrary(c, {{"version", "8"}, {"personas", QJsonArray()}});
                       }},
        UnchangedCase {
            "OnePersonaLacksAKey",
            [](LocalCloudServer &c) {
                QJsonObject broken = encodeAgentRecipe(servedPersona("b", "Bo"));
                // One persona that does not decode rejects the whole library, the good one beside
                // it included.
                broken.remove("name");
                setLibrary(c,
                           {{"version", "8"},
                            {"personas",
                             QJsonArray {encodeAgentRecipe(servedPersona("a", "Ada")), broken}}});
            }},
        UnchangedCase {"NoVersion",
                       [](LocalCloudServer &c) {
                           setLibrary(c, {{"personas", encoded({servedPersona("a", "Ada")})}});
                       }},
        UnchangedCase {"RevisionNotAWholeNumber",
                       [](LocalCloudServer &c) {
                           // A revision that cannot be read also rejects the library, so the
                           // personas are not replaced without their revisions. This differs from
                           // leaving the revisions out, which is allowed.
                           setLibrary(c,
                                      {{"version", "8"},
                                       {"personas", encoded({servedPersona("a", "Ada")})},
                                       {"revisions", QJsonObject {{"a", 1.5}}}});
                       }},
        UnchangedCase {
            "ServerError",
            [](LocalCloudServer &c) {
                setLibrary(c,
                           {{"version", "8"}, {"personas", encoded({servedPersona("a", "Ada")})}});
                // The library behind the fault is valid, so only the status can be the reason for
                // refusing it. The fault is used up by the first request.
                c.faults().add(
                    Fault::status(503, "down", "Down.").on("GET", "/api/persona-library").times(1));
            }},
        UnchangedCase {"BodyNotJson",
                       [](LocalCloudServer &c) {
                           // The status is 200, so the refusal has to come from parsing the body.
                           c.faults().add(
                               Fault::reply(200, "not json").on("GET", "/api/persona-library"));
                       }}),
    [](const testing::TestParamInfo<UnchangedCase> &info) { return std::string(info.param.name); });

TEST_F(PersonaLibraryStoreTest, FetchesAtMostEveryHalfHourAndOneAtATime)
{
    serve({servedPersona("a", "Ada")}, Revisions {{"a", 1}});
    store->refreshIfStale();
    // This call comes while the first fetch is still running and must not send a request of its
    // own.
    store->refreshIfStale();
    QSignalSpy finished(store.get(), &PersonaLibraryStore::fetchFinished);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30s));
    EXPECT_EQ(libraryRequests(), 1);

    // Ten minutes after the fetch nothing starts. The next 21 make it 31, past the limit, and a
    // second request goes out.
    clock.advance(10min);
    store->refreshIfStale();
    EXPECT_FALSE(store->isFetching());
    clock.advance(21min);
    refreshAndWait();
    EXPECT_EQ(libraryRequests(), 2);
}

struct DiffCase
{
    const char *name;
    Revisions catalog;
    Revisions seen;
    // The first list holds the new ids and the second the raised ones.
    PersonaLibraryStore::RevisionDiff expected;
};

class RevisionDiff : public testing::TestWithParam<DiffCase>
{
};

TEST_P(RevisionDiff, SortsNewAndRaisedIds)
{
    EXPECT_EQ(PersonaLibraryStore::revisionDiff(GetParam().catalog, GetParam().seen),
              GetParam().expected);
}

// Only a catalogue revision above the seen one counts as raised: with "a" at 2, seen 1 reports it,
// while seen 2 or 3 does not. Ids that were only seen are ignored, which covers a persona that has
// left the library.
INSTANTIATE_TEST_SUITE_P(
    Revisions, RevisionDiff,
    testing::Values(DiffCase {"NewAndRaised", {{"a", 2}, {"b", 1}}, {{"a", 1}}, {{"b"}, {"a"}}},
                    DiffCase {"SeenHigherIsNeither", {{"a", 2}}, {{"a", 3}}, {}},
                    DiffCase {"SeenEqualIsNeither", {{"a", 2}}, {{"a", 2}}, {}},
                    DiffCase {"SeenOnlyIsIgnored", {}, {{"z", 1}}, {}},
                    DiffCase {"Sorted", {{"c", 1}, {"a", 1}, {"b", 1}}, {}, {{"a", "b", "c"}, {}}}),
    [](const testing::TestParamInfo<DiffCase> &info) { return std::string(info.param.name); });

TEST_F(PersonaLibraryStoreTest, SeenBytesThatDoNotDecodeReadAsNone)
{
    // Four ways to be unreadable: bytes that are not JSON, JSON that is not an object, a revision
    // given as a string, and a stored value that is text and not bytes. Each reads as never saved
    // and not as an empty map.
    for (const QVariant &stored : {QVariant(QByteArray("not json")), QVariant(QByteArray("[1]")),
                                   QVariant(QByteArray(R"({"a":"1"})")), QVariant("text")}) {
        defaults->setValue(PersonaLibraryStore::seenRevisionsKey, stored);
        EXPECT_EQ(PersonaLibraryStore::loadSeenRevisions(*defaults), std::nullopt)
            << stored.toString().toStdString();
    }
    // Saving over an unreadable value works, so bad data does not stay in the way.
    PersonaLibraryStore::saveSeenRevisions(*defaults, {{"a", 3}});
    EXPECT_EQ(PersonaLibraryStore::loadSeenRevisions(*defaults), (Revisions {{"a", 3}}));
}

} // namespace

} // namespace persona_library_store_test
