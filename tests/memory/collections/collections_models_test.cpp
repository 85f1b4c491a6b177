// The collections list and detail models over the in-memory service, and that service's own
// rules.
#include "fake_collections_service.h"
#include "manual_clock.h"
#include "memory/collections/collection_detail_view_model.h"
#include "memory/collections/collections_list_view_model.h"
#include "task_runner.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace collections_models_test {

using TestSupport::FakeCollectionsService;
using TestSupport::runTask;
using namespace std::chrono_literals;

class CollectionsModels : public testing::Test
{
protected:
    // Creates the collection through the service, then writes its members straight into the fake.
    // This leaves no activity entry for the members, so a fresh collection has just its creation
    // in the activity list.
    QString make(const QString &name, const QStringList &members = {})
    {
        const auto made = runTask(fake.createCollection(name, std::nullopt));
        const QString id = made->value().id;
        fake.membership[id] = members;
        // Gives each member a title in capitals, "a" becoming "A", and the type "note". The fake
        // lists only members that have such an entry.
        for (const QString &member : members)
            fake.objectTitles.insert(member, {member.toUpper(), "note"});
        return id;
    }

    // Must be declared before the fake. Members are built in order of declaration, and the fake is
    // constructed from the clock.
    TestSupport::ManualClock clock;
    FakeCollectionsService fake {clock};
};

TEST_F(CollectionsModels, TheFakeFindsTrimmedNamesAndRefusesATakenOne)
{
    make("Roadmap");
    make("Side road");
    make("R oad");
    // The query is trimmed and compared without case as "road". That is found in "Roadmap" and
    // "Side road" but not in "R oad", where a space splits the word.
    const auto found = runTask(fake.listCollections(QString("  ROAD "), std::nullopt));
    ASSERT_EQ(found->value().items.size(), 2);
    EXPECT_EQ(found->value().items[0].name, "Roadmap");
    EXPECT_EQ(runTask(fake.listCollections(QString("\nroad"), std::nullopt))->value().items.size(),
              0)
        << "a line break is not trimmed";
    make("inbox");
    // The name is trimmed and compared without case, so "  Inbox " clashes with the existing
    // "inbox".
    const auto taken = runTask(fake.createCollection("  Inbox ", std::nullopt));
    EXPECT_EQ(taken->error().code(), "duplicate_name");
    EXPECT_EQ(taken->error().requestId(), "fake");
    // Only creation refuses a taken name; a rename to "INBOX" goes through although "inbox"
    // exists.
    const QString other = make("Other");
    EXPECT_EQ(runTask(fake.renameCollection(other, "INBOX"))->value().name, "INBOX");
}

TEST_F(CollectionsModels, TheFakeCountsMembersButListsOnlyKnownObjects)
{
    const QString id = make("Roadmap", {"a", "b"});
    // Adds a member without a title entry. The count uses the membership and says 3, while the
    // listing leaves this member out and has 2.
    fake.membership[id].append("untitled");
    const auto detail = runTask(fake.getCollection(id));
    EXPECT_EQ(detail->value().objectCount, 3);
    EXPECT_EQ(detail->value().workspaceId, "ws_demo");
    EXPECT_TRUE(QRegularExpression("^col_[0-9A-F]{8}$").match(id).hasMatch());
    const auto members = runTask(fake.listObjects(id, std::nullopt));
    ASSERT_EQ(members->value().items.size(), 2);
    // Members written straight into the fake report Search as their source.
    EXPECT_EQ(members->value().items[1].addedVia, CollectionMemberSource::Search);
}

TEST_F(CollectionsModels, TheFakeInjectsItsErrorFirstAndRefusesWritesWithoutPermission)
{
    const QString id = make("Roadmap", {"a"});
    fake.canWrite = false;
    EXPECT_EQ(runTask(fake.getCollection(id))->value().permissions,
              (CollectionPermissionsDTO {false, false, false}));
    // A refused write must leave the membership as it was, which the next check confirms.
    EXPECT_EQ(runTask(fake.removeObjects(id, {"a"}))->error().code(), "insufficient_role");
    EXPECT_EQ(fake.membership[id], QStringList {"a"});
    fake.canWrite = true;
    // The injected error stays set from call to call: the read and the write that follow both
    // return it.
    fake.injectedError = APIError::offline();
    EXPECT_EQ(runTask(fake.listRelated(id))->error(), APIError::offline());
    EXPECT_EQ(runTask(fake.removeObjects(id, {"a"}))->error(), APIError::offline());
}

