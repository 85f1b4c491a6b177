#pragma once

#include "foundation/hook.h"
#include "ui/rooms/interior/models/room_board_filter.h"
#include "ui/rooms/interior/models/room_board_reading.h"
#include "ui/rooms/interior/models/room_cast_reading.h"
#include "ui/rooms/interior/models/room_header_actions.h"
#include "ui/rooms/interior/models/room_pane_layout.h"
#include "ui/rooms/interior/models/room_presence.h"
#include "ui/rooms/interior/models/room_recent_completions.h"
#include "ui/rooms/interior/models/room_rules_popover_state.h"
#include "ui/rooms/interior/models/room_sheet_state.h"
#include "ui/rooms/interior/models/room_step_follower.h"
#include "ui/rooms/interior/models/room_summary.h"
#include "ui/rooms/interior/models/room_task_selection.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class APIClient;
class BoardHoldRegistry;
class BugReportRecording;
class DashboardRouter;
class PersonaReading;
class RoomCoordinatorOverrides;
class RoomRulesRunner;
class RoomRulesStore;
class RoomWatch;
class RoomsNav;
class UserDefaults;
class WorkPackagesViewModel;
class WorkflowRecipeStore;
class WorkspaceRosterStore;
namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// One open room without a window: what the Rooms shell gives it and the objects that each keep
// one of its concerns, made together for the room and gone with it. What runs beside the room
// takes it as its input and reaches the concern it needs: `RoomOpenTasks` (the set-up and the
// keyed tasks), `RoomBoardHooks`, `RoomLaneRuleExecutor`, `RoomCardActions`, `RoomStepsSync`,
// and the views `RoomBoardPane` and `RoomConversationColumn`. The objects parented to it go
// before its own parts do. Main thread.
class OpenRoom final : public QObject
{
    Q_OBJECT
public:
    // The shared stores the room reads and the few it writes.
    struct Services
    {
        WorkPackagesViewModel &model;
        DashboardRouter &router;
        const PersonaReading &recipes;
        WorkspaceRosterStore &roster;
        const RoomCoordinatorOverrides &overrides;
        BoardHoldRegistry &boardHolds;
        WorkflowRecipeStore &workflowSteps;
        RoomsNav &nav;
        RoomRulesStore &rules;
        RoomWatch &watch;
        UserDefaults &defaults;
        BugReportRecording &claims;
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
    };

    // What the Rooms shell gives the room.
    struct Inputs
    {
        APIClient &api;
        QString workspaceId;
        std::optional<QString> currentUserId;
        QString roomID;
        std::optional<QString> coordinatorID;
        bool focused = false;
        // Opens an object the room's files and cards name.
        Required<void(const QString &objectId)> onOpenObject;
    };

    OpenRoom(Services services, Inputs inputs, QObject *parent = nullptr);
    ~OpenRoom() override;

    const Services &services() const { return m_services; }
    const Inputs &inputs() const { return m_inputs; }
    WorkPackagesViewModel &model() const { return m_services.model; }
    const QString &roomID() const { return m_inputs.roomID; }

    // The header's words, read fresh.
    RoomSummary summary() const;
    const RoomBoardReading &board() const { return m_board; }
    const RoomCastReading &cast() const { return m_cast; }
    RoomStepFollower &steps() { return m_steps; }
    const RoomStepFollower &steps() const { return m_steps; }
    RoomHeaderActions &header() { return m_header; }
    RoomPaneLayout &layout() { return m_layout; }
    const RoomPaneLayout &layout() const { return m_layout; }
    RoomSheetState &sheets() { return m_sheets; }
    const RoomSheetState &sheets() const { return m_sheets; }
    RoomBoardFilter &filter() { return m_filter; }
    const RoomBoardFilter &filter() const { return m_filter; }
    RoomRulesPopoverState &rulesPopover() { return m_rulesPopover; }
    const RoomRulesPopoverState &rulesPopover() const { return m_rulesPopover; }
    RoomTaskSelection &selection() { return m_selection; }
    const RoomTaskSelection &selection() const { return m_selection; }
    RoomRecentCompletions &completions() { return m_completions; }
    const RoomRecentCompletions &completions() const { return m_completions; }
    RoomPresence &presence() { return m_presence; }
    const RoomPresence &presence() const { return m_presence; }
    // Made with the room, lives as long as it; its executor does nothing until the room's
    // set-up wires it.
    RoomRulesRunner &rulesRunner() const { return *m_rulesRunner; }

private:
    Services m_services;
    Inputs m_inputs;
    std::unique_ptr<RoomRulesRunner> m_rulesRunner;
    RoomBoardReading m_board;
    RoomCastReading m_cast;
    RoomStepFollower m_steps;
    RoomHeaderActions m_header;
    RoomPaneLayout m_layout;
    RoomSheetState m_sheets;
    RoomBoardFilter m_filter;
    RoomRulesPopoverState m_rulesPopover;
    RoomTaskSelection m_selection;
    RoomRecentCompletions m_completions;
    RoomPresence m_presence;
};
