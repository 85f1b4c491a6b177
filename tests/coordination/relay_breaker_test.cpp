/*
 * Sends hand-made events through a RelayBreaker and checks which ones it drops and how it reacts
 * when a scope wedges. The fixture puts a CoordinatorDirectory on in-memory callbacks; load()
 * fills it and then builds the breaker, so a test sets hasCoordinator and rooms first, calls
 * load(), and after that sends events with consult() or wedge(). The breaker's effects are read
 * back from three recording doubles, for nudges, host notes and telemetry, and from its own
 * state(). The tests at the end call the RelayWedge counting and text functions directly, with no
 * breaker.
 */
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/delivery/relay_breaker.h"
#include "coordination/supervision/coordinator_actions.h"
#include "coordination/supervision/coordinator_directory.h"
#include "manual_clock.h"
#include "no_room_knowledge.h"
#include "roster_agents.h"
#include "task_runner.h"
#include "terminal_doubles.h"

#include <gtest/gtest.h>

namespace relay_breaker_test {

namespace {

using TallowinKit::CoordinationEvent;
using TestSupport::runTask;
using namespace RelayWedge;

struct RecordingActions : CoordinatorActions
{
    // The answer given to each nudge. False stands for a coordinator that could not be woken,
    // which sends the breaker down its "wake FAILED" path; the nudge is recorded either way.
    bool accept = true;
    struct Nudge
    {
        QString agent;
        QString scope;
        QString text;
    };
    QList<Nudge> nudges;
    bool queueTerminalNudge(const QString &agentId, const QString &scope,
                            const QString &text) override
    {
        nudges.append({agentId, scope, text});
        return accept;
    }
};

struct RecordingPublisher : HostNotePublisher
{
    QList<Supervision::CoordinatorNote> notes;
    void publish(const Supervision::CoordinatorNote &note) override { notes.append(note); }
};

// Flattens each transition into one string so that a test can compare a whole list at once. The
// transport is left out of the string, so these tests do not pin it.
struct Telemetry : RecordingTelemetry
{
    QStringList logged;
    void logTransition(const QString &dispatchId, DispatchPhase phase, DispatchTransport,
                       const QString &agentId, const std::optional<QString> &scope,
                       const QString &detail, int attempt) override
    {
        // A missing scope is written as "-". The multi-argument arg() replaces all places in one
        // pass, so a percent sign inside a detail cannot be taken for a later place. In "evt-7
        // suppressed codex room-1 loop-breaker streak=6 0" the detail is "loop-breaker streak=6"
        // and the final 0 is the attempt.
        logged << QStringLiteral("%1 %2 %3 %4 %5 %6")
                      .arg(dispatchId, dispatchPhaseName(phase), agentId,
                           scope.value_or(QStringLiteral("-")), detail, QString::number(attempt));
    }
};

// The four counts need not add up to the total: what is left over is cards to do, less any that
// byStatus lists as cancelled.
WPTaskRollup rollup(qint64 total, qint64 done, qint64 active, qint64 blocked,
                    QHash<QString, qint64> byStatus = {})
{
    return {.total = total,
            .done = done,
            .active = active,
            .blocked = blocked,
            .byStatus = std::move(byStatus)};
}

WorkPackageSummaryDTO room(const QString &id, WPTaskRollup tasks,
                           std::optional<QString> parent = std::nullopt,
                           WPStatus status = WPStatus::Active)
{
    return {.id = id, .status = status, .parentId = std::move(parent), .tasks = std::move(tasks)};
}

// A directory whose workspace coordinator is "cora" (when `hasCoordinator`), the room list the
// test sets, and the breaker under test.
class RelayBreakerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from Callbacks::none() and replaces just the three reads these tests depend on.
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        callbacks.listAgents = [this](QString) -> QCoro::Task<QList<DiscussionAgent>> {
            const QList<DiscussionAgent> reply
                = {rosterAgent("cora", "cora",
                               {.rowId = "row-cora", .kind = "claude", .status = "online"}),
                   rosterAgent("codex", "codex",
                               {.rowId = "row-codex", .kind = "claude", .status = "online"}),
                   rosterAgent("kit", "kit",
                               {.rowId = "row-kit", .kind = "claude", .status = "online"})};
            co_return reply;
        };
        callbacks.fetchWorkspaceCoordinator = [this]() -> QCoro::Task<WorkspaceCoordinator> {
            // Read when the callback runs, not when SetUp() builds it, so a test can still change
            // hasCoordinator in its body before load().
            const WorkspaceCoordinator reply = hasCoordinator
                ? WorkspaceCoordinator::agent(QStringLiteral("cora"))
                : WorkspaceCoordinator::none();
            co_return reply;
        };
        callbacks.listWorkPackages
            = [this]() -> QCoro::Task<std::optional<QList<WorkPackageSummaryDTO>>> {
            // Replies with a copy, so the fixture's list stays whole if the directory asks again.
            // An empty optional is passed on as it is and means the fetch failed, which differs
            // from a fetched list that lacks the room.
            const std::optional<QList<WorkPackageSummaryDTO>> reply = rooms;
            co_return reply;
        };
        directory = std::make_unique<CoordinatorDirectory>(
            QStringLiteral("ws-1"), std::move(callbacks), clock, noRooms.collaborators());
    }

