#pragma once

// A room's board over a stand-in room's detail in a window of its own, with every service the
// board reads: the fixture of the board's tests.
#include "ui/rooms/board/room_board_view.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/providers/system_model_one_shot.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/delivery/interrupted_work.h"
#include "rooms/board/card_dispatch_registry.h"
#include "rooms/board/card_work_summary_store.h"
#include "rooms/work_packages_service.h"
#include "roster_agents.h"
#include "teams/persona_reading.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/theme.h"
#include "ui/rooms/board/card_work_bar.h"
#include "ui/rooms/board/card_work_summary_line.h"
#include "ui/rooms/board/room_board_assign_sheet.h"
#include "ui/rooms/board/room_board_card_row.h"
#include "ui/rooms/board/room_board_lane.h"
#include "ui/rooms/board/room_board_skeleton.h"
#include "ui/rooms/board/room_card_marks.h"
#include "ui/rooms/board/room_rule_refusal_panel.h"

#include "../../fake_help_links.h"
#include "board_objects.h"
#include "deferred_completions.h"
#include "manual_clock.h"
#include "memory_objects.h"
#include "recording_board_owner.h"
#include "recording_claims.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "task_board.h"
#include "task_runner.h"

#include "ui/diagnostics/defect_card_styles.h"
#include <QApplication>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QTest>

#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace board_view_world {

using namespace std::chrono_literals;
using LocalCloud::BoardObjects;
using LocalCloud::TaskBoard;
using TestSupport::runTask;
using TestSupport::waitUntil;

using Move = TestSupport::RecordingBoardOwner::Move;

// A system model that is there and answers when the test says.
class ScriptedSystemModel final : public SystemModelOneShot
{
public:
    // The test completes the wait named "answer" here; until then respond() stays suspended, which
    // leaves time to look at the board while an answer is pending.
    TestSupport::DeferredCompletions<std::optional<QString>> answers;
    bool isAvailable() const override { return true; }
    // The arguments are ignored, so the answer depends on the test alone and not on what was
    // asked.
    QCoro::Task<std::optional<QString>> respond(QString, QString, int) override
    {
        co_return co_await answers.wait(QStringLiteral("answer"));
    }
};

// A gate whose verdict is set by hand. The fixture does not install it, so a test that wants one
// makes it and hands it over itself.
struct ScriptedGate final : RoomRuleRefusalGate
{
    // Empty means no refusal. A value is returned for every change asked about until the test sets
    // another.
    std::optional<RoomBoardRules::Stop> answer;
    std::optional<RoomBoardRules::Stop> refusal(const RoomBoardRules::BeforeChange &,
                                                const QString &,
                                                const RoomBoardRules::Context &) override
    {
        return answer;
    }
};

class BoardViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // state() dereferences the cloud, so a missing one has to end SetUp here; a fatal failure
        // in SetUp also keeps the test body from running.
        ASSERT_TRUE(stand.cloud);
        help.pages = {HelpSurface::BoardIllegalMove};
        // The room must exist before the model gets its id below, and card() attaches each task to
        // this same room.
        room = board()
                   .createWorkPackage(state(), stand.ws, {"Ship the beta"})
                   .value("id")
                   .toString();
        service = std::make_unique<APIWorkPackagesService>(*stand.client, stand.ws);
        window.resize(1440, 760);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The raw pointer does not own the view: adding it to the layout makes it a child of the
        // window, which deletes it.
        view = new RoomBoardView(services);
        layout->addWidget(view);
        // The window and its dialog host are given the same id, so change both numbers together.
        setDialogWindowId(&window, 7);
        host = std::make_unique<TWDialogHost>(dialogs, &window, 7, help);
        model().setOwner(owner);
        // Cursor is the one agent left without a status, which gives tests someone not marked
        // online. Ondrel is also made the coordinator below.
        const QList<DiscussionAgent> roster {
            rosterAgent("claude", "Claude",
                        {.rowId = "row_claude",
                         .kind = "claude",
                         .status = "online",
                         .avatarColor = "#7C3AED"}),
            rosterAgent("codex", "Codex",
                        {.rowId = "row_codex",
                         .kind = "claude",
                         .status = "online",
                         .avatarColor = "#52C878"}),
            rosterAgent("cursor", "Cursor",
                        {.rowId = "row_cursor", .kind = "claude", .avatarColor = "#F5B84B"}),
            rosterAgent("ondrel", "Ondrel",
                        {.rowId = "row_ondrel",
                         .kind = "claude",
                         .status = "online",
                         .avatarColor = "#64D2FF"})};
        model().setRoster(roster);
        model().setCast(roster);
        model().setCoordinatorID("ondrel");
        model().setBoardID(room);
    }

    using VM = RoomBoardViewModel;
    LocalCloud::CloudState &state() { return stand.cloud->state(); }
    BoardObjects &board() { return state().area<BoardObjects>(); }
    TaskBoard &tasks() { return state().area<TaskBoard>(); }
    VM &model() { return view->model(); }

    // A card of the room, taken through the verbs as `agent`.
    QString card(const QString &title, const QStringList &verbs = {},
                 const QString &agent = QStringLiteral("claude"), const QJsonObject &body = {})
    {
        // This changes the cloud's state only; nothing here passes the new card to the model until
        // load() runs.
        const QString id = tasks()
                               .create(state(), stand.ws, {title, {}, {}, "manual", "manual"})
                               .value("id")
                               .toString();
        board().attach(state(), stand.ws, room, id, "contains");
        // Leases of a day: the pictures move the clock on.
        QJsonObject withLease = body;
        // Inserting replaces an existing key, so a lease_seconds in the caller's body is
        // overridden: 24 * 60 * 60 = 86400 seconds.
        withLease.insert("lease_seconds", 86400);
        // The verbs run in the order given, each on the state the one before it left. A refused
        // verb fails the test without stopping it, and the id is still returned.
        for (const QString &verb : verbs)
            EXPECT_FALSE(tasks().act(state(), stand.ws, id, verb, agent, withLease).refusal)
                << verb.toStdString();
        return id;
    }
    // The room's detail read through the rooms' service, as the room screen shows it.
    void load()
    {
        // ASSERT_TRUE can only be used in a function returning void, and it leaves the function on
        // failure, so a failed read keeps the model's old columns.
        const auto detail = runTask(service->detail(room));
        ASSERT_TRUE(detail && detail->ok());
        model().setColumns(roomBoardTasks(detail->value().links));
    }
    void open()
    {
        // The columns are set before the window shows, so the board is first exposed with its
        // cards in place.
        load();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TestSupport::processEventsFor(50ms);
    }
    RoomBoardLaneView *lane(const QString &key) { return view->lane(key); }
    // Finds the widget drawn for a task, or null when no lane has a row for it; find() asks the
    // model the same question.
    RoomBoardCardRow *row(const QString &id)
    {
        for (RoomBoardLaneView *lane : view->lanes())
            for (RoomBoardCardRow *row : lane->rows())
                if (row->card().taskObjectId() == id)
                    return row;
        return nullptr;
    }
    // A drag of the payload entering the lane and dropped there, as the window system sends it.
    bool drop(const QString &payload, const QString &key)
    {
        // The key must name a lane the board has, since the lane is used unchecked.
        RoomBoardLaneView *target = lane(key);
        QMimeData data;
        data.setText(payload);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // QApplication passes a drop on to the widget that accepted the enter before it, so the
        // enter has to go first.
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        // A drop event starts out ignored, so this is true only if something accepted it.
        return dropped.isAccepted();
    }
    // The pointer entering the card.
    void hover(QWidget *card)
    {
        const QPointF at = card->rect().center();
        QEnterEvent enter(at, at, card->mapToGlobal(at));
        QApplication::sendEvent(card, &enter);
    }
    std::optional<RoomBoardTask> find(const QString &id)
    {
        for (const RoomBoardColumn &column : model().columns())
            for (const RoomBoardTask &task : column.tasks)
                if (task.taskObjectId() == id)
                    return task;
        return std::nullopt;
    }
    // With duplicate titles the first match wins, in lane order and then row order; use row() with
    // the id to tell them apart.
    RoomBoardCardRow *titled(const QString &title)
    {
        for (RoomBoardLaneView *lane : view->lanes())
            for (RoomBoardCardRow *row : lane->rows())
                if (row->card().title() == title)
                    return row;
        return nullptr;
    }
    bool refusalShown(const QString &title)
    {
        // The panel may appear after a delay, so this polls, and returns false if the time runs
        // out.
        return waitUntil([&] {
            return view->refusalPanel()->isVisible()
                && view->refusalPanel()->titleText()->text() == title;
        });
    }
    void advance(std::chrono::milliseconds step)
    {
        // The manual clock jumps at once, then 60 ms of real event processing lets the board react
        // before the test looks.
        stand.clock.advance(step);
        TestSupport::processEventsFor(60ms);
    }

    TestSupport::StandInClient stand;
    QString room;
    std::unique_ptr<APIWorkPackagesService> service;
    TestSupport::RecordingClaims claims;
    DispatchTelemetrySink telemetry;
    InterruptedWork interrupted {stand.clock, stand.clock, telemetry};
    CardDispatchRegistry dispatches;
    ScriptedSystemModel systemModel;
    CardWorkSummaryStore summaries {systemModel, stand.clock};
    BugReportRecording workClaims;
    AgentWorkingRegistry working {workClaims, stand.clock};
    AgentActivityRegistry activity;
    AgentHorizonRegistry horizons;
    TWDialogCenter dialogs;
    FakeHelpLinks help;
    ShimmerClock frames {stand.clock};
    PersonaReading recipes;
    // Members are built in declaration order and destroyed in reverse, so whatever this takes must
    // stay declared above it, and the window below it, so that the view goes before the services.
    RoomBoardServices services {stand.clock, stand.clock, dispatches,  summaries, working,
                                activity,    horizons,    interrupted, claims,    dialogs,
                                help,        frames,      recipes};
    QWidget window;
    RoomBoardView *view = nullptr;
    std::unique_ptr<TWDialogHost> host;
    TestSupport::RecordingBoardOwner owner;
    // These three are references into the owner, so they show its records as they grow and must be
    // declared after it.
    QList<Move> &moves = owner.moves;
    QStringList &deleted = owner.deleted;
    QStringList &added = owner.added;
};

} // namespace board_view_world
