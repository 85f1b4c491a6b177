#pragma once

#include "foundation/hook.h"
#include "teams/persona_reading.h"
#include "teams/store/recipe_files.h"
#include "teams/store/recipe_lookups.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace TeamPublisher {
struct TeamContent;
}

class CLICatalogSource;
class ManagedCoordinatorName;
class RoomBoardIndex;
class RoomCoordinatorOverrideRegistry;

// The persona and team library: the user's personas, team designs, deployed teams and every
// binding between personas, agents and rooms, kept in the eight files of the recipes folder.
// Loaded whole when made; every change of a kept field writes that field's file before the call
// returns (no debounce). Operations report no errors: a refusal is an unchanged value or an
// absent answer. Main thread.
class RecipeStore final : public PersonaReading
{
    Q_OBJECT

public:
    using SeatMap = RecipeLookups::SeatMap;
    using RoomTeams = RecipeLookups::RoomTeams;

    struct Around
    {
        QString folder; // the recipes folder
        const TallowinKit::Clock &clock;
        // Fills in model families for `allRecipes`.
        const CLICatalogSource &catalog;
        // The rooms' board index, resolving a sub-board to its room.
        const RoomBoardIndex &boardIndex;
        // The live name of the workspace's managed coordinator; none: its built-in name.
        const ManagedCoordinatorName *managedName = nullptr;
        // The rooms' coordinator overrides the store keeps in step.
        RoomCoordinatorOverrideRegistry &coordinatorOverrides;
    };

    explicit RecipeStore(Around around);
    ~RecipeStore() override;

    // The kept fields.
    const QList<AgentRecipe> &bundled() const { return m_bundled; }
    const QList<AgentRecipe> &custom() const { return m_custom; }
    // Agent id -> the trimmed persona text it was given.
    const QMap<QString, QString> &personaTextByAgent() const override { return m_personaText; }
    const QMap<QString, int> &avatarBindings() const { return m_avatars; }
    const QList<SavedTeam> &savedTeamList() const { return m_savedTeams; }
    const QList<DeployedTeam> &deployedTeamList() const { return m_deployedTeams; }
    const RoomTeams &roomTeams() const { return m_teamByRoom; }
    const SeatMap &seats() const { return m_seats; }
    const QMap<QString, QString> &personaByRetiredAgent() const override { return m_retiredAgents; }
    qint64 retiredNamesVersion() const { return m_retiredNamesVersion; }

    // Reads every file of the library again (after they were replaced on disk).
    void reload();
    // The server's persona library as the built-in personas; an equal or empty list changes
    // nothing.
    void replaceBundled(const QList<AgentRecipe> &personas);
    // Told after a persona was saved (the workspace's display names follow).
    Hook<void(const AgentRecipe &)> onPersonaSaved;
    // Where the library hands an applied plan to retire its agents in the workspace.
    TeamRetirement::RetireAgentsHook retireAgentsHook;

    // What the screens and coordination read.
    std::optional<AgentRecipe> recipe(const QString &agentId) const override;
    std::optional<QString> roomId(const QString &agentId) const override;
    QSet<QString> castAgentIds(const QString &roomId) const override;
    QSet<QString> roomTeamAgentIds(const std::optional<QString> &roomOrAlias) const override;
    std::optional<QSet<QString>>
    currentTeamAgentIds(const std::optional<QString> &roomId) const override;
    std::optional<DeployedTeam> deployedTeam(const QString &roomId) const override;
    QHash<QString, QString> teamByRoom() const override;
    QHash<QString, QString> personaByAgent() const override;
    QHash<QString, QString> personaIdByAgent() const override;
    QSet<QString> personaIds(const QString &roomId) const override;
    QList<AgentRecipe> allRecipes() const override;
    std::optional<QString> currentTeamId() const override { return m_currentTeamId; }
    QList<DeployedTeam> deployedTeams() const override { return m_deployedTeams; }
    std::optional<int> avatarIndex(const QString &agentId) const override;
    QHash<QString, int> avatarByAgent() const override;
    QList<QPair<QString, QString>> seatByPersonaRoom() const override;
    QList<AgentRecipe> seatedPersonas() const override;
    // Keeps a user-made persona, replacing the one with its id; later reads return the copy.
    void saveCustom(const AgentRecipe &recipe);
    // Chooses the current team (none: all agents); the store saves its deployments on a change.
    void setCurrentTeamId(const std::optional<QString> &teamId);
    QList<SavedTeam> savedTeams() const override { return m_savedTeams; }
    QList<QPair<QString, QString>>
    displayNameUpdates(const QList<DiscussionAgent> &roster) const override;
    std::optional<QString> seat(const QString &recipeId, const QString &scope) const override;
    void assignTeam(const QString &teamId, const QString &roomId);
    QStringList orderedActiveAgentIds(const std::optional<QString> &roomId) const override;
    QHash<QString, QString> retiredNamesByAgentKey() const override { return m_retiredNames; }
    // The room coordinator follow-up: each writes the registry with its own reason word.
    // The room's coordinator override; none without one.
    std::optional<QString> roomCoordinator(const QString &roomId) const;
    void repointRoomCoordinatorToRoomLead(const QString &roomId, const QString &teamId,
                                          const std::optional<QString> &leadRecipeId);
    void syncLeadCoordinator(const QString &roomId, const QString &teamId);
    void moveLeadCoordinators(const QStringList &roomIds, const QString &teamId,
                              const QString &leadRecipeId,
                              const QHash<QString, std::optional<QString>> &previousLeads);
    // Seeds the bound rooms once the overrides are first known, then follows their leads' seats.
    void reconcileRoomTeams();
    // Overrides naming an agent the roster no longer has move to their room's lead.
    void repairStaleCoordinators(const QList<DiscussionAgent> &roster);
    // The room's coordinator becomes `agentId`, a member that runs, while its team's lead holds a
    // seat no one runs (the managed coordinator of a workspace that runs none).
    void standInForLead(const QString &roomId, const QString &agentId);
    // Once after the persona migration: the roster's agents no deployed team uses, bound as
    // retired to their persona, their seats dropped and coordinators reseeded; the plan applied.
    TeamRetirement::Plan retireSupersededSeats(const QList<DiscussionAgent> &roster);

