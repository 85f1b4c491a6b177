// What a room's coordinator is handed with each dispatch: the brief of what its session has not
// seen, the cached decisions and board, the coordinator context, and an in-app coordinator's
// system prompt.
#include "coordination/pipeline/coordinator_system_prompt.h"
#include "coordination/pipeline/room_brief_sessions.h"

#include "coordination/delivery/coordinator_prompt_texts.h"
#include "coordination/delivery/in_app_coordinator_text.h"
#include "coordination/room_open_questions.h"
#include "coordination/supervision/coordinator_directory.h"
#include "manual_clock.h"
#include "room_and_team_doubles.h"
#include "roster_agents.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace room_brief_sessions_test {

namespace {

using namespace std::chrono_literals;
using TallowinKit::CoordinationEvent;
using TallowinKit::JSONValue;
using TestSupport::runTask;

// Serves as event subject, board id and cache key at once. Its form matters: boardCacheKey() keeps
// this id as a key of its own, while one such as "disc_1" falls back to the shared workspace key.
const QString room = QStringLiteral("obj_12345678-1234-1234-1234-123456789abc");

// The subject is always the room, but the payload names it only with withRoom. The two are kept
// apart because a subject alone, in a room without a team, does not bring the room's messages into
// the brief. The text is always set, which threadLine in the fixture relies on.
CoordinationEvent message(qint64 seq, const QString &source, const QString &text,
                          bool withRoom = false)
{
    CoordinationEvent event;
    event.id = QStringLiteral("ev_%1").arg(seq);
    event.type = QStringLiteral("agent.message");
    event.source = source;
    event.seq = seq;
    event.subject_object_id = room;
    JSONValue::Object payload {{"text", JSONValue::string(text)}};
    if (withRoom)
        payload.insert("room_id", JSONValue::string(room));
    event.payload = JSONValue::object(payload);
    return event;
}

// The title doubles as the id, so decisions within one test need different titles.
DecisionRecord decision(const QString &title, const QString &createdAt)
{
    DecisionRecord record;
    record.id = title;
    record.title = title;
    record.status = QStringLiteral("active");
    record.createdAt = createdAt;
    return record;
}

// Card 0 is ready and the others are completed, so a board of any size above zero has exactly one
// card to do.
QString board(int cards)
{
    QJsonArray tasks;
    for (int n = 0; n < cards; ++n)
        tasks.append(QJsonObject {{"id", QStringLiteral("task_%1").arg(n)},
                                  {"title", QStringLiteral("Card %1").arg(n)},
                                  {"status", n == 0 ? "ready" : "completed"}});
    return QString::fromUtf8(QJsonDocument(QJsonObject {{"tasks", tasks}}).toJson());
}

// Runs RoomBriefSessions over a real CoordinatorDirectory and fake sources. The sources read the
// fixture's fields at the time of each call, so a test can change the events, the pane or a
// failure between two briefs, and the counters show whether a cache answered instead.
class BriefSessionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each agent covers one case: claude is the room's coordinator, kit is online with the
        // planning role, eve is offline, and ghost has no kind and is left out of the
        // coordinator's texts.
        roster = {
            rosterAgent("claude", "Claude", {.kind = "claude", .status = "online"}),
            rosterAgent("kit", "Kit",
                        {.kind = "codex", .status = "online", .roles = QStringList {"planning"}}),
            rosterAgent("eve", "Eve", {.kind = "cursor", .status = "offline"}),
            rosterAgent("ghost", "Ghost", "online")};
        index.titles = {{room, "Site"}};
        recipes.teams = {{room, "team_1"}};
        recipes.deployed = {{room, DeployedTeam {"team_1", "Core"}}};
        recipes.cast = {{room, {"claude", "kit", "eve", "ghost"}}};
        // This override is what makes claude the coordinator. No coordinator refresh is run here,
        // just the roster refresh below.
        overrides.byRoom = {{room, "claude"}};
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        callbacks.listAgents
            = [this](QString) -> QCoro::Task<QList<DiscussionAgent>> { co_return roster; };
        directory = std::make_unique<CoordinatorDirectory>(
            "ws_1", callbacks, clock,
            CoordinatorDirectoryCollaborators {index, recipes, overrides});
        // Without a loaded roster the directory would know none of the agents, so a failed refresh
        // ends the set-up here.
        ASSERT_EQ(runTask(directory->refreshRoster()), true);

