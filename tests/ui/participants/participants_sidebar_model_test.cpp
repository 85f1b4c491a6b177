// The participants roster without a window, over the program's roster store reading the
// stand-in: one agent per persona in its group, the board's work lines, bulk wake and shut-down,
// the coordinator choice and its confirmation, the team switcher and the room team's note.
#include "participants_world.h"

#include "board_cards.h"
#include "task_board.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace participants_sidebar_model_test {

namespace {

using namespace std::chrono_literals;
using namespace participants_world;
using TestSupport::waitUntil;

// Tests derive from this fixture, so inheriting World as protected lets them use its stores and
// helpers, such as `roster`, `recipes` and `clock`, by plain name. The model is made in each test,
// after its data has been seeded.
class Sidebar
    : public testing::Test
    , protected World
{
protected:
    void SetUp() override { ASSERT_TRUE(cloud); }

    // The model's actions capture this fixture and write into its lists. Each test holds the model
    // in a local, which goes before the fixture does.
    std::unique_ptr<ParticipantsSidebarModel> makeModel(ParticipantsSidebarScope scope = {})
    {
        // A default scope has no workspace, so it gets the fixture's own. A scope that names one
        // is left as it is.
        if (!scope.workspaceId)
            scope.workspaceId = ws;
        // Starts from actions that do nothing visible here and replaces the five that tests read
        // back.
        ParticipantsSidebarActions actions = quietActions();
        actions.onWake = [this](const DiscussionAgent &agent) { woken << agent.agentId; };
        actions.onAction = [this](const DiscussionAgent &agent, ParticipantMenuAction action) {
            acted << agent.agentId + ":" + QString::number(int(action));
        };
        // Written as the kind and then the ids in the order received, such as "wake:dee-a,ed,fa",
        // so one comparison covers the kind, the members and their order.
        actions.onBulk = [this](const QList<DiscussionAgent> &agents, ParticipantBulkKind kind) {
            bulk << (kind == ParticipantBulkKind::Wake ? "wake:" : "shutdown:")
                    + idsOf(agents).join(",");
        };
        // No team is recorded as the word "destination", so that a call without a team still
        // leaves an entry to compare.
        actions.manageTeams = [this](const std::optional<QString> &team) {
            managed << team.value_or("destination");
        };
        actions.copyText = [this](const QString &text) { copied << text; };
        return std::make_unique<ParticipantsSidebarModel>(shared(), actions, *client, scope);
    }

    QStringList woken, acted, bulk, managed, copied;
};

} // namespace

TEST_F(Sidebar, OneRowPerPersonaInTheNeedsYouWorkingOnlineAndOfflineGroups)
{
    seedTeam();
    auto model = makeModel();
    ASSERT_EQ(model->body(), ParticipantsSidebarModel::Body::List);
    EXPECT_EQ(idsOf(model->listedAgents()),
              (QStringList {"ada", "bo", "cy", "dee-a", "ed", "fa", "gus", "lin"}));
    const QList<TeamBoxGroups::Bucket> buckets = model->buckets(model->listedAgents());
    ASSERT_EQ(buckets.size(), 4);
    // A bucket holds its group, the ids shown as rows and the ids folded away. The third is empty
    // in every group but Offline.
    EXPECT_EQ(buckets[0], (TeamBoxGroups::Bucket {TeamBoxGroup::NeedsYou, {"ada"}, {}}));
    EXPECT_EQ(buckets[1], (TeamBoxGroups::Bucket {TeamBoxGroup::Working, {"bo"}, {}}));
    EXPECT_EQ(buckets[2], (TeamBoxGroups::Bucket {TeamBoxGroup::Online, {"cy", "lin"}, {}}));
    // The agent running elsewhere explains itself and stays a full row while the others fold.
    EXPECT_EQ(buckets[3],
              (TeamBoxGroups::Bucket {TeamBoxGroup::Offline, {"gus"}, {"dee-a", "ed", "fa"}}));
    EXPECT_EQ(model->toggleTitle(buckets[3]), "Show all");
    model->toggleExpandOffline();
    // Asked for again, because the list above was computed before the toggle. With nothing folded,
    // "gus" returns to its place after "fa", where the folded view showed it alone.
    const auto unfolded = model->buckets(model->listedAgents()).last();
    EXPECT_EQ(unfolded.rows, (QStringList {"dee-a", "ed", "fa", "gus"}));
    EXPECT_EQ(model->toggleTitle(unfolded), "Show less");

    // Online counts more than the Online group: "ada" needs attention and "bo" is working, and
    // with "cy" and "lin" they make 4.
    EXPECT_EQ(model->onlineCount(), 4);
    EXPECT_EQ(AgentRowState::label(model->rowInputs(agentNamed(model->participants(), "bo"))),
              "Working…");
    // "lin" is the last of the listed agents above, and the other sort order brings it to the
    // front.
    model->toggleSort();
    EXPECT_EQ(idsOf(model->displayOrder()).first(), "lin");
}

