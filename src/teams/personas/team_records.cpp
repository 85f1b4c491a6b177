/*
 * Works on value copies of personas and teams: each function takes its lists by const reference,
 * builds a new result and leaves the input as it was, so storing the result is up to the caller. A
 * team's snapshot map, keyed by persona id, is what most of them deal with: it is fitted to the
 * members, overwritten with an edited persona, or has its lead copy brought up to date. Renaming
 * of seated agents rests on seatBaseId, which ties an agent id back to the name it came from.
 */
#include "team_records.h"

#include "teams/personas/builtin_personas.h"

#include <algorithm>

SavedTeam SavedTeam::refreshingSnapshots(const QList<AgentRecipe> &personas) const
{
    QSet<QString> wanted {leadRecipeId};
    for (const QString &member : memberRecipeIds)
        wanted.insert(member);
    // An unset lead or a blank member must not count as a persona, or a snapshot under the empty
    // id would be looked up and kept.
    wanted.remove(QString());
    QMap<QString, AgentRecipe> snapshots = personaSnapshots.value_or(QMap<QString, AgentRecipe>());
    for (const QString &id : std::as_const(wanted)) {
        // An existing snapshot wins over the library's persona, so later library edits reach a
        // team through replacingSnapshots, not here.
        if (snapshots.contains(id))
            continue;
        const auto found = std::find_if(personas.cbegin(), personas.cend(),
                                        [&](const AgentRecipe &p) { return p.id == id; });
        if (found != personas.cend())
            snapshots.insert(id, *found);
    }
    snapshots.removeIf([&](const auto &entry) { return !wanted.contains(entry.key()); });
    SavedTeam team = *this;
    // An empty map and none compare unequal, so storing none keeps two teams without snapshots
    // equal.
    team.personaSnapshots = snapshots.isEmpty() ? std::nullopt : std::optional(snapshots);
    return team;
}

QList<SeatNameFollow::Rename> SeatNameFollow::renames(const QHash<QString, QString> &seats,
                                                      const QHash<QString, QString> &agentNames,
                                                      const QHash<QString, QString> &personaNames)
{
    QList<Rename> list;
    for (auto it = seats.cbegin(); it != seats.cend(); ++it) {
        const auto current = agentNames.constFind(it.key());
        if (current == agentNames.cend())
            continue;
        const QString name = personaNames.value(it.value()).trimmed();
        if (name.isEmpty() || name == *current)
            continue;
        // The current name is tested, not the new one: agent "anna-2" has the base "anna" and is
        // renamed only while its present name still slugs to "anna". An agent whose name has moved
        // away from its id keeps that name.
        if (agentSlug(*current, {}) == seatBaseId(it.key()))
            list.append({it.key(), name});
    }
    // A QHash has no fixed iteration order; sorting makes the result repeatable, and ids are
    // unique as hash keys, so there are no ties.
    std::sort(list.begin(), list.end(),
              [](const Rename &a, const Rename &b) { return a.agentId < b.agentId; });
    return list;
}

QString seatBaseId(const QString &agentId)
{
    const QString lower = agentId.toLower();
    const qsizetype dash = lower.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return lower;
    const QString tail = lower.mid(dash + 1);
    // all_of is true for an empty range, hence the separate test: "coder-" stays whole. "Coder-12"
    // gives "coder", "coder-v2" stays, and "a-1-2" loses one suffix only, giving "a-1".
    if (!tail.isEmpty()
        && std::all_of(tail.cbegin(), tail.cend(), [](QChar c) { return c.isNumber(); }))
        return lower.left(dash);
    return lower;
}

QList<AgentRecipe> mergedPersonas(const QList<AgentRecipe> &bundled,
                                  const QList<AgentRecipe> &custom)
{
    QHash<QString, AgentRecipe> userById;
    for (const AgentRecipe &persona : custom)
        userById.insert(persona.id, persona);
    QSet<QString> builtInIds;
    QList<AgentRecipe> merged;
    merged.reserve(bundled.size() + custom.size());
    for (const AgentRecipe &builtIn : bundled) {
        builtInIds.insert(builtIn.id);
        const auto user = userById.constFind(builtIn.id);
        // The user's record takes the built-in's place in the list, so overriding a persona does
        // not move it.
        merged.append(user == userById.cend() ? builtIn : *user);
    }
    for (const AgentRecipe &persona : custom) {
        if (!builtInIds.contains(persona.id))
            merged.append(persona);
    }
    return merged;
}

QList<SavedTeam> replacingSnapshots(const QList<SavedTeam> &teams, const AgentRecipe &persona)
{
    QList<SavedTeam> replaced = teams;
    for (SavedTeam &team : replaced) {
        // The contains test comes first because insert would otherwise add a snapshot to a team
        // that has none of this persona.
        if (team.personaSnapshots && team.personaSnapshots->contains(persona.id))
            team.personaSnapshots->insert(persona.id, persona);
    }
    return replaced;
}

QList<AgentRecipe> refreshLeadDefaults(const QList<AgentRecipe> &personas, bool *changed)
{
    QList<AgentRecipe> refreshed = personas;
    bool any = false;
    for (AgentRecipe &persona : refreshed) {
        // An empty answer leaves the persona as it is and does not raise the flag.
        if (std::optional<AgentRecipe> lead = refreshingLeadDefaults(persona)) {
            persona = std::move(*lead);
            any = true;
        }
    }
    if (changed)
        *changed = any;
    return refreshed;
}

QList<SavedTeam> refreshLeadDefaults(const QList<SavedTeam> &teams, bool *changed)
{
    QList<SavedTeam> refreshed = teams;
    bool any = false;
    for (SavedTeam &team : refreshed) {
        if (!team.personaSnapshots)
            continue;
        const auto lead = team.personaSnapshots->find(leadCoordinatorPersonaId);
        if (lead == team.personaSnapshots->end())
            continue;
        // The iterator points into this team's own map, so the assignment below updates the
        // snapshot in place under the same key.
        if (std::optional<AgentRecipe> current = refreshingLeadDefaults(*lead)) {
            *lead = std::move(*current);
            any = true;
        }
    }
    // The flag is written in both cases, so a caller need not initialise it; null means the caller
    // does not ask.
    if (changed)
        *changed = any;
    return refreshed;
}
