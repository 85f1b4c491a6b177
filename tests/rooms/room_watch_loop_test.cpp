// The room watch's minute loop against the stand-in: which visited rooms it loads, in what order
// and when, and what a workspace switch during a check does.
#include "rooms/supervision/room_watch.h"

#include "board_objects.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "fault_script.h"
#include "realtime/ports/room_coordinator_overrides.h"
#include "rooms/ports/room_watch_context.h"
#include "rooms/room_cast.h"
#include "rooms/supervision/room_resume.h"
#include "rooms/work_packages_service.h"

#include "hot_potato_fixtures.h"
#include "room_watch_doubles.h"
#include "roster_agents.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <gtest/gtest.h>

namespace room_watch_loop_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using TestSupport::waitUntil;

// Codex holds the seat of every room's bound team.
class Seats final : public SeatReading
{
public:
    QSet<QString> castAgentIds(const QString &) const override { return castIds; }
    // The same ids answer for whichever room is asked; a test clears the set to leave the seats
    // empty.
    QSet<QString> castIds {"codex"};
};

// Keeps which cards each board was told it holds.
class RecordingIndex final : public RoomBoardIndex
{
public:
    void recordTasks(const QList<QString> &cardIds, const QString &boardId) override
    {
        // A later call for the same board replaces its list, so the hash shows the last one told.
        // The base class is called as well, so the index itself stays usable.
        recorded.insert(boardId, cardIds);
        RoomBoardIndex::recordTasks(cardIds, boardId);
    }
    QHash<QString, QList<QString>> recorded;
};

class Overrides final : public RoomCoordinatorOverrides
{
public:
    QHash<QString, QString> overrides() const override { return byRoom; }
    QHash<QString, QString> byRoom;
};

// The program as the loop reads it, over the stand-in's workspace.
class LoopContext final : public RoomWatchContext
{
public:
    LoopContext(TestSupport::StandInClient &standIn, RoomWatchServices services)
        : workspace(standIn.ws)
        , m_standIn(standIn)
        , m_services(services)
    { }

    TallowinKit::Sleeper &sleeper() override { return m_standIn.clock; }
    std::optional<QString> selectedWorkspaceId() const override { return workspace; }
    QCoro::Task<std::optional<WorkPackageDetailDTO>> roomDetail(QString workspaceId,
                                                                QString roomId) override
    {
        // The ids come by value and the service is a local of the coroutine, so they live in its
        // frame and are still there when the reply arrives after the suspension.
        APIWorkPackagesService rooms(*m_standIn.client, std::move(workspaceId));
        QCoro::Task<APIResult<WorkPackageDetailDTO>> loading = rooms.detail(std::move(roomId));
        APIResult<WorkPackageDetailDTO> detail = co_await std::move(loading);
        // The error is dropped: the loop learns just that this room has no detail now.
        if (!detail)
            co_return std::nullopt;
        co_return std::move(detail).value();
    }
    RoomBoardIndex &boardIndex() override { return index; }
    const RoomCoordinatorOverrides &coordinatorOverrides() const override { return overrides; }
    const SeatReading &seats() const override { return seating; }
    QList<DiscussionAgent> rosterAgents() const override { return roster; }
    QList<DiscussionAgent> rosterParticipants() const override { return participants; }
    std::optional<QString> workspaceCoordinator() const override { return coordinator; }
    RoomWatchServices passServices() override { return m_services; }

    std::optional<QString> workspace;
    RecordingIndex index;
    Overrides overrides;
    Seats seating;
    QList<DiscussionAgent> roster {
        rosterAgent("claude", "Claude", {.kind = "claude", .status = "online"}),
        rosterAgent("codex", "Codex", {.kind = "claude", .status = "online"})};
    QList<DiscussionAgent> participants;
    std::optional<QString> coordinator = QStringLiteral("claude");

private:
    TestSupport::StandInClient &m_standIn;
    RoomWatchServices m_services;
};

