#pragma once

#include "agents/terminal/terminal_exit_status.h"
#include "teams/personas/team_records.h"
#include "ui/agents/models/agent_roster.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The lines of the Settings "Agents" pane and what its tabs, list and inspector show, derived
// afresh from plain inputs on every change. Pure functions; main thread.
namespace PersonaLibraryEntries {

// What the pane reads of its stores, gathered once per change.
struct Inputs
{
    // The manage-agents list in its order, used only while it is loaded (`agentsReady`).
    QList<DiscussionAgent> agents;
    bool agentsReady = false;
    // Every persona in store order, and which of them are the person's own.
    QList<AgentRecipe> personas;
    QSet<QString> customIds;
    // Canonical agent id -> persona id.
    QHash<QString, QString> personaByAgent;
    // Agent id -> the room whose bound team seats it (absent: no room seats it).
    QHash<QString, QString> roomByAgent;
    // Listed rooms: room id -> its title.
    QHash<QString, QString> roomTitles;
    // Saved teams: team id -> its name.
    QHash<QString, QString> teamNames;
    // The deployed team that lists a persona among its members, or an agent among its agents
    // (canonical id), by name; a persona or agent two teams list has none.
    QHash<QString, QString> deployedTeamByPersona;
    QHash<QString, QString> deployedTeamByAgent;
    // The persona library's new and updated persona ids.
    QSet<QString> newIds;
    QSet<QString> updatedIds;
    // Agents with a console window.
    QSet<QString> agentsWithTerminal;
    // Listed agents whose CLI ended by itself since they were last started: how it ended.
    QHash<QString, PaneEnd> endedAgents;
    // The default agents' ids ("claude", "cursor", "codex").
    QSet<QString> defaultAgentIds;
    // The registry's cloud provider ids, in registry order (after the CLI kinds in the choices).
    QStringList cloudProviderIds;
    // The label of a backend kind.
    std::function<QString(const QString &kind)> kindLabel
        = [](const QString &kind) { return kind; };
    // The kind of a listed agent: its CLI kind, else its cloud provider id, else none.
    std::function<std::optional<QString>(const DiscussionAgent &)> agentKind
        = [](const DiscussionAgent &agent) { return agent.cliKind(); };
    // The display name of the model a persona resolves to for a kind.
    std::function<QString(const AgentRecipe &, const QString &kind)> personaModelName
        = [](const AgentRecipe &persona, const QString &) { return persona.model.prefers; };
};

// Which deployed team lists each persona among its members and each agent (canonical id) among
// its agents, by the team's name; one two teams list is left out, as it tells nothing apart.
struct DeployedMembership
{
    QHash<QString, QString> byPersona;
    QHash<QString, QString> byAgent;
    bool operator==(const DeployedMembership &) const = default;
};
DeployedMembership deployedMembership(const QList<DeployedTeam> &teams);

// The seat of a listed agent (matched exactly by agent_id); none when it is not listed.
std::optional<AgentRosterEntry::Seat> seat(const QString &agentId, const Inputs &inputs);
// The entry of one group; none when its persona or agent is gone, or its persona is retired
// and unseated.
std::optional<AgentRosterEntry> rosterEntry(const AgentRoster::Group &group, const Inputs &inputs);
// Every entry in group order.
QList<AgentRosterEntry> rosterEntries(const Inputs &inputs);

// The provider choices (none first) over the entries' kinds.
QList<std::optional<QString>> providerOptions(const QList<AgentRosterEntry> &entries,
                                              const QStringList &cloudProviderIds);
// The stored provider when it is among the options, else none.
std::optional<QString> effectiveProvider(const QList<std::optional<QString>> &options,
                                         const std::optional<QString> &stored);

// The entries of the provider (all when none), then of the filter, then of the search.
QList<AgentRosterEntry> visibleRows(const QList<AgentRosterEntry> &entries,
                                    const std::optional<QString> &provider,
                                    AgentRoster::Filter filter, const QString &query);

// The count of each status tab over the provider's entries; the search does not count.
struct StatusCounts
{
    int all = 0;
    int working = 0;
    int bench = 0;
    bool operator==(const StatusCounts &) const = default;
    int count(AgentRoster::Filter filter) const;
};
StatusCounts statusCounts(const QList<AgentRosterEntry> &entries,
                          const std::optional<QString> &provider);

// The visible row with the selected key, else the first visible row, else none.
std::optional<AgentRosterEntry> selectedEntry(const QList<AgentRosterEntry> &visible,
                                              const std::optional<QString> &selectedKey);

// "High effort" for "high": each word's first letter upper-cased, the rest lower-cased.
QString effortLabel(const QString &effort);

} // namespace PersonaLibraryEntries
