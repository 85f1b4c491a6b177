// The object naming store: batching on the injected clock, its fetch against the stand-in, and
// the titling every reader of it names through.
#include "discussion/object_naming_store.h"
#include "memory_objects.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace object_naming_store_test {

using LocalCloud::MemoryObjects;
using TestSupport::runTask;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

using Naming = DiscussionObjectLinks::Naming;

class NamingStore
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override { ASSERT_TRUE(cloud); }

    QString object(const QString &type, const QString &title)
    {
        return cloud->state()
            .area<MemoryObjects>()
            .create(cloud->state(), ws, type, title, QJsonValue())
            .value("id")
            .toString();
    }

    int fetches() const
    {
        int count = 0;
        for (const auto &request : cloud->received()) {
            if (request.method == "GET"
                && request.path.startsWith("/api/workspaces/" + ws + "/objects/"))
                ++count;
        }
        return count;
    }
};

TEST_F(NamingStore, TenNewIdsGoOutInBatchesOfFourFourAndTwoEach120MsAfterTheLast)
{
    ObjectNamingStore store(clock);
    QStringList ids;
    for (int i = 0; i < 10; ++i)
        ids.append(object("decision", QStringLiteral("D%1").arg(i)));
    // Queued before any workspace: they wait for the first binding.
    store.prefetch(ids);
    // Asking for the same ids twice must not queue them twice; the count of 10 after the binding
    // depends on it.
    store.prefetch(ids);
    clock.advance(1s);
    EXPECT_EQ(fetches(), 0);
    // Attached before the binding so that the signal the binding itself sends is counted too.
    QSignalSpy published(&store, &ObjectNamingStore::resolvedChanged);
    store.configure(client.get(), ws);
    EXPECT_EQ(store.queuedCount(), 10);
    int previous = 0;
    for (const int expected : {4, 8, 10}) {
        clock.advance(119ms);
        TestSupport::processEventsFor(20ms);
        EXPECT_EQ(fetches(), previous) << "a batch starts 120 ms after the last one ended";
        previous = expected;
        clock.advance(1ms);
        // Waits for the results, not just the requests, because the next pause is measured from
        // the end of this batch; advancing the clock sooner would make the 119 ms check
        // meaningless.
        ASSERT_TRUE(waitUntil([&] { return store.resolved().size() == expected; }));
        EXPECT_EQ(fetches(), expected);
    }
    EXPECT_EQ(published.size(), 1 + 3); // the binding's reset, then one per batch
    EXPECT_EQ(store.naming(ids.at(9)),
              (Naming {QString("D9"), QString("Decision"), false, QString("decision")}));
}

TEST_F(NamingStore, AMissingObjectIsNeverFetchedAgainAndArtifactsOpenInPlace)
{
    ObjectNamingStore store(clock);
    store.configure(client.get(), ws);
    const QString artifact = object("artifact", "Plan.pdf");
    const QString room = object("work_package", "Launch");
    // Three ids fit into one batch of four, so a single advance of 120 ms fetches them all.
    store.prefetch({artifact, room, "obj_missing"});
    clock.advance(120ms);
    // Only the missing id is waited for. The other two are read right after, which relies on a
    // batch publishing its results together.
    ASSERT_TRUE(waitUntil([&] { return store.isUnresolved("obj_missing"); }));
    EXPECT_EQ(store.naming(artifact),
              (Naming {QString("Plan.pdf"), QString("Artifact"), true, QString("artifact")}));
    // The label is not simply the type in capitals: "work_package" reads "Room", while the raw
    // type is kept as the last value. The flag before it is true for the artifact above and false
    // here.
    EXPECT_EQ(store.naming(room),
              (Naming {QString("Launch"), QString("Room"), false, QString("work_package")}));
    // Taken after the one failed fetch, so that both ways of asking again, the queue and a direct
    // resolve, can be shown to send nothing more.
    const int before = fetches();
    store.prefetch({"obj_missing"});
    clock.advance(200ms);
    // The star unwraps what runTask returns; the nullopt inside is the store's own answer, that
    // the object has no naming.
    EXPECT_EQ(*runTask(store.resolve("obj_missing")), std::nullopt);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(fetches(), before);
}