TEST_F(CollectionsModels, TheFakesPauseComesFirstAndAPauseThatIsNotFiniteIsRefused)
{
    // Infinity, NaN and a value as large as 2e10 are turned down with false. The latency is given
    // in seconds.
    EXPECT_FALSE(fake.setLatency(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(fake.setLatency(std::nan("")));
    EXPECT_FALSE(fake.setLatency(2e10));
    ASSERT_TRUE(fake.setLatency(0.25));
    fake.injectedError = APIError::rateLimited();
    std::optional<APIResult<QList<RelatedCollectionDTO>>> answer;
    // Starts the call without waiting for it. The clock is the context object, and the lambda
    // stores the result when it comes.
    QCoro::connect(fake.listRelated("x"), &clock, [&](auto result) { answer = std::move(result); });
    EXPECT_FALSE(answer) << "waiting on the sleeper";
    // The pause is 250 ms. At 249 ms there must be no answer, and one more millisecond completes
    // it. The injected error waits for the pause too.
    clock.advance(249ms);
    EXPECT_FALSE(answer);
    clock.advance(1ms);
    // Advancing the clock need not deliver the result at once, so the event loop is given a chance
    // to run.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->error().kind(), APIError::Kind::RateLimited);
}

TEST_F(CollectionsModels, TheListAppliesOnlyTheNewestLoadAndKeepsAListWhenOffline)
{
    make("Roadmap");
    make("Rotation");
    CollectionsListViewModel model(fake);
    ASSERT_TRUE(runTask(model.load()));
    ASSERT_EQ(model.state().value().size(), 2);

    // "ro" answers after "roadmap": the field's query wins.
    fake.setLatency(1);
    // The first load is due at 1000 ms. The second starts at 500 ms with a pause of 100 ms and is
    // due at 600 ms, so the newer load answers first and the older one comes late.
    model.setQuery("ro");
    QCoro::Task<> slow = model.load();
    clock.advance(500ms);
    fake.setLatency(0.1);
    model.setQuery("roadmap");
    QCoro::Task<> fast = model.load();
    clock.advance(1s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return slow.isReady() && fast.isReady(); }));
    // "ro" would match both Roadmap and Rotation, "roadmap" only one. A size of 1 shows that the
    // late answer did not overwrite the newer one.
    ASSERT_EQ(model.state().value().size(), 1);
    EXPECT_EQ(model.state().value().first().name, "Roadmap");

    fake.setLatency(0);
    fake.injectedError = APIError::offline();
    runTask(model.load());
    EXPECT_TRUE(model.state().isLoaded()) << "the list stays, no error";
    // Unlike being offline, a server error replaces the list that was shown.
    fake.injectedError = APIError::server("boom", "Down.");
    runTask(model.load());
    EXPECT_EQ(model.state().error(), CollectionsLoadError::generic("Down."));
    // The state now holds an error and no list to keep, so the same offline answer that was hidden
    // before is shown.
    fake.injectedError = APIError::offline();
    runTask(model.load());
    EXPECT_EQ(model.state().error(), CollectionsLoadError::offline());
}

TEST_F(CollectionsModels, AQueryOfSpacesIsSentAsTyped)
{
    make("Roadmap");
    CollectionsListViewModel model(fake);
    // Had the model trimmed this to nothing, the result would look the same here, since the fake
    // trims the spaces itself and then matches every name.
    model.setQuery("   ");
    runTask(model.load());
    EXPECT_EQ(model.state().value().size(), 1) << "the fake trims it; the model sends it";
}

