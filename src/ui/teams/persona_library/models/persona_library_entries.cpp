/*
 * Turns one Inputs snapshot into the pane's rows and into the choices, counts and selection around
 * them. rosterEntries has AgentRoster group the agents and personas, then rosterEntry finds each
 * group's seats and builds a persona entry or an agent entry, dropping a group that no longer
 * resolves. That list feeds providerOptions, statusCounts and visibleRows, and selectedEntry picks
 * from the rows it is given. deployedMembership runs earlier, as its two maps become part of
 * Inputs. No function keeps state between calls, so a changed store shows only after new Inputs
 * are passed in.
 */
#include "ui/teams/persona_library/models/persona_library_entries.h"

#include "agents/live_state/agent_live_state.h"
#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/coordination_contract.h"

#include <algorithm>

namespace PersonaLibraryEntries {

namespace {

const QString entrySeparator = QStringLiteral(" · ");

// The pointer aims into `inputs.agents`, so it holds only while that list stays unchanged. Ids are
// compared exactly, with no canonicalAgentID on either side.
const DiscussionAgent *listedRosterAgent(const QString &agentId, const Inputs &inputs)
{
    const auto found
        = std::find_if(inputs.agents.cbegin(), inputs.agents.cend(),
                       [&](const DiscussionAgent &agent) { return agent.agentId == agentId; });
    return found == inputs.agents.cend() ? nullptr : &*found;
}

// A list that has not loaded counts as empty even if it holds agents, so personas can still be
// grouped and shown, without seats, before the agents arrive.
QList<DiscussionAgent> agentsInUse(const Inputs &inputs)
{
    return inputs.agentsReady ? inputs.agents : QList<DiscussionAgent> {};
}

AgentRosterEntry personaEntry(const AgentRecipe &persona, QList<AgentRosterEntry::Seat> seats,
                              const Inputs &inputs)
{
    AgentRosterEntry entry;
    entry.key = persona.id;
    entry.persona = persona;
    entry.seats = std::move(seats);

    // The first online seat names the row, else the first seat of all: with A offline, B and C
    // online, B is taken; with all three offline, A.
    std::optional<QString> primary;
    for (const AgentRosterEntry::Seat &seat : std::as_const(entry.seats)) {
        if (seat.online) {
            primary = seat.agentId;
            break;
        }
    }
    if (!primary && !entry.seats.isEmpty())
        primary = entry.seats.first().agentId;
    // Without a seat, or when the store has no name for the agent, the persona's own name is used.
    const std::optional<QString> seatedName
        = primary ? WorkspaceRosterStore::displayName(primary, inputs.agents) : std::nullopt;
    entry.name = seatedName.value_or(persona.name);

    // A kind set on the persona wins; the preferred model decides only when there is none.
    const QString kind = persona.kind ? *persona.kind : cliKindForModel(persona.model.prefers);
    entry.kind = kind;
    const QString kindLabel = inputs.kindLabel(kind);

    QStringList subtitle {persona.role, kindLabel};
    // The owner team's name must stay the last part of the subtitle, because the row cuts it off
    // the end to show it on its own. An id without a saved team adds nothing and leaves the
    // deployed team to be tried below.
    if (persona.ownerTeamId) {
        const auto team = inputs.teamNames.constFind(*persona.ownerTeamId);
        if (team != inputs.teamNames.cend()) {
            subtitle.append(team.value());
            entry.team = team.value();
        }
    }
    entry.subtitle = subtitle.join(entrySeparator);
    // A deployed team only fills a gap the owner team left, and it goes into `team` alone, not
    // into the subtitle.
    if (!entry.team) {
        const auto deployed = inputs.deployedTeamByPersona.constFind(persona.id);
        if (deployed != inputs.deployedTeamByPersona.cend())
            entry.team = deployed.value();
    }

    QStringList runsOn {kindLabel, inputs.personaModelName(persona, kind)};
    if (!persona.reasoningEffort.isEmpty())
        runsOn.append(effortLabel(persona.reasoningEffort) + QStringLiteral(" effort"));
    entry.runsOn = runsOn.join(entrySeparator);

    entry.isCustom = inputs.customIds.contains(persona.id);
    // An id in both sets is tagged NEW.
    if (inputs.newIds.contains(persona.id))
        entry.catalogTag = QStringLiteral("NEW");
    else if (inputs.updatedIds.contains(persona.id))
        entry.catalogTag = QStringLiteral("UPDATED");
    return entry;
}

AgentRosterEntry agentEntry(const DiscussionAgent &agent, QList<AgentRosterEntry::Seat> seats,
                            const Inputs &inputs)
{
    AgentRosterEntry entry;
    entry.key = agent.agentId;
    entry.agent = agent;
    entry.seats = std::move(seats);
    entry.name = agent.displayName;
    entry.kind = inputs.agentKind(agent);
    // The dash is only for display. `kind` stays empty, so such an agent appears under all
    // providers but under no single one.
    const QString label = entry.kind ? inputs.kindLabel(*entry.kind) : QStringLiteral("—");
    entry.subtitle = label;
    // Only the agent's id is lower-cased, so the set has to hold lower-case ids: "Claude" finds
    // "claude".
    if (inputs.defaultAgentIds.contains(agent.agentId.toLower()))
        entry.subtitle += entrySeparator + QStringLiteral("Default");
    // deployedMembership keys this map by canonical id, so the lookup has to convert the id in the
    // same way.
    const auto deployed = inputs.deployedTeamByAgent.constFind(canonicalAgentID(agent.agentId));
    if (deployed != inputs.deployedTeamByAgent.cend())
        entry.team = deployed.value();
    entry.runsOn = label;
    // A missing model and one of blanks only are treated alike, so no separator is left at the
    // end.
    const QString model = agent.model.value_or(QString()).trimmed();
    if (!model.isEmpty())
        entry.runsOn += entrySeparator + model;
    return entry;
}

} // namespace

namespace {

// Notes a key as shared once a second team lists it. If t1 and then t2 list "p", the second call
// finds t1 stored, sees that it differs from t2 and adds "p" to `shared`; t1 listing "p" twice
// does not. Team ids are compared, not names, so two teams of the same name still count as two.
void addMember(QHash<QString, QString> &byKey, QHash<QString, QString> &teamOfKey,
               QSet<QString> &shared, const QString &key, const DeployedTeam &team)
{
    const auto seen = teamOfKey.constFind(key);
    if (seen != teamOfKey.cend() && seen.value() != team.id)
        shared.insert(key);
    teamOfKey.insert(key, team.id);
    byKey.insert(key, team.name);
}

} // namespace

DeployedMembership deployedMembership(const QList<DeployedTeam> &teams)
{
    DeployedMembership membership;
    QHash<QString, QString> personaTeam;
    QHash<QString, QString> agentTeam;
    QSet<QString> sharedPersonas;
    QSet<QString> sharedAgents;
    for (const DeployedTeam &team : teams) {
        for (const QString &persona : team.memberRecipeIds.value_or(QStringList()))
            addMember(membership.byPersona, personaTeam, sharedPersonas, persona, team);
        for (const QString &agent : team.agentIds)
            addMember(membership.byAgent, agentTeam, sharedAgents, canonicalAgentID(agent), team);
    }
    // Shared keys are taken out only after all teams were read. Removing one inside the loop would
    // let a third team's insert bring it back.
    for (const QString &persona : std::as_const(sharedPersonas))
        membership.byPersona.remove(persona);
    for (const QString &agent : std::as_const(sharedAgents))
        membership.byAgent.remove(agent);
    return membership;
}

std::optional<AgentRosterEntry::Seat> seat(const QString &agentId, const Inputs &inputs)
{
    if (!inputs.agentsReady)
        return std::nullopt;
    const DiscussionAgent *agent = listedRosterAgent(agentId, inputs);
    if (!agent)
        return std::nullopt;
    AgentRosterEntry::Seat found {.agentId = agentId,
                                  .roomName = lobbyRoomName,
                                  .online = agent->effectiveStatus == QStringLiteral("online"),
                                  .hasTerminal = inputs.agentsWithTerminal.contains(agentId),
                                  .ended = std::nullopt};
    // An agent whose CLI ended is not here, whatever the server last listed.
    if (const auto end = inputs.endedAgents.constFind(agentId); end != inputs.endedAgents.cend()) {
        found.online = false;
        found.ended = endedLabel(*end);
    }
    // There are three outcomes: no room seats the agent and the lobby name stays, the room is
    // listed and gives its title, or its id has no title and unlistedRoomName stands in.
    const auto room = inputs.roomByAgent.constFind(agentId);
    if (room != inputs.roomByAgent.cend())
        found.roomName = inputs.roomTitles.value(room.value(), unlistedRoomName);
    return found;
}

std::optional<AgentRosterEntry> rosterEntry(const AgentRoster::Group &group, const Inputs &inputs)
{
    // Agents of the group that are not listed drop out here, so there can be fewer seats than ids,
    // in the same order.
    QList<AgentRosterEntry::Seat> seats;
    for (const QString &agentId : group.agentIds)
        if (std::optional<AgentRosterEntry::Seat> found = seat(agentId, inputs))
            seats.append(*found);

    if (group.recipeId) {
        const auto persona
            = std::find_if(inputs.personas.cbegin(), inputs.personas.cend(),
                           [&](const AgentRecipe &recipe) { return recipe.id == *group.recipeId; });
        if (persona == inputs.personas.cend())
            return std::nullopt;
        // A retired persona stays visible as long as an agent sits in it. While the agents are
        // loading there are no seats, so it is absent until they arrive.
        if (persona->isRetired() && seats.isEmpty())
            return std::nullopt;
        return personaEntry(*persona, std::move(seats), inputs);
    }
    if (!inputs.agentsReady)
        return std::nullopt;
    // A group without a persona is looked up by its key, which is then the agent's id.
    const DiscussionAgent *agent = listedRosterAgent(group.key, inputs);
    if (!agent)
        return std::nullopt;
    return agentEntry(*agent, std::move(seats), inputs);
}

QList<AgentRosterEntry> rosterEntries(const Inputs &inputs)
{
    QStringList agentIds;
    for (const DiscussionAgent &agent : agentsInUse(inputs))
        agentIds.append(agent.agentId);
    QStringList personaIds;
    for (const AgentRecipe &persona : inputs.personas)
        personaIds.append(persona.id);

    QList<AgentRosterEntry> entries;
    for (const AgentRoster::Group &group :
         AgentRoster::groups(agentIds, personaIds, inputs.personaByAgent))
        if (std::optional<AgentRosterEntry> entry = rosterEntry(group, inputs))
            entries.append(std::move(*entry));
    return entries;
}

// Passes one kind per entry, repeats and empty ones included, with the CLI kinds ahead of the
// cloud provider ids as the known order.
QList<std::optional<QString>> providerOptions(const QList<AgentRosterEntry> &entries,
                                              const QStringList &cloudProviderIds)
{
    QList<std::optional<QString>> kinds;
    for (const AgentRosterEntry &entry : entries)
        kinds.append(entry.kind);
    return AgentRoster::kindChoices(
        kinds, TallowinKit::CoordinationContract::cliAgentKinds() + cloudProviderIds);
}

// The stored choice is not altered. If its last entry disappears the pane falls back to all
// providers, and the choice applies again once the option returns, provided the caller kept it.
std::optional<QString> effectiveProvider(const QList<std::optional<QString>> &options,
                                         const std::optional<QString> &stored)
{
    return stored && options.contains(stored) ? stored : std::nullopt;
}

namespace {

bool isOfProvider(const AgentRosterEntry &entry, const std::optional<QString> &provider)
{
    return !provider || entry.kind == provider;
}

} // namespace

// An entry has to pass all three tests, and the rows keep the order of `entries`.
QList<AgentRosterEntry> visibleRows(const QList<AgentRosterEntry> &entries,
                                    const std::optional<QString> &provider,
                                    AgentRoster::Filter filter, const QString &query)
{
    QList<AgentRosterEntry> rows;
    for (const AgentRosterEntry &entry : entries)
        if (isOfProvider(entry, provider) && AgentRoster::matches(filter, entry)
            && AgentRoster::matches(query, entry.searchFields()))
            rows.append(entry);
    return rows;
}

int StatusCounts::count(AgentRoster::Filter filter) const
{
    switch (filter) {
    case AgentRoster::Filter::All:
        return all;
    case AgentRoster::Filter::Working:
        return working;
    case AgentRoster::Filter::Bench:
        return bench;
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new filter is not handled above.
    return 0;
}

// Working and bench are tested separately, so nothing here makes them add up to `all`.
StatusCounts statusCounts(const QList<AgentRosterEntry> &entries,
                          const std::optional<QString> &provider)
{
    StatusCounts counts;
    for (const AgentRosterEntry &entry : entries) {
        if (!isOfProvider(entry, provider))
            continue;
        ++counts.all;
        if (AgentRoster::matches(AgentRoster::Filter::Working, entry))
            ++counts.working;
        if (AgentRoster::matches(AgentRoster::Filter::Bench, entry))
            ++counts.bench;
    }
    return counts;
}

// A key that the filter or search has hidden does not leave the selection empty: with rows a and b
// and the key "c", the result is a.
std::optional<AgentRosterEntry> selectedEntry(const QList<AgentRosterEntry> &visible,
                                              const std::optional<QString> &selectedKey)
{
    if (selectedKey) {
        for (const AgentRosterEntry &entry : visible)
            if (entry.key == *selectedKey)
                return entry;
    }
    if (visible.isEmpty())
        return std::nullopt;
    return visible.first();
}

// "extra HIGH" becomes "Extra High". Two spaces in a row give an empty word, which is skipped and
// joined back, so the spacing survives.
QString effortLabel(const QString &effort)
{
    QStringList words = effort.split(QLatin1Char(' '));
    for (QString &word : words)
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

} // namespace PersonaLibraryEntries
