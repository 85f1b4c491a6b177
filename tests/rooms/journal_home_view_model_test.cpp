// The journal's model against the stand-in: the summaries of a scripted workspace for each
// window, the first load that fails whole, an outage during a refresh, the board step over many
// rooms one request at a time, and a window change that sends nothing.
#include "rooms/journal/journal_home_view_model.h"

#include "board_objects.h"
#include "journal_workspace.h"
#include "stand_in_client.h"
#include "tallowin_kit/network_reply.h"
#include "task_board.h"
#include "task_runner.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace journal_home_view_model_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::ReplyGate;
using TestSupport::runTask;
using TestSupport::waitUntil;

class JournalModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp before the model is built, and GoogleTest then skips the
        // test body, so no test dereferences a null model.
        ASSERT_TRUE(stand.cloud);
        // The callback returns no set at all, which differs from an empty set: for a roster,
        // JournalSummary::build counts a question when there is none and drops it when the set is
        // empty.
        model = std::make_unique<JournalHomeViewModel>(
            *stand.client, stand.ws, stand.clock, QTimeZone::utc(),
            [] { return std::optional<QSet<QString>>(); });
    }

    QString prefix() const { return "/api/workspaces/" + stand.ws; }
    // Counts requests for single rooms. The trailing slash keeps the request for the room list,
    // which ends in "/work-packages", out of the count.
    int details() const
    {
        int count = 0;
        for (const LocalCloud::HttpRequest &request : stand.cloud->received())
            count += request.path.startsWith(prefix() + "/work-packages/") ? 1 : 0;
        return count;
    }
    int received() const { return int(stand.cloud->received().size()); }

    // Loads and waits for the board step that follows.
    void loadAndSettle()
    {
        // The spy has to exist before the load starts, because it counts only signals emitted
        // after its construction. The assertion below leaves just this helper when it fails; the
        // calling test goes on.
        QSignalSpy boards(model.get(), &JournalHomeViewModel::boardsFinished);
        runTask(model->load());
        ASSERT_TRUE(waitUntil([&] { return boards.count() >= 1; }, 10s));
    }

    // Every one of the five requests fails with a 503.
    void failEverything()
    {
        // Five failures on each path are enough however the five requests are spread over the
        // three paths.
        for (const QString &path :
             {prefix() + "/objects", prefix() + "/tasks", prefix() + "/events"})
            stand.cloud->faults().add(
                Fault::status(503, "down", "Down for a moment.").on("GET", path).times(5));
    }

    // Members are destroyed in reverse order, so the model goes before the client and clock it was
    // built with. Keep this order.
    TestSupport::StandInClient stand;
    std::unique_ptr<JournalHomeViewModel> model;
};

// The model starts on the month without being told, so the first expectations are those of the
// month; the week and the whole time follow by changing the window on the same loaded data.
TEST_F(JournalModelTest, SumsUpTheWorkspaceForEachWindow)
{
    const auto seeded
        = TestSupport::JournalWorkspace::seed(stand.cloud->state(), stand.clock, stand.ws);
    loadAndSettle();
    ASSERT_EQ(model->state(), FeatureLoadState::loaded(FeatureLoadState::DataSource::live()));
    ASSERT_TRUE(model->summary());
    EXPECT_EQ(model->window(), JournalWindow::Month);
    EXPECT_EQ(model->summary()->deliverables.size(), TestSupport::JournalWorkspace::monthOutputs);

    // The board step placed the plan in its room through the room's links.
    const auto roomOf = [&](const QString &id) -> std::optional<QString> {
        // An output that is not listed gives "missing" instead of an empty optional. The check on
        // the note below therefore proves that it is listed and has no room, not just that it was
        // not found.
        for (const JournalDeliverable &item : model->summary()->deliverables)
            if (item.id == id)
                return item.roomID;
        return QStringLiteral("missing");
    };
    EXPECT_EQ(roomOf(seeded.plan), seeded.checkout);
    EXPECT_EQ(roomOf(seeded.mockup), seeded.checkout);
    EXPECT_EQ(roomOf(seeded.pricing), seeded.docs);
    EXPECT_EQ(roomOf(seeded.note), std::nullopt);
    // Only the room whose board holds a card has a board summary.
    EXPECT_EQ(model->boards().keys(), QList<QString> {seeded.checkout});
    EXPECT_EQ(model->boards().value(seeded.checkout).total(), 1);

    // Taken after the board step has finished, so a later rise could come only from the window
    // changes.
    const int sent = received();
    model->setWindow(JournalWindow::Week);
    const JournalSummary week = *model->summary();
    EXPECT_EQ(week.deliverables.size(), TestSupport::JournalWorkspace::weekOutputs);
    // The first two figures are the defects caught and those that escaped.
    EXPECT_EQ(week.quality, (JournalQuality {2, 1, 1}));
    EXPECT_EQ(week.cardsDone.count, 2);
    EXPECT_EQ(week.codeLinked, 1);
    EXPECT_EQ(week.codeLinkedByRoom.value(seeded.checkout), 1);
    EXPECT_EQ(week.needsYou.questionsWaiting, 1);
    EXPECT_EQ(week.needsYou.cardsBlocked, 1);
    EXPECT_EQ(week.questionRoom, seeded.checkout);

    model->setWindow(JournalWindow::All);
    EXPECT_EQ(model->summary()->deliverables.size(), TestSupport::JournalWorkspace::allOutputs);
    // One more than in the week: a finished card that is older than seven days comes in with the
    // whole time.
    EXPECT_EQ(model->summary()->cardsDone.count, 3);
    // A window change only rebuilds.
    EXPECT_EQ(received(), sent);
}