        RoomBriefSessions::Sources sources = RoomBriefSessions::Sources::none();
        // Returns every event whatever "after" says and just records the value. Leaving out
        // messages the session has already seen is therefore the work of the code under test, not
        // of this source.
        sources.workspace.roomEvents = [this](QString, QString, std::optional<qint64> after)
            -> QCoro::Task<std::optional<RoomBriefSessions::Events>> {
            eventReads << after;
            // A copy: QCoro moves from an lvalue of another type than the task's.
            co_return std::optional<RoomBriefSessions::Events>(roomEvents);
        };
        sources.workspace.decisions
            = [this](QString, QString) -> QCoro::Task<std::optional<QList<DecisionRecord>>> {
            // Counted before the failure check, so a failed read shows up in the count too. The
            // empty optional means a failed read, which is not the same as a room without
            // decisions.
            ++decisionReads;
            if (decisionsFail)
                co_return std::nullopt;
            co_return std::optional<QList<DecisionRecord>>(decisions);
        };
        sources.outstanding = [](const QString &scope, const QDateTime &) {
            return scope == room ? QStringList {"Kit on the login form"} : QStringList();
        };
        sources.workspace.listTasks
            = [this](std::optional<QString>, int limit,
                     std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
            ++boardReads;
            // The board may hold more cards than the limit asked for, since the reply ignores it.
            // EXPECT is used because ASSERT contains a plain return, which a coroutine does not
            // allow.
            EXPECT_EQ(limit, 50);
            co_return board(boardCards);
        };
        // Names the pane the agent runs in. A changed value starts a new session, and an empty one
        // means there is no pane to compare.
        sources.runtimeID = [this](const QString &) { return runtime; };
        // Reads the payload and its text without checking them, so events given to these tests
        // must come from message().
        sources.threadLine = [](const CoordinationEvent &event) -> std::optional<QString> {
            return event.source + ": "
                + *event.payload->objectDictionary()->value("text").stringValue();
        };
        sessions = std::make_unique<RoomBriefSessions>("ws_1", sources, *directory, questions,
                                                       providers, clock);
    }

    // The event's own id goes in as the excluded set, so the message being dispatched is not
    // repeated in its brief. A task that does not finish yields "(hung)" instead of a read from an
    // empty optional.
    QString brief(const CoordinationEvent &event, const QString &agent = "claude")
    {
        return runTask(sessions->roomBrief(event, agent, {event.id}, room)).value_or("(hung)");
    }

    TestSupport::ManualClock clock {QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    QList<DiscussionAgent> roster;
    FakeRoomBoardIndex index;
    FakePersonaReading recipes;
    FakeRoomOverrides overrides;
    FakeProviderRegistry providers;
    RoomOpenQuestions questions;
    std::unique_ptr<CoordinatorDirectory> directory;
    std::unique_ptr<RoomBriefSessions> sessions;
    RoomBriefSessions::Events roomEvents;
    QList<DecisionRecord> decisions;
    bool decisionsFail = false;
    // The lower bound passed to each event read, in order; an empty entry is a read from the
    // beginning.
    QList<std::optional<qint64>> eventReads;
    int decisionReads = 0;
    int boardReads = 0;
    int boardCards = 3;
    std::optional<QString> runtime = QStringLiteral("pane_1");
};

} // namespace