    // The roster and the coordinators are loaded before the breaker exists, so the first event
    // already meets a filled directory. Tests must call this before consult(), wedge() or any use
    // of breaker, which is null until then.
    void load()
    {
        runTask(directory->refreshRoster());
        runTask(directory->refreshCoordinators());
        breaker = std::make_unique<RelayBreaker>(actions, *directory, publisher, telemetry, clock);
    }

    // By default a relay from codex in room-1. The number only makes the id, so agentEvent(7) is
    // "evt-7"; it has no bearing on the streak.
    CoordinationEvent agentEvent(int n, const QString &source = QStringLiteral("codex"),
                                 std::optional<QString> subject = QStringLiteral("room-1"))
    {
        CoordinationEvent e;
        e.id = QStringLiteral("evt-%1").arg(n);
        e.type = QStringLiteral("agent.message");
        e.source = source;
        e.subject_object_id = std::move(subject);
        return e;
    }

    // Runs the event through the breaker with the flags the gate would give it.
    bool consult(const CoordinationEvent &e, bool human = false)
    {
        // The human flag is used twice: as an argument of its own and in deciding whether this is
        // a coordinator event. True means the event is dropped, false that it goes through.
        return breaker->shouldDrop(e, feedScopeKey(e), human,
                                   breaker->isCoordinatorEvent(e, human));
    }

    // Wedges room-1 from a streak of zero: six agent events pass and the seventh is dropped, so
    // "evt-7" is the event that trips the breaker. An earlier agent event still counted in the
    // streak would bring the drop forward and fail the loop. The ASSERT macros return from this
    // helper, not from the test that called it.
    void wedge()
    {
        for (int i = 1; i <= 6; ++i)
            ASSERT_FALSE(consult(agentEvent(i))) << i;
        ASSERT_TRUE(consult(agentEvent(7)));
    }

    TestSupport::ManualClock clock;
    bool hasCoordinator = true;
    // Empty unless a test sets it, so a test that leaves it alone wedges with an unreadable board.
    // The coordinator is still woken in that case, which is why the nudge count can be checked
    // without any rooms.
    std::optional<QList<WorkPackageSummaryDTO>> rooms;
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<CoordinatorDirectory> directory;
    RecordingActions actions;
    RecordingPublisher publisher;
    Telemetry telemetry;
    // Declared last so that it is destroyed first, before the directory, publisher, telemetry and
    // clock it was built with.
    std::unique_ptr<RelayBreaker> breaker;
};

