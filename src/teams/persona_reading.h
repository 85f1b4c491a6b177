#pragma once

#include "coordination/ports/seat_reading.h"
#include "discussion/discussion_agent.h"
#include "foundation/agent_id.h"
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

// What the screens read of the persona and team library, over the seats and personas
// coordination reads, and the library's change signals. `RecipeStore` implements it; this
// default seats nobody, knows no persona and has no team. Main thread; each signal tells of a
// change of one kept field.
class PersonaReading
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
    // The person's own personas, in their order (retired ones included).
    virtual QList<AgentRecipe> customPersonas() const { return {}; }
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
    bool hasAnyTeam() const { return !savedTeams().isEmpty() || !deployedTeams().isEmpty(); }
    // Who removing the team would retire; nothing changes.
    virtual TeamRetirement::Plan retirementPlan(const QString &teamId) const
    {
        Q_UNUSED(teamId)
        return {};
    }
    // A bench's personas: the built-in ones (not retired, not the managed seat), and the
    // person's own that no team owns or lists.
    virtual QList<AgentRecipe> benchBuiltInPersonas() const { return {}; }
    virtual QList<AgentRecipe> unusedPersonas() const { return {}; }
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
