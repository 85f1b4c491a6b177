/*
 * Runs the context recycler against a local cloud server on a manual clock and checks the hand-off
 * text it builds for an agent. The fixture seeds one room with cards, messages and facts on the
 * server, while small local classes supply seats, overrides, holds and declined work. In the full
 * path a usage reading arms the recycler, the end of a turn starts the gathering, and the result
 * is posted to the listener and kept as a pending hand-off. Other tests call the gathering or the
 * resume prompt directly to look at single fields. Time matters in one place: the track record is
 * read again only after the clock has moved on.
 */
#include "agents/recycler/context_recycler.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_text.h"
#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "app/context_recycle_wiring.h"
#include "coordination/delivery/interrupted_work.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/dispatch_state_fact.h"
#include "diagnostics/bug_reports/defect_corpus_store.h"
#include "rooms/room_coordinator_override_registry.h"
#include "teams/recipe_store.h"

#include "board_objects.h"
#include "event_log.h"
#include "facts.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "task_board.h"
#include "task_runner.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace context_recycle_test {

using LocalCloud::LocalCloudServer;
using TestSupport::ManualClock;

// Returns whatever seats the test has put in; each pair is a persona-and-room key and the name of
// the agent seated there.
class SeatedRecipes final : public PersonaReading
{
public:
    QList<QPair<QString, QString>> seats;
    QList<QPair<QString, QString>> seatByPersonaRoom() const override { return seats; }
};

class Overrides final : public RoomCoordinatorOverrideRegistry
{
public:
    // Maps a room id to the id of the agent that coordinates it.
    QHash<QString, QString> table;
    QHash<QString, QString> overrides() const override { return table; }
};

// Supervision's reading: every value decodes to one open ask and a steps record.
class ScriptedDispatchState final : public DispatchStateReading
{
public:
    bool held = false;
    std::optional<DispatchStateFact> decode(const QString &value) const override
    {
        // Only the presence of the word is checked, so the empty list stored by the fixture still
        // decodes to one open ask. Any other value decodes to nothing.
        if (!value.contains(QStringLiteral("outstanding")))
            return std::nullopt;
        DispatchStateFact fact;
        DispatchStateFact::Outstanding ask;
        ask.targets = {QStringLiteral("Rex")};
        ask.ask = QStringLiteral("review the release notes");
        fact.outstanding = {ask};
        // The line break in the title is deliberate: the hand-off has to show it as "Ship it" on
        // one line. The numbers come out as run 2, step 3 of 4.
        fact.steps
            = DispatchStateFact::Steps {QStringLiteral("rcp"), QStringLiteral("Ship\nit"), 2, 3, 4};
        return fact;
    }
    bool isBoardHeld(const std::optional<QString> &scope) const override
    {
        // A hold needs a scope, so a reading without one is never held.
        return held && scope.has_value();
    }
};

// A second source of holds, separate from the dispatch state's own answer; either one is enough to
// leave out the commitments.
class HeldBoards final : public BoardHoldRegistry
{
public:
    QSet<QString> scopes;
    QSet<QString> held() const override { return scopes; }
};

class Declined final : public InterruptedWorkReading
{
public:
    bool declined = false;
    bool declinedThisLaunch() const override { return declined; }
};