TEST_F(BriefSessionsTest, ASecondDispatchShowsOnlyWhatTheSessionHasNotSeen)
{
    // Event 2 comes from "claude-mcp", which counts as claude's own, so the brief skips it and
    // shows events 1 and 3.
    roomEvents
        = {message(1, "ana", "hi"), message(2, "claude-mcp", "mine"), message(3, "bob", "hello")};
    decisions = {decision("Use Postgres", "2026-02-01T10:00:00Z")};
    const QString first = brief(message(4, "ana", "plan it", true));
    EXPECT_TRUE(first.contains(" Still waiting on: Kit on the login form."));
    EXPECT_TRUE(first.contains(" Binding decisions in this room: \"Use Postgres\"."));
    EXPECT_TRUE(first.endsWith(" Recent room messages (oldest→newest): ana: hi  |  bob: hello.)"))
        << qPrintable(first);

    // Event 4 triggered the first brief, so the session has already seen it and just event 5 is
    // new. The decision was shown the first time and is not repeated.
    roomEvents << message(4, "ana", "plan it", true) << message(5, "bob", "any news?");
    const QString second = brief(message(6, "ana", "and?", true));
    EXPECT_FALSE(second.contains("Use Postgres"));
    EXPECT_TRUE(second.endsWith(
        " Room messages you have not been shown yet (oldest→newest): bob: any news?.)"))
        << qPrintable(second);
    // The first read has no lower bound; the second starts after 4, the seq of the first trigger.
    // The high-water mark then moves to 6, the second trigger, although that event was never among
    // the room's events. Sessions are kept per agent and room, joined by the 0x1F separator.
    EXPECT_EQ(eventReads, (QList<std::optional<qint64>> {std::nullopt, 4}));
    EXPECT_EQ(sessions->sessions().value(QStringLiteral("claude") + QChar(0x1F) + room).highWater,
              6);

    runtime = QStringLiteral("pane_2"); // the pane was restarted
    // The new pane has seen nothing, so the brief is a first one again: the decision returns and
    // so do events 1, 3, 4 and 5. Event 2 is still left out as claude's own.
    const QString third = brief(message(7, "ana", "still there?", true));
    EXPECT_TRUE(third.contains(" Binding decisions in this room: \"Use Postgres\"."));
    EXPECT_TRUE(third.endsWith(" Recent room messages (oldest→newest): ana: hi  |  bob: hello  |  "
                               "ana: plan it  |  bob: any news?.)"))
        << qPrintable(third);
}

TEST_F(BriefSessionsTest, WithoutAPaneTheSessionLastsAndWithoutARoomOnlyTheAsksShow)
{
    // With no pane id on either call the session carries on, so the second brief finds event 1
    // below the mark of 2 and has no messages to show.
    runtime.reset();
    roomEvents = {message(1, "ana", "hi")};
    EXPECT_TRUE(brief(message(2, "ana", "x", true)).contains("Recent room messages"));
    EXPECT_FALSE(brief(message(3, "ana", "y", true)).contains("room messages")); // nothing new
    // With the team gone and no room_id in the payload, the event no longer counts as belonging to
    // a room. Messages and decisions are dropped, while the outstanding asks remain because they
    // are looked up by the scope passed in.
    recipes.teams.clear();
    CoordinationEvent unroomed = message(4, "ana", "z");
    unroomed.subject_object_id = room;
    EXPECT_EQ(brief(unroomed),
              "  (Room brief from Tallowin — the room's state as recorded, not your memory of "
              "it. Still waiting on: Kit on the login form.)");
}

TEST_F(BriefSessionsTest, DecisionsAreReadAgainAfterFiveMinutesAndKeptOnFailure)
{
    decisions = {decision("A", "2026-02-01T10:00:00Z")};
    ASSERT_TRUE(runTask(sessions->cachedDecisions(room, clock.now())));
    // The cache holds for 300 seconds: at 299 it answers without a read, and at exactly 300 the
    // source is asked again.
    clock.advance(299s);
    runTask(sessions->cachedDecisions(room, clock.now()));
    EXPECT_EQ(decisionReads, 1);
    clock.advance(1s);
    decisionsFail = true;
    // The second read fails, yet the earlier list comes back. The outer optional says that the
    // task finished, the inner one that there are decisions to give.
    const auto kept = runTask(sessions->cachedDecisions(room, clock.now()));
    EXPECT_EQ(decisionReads, 2);
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ((*kept)->first().title, "A");
    // A room with nothing cached has nothing to fall back on, so the failure comes through as an
    // empty inner optional.
    EXPECT_FALSE(*runTask(sessions->cachedDecisions("other", clock.now())));
}