class RoomWatchLoop : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.cloud);
        resumes.launchedAt(); // the launch is now; every card comes after it
        standIn.clock.advance(120s);
    }

    // A room with one card waiting in To Do.
    QString room(const QString &name)
    {
        const QString id = standIn.cloud->state()
                               .area<LocalCloud::BoardObjects>()
                               .createWorkPackage(standIn.cloud->state(), standIn.ws, {name, name})
                               .value("id")
                               .toString();
        APIWorkPackagesService rooms(*standIn.client, standIn.ws);
        EXPECT_TRUE(
            TestSupport::runTask(rooms.addTask(id, "Card of " + name, "", std::nullopt))->ok());
        return id;
    }
    QString roomPath(const QString &id) const
    {
        return TallowinKit::workspacePath(standIn.ws) + "/work-packages/" + id;
    }
    // The rooms loaded by the loop, in order.
    QStringList loaded(const QStringList &rooms) const
    {
        QStringList order;
        for (const LocalCloud::HttpRequest &request : standIn.cloud->received()) {
            for (const QString &id : rooms) {
                // One entry for each matching request, so a room loaded in two checks is listed
                // twice. The path has to match in full.
                if (request.method == "GET" && request.path == roomPath(id))
                    order.append(id);
            }
        }
        return order;
    }
    QStringList nudgedScopes() const
    {
        QStringList scopes;
        for (const QStringList &nudge : delivery.nudges)
            scopes.append(nudge.at(1));
        return scopes;
    }

    TestSupport::StandInClient standIn;
    RoomWatchDoubles::Working working;
    RoomWatchDoubles::Usage usage;
    RoomWatchDoubles::Holds holds;
    RoomResumeRegistry resumes {standIn.clock};
    RoomWatchDoubles::Log log;
    RoomWatchDoubles::RecordingDelivery delivery;
    // Holds on to the doubles declared above it, so they have to come first. Members go in reverse
    // order: watch, declared last, is destroyed first, while the context and the clock its loop
    // uses still exist.
    LoopContext context {standIn, {standIn.clock, working, usage, holds, resumes, log, &delivery}};
    RoomWatch watch;
};

} // namespace

TEST_F(RoomWatchLoop, LoadsTheEightNewestOtherRoomsOneAtATimeAMinuteAfterTheLastCheck)
{
    QStringList rooms;
    for (int i = 0; i < 10; ++i)
        rooms.append(room(QStringLiteral("Room %1").arg(i)));
    // The order of the visits is the input: Room 0 is the oldest, Room 9 the newest.
    for (int i = 0; i < 10; ++i)
        watch.update(rooms[i], QStringLiteral("Room %1").arg(i), context);
    watch.update(rooms[3], "Room 3", context); // visited again: the newest, and open
    standIn.cloud->clearReceived();

    // The reply for the newest room that is not open is held back. A loop that loaded rooms side
    // by side would show more requests by the end of the 50 ms below.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    standIn.cloud->faults().add(Fault::held(gate).on("GET", roomPath(rooms[9])));
    // 59 s and then 1 s pin the wait to a full minute: nothing at 59, the first load at 60.
    standIn.clock.advance(59s);
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(loaded(rooms).isEmpty());
    standIn.clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return loaded(rooms).size() == 1; }));
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(loaded(rooms), QStringList {rooms[9]}); // the next waits for this one
    gate->open();

    // Room 3 is missing because it is open, and Room 0 because eight others are newer.
    const QStringList newestFirst {rooms[9], rooms[8], rooms[7], rooms[6],
                                   rooms[5], rooms[4], rooms[2], rooms[1]};
    ASSERT_TRUE(waitUntil([&] { return delivery.nudges.size() == 8; }));
    EXPECT_EQ(loaded(rooms), newestFirst);
    EXPECT_EQ(nudgedScopes(), newestFirst);
    // Each room's cards are in the board index.
    EXPECT_EQ(context.index.recorded.value(rooms[9]).size(), 1);

    // Lets the loop finish the check and start its next sleep before the clock moves. Without it
    // the 59 s could pass before the sleep begins, and the second check would come later than the
    // test expects.
    TestSupport::processEventsFor(50ms);
    standIn.clock.advance(59s);
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(loaded(rooms).size(), 8);
    standIn.clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return loaded(rooms).size() == 16; }));
}

