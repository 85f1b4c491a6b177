/*
 * Keeps the rooms list, lobby, dialogs and sheets in step with the view model's summaries and with
 * the selection and requests held by the nav. Incoming signals are turned into broad change
 * signals, after which the state is read afresh through lobbyState(), roomDialog(), roomSheet()
 * and bannerText(). Handlers that check `m_shown` drop their signal while the shell is off screen,
 * and appear() makes up for that in one pass. A dialog is a value whose closure consumes its
 * request and starts the change, guarded by a QPointer in case the shell is gone by then.
 */
#include "ui/rooms/lobby/models/rooms_shell_controller.h"

#include "agents/agent_attention_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/terminal/terminal_registry.h"
#include "app/loading_counts_cache.h"
#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/board/card_dispatch_registry.h"
#include "rooms/room_cast.h"
#include "rooms/room_coordinator_override_registry.h"
#include "rooms/room_edit_decisions.h"
#include "rooms/room_task_counts.h"
#include "rooms/work_packages_view_model.h"
#include "teams/persona_reading.h"
#include "teams/recipe_store.h"
#include "ui/kit/dashboard_router.h"
#include "ui/rooms/interior/models/room_team_change.h"

#include <QPointer>

#include <algorithm>

namespace {

WPTaskRollup emptyRollup()
{
    return {};
}

QStringList idsOf(const QList<WorkPackageSummaryDTO> &rooms)
{
    QStringList ids;
    for (const WorkPackageSummaryDTO &room : rooms)
        ids.append(room.id);
    return ids;
}

std::optional<WorkPackageSummaryDTO> firstWithId(const QList<WorkPackageSummaryDTO> &rooms,
                                                 const QString &id)
{
    for (const WorkPackageSummaryDTO &room : rooms) {
        if (room.id == id)
            return room;
    }
    return std::nullopt;
}

} // namespace

// Joins the kind and the room, so the same sheet for another room counts as a different one: room
// r1 gives "clear-r1", r2 gives "clear-r2". The create sheet has no room and keeps a bare id.
QString RoomSheet::id() const
{
    switch (kind) {
    case Kind::Clear:
        return QStringLiteral("clear-") + room.id;
    case Kind::Webhooks:
        return QStringLiteral("webhooks-") + room.id;
    case Kind::RemoteAgents:
        return QStringLiteral("remote-agents-") + room.id;
    case Kind::Create:
        break;
    }
    return QStringLiteral("create");
}

