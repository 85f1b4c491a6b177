#pragma once

#include "coordination/pipeline/task_event_notifier.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/supervision/board_hold_registry.h"
#include "discussion/transcript_cache.h"
#include "foundation/user_defaults.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/ports/child_board_purge_confirming.h"
#include "rooms/room_coordinator_override_registry.h"
#include "rooms/rooms_nav.h"
#include "rooms/supervision/room_rules_store.h"
#include "rooms/supervision/room_watch.h"
#include "rooms/work_packages_view_model.h"
#include "teams/steps/workflow_recipe_folder_store.h"
#include "ui/kit/dashboard_router.h"
#include "ui/rooms/interior/models/open_room.h"

#include "board_objects.h"
#include "recording_claims.h"
#include "room_and_team_doubles.h"
#include "stand_in_client.h"
#include "task_board.h"

#include <QTemporaryDir>

#include <memory>

namespace TestSupport {

// The shared stores an open room reads, the rooms model against the stand-in on the stand-in's
// manual clock, and the open room once `open` made it. Steps lists and lane rules are
// kept in files of a temporary folder. For a test fixture to inherit.
struct OpenRoomParts
{
    OpenRoomParts()
    {
        model = makeWorkPackagesViewModel(
            *stand.client, stand.ws,
            {index, nav, transcripts, claims, taskEvents, confirmation, stand.clock, stand.clock});
    }

    LocalCloud::CloudState &state() { return stand.cloud->state(); }
    LocalCloud::BoardObjects &boards() { return state().area<LocalCloud::BoardObjects>(); }
    LocalCloud::TaskBoard &tasks() { return state().area<LocalCloud::TaskBoard>(); }

    // A room (or, with a parent, a child board) named `name`; its id.
    QString room(const QString &name, const QString &parent = {})
    {
        LocalCloud::BoardObjects::NewWorkPackage wanted {QStringLiteral("Objective of ") + name};
        wanted.name = name;
        wanted.parentId = parent;
        return boards().addWorkPackage(state(), stand.ws, wanted).value("id").toString();
    }
    // A card in the room or board, taken through the verbs by "claude"; its id.
    QString card(const QString &in, const QString &title, const QStringList &verbs = {})
    {
        const QString id = tasks()
                               .create(state(), stand.ws, {title, {}, {}, "manual", "manual"})
                               .value("id")
                               .toString();
        boards().attach(state(), stand.ws, in, id, "contains");
        for (const QString &verb : verbs)
            tasks().act(state(), stand.ws, id, verb, "claude", {});
        return id;
    }
    QString statusOf(const QString &cardId)
    {
        return tasks()
            .task(stand.ws, cardId)
            ->value("content")
            .toObject()
            .value("status")
            .toString();
    }

    // The open room of `roomId`, its rooms list loaded and the room selected and loaded.
    OpenRoom &open(const QString &roomId)
    {
        EXPECT_TRUE(runTask(model->load()));
        EXPECT_TRUE(runTask(model->select(roomId)));
        OpenRoom::Inputs inputs {.api = *stand.client,
                                 .workspaceId = stand.ws,
                                 .roomID = roomId,
                                 .onOpenObject = [](const QString &) {}};
        openRoom = std::make_unique<OpenRoom>(
            OpenRoom::Services {*model, router, recipes, roster, overrides, holds, steps, nav,
                                rules, watch, defaults, claims, stand.clock, stand.clock},
            std::move(inputs));
        return *openRoom;
    }

    StandInClient stand;
    QTemporaryDir folder;
    RoomBoardIndex index;
    UserDefaults defaults {folder.filePath("defaults.ini")};
    RoomsNav nav {defaults};
    DiscussionTranscriptCache transcripts;
    RecordingClaims claims;
    TaskEventNotifier taskEvents;
    ChildBoardPurgeConfirmation confirmation;
    std::unique_ptr<WorkPackagesViewModel> model;
    DashboardRouter router;
    FakePersonaReading recipes;
    TestSupport::QuietRosterParts rosterParts {stand.clock};
    WorkspaceRosterStore roster {stand.clock, stand.clock, rosterParts.collaborators()};
    RoomCoordinatorOverrideRegistry overrides;
    BoardHoldRegistry holds;
    WorkflowRecipeFolderStore steps {folder.filePath("recipes"), stand.clock};
    RoomRulesStore rules {folder.filePath("rules/rules.json"), stand.clock, stand.clock};
    RoomWatch watch;
    std::unique_ptr<OpenRoom> openRoom;
};

} // namespace TestSupport
