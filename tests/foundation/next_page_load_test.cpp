/*
 * Drives loadNextPage through a fake owner whose callbacks write each step into one list, so the
 * tests check the order of the steps as well as their outcome. The fetch waits on a gate, which
 * lets a test act between the request and its answer: start another load, ask again or destroy the
 * owner. Opening the gate then lets the load finish, and the list shows which callbacks ran.
 */
#include "foundation/next_page_load.h"
#include "signal_gate.h"
#include "task_runner.h"

#include <QCoroSignal>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace next_page_load_test {

using TestSupport::waitUntil;

namespace {

struct Page
{
    QStringList rows;
    std::optional<QString> nextCursor;
};

// A fetch's answer shaped as the REST client's: a page, or the failure's text.
struct Answer
{
    // A set page means success; without one, the failure text is what counts.
    std::optional<Page> page;
    QString failure;

    explicit operator bool() const { return page.has_value(); }
    // Callable only on an expiring answer, because it moves the page out and leaves the answer's
    // own copy spent.
    Page &&value() && { return std::move(*page); }
    const QString &error() const { return failure; }
};

// Answers once the test opens the gate.
QCoro::Task<Answer> heldAnswer(std::shared_ptr<SignalGate> gate, Answer answer)
{
    // A signal is not remembered, so the gate must be opened after the fetch has begun waiting, or
    // this never resumes.
    co_await qCoro(gate.get(), &SignalGate::opened);
    co_return answer;
}

// One owner of a paged list, recording each step the load takes in order.
class NextPageLoadTest : public testing::Test
{
protected:
    // Each test starts with a first page taken and "obj-50" as the cursor of the next one.
    NextPageLoadTest()
    {
        paging.beginLoad();
        paging.setNextCursor(QStringLiteral("obj-50"));
    }

    QCoro::Task<> loadMore(Answer answer)
    {
        return loadNextPage<Answer>(
            owner.get(), paging, loadingMore,
            {.setLoadingMore =
                 [this](bool loading) {
                     // The flag has to be stored as well as recorded: the next loadMore passes it
                     // on, and that is how a load already running is noticed.
                     loadingMore = loading;
                     steps << (loading ? QStringLiteral("raised") : QStringLiteral("lowered"));
                 },
             .setHasMore =
                 [this](bool hasMore) {
                     steps << (hasMore ? QStringLiteral("more") : QStringLiteral("no more"));
                 },
             .fetch =
                 [this, answer](std::optional<QString> cursor) {
                     steps << QStringLiteral("fetch ") + cursor.value_or(QStringLiteral("-"));
                     return heldAnswer(gate, answer);
                 },
             .apply
             = [this](Page page) { steps << QStringLiteral("apply ") + page.rows.join(','); },
             .fail = [this](const QString &error) { steps << QStringLiteral("fail ") + error; }});
    }

    // Kept apart from the fixture so that a test can destroy it while the steps, which the
    // callbacks reach through the fixture, stay alive.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    std::shared_ptr<SignalGate> gate = std::make_shared<SignalGate>();
    CursorPaging paging;
    bool loadingMore = false;
    QStringList steps;
};

TEST_F(NextPageLoadTest, APageSetsTheCursorAndHasMoreBeforeItIsApplied)
{
    QCoro::Task<> loading = loadMore({Page {{"a", "b"}, std::nullopt}, {}});
    // The load runs up to the gate within the call itself, so these two steps are there before any
    // waiting.
    EXPECT_EQ(steps, (QStringList {"raised", "fetch obj-50"}));
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return loading.isReady(); }));
    // "no more" comes before "apply", so code applying the page already sees whether another
    // follows. The flag is lowered last.
    EXPECT_EQ(steps, (QStringList {"raised", "fetch obj-50", "no more", "apply a,b", "lowered"}));
    EXPECT_FALSE(paging.hasMore());
}

TEST_F(NextPageLoadTest, AFailureKeepsTheCursorSoTheSamePageIsOfferedAgain)
{
    QCoro::Task<> loading = loadMore({std::nullopt, QStringLiteral("offline")});
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return loading.isReady(); }));
    // Neither "more" nor "no more" appears: a failure says nothing new about what follows.
    EXPECT_EQ(steps, (QStringList {"raised", "fetch obj-50", "fail offline", "lowered"}));
    EXPECT_EQ(paging.nextPage()->cursor, QStringLiteral("obj-50"));
}

TEST_F(NextPageLoadTest, NothingIsAskedWhileAPageIsLoadingOrWhenThereIsNoNextOne)
{
    QCoro::Task<> first = loadMore({Page {{"a"}, QStringLiteral("obj-100")}, {}});
    QCoro::Task<> second = loadMore({Page {{"b"}, std::nullopt}, {}});
    // The second call ends at once and leaves no step, so its page "b" never shows up in the list
    // below.
    EXPECT_TRUE(second.isReady());
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return first.isReady(); }));
    EXPECT_EQ(steps, (QStringList {"raised", "fetch obj-50", "more", "apply a", "lowered"}));

    paging.setNextCursor(std::nullopt);
    steps.clear();
    EXPECT_TRUE(loadMore({Page {{"c"}, std::nullopt}, {}}).isReady());
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(NextPageLoadTest, APageOfAListALoadReplacedMeanwhileIsDropped)
{
    QCoro::Task<> loading = loadMore({Page {{"a"}, QStringLiteral("obj-100")}, {}});
    // This makes the waiting request outdated. Its page is not applied and its "obj-100" is not
    // stored, yet the loading flag must still be lowered.
    paging.beginLoad();
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return loading.isReady(); }));
    EXPECT_EQ(steps, (QStringList {"raised", "fetch obj-50", "lowered"}));
    EXPECT_EQ(paging.nextCursor(), QStringLiteral("obj-50"));
}

TEST_F(NextPageLoadTest, AnOwnerGoneBeforeTheAnswerIsNotTouched)
{
    QCoro::Task<> loading = loadMore({Page {{"a"}, std::nullopt}, {}});
    owner.reset();
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return loading.isReady(); }));
    // Not even "lowered" is recorded, since that callback belongs to the owner too; the task
    // itself still finishes.
    EXPECT_EQ(steps, (QStringList {"raised", "fetch obj-50"}));
}

} // namespace

} // namespace next_page_load_test
