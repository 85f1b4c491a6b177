/*
 * Keeps one open room in step with the stores it shares with other screens. Most store signals
 * lead to `recompute`, which rereads the board, cast, team and step, compares them with the copies
 * in m_seen and announces or publishes what differs. `appear` publishes the present values
 * outright, because changes made while hidden were recorded in m_seen without being published.
 * `disappear` first lets listeners stop and then gives back the model, the watch and the router,
 * with checks that leave a room opened in the meantime its claim.
 */
#include "ui/rooms/interior/models/room_presence.h"

#include "coordination/supervision/board_hold_registry.h"
#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/supervision/room_rules_store.h"
#include "rooms/supervision/room_watch.h"
#include "rooms/work_packages_view_model.h"
#include "teams/recipe_store.h"
#include "teams/steps/workflow_recipe.h"
#include "ui/kit/dashboard_router.h"
#include "ui/rooms/interior/models/room_pane_layout.h"

#include <QSet>

RoomPresence::RoomPresence(Services services, Readings readings, QString roomID)
    : m_services(services)
    , m_readings(std::move(readings))
    , m_roomID(std::move(roomID))
{
    connectStores();
    const RoomBoardReading &board = m_readings.board;
    // Seeded with the present values, so the first `recompute` reports real changes and not the
    // whole room as new.
    m_seen.columns = board.columns();
    m_seen.boardScopeID = board.scopeID();
    m_seen.stepsScopeID = board.stepsScopeID();
    m_seen.castAgentIDs = m_readings.cast.memberAgentIDs();
    m_seen.childBoardIDs = board.childBoardIDs();
    m_seen.teamID = teamID();
    m_seen.boardComplete = board.complete();
    m_seen.boardStep = m_readings.steps.boardStep();
}

RoomPresence::~RoomPresence()
{
    // A room destroyed while shown still gives back its claims, so the services and the readings
    // must outlive this object.
    if (m_shown)
        disappear();
}

void RoomPresence::connectStores()
{
    const WorkPackagesViewModel &model = m_services.model;
    // These signals overlap, and one user action may raise several. That costs a reread, but the
    // comparison with m_seen keeps the narrower signals from repeating.
    for (auto signal :
         {&WorkPackagesViewModel::summariesChanged, &WorkPackagesViewModel::selectedIDChanged,
          &WorkPackagesViewModel::detailChanged, &WorkPackagesViewModel::selectedBoardIDChanged,
          &WorkPackagesViewModel::boardDetailChanged,
          &WorkPackagesViewModel::selectedContentChanged})
        connect(&model, signal, this, &RoomPresence::recompute);
    connect(&model, &WorkPackagesViewModel::errorChanged, this, &RoomPresence::errorChanged);
    for (auto signal : {&PersonaReading::deployedTeamsChanged, &PersonaReading::teamByRoomChanged,
                        &PersonaReading::currentTeamIdChanged, &PersonaReading::seatsChanged})
        connect(&m_services.recipes, signal, this, &RoomPresence::recompute);
    connect(&m_services.roster, &WorkspaceRosterStore::agentsChanged, this,
            &RoomPresence::recompute);
    connect(&m_services.roster, &WorkspaceRosterStore::participantsChanged, this,
            &RoomPresence::recompute);
    // The header names the room's coordinator, the workspace's when the room has none.
    connect(&m_services.roster, &WorkspaceRosterStore::coordinatorChanged, this,
            &RoomPresence::recompute);
    connect(&m_services.workflowSteps, &WorkflowRecipeStore::activeByScopeChanged, this,
            &RoomPresence::recompute);
    connect(&m_services.workflowSteps, &WorkflowRecipeStore::progressByScopeChanged, this,
            &RoomPresence::recompute);
    connect(&m_services.workflowSteps, &WorkflowRecipeStore::recipesChanged, this,
            &RoomPresence::recompute);
    // Holds and rules are not among the values in m_seen, so they skip `recompute` and only tell
    // listeners to read again.
    connect(&m_services.boardHolds, &BoardHoldRegistry::heldChanged, this,
            &RoomPresence::derivedChanged);
    connect(&m_services.rules, &RoomRulesStore::rulesChanged, this, &RoomPresence::derivedChanged);
}

