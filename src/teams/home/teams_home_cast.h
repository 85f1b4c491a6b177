#pragma once

#include "coordination/ports/seat_reading.h"
#include "discussion/discussion_agent.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The teams home's reading of the running team: which saved team is live, the agents it seats
// and those agents grouped by the persona they were cast from. Pure; ids compare exactly.
namespace TeamsHome {

// A persona id (or the raw agent id of a seat bound to none) and its seats, first seen first.
struct PersonaGroup
{
    QString key;
    QStringList seats;
    bool operator==(const PersonaGroup &) const = default;
};

// True only when the current team id is present, equals `teamId` and names a deployed team.
bool isLive(const QString &teamId, const std::optional<QString> &currentTeamId,
            const QList<DeployedTeam> &deployedTeams);

// The lead agent, then the team's agents, without empty ids or repeats.
QStringList agentIds(const DeployedTeam &team);

// Whether the workspace still holds the team this computer recorded as deployed: false only once
// the roster has loaded and lists none of the team's agents (a workspace started afresh, say).
// Until then the record stands, so a running team does not blink out while the roster loads.
bool seatedInWorkspace(const DeployedTeam &team, const QList<DiscussionAgent> &roster,
                       bool rosterLoaded);

// Seats grouped under their bound persona (looked up by canonical id), else their own raw id.
QList<PersonaGroup> personaGroups(const QStringList &agentIds,
                                  const QHash<QString, QString> &personaIdByAgent);

} // namespace TeamsHome