TEST_F(JournalModelTest, AFirstLoadThatFailsWholeSaysSoAndFetchesNoRooms)
{
    // With a room in the workspace the board step would have something to fetch, so the count of
    // zero below is not due to an empty workspace.
    stand.cloud->state().area<LocalCloud::BoardObjects>().addWorkPackage(stand.cloud->state(),
                                                                         stand.ws, "A room");
    failEverything();
    runTask(model->load());
    EXPECT_EQ(model->state(),
              FeatureLoadState::serverError("Couldn't load your Journal just now — try again."));
    EXPECT_FALSE(model->summary());
    EXPECT_EQ(stand.cloud->countReceived("GET", prefix() + "/work-packages"), 0);

    // A window change then rebuilds from nothing.
    model->setWindow(JournalWindow::Week);
    // The rebuild does not carry the error over: with no list ever received, the state moves from
    // a server error to empty.
    EXPECT_EQ(model->state(), FeatureLoadState::empty());
}

TEST_F(JournalModelTest, AnOutageDuringARefreshKeepsWhatWasShown)
{
    TestSupport::JournalWorkspace::seed(stand.cloud->state(), stand.clock, stand.ws);
    loadAndSettle();
    // A copy of the whole summary, so the comparison after the refresh covers each field that
    // equality looks at and not just a few counts.
    const JournalSummary shown = *model->summary();
    const int roomLists = stand.cloud->countReceived("GET", prefix() + "/work-packages");

    // The faults are added only once the first load has settled, since they would otherwise hit
    // that load and leave nothing to keep.
    failEverything();
    // Runs the load alone. loadAndSettle would wait for the signal of a board step that is not
    // expected here and fail after ten seconds.
    runTask(model->load());
    EXPECT_EQ(model->summary(), shown);
    EXPECT_EQ(model->state(), FeatureLoadState::loaded(FeatureLoadState::DataSource::live()));
    // Nothing came back, so no board step runs.
    EXPECT_EQ(stand.cloud->countReceived("GET", prefix() + "/work-packages"), roomLists);
}

TEST_F(JournalModelTest, OneFailedRequestKeepsThatListOfTheLastLoad)
{
    TestSupport::JournalWorkspace::seed(stand.cloud->state(), stand.clock, stand.ws);
    loadAndSettle();
    const int questions = model->summary()->needsYou.questionsWaiting;
    // Guards the comparison below: if the seed gave no question, zero would equal zero and the
    // test would prove nothing.
    ASSERT_EQ(questions, 1);
    // Questions are built from events, so with this list failing the count can survive only if the
    // events of the last load are kept.
    stand.cloud->faults().add(Fault::status(503, "down", "Down.").on("GET", prefix() + "/events"));
    loadAndSettle();
    EXPECT_EQ(model->summary()->needsYou.questionsWaiting, questions);
    EXPECT_EQ(model->summary()->deliverables.size(), TestSupport::JournalWorkspace::monthOutputs);
}

TEST_F(JournalModelTest, BlockedCardsLargerThanAReplyAreReadInFewerCards)
{
    // A dozen cards of 3 MiB pass what one reply may weigh.
    LocalCloud::CloudState &state = stand.cloud->state();
    auto &board = state.area<LocalCloud::TaskBoard>();
    for (int i = 0; i < 12; ++i) {
        // The summary is plain ASCII, one byte a character in UTF-8, so each card weighs a little
        // over 3 MiB.
        const QString id = board
                               .create(state, stand.ws,
                                       {.title = QString("Card %1").arg(i),
                                        .summary = QString(3 * 1024 * 1024, u'x'),
                                        .source = "codex",
                                        .actorId = "codex"})
                               .value("id")
                               .toString();
        // Each card is claimed before it is blocked, and both steps must return a task; otherwise
        // the final count would fail for a reason that has nothing to do with reply size.
        ASSERT_TRUE(board.act(state, stand.ws, id, "claim", "codex", {}).task);
        ASSERT_TRUE(board.act(state, stand.ws, id, "block", "codex", {{"reason", "big"}}).task);
    }
    // Checks the premise: 12 x 3 MiB is 37,748,736 bytes. If the limit is ever raised to that or
    // more, this fails instead of letting the test pass without a reply that is too large.
    ASSERT_GT(qint64(12) * 3 * 1024 * 1024, TallowinKit::InputLimits::maxBodyBytes);

    loadAndSettle();
    ASSERT_TRUE(model->summary());
    EXPECT_EQ(model->summary()->needsYou.cardsBlocked, 12);
}