QStringList itemTitles(const QList<ParticipantMenuItem> &items)
{
    QStringList titles;
    for (const ParticipantMenuItem &item : items)
        titles << item.title;
    return titles;
}

// The person's Stop pauses an agent outside a room, and the note says so and sends them here to
// resume it: the row reads "Paused" and offers "Resume", whatever of the turn or of the thinking
// before it still lingers, and draws no work line.
TEST_F(Sidebar, APausedAgentReadsPausedAndOffersResumeWhateverLingers)
{
    seedTeam();
    auto model = makeModel();
    // The thinking starts before the pause and is not ended, so both states hold at once and the
    // label has to choose the pause.
    thinking.begin("bo");
    pauses.setPaused("bo", true);
    const DiscussionAgent bo = agentNamed(model->participants(), "bo");
    const AgentRowState::Inputs inputs = model->rowInputs(bo);
    EXPECT_EQ(AgentRowState::label(inputs), "Paused");
    EXPECT_EQ(AgentRowState::emphasis(inputs), AgentRowState::Emphasis::Paused);
    EXPECT_FALSE(inputs.isWorking) << "no work line";
    EXPECT_TRUE(itemTitles(model->controlsItems(bo)).contains("Resume"));
    // Its turn no longer seen (the dispatch timed out): still paused, not standing by.
    clock.advance(std::chrono::seconds(200));
    // The row's inputs are computed again, since `inputs` above still describes the moment before
    // the clock moved.
    EXPECT_EQ(AgentRowState::label(model->rowInputs(bo)), "Paused");
}

// Paused before the program quit, an agent runs nowhere: its row reads "Paused" all the same,
// and offers "Resume", which starts it, where an offline agent offers "Start".
TEST_F(Sidebar, AnAgentPausedBeforeAQuitReadsPausedAndOffersResumeNotStart)
{
    seedTeam();
    auto model = makeModel();
    pauses.setPaused("dee-a", true);
    const DiscussionAgent dee = agentNamed(model->participants(), "dee-a");
    // The case rests on "dee-a" being offline. With an agent that was running, the missing "Start"
    // below would prove nothing.
    ASSERT_FALSE(dee.isOnline());
    const AgentRowState::Inputs inputs = model->rowInputs(dee);
    EXPECT_EQ(AgentRowState::label(inputs), "Paused");
    EXPECT_EQ(AgentRowState::emphasis(inputs), AgentRowState::Emphasis::Paused);
    EXPECT_EQ(AgentRowState::dot(inputs), AgentRowState::Dot::Warning);
    const QList<ParticipantMenuItem> items = model->rowContextItems(dee);
    EXPECT_TRUE(itemTitles(items).contains("Resume"));
    EXPECT_FALSE(itemTitles(items).contains("Start"));
    // The first item must be the pause toggle, the action behind resuming, and not a plain start.
    EXPECT_EQ(items.first().action, ParticipantMenuAction::TogglePause);
    // The comparison case: "fa" is offline as well but not paused, so it still gets "Start".
    EXPECT_TRUE(itemTitles(model->rowContextItems(agentNamed(model->participants(), "fa")))
                    .contains("Start"));
}

