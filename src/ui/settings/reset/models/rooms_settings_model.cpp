/*
 * Loads the workspace's rooms, deletes them one by one and clears the locally kept room settings,
 * with the texts that report each result. Every change of state is announced through the single
 * changed() signal, after which the readers ask for the values again. A bulk delete ends by
 * running load(), so the list comes from the server and is not edited locally. The busy flag keeps
 * deletes and settings resets from overlapping, and the coroutines check that the model still
 * exists after each wait.
 */
#include "rooms_settings_model.h"

#include "api/api_error.h"
#include "app/settings/settings_texts.h"
#include "foundation/user_defaults.h"
#include "rooms/room_layout_state.h"
#include "rooms/rooms_nav.h"
#include "rooms/work_packages_service.h"
#include "teams/recipe_store.h"

#include <QMap>
#include <QPointer>

#include <algorithm>

namespace RoomsSettingsTexts {

// The returned text is also the key by which failureSummary() groups rooms. Server errors include
// their code and message, so two different server errors form two groups, while all offline
// failures share one.
QString failureReason(const APIError &error)
{
    switch (error.kind()) {
    case APIError::Kind::Unauthorized:
        return QStringLiteral("not signed in");
    case APIError::Kind::Forbidden:
        return QStringLiteral("not permitted (deleting rooms is owner-only)");
    case APIError::Kind::NotFound:
        return QStringLiteral("already gone, or not a room");
    case APIError::Kind::RateLimited:
        return QStringLiteral("rate limited");
    case APIError::Kind::Server:
        return QStringLiteral("server error ") + error.code() + QStringLiteral(": ")
            + error.message();
    case APIError::Kind::Offline:
        return QStringLiteral("offline");
    case APIError::Kind::Decoding:
        return QStringLiteral("unreadable response");
    case APIError::Kind::Cancelled:
        return QStringLiteral("cancelled");
    }
    // Reached only for a kind outside the cases above. With no default case, a compiler can warn
    // when a new kind is added.
    return error.errorDescription();
}

// Rooms B, D, A and C failing as offline and X as rate limited give two lines: "4 failed —
// offline: A, B, C + 1 more" and "1 failed — rate limited: X". An empty list gives an empty
// string.
QString failureSummary(const QList<RoomDeleteFailure> &failures)
{
    QMap<QString, QStringList> byReason;
    for (const RoomDeleteFailure &failure : failures)
        byReason[failure.reason].append(failure.title);
    QList<std::pair<QString, QStringList>> groups;
    for (auto it = byReason.cbegin(); it != byReason.cend(); ++it)
        groups.append({it.key(), it.value()});
    // Largest first; the map's reason order settles equal sizes.
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
        // The comparison has to be strict: equal sizes must compare as neither before the other,
        // or the sort's ordering rule is broken.
        return a.second.size() > b.second.size();
    });
    constexpr int shownTitles = 3;
    QStringList lines;
    for (auto &[reason, titles] : groups) {
        // Sorted before the cut, so the three titles shown do not depend on the order of deletion.
        // The comparison is case-sensitive: "Zoo" comes before "apple".
        std::sort(titles.begin(), titles.end());
        QString line = QString::number(titles.size()) + QStringLiteral(" failed — ") + reason
            + QStringLiteral(": ") + titles.mid(0, shownTitles).join(QStringLiteral(", "));
        if (titles.size() > shownTitles)
            line += QStringLiteral(" + ") + QString::number(titles.size() - shownTitles)
                + QStringLiteral(" more");
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString deletedStatus(int rooms, qint64 tasks)
{
    return QStringLiteral("Deleted ") + countedNoun(rooms, QStringLiteral("room"))
        + QStringLiteral(" and ") + countedNoun(tasks, QStringLiteral("task")) + QLatin1Char('.');
}

QString clearedStatus(int bindings)
{
    if (bindings < 1)
        return QStringLiteral("No room settings to clear.");
    return QStringLiteral("Cleared ") + countedNoun(bindings, QStringLiteral("room team binding"))
        + QStringLiteral(" and all layouts.");
}

QString bindingsCaption(int bindings)
{
    if (bindings == 0)
        return QStringLiteral("No rooms bound to a team");
    return countedNoun(bindings, QStringLiteral("room")) + QStringLiteral(" bound to a team");
}

QString roomsCaption(bool loading, int rooms)
{
    // Loading is tested first, so a reload shows it even while the previous rooms are still held.
    if (loading)
        return QStringLiteral("Loading…");
    if (rooms == 0)
        return QStringLiteral("No rooms in this workspace");
    return countedNoun(rooms, QStringLiteral("room"));
}

std::optional<QString> ownerNote(WorkspaceRole role)
{
    if (role == WorkspaceRole::Owner)
        return std::nullopt;
    return QStringLiteral("Only the workspace owner can delete rooms. Your role here is ")
        + WorkspaceRoles::label(role) + QLatin1Char('.');
}

QString deleteAllMessage(int rooms)
{
    return QStringLiteral("This permanently deletes all ")
        + countedNoun(rooms, QStringLiteral("room")) + QStringLiteral(" currently in the ")
        + QStringLiteral("sidebar, including every task, link, and message inside them. Archived "
                         "rooms are left alone — ")
        + QStringLiteral("delete those from Settings → Archive. Deployed teams, agents, and "
                         "memory outside these rooms ")
        + QStringLiteral("are not affected. This cannot be undone.");
}

QString deleteAllConfirmLabel(int rooms)
{
    return QStringLiteral("Delete ") + countedNoun(rooms, QStringLiteral("room"));
}

} // namespace RoomsSettingsTexts