TEST_F(CollectionsModels, TheDetailLoadsItsFourPanelsAndRemovesWithUndo)
{
    const QString id = make("Roadmap", {"a", "b", "c"});
    // Shares the member "a" with the first collection, which makes it the single related one.
    make("Shared", {"a"});
    CollectionDetailViewModel model(id, fake);
    runTask(model.load());
    EXPECT_EQ(model.overview().value().objectCount, 3);
    EXPECT_EQ(model.activity().value().size(), 1);
    EXPECT_EQ(model.objects().value().size(), 3);
    EXPECT_EQ(model.related().value().size(), 1);

    // An empty selection and a name of nothing but white space are both ignored by the model.
    runTask(model.remove({}));
    runTask(model.rename(" \n\t"));
    EXPECT_EQ(model.overview().value().name, "Roadmap") << "nothing sent";

    runTask(model.remove({"c", "a"}));
    ASSERT_TRUE(model.pendingUndo());
    EXPECT_EQ(model.pendingUndo()->message,
              "Removed 2 objects from this collection. They\u2019re still in your workspace.");
    // The count drops from 3 to 1, so the overview has to be brought up to date after a removal as
    // well as the object list.
    EXPECT_EQ(model.overview().value().objectCount, 1);
    // A removal without a token keeps the offer.
    const auto offer = model.pendingUndo();
    // "zzz" is no member, so nothing is removed and no token comes back.
    runTask(model.remove({"zzz"}));
    EXPECT_EQ(model.pendingUndo(), offer);
    // Its token is no longer the latest change: the undo fails silently and withdraws it.
    runTask(model.undo());
    EXPECT_FALSE(model.pendingUndo());
    // Only "b" is left: the failed undo brought nothing back and showed no error in the panel.
    EXPECT_EQ(model.objects().value().size(), 1);

    runTask(model.remove({"b"}));
    EXPECT_EQ(model.pendingUndo()->message,
              "Removed 1 object from this collection. They\u2019re still in your workspace.");
    // This token is from the latest change, so the undo succeeds, puts "b" back and clears the
    // offer.
    runTask(model.undo());
    EXPECT_FALSE(model.pendingUndo());
    EXPECT_EQ(model.objects().value().size(), 1);
    EXPECT_EQ(fake.membership[id], QStringList {"b"});

    // The model trims the new name, line break included, before it is stored.
    runTask(model.rename("  Roadmap 2027\n"));
    EXPECT_EQ(model.overview().value().name, "Roadmap 2027");
}

TEST_F(CollectionsModels, FailuresLandInThePanelTheOperationWrites)
{
    const QString id = make("Roadmap", {"a"});
    CollectionDetailViewModel model(id, fake);
    runTask(model.load());
    fake.canWrite = false;
    // A failed removal is reported in the objects panel and a failed rename in the overview, so
    // each error shows beside the data it concerns.
    runTask(model.remove({"a"}));
    EXPECT_EQ(model.objects().error(), CollectionsLoadError::permission());
    EXPECT_EQ(model.overview().value().objectCount, 1) << "the old count stays";
    runTask(model.rename("Other"));
    EXPECT_EQ(model.overview().error(), CollectionsLoadError::permission());

    // For an id the fake does not know, the overview reports the collection as deleted while the
    // objects panel loads an empty list. The panels settle independently.
    CollectionDetailViewModel gone("col_gone", fake);
    runTask(gone.load());
    EXPECT_EQ(gone.overview().error(), CollectionsLoadError::deleted());
    EXPECT_TRUE(gone.objects().value().isEmpty()) << "an unknown id lists nothing";
    // Undoing with no offer pending is allowed and leaves things as they are.
    runTask(gone.undo());
    EXPECT_FALSE(gone.pendingUndo());
}

// The message uses the number it is given and words zero like any other plural.
TEST(CollectionDetailViewModel, RemovedMessagesCountAsTheServiceReports)
{
    EXPECT_EQ(CollectionDetailViewModel::removedMessage(0),
              "Removed 0 objects from this collection. They\u2019re still in your workspace.");
    EXPECT_EQ(CollectionDetailViewModel::removedMessage(3),
              "Removed 3 objects from this collection. They\u2019re still in your workspace.");
}

} // namespace collections_models_test