RoomsShellController::RoomsShellController(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_model(&m_services.model)
{
    RoomsNav *nav = &m_services.nav;
    WorkPackagesViewModel *model = m_model;
    // One selection change can pass through here twice: once to store new counts, once to announce
    // the page.
    connect(nav, &RoomsNav::changed, this, [this] {
        if (!m_shown)
            return;
        // The room opened or left decides which boards count as shown: a new count comes back
        // here once more through the same signal.
        if (QHash<QString, WPTaskRollup> counts = roomRollups();
            counts != m_services.nav.rollups()) {
            // Returning leaves the page and banner signals to the second pass, where the counts
            // compare equal. Without that comparison each pass would store counts and call for
            // another.
            m_services.nav.setRollups(std::move(counts));
            return;
        }
        followSelection();
        Q_EMIT pageChanged();
        Q_EMIT bannerChanged();
    });
    connect(nav, &RoomsNav::requestsChanged, this, [this] {
        if (!m_shown)
            return;
        // Requests are consumed before the signals go out, so a listener that reads the dialog or
        // sheet at once sees what is left of them.
        answerCreateRequest();
        handleTeamChangeRequest();
        Q_EMIT dialogChanged();
        Q_EMIT sheetChanged();
    });
    connect(model, &WorkPackagesViewModel::summariesChanged, this,
            &RoomsShellController::onSummariesChanged);
    connect(model, &WorkPackagesViewModel::listLoadedChanged, this, [this] {
        if (!m_shown)
            return;
        syncRoomList();
        recordRoomCount();
        Q_EMIT lobbyChanged();
    });
    // Passed on even while the shell is off screen, as no state here depends on it.
    connect(model, &WorkPackagesViewModel::errorChanged, this,
            &RoomsShellController::bannerChanged);
    // The open room's boards are counted as they show: their reads re-count the rooms.
    for (auto signal :
         {&WorkPackagesViewModel::detailChanged, &WorkPackagesViewModel::boardDetailChanged})
        connect(model, signal, this, &RoomsShellController::recountRooms);
    connect(&m_services.attention, &AgentAttentionRegistry::changed, this, [this] {
        if (m_shown)
            publishAttention();
    });
    // Leaving the Rooms destination ends the shell's screen time, whether or not it is hidden.
    connect(&m_services.router, &DashboardRouter::selectionChanged, this, [this] {
        if (m_services.router.selection() != AppDestination::Work)
            disappear();
    });
    // The sources below feed the cast and coordinator shown on the cards. lobbyState() is rebuilt
    // from scratch on request, so a bare signal is enough and nothing has to be kept up to date
    // here.
    const auto redrawLobby = [this] {
        if (m_shown)
            Q_EMIT lobbyChanged();
    };
    connect(&m_services.recipes, &PersonaReading::deployedTeamsChanged, this, redrawLobby);
    connect(&m_services.recipes, &PersonaReading::teamByRoomChanged, this, redrawLobby);
    connect(&m_services.recipes, &PersonaReading::seatsChanged, this, redrawLobby);
    connect(&m_services.recipes, &PersonaReading::currentTeamIdChanged, this, redrawLobby);
    connect(&m_services.roster, &WorkspaceRosterStore::agentsChanged, this, redrawLobby);
}

RoomsShellController::~RoomsShellController() = default;

// Brings the shell up to date with what it ignored while off screen. A second call while shown
// does nothing, so the reload and the pending room are not started twice.
void RoomsShellController::appear()
{
    if (m_shown)
        return;
    // Raised before the steps below, because the changes they make to the nav come back through
    // handlers that return early while this is false.
    m_shown = true;
    followSelection();
    // Not awaited: the load runs on while the steps below work with the summaries already held.
    // The selection is checked again when it ends.
    refreshThenReconcile();
    openPendingRoom();
    answerCreateRequest();
    handleTeamChangeRequest();
    // The baseline that onSummariesChanged() compares with, so the first signal after appearing
    // does not count as a change when the rooms are the same.
    m_liveIds = idsOf(liveRooms());
    syncRoomList();
    reconcileSelection();
    recordRoomCount();
    publishAttention();
    Q_EMIT pageChanged();
    Q_EMIT lobbyChanged();
    Q_EMIT bannerChanged();
    Q_EMIT dialogChanged();
    Q_EMIT sheetChanged();
}

// Only withdraws the room focus. Requests, the selection and an open create sheet stay as they
// are, and the next appear() picks them up.
void RoomsShellController::disappear()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_services.router.setRoomFocusAvailable(false);
}

QList<WorkPackageSummaryDTO> RoomsShellController::liveRooms() const
{
    if (!m_model)
        return {};
    // The leading `::` reaches the free function. Without it the name would find this method,
    // which takes no arguments, and the call would not compile.
    return ::liveRooms(m_model->summaries());
}

QHash<QString, WPTaskRollup> RoomsShellController::roomRollups() const
{
    if (!m_model)
        return {};
    // The open room's id goes into the counts, so the same summaries can give other numbers after
    // the selection moves. That is why the nav's change handler counts again.
    const RoomSelection &selection = m_services.nav.selection();
    const std::optional<QString> open
        = selection.isRoom() ? std::optional<QString>(selection.id) : std::nullopt;
    QHash<QString, WPTaskRollup> rollups;
    for (const WorkPackageSummaryDTO &room : liveRooms())
        rollups.insert(room.id, RoomTaskCounts::room(*m_model, room.id, open));
    return rollups;
}

