/*
 * Supplies the reconcile run with the deployed teams and gives the local library what the
 * published copies still know. adopt() comes first and works through the two callbacks;
 * localKeys() then snapshots the teams and their rooms, and build() takes both from that snapshot
 * while it passes the store itself on for the rest. Calling localKeys() before adopt() would leave
 * teams that were just taken back out of the run.
 */
#include "team_objects_member.h"

#include "teams/persona_reading.h"

#include <QSet>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

TeamObjectsMember::TeamObjectsMember(const PersonaReading &store, TakeBackTeams takeBackTeams,
                                     AdoptRoomTeams adoptRoomTeams)
    : m_store(store)
    , m_takeBackTeams(std::move(takeBackTeams))
    , m_adoptRoomTeams(std::move(adoptRoomTeams))
{ }

void TeamObjectsMember::adopt(const QList<PublishedObject> &kept)
{
    using TeamPublisher::PublishedTeam;
    QList<PublishedTeam> copies;
    for (const PublishedObject &copy : kept)
        copies.append({copy.id, TeamPublisher::objectType, copy.updatedAt,
                       PublishedTeam::decodeContent(copy.content)});
    // A library that lost every team: what it had published is the person's, not an orphan.
    if (m_store.deployedTeams().isEmpty()) {
        QList<TeamPublisher::TeamContent> lost;
        for (const PublishedTeam &team : std::as_const(copies)) {
            if (!team.teamId().isEmpty())
                lost.append(TeamPublisher::TeamContent::read(team));
        }
        // The callback is not called with an empty list, so a first run with nothing published
        // changes no teams.
        if (!lost.isEmpty())
            m_takeBackTeams(lost);
    }
    QHash<QString, QString> teamByRoom;
    QSet<QString> contested;
    for (const PublishedTeam &team : std::as_const(copies)) {
        const QString teamId = team.teamId();
        if (teamId.isEmpty())
            continue;
        for (const QString &room : team.roomIds()) {
            // If copies of teams A and B both list room r, B finds A there and r becomes
            // contested. One copy naming a room twice is no contest, since the team id is the
            // same. Contested rooms are removed after the loop because a removal here would let a
            // third copy claim r as if it were free.
            if (teamByRoom.contains(room) && teamByRoom.value(room) != teamId)
                contested.insert(room);
            teamByRoom.insert(room, teamId);
        }
    }
    // A room two copies claim is left to neither.
    for (const QString &room : std::as_const(contested))
        teamByRoom.remove(room);
    m_adoptRoomTeams(teamByRoom);
}

std::optional<QString> TeamObjectsMember::key(const QJsonObject &content) const
{
    const QJsonValue teamId = content.value(QStringLiteral("team_id"));
    return teamId.isString() ? std::optional(teamId.toString()) : std::nullopt;
}

QStringList TeamObjectsMember::localKeys()
{
    m_teams = m_store.deployedTeams();
    m_roomsByTeam.clear();
    const QHash<QString, QString> teamByRoom = m_store.teamByRoom();
    // The store maps each room to its team; this turns it round so that build() finds a team's
    // rooms by its id.
    for (auto it = teamByRoom.cbegin(); it != teamByRoom.cend(); ++it)
        m_roomsByTeam[it.value()].append(it.key());
    QStringList keys;
    for (const DeployedTeam &team : std::as_const(m_teams))
        keys.append(team.id);
    return keys;
}

WorkspaceObjectMember::Written TeamObjectsMember::build(const QString &key)
{
    const auto team = std::find_if(m_teams.cbegin(), m_teams.cend(),
                                   [&key](const DeployedTeam &each) { return each.id == key; });
    TeamPublisher::TeamContent content;
    // A key without a team in the snapshot leaves the content as default constructed.
    if (team != m_teams.cend())
        content = TeamPublisher::contentOf(*team, m_roomsByTeam.value(key), m_store);
    return {content.title(), content.toJson()};
}

bool TeamObjectsMember::unchanged(const PublishedObject &keeper, const Written &built) const
{
    using TeamPublisher::PublishedTeam;
    const PublishedTeam copy {keeper.id, TeamPublisher::objectType, keeper.updatedAt,
                              PublishedTeam::decodeContent(keeper.content)};
    // The built content is decoded the same way as the keeper's, so both sides are compared as
    // decoded teams rather than as raw JSON. It has no id or update time yet, so those stay empty.
    const PublishedTeam written {{}, {}, {}, PublishedTeam::decodeContent(built.content)};
    return TeamPublisher::TeamContent::read(written).isPublishedIn(copy);
}
