/*
 * Keeps the dashboard's navigation state: the selected destination, the path of detail pages on
 * top of it, the room focus, and a set of fields that carry requests to the screens. The property
 * setters stay silent when nothing changes, while signals such as homeShown and
 * manageTeamRequested go out even if the destination was already showing. Each request field has a
 * lifetime in the table from fields(), and goBack and navigate use it to decide what to clear.
 * openSettings and manageTeam store their field before changing the selection, so that listeners
 * already find it.
 */
#include "dashboard_router.h"

#include "teams/recipe_store.h"

#include <QHash>

// Equal routes must hash equally, so this may only mix in what equality also compares.
size_t qHash(const DashboardRoute &route, size_t seed)
{
    return qHashMulti(seed, int(route.kind), route.id);
}

DashboardRouter::DashboardRouter(AppDestination selection, QObject *parent)
    : QObject(parent)
    , m_selection(selection)
{
    dropRoomFocusUnlessOnRooms();
}

void DashboardRouter::setSelection(AppDestination selection)
{
    if (m_selection != selection) {
        m_selection = selection;
        Q_EMIT selectionChanged();
    }
    // Runs even when the selection is unchanged. It comes after the signal, so a selectionChanged
    // listener may still see the focus flag set, though isRoomFocused already answers false once
    // the destination is no longer Work.
    dropRoomFocusUnlessOnRooms();
}

void DashboardRouter::setRoomFocus(bool focus)
{
    if (m_roomFocus == focus)
        return;
    m_roomFocus = focus;
    Q_EMIT roomFocusChanged();
}

void DashboardRouter::setRoomFocusAvailable(bool available)
{
    if (m_roomFocusAvailable == available)
        return;
    m_roomFocusAvailable = available;
    Q_EMIT roomFocusAvailableChanged();
}

void DashboardRouter::setShowsSelection(bool shows)
{
    if (m_showsSelection == shows)
        return;
    m_showsSelection = shows;
    Q_EMIT showsSelectionChanged();
}

void DashboardRouter::setPath(QList<DashboardRoute> path)
{
    if (m_path == path)
        return;
    m_path = std::move(path);
    Q_EMIT pathChanged();
}

// Appends without comparing, so pushing the route already on top adds it a second time.
void DashboardRouter::push(const DashboardRoute &route)
{
    m_path.append(route);
    Q_EMIT pathChanged();
}

// Takes one step per call. A path of two pages needs two calls to empty; the next call clears all
// Visit fields together and announces the home view, and the one after that returns false because
// nothing was left to leave.
bool DashboardRouter::goBack()
{
    if (!m_path.isEmpty()) {
        m_path.removeLast();
        Q_EMIT pathChanged();
        return true;
    }
    bool left = false;
    for (const FieldRow &row : fields()) {
        if (row.life == FieldLife::Visit && isSet(row.field)) {
            clear(row.field);
            left = true;
        }
    }
    if (left)
        Q_EMIT homeShown();
    return left;
}

// The table is built once, on first use. navigate clears Request and Visit rows and spares
// OpenRoom ones; goBack clears only Visit rows. A new field needs a row here and a case in both
// isSet and clear, or these methods will pass it by.
const QList<DashboardRouter::FieldRow> &DashboardRouter::fields()
{
    using enum FieldLife;
    static const QList<FieldRow> rows {
        {Field::RoomCastAgentIDs, QStringLiteral("roomCastAgentIDs"), OpenRoom},
        {Field::RoomTeamID, QStringLiteral("roomTeamID"), OpenRoom},
        {Field::RoomID, QStringLiteral("roomID"), OpenRoom},
        {Field::PendingRoute, QStringLiteral("pendingRoute"), Request},
        {Field::PendingSettingsSection, QStringLiteral("pendingSettingsSection"), Request},
        {Field::PendingWorkPackageID, QStringLiteral("pendingWorkPackageID"), Request},
        {Field::PendingTaskID, QStringLiteral("pendingTaskID"), Request},
        {Field::PendingFilesRoomID, QStringLiteral("pendingFilesRoomID"), Request},
        {Field::PendingSearchQuery, QStringLiteral("pendingSearchQuery"), Request},
        {Field::PendingTeamLoad, QStringLiteral("pendingTeamLoad"), Request},
        {Field::ManageTeamId, QStringLiteral("manageTeamId"), Visit},
        {Field::ComposingTeam, QStringLiteral("composingTeam"), Visit},
        {Field::PendingCrewPreset, QStringLiteral("pendingCrewPreset"), Request},
        {Field::PendingTeamBindRoomID, QStringLiteral("pendingTeamBindRoomID"), Request},
    };
    return rows;
}

// An optional counts as set even when it holds an empty string; the agent list counts only when it
// has entries.
bool DashboardRouter::isSet(Field field) const
{
    switch (field) {
    case Field::RoomCastAgentIDs:
        return !roomCastAgentIDs.isEmpty();
    case Field::RoomTeamID:
        return roomTeamID.has_value();
    case Field::RoomID:
        return roomID.has_value();
    case Field::PendingRoute:
        return pendingRoute.has_value();
    case Field::PendingSettingsSection:
        return pendingSettingsSection.has_value();
    case Field::PendingWorkPackageID:
        return pendingWorkPackageID.has_value();
    case Field::PendingTaskID:
        return pendingTaskID.has_value();
    case Field::PendingFilesRoomID:
        return pendingFilesRoomID.has_value();
    case Field::PendingSearchQuery:
        return pendingSearchQuery.has_value();
    case Field::PendingTeamLoad:
        return pendingTeamLoad.has_value();
    case Field::ManageTeamId:
        return manageTeamId.has_value();
    case Field::ComposingTeam:
        return composingTeam;
    case Field::PendingCrewPreset:
        return pendingCrewPreset.has_value();
    case Field::PendingTeamBindRoomID:
        return pendingTeamBindRoomID.has_value();
    }
    return false;
}