// A clock keeps a sleep nobody cancelled, and with it the loop's frame: the watch ends its
// loop's sleep when it goes, and nothing is loaded after it.
TEST_F(RoomWatchLoop, AWatchThatGoesEndsItsLoopsSleep)
{
    const QString first = room("First");
    // A watch of the test's own, so that it can be destroyed midway. The fixture's watch gets no
    // update here and so starts no loop: the one sleeper left is this one's.
    auto going = std::make_unique<RoomWatch>();
    going->update(first, "First", context);
    // The room's card was added over the same clock, whose request timer ends a turn later.
    ASSERT_TRUE(waitUntil([&] { return standIn.clock.pendingSleepers() == 1; }));
    going.reset();
    EXPECT_TRUE(waitUntil([&] { return standIn.clock.pendingSleepers() == 0; }));
    standIn.cloud->clearReceived();
    standIn.clock.advance(RoomWatch::loopInterval);
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(loaded({first}).isEmpty());
}

TEST_F(RoomWatchLoop, AWorkspaceSwitchDuringACheckSkipsTheRestAndEmptiesTheMemory)
{
    const QString first = room("First");
    const QString second = room("Second");
    const QString open = room("Open");
    watch.update(first, "First", context);
    // Shown last, so it is the open room of the first check and is not loaded there; First is the
    // one other room.
    watch.update(open, "Open", context);
    standIn.clock.advance(60s);
    ASSERT_TRUE(waitUntil([&] { return delivery.nudges.size() == 1; }));
    EXPECT_EQ(nudgedScopes(), QStringList {first});

    // The next check waits on the newest room while the person switches workspace.
    watch.update(second, "Second", context);
    // With Second now open, the check takes Open and then First. Holding the reply for Open leaves
    // the loop suspended in the middle, with First still to come.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    standIn.cloud->faults().add(Fault::held(gate).on("GET", roomPath(open)));
    TestSupport::processEventsFor(50ms);
    standIn.clock.advance(60s);
    ASSERT_TRUE(waitUntil([&] { return loaded({open}).size() == 1; }));
    context.workspace = QStringLiteral("elsewhere");
    gate->open();
    // Nothing is expected to happen, so there is no condition to wait for; the time gives a wrong
    // load or nudge the chance to show.
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(delivery.nudges.size(), 1);
    EXPECT_EQ(loaded({first}).size(), 1); // the rest of the check is skipped
    // The reply for Open did arrive, but after the switch, so its cards are not put in the index
    // either.
    EXPECT_FALSE(context.index.recorded.contains(open));

    // The check in the other workspace forgets every room; back here, a room shown again is
    // asked about at once, as if for the first time.
    standIn.clock.advance(60s);
    TestSupport::processEventsFor(100ms);
    context.workspace = standIn.ws;
    watch.update(first, "First", context);
    watch.update(second, "Second", context);
    standIn.clock.advance(60s);
    ASSERT_TRUE(waitUntil([&] { return delivery.nudges.size() == 2; }));
    EXPECT_EQ(nudgedScopes(), (QStringList {first, first}));
    // Open was not shown again after the return, so it is no candidate now; its one load is that
    // of the interrupted check.
    EXPECT_EQ(loaded({open}).size(), 1);
}

TEST_F(RoomWatchLoop, AFailedRoomIsSkippedAndTriedAgainAtTheNextCheck)
{
    const QString failing = room("Failing");
    const QString fine = room("Fine");
    const QString open = room("Open");
    watch.update(failing, "Failing", context);
    watch.update(fine, "Fine", context);
    watch.update(open, "Open", context);
    // Fine is newer and is loaded first, so the failure comes at the end of the check. The second
    // check needs a proper reply on the same path, so the fault has to be spent by one request.
    standIn.cloud->faults().add(Fault::status(500, "boom", "Broken").on("GET", roomPath(failing)));
    standIn.clock.advance(60s);
    ASSERT_TRUE(waitUntil([&] { return loaded({failing}).size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return delivery.nudges.size() == 1; }));
    EXPECT_EQ(nudgedScopes(), QStringList {fine});
    TestSupport::processEventsFor(50ms);
    standIn.clock.advance(60s);
    ASSERT_TRUE(waitUntil([&] { return nudgedScopes().contains(failing); }));
}

