// The participants sidebar's board poll against the stand-in: the card each agent holds, the
// 3 s period on the injected sleeper, failures kept quiet, and a workspace switch.
#include "board_cards.h"
#include "coordination/participants/sidebar_participants_model.h"
#include "stand_in_client.h"
#include "task_board.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace sidebar_participants_model_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::TaskBoard;
using TestSupport::waitUntil;

class SidebarWork
    : public testing::Test
    , protected TestSupport::StandInClient
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        model = std::make_unique<SidebarParticipantsModel>(*client, clock);
    }

    // A card of the workspace, claimed (and started when asked) by the agent.
    QString card(const QString &workspace, const QString &title,
                 const std::optional<QString> &holder = std::nullopt, bool start = false)
    {
        // Cards are written straight into the server's state rather than over HTTP, so setting up
        // a board adds nothing to the requests that listRequests counts.
        LocalCloud::CloudState &state = cloud->state();
        const QString id = state.area<TaskBoard>()
                               .create(state, workspace, title, title, "dev")
                               .value("id")
                               .toString();
        if (holder)
            state.area<TaskBoard>().act(state, workspace, id, "claim", *holder, {});
        // The start has to follow the claim by the same agent; asking for a start without naming a
        // holder leaves the card unclaimed.
        if (holder && start)
            state.area<TaskBoard>().act(state, workspace, id, "start", *holder, {});
        return id;
    }

    // Matches the method and the whole path, so reads of another workspace's board are not
    // counted. Each match adds 1 through the bool.
    int listRequests(const QString &workspace) const
    {
        int count = 0;
        for (const auto &request : cloud->received())
            count += request.method == "GET"
                && request.path == "/api/workspaces/" + workspace + "/tasks";
        return count;
    }

    // How many 3 s waits the loop has begun (the stand-in sleeps on the same clock).
    qsizetype waits() const { return clock.sleepRequests().count(TallowinKit::Milliseconds(3000)); }

    std::unique_ptr<SidebarParticipantsModel> model;
};

} // namespace

// Cards 2 and 7 both belong to "claude" once "claude-code" is made canonical, and the later card
// in the list wins. Its lease from the year 2000 does not disqualify it, and card 3 keeps the
// spaces around its title. Ready, blocked, completed and holderless cards give no line.
TEST(SidebarWorkLines, OnlyClaimedAndRunningCardsWithAHolderGiveALineUnderTheCanonicalId)
{
    using TestSupport::boardCard;
    const QList<CoordinationTask> tasks {
        boardCard({"1", TaskStatus::Ready, "codex", {}, "Ready one"}),
        boardCard({"2", TaskStatus::Claimed, "claude-code", {}, "Write the parser"}),
        boardCard({"3", TaskStatus::Running, "codex", {}, "  Spaces kept  "}),
        boardCard({"4", TaskStatus::Blocked, "cursor", {}, "Blocked"}),
        boardCard({"5", TaskStatus::Claimed, std::nullopt, {}, "No holder", true}),
        boardCard({"6", TaskStatus::Completed, "gemini", {}, "Done"}),
        boardCard({"7", TaskStatus::Running, "claude",
                   QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC),
                   "Expired lease, later card"}),
    };
    const QHash<QString, QString> expected {{"claude", "Expired lease, later card"},
                                            {"codex", "  Spaces kept  "}};
    EXPECT_EQ(SidebarParticipantsModel::workLines(tasks), expected);
}

