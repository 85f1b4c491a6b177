#pragma once

#include "coordination/ports/room_board_index.h"
#include "rooms/board/card_dispatch_registry.h"
#include "rooms/board/card_work_summary_store.h"
#include "rooms/ports/child_board_purge_confirming.h"
#include "rooms/rooms_nav.h"
#include "rooms/setup/task_token_attribution.h"
#include "rooms/supervision/fact_room_coordinator_override_registry.h"
#include "rooms/supervision/room_pulse.h"
#include "rooms/supervision/room_resume.h"
#include "rooms/supervision/room_rules_store.h"
#include "rooms/supervision/room_watch.h"

#include <memory>

class UserDefaults;
class WorkPackagesViewModel;

// The rooms' shared state, one of each for the run, and the selected workspace's rooms model.
// Main thread.
struct RoomServices
{
    // `systemModel`: what the cards' work summaries are written with; `rulesPath`: the lane-rule
    // file.
    RoomServices(const TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                 SystemModelOneShot &systemModel, const QString &rulesPath, UserDefaults &defaults);
    ~RoomServices();
    RoomServices(const RoomServices &) = delete;
    RoomServices &operator=(const RoomServices &) = delete;

    // The Rooms area's navigation, shared by the sidebar, the detail pane and the Rooms screens.
    RoomsNav nav;
    // Every room's pulse, shown over its conversation.
    RoomPulseRegistry pulses;
    // The index of rooms, boards and cards, fed by the rooms model.
    RoomBoardIndex boardIndex;
    // Which rooms were asked and answered in this run.
    RoomResumeRegistry resumes;
    // Each room's coordinator override, synced through the selected workspace's facts.
    FactRoomCoordinatorOverrideRegistry coordinatorOverrides;
    // The watch over visited rooms' boards; its passes reach the rest through the context's
    // `roomWatchServices()`.
    RoomWatch watch;
    // The lane and board rules the person composed, for every room's board; each room's
    // screen runs them through a runner of its own over this store.
    RoomRulesStore rules;
    // Who each card was last handed to, recorded by the delivery of the selected workspace.
    CardDispatchRegistry cardDispatches;
    // The one-line summaries of agents' work on cards, from the looks the terminal panes offer.
    CardWorkSummaryStore workSummaries;
    // What each card cost in tokens from claim to done, filled by the open rooms' boards.
    TaskTokenAttribution tokenAttribution;
    // Asks before a room's sub-boards are deleted; the rooms' screens install theirs, and
    // without one nothing is deleted.
    ChildBoardPurgeConfirmation purgeConfirmation;

    // The selected workspace's rooms model; none while nothing is selected or signed out.
    WorkPackagesViewModel *workPackages() const { return m_workPackages.get(); }
    // Replaces the model (none drops it); the old one is deleted later, once the screens the
    // road let go of are gone. Until the rooms shell takes over, the navigation's room list
    // follows the model's: its live rooms after each load.
    void setWorkPackages(std::unique_ptr<WorkPackagesViewModel> model);

private:
    std::unique_ptr<WorkPackagesViewModel> m_workPackages;
};