// Empty means that nothing was ever made, not that the window shows nothing: the second load has
// one output outside the month and must still count as loaded.
TEST_F(JournalModelTest, AnEmptyWorkspaceIsEmptyAndAQuietWindowIsStillLoaded)
{
    loadAndSettle();
    EXPECT_EQ(model->state(), FeatureLoadState::empty());

    // The note takes its dates from the clock when it is created, so the clock goes back first.
    // Forty days is more than the thirty of the month.
    stand.clock.setWallClock(stand.clock.now().addDays(-40));
    stand.cloud->state().area<LocalCloud::MemoryObjects>().create(stand.cloud->state(), stand.ws,
                                                                  "research_note", "Old research",
                                                                  QJsonObject {{"body", "x"}});
    // now() already gives the shifted time, so adding forty days returns to the start.
    stand.clock.setWallClock(stand.clock.now().addDays(40));
    loadAndSettle();
    EXPECT_EQ(model->state(), FeatureLoadState::loaded(FeatureLoadState::DataSource::live()));
    EXPECT_TRUE(model->summary()->deliverables.isEmpty());
}

TEST_F(JournalModelTest, ThirtyRoomsGiveTwentyFourDetailRequestsOneAtATime)
{
    auto &board = stand.cloud->state().area<LocalCloud::BoardObjects>();
    QStringList rooms;
    for (int i = 0; i < 30; ++i) {
        // A minute between rooms gives each its own time, so the order by age is the order of the
        // list: rooms.at(0) is the oldest and rooms.at(29) the newest.
        stand.clock.advance(1min);
        rooms << board
                     .addWorkPackage(stand.cloud->state(), stand.ws,
                                     QStringLiteral("Room %1").arg(i))
                     .value("id")
                     .toString();
    }
    // An archived room, newest of all, is never fetched.
    stand.clock.advance(1min);
    const QString archived = board.addWorkPackage(stand.cloud->state(), stand.ws, "Archived room")
                                 .value("id")
                                 .toString();
    board.mutableObject(stand.ws, archived)
        ->insert("archived_at", stand.clock.now().toString(Qt::ISODate));

    // Each detail is held until the test lets it go, so at most one is open at a time.
    QList<std::shared_ptr<ReplyGate>> gates;
    // Gate i holds the room that should be asked for in turn i: gate 0 holds Room 29 and gate 23
    // holds Room 6. Gates 24 to 29 hold Rooms 5 to 0 and are never opened, as those rooms must not
    // be requested.
    for (int i = 0; i < 30; ++i) {
        gates << std::make_shared<ReplyGate>();
        stand.cloud->faults().add(
            Fault::held(gates.last()).on("GET", prefix() + "/work-packages/" + rooms.at(29 - i)));
    }
    QSignalSpy boards(model.get(), &JournalHomeViewModel::boardsFinished);
    // The load has to finish while the first detail is still held. If it waited for the board
    // step, the test would hang here, before any gate is opened.
    runTask(model->load());
    for (int i = 0; i < 24; ++i) {
        // A held request counts as received already, so the count rises before its gate opens.
        ASSERT_TRUE(waitUntil([&] { return details() == i + 1; }, 10s)) << i;
        // The next room waits for this one.
        QCoreApplication::processEvents();
        // A second request sent too early had the pass of the event loop above to show up in the
        // count.
        EXPECT_EQ(details(), i + 1);
        gates.at(i)->open();
    }
    // Exactly one signal for the whole step, not one for each room.
    ASSERT_TRUE(waitUntil([&] { return boards.count() == 1; }, 10s));
    EXPECT_EQ(details(), 24);
    // The newest 24 by their update time.
    for (const LocalCloud::HttpRequest &request : stand.cloud->received()) {
        if (request.path.startsWith(prefix() + "/work-packages/")) {
            EXPECT_NE(request.path, prefix() + "/work-packages/" + archived);
            // Thirty rooms less the 24 fetched leaves the six oldest, rooms 0 to 5.
            for (int old = 0; old < 6; ++old)
                EXPECT_NE(request.path, prefix() + "/work-packages/" + rooms.at(old));
        }
    }
}

} // namespace journal_home_view_model_test