TEST_F(SidebarWork, AClaimedCardsTitleShowsAfterOnePollAndTheBoardIsReadEveryThreeSeconds)
{
    card(ws, "Write the parser", "claude-code", true);
    card(ws, "Nobody's");
    int changes = 0;
    QObject::connect(model.get(), &SidebarParticipantsModel::workChanged, [&] { ++changes; });
    model->start(ws);
    ASSERT_TRUE(waitUntil([&] { return !model->work().isEmpty(); }));
    EXPECT_EQ(model->workLine("claude"), "Write the parser");
    // Lookups are brought to the canonical id as well, so the name under which the card was
    // claimed finds the same line as "claude".
    EXPECT_EQ(model->workLine("Claude-Code"), "Write the parser");
    // The loop must already be asleep before the clock is advanced. A wait begun after the advance
    // would count its 3 s from the later time, and the next poll would not come.
    ASSERT_TRUE(waitUntil([&] { return waits() == 1; }));

    // An unchanged board publishes nothing; a new claim shows after the next period.
    const int publishedOnce = changes;
    clock.advance(3000ms);
    // Waiting for the second sleep as well as the second request gives the reply time to be
    // handled; the request alone would let the change count be compared too early.
    ASSERT_TRUE(waitUntil([&] { return listRequests(ws) == 2 && waits() == 2; }));
    EXPECT_EQ(changes, publishedOnce);
    card(ws, "Review", "codex");
    clock.advance(3000ms);
    ASSERT_TRUE(waitUntil([&] { return model->workLine("codex").has_value(); }));
}

TEST_F(SidebarWork, AFailedReadKeepsTheLastLinesAndTheNextTryFollowsThreeSecondsLater)
{
    card(ws, "Write the parser", "claude");
    model->start(ws);
    ASSERT_TRUE(waitUntil([&] { return model->workLine("claude").has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return waits() == 1; }));
    // Added while the loop is asleep after a good read, so the failure meets the second poll, when
    // there is already a line to lose.
    cloud->faults().add(
        Fault::status(503, "unavailable", "down").on("GET", "/api/workspaces/" + ws + "/tasks"));
    clock.advance(3000ms);
    // A second 3 s wait shows that the loop survived the 503 and keeps its usual period.
    ASSERT_TRUE(waitUntil([&] { return listRequests(ws) == 2 && waits() == 2; }));
    EXPECT_EQ(model->workLine("claude"), "Write the parser");
}

TEST_F(SidebarWork, WithoutAWorkspaceNothingIsAskedAndTheLinesStayEmpty)
{
    model->start(std::nullopt);
    // Something that should not happen can't be waited for, so the event loop runs for a short
    // real time before the counts are checked.
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(model->work().isEmpty());
    EXPECT_EQ(waits(), 0);
    EXPECT_EQ(listRequests(ws), 0);
}

TEST_F(SidebarWork, AfterAWorkspaceSwitchNoLineOfTheOldWorkspaceShows)
{
    const QString other
        = cloud->state()
              .createWorkspace("Other", "other", LocalCloud::LocalCloudServer::developmentUser.id)
              .id;
    card(ws, "Old workspace's card", "claude");
    card(other, "New workspace's card", "codex");
    // The old workspace's answer is held back until after the switch.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // The gate holds only the old workspace's path, so the new workspace's read can finish while
    // the old reply is pending.
    cloud->faults().add(Fault::held(gate).on("GET", "/api/workspaces/" + ws + "/tasks"));
    model->start(ws);
    // The old read has to be under way before the switch; otherwise there would be no late reply
    // to test.
    ASSERT_TRUE(waitUntil([&] { return listRequests(ws) == 1; }));
    model->start(other);
    ASSERT_TRUE(waitUntil([&] { return model->workLine("codex").has_value(); }));
    // Opened only once the new line shows, so the old reply is the last to arrive and would
    // overwrite or join the new lines if it were still accepted.
    gate->open();
    TestSupport::processEventsFor(200ms);
    // Compares the whole table, so a leftover "claude" entry fails as well as a wrong "codex" one.
    EXPECT_EQ(model->work(), (QHash<QString, QString> {{"codex", "New workspace's card"}}));

    // Stopping ends the loop: no further read follows its wait.
    model->stop();
    const int reads = listRequests(other);
    // Covers three periods of 3 s, so a loop still running would be woken from its wait and read
    // the board again.
    clock.advance(9000ms);
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(listRequests(other), reads);
}

} // namespace sidebar_participants_model_test
