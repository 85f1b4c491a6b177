/*
 * Works out who can own the rows of a staffing plan, how their names read and the message that
 * confirms the choice. staffingCandidates joins the room's team with the agents' personas and the
 * roster; staffingNameResolver takes those candidates and returns a function from recipe id to
 * name; staffingConfirmationText calls such a function for each row that has an owner.
 */
#include "ui/discussion/models/staffing_models.h"

#include "coordination/ports/room_board_index.h"
#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"
#include "teams/persona_reading.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

namespace {

QString rosterNameOr(const QString &agentId, const QList<DiscussionAgent> &roster)
{
    return WorkspaceRosterStore::displayName(agentId, roster)
        .value_or(QStringLiteral("Unknown agent"));
}

} // namespace

QList<StaffingCandidate> staffingCandidates(const QString &boardScope,
                                            const QList<DiscussionAgent> &roster,
                                            const std::optional<QString> &roomCoordinatorAgentId,
                                            const PersonaReading &recipes,
                                            const RoomBoardIndex *boards)
{
    // Both sides are compared in canonical form, so the coordinator is matched even when the two
    // ids are written differently.
    const std::optional<QString> coordinatorKey = roomCoordinatorAgentId
        ? std::optional<QString>(canonicalAgentID(*roomCoordinatorAgentId))
        : std::nullopt;
    QSet<QString> agents = recipes.roomTeamAgentIds(boardScope);
    const QString trimmed = boardScope.trimmed();
    std::optional<QString> room;
    // When the index knows a parent of the plan's board, that parent is the room; without an index
    // or a parent the board itself is, and a blank scope leaves none.
    if (!trimmed.isEmpty())
        room = (boards ? boards->parentBoard(trimmed) : std::nullopt).value_or(trimmed);
    // A known current team replaces the set from above rather than adding to it, so an empty one
    // yields no candidates.
    if (const std::optional<QSet<QString>> current = recipes.currentTeamAgentIds(room))
        agents = *current;
    const QHash<QString, QString> personas = recipes.personaByAgent();
    QList<StaffingCandidate> candidates;
    QSet<QString> seen;
    for (const QString &agentId : std::as_const(agents)) {
        const auto bound = personas.constFind(agentId);
        if (bound == personas.cend())
            continue;
        const QString recipeId = bound->trimmed();
        // A recipe is listed once however many agents carry it, and a blank binding offers nothing
        // to pick.
        if (recipeId.isEmpty() || seen.contains(recipeId))
            continue;
        seen.insert(recipeId);
        candidates.append({recipeId, agentId, rosterNameOr(agentId, roster),
                           coordinatorKey && canonicalAgentID(agentId) == *coordinatorKey});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const StaffingCandidate &a, const StaffingCandidate &b) {
                         // Coordinator status outranks the name. Between two candidates of equal
                         // status the name decides, and equal names keep their order because the
                         // sort is stable.
                         if (a.isCoordinator != b.isCoordinator)
                             return a.isCoordinator;
                         return collator.compare(a.displayName, b.displayName) < 0;
                     });
    return candidates;
}

std::function<QString(const QString &)>
staffingNameResolver(const QList<StaffingCandidate> &candidates,
                     const QList<DiscussionAgent> &roster, const PersonaReading &recipes)
{
    QHash<QString, QString> names;
    for (const StaffingCandidate &candidate : candidates)
        if (!names.contains(candidate.recipeId))
            names.insert(candidate.recipeId, candidate.displayName);
    QHash<QString, QString> agentOf;
    const QHash<QString, QString> personas = recipes.personaByAgent();
    for (auto it = personas.cbegin(); it != personas.cend(); ++it)
        agentOf.insert(it.value(), it.key());
    // Captures copies, so the function stays usable after the arguments are gone.
    return [names, agentOf, roster](const QString &recipeId) -> QString {
        if (recipeId.isEmpty())
            return QStringLiteral("unassigned");
        if (const auto name = names.constFind(recipeId); name != names.cend())
            return *name;
        if (const auto agent = agentOf.constFind(recipeId); agent != agentOf.cend())
            return rosterNameOr(*agent, roster);
        // Reached for ids found in neither table: "senior-API-dev" becomes "Senior Api Dev", as
        // the letters after the first are lowered.
        QStringList words
            = QString(recipeId).replace(QLatin1Char('-'), QLatin1Char(' ')).split(QLatin1Char(' '));
        for (QString &word : words)
            word = word.left(1).toUpper() + word.mid(1).toLower();
        return words.join(QLatin1Char(' '));
    };
}

QString staffingConfirmationText(const ParsedStaffingPlan &plan,
                                 const QList<StaffingAssignment> &assignments,
                                 const std::function<QString(const QString &)> &nameOf)
{
    QStringList entries;
    for (const StaffingRow &row : plan.rows) {
        const QString recipeId = chosenRecipeId(row.key, assignments).value_or(QString());
        // Tells a row answered with no owner from one not answered. If "qa" was proposed, an
        // assignment that yields no recipe reads "unassigned", while a row with no assignment
        // falls back to "qa".
        const bool answered = std::any_of(assignments.cbegin(), assignments.cend(),
                                          [&](const auto &a) { return a.rowKey == row.key; });
        const QString id = answered ? recipeId : row.proposedRecipeId;
        entries.append(row.workType + QStringLiteral(": ")
                       + (id.isEmpty() ? QStringLiteral("unassigned") : nameOf(id)));
    }
    return QStringLiteral("Staffing for this board — ") + entries.join(QStringLiteral(", "))
        + QStringLiteral(". Record this and create the cards with these owners.");
}