    // Records a team cast into the workspace: the deployed team replaced or added, the current
    // team chosen (a new team, `makeCurrent`, or none current), stale room bindings dropped, and
    // agents a re-deployment dropped retired. `recipeIds` are the member personas (none: empty).
    struct Deployment
    {
        QString teamId;
        QString teamName;
        std::optional<QString> leadAgentId;
        QStringList mintedAgentIds;
        std::optional<QString> leadRecipeId;
        QStringList recipeIds;
        std::optional<QString> roomId;
        bool makeCurrent = false;
        bool operator==(const Deployment &) const = default;
    };
    void recordDeployment(const Deployment &deployment);
    // The workspace's copies of deployed teams this library lost (after a reset, on another
    // computer): each recorded as deployed here again, its lead first, with its members'
    // personas, its seats in its rooms and its avatars; its rooms come back with the workspace's
    // room bindings. A team already here, or one with no agent, is left alone.
    void takeBackDeployedTeams(const QList<TeamPublisher::TeamContent> &teams);

    // Retirement: each retiree bound as retired to its persona, the plan's seats removed and
    // coordinators naming a retiree reseeded. Handing the plan to `retireAgentsHook` is the
    // caller's.
    void applyRetirement(const TeamRetirement::Plan &plan);

    // Persona questions.
    std::optional<QString> personaText(const QString &agentId) const override;
    // Room questions.
    std::optional<DeployedTeam> currentDeployedTeam() const;
    std::optional<QString> leadAgentId(const QString &roomId) const;
    QSet<QString> activeTeamAgentIds(const std::optional<QString> &roomId) const;
    std::optional<QString> teamName(const std::optional<QString> &roomId) const;
    QStringList seatedAgentIds(const QString &roomId) const;
    // The room seats of a room: persona id -> agent id.
    QMap<QString, QString> seats(const QString &roomId) const;
    std::optional<QString> leadRecipeId(const QString &deployedTeamId) const;

    // Rooms and seats. The room's team binding goes (the room reopens to the whole workspace);
    // every room's at once, with no room notices.
    void clearTeam(const QString &roomId);
    void clearAllRoomTeams();
    // Room -> team bindings the workspace keeps (its published teams' rooms): each room this
    // library binds to no team is bound to the team when it is deployed here; a room bound here
    // keeps its binding, and no coordinator is written. The rooms bound.
    QStringList adoptRoomTeams(const QHash<QString, QString> &teamByRoom);
    void pruneRoomBindings();
    void removeSeats(const QStringList &keys);
    void setSeat(const QString &recipeId, const QString &scopeId, const QString &agentId);
    void bindRetiredAgent(const QString &agentId, const QString &recipeId);
    void setPersonaText(const QString &text, const QString &agentId);
    void setAvatar(int avatar, const QString &agentId);
    void propagatePersonaText(const QString &recipeId, const QString &text);
    QList<SeatNameFollow::Rename> pendingSeatRenames(const QList<DiscussionAgent> &roster) const;

    // Room coordinators: a room without an override (or, forced, an explicitly cleared one)
    // gets its team's lead; rooms whose override names a retired agent get their lead again.
    void seedRoomCoordinator(const QString &roomId, bool force);
    void reseedCoordinators(const QStringList &agentIds);

