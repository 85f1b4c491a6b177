// An agent session keeps reading the board of the room it is dispatched from: its scope file is
// rewritten, or the room is told once per 600 s.
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/terminal/session_environment.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/pipeline/workspace_scope_reconciler.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/supervision/coordinator_directory.h"
#include "manual_clock.h"
#include "no_room_knowledge.h"
#include "task_runner.h"
#include "terminal_doubles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace scope_reconciler_test {

const QString roomA = "obj_aaaaaaaa-0000-0000-0000-000000000001";
const QString roomB = "obj_bbbbbbbb-0000-0000-0000-000000000002";
const QString subOfA = "obj_cccccccc-0000-0000-0000-000000000003";

// A fixed board tree: one sub-board below roomA, and two active rooms. Other ids have neither a
// parent nor a status, which makes them unknown to the reconciler.
class Index final : public RoomBoardIndex
{
public:
    std::optional<QString> parentBoard(const QString &boardId) const override
    {
        return boardId == subOfA ? std::optional<QString>(roomA) : std::nullopt;
    }
    // The sub-board gets no status, so it can resolve to a room only through its parent.
    std::optional<WPStatus> status(const QString &roomId) const override
    {
        if (roomId == roomA || roomId == roomB)
            return WPStatus::Active;
        return std::nullopt;
    }
    bool hasLoaded() const override { return true; }
};

class Notes final : public HostNotePublisher
{
public:
    QList<Supervision::CoordinatorNote> published;
    void publish(const Supervision::CoordinatorNote &note) override { published << note; }
};

// The reconciler is declared after the members it is handed and is therefore destroyed before
// them. Time moves only when a test advances the clock.
class ScopeReconcilerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        callbacks.listAgents = [](QString) -> QCoro::Task<QList<DiscussionAgent>> {
            DiscussionAgent ada {.agentId = "claude", .displayName = "Ada"};
            co_return QList<DiscussionAgent> {ada};
        };
        directory = std::make_unique<CoordinatorDirectory>("ws", callbacks, clock,
                                                           noRooms.collaborators());
        // The roster has to be loaded before a test runs, because the mismatch note names the
        // agent by display name: "claude" appears as Ada in the expected text.
        TestSupport::runTask(directory->refreshRoster());
        reconciler = std::make_unique<WorkspaceScopeReconciler>(
            WorkspaceScopeReconciler::Collaborators {.directory = *directory,
                                                     .notePublisher = notes,
                                                     .telemetry = telemetry,
                                                     .clock = clock,
                                                     .sessionScope = sessions,
                                                     .dispatchScopes = scopes,
                                                     .boardIndex = index});
    }

    // The id is the same for each event, so dispatches in these tests differ by scope, agent and
    // time, not by event.
    TallowinKit::CoordinationEvent event(const QString &scope)
    {
        TallowinKit::CoordinationEvent e;
        e.id = "evt_1";
        e.subject_object_id = scope;
        return e;
    }

    // Gives an empty string when the file can't be opened, isn't JSON or has no roomId, so a
    // missing rewrite fails the comparison with a real room id.
    QString fileRoom(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("roomId").toString();
    }

    TestSupport::ManualClock clock;
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<CoordinatorDirectory> directory;
    Notes notes;
    RecordingTelemetry telemetry;
    AgentSessionScope sessions;
    DispatchScopeIndex scopes;
    Index index;
    std::unique_ptr<WorkspaceScopeReconciler> reconciler;
    QTemporaryDir dir;
};

// A padded sub-board id is trimmed and gives its parent, roomA, while roomB gives itself because
// it has a status. An unlisted id, the general scope and an absent scope give no room at all.
TEST_F(ScopeReconcilerTest, TheDispatchRoomIsASubBoardsParentOrAKnownRoom)
{
    EXPECT_EQ(reconciler->dispatchRoom(" " + subOfA + " "), roomA);
    EXPECT_EQ(reconciler->dispatchRoom(roomB), roomB);
    EXPECT_EQ(reconciler->dispatchRoom("obj_dddddddd-0000-0000-0000-000000000004"), std::nullopt);
    EXPECT_EQ(reconciler->dispatchRoom("__general__"), std::nullopt);
    EXPECT_EQ(reconciler->dispatchRoom(std::nullopt), std::nullopt);
}