RoomsSettingsModel::RoomsSettingsModel(WorkPackagesService &rooms, RecipeStore &recipes,
                                       UserDefaults &defaults, WorkspaceCapabilities capabilities,
                                       QObject *parent)
    : QObject(parent)
    , m_service(rooms)
    , m_recipes(recipes)
    , m_defaults(defaults)
    , m_capabilities(capabilities)
{
    // The binding count is read from the recipe store on demand and not kept here, so a change
    // there only has to be passed on.
    connect(&recipes, &PersonaReading::teamByRoomChanged, this, &RoomsSettingsModel::changed);
}

void RoomsSettingsModel::setCapabilities(const WorkspaceCapabilities &capabilities)
{
    if (m_capabilities == capabilities)
        return;
    m_capabilities = capabilities;
    Q_EMIT changed();
}

int RoomsSettingsModel::bindingCount() const
{
    return int(m_recipes.teamByRoom().size());
}

// False until a load has brought in at least one room, and during any load or bulk delete, so the
// confirmation cannot be requested against a list that is being replaced.
bool RoomsSettingsModel::canDeleteAll() const
{
    return !m_busy && !m_loading && !m_rooms.isEmpty() && m_capabilities.isOwner();
}

// On failure the rooms from the last successful load stay in place and only the failure text
// changes. The loading flag is cleared on both paths.
QCoro::Task<> RoomsSettingsModel::load()
{
    QPointer<RoomsSettingsModel> self(this);
    m_loading = true;
    Q_EMIT changed();
    QCoro::Task<APIResult<QList<WorkPackageSummaryDTO>>> listing = m_service.list();
    const APIResult<QList<WorkPackageSummaryDTO>> listed = co_await listing;
    // The model may be destroyed during the request; after that no member may be touched, not even
    // to clear the loading flag.
    if (!self)
        co_return;
    if (listed) {
        m_rooms = liveRooms(listed.value());
        m_failure.reset();
    } else {
        m_failure = QStringLiteral("Couldn't load rooms. Try again.");
    }
    m_loading = false;
    Q_EMIT changed();
}

void RoomsSettingsModel::resetRoomSettings()
{
    if (m_busy)
        return;
    // Counted before the bindings are cleared, since afterwards the status would report none.
    const int bindings = bindingCount();
    m_recipes.clearAllRoomTeams();
    m_defaults.remove(RoomLayoutState::storageKey);
    m_failure.reset();
    m_status = RoomsSettingsTexts::clearedStatus(bindings);
    Q_EMIT changed();
}

void RoomsSettingsModel::requestDeleteAll()
{
    if (!canDeleteAll())
        return;
    m_failure.reset();
    m_deleteAllShown = true;
    Q_EMIT changed();
}

void RoomsSettingsModel::dismissDeleteAll()
{
    setDeleteAllShown(false);
}

void RoomsSettingsModel::setDeleteAllShown(bool shown)
{
    if (m_deleteAllShown == shown)
        return;
    m_deleteAllShown = shown;
    Q_EMIT changed();
}

QCoro::Task<> RoomsSettingsModel::deleteAll()
{
    if (m_busy)
        co_return;
    QPointer<RoomsSettingsModel> self(this);
    // Set before the first wait, so a second call made while requests are pending returns at the
    // top.
    m_busy = true;
    m_status.reset();
    m_failure.reset();
    Q_EMIT changed();

    // A copy, because load() can replace the member list while this loop is suspended between
    // requests.
    const QList<WorkPackageSummaryDTO> rooms = m_rooms;
    int deletedRooms = 0;
    qint64 deletedTasks = 0;
    QList<RoomDeleteFailure> failures;
    for (const WorkPackageSummaryDTO &room : rooms) {
        QCoro::Task<APIResult<WorkPackageDeleteResultDTO>> removing = m_service.deleteRoom(room.id);
        const APIResult<WorkPackageDeleteResultDTO> removed = co_await removing;
        // With the model gone, the remaining rooms are not requested.
        if (!self)
            co_return;
        if (!removed) {
            failures.append(
                {room.displayTitle(), RoomsSettingsTexts::failureReason(removed.error())});
            // One failure does not stop the run; the other rooms are still tried.
            continue;
        }
        // A room the server kept without an error is neither counted nor a failure.
        if (!removed->deleted)
            continue;
        // Totals cover confirmed deletions only. If rooms with 2 and 0 tasks are deleted and a
        // third fails, the totals are 2 rooms and 2 tasks. Local bindings and layouts are likewise
        // dropped only for confirmed rooms.
        ++deletedRooms;
        deletedTasks += removed->tasks;
        m_recipes.clearTeam(room.id);
        RoomLayoutState::forget(room.id, m_defaults);
    }

    setDeleteAllShown(false);
    // The busy flag stays set during the reload, so no other delete or reset can start in between.
    QCoro::Task<> reloading = load();
    co_await reloading;
    if (!self)
        co_return;
    // Written after the reload because load() resets or replaces the failure text. Delete failures
    // take precedence over a failed reload; without any, the reload's own message remains.
    m_status = RoomsSettingsTexts::deletedStatus(deletedRooms, deletedTasks);
    if (!failures.isEmpty())
        m_failure = RoomsSettingsTexts::failureSummary(failures);
    m_busy = false;
    Q_EMIT changed();
}