TEST_F(NamingStore, AResetDuringABatchStoresNothingOfTheOldWorkspace)
{
    ObjectNamingStore store(clock);
    int calls = 0;
    // A clock apart from the store's: the store's clock starts the batch, and this one holds back
    // the answers, so the reset can be placed between the two.
    TestSupport::ManualClock gate; // a fetch answers when the gate opens
    // Replaces the request to the cloud, which is why this store fetches without ever being
    // configured. The call is counted before the coroutine suspends, so two calls mean that both
    // fetches are under way.
    store.setFetch([&](QString id) -> QCoro::Task<std::optional<Naming>> {
        ++calls;
        co_await gate.sleep(1h);
        co_return Naming {id, QString("Note"), false};
    });
    store.prefetch({"a", "b"});
    clock.advance(120ms);
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
    // The reset raises the version by exactly one, and the answers that arrive later must not
    // raise it again; a second step would tell readers of a change that never happened.
    const int version = store.namingVersion();
    store.reset();
    EXPECT_EQ(store.namingVersion(), version + 1);
    gate.advance(1h);
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(store.resolved().isEmpty());
    EXPECT_EQ(store.namingVersion(), version + 1);
    // A single resolve begun before a reset returns its naming but stores nothing.
    auto pending = store.resolve("c");
    store.reset();
    // QCoro tasks start when they are called, so the fetch for "c" already sleeps on the gate and
    // this advance lets it finish.
    gate.advance(1h);
    EXPECT_EQ(*runTask(std::move(pending)), (Naming {QString("c"), QString("Note"), false}));
    EXPECT_FALSE(store.naming("c"));
}

TEST_F(NamingStore, UnbindingDropsTheQueueAndStopsFetching)
{
    ObjectNamingStore store(clock);
    store.configure(client.get(), ws);
    store.prefetch({object("task", "T")});
    // The client stays but the workspace is gone, and that alone unbinds the store. The object
    // queued above belonged to the old workspace and must not be fetched, even after a second on
    // the clock.
    store.configure(client.get(), std::nullopt);
    clock.advance(1s);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(store.queuedCount(), 0);
    EXPECT_EQ(fetches(), 0);
    store.prefetch({"x"});
    EXPECT_EQ(store.queuedCount(), 1); // waits for the next binding
}

} // namespace

// Whatever reads the store, a title reads as the installed titling says, over names the titling
// reads from the store itself; what a title names is fetched with it, and a fact said to be
// about itself reads its own name as stored instead of looping.
TEST_F(NamingStore, EveryReaderNamesThroughTheInstalledTitling)
{
    ObjectNamingStore store(clock);
    store.configure(client.get(), ws);
    const QString room = object("work_package", "Launch");
    const QString fact = object("fact", "about:" + room);
    const QString loop = object("fact", "placeholder");
    cloud->state().area<MemoryObjects>().find(ws, loop)->insert("title", "about:" + loop);
    // This callback asks the store for another name while the store is titling, so the store has
    // to cope with being re-entered. section(u':', 1) takes all that follows the first colon:
    // "about:obj_1" gives "obj_1".
    store.titling().title = [&store](const QString &type, const QString &stored) -> QString {
        if (type != QLatin1String("fact"))
            return stored.toUpper();
        const std::optional<Naming> about = store.naming(stored.section(u':', 1));
        return QStringLiteral("About ") + (about && about->title ? *about->title : "?");
    };
    // Tells the store which ids a stored title refers to, so they can be fetched without being
    // asked for. Types other than "fact" refer to none.
    store.titling().namedBy = [](const QString &type, const QString &stored) {
        return type == QLatin1String("fact") ? QStringList {stored.section(u':', 1)}
                                             : QStringList();
    };
    store.prefetch({fact, loop});
    clock.advance(120ms);
    ASSERT_TRUE(waitUntil([&] { return store.naming(fact) && store.naming(loop); }));
    // The room was never prefetched. Its id becomes known only when the fact's stored title
    // arrives, so it travels in a later batch and needs a second pause.
    clock.advance(120ms);
    ASSERT_TRUE(waitUntil([&] { return store.naming(room).has_value(); }))
        << "the room the fact is about is fetched with it";

    // One row for each way of reading a name. Each must give the same titles, so a reader that
    // returned the stored title would fail under its own trace label.
    const struct
    {
        const char *reader;
        std::function<std::optional<QString>(const QString &id)> title;
    } readers[] = {
        {"naming", [&](const QString &id) { return store.naming(id)->title; }},
        {"resolved", [&](const QString &id) { return store.resolved().value(id).title; }},
        {"resolve", [&](const QString &id) { return (*runTask(store.resolve(id)))->title; }},
    };
    for (const auto &row : readers) {
        SCOPED_TRACE(row.reader);
        EXPECT_EQ(row.title(room), QString("LAUNCH"));
        // The inner read gives the stored "Launch", not "LAUNCH": titling is applied once, to the
        // outermost name only.
        EXPECT_EQ(row.title(fact), QString("About Launch"))
            << "a name read while titling reads as stored";
        // The stored title is "about:" plus the fact's own id. Titling it reads that same name as
        // stored and puts "About " before it, giving "About about:<id>" after one step.
        EXPECT_EQ(row.title(loop), QString("About about:") + loop);
    }
    // titled works from a type and a stored title alone; "Docs" below belongs to no object the
    // store has ever seen.
    EXPECT_EQ(store.titled("fact", "about:" + room), QString("About Launch"));
    EXPECT_EQ(store.titled("work_package", "Docs"), QString("DOCS"));
}

} // namespace object_naming_store_test