// Narrows the attention registry down to agents that work in a live room. An agent found in two
// rooms appears once, and one with no room here is left out even if a pane of its wants attention.
QSet<QString> RoomsShellController::agentsNeedingAttention() const
{
    const QHash<QString, QSet<QString>> &panes = m_services.attention.panes();
    QSet<QString> ids;
    const QHash<QString, WPTaskRollup> rollups = roomRollups();
    for (const WPTaskRollup &rollup : rollups) {
        for (const QString &agent : rollup.agentIDs) {
            // The panes are looked up by canonical id, and the result holds that form too. An
            // agent without an entry gives an empty set and is skipped.
            const QString canonical = canonicalAgentID(agent);
            if (!panes.value(canonical).isEmpty())
                ids.insert(canonical);
        }
    }
    return ids;
}

int RoomsShellController::skeletonCards() const
{
    const std::optional<int> cached = m_services.loadingCounts.count(
        LoadingCountsCache::Kind::Rooms, m_services.selectedWorkspace());
    if (!cached)
        return defaultSkeletonCards;
    // An earlier count of 0 still shows one placeholder, and a count above the cap shows the cap.
    // The default serves only when no count is stored.
    return std::clamp(*cached, 1, LoadingCountsCache::cap);
}

// Builds the lobby's cards anew from the model, the stores and the roster. What the cards share is
// read once before the loop, so they are drawn from the same counts, overrides and roster.
RoomsLobby::State RoomsShellController::lobbyState() const
{
    RoomsLobby::State state;
    state.loaded = m_model && m_model->listLoaded();
    state.skeletonCards = skeletonCards();
    const PersonaReading &recipes = m_services.recipes;
    state.cueWanted = !recipes.deployedTeams().isEmpty();
    const QHash<QString, WPTaskRollup> rollups = roomRollups();
    const QHash<QString, QString> overrides = m_services.overrides.overrides();
    const std::optional<QString> workspaceCoordinator
        = m_services.roster.coordinator().agentIdIfAny();
    const QList<DiscussionAgent> &roster = m_services.roster.agents();
    for (const WorkPackageSummaryDTO &room : liveRooms()) {
        RoomCardValue card;
        card.room = room;
        // The room's own task summary stands in when it has no counted entry, and an empty rollup
        // when it has neither.
        card.rollup = rollups.contains(room.id) ? rollups.value(room.id)
                                                : room.tasks.value_or(emptyRollup());
        const std::optional<QString> override = overrides.contains(room.id)
            ? std::optional<QString>(overrides.value(room.id))
            : std::nullopt;
        // The room's own override is offered first, the workspace's coordinator second.
        const std::optional<QString> coordinator = firstNonBlank(override, workspaceCoordinator);
        QStringList castIds;
        // A room with a current team set shows just that set, even an empty one. Otherwise the
        // deployed team's agents come first, followed by the agents found in the room's counts.
        if (const std::optional<QSet<QString>> current = recipes.currentTeamAgentIds(room.id)) {
            castIds = QStringList(current->cbegin(), current->cend());
            // A QSet has no fixed order, so without sorting the faces on a card could change
            // places from one redraw to the next.
            castIds.sort();
        } else {
            if (const std::optional<DeployedTeam> team = recipes.deployedTeam(room.id))
                castIds = team->agentIds;
            castIds.append(card.rollup.agentIDs);
        }
        card.cast = roomCastMembers(castIds, coordinator, roster);
        state.cards.append(card);
    }
    return state;
}

std::optional<QString> RoomsShellController::bannerText() const
{
    // The error is held back while a room is open, not dropped: going back to the list raises
    // `bannerChanged`, and the text is read again.
    if (!m_model || m_services.nav.selection().isRoom())
        return std::nullopt;
    return m_model->error();
}

