#pragma once

#include "app/settings/workspace_role.h"
#include "coordination/board/work_package_summary.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class APIError;
class RecipeStore;
class UserDefaults;
class WorkPackagesService;

// A room a delete-all run could not delete, under the reason its error reads as.
struct RoomDeleteFailure
{
    QString title;
    QString reason;
    bool operator==(const RoomDeleteFailure &) const = default;
};

namespace RoomsSettingsTexts {

// Why one room's deletion failed, as the run's summary names it.
QString failureReason(const APIError &error);
// One line per reason, the reason with most rooms first (equal counts by reason): the count,
// " failed — ", the reason, ": ", then the first three titles in plain text order and
// " + N more" for the rest.
QString failureSummary(const QList<RoomDeleteFailure> &failures);
// "Deleted 1 room and 2 tasks."
QString deletedStatus(int rooms, qint64 tasks);
// "Cleared 3 room team bindings and all layouts.", or "No room settings to clear." for none.
QString clearedStatus(int bindings);
// "No rooms bound to a team", or "2 rooms bound to a team".
QString bindingsCaption(int bindings);
// "Loading…", "No rooms in this workspace", or "4 rooms".
QString roomsCaption(bool loading, int rooms);
// The note under the delete button for everyone but the owner; none for the owner.
std::optional<QString> ownerNote(WorkspaceRole role);
// The typed sheet's message and confirm label for this many rooms.
QString deleteAllMessage(int rooms);
QString deleteAllConfirmLabel(int rooms);

} // namespace RoomsSettingsTexts

// The rooms settings' state and its two resets: forgetting every room's team binding and
// layout, and the owner's deletion of every open room, one request at a time, in list order,
// each failure noted under its reason and the run going on. Main thread; `changed` tells of any
// change of what it shows.
class RoomsSettingsModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool deleteAllShown READ isDeleteAllShown NOTIFY changed)
    Q_PROPERTY(int bindingCount READ bindingCount NOTIFY changed)
public:
    RoomsSettingsModel(WorkPackagesService &rooms, RecipeStore &recipes, UserDefaults &defaults,
                       WorkspaceCapabilities capabilities, QObject *parent = nullptr);

    // The open top-level rooms of the last load.
    const QList<WorkPackageSummaryDTO> &rooms() const { return m_rooms; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    // Whether the typed confirmation is up.
    bool isDeleteAllShown() const { return m_deleteAllShown; }
    const std::optional<QString> &status() const { return m_status; }
    const std::optional<QString> &failure() const { return m_failure; }
    const WorkspaceCapabilities &capabilities() const { return m_capabilities; }
    void setCapabilities(const WorkspaceCapabilities &capabilities);
    int bindingCount() const;
    // Not busy, loaded, some room, and the owner.
    bool canDeleteAll() const;

    // Loads the rooms; a failure keeps the list and says so.
    QCoro::Task<> load();
    // Forgets every room's team binding and every room's layout; the rooms stay.
    void resetRoomSettings();
    // Asks for the typed confirmation (clearing the last failure), when a deletion may start.
    void requestDeleteAll();
    // The confirmation went away without a run (a run already going keeps going).
    void dismissDeleteAll();
    // Deletes every room of the list as it stands now, then reloads; a second run while one
    // goes is ignored.
    QCoro::Task<> deleteAll();

Q_SIGNALS:
    void changed();

private:
    void setDeleteAllShown(bool shown);

    WorkPackagesService &m_service;
    RecipeStore &m_recipes;
    UserDefaults &m_defaults;
    WorkspaceCapabilities m_capabilities;
    QList<WorkPackageSummaryDTO> m_rooms;
    bool m_loading = true;
    bool m_busy = false;
    bool m_deleteAllShown = false;
    std::optional<QString> m_status;
    std::optional<QString> m_failure;
};