TEST(RoomWatchVisitedInput, TheCastIsSeatsThenHoldersAfterTheCoordinatorElseTheParticipants)
{
    TestSupport::StandInClient standIn;
    RoomWatchDoubles::Working working;
    RoomWatchDoubles::Usage usage;
    RoomWatchDoubles::Holds holds;
    RoomResumeRegistry resumes {standIn.clock};
    RoomWatchDoubles::Log log;
    LoopContext context {standIn, {standIn.clock, working, usage, holds, resumes, log, nullptr}};
    context.roster.append(rosterAgent("gemini", "Gemini", {.kind = "claude", .status = "online"}));
    // A blank override counts as none, so the workspace coordinator is taken, trimmed from "
    // claude " to "claude".
    context.overrides.byRoom.insert("r1", "  ");
    context.coordinator = QStringLiteral(" claude ");
    WorkPackageDetailDTO detail;
    detail.workPackage.id = "r1";

    RoomWatch::Input input = RoomWatch::visitedInput("r1", "", detail, context);
    EXPECT_EQ(input.memoryKey, QStringLiteral("r1|"));
    EXPECT_EQ(input.scope, QStringLiteral("r1"));
    EXPECT_EQ(input.boardLabel, QStringLiteral("Untitled"));
    EXPECT_EQ(input.coordinatorID, QStringLiteral("claude"));
    // claude comes in as coordinator and codex by its seat. gemini is on the roster but has
    // neither a seat nor a card, so it stays out.
    ASSERT_EQ(input.cast.size(), 2);
    EXPECT_EQ(input.cast[0].agentId, QStringLiteral("claude"));
    EXPECT_EQ(input.cast[1].agentId, QStringLiteral("codex"));
    EXPECT_TRUE(input.boardLoaded);
    EXPECT_TRUE(input.rosterKnown);

    // The room's own override wins; with nobody seated and no team, the participants.
    context.overrides.byRoom.insert("r1", "gemini");
    context.seating.castIds.clear();
    // gemini is the coordinator by id yet is not on this roster, so no cast member can be made of
    // it. codex is on it but no longer seated. The cast would be empty, and the participants step
    // in.
    context.roster = {rosterAgent("codex", "Codex", {.kind = "claude", .status = "online"})};
    context.participants = {rosterAgent("nia", "Nia", {.kind = "claude", .status = "online"})};
    input = RoomWatch::visitedInput("r1", "Launch", detail, context);
    EXPECT_EQ(input.coordinatorID, QStringLiteral("gemini"));
    EXPECT_EQ(input.boardLabel, QStringLiteral("Launch"));
    ASSERT_EQ(input.cast.size(), 1);
    EXPECT_EQ(input.cast[0].agentId, QStringLiteral("nia"));

    context.roster.clear();
    EXPECT_FALSE(RoomWatch::visitedInput("r1", "Launch", detail, context).rosterKnown);
}

TEST(RoomCast, ListsTheCoordinatorFirstAndEachAgentOnce)
{
    const QList<DiscussionAgent> roster {
        rosterAgent("claude", "Claude", {.kind = "claude", .status = "online"}),
        rosterAgent("codex", "Codex", {.kind = "claude", .status = "online"})};
    // Five ids give two members: claude-code is the coordinator claude again, Codex is codex in
    // another case, and ghost has no roster entry.
    const QList<DiscussionAgent> cast
        = roomCastMembers({"codex", "ghost", "claude-code", "Codex"}, QString("claude"), roster);
    ASSERT_EQ(cast.size(), 2);
    EXPECT_EQ(cast[0].agentId, QStringLiteral("claude"));
    EXPECT_EQ(cast[1].agentId, QStringLiteral("codex"));
    EXPECT_EQ(roomCastMembers({"codex"}, QString("  "), roster).size(), 1);
    EXPECT_TRUE(roomCastMembers({"ghost"}, std::nullopt, roster).isEmpty());

    // Blank includes line breaks, and the value chosen comes back trimmed.
    EXPECT_EQ(firstNonBlank(QString(" \n "), QString(" word ")), QStringLiteral("word"));
    EXPECT_EQ(firstNonBlank(QString(" a "), QString("b")), QStringLiteral("a"));
    EXPECT_EQ(firstNonBlank(std::nullopt, QString("  ")), std::nullopt);
}

} // namespace room_watch_loop_test