// In a room the person's Stop holds the board instead: the agent reads "Stopped" until its next
// turn begins.
TEST_F(Sidebar, AStoppedAgentReadsStoppedUntilItsNextTurn)
{
    seedTeam();
    auto model = makeModel();
    thinking.begin("bo");
    thinking.end("bo");
    // The seeded work of "bo" is still there, so the person's stop has to outrank it in both the
    // label and the work line.
    working.stopByPerson("bo", clock.now());
    const DiscussionAgent bo = agentNamed(model->participants(), "bo");
    EXPECT_EQ(AgentRowState::label(model->rowInputs(bo)), ParticipantsSidebarModel::stoppedLabel);
    EXPECT_FALSE(model->rowInputs(bo).isWorking);
    // An end seen as idle takes the place of the person's stop. The label is then free to show the
    // seeded work again, and "Stopped" is gone.
    working.stop("bo", "pane-2", true, clock.now(), WorkEndReason::ObservedIdle, std::nullopt);
    EXPECT_EQ(AgentRowState::label(model->rowInputs(bo)), "Working\u2026");
}

TEST_F(Sidebar, WakeAllHandsExactlyTheLaunchableOfflineAgentsAndShutDownAsksFirst)
{
    seedTeam();
    auto model = makeModel();
    // Four agents are offline but the title counts 3: "gus" runs elsewhere and cannot be launched
    // from here, so the wake list below leaves it out too.
    const auto candidates = model->bulkCandidates();
    EXPECT_EQ(ParticipantBulkAction::wakeTitle(candidates), "Wake all 3 offline");
    model->wakeAll();
    EXPECT_EQ(bulk, QStringList {"wake:dee-a,ed,fa"});

    EXPECT_EQ(model->shutdownConfirmation(), std::nullopt);
    // Asking only puts up the confirmation. The dialog names the four online agents, and nothing
    // reaches onBulk until its primary action runs.
    model->askShutdown();
    const std::optional<TWDialogSpec> spec = model->shutdownConfirmation();
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->key, "shutdownAgents");
    EXPECT_EQ(spec->kind, TWDialogSpec::Kind::Destructive);
    EXPECT_EQ(spec->title, "Shut down 4 agents?");
    EXPECT_EQ(spec->who.size(), 4);
    EXPECT_TRUE(bulk.size() == 1) << "nothing shut down before the answer";
    // Does what pressing the dialog's main button would do. The wake entry is already in `bulk`,
    // so the shut-down is read as its last entry.
    spec->primary.perform({});
    EXPECT_EQ(bulk.last(), "shutdown:ada,bo,cy,lin");
    // Answering and closing are separate calls: the first sends the bulk action, the second must
    // leave no confirmation behind.
    model->shutdownDismissed();
    EXPECT_EQ(model->shutdownConfirmation(), std::nullopt);
}

TEST_F(Sidebar, AClaimedCardsTitleShowsUnderItsOnlineAgentAfterOnePoll)
{
    seedTeam();
    auto &board = cloud->state().area<LocalCloud::TaskBoard>();
    const QString card
        = board.create(cloud->state(), ws, "Write the parser", "", "dev").value("id").toString();
    // Claimed as "ADA" while the agent's id is "ada": the work line has to match the two without
    // regard to case.
    board.act(cloud->state(), ws, card, "claim", "ADA", {});
    auto model = makeModel();
    // Called after the card has been claimed, so that the first poll already finds it. The line
    // arrives later, hence the wait, and disappear() below pairs with this call.
    model->appear();
    ASSERT_TRUE(waitUntil(
        [&] { return model->workLine(agentNamed(model->participants(), "ada")).has_value(); }));
    EXPECT_EQ(model->workLine(agentNamed(model->participants(), "ada")), "Write the parser");
    model->disappear();
}