// Claude coordinates the seeded room through an override, while codex is the coordinator of the
// whole workspace. The tests rely on this difference.
class ContextRecycleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The server, the API client and the recycler share one clock, so their times agree and
        // move only when a test advances it.
        cloud = LocalCloudServer::start(&clock);
        ASSERT_TRUE(cloud);
        auto &state = cloud->state();
        ws = state.createWorkspace("Crew", "crew", LocalCloudServer::developmentUser.id).id;
        api = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);

        // A room with a name, an objective, the agent's claimed card, another agent's card and
        // the agent's messages there.
        room = state.area<LocalCloud::BoardObjects>()
                   .createWorkPackage(state, ws,
                                      {QStringLiteral("Ship the\nrelease"),
                                       QStringLiteral("Launch"), std::nullopt})
                   .value("id")
                   .toString();
        linkCard("Write the notes", "claude");
        linkCard("Design the banner", "codex");
        // Nine messages are one more than the hand-off keeps, so "Progress 1" drops out and the
        // list starts at "Progress 2". The message from codex shows that other agents' messages in
        // the same room are filtered out.
        for (int i = 1; i <= 9; ++i)
            postMessage(QStringLiteral("claude"), QStringLiteral("Progress %1").arg(i));
        postMessage(QStringLiteral("codex"), QStringLiteral("Not mine"));
        // Both facts carry the room id in their key, which is why an agent whose scope is not this
        // room does not get them.
        setFact(QStringLiteral("dispatch-state:") + room, QStringLiteral("{\"outstanding\":[]}"));
        setFact(QStringLiteral("coordinator-handoff:") + room,
                QJsonObject {{QStringLiteral("note"), QStringLiteral("Rex owes the notes.")}});

        // The key joins the persona id and the room id with the unit separator U+001F.
        recipes.seats = {{QStringLiteral("rcp_writer\u001F") + room, QStringLiteral("Claude")}};
        overrides.table = {{room, QStringLiteral("claude")}};
        sessions.setWorkspace(QStringLiteral("claude"), ws);

        // The initializers are positional and have to follow the order of the members in Services.
        ContextRecycler::Services services {
            clock,
            registry,
            sessions,
            telemetry,
            *api,
            usage,
            contextHandoffSources({*api, recipes, overrides,
                                   [] { return std::optional<QString>(QStringLiteral("codex")); },
                                   dispatchState, declined, holds, defects})};
        // Only claude is on the roster. Nova is the display name, which the posted payload must
        // carry beside the agent id.
        services.rosterAgent = [](const QString &id) -> std::optional<ContextRecycler::RosterRow> {
            if (id != QStringLiteral("claude"))
                return std::nullopt;
            return ContextRecycler::RosterRow {id, QStringLiteral("claude"),
                                               QStringLiteral("Nova")};
        };
        services.workspaceId = [this] { return std::optional<QString>(ws); };
        // The listener turns each recycle into its payload and appends it to posted, so the length
        // of that list is the number of recycles announced.
        recycler = std::make_unique<ContextRecycler>(
            std::move(services),
            ContextRecycler::Listeners {
                .onRecycle
                = [this](const ContextRecycler::RosterRow &row,
                         const QString &cause) { posted << contextRecyclePayload(row, cause); },
                .onRecycleStarted = [](const QString &) {},
                .onCapReached = [](const QString &) {}});
    }

    // Creates a card, has the holder claim it and ties it to the room, which are the things that
    // make it an open task of that agent there.
    void linkCard(const char *title, const char *holder)
    {
        auto &state = cloud->state();
        auto &board = state.area<LocalCloud::TaskBoard>();
        const QString card = board.create(state, ws, title, QString(), QStringLiteral("manual"))
                                 .value("id")
                                 .toString();
        board.act(state, ws, card, QStringLiteral("claim"), holder, {});
        // The edge is written straight into the server's state; its direction is from the room to
        // the card.
        state.area<LocalCloud::BoardObjects>().edges[ws].append(
            {{"id", "edge_" + card},
             {"source", room},
             {"target", card},
             {"type", "contains"},
             {"created_at", state.timestamp()}});
    }

    // A message of the agent in the room.
    void postMessage(const QString &agent, const QString &text)
    {
        // The room is the event's subject and the agent is both source and actor, so a message can
        // be found by room and by author.
        LocalCloud::EventLog::NewEvent event;
        event.topic = QStringLiteral("agent.message");
        event.type = QStringLiteral("agent.message");
        event.payload = QJsonObject {{QStringLiteral("text"), text}};
        event.subjectObjectId = room;
        event.source = agent;
        event.actorId = agent;
        cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), ws, std::move(event));
    }

    void setFact(const QString &key, const QJsonValue &value)
    {
        cloud->state().area<LocalCloud::Facts>().put(
            ws, key, {{"key", key}, {"value", value}, {"object_id", "obj_" + key}});
    }

    // Takes claude through the two steps of a recycle. The order matters: the reading has to arm
    // the recycler before the turn ends, and the end of the turn then starts the gathering.
    void armAndEndTurn()
    {
        AgentUsageSnapshots::Snapshot snapshot;
        // 150000 of 200000 tokens is a fill of 75 percent, enough to arm.
        snapshot.reading.context = ContextFill {150000, 200000};
        snapshot.refreshedAt = clock.now();
        recycler->evaluate({{QStringLiteral("claude"), snapshot}});
        recycler->workEnded(QStringLiteral("claude"), WorkEndReason::ObservedIdle, std::nullopt);
    }

    ManualClock clock;
    std::unique_ptr<LocalCloudServer> cloud;
    QString ws;
    QString room;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    std::unique_ptr<URLSessionAPIClient> api;
    TerminalRegistry registry;
    AgentSessionScope sessions;
    DispatchTelemetrySink telemetry;
    AgentUsageSnapshots usage;
    SeatedRecipes recipes;
    Overrides overrides;
    ScriptedDispatchState dispatchState;
    Declined declined;
    HeldBoards holds;
    // Takes the shared clock, so advancing it ages what the store has read.
    DefectCorpusStore defects {clock};
    // Declared after the services it is built from, so it is destroyed before them.
    std::unique_ptr<ContextRecycler> recycler;
    QList<QVariantMap> posted;
};

} // namespace context_recycle_test

