/*
 * Finds a deployed team by id and sorts ids by recent use, working only on its arguments.
 */
#include "teams/home/teams_home.h"

#include <QSet>

namespace TeamsHome {

std::optional<DeployedTeam> deployedTeam(const std::optional<QString> &id,
                                         const QList<DeployedTeam> &teams)
{
    if (!id)
        return std::nullopt;
    for (const DeployedTeam &team : teams) {
        if (team.id == *id)
            return team;
    }
    return std::nullopt;
}

QStringList ordered(const QStringList &ids, const QStringList &recent)
{
    // Sets make the membership tests cheap, while the lists supply the order. With ids a, b, c and
    // recent c, x, a, c, the first loop gives c, a (x is not given, the second c is taken) and the
    // other loop adds b.
    const QSet<QString> given(ids.cbegin(), ids.cend());
    const QSet<QString> recentSet(recent.cbegin(), recent.cend());
    QStringList result;
    QSet<QString> taken;
    for (const QString &id : recent) {
        if (given.contains(id) && !taken.contains(id)) {
            taken.insert(id);
            result.append(id);
        }
    }
    for (const QString &id : ids) {
        if (!recentSet.contains(id))
            result.append(id);
    }
    return result;
}

} // namespace TeamsHome