TEST_F(Sidebar, ACoordinatorOnAWeakModelWaitsForTheConfirmation)
{
    // The last value is the agent's model. Only Ada has one set here, and it is the reason she
    // needs a confirmation while Bo does not.
    add({"ada", "Ada", "claude", true, {}, "old-model"});
    add({"bo", "Bo", "codex", true});
    add({"lo", "Lo", "ollama", true});
    load();
    auto model = makeModel();
    const DiscussionAgent ada = agentNamed(model->participants(), "ada");
    // No title means that the menu has no coordinator item for this agent at all, though it is
    // online.
    EXPECT_EQ(model->coordinatorMenuTitle(agentNamed(model->participants(), "lo")), std::nullopt);
    ASSERT_EQ(model->coordinatorMenuTitle(ada), "Set as Coordinator");
    model->chooseCoordinatorItem(ada);
    // Choosing has only raised the question: the roster still has no coordinator.
    EXPECT_EQ(roster.coordinator().agentIdIfAny(), std::nullopt);
    std::optional<TWDialogSpec> spec = model->coordinatorConfirmation();
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->key, "leadBelowFrontier");
    EXPECT_EQ(spec->title, "Make Ada the lead anyway?");
    EXPECT_TRUE(spec->body.startsWith("Ada runs old-model, which is more than a step behind"));

    // Cancelling drops the change; confirming makes it once.
    model->coordinatorDismissed();
    EXPECT_EQ(model->coordinatorConfirmation(), std::nullopt);
    model->chooseCoordinatorItem(ada);
    // A dialog also closes after it is confirmed, so the dismissal follows the answer here. It
    // must not take back the change just made.
    model->coordinatorConfirmation()->primary.perform({});
    model->coordinatorDismissed();
    // The new coordinator reaches the roster after the call returns, so the test waits for it
    // before reading the menu title.
    ASSERT_TRUE(waitUntil([&] { return roster.coordinator().agentIdIfAny() == "ada"; }));
    EXPECT_EQ(model->coordinatorMenuTitle(ada), "Remove as Coordinator");

    // A current model changes at once.
    model->chooseCoordinatorItem(agentNamed(model->participants(), "bo"));
    // No question is raised, and Bo replaces Ada without her being removed first.
    EXPECT_FALSE(model->coordinatorToConfirm());
    ASSERT_TRUE(waitUntil([&] { return roster.coordinator().agentIdIfAny() == "bo"; }));
}

TEST_F(Sidebar, InARoomTheSeatHolderOfThePersonaBecomesTheRoomsCoordinator)
{
    add({"claude", "Claude", "claude", true});
    add({"claude-room", "Claude (room)", "claude", true});
    load();
    // The unit separator, U+001F, joins the role and its place in a seat's key: one key is "lead"
    // and "team", the other "lead" and "room-1".
    const QChar us(0x1F);
    recipes.seats = {{QString("lead") + us + "team", "claude-code"},
                     {QString("lead") + us + "room-1", "claude-room"}};
    recipes.write();
    // The scope holds the workspace, the room's agents, the room's team and the room itself. Only
    // "claude-room" is in this room, and no team is given.
    auto model = makeModel({ws, {"claude-room"}, std::nullopt, "room-1"});
    // The persona's team seat holder, as the roster lists it.
    const DiscussionAgent clicked = agentNamed(roster.agents(), "claude");
    model->chooseCoordinatorItem(clicked);
    // The click was on "claude", yet the override names "claude-room", the holder of that
    // persona's seat in this room. It is set for room-1 alone.
    EXPECT_EQ(overrides.calls, QStringList {"set:room-1:claude-room"});
    EXPECT_EQ(model->coordinatorMenuTitle(agentNamed(model->participants(), "claude-room")),
              "Remove as Coordinator");
    // Choosing the one who already holds the role removes it, so the same menu item works both
    // ways and the room's override is cleared.
    model->chooseCoordinatorItem(agentNamed(model->participants(), "claude-room"));
    EXPECT_EQ(overrides.calls.last(), "clear:room-1");
}