// Each change handler runs only while the room is shown, and only for a value that changed.
void RoomPresence::recompute()
{
    // Sent first and without comparison, even while hidden; RoomOpenTasks renews its task keys on
    // it.
    Q_EMIT derivedChanged();
    const RoomBoardReading &board = m_readings.board;
    const QList<RoomBoardColumn> columns = board.columns();
    if (columns != m_seen.columns) {
        // The copy is stored before the signal, here and below, so a slot that leads back into
        // `recompute` finds no difference and does not signal again.
        m_seen.columns = columns;
        Q_EMIT boardColumnsChanged();
    }
    const QString scope = board.scopeID();
    if (scope != m_seen.boardScopeID) {
        m_seen.boardScopeID = scope;
        Q_EMIT boardScopeIDChanged();
    }
    const QString steps = board.stepsScopeID();
    if (steps != m_seen.stepsScopeID) {
        m_seen.stepsScopeID = steps;
        Q_EMIT stepsScopeIDChanged();
    }
    const QStringList cast = m_readings.cast.memberAgentIDs();
    if (cast != m_seen.castAgentIDs) {
        m_seen.castAgentIDs = cast;
        // While hidden the new cast is recorded but the router is left alone, as it may belong to
        // another room; `appear` publishes it later.
        if (m_shown)
            publishCast();
    }
    const QStringList children = board.childBoardIDs();
    if (children != m_seen.childBoardIDs) {
        m_seen.childBoardIDs = children;
        if (m_shown)
            purgeChildBoards();
    }
    const std::optional<QString> team = teamID();
    if (team != m_seen.teamID) {
        m_seen.teamID = team;
        if (m_shown)
            publishTeam();
    }
    const bool complete = board.complete();
    if (complete != m_seen.boardComplete) {
        m_seen.boardComplete = complete;
        Q_EMIT boardCompleteChanged();
    }
    const std::optional<int> step = m_readings.steps.boardStep();
    if (step != m_seen.boardStep) {
        m_seen.boardStep = step;
        // A board without a step is recorded but not followed, so the Steps store keeps what it
        // last had.
        if (m_shown && step)
            m_readings.steps.follow(*step);
    }
    // Not compared, since the header also draws on values outside m_seen, such as the coordinator.
    Q_EMIT headerChanged();
}

void RoomPresence::appear()
{
    if (m_shown)
        return;
    // Set before the handlers, so a store change they cause passes the m_shown tests in
    // `recompute`.
    m_shown = true;
    m_readings.layout.load();
    // The initial change handlers, with the values of now.
    purgeChildBoards();
    publishCast();
    publishTeam();
    m_services.router.roomID = m_roomID;
    if (const std::optional<int> step = m_readings.steps.boardStep())
        m_readings.steps.follow(*step);
    // Last, so the room's tasks start with the layout loaded and the router already naming this
    // room.
    Q_EMIT appeared();
}

void RoomPresence::disappear()
{
    if (!m_shown)
        return;
    m_shown = false;
    // Sent before anything is given back, so the room's tasks stop while the model and the router
    // are still this room's.
    Q_EMIT disappearing();
    releaseModel();
    withdrawFromRouter();
}

void RoomPresence::releaseModel()
{
    WorkPackagesViewModel &model = m_services.model;
    // The model's own check: only while this room's screen still owns it and shows this room.
    model.closeInterior(m_roomID, m_interiorToken);
    model.returnToMainBoard(m_roomID, m_interiorToken);
    // Another room may have become the watch's open room already; clearing it without this test
    // would close that one.
    if (m_services.watch.openRoomID() == m_roomID)
        m_services.watch.setOpenRoomID(std::nullopt);
}

void RoomPresence::withdrawFromRouter()
{
    DashboardRouter &router = m_services.router;
    // If room B appeared before room A left, the router names B, and A must not wipe B's cast and
    // team.
    if (router.roomID != m_roomID)
        return;
    router.roomCastAgentIDs.clear();
    router.roomTeamID.reset();
    router.roomID.reset();
}

void RoomPresence::publishCast()
{
    QSet<QString> ids;
    // Who is in the room, which the participants beside it list.
    for (const QString &id : m_readings.cast.memberAgentIDs())
        ids.insert(canonicalAgentID(id));
    // The whole set is replaced, so members who left drop out; ids that share a canonical form
    // count once.
    m_services.router.roomCastAgentIDs = ids;
}

void RoomPresence::publishTeam()
{
    m_services.router.roomTeamID = teamID();
}

// The model asks the person first and asks each room once per run.
void RoomPresence::purgeChildBoards()
{
    if (m_readings.board.childBoardIDs().isEmpty())
        return;
    m_services.model.purgeChildBoards(m_roomID);
}

std::optional<QString> RoomPresence::teamID() const
{
    const std::optional<DeployedTeam> team = m_readings.cast.deployedTeam();
    return team ? std::optional(team->id) : std::nullopt;
}