TEST_F(RelayBreakerTest, TheSeventhAgentEventIsDroppedAndOneWedgeIsHandled)
{
    // Five cards less one done and one cancelled leave three open. Taking off the one in progress
    // and the one blocked leaves one to do, which gives the counts in the nudge text below.
    rooms = QList<WorkPackageSummaryDTO> {
        room("room-1", rollup(5, 1, 1, 1, {{"cancelled", 1}})),
    };
    load();
    wedge();
    // The streak reads 6, not 7, because the dropped event is not added to it. It is still 6 when
    // evt-8 is dropped further down.
    EXPECT_EQ(telemetry.logged,
              QStringList {"evt-7 suppressed codex room-1 loop-breaker streak=6 0"});
    EXPECT_EQ(telemetry.phases("evt-7"), QList<DispatchPhase> {DispatchPhase::Suppressed});
    ASSERT_EQ(actions.nudges.size(), 1);
    EXPECT_EQ(actions.nudges[0].agent, "cora");
    EXPECT_EQ(actions.nudges[0].scope, "room-1");
    EXPECT_TRUE(
        actions.nudges[0].text.contains("3 cards still open (1 in progress, 1 blocked, 1 to do)"));
    EXPECT_EQ(telemetry.lines,
              QStringList {"[loop-breaker] wedge in room-1 has 3 open card(s) — woke coordinator"});

    // A further event in a wedged scope is dropped with a different telemetry line and causes no
    // second nudge.
    EXPECT_TRUE(consult(agentEvent(8)));
    EXPECT_EQ(telemetry.lines.last(),
              "[loop-breaker] dropped evt=evt-8 from codex in room-1 "
              "(streak=6) — waiting on the coordinator or a human");
    EXPECT_EQ(actions.nudges.size(), 1) << "one wedge handling per wedge";
    EXPECT_TRUE(publisher.notes.isEmpty());
}

TEST_F(RelayBreakerTest, APersonClearsTheWedgeAndTheNextOneIsHandledAgain)
{
    load();
    wedge();
    // The source is not an agent of the roster and the human flag is passed as true. One such
    // event is let through and clears the streak, the count of coordinator resets and the handled
    // mark together.
    CoordinationEvent person = agentEvent(20, QStringLiteral("manual"));
    person.type = QStringLiteral("human.message");
    EXPECT_FALSE(consult(person, true));
    EXPECT_EQ(breaker->state("room-1"), RelayBreaker::RelayState {});
    EXPECT_FALSE(breaker->wedges().handled.contains("room-1"));
    // The same seven ids are sent again and counted afresh. The second nudge shows that clearing
    // the handled mark lets a new wedge be acted on.
    wedge();
    EXPECT_EQ(actions.nudges.size(), 2);
}

TEST_F(RelayBreakerTest, TheCoordinatorResetsThreeTimesThenLeavesTheStreak)
{
    load();
    // In each round one agent event raises the streak to 1, then the coordinator's own event sets
    // it back to 0 and adds one to the second field, giving {0, 1}, {0, 2} and {0, 3}. The source
    // "Cora" matches the agent "cora" despite its capital.
    for (int reset = 1; reset <= 3; ++reset) {
        EXPECT_FALSE(consult(agentEvent(reset * 10)));
        EXPECT_FALSE(consult(agentEvent(reset * 10 + 1, QStringLiteral("Cora"))));
        EXPECT_EQ(breaker->state("room-1"), (RelayBreaker::RelayState {0, reset}));
    }
    // The third reset left the streak at 0, so six more events pass before the drop. With three
    // resets used up, the coordinator's next event is delivered but no longer lowers the streak,
    // and evt-100 is dropped.
    wedge();
    EXPECT_FALSE(consult(agentEvent(99, QStringLiteral("cora")))) << "still delivered";
    EXPECT_EQ(breaker->state("room-1").streak, 6) << "but the scope stays wedged";
    EXPECT_TRUE(consult(agentEvent(100)));
}

TEST_F(RelayBreakerTest, ScopeLessEventsShareTheGeneralStreak)
{
    load();
    // A missing subject, an empty one and one of blanks all map to the scope "__general__", so
    // three events raise one streak to 3. Three is below the limit, so none of them is dropped.
    for (const std::optional<QString> &subject :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("  ")})
        consult(agentEvent(1, QStringLiteral("codex"), subject));
    EXPECT_EQ(breaker->state("__general__").streak, 3);
}