TEST_F(Sidebar, InARoomOnlyItsOwnLiveRemoteAgentsJoinTheTeamOnce)
{
    add({"claude", "Claude", "claude", true});
    // Rows carrying a room's remote check-in; only a remote agent's own counts.
    const auto withRemote = [this](const QString &id, const QString &kind, const QString &room,
                                   const QString &state) {
        add({id, id, kind});
        auto &rows = cloud->state().area<LocalCloud::Roster>().workspaces[ws].agents;
        // This is a copy of the row that add() has just appended. The check-in counts only once
        // the copy is written back two lines below.
        QJsonObject row = rows.last();
        row.insert("remote", QJsonObject {{"room_id", room}, {"state", state}});
        rows.last() = row;
    };
    // One row fits and three miss by one thing each: "gone" is revoked, "elsewhere" belongs to
    // room-2, and "stray" is not of the remote kind.
    withRemote("scout", "remote", "room-1", "active");
    withRemote("gone", "remote", "room-1", "revoked");
    withRemote("elsewhere", "remote", "room-2", "active");
    withRemote("stray", "claude", "room-1", "active");
    load();
    // The current team holds Claude alone: the stray row is not on it.
    recipes.deployed = {{"t-core", "Core", "claude", {"claude"}}};
    recipes.current = "t-core";
    recipes.write();
    auto model = makeModel({ws, {}, std::nullopt, "room-1"});
    // "claude" comes from the current team and "scout" from the room. The same data without a
    // room, below, leaves only the team.
    EXPECT_EQ(idsOf(model->participants()), (QStringList {"claude", "scout"}));
    auto lobby = makeModel({ws, {}, std::nullopt, std::nullopt});
    EXPECT_EQ(idsOf(lobby->participants()), QStringList {"claude"});
}

TEST_F(Sidebar, EnteringARoomAdoptsItsTeamWithANoteThatHidesAfterSixSecondsOrOnUndo)
{
    add({"ada", "Ada", "claude", true});
    add({"bo", "Bo", "codex", true});
    load();
    recipes.deployed = {{"t-room", "Room team", "ada", {"ada"}}, {"t-mine", "Mine", "bo", {"bo"}}};
    // The current team differs from the room's, so entering has something to adopt and something
    // to go back to.
    recipes.current = "t-mine";
    recipes.write();
    auto model = makeModel({ws, {"ada"}, "t-room", "room-1"});
    model->appear();
    EXPECT_EQ(recipes.store.currentTeamId(), "t-room");
    ASSERT_TRUE(model->adoption());
    // The note carries the name of the adopted team, to show, and the id of the one before it,
    // which undo needs.
    EXPECT_EQ(*model->adoption(), (RoomTeamAdoptionNotice {"Room team", "t-mine"}));
    EXPECT_EQ(model->activeTeamName(), "Room team");
    EXPECT_EQ(idsOf(model->participants()), QStringList {"ada"});
    // 5900 ms leaves the note up, and the 100 ms after it complete the six seconds. The note goes
    // by way of the event loop, so its end is waited for.
    clock.advance(5900ms);
    EXPECT_TRUE(model->adoption());
    clock.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return !model->adoption(); }));

    // Undo goes back and holds until the room changes.
    model->setScope({ws, {"ada"}, "t-mine", "room-2"});
    // Passing through room-2 makes "t-mine" current again, so room-3 brings a fresh adoption with
    // "t-mine" as the team to return to.
    model->setScope({ws, {"ada"}, "t-room", "room-3"});
    ASSERT_TRUE(model->adoption());
    model->undoAdoption(model->adoption()->previousTeamID);
    EXPECT_EQ(recipes.store.currentTeamId(), "t-mine");
    EXPECT_FALSE(model->adoption());
    // The room is still room-3 and only its agents have changed, so the undone team must not be
    // adopted again.
    model->setScope({ws, {"ada", "bo"}, "t-room", "room-3"});
    EXPECT_EQ(recipes.store.currentTeamId(), "t-mine");
    // Leaving the room while the note shows takes it away at once.
    model->setScope({ws, {"ada"}, "t-room", "room-4"});
    ASSERT_TRUE(model->adoption());
    model->setScope({ws, {}, std::nullopt, std::nullopt});
    EXPECT_FALSE(model->adoption());
    model->disappear();
}