TEST_F(ScopeReconcilerTest, ASessionWithAScopeFileFollowsTheDispatchRoom)
{
    const QString path = dir.path() + "/scope.json";
    sessions.record("claude", roomA, path);
    scopes.record("d1", roomB);
    // The agent arrives as "Claude-MCP" but the session was recorded as "claude", so this also
    // needs the id to be brought to its canonical form. Dispatch d1 leads to roomB, which differs
    // from the launch room, roomA.
    reconciler->dispatchStarted("Claude-MCP", "d1");
    EXPECT_EQ(fileRoom(path), roomB);
    // The remembered room has to move along with the file; otherwise the next dispatch from roomB
    // would look like a mismatch again.
    EXPECT_EQ(sessions.launchRoom("claude"), roomB);
    EXPECT_TRUE(
        telemetry.lines.contains("[scope] claude scope repointed to dispatch room " + roomB));
    EXPECT_TRUE(notes.published.isEmpty());
    // From a sub-board of its own room: no mismatch.
    scopes.record("d2", subOfA);
    // Recording puts the session's room back to roomA but leaves the file reading roomB. A rewrite
    // for d2 would have to write roomA, so finding roomB afterwards shows that the file was not
    // touched.
    sessions.record("claude", roomA, path);
    reconciler->dispatchStarted("claude", "d2");
    EXPECT_EQ(fileRoom(path), roomB);
}

// With no scope file to rewrite, a mismatch can only be reported to the room.
TEST_F(ScopeReconcilerTest, WithoutAScopeFileTheRoomIsToldOncePerTenMinutes)
{
    sessions.record("claude", roomA, std::nullopt);
    reconciler->noteDispatch(event(roomB), "claude", true);
    // The clock has not moved since the first call, so this repeat falls within the quiet period
    // and adds no note.
    reconciler->noteDispatch(event(roomB), "claude", true);
    ASSERT_EQ(notes.published.size(), 1);
    const auto &note = notes.published.first();
    EXPECT_EQ(note.kind, Supervision::CoordinatorNoteKind::ScopeMismatch);
    EXPECT_EQ(note.scope, roomB);
    EXPECT_EQ(note.text,
              "🧭 Ada's session is reading a different room's board, so it can't see "
              "or claim this room's cards. Restart Ada from the participants list "
              "while this room is open to reconnect it.");
    EXPECT_EQ(note.detail, "launch_scope");
    // Advances by exactly 600 s, which pins the boundary: the period counts as over at 600 s, not
    // just after it.
    clock.advance(std::chrono::seconds(600));
    reconciler->noteDispatch(event(roomB), "claude", true);
    EXPECT_EQ(notes.published.size(), 2);
    // Without the room check, an unknown launch room, or a failed rewrite.
    reconciler->noteDispatch(event(roomA), "claude", false);
    // With no known launch room there is nothing to compare with the dispatch room, so no mismatch
    // can be claimed and the count stays at 2.
    sessions.record("codex", std::nullopt, std::nullopt);
    reconciler->noteDispatch(event(roomB), "codex", true);
    EXPECT_EQ(notes.published.size(), 2);
    // The folders in this path don't exist, so the scope file can't be written there.
    sessions.record("claude", roomA, dir.path() + "/missing/dir/scope.json");
    QFile::remove(dir.path() + "/missing");
    scopes.record("d3", roomB);
    // Moves past the quiet period begun by the second note. Without this step the note for the
    // failed rewrite would be held back and the count would stay at 2 instead of reaching 3.
    clock.advance(std::chrono::seconds(600));
    reconciler->dispatchStarted("claude", "d3");
    EXPECT_TRUE(telemetry.lines.contains(
        "[scope] claude sidecar rewrite FAILED — session still reads its old room"));
    EXPECT_EQ(notes.published.size(), 3);
}

} // namespace scope_reconciler_test
