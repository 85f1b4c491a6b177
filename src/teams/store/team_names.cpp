/*
 * Makes up names for new teams, finds a name whose slug is free and puts lists of names into
 * prose. A random name is two independent draws passed to a function that gives the same name for
 * the same indexes. Uniqueness is tested on slugs and not on the names, because createTeam uses
 * the slug as the team's id.
 */
#include "team_names.h"

#include "teams/team_casting.h"

#include <QStringList>

namespace {

// Must equal the length of both word lists: a larger value would let at() run past the end, a
// smaller one would leave words that are never picked.
constexpr int wordCount = 16;

// The remainder in 0..15, also for a negative index.
int wordIndex(int index)
{
    // The remainder takes the sign of the index in C++, hence the second step: -1 gives -1, then
    // 15, and stays 15; 17 gives 1, then 17, then 1.
    return ((index % wordCount) + wordCount) % wordCount;
}

} // namespace

QString composeTeamName(int adjectiveIndex, int nounIndex)
{
    // Sixteen by sixteen words make 256 names, so random names can repeat, and createTeam passes
    // them through uniqueName.
    static const QStringList adjectives {
        "Night", "Late",   "Crimson", "Neon",   "Iron",  "Quiet",  "Golden", "Midnight",
        "Paper", "Signal", "Ghost",   "Velvet", "Amber", "Cobalt", "Wired",  "Feral"};
    static const QStringList nouns {"Desk",      "Shift", "Room",    "Crew",  "Bureau", "Foundry",
                                    "Syndicate", "Press", "Circuit", "Draft", "Table",  "Works",
                                    "Guild",     "Wing",  "Order",   "Lab"};
    return QStringLiteral("The ") + adjectives.at(wordIndex(adjectiveIndex)) + QLatin1Char(' ')
        + nouns.at(wordIndex(nounIndex));
}

QString randomTeamName(QRandomGenerator &random)
{
    const int adjective = int(random.bounded(quint32(wordCount)));
    const int noun = int(random.bounded(quint32(wordCount)));
    return composeTeamName(adjective, noun);
}

QString joinedNames(const QStringList &names)
{
    const qsizetype n = names.size();
    if (n == 0)
        return {};
    if (n == 1)
        return names.first();
    // Up to four names are written out. Five become three names and "2 others", so the count is at
    // least 2 and the plural always fits.
    if (n <= 4)
        return names.first(n - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
            + names.last();
    return names.first(3).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + QString::number(n - 3) + QStringLiteral(" others");
}

QString rosterSummary(const std::optional<QString> &leadName, const QStringList &memberNames)
{
    QStringList members;
    for (const QString &name : memberNames) {
        if (!name.isEmpty())
            members << name;
    }
    // An empty lead name counts as no lead.
    const bool hasLead = leadName && !leadName->isEmpty();
    if (hasLead && members.isEmpty())
        return *leadName
            + QStringLiteral(" leads this team alone. Add a specialist to give them someone to "
                             "hand work to.");
    if (hasLead)
        return *leadName + QStringLiteral(" leads ") + joinedNames(members) + QLatin1Char('.');
    if (!members.isEmpty())
        return joinedNames(members)
            + QStringLiteral(" on this team. Deploy it to give them a room to work in.");
    return QStringLiteral("No one on this team yet. Add a member to get started.");
}

QString TeamsHome::uniqueName(const QString &base, const QSet<QString> &takenIds)
{
    if (!takenIds.contains(teamSlug(base)))
        return base;
    // Numbering starts at 2 because the base counts as the first: with the slugs of Desk and Desk
    // 2 taken, the result is Desk 3.
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(n);
        if (!takenIds.contains(teamSlug(candidate)))
            return candidate;
    }
}
