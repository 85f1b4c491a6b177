/*
 * Works out what one room's page shows from the shared model, recipe, roster and step stores, and
 * holds the page's own state, such as its layout, search and open sheets. Store signals run
 * recompute, which compares fresh values with those in m_seen and signals the differences. Between
 * appear and disappear it also writes the room, its cast and its team to the shared router and
 * moves the workflow step along with the board. The getters read the stores on each call, so they
 * can be used at any time, shown or not.
 */
#include "ui/rooms/models/room_interior_controller.h"

#include "coordination/ports/room_board_index.h"
#include "coordination/supervision/board_hold_registry.h"
#include "foundation/agent_id.h"
#include "realtime/ports/room_coordinator_overrides.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/board/room_produced_files.h"
#include "rooms/room_cast.h"
#include "rooms/rooms_nav.h"
#include "rooms/supervision/room_rules_runner.h"
#include "rooms/supervision/room_rules_store.h"
#include "rooms/supervision/room_watch.h"
#include "rooms/work_packages_view_model.h"
#include "tallowin_kit/clock.h"
#include "teams/recipe_store.h"
#include "teams/steps/step_report_scan.h"
#include "teams/steps/workflow_recipe.h"
#include "ui/kit/dashboard_router.h"
#include "ui/rooms/models/room_steps_sync.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

// A request without a team id means removing the team. It gets a fixed text instead of an empty
// one, so its sheet id becomes "changeTeam-__unbind".
QString TeamChangeRequest::identity() const
{
    return teamID.value_or(QStringLiteral("__unbind"));
}

// The id tells one sheet from another, including two of the same kind: filing a defect for card
// "t1" gives "defect-t1" and for card "t2" gives "defect-t2". The prompt and the clear sheet carry
// no data, so a constant is enough for them.
QString BoardSheet::id() const
{
    switch (kind) {
    case Kind::fileDefect:
        return QStringLiteral("defect-") + card.taskObjectId;
    case Kind::changeTeam:
        return QStringLiteral("changeTeam-") + request.identity();
    case Kind::teamPrompt:
        return QStringLiteral("team");
    case Kind::clearBoard:
        return QStringLiteral("clear");
    }
    return {};
}

namespace {

WPTaskRollup zeroRollup()
{
    return {};
}

} // namespace

