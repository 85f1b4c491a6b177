#pragma once

#include "coordination/ports/seat_reading.h"
#include "discussion/discussion_agent.h"
#include "foundation/agent_id.h"
#include "foundation/hook.h"
#include "teams/personas/team_records.h"
#include "teams/team_retirement.h"

#include <QObject>

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The persona and team store's own API, over the seats and personas coordination reads. The
// library's store in the recipes folder implements it; this default seats nobody, knows no
// persona and keeps nothing. Main thread; each signal tells of a change of one kept field.
class RecipeStore
    : public QObject
    , public SeatReading
{
    Q_OBJECT

public:
    // The avatar bound to the agent: its persona's picture; none without a persona.
    virtual std::optional<int> avatarIndex(const QString &agentId) const
    {
        const std::optional<AgentRecipe> persona = recipe(agentId);
        return persona ? std::optional(persona->avatar) : std::nullopt;
    }
    // Agent id (as stored, letter case kept) -> the picture index its persona is drawn with.
    virtual QHash<QString, int> avatarByAgent() const { return {}; }
    // The seat map in its own order: key (recipe id, U+001F, room id) -> the seated agent's id.
    virtual QList<QPair<QString, QString>> seatByPersonaRoom() const { return {}; }
    // The personas holding a seat now.
    virtual QList<AgentRecipe> seatedPersonas() const { return {}; }
    // Canonical agent key -> the display name kept for a retired agent.
    virtual QHash<QString, QString> retiredNamesByAgentKey() const { return {}; }
    // Keeps a user-made persona, replacing the one with its id; later reads return the copy.
    virtual void saveCustom(const AgentRecipe &recipe) { Q_UNUSED(recipe) }
    // The person's own personas, in their order (retired ones included).
    virtual QList<AgentRecipe> customPersonas() const { return {}; }
    // Marks the persona retired and hands the agents running as it to `retireAgentsHook`; the
    // plan applied.
    virtual TeamRetirement::Plan retirePersona(const QString &id)
    {
        Q_UNUSED(id)
        return {};
    }
    // Chooses the current team (none: all agents); the store saves its deployments on a change.
    virtual void setCurrentTeamId(const std::optional<QString> &teamId) { Q_UNUSED(teamId) }
    // Canonical agent id -> the id of the persona bound to it.
    virtual QHash<QString, QString> personaIdByAgent() const
    {
        QHash<QString, QString> byCanonical;
        const QHash<QString, QString> byAgent = personaByAgent();
        for (auto it = byAgent.cbegin(); it != byAgent.cend(); ++it)
            byCanonical.insert(canonicalAgentID(it.key()), it.value());
        return byCanonical;
    }
    // The agents a roster scoped to a team shows (canonical ids): the current team's seated in
    // the room; without a current team, when `teamId` names a deployed team, `fallback` unless
    // empty, else that team's agents; otherwise none (no team filter).
    std::optional<QSet<QString>> teamAgentIds(const std::optional<QString> &roomId,
                                              const std::optional<QString> &teamId,
                                              const QSet<QString> &fallback) const
    {
        if (std::optional<QSet<QString>> current = currentTeamAgentIds(roomId))
            return current;
        if (!teamId)
            return std::nullopt;
        for (const DeployedTeam &team : deployedTeams()) {
            if (team.id != *teamId)
                continue;
            if (!fallback.isEmpty())
                return fallback;
            QSet<QString> ids;
            for (const QString &agent : team.agentIds)
                ids.insert(canonicalAgentID(agent));
            return ids;
        }
        return std::nullopt;
    }
    // The teams the person saved, in their order.
    virtual QList<SavedTeam> savedTeams() const { return {}; }
    // Saves a new team (no name: the store's default) and gives its id; none when not kept.
    virtual std::optional<QString> createTeam(const std::optional<QString> &name,
                                              const QString &leadRecipeId,
                                              const QStringList &memberRecipeIds)
    {
        Q_UNUSED(name)
        Q_UNUSED(leadRecipeId)
        Q_UNUSED(memberRecipeIds)
        return std::nullopt;
    }
    // A new persona owned by the team and added to its members, under a fresh id made from its
    // name; none, and nothing saved, when no saved team has the id.
    virtual std::optional<QString> createPersona(const AgentRecipe &recipe, const QString &teamId)
    {
        Q_UNUSED(recipe)
        Q_UNUSED(teamId)
        return std::nullopt;
    }
    // Saved-team edits: the team kept (replacing one of its id) with fresh persona snapshots, a
    // member added or removed (never the lead), renamed (trimmed; a blank name changes nothing)
    // or removed. An unknown team id changes nothing.
    virtual void saveTeam(const SavedTeam &team) { Q_UNUSED(team) }
    virtual std::optional<QString> addTeamMember(const QString &id, const QString &recipeId)
    {
        Q_UNUSED(id)
        Q_UNUSED(recipeId)
        return std::nullopt;
    }
    virtual void removeTeamMember(const QString &id, const QString &recipeId)
    {
        Q_UNUSED(id)
        Q_UNUSED(recipeId)
    }
    virtual std::optional<QString> renameTeam(const QString &id, const QString &name)
    {
        Q_UNUSED(id)
        Q_UNUSED(name)
        return std::nullopt;
    }
    virtual void deleteTeam(const QString &id) { Q_UNUSED(id) }
    // A copy of the team (its name and " Copy") with its own copies of the personas; none for
    // an unknown id.
    virtual std::optional<QString> duplicateTeam(const QString &id)
    {
        Q_UNUSED(id)
        return std::nullopt;
    }
    // Who removing the team would retire; nothing changes.
    virtual TeamRetirement::Plan retirementPlan(const QString &teamId) const
    {
        Q_UNUSED(teamId)
        return {};
    }
    // Removes the saved and the deployed team, applies the plan and hands it to
    // `retireAgentsHook`; the plan applied.
    virtual TeamRetirement::Plan retireTeam(const QString &id)
    {
        deleteTeam(id);
        return {};
    }
    // A saved team's new lead (the former one becomes the last member); the lead's agent in
    // the deployed team, none when it has none yet.
    virtual std::optional<QString> changeTeamLead(const QString &id, const QString &leadRecipeId)
    {
        Q_UNUSED(id)
        Q_UNUSED(leadRecipeId)
        return std::nullopt;
    }
    // Moves a member persona, and the team's copy of it, to another agent CLI.
    virtual void setMemberKind(const QString &teamId, const QString &recipeId, const QString &kind)
    {
        Q_UNUSED(teamId)
        Q_UNUSED(recipeId)
        Q_UNUSED(kind)
    }
    // The other team gets its own copy of the persona as a member; its id there.
    virtual std::optional<QString> copyPersona(const QString &recipeId, const QString &fromTeamId,
                                               const QString &toTeamId)
    {
        Q_UNUSED(recipeId)
        Q_UNUSED(fromTeamId)
        Q_UNUSED(toTeamId)
        return std::nullopt;
    }
    // A bench's personas: the built-in ones (not retired, not the managed seat), and the
    // person's own that no team owns or lists.
    virtual QList<AgentRecipe> benchBuiltInPersonas() const { return {}; }
    virtual QList<AgentRecipe> unusedPersonas() const { return {}; }
    // Reads every file of the library again (after they were replaced on disk).
    virtual void reload() { }
    // The server's persona library as the built-in personas; an equal or empty list changes
    // nothing.
    virtual void replaceBundled(const QList<AgentRecipe> &personas) { Q_UNUSED(personas) }
    // Told after a persona was saved (the workspace's display names follow).
    Hook<void(const AgentRecipe &)> onPersonaSaved;
    // Once after the persona migration: the roster's agents no deployed team uses, bound as
    // retired to their persona, their seats dropped and coordinators reseeded; the plan applied.
    virtual TeamRetirement::Plan retireSupersededSeats(const QList<DiscussionAgent> &roster)
    {
        Q_UNUSED(roster)
        return {};
    }
    // Where the library hands an applied plan to retire its agents in the workspace.
    TeamRetirement::RetireAgentsHook retireAgentsHook;
    // The names the roster should show, as (canonical agent id, display name), in order.
    virtual QList<QPair<QString, QString>>
    displayNameUpdates(const QList<DiscussionAgent> &roster) const
    {
        Q_UNUSED(roster)
        return {};
    }

    // Deployment: the agent seated for a persona in a scope (a room or the team's own id).
    virtual std::optional<QString> seat(const QString &recipeId, const QString &scope) const
    {
        for (const auto &[key, agent] : seatByPersonaRoom()) {
            if (key == recipeId + QChar(0x1F) + scope)
                return agent;
        }
        return std::nullopt;
    }
    // Agent id -> the trimmed persona text it was given; agent id -> the persona a retired agent
    // was cast from.
    virtual const QMap<QString, QString> &personaTextByAgent() const { return noBindings(); }
    virtual const QMap<QString, QString> &personaByRetiredAgent() const { return noBindings(); }
    // Keeps the persona of an agent that left, so its past messages stay attributed.
    virtual void bindRetiredAgent(const QString &agentId, const QString &recipeId)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(recipeId)
    }
    // Casting's records: the agent seated for a persona in a scope, the persona text it was given
    // (trimmed; a blank text binds nothing) and the picture it is drawn with.
    virtual void setSeat(const QString &recipeId, const QString &scopeId, const QString &agentId)
    {
        Q_UNUSED(recipeId)
        Q_UNUSED(scopeId)
        Q_UNUSED(agentId)
    }
    virtual void setPersonaText(const QString &text, const QString &agentId)
    {
        Q_UNUSED(text)
        Q_UNUSED(agentId)
    }
    virtual void setAvatar(int avatar, const QString &agentId)
    {
        Q_UNUSED(avatar)
        Q_UNUSED(agentId)
    }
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
    virtual void recordDeployment(const Deployment &deployment) { Q_UNUSED(deployment) }
    // The room's team binding goes; the room reopens to the whole workspace.
    virtual void clearTeam(const QString &roomId) { Q_UNUSED(roomId) }
    // Every room's team binding goes at once, with no room notices; nothing when none is bound.
    virtual void clearAllRoomTeams() { }
    virtual void assignTeam(const QString &teamId, const QString &roomId)
    {
        Q_UNUSED(teamId)
        Q_UNUSED(roomId)
    }
    // The room's coordinator override moves from the lead's team seat to its seat in the room.
    virtual void repointRoomCoordinatorToRoomLead(const QString &roomId, const QString &teamId,
                                                  const std::optional<QString> &leadRecipeId)
    {
        Q_UNUSED(roomId)
        Q_UNUSED(teamId)
        Q_UNUSED(leadRecipeId)
    }
    // Once the rooms' coordinator overrides are first known for the workspace: each bound room
    // without an override (and not cleared) gets its team's lead, then follows the lead's seat.
    virtual void reconcileRoomTeams() { }
    virtual void syncLeadCoordinator(const QString &roomId, const QString &teamId)
    {
        Q_UNUSED(roomId)
        Q_UNUSED(teamId)
    }
    // Per room: an override still naming the room's previous lead moves to the new lead's seat.
    virtual void moveLeadCoordinators(const QStringList &roomIds, const QString &teamId,
                                      const QString &leadRecipeId,
                                      const QHash<QString, std::optional<QString>> &previousLeads)
    {
        Q_UNUSED(roomIds)
        Q_UNUSED(teamId)
        Q_UNUSED(leadRecipeId)
        Q_UNUSED(previousLeads)
    }
    bool hasAnyTeam() const { return !savedTeams().isEmpty() || !deployedTeams().isEmpty(); }

    // Overrides naming an agent the roster no longer has move to their room's lead.
    virtual void repairStaleCoordinators(const QList<DiscussionAgent> &roster) { Q_UNUSED(roster) }
    // The live agent ids of the room's team, ordered (the current team's first).
    virtual QStringList orderedActiveAgentIds(const std::optional<QString> &roomId) const
    {
        Q_UNUSED(roomId)
        return {};
    }

private:
    static const QMap<QString, QString> &noBindings()
    {
        static const QMap<QString, QString> none;
        return none;
    }

Q_SIGNALS:
    void bundledChanged();
    void customChanged();
    void personaTextsChanged();
    void avatarBindingsChanged();
    void savedTeamsChanged();
    void deployedTeamsChanged();
    void teamByRoomChanged();
    void currentTeamIdChanged();
    void seatsChanged();
    void retiredAgentsChanged();
    void retiredNamesChanged();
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