    // Saved-team edits; each writes "teams.json", and the deployments when a deployed copy
    // changed. A blank name, an unknown team or the lead as a member is refused unchanged.
    void saveTeam(const SavedTeam &team);
    std::optional<QString> addTeamMember(const QString &id, const QString &recipeId);
    void deleteTeam(const QString &id);
    std::optional<QString> renameTeam(const QString &id, const QString &name);
    void removeTeamMember(const QString &id, const QString &recipeId);

    // Team-owned personas: a team's own persona, the one it claims or a copy made for it; the
    // managed coordinator seat is never claimed or copied.
    QString teamPersonaId(const QString &recipeId, const QString &teamId);
    QString forkPersona(const AgentRecipe &base, const QString &recipeId, const QString &teamId);
    std::optional<QString> copyPersona(const QString &recipeId, const QString &fromTeamId,
                                       const QString &toTeamId);
    // None, and nothing saved, when no saved team has the id.
    std::optional<QString> createPersona(const AgentRecipe &recipe, const QString &teamId);
    QList<AgentRecipe> benchBuiltInPersonas() const override;
    QList<AgentRecipe> unusedPersonas() const override;

    // Teams made, copied and removed.
    std::optional<QString> createTeam(const std::optional<QString> &name,
                                      const QString &leadRecipeId,
                                      const QStringList &memberRecipeIds);
    std::optional<QString> duplicateTeam(const QString &id);
    QString teamCopy(const QString &recipeId, const SavedTeam &from, const QString &toTeamId);
    // Who removing the team would retire; nothing changes.
    TeamRetirement::Plan retirementPlan(const QString &teamId) const override;
    // Removes the saved and the deployed team, applies the plan and hands it to
    // `retireAgentsHook` ("team deleted").
    TeamRetirement::Plan retireTeam(const QString &id);
    void removeDeployedTeam(const QString &id);
    // Marks the persona retired, applies its plan, takes it out of the teams' members (a lead
    // stays) and hands the plan to `retireAgentsHook` ("persona removed").
    TeamRetirement::Plan removePersona(const QString &id);
    TeamRetirement::Plan retirePersona(const QString &id) { return removePersona(id); }
    QList<AgentRecipe> customPersonas() const override { return m_custom; }

    // A saved team's new lead, followed by its deployed copy and its rooms' coordinators; the
    // lead's agent in the deployed team, none when it has none yet.
    std::optional<QString> changeTeamLead(const QString &id, const QString &leadRecipeId);
    // Moves a member persona, and the team's copy of it, to another agent CLI.
    void setMemberKind(const QString &teamId, const QString &recipeId, const QString &kind);

private:
    void load();
    void readFiles(bool atStartUp);
    void reconcileTeams();
    void backfillAvatarBindings();
    void refreshRetiredNames();

    void assignBundled(QList<AgentRecipe> personas);
    void assignCustom(QList<AgentRecipe> personas);
    void assignRetiredAgents(QMap<QString, QString> bindings);
    void assignCurrentTeamId(std::optional<QString> teamId);
    void writeDeployments();
    void assignSavedTeams(QList<SavedTeam> teams);
    void assignDeployedTeams(QList<DeployedTeam> teams);
    std::optional<AgentRecipe> snapshotOrLibrary(const QString &recipeId,
                                                 const SavedTeam *team) const;

    void reseedRoom(const QString &roomId, const std::optional<QString> &lead);
    // The room (a board's room for a board) when it runs a team of its own rather than the
    // current one, or none: it is bound to another deployed team, or it is a room of the
    // workspace bound to no team, and no member of the current team has a seat in it. None
    // without a current team or a room, and for a scope that is no room (a team's own).
    std::optional<QString> roomOfItsOwnTeam(const std::optional<QString> &roomId) const;

    RecipeFiles m_files;
    const CLICatalogSource &m_catalog;
    const RoomBoardIndex &m_boardIndex;
    const ManagedCoordinatorName *const m_managedName;
    RoomCoordinatorOverrideRegistry &m_overrides;

    QList<AgentRecipe> m_bundled;
    QList<AgentRecipe> m_custom;
    QMap<QString, QString> m_personaText;
    QMap<QString, int> m_avatars;
    QList<SavedTeam> m_savedTeams;
    QList<DeployedTeam> m_deployedTeams;
    RoomTeams m_teamByRoom;
    std::optional<QString> m_currentTeamId;
    SeatMap m_seats;
    QMap<QString, QString> m_retiredAgents;
    QHash<QString, QString> m_retiredNames;
    qint64 m_retiredNamesVersion = 0;
};

// A team's id from its name: lower case, every run of characters other than letters and numbers
// (of any script) one "-", none at either end, "team" when nothing is left.
inline QString teamSlug(const QString &name)
{
    QString slug;
    for (const QChar c : name.toLower())
        slug += c.isLetterOrNumber() ? c : QLatin1Char('-');
    const QStringList pieces = slug.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QStringLiteral("team") : pieces.join(QLatin1Char('-'));
}
