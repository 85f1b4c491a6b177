#pragma once

#include "teams/personas/team_records.h"
#include "teams/publishing/team_publisher.h"
#include "workspace_object_member.h"

#include <QHash>
#include <QList>

class PersonaReading;

// The deployed teams as "team" objects keyed by "team_id": the teams and their rooms are read
// when the run starts, seats, avatars and personas at each team's turn.
class TeamObjectsMember final : public WorkspaceObjectMember
{
public:
    explicit TeamObjectsMember(const PersonaReading &store);

    QString objectType() const override { return TeamPublisher::objectType; }
    QString oneWord() const override { return QStringLiteral("team"); }
    QString manyWord() const override { return QStringLiteral("teams"); }
    const QLoggingCategory &logCategory() const override { return TeamPublisher::log(); }
    std::optional<QString> key(const QJsonObject &content) const override;
    QStringList localKeys() override;
    Written build(const QString &key) override;
    bool unchanged(const PublishedObject &keeper, const Written &built) const override;

private:
    const PersonaReading &m_store;
    QList<DeployedTeam> m_teams;
    QHash<QString, QStringList> m_roomsByTeam;
};