void RoomsShellController::dismissError()
{
    if (!m_model)
        return;
    m_model->setError(std::nullopt);
}

void RoomsShellController::followSelection()
{
    const RoomSelection::Kind kind = m_services.nav.selection().kind;
    // The test is against the list of rooms, not for a room, so other kinds of selection offer the
    // focus as well.
    m_services.router.setRoomFocusAvailable(kind != RoomSelection::Kind::AllRooms);
}

void RoomsShellController::answerCreateRequest()
{
    if (!m_services.nav.createRequested)
        return;
    // Lowered before the sheet opens, since opening emits a signal and a listener returning here
    // must not find the request again. If the sheet is open already, the request is simply used
    // up.
    m_services.nav.createRequested = false;
    setShowCreate(true);
}

// Hands the nav the rooms and then their counts. These writes can set off the nav's own change
// handler, so callers should expect page signals in the middle of this call.
void RoomsShellController::syncRoomList()
{
    RoomsNav &nav = m_services.nav;
    const QList<WorkPackageSummaryDTO> rooms = liveRooms();
    nav.setRooms(rooms);
    nav.setRollups(roomRollups());
    // Only ever raised here. A list that is loading again, or a model that is gone, leaves the
    // nav's flag as it was.
    if (m_model && m_model->listLoaded())
        nav.setHasLoadedAnyWorkspace(true);
}

void RoomsShellController::reconcileSelection()
{
    if (!m_model)
        return;
    RoomsNav &nav = m_services.nav;
    // The loaded state goes in with the rooms, so that an empty list still loading can be told
    // from one that is really empty.
    const RoomSelection effective
        = effectiveRoomSelection(nav.selection(), liveRooms(), m_model->listLoaded());
    // Written back only when it differs, so a selection that still holds does not set off another
    // round of change signals.
    if (effective != nav.selection())
        nav.setSelection(effective);
}

void RoomsShellController::recordRoomCount()
{
    if (!m_model)
        return;
    const std::optional<QString> workspace = m_services.selectedWorkspace();
    const int count = int(liveRooms().size());
    // The loaded state is part of the key. A list still loading with 0 rooms stores its key and
    // records nothing; once loaded with 3 rooms the key is new and 3 is recorded; a further signal
    // with 3 stops at the comparison.
    const QString key = LoadingCountsCache::taskID(workspace, m_model->listLoaded(), count);
    if (key == m_countKey)
        return;
    m_countKey = key;
    if (!m_model->listLoaded() || !workspace || workspace->isEmpty())
        return;
    m_services.loadingCounts.record(LoadingCountsCache::Kind::Rooms, count, *workspace);
}

// Refreshes the counts and what hangs on them. The rooms and the selection are left alone, since a
// board's detail does not change which rooms exist.
void RoomsShellController::recountRooms()
{
    if (!m_shown || !m_model)
        return;
    m_services.nav.setRollups(roomRollups());
    publishAttention();
    Q_EMIT lobbyChanged();
}

void RoomsShellController::publishAttention()
{
    m_services.nav.setAttentionAgentIDs(agentsNeedingAttention());
}

void RoomsShellController::onSummariesChanged()
{
    if (!m_shown || !m_model)
        return;
    const QStringList ids = idsOf(liveRooms());
    syncRoomList();
    // The selection is reconsidered only when the ids or their order changed. A new title or new
    // counts leave it alone.
    if (ids != m_liveIds) {
        m_liveIds = ids;
        reconcileSelection();
    }
    recordRoomCount();
    publishAttention();
    Q_EMIT lobbyChanged();
    // Dialogs and sheets look their room up in the summaries, so a room that changed or went away
    // can alter or close them.
    Q_EMIT dialogChanged();
    Q_EMIT sheetChanged();
}