TEST_F(RelayBreakerTest, AnAgentTypedHumanMessageCountsAsARelay)
{
    load();
    // The type says human but the flag passed to consult() says otherwise, and the flag decides.
    // If the type were trusted, an agent could clear a wedge by choosing its own event type.
    CoordinationEvent posing = agentEvent(1);
    posing.type = QStringLiteral("human.message");
    wedge();
    EXPECT_TRUE(consult(posing, false));
}

// One wedge and its expected outcome. The fields up to nudgeAccepted are inputs; the rest is what
// the breaker should write. No noteText means that no note is expected, and detail is then not
// looked at.
struct WedgeCase
{
    const char *name;
    bool hasCoordinator;
    std::optional<QList<WorkPackageSummaryDTO>> rooms;
    bool nudgeAccepted;
    // The part of the telemetry line that follows "[loop-breaker] wedge in room-1".
    QString line;
    std::optional<QString> noteText;
    QString detail;
};

class WedgeHandlingTest
    : public RelayBreakerTest
    , public testing::WithParamInterface<WedgeCase>
{
};

TEST_P(WedgeHandlingTest, WakesOrNotes)
{
    // The inputs are copied into the fixture before load(), because the directory and the breaker
    // read them from there.
    hasCoordinator = GetParam().hasCoordinator;
    rooms = GetParam().rooms;
    actions.accept = GetParam().nudgeAccepted;
    load();
    wedge();
    // value(0) gives an empty string when nothing was logged, so a silent breaker fails the
    // comparison rather than reading past the end of the list.
    EXPECT_EQ(telemetry.lines.value(0), "[loop-breaker] wedge in room-1" + GetParam().line);
    if (!GetParam().noteText) {
        EXPECT_TRUE(publisher.notes.isEmpty());
        return;
    }
    ASSERT_EQ(publisher.notes.size(), 1);
    const Supervision::CoordinatorNote &note = publisher.notes[0];
    EXPECT_EQ(note.kind, Supervision::CoordinatorNoteKind::RelayPaused);
    EXPECT_EQ(note.text, *GetParam().noteText);
    EXPECT_EQ(note.detail, GetParam().detail);
    // The note speaks for the coordinator when there is one, and otherwise for the agent whose
    // event was dropped.
    EXPECT_EQ(note.onBehalfOf, GetParam().hasCoordinator ? "cora" : "codex");
    EXPECT_EQ(note.targetAgentId, "codex");
    EXPECT_EQ(note.scope, "room-1");
    EXPECT_EQ(note.sourceEventId, "evt-7");
}

// The pause text for a room that has a coordinator, shared by three cases below. Without a
// coordinator the text differs, since no coordinator's turn could resume the relay.
const QString resumes
    = QStringLiteral("⏸️ Paused agent-to-agent relay after 6 consecutive agent "
                     "turns. The coordinator's next turn — or anything you say "
                     "here — resumes it.");