TEST_F(Sidebar, TheSwitcherShowsTheCurrentTeamAndManagesTheSavedOne)
{
    add({"ada", "Ada", "claude", true});
    load();
    // Both teams are called "Core", so only their ids tell them apart. The first id has a space
    // and a dot to test the accessibility name.
    recipes.deployed = {{"core team.alpha", "Core", "ada", {"ada"}}, {"t2", "Core", "", {}}};
    recipes.write();
    auto model = makeModel({ws, {}, "t2", std::nullopt});
    EXPECT_EQ(model->activeTeamName(), "Core");
    EXPECT_TRUE(model->hasActiveTeam());
    auto items = model->teamItems();
    // The two teams' own entries stand at 0 and 3 of the six items, which is why the checks below
    // read just those.
    ASSERT_EQ(items.size(), 6);
    // The space and the dot both become hyphens: "core team.alpha" gives "core-team-alpha".
    EXPECT_EQ(items[0].accessibilityId, "participants.team.core-team-alpha");
    EXPECT_EQ(items[0].symbol, "bookmark");
    // The checkmark stands in for a team's usual symbol: "t2" has it now and shows "person.3" once
    // the other team is chosen.
    EXPECT_EQ(items[3].symbol, "checkmark");
    model->chooseTeam("core team.alpha");
    EXPECT_EQ(model->teamItems()[0].symbol, "checkmark");
    EXPECT_EQ(model->teamItems()[3].symbol, "person.3");
    // The chosen team is deployed but not saved yet, so this call passes no team and is recorded
    // as "destination". After the save below, the same call passes the id.
    model->manageTeams();
    recipes.saved = {{"core team.alpha", "Core", "", {}}};
    // Takes over the choice made through the store, so that writing the recipes does not replace
    // it with an older value.
    recipes.current = recipes.store.currentTeamId();
    recipes.write();
    model->manageTeams();
    EXPECT_EQ(managed, (QStringList {"destination", "core team.alpha"}));
    model->chooseAllAgents();
    // All agents means no current team, not a team that holds everyone.
    EXPECT_EQ(recipes.store.currentTeamId(), std::nullopt);
}

TEST_F(Sidebar, BeforeTheFirstRosterLoadASkeletonSizedByTheCachedCount)
{
    // Nothing has been loaded yet, which is what makes the body a skeleton and not an empty list.
    auto model = makeModel();
    EXPECT_EQ(model->body(), ParticipantsSidebarModel::Body::Skeleton);
    // With no cached count there are 3 rows. A cached count is kept between 1 and 24: 40 becomes
    // 24, and 0 becomes 1.
    EXPECT_EQ(model->skeletonRows(), 3);
    loadingCounts.record(LoadingCountsCache::Kind::Participants, 40, ws);
    EXPECT_EQ(model->skeletonRows(), 24);
    loadingCounts.record(LoadingCountsCache::Kind::Participants, 0, ws);
    EXPECT_EQ(model->skeletonRows(), 1);
    load();
    // The load has finished and found nobody, so the skeleton gives way to the empty state and not
    // to a list without rows.
    EXPECT_EQ(model->body(), ParticipantsSidebarModel::Body::Nothing);
}

TEST_F(Sidebar, MenusOfferCopyLogToInAppAgentsAndHandTheTranscriptToTheClipboard)
{
    add({"ondevice", "Local Lin", "mlx", true});
    add({"ada", "Ada", "claude", true});
    load();
    // Gives Ada a console, which puts "Show Console" first among her controls.
    consoles.insert("ada");
    auto model = makeModel();
    const DiscussionAgent local = agentNamed(model->participants(), "ondevice");
    QList<ParticipantMenuItem> items = model->rowContextItems(local);
    // Looked up by what the item does, so its wording and its place in the menu may change.
    const auto copy = std::find_if(items.cbegin(), items.cend(), [](const auto &item) {
        return item.does == ParticipantMenuItem::Does::CopyLog;
    });
    // Stops the test before the iterator is dereferenced if the item is not offered.
    ASSERT_NE(copy, items.cend());
    // This item goes to copyText with the agent's transcript. Shutdown, the last of Ada's controls
    // below, goes through onAction instead, so each kind lands in its own list.
    model->perform(local, *copy);
    EXPECT_EQ(copied, QStringList {"Transcript of ondevice"});

    const DiscussionAgent ada = agentNamed(model->participants(), "ada");
    const auto controls = model->controlsItems(ada);
    EXPECT_EQ(controls.first().title, "Show Console");
    model->perform(ada, controls.last());
    EXPECT_EQ(acted, QStringList {"ada:" + QString::number(int(ParticipantMenuAction::Shutdown))});
}

} // namespace participants_sidebar_model_test
