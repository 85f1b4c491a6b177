#pragma once

#include "coordination/board/work_package_summary.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What the Rooms area shows: one room, every room, or the Lobby.
struct RoomSelection
{
    enum class Kind { Room, AllRooms, Lobby };
    Kind kind = Kind::AllRooms;
    QString id; // a room's id; empty for the other two

    static RoomSelection room(QString id) { return {Kind::Room, std::move(id)}; }
    static RoomSelection allRooms() { return {Kind::AllRooms, {}}; }
    static RoomSelection lobby() { return {Kind::Lobby, {}}; }
    bool isRoom() const { return kind == Kind::Room; }
    bool operator==(const RoomSelection &) const = default;

    // Kept as "all", "lobby" or "room:" and the id unchanged.
    QString storedForm() const;
    // Reads a kept form back; "room:" without an id and anything else read as none.
    static std::optional<RoomSelection> fromStored(const QString &stored);
};

// A request to change a room's team; no team id takes the team away.
struct RoomTeamChangeRequest
{
    QString roomID;
    std::optional<QString> teamID;
    bool operator==(const RoomTeamChangeRequest &) const = default;

    // What the switch does, told before it is confirmed; no new team: the team is removed.
    static QString warningText(const QString &currentTeamName,
                               const std::optional<QString> &newTeamName);
};

enum class RoomMark { NeedsYou, Blocked };

// Whether one of the board's agents (canonical ids) waits on the person.
bool roomHasAttentionAgent(const WPTaskRollup &rollup, const QSet<QString> &attention);
// The rooms of the list: neither archived nor a child board, in order.
QList<WorkPackageSummaryDTO> liveRooms(const QList<WorkPackageSummaryDTO> &rooms);
// Once the list has loaded, a selected room that is not among the live rooms (archived, deleted
// or a child board) falls back to all rooms; before that, and for the lobby, it stays.
RoomSelection effectiveRoomSelection(const RoomSelection &selection,
                                     const QList<WorkPackageSummaryDTO> &liveRooms,
                                     bool listLoaded);
// A room's roll-up counted together with its child boards': counts and statuses added, agent ids
// once each and sorted.
WPTaskRollup combinedRollup(const WPTaskRollup &first, const QList<WPTaskRollup> &others);

class APIClient;
class UserDefaults;

// The Rooms area's navigation, shared by the sidebar, the detail pane and the Rooms screens: the
// workspace's rooms, what is selected, the rooms opened lately, the agents waiting on the person,
// and the one-shot requests that make the Rooms area open its sheets (the asker sets, the Rooms
// area clears). The room list is filled by the Rooms area's model. The selection ("tallowin.rooms.
// selection") and each workspace's recent rooms ("tallowin.rooms.recent." and its id) are kept in
// the user defaults. Main thread.
class RoomsNav : public QObject
{
    Q_OBJECT
public:
    static constexpr int recentLimit = 8;

    static inline const QString selectionKey = QStringLiteral("tallowin.rooms.selection");
    static inline const QString recentKeyPrefix = QStringLiteral("tallowin.rooms.recent.");

    explicit RoomsNav(UserDefaults &defaults, QObject *parent = nullptr);

    // The workspace whose recent rooms are loaded; none before one is set.
    const std::optional<QString> &workspaceID() const { return m_workspaceID; }
    // Records the workspace and loads its recent rooms (none: an empty list); writes nothing.
    void setWorkspace(const std::optional<QString> &workspaceID);
    // Applies the kept selection when it reads and differs from the current one.
    void restoreSelection();
    // Fetches the room list once while nothing has filled the rooms; a failure changes nothing.
    // The reply is applied only while the rooms are still empty and the workspace is still the
    // one asked for.
    QCoro::Task<> loadRoomsIfNeeded(APIClient *api, std::optional<QString> workspaceID);
    // At launch and after each workspace switch: rooms, roll-ups, attention and the create,
    // archive and clear requests emptied, all rooms selected, the workspace's recent rooms
    // loaded, the kept selection restored (so a kept room comes back only at launch) and the
    // room list fetched.
    QCoro::Task<> enterWorkspace(APIClient *api, std::optional<QString> workspaceID);

    const QList<WorkPackageSummaryDTO> &rooms() const { return m_rooms; }
    void setRooms(QList<WorkPackageSummaryDTO> rooms);
    // Any workspace's room list has arrived since launch.
    bool hasLoadedAnyWorkspace() const { return m_hasLoadedAnyWorkspace; }
    void setHasLoadedAnyWorkspace(bool loaded);

    const RoomSelection &selection() const { return m_selection; }
    // A changed selection is kept; an opened room moves to the front of the recent ids while a
    // workspace is set.
    void setSelection(const RoomSelection &selection);
    // Most recent first, at most eight.
    const QStringList &recentRoomIDs() const { return m_recentRoomIDs; }
    void setRecentRoomIDs(QStringList ids);

    const QSet<QString> &attentionAgentIDs() const { return m_attentionAgentIDs; }
    void setAttentionAgentIDs(QSet<QString> ids);
    // The rollup recorded for the room, else the one it carries, else an empty one.
    WPTaskRollup rollup(const WorkPackageSummaryDTO &room) const;
    void recordRollup(const QString &roomId, const WPTaskRollup &rollup);
    // The shell's roll-ups, replacing every recorded one.
    void setRollups(QHash<QString, WPTaskRollup> rollups);
    const QHash<QString, WPTaskRollup> &rollups() const { return m_rollups; }

    // The rooms whose team the person chose as they made them (a team, none for now, or one to
    // build), for the run: opening such a room does not ask for its team again.
    bool teamChosenAtCreation(const QString &roomId) const
    {
        return m_teamChosenAtCreation.contains(roomId);
    }
    void noteTeamChosenAtCreation(const QString &roomId) { m_teamChosenAtCreation.insert(roomId); }

    // Raised after each confirmed clear of a room or board: open conversations reload.
    int feedEpoch() const { return m_feedEpoch; }
    void raiseFeedEpoch();

    // Requests the Rooms area answers.
    bool createRequested = false;
    std::optional<QString> renameRequested;
    std::optional<QString> purposeRequested;
    std::optional<QString> remoteAgentsRequested;
    std::optional<QString> webhooksRequested;
    std::optional<QString> archiveRequested;
    std::optional<QString> clearRequested;
    std::optional<RoomTeamChangeRequest> teamChangeRequested;
    // Announces a request just written into one of the fields above.
    void announceRequest() { Q_EMIT requestsChanged(); }

Q_SIGNALS:
    void changed();
    void requestsChanged();
    void feedEpochChanged();

private:
    void recordRecent(const QString &roomId);

    UserDefaults &m_defaults;
    std::optional<QString> m_workspaceID;
    // Raised at every workspace change: a list asked for before it is dropped.
    quint64 m_workspaceGeneration = 0;
    QList<WorkPackageSummaryDTO> m_rooms;
    bool m_hasLoadedAnyWorkspace = false;
    RoomSelection m_selection = RoomSelection::allRooms();
    QStringList m_recentRoomIDs;
    QSet<QString> m_attentionAgentIDs;
    QHash<QString, WPTaskRollup> m_rollups;
    int m_feedEpoch = 0;
    QSet<QString> m_teamChosenAtCreation;
};