QCoro::Task<> RoomsShellController::refreshThenReconcile()
{
    QPointer<RoomsShellController> self(this);
    QPointer<WorkPackagesViewModel> model = m_model;
    if (!model)
        co_return;
    QCoro::Task<> loading = model->load();
    co_await std::move(loading);
    if (!self || !model)
        co_return;
    // The check made in appear() may have run on an unfinished list; this one sees the result of
    // the load.
    reconcileSelection();
}

QCoro::Task<> RoomsShellController::openPendingRoom()
{
    const std::optional<QString> pending = m_services.pendingRoom();
    if (!pending || pending->isEmpty())
        co_return;
    // Consumed before the await, so a second appear() during the load does not find the same room
    // pending and open it again.
    m_services.consumePendingRoom();
    QPointer<RoomsShellController> self(this);
    QPointer<WorkPackagesViewModel> model = m_model;
    if (!model)
        co_return;
    // Summaries already held spare the wait, as appear() has started a load of its own anyway.
    if (model->summaries().isEmpty()) {
        QCoro::Task<> loading = model->load();
        co_await std::move(loading);
    }
    if (!self || !model)
        co_return;
    // The room is selected without being looked up. If it turns out not to exist, that is left to
    // reconcileSelection().
    openRoom(*pending);
}

void RoomsShellController::openRoom(const QString &roomId)
{
    m_services.nav.setSelection(RoomSelection::room(roomId));
}

// Dialogs

std::optional<WorkPackageSummaryDTO>
RoomsShellController::requestedRoom(const std::optional<QString> &id) const
{
    if (!id)
        return std::nullopt;
    // The model's live rooms win because they carry the newest data; the nav's list is the second
    // choice. An id in neither gives none, so its dialog or sheet does not show although the
    // request still stands.
    if (std::optional<WorkPackageSummaryDTO> live = firstWithId(liveRooms(), *id))
        return live;
    return firstWithId(m_services.nav.rooms(), *id);
}

// Shows one dialog at a time in a fixed order: archive, rename, purpose, team change. A request
// whose room is unknown is passed over and does not block the next. Nothing is consumed here, so
// the method can be asked again after each signal.
std::optional<TWDialogSpec> RoomsShellController::roomDialog()
{
    RoomsNav &nav = m_services.nav;
    if (std::optional<WorkPackageSummaryDTO> room = requestedRoom(nav.archiveRequested))
        return archiveDialog(*room);
    if (std::optional<WorkPackageSummaryDTO> room = requestedRoom(nav.renameRequested))
        return renameDialog(*room);
    if (std::optional<WorkPackageSummaryDTO> room = requestedRoom(nav.purposeRequested))
        return purposeDialog(*room);
    if (const auto pending = pendingTeamChange())
        return teamDialog(pending->first, pending->second);
    return std::nullopt;
}

void RoomsShellController::dismissRoomDialog()
{
    // Cancelling drops the four requests together, so that another dialog does not come up behind
    // the one just closed. Confirming resets only its own request.
    RoomsNav &nav = m_services.nav;
    nav.archiveRequested.reset();
    nav.renameRequested.reset();
    nav.purposeRequested.reset();
    nav.teamChangeRequested.reset();
    Q_EMIT dialogChanged();
}

