#pragma once

#include "foundation/hook.h"
#include "teams/personas/team_records.h"
#include "teams/publishing/team_publisher.h"
#include "workspace_object_member.h"

#include <QHash>
#include <QList>

class PersonaReading;

// The deployed teams as "team" objects keyed by "team_id": the teams and their rooms are read
// once the listing is in, seats, avatars and personas at each team's turn. A library that holds
// no deployed team (after a reset, on another computer) takes this user's copies back first, so
// the run keeps them rather than retiring them as orphans; then the rooms the copies list are
// handed back (every run, also none), so a room's team this computer lost can be the
// workspace's.
class TeamObjectsMember final : public WorkspaceObjectMember
{
public:
    using AdoptRoomTeams = Required<void(const QHash<QString, QString> &teamByRoom)>;
    using TakeBackTeams = Required<void(const QList<TeamPublisher::TeamContent> &teams)>;

    TeamObjectsMember(const PersonaReading &store, TakeBackTeams takeBackTeams,
                      AdoptRoomTeams adoptRoomTeams);

    QString objectType() const override { return TeamPublisher::objectType; }
    QString oneWord() const override { return QStringLiteral("team"); }
    QString manyWord() const override { return QStringLiteral("teams"); }
    const QLoggingCategory &logCategory() const override { return TeamPublisher::log(); }
    std::optional<QString> key(const QJsonObject &content) const override;
    void adopt(const QList<PublishedObject> &kept) override;
    QStringList localKeys() override;
    Written build(const QString &key) override;
    bool unchanged(const PublishedObject &keeper, const Written &built) const override;

private:
    const PersonaReading &m_store;
    TakeBackTeams m_takeBackTeams;
    AdoptRoomTeams m_adoptRoomTeams;
    QList<DeployedTeam> m_teams;
    QHash<QString, QStringList> m_roomsByTeam;
};