using namespace context_recycle_test;

TEST_F(ContextRecycleTest, ATurnEndAtSeventyFivePercentPostsOneRecycleWithTheRoomsHandoff)
{
    armAndEndTurn();
    // The gathering reads from the server asynchronously, so the post arrives only after the event
    // loop has run.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !posted.isEmpty(); }));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].value("cause"), QStringLiteral("context recycle (budget)"));
    EXPECT_EQ(posted[0].value("agentID"), QStringLiteral("claude"));
    EXPECT_EQ(posted[0].value("displayName"), QStringLiteral("Nova"));

    const auto handoff = recycler->takePendingHandoff(QStringLiteral("claude"));
    ASSERT_TRUE(handoff);
    // The whole text has a limit of 1800 characters, counted by the terminal's own measure and not
    // by QString::size().
    EXPECT_LE(TerminalText::characterCount(*handoff), 1800);
    // Sections are parted by a blank line, so a blank line inside any of them would change the
    // count. That is one reason line breaks in names and objectives must be flattened.
    const QStringList sections = handoff->split(QStringLiteral("\n\n"));
    ASSERT_EQ(sections.size(), 8) << handoff->toStdString();
    EXPECT_EQ(sections[0], ContextHandoffInputs::recycleLead);
    EXPECT_EQ(sections[1], ContextHandoffInputs::coordinatorLine(QStringLiteral("Launch")));
    EXPECT_EQ(sections[2], QStringLiteral("Room objective: Ship the release"));
    // The exact match also proves that the card held by codex is left out.
    EXPECT_EQ(sections[3], QStringLiteral("Your open tasks:\n- Write the notes \u2014 claimed"));
    EXPECT_EQ(sections[4],
              QStringLiteral("Your own hand-off note from last session: Rex owes "
                             "the notes."));
    EXPECT_EQ(sections[5], QStringLiteral("Steps \"Ship it\": run 2, step 3 of 4."));
    EXPECT_TRUE(sections[6].contains(QStringLiteral("review the release notes")));
    EXPECT_TRUE(sections[7].startsWith(
        QStringLiteral("Your recent messages (oldest first):\n- Progress 2\n")));
    EXPECT_TRUE(sections[7].endsWith(QStringLiteral("- Progress 9")));
    EXPECT_FALSE(handoff->contains(QStringLiteral("Not mine")));
}