// A finished board or a closed room leads to a note even though a coordinator is there and would
// accept a nudge. An unreadable board still wakes the coordinator, and its telemetry line tells a
// failed fetch from a list without the room. The lambda turns each name into part of the test's
// name, so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, WedgeHandlingTest,
    testing::Values(
        WedgeCase {"BoardFinished", true, QList {room("room-1", rollup(4, 4, 0, 0))}, true,
                   ": board finished — noting done",
                   "✅ All 4 cards on this board are finished. Agent-to-agent relay paused after 6 "
                   "consecutive agent turns — say anything here to start something new.",
                   "board_done"},
        WedgeCase {"OneCardFinished", true, QList {room("room-1", rollup(1, 1, 0, 0))}, true,
                   ": board finished — noting done",
                   "✅ All 1 card on this board are finished. Agent-to-agent relay paused after 6 "
                   "consecutive agent turns — say anything here to start something new.",
                   "board_done"},
        WedgeCase {
            "OpenCardsWithoutCoordinator", false, QList {room("room-1", rollup(3, 0, 0, 0))}, true,
            ": no coordinator to wake — noting pause",
            "⏸️ Paused agent-to-agent relay after 6 consecutive agent turns. Say anything "
            "here to resume.",
            "streak=6"},
        WedgeCase {"ArchivedRoom", true,
                   QList {WorkPackageSummaryDTO {.id = "room-1", .archivedAt = "2026-01-01"}}, true,
                   ": room is closed — noting pause", resumes, "streak=6"},
        WedgeCase {"RoomMissingFromTheList", true, QList {room("room-2", rollup(3, 0, 0, 0))}, true,
                   ": board unreadable (fetch ok, no cards) — woke coordinator", std::nullopt, ""},
        WedgeCase {"ListFailed", true, std::nullopt, true,
                   ": board unreadable (fetch failed) — woke coordinator", std::nullopt, ""},
        WedgeCase {"WakeFailed", true, QList {room("room-1", rollup(3, 0, 0, 0))}, false,
                   ": coordinator wake FAILED — noting instead", resumes, "wake_failed"},
        WedgeCase {"UnreadableWakeFailed", true, std::nullopt, false,
                   ": board unreadable, coordinator wake FAILED — noting instead", resumes,
                   "wake_failed"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RelayWedgeTest, OpenChildRoomsCountTowardTheBoard)
{
    // Only the open child adds to its parent: 2 + 3 cards make 5, with one done in the parent and
    // one active in the child. The shipped room's 5 cards and the archived room's 7 stay out.
    const QList<WorkPackageSummaryDTO> rooms {
        room("r", rollup(2, 1, 0, 0)),
        room("child", rollup(3, 0, 1, 0), QStringLiteral("r")),
        room("shipped", rollup(5, 0, 0, 0), QStringLiteral("r"), WPStatus::Shipped),
        {.id = "archived",
         .archivedAt = "2026-01-01",
         .parentId = QStringLiteral("r"),
         .tasks = rollup(7, 0, 0, 0)},
    };
    // The id is trimmed before the lookup, and a blank id has no counts. A shipped room has none
    // of its own either, although it holds five cards.
    EXPECT_EQ(boardCounts(" r ", rooms), (BoardCounts {5, 1, 1, 0, 0}));
    EXPECT_EQ(boardCounts("  ", rooms), std::nullopt);
    EXPECT_EQ(boardCounts("shipped", rooms), std::nullopt);
    EXPECT_TRUE(isRoomClosed(QStringLiteral("archived"), rooms));
    // A room that is not in the list does not count as closed. That is what lets the breaker treat
    // it as an unreadable board and wake the coordinator.
    EXPECT_FALSE(isRoomClosed(QStringLiteral("nowhere"), rooms));
}

TEST(RelayWedgeTest, SummaryAndWakeTexts)
{
    // The first number is the total; cards to do are what remains after the other four: 5 - 1 - 1
    // - 1 - 1 = 1. Parts that are zero are left out, and a board with nothing open reads "0
    // unfinished".
    EXPECT_EQ(boardSummary({5, 1, 1, 1, 1}), "1 in progress, 1 blocked, 1 to do");
    EXPECT_EQ(boardSummary({3, 0, 3, 0, 0}), "3 in progress");
    EXPECT_EQ(boardSummary({2, 2, 0, 0, 0}), "0 unfinished");
    // Two cards with one done leave one open, hence the singular "1 card". The text for an
    // unreadable board gives no card count, as there is none to give.
    EXPECT_EQ(openBoardWakeText(6, {2, 1, 0, 0, 0}),
              "As COORDINATOR: agent-to-agent relay is paused in this room after 6 consecutive "
              "agent turns with no human, but the board is NOT finished — 1 card still open (1 to "
              "do). Check the board, then decide: reassign, unblock, or tell the human what is "
              "left. Your turn resumes the relay. Reply with tallowin_publish_event on topic "
              "\"agent.message\".");
    EXPECT_EQ(unreadableBoardWakeText(6),
              "As COORDINATOR: agent-to-agent relay is paused in this room after 6 consecutive "
              "agent turns with no human, and the board could not be read just now. Check the "
              "board, then decide: reassign, unblock, or tell the human what is left. Your turn "
              "resumes the relay. Reply with tallowin_publish_event on topic \"agent.message\".");
}

} // namespace

} // namespace relay_breaker_test