TWDialogSpec RoomsShellController::archiveDialog(const WorkPackageSummaryDTO &room)
{
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("archiveRoom");
    spec.symbol = QStringLiteral("archivebox");
    spec.scope = QStringLiteral("Rooms");
    spec.title = QStringLiteral("Archive “") + room.displayTitle() + QStringLiteral("”?");
    spec.body = archiveBody;
    spec.primary.title = QStringLiteral("Archive room");
    spec.cancelTitle = QStringLiteral("Cancel");
    QPointer<RoomsShellController> self(this);
    // The closure keeps its own copy of the room, since the summaries may have been reloaded by
    // the time the button is pressed.
    spec.primary.perform = [self, room](const QString &) {
        if (!self)
            return;
        RoomsNav &nav = self->m_services.nav;
        nav.archiveRequested.reset();
        // Who works in the room and its boards on this computer, taken before it goes.
        QHash<QString, QString> parents;
        // Maps a board to its parent over the full summaries, not just the live rooms: board b1
        // under room r1 becomes {b1: r1}. A summary without a parent gets no entry.
        const QList<WorkPackageSummaryDTO> summaries
            = self->m_model ? self->m_model->summaries() : QList<WorkPackageSummaryDTO>();
        for (const WorkPackageSummaryDTO &summary : summaries) {
            if (!summary.id.isEmpty() && summary.parentId && !summary.parentId->isEmpty())
                parents.insert(summary.id, *summary.parentId);
        }
        const QStringList agents
            = agentsWorking(roomScopeIDs(room.id, parents), self->workingScopes());
        self->archiveRoom(room, agents);
        Q_EMIT self->dialogChanged();
    };
    return spec;
}

// The room and the agents are taken by value because the dialog's closure starts this without
// waiting; references into it could dangle after the first suspension.
QCoro::Task<> RoomsShellController::archiveRoom(WorkPackageSummaryDTO room, QStringList agents)
{
    QPointer<RoomsShellController> self(this);
    QPointer<WorkPackagesViewModel> model = m_model;
    if (!model)
        co_return;
    QCoro::Task<> archiving = model->archive(room.id);
    co_await std::move(archiving);
    if (!self || !model)
        co_return;
    // archive() returns nothing, so the model's error is the only sign of a refusal. Agents are
    // stopped only when there is none, so they keep working in a room that stays.
    if (!model->error() && !agents.isEmpty())
        m_services.stopAgents(agents, archiveStopReason);
    // Compared after the await, so someone who has moved on to another room meanwhile is not sent
    // back to the list.
    if (m_services.nav.selection() == RoomSelection::room(room.id))
        m_services.nav.setSelection(RoomSelection::allRooms());
}

TWDialogSpec RoomsShellController::renameDialog(const WorkPackageSummaryDTO &room)
{
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Entry;
    spec.key = QStringLiteral("renameRoom");
    spec.symbol = QStringLiteral("pencil.line");
    spec.scope = QStringLiteral("Rooms");
    spec.title = QStringLiteral("Rename room");
    spec.body
        = QStringLiteral("Only the name changes; its chat, board, cast and coordinator stay.");
    spec.primary.title = QStringLiteral("Rename");
    spec.cancelTitle = QStringLiteral("Cancel");
    spec.entry = TWDialogSpec::Entry {room.displayTitle(), QStringLiteral("Room name"), false};
    QPointer<RoomsShellController> self(this);
    spec.primary.perform = [self, room](const QString &typed) {
        if (!self)
            return;
        self->m_services.nav.renameRequested.reset();
        // The typed name is weighed against the same title the field was filled with. When no
        // target comes back the dialog closes without a call to the server.
        if (const std::optional<QString> name = roomRenameTarget(typed, room.displayTitle()))
            self->renameRoom(room.id, *name);
        Q_EMIT self->dialogChanged();
    };
    return spec;
}

QCoro::Task<> RoomsShellController::renameRoom(QString roomId, QString name)
{
    if (!m_model)
        co_return;
    QCoro::Task<> renaming = m_model->rename(roomId, name);
    co_await std::move(renaming);
}

