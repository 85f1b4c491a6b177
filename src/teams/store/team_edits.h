#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The agents seated for a team's personas wherever it is cast: for each member in order, its
// seats in the team's own scope, every room bound to the team and `extraScope` (when not empty),
// scopes in ascending order; each canonical agent once, values as stored.
QStringList seatedTeamAgentIds(const QString &teamId, const QStringList &memberRecipeIds,
                               const std::optional<QString> &extraScope,
                               const QMap<QString, QString> &teamByRoom,
                               const QMap<QString, QString> &seats);