void DashboardRouter::clear(Field field)
{
    switch (field) {
    case Field::RoomCastAgentIDs:
        roomCastAgentIDs.clear();
        return;
    case Field::RoomTeamID:
        roomTeamID.reset();
        return;
    case Field::RoomID:
        roomID.reset();
        return;
    case Field::PendingRoute:
        pendingRoute.reset();
        return;
    case Field::PendingSettingsSection:
        pendingSettingsSection.reset();
        return;
    case Field::PendingWorkPackageID:
        pendingWorkPackageID.reset();
        return;
    case Field::PendingTaskID:
        pendingTaskID.reset();
        return;
    case Field::PendingFilesRoomID:
        pendingFilesRoomID.reset();
        return;
    case Field::PendingSearchQuery:
        pendingSearchQuery.reset();
        return;
    case Field::PendingTeamLoad:
        pendingTeamLoad.reset();
        return;
    case Field::ManageTeamId:
        manageTeamId.reset();
        return;
    case Field::ComposingTeam:
        composingTeam = false;
        return;
    case Field::PendingCrewPreset:
        pendingCrewPreset.reset();
        return;
    case Field::PendingTeamBindRoomID:
        pendingTeamBindRoomID.reset();
        return;
    }
}

// Starts the destination afresh but keeps the open room, its team and its cast. Since pending
// requests are wiped here, a caller that wants to hand one over must set it after this call.
void DashboardRouter::navigate(AppDestination destination)
{
    for (const FieldRow &row : fields()) {
        if (row.life != FieldLife::OpenRoom)
            clear(row.field);
    }
    select(destination);
    Q_EMIT homeShown();
}

void DashboardRouter::announcePick()
{
    Q_EMIT picked();
}

// The wish for focus and its availability are kept apart. If focus becomes unavailable for a while
// the wish survives and takes effect again later, whereas leaving Work drops the wish itself.
bool DashboardRouter::isRoomFocused() const
{
    return m_roomFocus && m_roomFocusAvailable && m_selection == AppDestination::Work;
}

// Clears only the team composing state, unlike navigate, so a request stored just before the call
// survives. openSettings depends on that.
void DashboardRouter::select(AppDestination destination)
{
    composingTeam = false;
    pendingCrewPreset.reset();
    setSelection(destination);
    setPath({});
}

void DashboardRouter::openSettings(const std::optional<QString> &section)
{
    // Passing no section also removes one left from an earlier request.
    pendingSettingsSection = section;
    select(AppDestination::Settings);
    Q_EMIT settingsSectionRequested();
}

void DashboardRouter::manageTeam(const QString &teamId)
{
    composingTeam = false;
    pendingCrewPreset.reset();
    // Set before the selection and path change, so their listeners already see which team is
    // meant. The final signal goes out even when the same team is asked for again.
    manageTeamId = teamId;
    setSelection(AppDestination::Team);
    setPath({});
    Q_EMIT manageTeamRequested();
}

// Searches from the end of the saved list for a team that isn't deployed. With saved a, b, c and
// deployed c, the answer is b; when all are deployed or none is saved, there is none.
std::optional<QString> activeTeamID(const QStringList &savedTeamIds,
                                    const QStringList &deployedTeamIds)
{
    for (auto it = savedTeamIds.crbegin(); it != savedTeamIds.crend(); ++it) {
        if (!deployedTeamIds.contains(*it))
            return *it;
    }
    return std::nullopt;
}

void DashboardRouter::manageActiveTeam(RecipeStore &recipes)
{
    const auto ids = [](const auto &teams) {
        QStringList out;
        for (const auto &team : teams)
            out.append(team.id);
        return out;
    };
    std::optional<QString> team
        = activeTeamID(ids(recipes.savedTeams()), ids(recipes.deployedTeams()));
    // A team is created only when no undeployed one exists. If that yields no id either, the
    // router stays where it is.
    if (!team)
        team = recipes.createTeam(std::nullopt, QStringLiteral("ondrel-managed"), {});
    if (team)
        manageTeam(*team);
}

// Goes through setRoomFocus, so listeners hear of it only if the focus was really on.
void DashboardRouter::dropRoomFocusUnlessOnRooms()
{
    if (m_selection != AppDestination::Work)
        setRoomFocus(false);
}

// Does nothing away from Work or while focus is unavailable, so a shortcut can't leave a hidden
// wish behind.
void DashboardRouter::toggleRoomFocus()
{
    if (m_selection == AppDestination::Work && m_roomFocusAvailable)
        setRoomFocus(!m_roomFocus);
}

void DashboardRouter::open(const DeepLinkRoute &route)
{
    // An unknown destination keeps the current selection, but the rest of the link is still
    // applied.
    if (const std::optional<AppDestination> destination
        = appDestinationFromRawValue(route.destination))
        setSelection(*destination);
    dropRoomFocusUnlessOnRooms();
    // Stored before the path is set, so a pathChanged listener can already read the route.
    pendingRoute = route;
    QList<DashboardRoute> path;
    // An object or artifact link opens with exactly one detail page; any other target empties the
    // path, so pages from earlier browsing don't remain on top.
    if (route.target == DeepLinkRoute::Target::Object
        || route.target == DeepLinkRoute::Target::Artifact)
        path.append(DashboardRoute::objectDetail(route.itemId));
    setPath(std::move(path));
}