TWDialogSpec RoomsShellController::purposeDialog(const WorkPackageSummaryDTO &room)
{
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Entry;
    spec.key = QStringLiteral("roomPurpose");
    spec.symbol = QStringLiteral("text.alignleft");
    spec.scope = QStringLiteral("Rooms");
    spec.title = QStringLiteral("Edit purpose");
    spec.body = QStringLiteral("One line under the room's name. Leave it empty to show the "
                               "objective there instead; the full objective is always on hover.");
    spec.primary.title = QStringLiteral("Save");
    spec.cancelTitle = QStringLiteral("Cancel");
    // Emptying the line is how the objective comes back under the name.
    spec.entry = TWDialogSpec::Entry {room.subtitle.value_or(QString()),
                                      QStringLiteral("What this room is for"), false, true};
    QPointer<RoomsShellController> self(this);
    spec.primary.perform = [self, room](const QString &typed) {
        if (!self)
            return;
        self->m_services.nav.purposeRequested.reset();
        // The edit is one of set, clear or neither. Clearing sends an empty purpose through the
        // same call, and neither sends nothing.
        const RoomPurposeEdit edit = roomPurposeEdit(typed, room.subtitle);
        if (edit.kind == RoomPurposeEdit::Kind::Set)
            self->setPurpose(room.id, edit.text);
        else if (edit.kind == RoomPurposeEdit::Kind::Clear)
            self->setPurpose(room.id, QString());
        Q_EMIT self->dialogChanged();
    };
    return spec;
}

QCoro::Task<> RoomsShellController::setPurpose(QString roomId, QString purpose)
{
    if (!m_model)
        co_return;
    QCoro::Task<> storing = m_model->setSubtitle(roomId, purpose);
    co_await std::move(storing);
}

void RoomsShellController::handleTeamChangeRequest()
{
    RoomsNav &nav = m_services.nav;
    if (!nav.teamChangeRequested)
        return;
    // Copied because the nav's request is reset before its fields are used.
    const RoomTeamChangeRequest request = *nav.teamChangeRequested;
    const QHash<QString, QString> teams = m_services.recipes.teamByRoom();
    const std::optional<QString> current = teams.contains(request.roomID)
        ? std::optional<QString>(teams.value(request.roomID))
        : std::nullopt;
    // No team is a value here too: asking to remove the team of a room that has none compares
    // equal and is dropped, as is a request for the team already there or for an unknown room.
    if (request.teamID == current || !requestedRoom(request.roomID)) {
        nav.teamChangeRequested.reset();
        return;
    }
    // A room with a team asks first; one without takes the team at once.
    if (current)
        return;
    nav.teamChangeRequested.reset();
    applyTeamChange(request.roomID, request.teamID);
}

// Checks the request again without resetting it, because the room's team may have changed since it
// was made. With t1 in the room, a request for t2 or for no team needs the dialog; one for t1 does
// not.
std::optional<QPair<WorkPackageSummaryDTO, RoomTeamChangeRequest>>
RoomsShellController::pendingTeamChange() const
{
    const std::optional<RoomTeamChangeRequest> &request = m_services.nav.teamChangeRequested;
    if (!request)
        return std::nullopt;
    const QHash<QString, QString> teams = m_services.recipes.teamByRoom();
    if (!teams.contains(request->roomID) || request->teamID == teams.value(request->roomID))
        return std::nullopt;
    const std::optional<WorkPackageSummaryDTO> room = requestedRoom(request->roomID);
    if (!room)
        return std::nullopt;
    return qMakePair(*room, *request);
}

TWDialogSpec RoomsShellController::teamDialog(const WorkPackageSummaryDTO &room,
                                              const RoomTeamChangeRequest &request)
{
    const PersonaReading &recipes = m_services.recipes;
    const std::optional<DeployedTeam> current = recipes.deployedTeam(room.id);
    // Used when the room's team has no deployed record to take a name from.
    const QString currentName = current ? current->name : QStringLiteral("the whole workspace");
    std::optional<QString> newName;
    if (request.teamID) {
        for (const DeployedTeam &team : recipes.deployedTeams()) {
            if (team.id == *request.teamID) {
                newName = team.name;
                break;
            }
        }
    }
    TWDialogSpec spec;
    spec.kind = request.teamID ? TWDialogSpec::Kind::Confirm : TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("changeRoomTeam");
    spec.symbol = QStringLiteral("person.3");
    spec.scope = room.displayTitle();
    spec.title = newName ? QStringLiteral("Change this room's team?")
                         : QStringLiteral("Remove this room's team?");
    spec.body = RoomTeamChangeRequest::warningText(currentName, newName);
    spec.primary.title = newName ? QStringLiteral("Change team") : QStringLiteral("Remove team");
    spec.cancelTitle = QStringLiteral("Cancel");
    QPointer<RoomsShellController> self(this);
    spec.primary.perform = [self, request](const QString &) {
        if (!self)
            return;
        // The closure works from its own copy, so the nav's request can go first and the dialog is
        // closed by the time the change runs.
        self->m_services.nav.teamChangeRequested.reset();
        self->applyTeamChange(request.roomID, request.teamID);
        Q_EMIT self->dialogChanged();
    };
    return spec;
}

