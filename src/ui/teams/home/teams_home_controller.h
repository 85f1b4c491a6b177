#pragma once

#include "coordination/ports/seat_reading.h"
#include "foundation/hook.h"
#include "teams/team_casting.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class AgentWorkingRegistry;
class CLIReadinessStore;
class FirstRunOverlayState;
class ManagedCoordinatorName;
class PersonaReading;
class RoomsNav;
class WorkspaceRosterStore;
struct DiscussionAgent;
namespace TallowinKit {
class Clock;
}

// Everything the teams home knows and does, without a window: what it shows, derived from the
// stores on every read (it keeps no copies), and its six requests, which leave through the
// handlers its presenter gives. `changed` tells the view to redraw. Main thread.
class TeamsHomeController final : public QObject
{
    Q_OBJECT
public:
    // Whether a cast member's agents are online, one of them mid-turn, or none online.
    enum class Presence { Online, Working, Offline };

    // One member of the running team's cast: one persona group of its seats.
    struct CastMember
    {
        QString id;
        QString name;
        std::optional<QString> role;
        int avatar = 1;
        QString colorHex;
        Presence presence = Presence::Offline;
        bool operator==(const CastMember &) const = default;
    };

    struct Services
    {
        const PersonaReading &store;
        WorkspaceRosterStore &roster;
        AgentWorkingRegistry &working;
        RoomsNav &roomsNav;
        FirstRunOverlayState &overlays;
        CLIReadinessStore &cliReadiness;
        const TallowinKit::Clock &clock;
        // The crews offered, in their order.
        QList<CrewPreset> crews;
        // The live name of the managed coordinator.
        const ManagedCoordinatorName &managedName;
        // Asks the persona library for a refresh when it is stale.
        Required<void()> refreshPersonaLibrary;
    };

    // Where the home's requests go; the home never creates or opens anything itself.
    struct Handlers
    {
        Required<void()> onCompose;
        Required<void(const QString &crewId)> onComposeFromCrew;
        Required<void(const QString &teamId)> onManageTeam;
        Required<void(const QString &roomId)> onOpenRoom;
        Required<void()> onOpenRooms;
        Required<void(const QString &name, const QString &leadRecipeId,
                      const QStringList &memberRecipeIds)>
            onUseRecommendedTeam;
    };

    TeamsHomeController(Services services, Handlers handlers, QObject *parent = nullptr);
    ~TeamsHomeController() override;

    const Services &services() const { return m_services; }
    const Handlers &handlers() const { return m_handlers; }

    // The presence of a cast member's seats against the roster and the working registry.
    static Presence presence(const QStringList &seats, const QList<DiscussionAgent> &agents,
                             const AgentWorkingRegistry &working, const QDateTime &now);
    Presence presence(const QStringList &seats) const;

    // Derived values.
    // The current deployed team, unless the loaded roster lists none of its agents.
    std::optional<DeployedTeam> runningTeam() const;
    bool isEmpty() const;
    // The running team's rooms: recently opened first, the rest by id.
    QStringList runningRooms() const;
    QList<CastMember> castMembers() const;
    QList<SavedTeam> savedTeams() const;
    QList<AgentRecipe> teamPersonas(const SavedTeam &team) const;
    // The saved team is the running team.
    bool isLive(const SavedTeam &team) const;
    // The title of a listed room; none without an id or a matching room.
    std::optional<QString> roomTitle(const std::optional<QString> &roomId) const;
    // The title of a live team's first bound room (by id), none when not live or not listed.
    std::optional<QString> deployedRoomTitle(const SavedTeam &team) const;
    QList<AgentRecipe> crewMembers(const CrewPreset &crew) const;
    // What the crew's personas need before they can run here, as they would be made (each on the
    // one other tool here that can take it): "2 personas need Claude Code"; none when they run.
    std::optional<QString> crewNeeds(const CrewPreset &crew) const;

    // Texts.
    QString title() const;
    QString subtitle() const;
    QString savedSectionTitle() const;
    std::optional<QString> savedSectionTrailing() const;
    // "# " and the first room's title, " +N" for further rooms; none when the room is unknown.
    std::optional<QString> roomChipText() const;
    QString onlineSummary() const;
    // Whether any cast member of the running team is online now.
    bool runningOnline() const;
    // The running team's section title and badge: "Working now" and "DEPLOYED & RUNNING"
    // while anyone of it is online, "Deployed" and "DEPLOYED · OFFLINE" while nobody is (as
    // after a restart).
    QString runningTitle() const;
    QString runningBadge() const;
    QString openTitle() const;
    // The menu entries of the open action (two or more rooms): (room id, title).
    QList<QPair<QString, QString>> openMenuEntries() const;
    // The running team's saved copy, which "Manage cast" opens; none when it is not saved.
    std::optional<QString> manageCastTeamId() const;
    // The "teams-newTeam" cue: no saved teams and no first-deploy overlay.
    bool wantsNewTeamCue() const;

    // Requests.
    void compose();
    void composeFromCrew(const QString &crewId);
    void manageTeam(const QString &teamId);
    void openRoom(const QString &roomId);
    // The open action: the first room, else all rooms.
    void openFirstRoom();
    void openRooms();
    // The home came on screen: probe the tools when nothing has, refresh a stale library. The
    // probe's end is awaited only while the controller lives.
    void appeared();

Q_SIGNALS:
    // A store the home reads published a change.
    void changed();

private:
    QStringList boundRooms(const QString &teamId) const;

    Services m_services;
    Handlers m_handlers;
};

// "1 agent", "0 agents", "3 agents".
QString agentCountText(int count);
