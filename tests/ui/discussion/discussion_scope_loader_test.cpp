// Loading a conversation screen's scope: the feed's key, a load at start and for each new scope
// or epoch with only the newest one's end announced, the failed state's reload, and the model
// following the feed's tail.
#include "deferred_completions.h"
#include "screen_parts_fixture.h"

#include "ui/discussion/models/discussion_scope_loader.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_scope_loader_test {

using screen_parts::ScreenParts;
using TallowinKit::EventListResult;
using ScopeLoader = ScreenParts;

// Every page of events waits until the test gives it, by the number of the fetch ("1", "2", …).
class ScriptedPages final : public DiscussionServiceDouble
{
public:
    QCoro::Task<APIResult<EventListResult>> fetchEvents(QString, DiscussionMode,
                                                        EventPagePosition) override
    {
        const QString call = QString::number(++fetches);
        std::optional<APIResult<EventListResult>> page = co_await pages.wait(call);
        // No page when the fetch was still waiting as the pages went.
        if (!page)
            co_return APIResult<EventListResult>(APIError::cancelled());
        co_return std::move(*page);
    }

    int fetches = 0;
    TestSupport::DeferredCompletions<std::optional<APIResult<EventListResult>>> pages;
};

// A page of one message that says older ones exist.
EventListResult pageWithOlder()
{
    TallowinKit::CoordinationEvent message;
    message.id = QStringLiteral("evt_5");
    message.seq = 5;
    message.type = QStringLiteral("agent.message");
    message.source = QStringLiteral("alpha");
    EventListResult page;
    page.events = {message};
    page.next_cursor = 5;
    page.has_older = true;
    return page;
}

// The loader's signals, in order.
void recordSignals(DiscussionScopeLoader &loader, QStringList &heard)
{
    QObject::connect(&loader, &DiscussionScopeLoader::beginning,
                     [&heard] { heard.append("beginning"); });
    QObject::connect(&loader, &DiscussionScopeLoader::scopeChanged,
                     [&heard] { heard.append("scopeChanged"); });
    QObject::connect(&loader, &DiscussionScopeLoader::loaded, [&heard] { heard.append("loaded"); });
}

TEST_F(ScopeLoader, KeysItsFeedByScopeAndEpoch)
{
    struct Case
    {
        DiscussionMode mode;
        int epoch;
        QString feedKey;
    };
    const QList<Case> cases = {
        {DiscussionMode::workspace(), 0, "general#0"},
        {DiscussionMode::workspace(), 3, "general#3"},
        {DiscussionMode::discussion("dm_1"), 0, "dm_1#0"},
        {DiscussionMode::discussion("disc_1"), 2, "disc_1#2"},
        {DiscussionMode::object("room_1"), 0, "obj:room_1#0"},
    };
    for (const Case &c : cases) {
        DiscussionScreenInputs inputs;
        inputs.mode = c.mode;
        DiscussionScopeLoader loader(scope(inputs));
        loader.setFeedEpoch(c.epoch);
        EXPECT_EQ(loader.feedKey(), c.feedKey);
        EXPECT_EQ(loader.loads(), 0) << "nothing loads before the start";
    }
}

TEST_F(ScopeLoader, LoadsAtTheStartAndAgainForANewScopeOrEpoch)
{
    DiscussionScopeLoader loader(scope());
    QStringList heard;
    recordSignals(loader, heard);
    loader.scopeReplaced();
    EXPECT_EQ(loader.loads(), 0) << "not started";

    loader.start();
    EXPECT_EQ(heard, (QStringList {"beginning", "scopeChanged"})) << "at once, before the page";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return heard.size() == 3; }));
    EXPECT_EQ(heard.last(), "loaded");
    loader.start();
    EXPECT_EQ(loader.loads(), 1);

    loader.setFeedEpoch(3);
    EXPECT_EQ(loader.loads(), 2) << "a new epoch reloads the same scope";
    loader.setFeedEpoch(3);
    EXPECT_EQ(loader.loads(), 2);
    loader.scopeReplaced();
    EXPECT_EQ(loader.loads(), 3);

    heard.clear();
    loader.reload();
    EXPECT_EQ(loader.loads(), 3) << "the failed state's Refresh reloads without starting over";
    EXPECT_TRUE(heard.isEmpty());
}

TEST_F(ScopeLoader, OnlyTheNewestLoadsEndIsAnnounced)
{
    ScriptedPages pages;
    const DiscussionScreenScope &scope = this->scope({}, &pages);
    DiscussionScopeLoader loader(scope);
    QStringList heard;
    recordSignals(loader, heard);
    loader.start();
    loader.setFeedEpoch(1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pages.pages.isWaiting("2"); }));

    pages.pages.complete("2", APIResult<EventListResult>(EventListResult {}));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return heard.count("loaded") == 1; }));
    pages.pages.complete("1", APIResult<EventListResult>(EventListResult {}));
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(heard.count("loaded"), 1) << "the older load's end is dropped";
    EXPECT_EQ(heard.count("beginning"), 2);
}

TEST_F(ScopeLoader, TheModelFollowsTheFeedsTailButNotWhileAnOlderPageLoads)
{
    ScriptedPages pages;
    const DiscussionScreenScope &scope = this->scope({}, &pages);
    DiscussionViewModel &model = scope.model();
    DiscussionScopeLoader loader(scope);
    loader.start();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pages.pages.isWaiting("1"); }));
    pages.pages.complete("1", APIResult<EventListResult>(pageWithOlder()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return model.hasOlder(); }));
    model.stopPolling();

    loader.followTailChanged(false);
    EXPECT_FALSE(model.followingTail());
    loader.followTailChanged(true);
    EXPECT_TRUE(model.followingTail());

    // Loading older messages stops following; the feed settling meanwhile is not the reader.
    loader.followTailChanged(false);
    model.loadOlder();
    ASSERT_TRUE(model.loadingOlder());
    loader.followTailChanged(true);
    EXPECT_FALSE(model.followingTail());

    // A new load follows the tail again.
    loader.setFeedEpoch(1);
    EXPECT_TRUE(model.followingTail());
    pages.pages.complete("2", APIResult<EventListResult>(EventListResult {}));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pages.pages.isWaiting("3"); }));
    pages.pages.complete("3", APIResult<EventListResult>(EventListResult {}));
    loader.leave();
}

} // namespace discussion_scope_loader_test