QCoro::Task<> RoomsShellController::applyTeamChange(QString roomId, std::optional<QString> teamId)
{
    // The change copies what it needs, so it runs on if the shell goes meanwhile.
    return RoomTeamChange::apply({m_model, m_services.castTeam, m_services.clearTeam}, roomId,
                                 teamId);
}

QHash<QString, QString> RoomsShellController::workingScopes() const
{
    // One reading of the clock serves the whole loop, so the agents are judged at the same moment.
    const QDateTime now = m_services.clock.now();
    QHash<QString, QString> scopes;
    for (const QString &agent : m_services.terminals.liveAgentIDs()) {
        const std::optional<QString> scope = m_services.working.scope(canonicalAgentID(agent), now);
        // Agents with no scope, or an empty one, are left out. The key is the id as the terminals
        // give it, not the canonical form used for the lookup, and ids in that form go on to
        // stopAgents().
        if (scope && !scope->isEmpty())
            scopes.insert(agent, *scope);
    }
    return scopes;
}

// Sheets

std::optional<RoomSheet> RoomsShellController::roomSheet() const
{
    // The create sheet goes before the room sheets, then clear, webhooks and remote agents. As
    // with the dialogs, asking consumes nothing.
    if (m_showCreate)
        return RoomSheet {RoomSheet::Kind::Create, {}};
    const RoomsNav &nav = m_services.nav;
    if (std::optional<WorkPackageSummaryDTO> room = requestedRoom(nav.clearRequested))
        return RoomSheet {RoomSheet::Kind::Clear, *room};
    if (std::optional<WorkPackageSummaryDTO> room = requestedRoom(nav.webhooksRequested))
        return RoomSheet {RoomSheet::Kind::Webhooks, *room};
    if (std::optional<WorkPackageSummaryDTO> room = requestedRoom(nav.remoteAgentsRequested))
        return RoomSheet {RoomSheet::Kind::RemoteAgents, *room};
    return std::nullopt;
}

void RoomsShellController::dismissRoomSheet()
{
    RoomsNav &nav = m_services.nav;
    // Written directly and not through setShowCreate(), so closing emits one signal, after the
    // requests are reset too.
    m_showCreate = false;
    nav.clearRequested.reset();
    nav.webhooksRequested.reset();
    nav.remoteAgentsRequested.reset();
    Q_EMIT sheetChanged();
}

void RoomsShellController::setShowCreate(bool show)
{
    // No signal without a change, so a create request made while the sheet is open does not
    // rebuild it.
    if (show == m_showCreate)
        return;
    m_showCreate = show;
    Q_EMIT sheetChanged();
}

QCoro::Task<> RoomsShellController::clearRoom(QString roomId)
{
    QPointer<RoomsShellController> self(this);
    // Without a model there is nothing to clear, but the steps below still close the sheet.
    if (m_model) {
        QCoro::Task<> clearing = m_model->clear(roomId, false);
        co_await std::move(clearing);
    }
    if (!self)
        co_return;
    // The request is kept until the clearing has ended, so roomSheet() goes on giving the clear
    // sheet while the server works.
    m_services.nav.clearRequested.reset();
    Q_EMIT sheetChanged();
}