TEST_F(BriefSessionsTest, TheBoardIsReadOncePerThirtySecondsAndCappedAtFifty)
{
    boardCards = 60;
    // The blanks around the id are trimmed for the key, so the next call with the plain id finds
    // the same entry and does not read again.
    runTask(sessions->refreshBoardIfStale(" " + room + " "));
    clock.advance(29s);
    runTask(sessions->refreshBoardIfStale(room));
    EXPECT_EQ(boardReads, 1);
    // Sixty cards against a limit of fifty mark the entry as truncated, yet all sixty ids and a
    // held count of 60 are kept.
    const BoardScope::CacheEntry entry = sessions->boardStats().value(room);
    EXPECT_EQ(entry.taskIDs.size(), 60); // every id (the parser never caps them)
    EXPECT_TRUE(entry.truncated);
    EXPECT_EQ(entry.stats.held, 60);
    // Brings the age to 30 seconds, at which the entry is stale and the board is read again.
    clock.advance(1s);
    runTask(sessions->refreshBoardIfStale(room));
    EXPECT_EQ(boardReads, 2);
    // A discussion id and a missing scope share one workspace-wide entry.
    EXPECT_EQ(RoomBriefSessions::boardCacheKey(QStringLiteral("disc_1")), "*workspace*");
    EXPECT_EQ(RoomBriefSessions::boardCacheKey(std::nullopt), "*workspace*");
    const BoardScope::CacheEntry kept = sessions->boardStats().value(room);
    clock.advance(1s);
    // Text that does not parse as a board leaves the cached entry as it was instead of emptying
    // it.
    sessions->cacheBoard(room, "not a board");
    EXPECT_EQ(sessions->boardStats().value(room), kept);
}

TEST_F(BriefSessionsTest, TheCoordinatorContextIsThePreambleThenTheBoard)
{
    const CoordinationEvent event = message(9, "ana", "plan it", true);
    questions.setQuestion(QStringLiteral("Ship on Friday?"), room);
    // Built by hand from the fixture: Eve is listed as offline, Kit is the planner through the
    // planning role, and the cast holds Kit alone. The two missing roles are ones that nobody in
    // this roster has.
    CoordinatorPreambleInput expected;
    expected.discussionName = "Site";
    expected.offlineTeammates = {{"eve", "Eve"}};
    expected.missingRoles = {"user-advocate", "ux-design"};
    expected.plannerName = "Kit";
    expected.boardId = room;
    expected.cast = {{"Kit", "planning", "", "", "codex CLI", ""}};
    expected.teamName = "Core";
    expected.pendingQuestion = "Ship on Friday?";
    // Nothing has been read into the board cache yet, so just the start of the text is compared.
    // Cutting it with left() makes a failure print both preambles.
    const QString withoutBoard = sessions->coordinatorContext(event, room);
    EXPECT_EQ(withoutBoard.left(coordinatorPreamble(expected).size()),
              coordinatorPreamble(expected));

    runTask(sessions->refreshBoardIfStale(room));
    const QString withBoard = sessions->coordinatorContext(event, room);
    EXPECT_TRUE(withBoard.startsWith(coordinatorPreamble(expected)));
    // Card 0 is the one card that is not completed, so it must be the one named as to do.
    EXPECT_TRUE(withBoard.contains("To do: “Card 0”")) << qPrintable(withBoard);

    // With the override gone and another scope asked for, there is no coordinator to write for,
    // and the context is empty.
    overrides.byRoom.clear();
    EXPECT_EQ(sessions->coordinatorContext(event, "obj_other"), QString());
}

TEST_F(BriefSessionsTest, SystemPromptOfAnInAppCoordinator)
{
    // No coordinator is found for this scope, so there is no prompt at all rather than an empty
    // one.
    EXPECT_EQ(coordinatorSystemPrompt(*directory, providers, "obj_elsewhere", true, std::nullopt,
                                      clock.now()),
              std::nullopt);
    const std::optional<QString> prompt
        = coordinatorSystemPrompt(*directory, providers, room, true, room, clock.now());
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->startsWith(
        "You are the COORDINATOR of the \"Site\" discussion. You run the team: assign work, "
        "arbitrate disagreements, keep everyone on task, and start, stop or restart agents as "
        "needed. You do not do the work yourself — hand it to an agent, however small it looks. "
        "Every turn take a concrete action — don't just acknowledge. Your team is \"Core\"."))
        << qPrintable(*prompt);
    EXPECT_TRUE(prompt->endsWith(inAppCoordinatorText(true, true, false)));
    EXPECT_TRUE(prompt->contains("Kit"));
    // Eve is offline but still named, so the coordinator knows of her.
    EXPECT_TRUE(prompt->contains("Eve"));
    EXPECT_FALSE(prompt->contains("Ghost")); // no kind
    // The dash is part of the search, so a mention of Claude elsewhere in the prompt does not fail
    // the check.
    EXPECT_FALSE(prompt->contains("Claude —")); // the coordinator itself
}

} // namespace room_brief_sessions_test