TEST_F(ContextRecycleTest, ACoordinatorsHandoffCarriesTheTrackRecordOnceEnoughWorkIsDone)
{
    auto &objects = cloud->state().area<LocalCloud::MemoryObjects>();
    // Each call files one completed implementation task claimed by claude, the unit that the track
    // record counts.
    const auto completedCard = [&] {
        objects.create(cloud->state(), ws, "task", "done",
                       QJsonObject {{"task_type", "implementation"},
                                    {"criteria_total", 2},
                                    {"status", "completed"}},
                       QJsonObject {{"claim", QJsonObject {{"agent_id", "claude"}}}});
    };
    for (int i = 0; i < 5; ++i)
        completedCard();
    // One practice credited to claude for the same task type; the expected line later reads "1 of
    // 6" landed clean.
    objects.create(cloud->state(), ws, "practice", "clean",
                   QJsonObject {{"attributed_agent", "claude"}, {"task_type", "implementation"}},
                   std::nullopt);
    auto inputs = TestSupport::runTask(recycler->gatherInputs(QStringLiteral("claude")));
    ASSERT_TRUE(inputs);
    EXPECT_EQ(inputs->trackRecordLine, std::nullopt) << "five completed cards are too few";

    // The sixth card is enough for a track record, yet the line stays absent because the store
    // still answers from its earlier reading.
    completedCard();
    inputs = TestSupport::runTask(recycler->gatherInputs(QStringLiteral("claude")));
    ASSERT_TRUE(inputs);
    EXPECT_EQ(inputs->trackRecordLine, std::nullopt) << "the corpus is still fresh";
    // After 301 s the earlier reading is too old, and the next gathering sees all six cards.
    clock.advance(std::chrono::seconds(301));
    inputs = TestSupport::runTask(recycler->gatherInputs(QStringLiteral("claude")));
    ASSERT_TRUE(inputs);
    EXPECT_EQ(inputs->trackRecordLine,
              QString("Track record in this workspace: 1 of 6 recent completions landed clean; "
                      "0 improvement notes on file."));
}

TEST_F(ContextRecycleTest, DeclinedWorkOrAHeldBoardLeavesTheCommitmentsOut)
{
    // Each round switches on one reason and switches the other two off: declined work, a hold in
    // the dispatch state, then a hold on the room. So each has to work alone, and a change after
    // set-up has to reach the next gathering.
    for (const int reason : {0, 1, 2}) {
        declined.declined = reason == 0;
        dispatchState.held = reason == 1;
        holds.scopes = reason == 2 ? QSet<QString> {room} : QSet<QString> {};
        const auto inputs = TestSupport::runTask(recycler->gatherInputs(QStringLiteral("claude")));
        ASSERT_TRUE(inputs);
        EXPECT_TRUE(inputs->priorCommitments.isEmpty());
        // The steps come from the same decoded fact but stay, since only the open asks are
        // withheld.
        EXPECT_TRUE(inputs->priorSteps);
    }
}

TEST_F(ContextRecycleTest, AResetWhileGatheringStoresAndPostsNothing)
{
    armAndEndTurn();
    // Shows that the gathering is under way; without this the test could pass because nothing had
    // started.
    ASSERT_TRUE(recycler->recycling().contains(QStringLiteral("claude")));
    recycler->reset();
    // The gathering's reads still run to their end; give them time, then nothing is posted.
    const auto probe = TestSupport::runTask(recycler->gatherInputs(QStringLiteral("claude")));
    ASSERT_TRUE(probe);
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(recycler->pendingHandoff().isEmpty());
}

TEST_F(ContextRecycleTest, TheResumeRecapIsForCoordinatorsWithSomethingToResume)
{
    auto recap = TestSupport::runTask(recycler->resumePrompt(QStringLiteral("claude")));
    // The outer optional tells whether the task finished, the inner one whether there is a recap
    // to show.
    ASSERT_TRUE(recap && *recap);
    EXPECT_TRUE((*recap)->startsWith(ContextHandoffInputs::resumeLead));
    // This agent has no seat, no override and no role as workspace coordinator, so the task
    // finishes with an empty recap.
    recap = TestSupport::runTask(recycler->resumePrompt(QStringLiteral("ollama")));
    ASSERT_TRUE(recap);
    EXPECT_FALSE(*recap);

    // The workspace coordinator without a seat: "this workspace", facts under "__general__".
    const auto inputs = TestSupport::runTask(recycler->gatherInputs(QStringLiteral("codex")));
    ASSERT_TRUE(inputs);
    EXPECT_EQ(inputs->coordinatorScopeName, QStringLiteral("this workspace"));
    EXPECT_FALSE(inputs->objective);
    // Codex did post in the seeded room, but its scope here is the workspace, so that message does
    // not count.
    EXPECT_TRUE(inputs->recentMessages.isEmpty());
    // The only note is filed under the room's key, so a lookup under the general key finds none.
    EXPECT_FALSE(inputs->priorHandoffNote);
}
