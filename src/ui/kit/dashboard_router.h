#pragma once

#include "app/status/deep_link_route.h"
#include "ui/kit/app_destination.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class RecipeStore;

// A page pushed over the main window's current destination.
struct DashboardRoute
{
    enum class Kind { ObjectDetail, Collection };
    Kind kind = Kind::ObjectDetail;
    QString id;

    static DashboardRoute objectDetail(QString id) { return {Kind::ObjectDetail, std::move(id)}; }
    static DashboardRoute collection(QString id) { return {Kind::Collection, std::move(id)}; }
    bool operator==(const DashboardRoute &) const = default;
};
size_t qHash(const DashboardRoute &route, size_t seed = 0);

// The main window's navigation state for the whole run: the destination, the pages pushed over
// it, the Rooms area's focused layout, the open room, and one-shot requests by which one screen
// asks another to open at a place (the asker sets the field, then selects; the reader clears
// it). Every way `selection` changes drops room focus unless Rooms is selected. Main thread.
class DashboardRouter final : public QObject
{
    Q_OBJECT
public:
    explicit DashboardRouter(AppDestination selection = AppDestination::Journal,
                             QObject *parent = nullptr);

    AppDestination selection() const { return m_selection; }
    // An assignment: the path and the pending fields stay.
    void setSelection(AppDestination selection);
    bool roomFocus() const { return m_roomFocus; }
    void setRoomFocus(bool focus);
    bool roomFocusAvailable() const { return m_roomFocusAvailable; }
    void setRoomFocusAvailable(bool available);
    // Whether the window shows the selected destination; not while a page of its own stands in
    // for it (signed out, loading, the first-run pages), when no sidebar row is the current one.
    bool showsSelection() const { return m_showsSelection; }
    void setShowsSelection(bool shows);
    const QList<DashboardRoute> &path() const { return m_path; }
    void setPath(QList<DashboardRoute> path);
    void push(const DashboardRoute &route);
    // Alt+Left and a page's Back: the top pushed page goes, else a page of the visit that is not
    // the destination's home (the fields that last a visit emptied, `homeShown`); false when the
    // home already shows.
    bool goBack();

    // Every field below, in declaration order.
    enum class Field {
        RoomCastAgentIDs,
        RoomTeamID,
        RoomID,
        PendingRoute,
        PendingSettingsSection,
        PendingWorkPackageID,
        PendingTaskID,
        PendingFilesRoomID,
        PendingSearchQuery,
        PendingTeamLoad,
        ManageTeamId,
        ComposingTeam,
        PendingCrewPreset,
        PendingTeamBindRoomID,
    };
    // How long a field lasts.
    enum class FieldLife {
        // The open room's: filled as a room opens, emptied by that room as it closes.
        OpenRoom,
        // A one-shot request: its one reader clears it; a pick in the sidebar drops it unread.
        Request,
        // What the destination shows on this visit in place of its home: a pick in the sidebar,
        // the page's Back and Alt+Left end it.
        Visit,
    };
    struct FieldRow
    {
        Field field;
        QString name;
        FieldLife life;
    };
    static const QList<FieldRow> &fields();
    bool isSet(Field field) const;
    void clear(Field field);
    // The sidebar's pick: the destination at its home, whatever the last visit or an unread
    // request left (every field but the open room's emptied), also when it already shows.
    void navigate(AppDestination destination);
    // Tells of a person's pick of a place (in the sidebar a destination, the Lobby, a room, a new
    // room; a command of the Go menu) before it is carried out, so a page of the window's own
    // standing in for the destination (the connect page) steps aside for what was picked.
    void announcePick();

    // Filled by the room interior while a room is open.
    QSet<QString> roomCastAgentIDs;
    std::optional<QString> roomTeamID;
    std::optional<QString> roomID;
    std::optional<DeepLinkRoute> pendingRoute;
    // The settings section's raw name (the settings screen's own type).
    std::optional<QString> pendingSettingsSection;
    std::optional<QString> pendingWorkPackageID;
    std::optional<QString> pendingTaskID;
    std::optional<QString> pendingFilesRoomID;
    std::optional<QString> pendingSearchQuery;
    std::optional<QString> pendingTeamLoad;
    std::optional<QString> manageTeamId;
    bool composingTeam = false;
    std::optional<QString> pendingCrewPreset;
    std::optional<QString> pendingTeamBindRoomID;

    bool isRoomFocused() const;
    void select(AppDestination destination);
    void manageTeam(const QString &teamId);
    // Settings at `section` (a raw value; none keeps the remembered one), also when Settings
    // already shows.
    void openSettings(const std::optional<QString> &section);
    // The working team: the last saved team not deployed, else a new one led by the managed
    // coordinator persona.
    void manageActiveTeam(RecipeStore &recipes);
    void dropRoomFocusUnlessOnRooms();
    void toggleRoomFocus();
    void open(const DeepLinkRoute &route);

Q_SIGNALS:
    void selectionChanged();
    void roomFocusChanged();
    void roomFocusAvailableChanged();
    void showsSelectionChanged();
    void pathChanged();
    // A settings section was asked for while Settings may already show.
    void settingsSectionRequested();
    // A team was asked to be managed, also while the team destination already shows.
    void manageTeamRequested();
    // The destination's home was asked for (a pick in the sidebar, Back), also while it shows.
    void homeShown();
    // A person picked a place (`announcePick`).
    void picked();

private:
    AppDestination m_selection;
    bool m_roomFocus = false;
    bool m_roomFocusAvailable = false;
    bool m_showsSelection = true;
    QList<DashboardRoute> m_path;
};

// The saved team that is not deployed, walking from the end; none when every one is.
std::optional<QString> activeTeamID(const QStringList &savedTeamIds,
                                    const QStringList &deployedTeamIds);