RoomInteriorController::RoomInteriorController(Services services, Inputs inputs, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_inputs(std::move(inputs))
    , m_rulesRunner(std::make_unique<RoomRulesRunner>(RoomRulesRunner::Source::of(services.rules),
                                                      services.claims, services.clock))
{
    connectStores();
    // The present values are recorded without signals, so the first recompute reports only what
    // has changed since construction. Nothing is published to the router here; that waits for
    // appear.
    m_seen.columns = boardColumns();
    m_seen.boardLoaded = boardLoaded();
    m_seen.boardScopeID = boardScopeID();
    m_seen.stepsScopeID = stepsScopeID();
    m_seen.castAgentIDs = castAgentIDs();
    m_seen.childBoardIDs = childBoardIDs();
    const std::optional<DeployedTeam> team = roomDeployedTeam();
    m_seen.teamID = team ? std::optional(team->id) : std::nullopt;
    m_seen.boardComplete = boardComplete();
    m_seen.boardStep = boardStep();
}

// A controller destroyed while its room is still shown goes through disappear, so the shared
// router, model and watch do not keep pointing at it. Listeners still receive disappearing at this
// point.
RoomInteriorController::~RoomInteriorController()
{
    if (m_shown)
        disappear();
}

void RoomInteriorController::connectStores()
{
    WorkPackagesViewModel &model = m_services.model;
    for (auto signal :
         {&WorkPackagesViewModel::summariesChanged, &WorkPackagesViewModel::selectedIDChanged,
          &WorkPackagesViewModel::detailChanged, &WorkPackagesViewModel::selectedBoardIDChanged,
          &WorkPackagesViewModel::boardDetailChanged,
          &WorkPackagesViewModel::selectedContentChanged})
        connect(&model, signal, this, &RoomInteriorController::recompute);
    connect(&model, &WorkPackagesViewModel::errorChanged, this,
            &RoomInteriorController::errorChanged);
    for (auto signal : {&RecipeStore::deployedTeamsChanged, &RecipeStore::teamByRoomChanged,
                        &RecipeStore::currentTeamIdChanged, &RecipeStore::seatsChanged})
        connect(&m_services.recipes, signal, this, &RoomInteriorController::recompute);
    connect(&m_services.roster, &WorkspaceRosterStore::agentsChanged, this,
            &RoomInteriorController::recompute);
    connect(&m_services.roster, &WorkspaceRosterStore::participantsChanged, this,
            &RoomInteriorController::recompute);
    connect(&m_services.workflowSteps, &WorkflowRecipeStore::activeByScopeChanged, this,
            &RoomInteriorController::recompute);
    connect(&m_services.workflowSteps, &WorkflowRecipeStore::progressByScopeChanged, this,
            &RoomInteriorController::recompute);
    connect(&m_services.workflowSteps, &WorkflowRecipeStore::recipesChanged, this,
            &RoomInteriorController::recompute);
    // No value kept in m_seen depends on holds or rules, so these two skip the comparison and only
    // announce that derived values should be read again.
    connect(&m_services.boardHolds, &BoardHoldRegistry::heldChanged, this,
            &RoomInteriorController::derivedChanged);
    connect(&m_services.rules, &RoomRulesStore::rulesChanged, this,
            &RoomInteriorController::derivedChanged);
}

// Each change handler runs only while the room is shown, and only for a value that changed.
void RoomInteriorController::recompute()
{
    // This signal and headerChanged at the end go out on every call, without a comparison. They
    // cover values that m_seen does not track, such as titles and counts.
    Q_EMIT derivedChanged();
    const QList<RoomBoardColumn> columns = boardColumns();
    if (columns != m_seen.columns) {
        m_seen.columns = columns;
        Q_EMIT boardColumnsChanged();
    }
    const bool loaded = boardLoaded();
    if (loaded != m_seen.boardLoaded) {
        m_seen.boardLoaded = loaded;
        Q_EMIT boardLoadedChanged();
    }
    const QString scope = boardScopeID();
    if (scope != m_seen.boardScopeID) {
        m_seen.boardScopeID = scope;
        Q_EMIT boardScopeIDChanged();
    }
    const QString steps = stepsScopeID();
    if (steps != m_seen.stepsScopeID) {
        m_seen.stepsScopeID = steps;
        Q_EMIT stepsScopeIDChanged();
    }
    // The cast is compared as an ordered list, so a mere change of order counts as a change,
    // although publishCast then writes an unordered set.
    const QStringList cast = castAgentIDs();
    if (cast != m_seen.castAgentIDs) {
        m_seen.castAgentIDs = cast;
        if (m_shown)
            publishCast();
        Q_EMIT castAgentIDsChanged();
    }
    const QStringList children = childBoardIDs();
    if (children != m_seen.childBoardIDs) {
        m_seen.childBoardIDs = children;
        if (m_shown)
            purgeChildBoards();
        Q_EMIT childBoardIDsChanged();
    }
    // Only the team's id is compared. Renaming the same team therefore does not raise
    // roomDeployedTeamChanged, and its new name reaches listeners through derivedChanged and
    // headerChanged.
    const std::optional<DeployedTeam> team = roomDeployedTeam();
    const std::optional<QString> teamID = team ? std::optional(team->id) : std::nullopt;
    if (teamID != m_seen.teamID) {
        m_seen.teamID = teamID;
        if (m_shown)
            publishTeam();
        Q_EMIT roomDeployedTeamChanged();
    }
    const bool complete = boardComplete();
    if (complete != m_seen.boardComplete) {
        m_seen.boardComplete = complete;
        Q_EMIT boardCompleteChanged();
    }
    const std::optional<int> step = boardStep();
    if (step != m_seen.boardStep) {
        // The new step is stored before followBoard runs. That call writes to the step store,
        // whose progress signal leads back into recompute; the nested pass must find the step
        // already recorded, or it would follow the board again.
        m_seen.boardStep = step;
        if (m_shown && step)
            followBoard(*step);
        Q_EMIT boardStepChanged();
    }
    Q_EMIT headerChanged();
}

void RoomInteriorController::appear()
{
    if (m_shown)
        return;
    // The flag goes up before anything else, so store changes set off by the calls below already
    // run the handlers that depend on it. The early return above keeps a repeated appear from
    // reloading the layout.
    m_shown = true;
    m_layoutState = RoomLayoutState::load(m_inputs.roomID, m_services.defaults);
    Q_EMIT layoutStateChanged();
    // The initial change handlers, with the values of now.
    purgeChildBoards();
    publishCast();
    publishTeam();
    publishRoom();
    if (const std::optional<int> step = boardStep())
        followBoard(*step);
    Q_EMIT appeared();
}

void RoomInteriorController::disappear()
{
    if (!m_shown)
        return;
    // The flag drops before the model is released. Releasing can change the model's selection and
    // so run recompute, which must no longer write this room's cast or team to the router.
    // Listeners of disappearing are told first, while the model is still as the room left it.
    m_shown = false;
    Q_EMIT disappearing();
    releaseModel();
    withdrawFromRouter();
}

void RoomInteriorController::releaseModel()
{
    WorkPackagesViewModel &model = m_services.model;
    // The model's own check: only while this room's screen still owns it and shows this room.
    model.closeInterior(m_inputs.roomID, m_interiorToken);
    model.returnToMainBoard(m_inputs.roomID, m_interiorToken);
    // The watch is cleared only if it still names this room, since another room may have been
    // opened in the meantime.
    if (m_services.watch.openRoomID() == m_inputs.roomID)
        m_services.watch.setOpenRoomID(std::nullopt);
}

void RoomInteriorController::withdrawFromRouter()
{
    DashboardRouter &router = m_services.router;
    // The next room may appear before this one disappears. When going from A to B, the router may
    // already hold B; A then leaves all three fields alone instead of wiping what B has just
    // published.
    if (router.roomID != m_inputs.roomID)
        return;
    router.roomCastAgentIDs.clear();
    router.roomTeamID.reset();
    router.roomID.reset();
}

void RoomInteriorController::publishCast()
{
    QSet<QString> ids;
    // Ids are brought to their canonical form first, so different spellings of one agent become a
    // single entry. Whoever looks an agent up in this set has to use the canonical form too.
    for (const QString &id : castAgentIDs())
        ids.insert(canonicalAgentID(id));
    m_services.router.roomCastAgentIDs = ids;
}

void RoomInteriorController::publishTeam()
{
    const std::optional<DeployedTeam> team = roomDeployedTeam();
    m_services.router.roomTeamID = team ? std::optional(team->id) : std::nullopt;
}

void RoomInteriorController::publishRoom()
{
    m_services.router.roomID = m_inputs.roomID;
}

// The model asks the person first and asks each room once per run.
void RoomInteriorController::purgeChildBoards()
{
    if (childBoardIDs().isEmpty())
        return;
    m_services.model.purgeChildBoards(m_inputs.roomID);
}

void RoomInteriorController::setFocused(bool focused)
{
    if (m_inputs.focused == focused)
        return;
    m_inputs.focused = focused;
    Q_EMIT focusedChanged();
}

// Like the other setters, it returns early on an equal value, so listeners hear only real changes.
// This flag is one of the four inputs of activeSheet, so activeSheetChanged follows as well, even
// when the sheet that results is the same.
void RoomInteriorController::setShowTeamPrompt(bool show)
{
    if (m_showTeamPrompt == show)
        return;
    m_showTeamPrompt = show;
    Q_EMIT showTeamPromptChanged();
    Q_EMIT activeSheetChanged();
}

void RoomInteriorController::setPromptedRoomID(std::optional<QString> id)
{
    if (m_promptedRoomID == id)
        return;
    m_promptedRoomID = std::move(id);
    Q_EMIT promptedRoomIDChanged();
}

void RoomInteriorController::setPendingTeamChange(std::optional<TeamChangeRequest> request)
{
    if (m_pendingTeamChange == request)
        return;
    m_pendingTeamChange = std::move(request);
    Q_EMIT pendingTeamChangeChanged();
    Q_EMIT activeSheetChanged();
}

void RoomInteriorController::setLayoutState(const RoomLayoutState &layout)
{
    if (m_layoutState == layout)
        return;
    m_layoutState = layout;
    // The layout is saved before the signal, so listeners that read the stored value find the new
    // one. When appear loads a layout it assigns the member directly and so does not write it
    // back.
    commitLayout();
    Q_EMIT layoutStateChanged();
}

void RoomInteriorController::setSelectedTask(std::optional<QString> id,
                                             std::optional<QString> title)
{
    // Id and title are compared and replaced together, so a listener never sees the new id with
    // the old title. A changed title alone is enough for a signal.
    if (m_selectedTaskID == id && m_selectedTaskTitle == title)
        return;
    m_selectedTaskID = std::move(id);
    m_selectedTaskTitle = std::move(title);
    Q_EMIT selectedTaskChanged();
}

void RoomInteriorController::setClearingBoard(bool clearing)
{
    if (m_clearingBoard == clearing)
        return;
    m_clearingBoard = clearing;
    Q_EMIT clearingBoardChanged();
    Q_EMIT activeSheetChanged();
}

void RoomInteriorController::setFilingDefect(std::optional<RoomBoardTask> card)
{
    if (m_filingDefect == card)
        return;
    m_filingDefect = std::move(card);
    Q_EMIT filingDefectChanged();
    Q_EMIT activeSheetChanged();
}

void RoomInteriorController::setSeenDoneIDs(std::optional<QSet<QString>> ids)
{
    // An unset value and an empty set are different here, so going from one to the other raises
    // the signal.
    if (m_seenDoneIDs == ids)
        return;
    m_seenDoneIDs = std::move(ids);
    Q_EMIT seenDoneIDsChanged();
}

void RoomInteriorController::setCompletionScopeID(std::optional<QString> id)
{
    if (m_completionScopeID == id)
        return;
    m_completionScopeID = std::move(id);
    Q_EMIT completionScopeIDChanged();
}

void RoomInteriorController::setRecentCompletions(QList<RoomTaskCompletion> completions)
{
    if (m_recentCompletions == completions)
        return;
    m_recentCompletions = std::move(completions);
    Q_EMIT recentCompletionsChanged();
}

void RoomInteriorController::setBoardRulesOpen(bool open)
{
    if (m_boardRulesOpen == open)
        return;
    m_boardRulesOpen = open;
    Q_EMIT boardRulesOpenChanged();
}

void RoomInteriorController::setBoardRulesTab(RoomLaneRulesPopover::Tab tab)
{
    if (m_boardRulesTab == tab)
        return;
    m_boardRulesTab = tab;
    Q_EMIT boardRulesTabChanged();
}

void RoomInteriorController::setBoardSearch(const QString &search)
{
    if (m_boardSearch == search)
        return;
    m_boardSearch = search;
    Q_EMIT boardSearchChanged();
}

void RoomInteriorController::setBoardSearchExpanded(bool expanded)
{
    if (m_boardSearchExpanded == expanded)
        return;
    m_boardSearchExpanded = expanded;
    Q_EMIT boardSearchExpandedChanged();
}

void RoomInteriorController::setBoardSearchFocused(bool focused)
{
    if (m_boardSearchFocused == focused)
        return;
    m_boardSearchFocused = focused;
    Q_EMIT boardSearchFocusedChanged();
}

// One sheet is shown at a time, and the order of the checks is the priority. The setters do not
// clear each other: with both the team prompt and a defect pending, the prompt wins, and the
// defect sheet comes up once setShowTeamPrompt(false) is called.
std::optional<BoardSheet> RoomInteriorController::activeSheet() const
{
    if (m_showTeamPrompt)
        return BoardSheet {BoardSheet::Kind::teamPrompt, {}, {}};
    if (m_clearingBoard)
        return BoardSheet {BoardSheet::Kind::clearBoard, {}, {}};
    if (m_filingDefect)
        return BoardSheet {BoardSheet::Kind::fileDefect, *m_filingDefect, {}};
    if (m_pendingTeamChange)
        return BoardSheet {BoardSheet::Kind::changeTeam, {}, *m_pendingTeamChange};
    return std::nullopt;
}

void RoomInteriorController::dismissSheet()
{
    // All four requests are dropped, including those waiting behind the visible sheet, so none
    // comes up after the dismissal. What was set is noted first and everything is cleared before
    // any signal, so a listener calling activeSheet finds none, and activeSheetChanged is raised
    // at most once.
    const bool prompt = m_showTeamPrompt;
    const bool clearing = m_clearingBoard;
    const bool defect = m_filingDefect.has_value();
    const bool change = m_pendingTeamChange.has_value();
    m_showTeamPrompt = false;
    m_clearingBoard = false;
    m_filingDefect.reset();
    m_pendingTeamChange.reset();
    if (prompt)
        Q_EMIT showTeamPromptChanged();
    if (clearing)
        Q_EMIT clearingBoardChanged();
    if (defect)
        Q_EMIT filingDefectChanged();
    if (change)
        Q_EMIT pendingTeamChangeChanged();
    if (prompt || clearing || defect || change)
        Q_EMIT activeSheetChanged();
}

std::optional<WorkPackageSummaryDTO> RoomInteriorController::roomSummary() const
{
    for (const WorkPackageSummaryDTO &summary : m_services.model.summaries()) {
        if (summary.id == m_inputs.roomID)
            return summary;
    }
    return std::nullopt;
}

// The selection and the loaded detail are checked separately, because the detail may still belong
// to an earlier selection. Both have to name this room.
bool RoomInteriorController::roomDetailLoaded() const
{
    const WorkPackagesViewModel &model = m_services.model;
    return model.selectedID() == m_inputs.roomID && model.detail()
        && model.detail()->workPackage.id == m_inputs.roomID;
}

QList<WorkPackageLinkDTO> RoomInteriorController::boardLinks() const
{
    const WorkPackagesViewModel &model = m_services.model;
    // While a selected board's detail is still missing or belongs to another board, the result is
    // empty and not the room's own links, which would show the wrong cards under that board.
    // boardLoaded makes the same check, so callers can tell an empty board from one not yet
    // loaded.
    if (const std::optional<QString> &board = model.selectedBoardID()) {
        if (model.boardDetail() && model.boardDetail()->workPackage.id == *board)
            return model.boardDetail()->links;
        return {};
    }
    return roomDetailLoaded() ? model.detail()->links : QList<WorkPackageLinkDTO>();
}

QList<RoomBoardColumn> RoomInteriorController::boardColumns() const
{
    return roomBoardTasks(boardLinks());
}

bool RoomInteriorController::boardLoaded() const
{
    const WorkPackagesViewModel &model = m_services.model;
    if (const std::optional<QString> &board = model.selectedBoardID())
        return model.boardDetail() && model.boardDetail()->workPackage.id == *board;
    return roomDetailLoaded();
}

QString RoomInteriorController::boardScopeID() const
{
    const WorkPackagesViewModel &model = m_services.model;
    if (model.selectedBoardID())
        return *model.selectedBoardID();
    if (model.selectedID())
        return *model.selectedID();
    return m_inputs.roomID;
}

QString RoomInteriorController::stepsScopeID() const
{
    // Unlike boardScopeID, this skips the model's selected room. With no board selected and the
    // model on room B, the controller for room A gets B from boardScopeID but A from here, so
    // steps stay with their own room. An empty id becomes the general scope.
    const QString scope = m_services.model.selectedBoardID().value_or(m_inputs.roomID);
    return scope.isEmpty() ? generalScope : scope;
}

QString RoomInteriorController::roomTitle() const
{
    if (const std::optional<WorkPackageSummaryDTO> summary = roomSummary())
        return summary->displayTitle();
    if (const std::optional<WorkPackageContent> &content = m_services.model.selectedContent())
        return content->displayTitle();
    return untitled;
}

QString RoomInteriorController::roomSubtitle() const
{
    const std::optional<WorkPackageSummaryDTO> summary = roomSummary();
    // With nothing to show, the result is a single space, never an empty string. The subtitle is
    // trimmed before the test, so one made of blanks gives way to the objective.
    if (!summary)
        return QStringLiteral(" ");
    const QString subtitle = summary->subtitle.value_or(QString()).trimmed();
    if (!subtitle.isEmpty())
        return subtitle;
    if (!summary->objective.isEmpty())
        return summary->objective;
    return QStringLiteral(" ");
}

std::optional<DeployedTeam> RoomInteriorController::roomDeployedTeam() const
{
    return m_services.recipes.deployedTeam(m_inputs.roomID);
}

WPTaskRollup RoomInteriorController::boardRollup() const
{
    // The room's own tasks are counted from its links when they are loaded and otherwise taken
    // from its summary. Child boards are always counted from their summaries. This covers the room
    // and its boards together, while boardProgress counts only the board on display.
    WPTaskRollup own = zeroRollup();
    if (roomDetailLoaded())
        own = WPTaskRollup::fromTasks(m_services.model.detail()->links);
    else if (const std::optional<WorkPackageSummaryDTO> summary = roomSummary())
        own = summary->tasks.value_or(zeroRollup());
    QList<WPTaskRollup> children;
    for (const WorkPackageSummaryDTO &child :
         RoomBoardIndex::childBoards(m_inputs.roomID, m_services.model.summaries()))
        children.append(child.tasks.value_or(zeroRollup()));
    return combinedRollup(own, children);
}

QList<WorkPackageLinkDTO> RoomInteriorController::allBoardLinks() const
{
    const WorkPackagesViewModel &model = m_services.model;
    QList<WorkPackageLinkDTO> links
        = model.detail() ? model.detail()->links : QList<WorkPackageLinkDTO>();
    // Without a selected board, boardLinks would return the room's links once more, so the method
    // stops here. The detail is used without checking whose it is; boardDoneWithoutFiles calls
    // this only after roomDetailLoaded.
    if (!model.selectedBoardID())
        return links;
    QSet<QString> produced;
    for (const WorkPackageLinkDTO &link : links) {
        if (link.edgeType == QLatin1String("produced"))
            produced.insert(link.target.id);
    }
    for (const WorkPackageLinkDTO &link : boardLinks()) {
        // A file linked as produced from both the room and the board is kept once. If the room has
        // f1 and the board has f1 and f2, the result holds f1 from the room and f2 from the board.
        // Links of other types are added even when their target repeats.
        if (!produced.isEmpty() && link.edgeType == QLatin1String("produced")
            && produced.contains(link.target.id))
            continue;
        links.append(link);
    }
    return links;
}

bool RoomInteriorController::boardDoneWithoutFiles() const
{
    const WPTaskRollup rollup = boardRollup();
    // A board without tasks is not done: 0 of 0 gives false, while 4 of 4 goes on to the file
    // check. Until the room's detail is loaded, a finished board counts as having no files.
    if (rollup.total <= 0 || rollup.done != rollup.total)
        return false;
    return !roomDetailLoaded() || roomProducedFiles(allBoardLinks()).isEmpty();
}

QList<DiscussionAgent> RoomInteriorController::roomCast() const
{
    QStringList ids = m_services.recipes.orderedActiveAgentIds(m_inputs.roomID);
    ids += boardRollup().agentIDs;
    const std::optional<QString> coordinator
        = firstNonBlank(m_services.overrides.coordinator(m_inputs.roomID), m_inputs.coordinatorID);
    const QList<DiscussionAgent> cast
        = roomCastMembers(ids, coordinator, m_services.roster.agents());
    // Everyone in the workspace stands in only when the cast is empty and the room has no team. A
    // room with a team whose members cannot be found keeps an empty cast.
    if (cast.isEmpty() && !roomDeployedTeam())
        return m_services.roster.participants();
    return cast;
}

QStringList RoomInteriorController::castAgentIDs() const
{
    QStringList ids;
    for (const DiscussionAgent &agent : roomCast())
        ids.append(agent.agentId);
    return ids;
}

QStringList RoomInteriorController::childBoardIDs() const
{
    QStringList ids;
    for (const WorkPackageSummaryDTO &child :
         RoomBoardIndex::childBoards(m_inputs.roomID, m_services.model.summaries())) {
        // The room is left out of its own list, so a room with no other boards yields an empty
        // list and purgeChildBoards does nothing.
        if (child.id != m_inputs.roomID)
            ids.append(child.id);
    }
    return ids;
}

// A selected board that is not among this room's children gives no summary, and boardTitle then
// falls back to the room's title.
std::optional<WorkPackageSummaryDTO> RoomInteriorController::selectedBoardSummary() const
{
    const std::optional<QString> &board = m_services.model.selectedBoardID();
    if (!board)
        return std::nullopt;
    for (const WorkPackageSummaryDTO &child :
         RoomBoardIndex::childBoards(m_inputs.roomID, m_services.model.summaries())) {
        if (child.id == *board)
            return child;
    }
    return std::nullopt;
}

QString RoomInteriorController::boardTitle() const
{
    if (const std::optional<WorkPackageSummaryDTO> board = selectedBoardSummary())
        return board->displayTitle();
    return roomTitle();
}

WPTaskRollup RoomInteriorController::boardProgress() const
{
    return WPTaskRollup::fromTasks(boardLinks());
}

bool RoomInteriorController::boardComplete() const
{
    const WPTaskRollup progress = boardProgress();
    return progress.total > 0 && progress.done == progress.total;
}

QStringList RoomInteriorController::boardCardIDs() const
{
    QStringList ids;
    for (const WorkPackageLinkDTO &link : boardLinks()) {
        // Links whose target is not a task are passed over. A card linked more than once is listed
        // once, at its first position.
        if (link.target.task && !ids.contains(link.target.id))
            ids.append(link.target.id);
    }
    return ids;
}

// Works out the step the cards point to without changing the store; followBoard does the writing.
// A scope with no active recipe, or a recipe with no phases, has no step.
std::optional<int> RoomInteriorController::boardStep() const
{
    const QString scope = stepsScopeID();
    const std::optional<WorkflowRecipe> recipe = m_services.workflowSteps.activeRecipe(scope);
    if (!recipe)
        return std::nullopt;
    const int steps = int(recipe->phases.size());
    if (steps < 1)
        return std::nullopt;
    const WorkflowStepProgress progress = m_services.workflowSteps.progress(scope);
    const QList<WorkflowStepCards::Card> cards = roomStepCards(boardColumns(), steps);
    return WorkflowStepCards::pointedStep(
        steps, WorkflowStepCards::ledger(cards, steps, progress.runStartedAt));
}

void RoomInteriorController::followBoard(int step)
{
    const QString scope = stepsScopeID();
    WorkflowRecipeStore &store = m_services.workflowSteps;
    const std::optional<WorkflowRecipe> recipe = store.activeRecipe(scope);
    if (!recipe)
        return;
    const int steps = int(recipe->phases.size());
    const WorkflowStepProgress progress = store.progress(scope);
    bool restarted = false;
    // A current step beyond the last one means the run is over, for example 5 in a recipe of 4
    // phases. An unfinished step 1 card created at or after the recorded time then marks a new
    // run: with 10:00 recorded, an open card from 10:05 counts as a restart and one from 09:50
    // does not.
    if (progress.current > steps && progress.at) {
        for (const WorkflowStepCards::Card &card : roomStepCards(boardColumns(), steps)) {
            if (card.step == 1 && !card.done && card.createdAt && *card.createdAt >= *progress.at)
                restarted = true;
        }
    }
    store.advanceFromCards(step, scope, m_services.clock.now(), restarted);
}

// An id that matches no deployed team gives the same empty result as no id at all, so callers
// cannot tell the two apart.
std::optional<QString> RoomInteriorController::teamName(const std::optional<QString> &teamID) const
{
    if (!teamID)
        return std::nullopt;
    for (const DeployedTeam &team : m_services.recipes.deployedTeams()) {
        if (team.id == *teamID)
            return team.name;
    }
    return std::nullopt;
}

QString RoomInteriorController::currentTeamName() const
{
    const std::optional<DeployedTeam> team = roomDeployedTeam();
    return team ? team->name : wholeWorkspace;
}

void RoomInteriorController::commitLayout()
{
    m_layoutState.store(m_inputs.roomID, m_services.defaults);
}

void RoomInteriorController::dismissError()
{
    // The error belongs to the shared model, so clearing it here clears it for everything else
    // that reads that model.
    m_services.model.setError(std::nullopt);
}

void RoomInteriorController::copyRoomID()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(m_inputs.roomID);
    }
}

void RoomInteriorController::requestArchive()
{
    if (const std::optional<WorkPackageSummaryDTO> summary = roomSummary()) {
        // Nothing is archived here. The id is left in the navigation state before the
        // announcement, so whoever responds finds it in place. A room missing from the model's
        // summaries makes no request.
        m_services.nav.archiveRequested = summary->id;
        m_services.nav.announceRequest();
    }
}

void RoomInteriorController::requestClearConversation()
{
    if (const std::optional<WorkPackageSummaryDTO> summary = roomSummary()) {
        m_services.nav.clearRequested = summary->id;
        m_services.nav.announceRequest();
    }
}
