#include "team_names.h"

#include "teams/team_casting.h"

#include <QStringList>

QString randomTeamName(QRandomGenerator &random)
{
    static const QStringList adjectives {
        "Night", "Late",   "Crimson", "Neon",   "Iron",  "Quiet",  "Golden", "Midnight",
        "Paper", "Signal", "Ghost",   "Velvet", "Amber", "Cobalt", "Wired",  "Feral"};
    static const QStringList nouns {"Desk",      "Shift", "Room",    "Crew",  "Bureau", "Foundry",
                                    "Syndicate", "Press", "Circuit", "Draft", "Table",  "Works",
                                    "Guild",     "Wing",  "Order",   "Lab"};
    const QString adjective = adjectives.at(int(random.bounded(quint32(adjectives.size()))));
    const QString noun = nouns.at(int(random.bounded(quint32(nouns.size()))));
    return QStringLiteral("The ") + adjective + QLatin1Char(' ') + noun;
}

QString TeamsHome::uniqueName(const QString &base, const QSet<QString> &takenIds)
{
    if (!takenIds.contains(teamSlug(base)))
        return base;
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(n);
        if (!takenIds.contains(teamSlug(candidate)))
            return candidate;
    }
}
