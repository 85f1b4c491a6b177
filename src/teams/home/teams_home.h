#pragma once

#include "coordination/ports/seat_reading.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Pure lookups of the teams home that first-run guides share with it.
namespace TeamsHome {

// The first deployed team whose id equals `id`; none when `id` is absent or matches none.
std::optional<DeployedTeam> deployedTeam(const std::optional<QString> &id,
                                         const QList<DeployedTeam> &teams);

// `ids` recent first: those in `recent`, in its order (each once), then the others in their
// given order.
QStringList ordered(const QStringList &ids, const QStringList &recent);

} // namespace TeamsHome
