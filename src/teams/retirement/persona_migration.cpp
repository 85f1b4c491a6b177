#include "persona_migration.h"

#include "foundation/user_defaults.h"
#include "teams/recipe_store.h"
#include "teams/retirement/persona_bindings.h"

#include <QMap>
#include <QPointer>

namespace PersonaMigration {

namespace {

const QSet<QString> reservedRosterIds {QStringLiteral("all"), QStringLiteral("human")};

QMap<QString, QString> roomBindings(const PersonaReading &store)
{
    QMap<QString, QString> bindings;
    const QHash<QString, QString> byRoom = store.teamByRoom();
    for (auto it = byRoom.cbegin(); it != byRoom.cend(); ++it)
        bindings.insert(it.key(), it.value());
    return bindings;
}

} // namespace

QCoro::Task<> migratePersonasV2(QList<DiscussionAgent> roster, AgentAdminService admin,
                                RecipeStore &store, UserDefaults &defaults,
                                std::function<void(const QString &line)> logToStandardError)
{
    if (defaults.boolValue(completedKey) || roster.isEmpty())
        co_return;
    QPointer<RecipeStore> alive = &store;
    QPointer<UserDefaults> settings = &defaults;

    const QList<PersonaBindings::SeatRecord> seats = PersonaBindings::seatsFromPersonaBindings(
        store.deployedTeams(), roomBindings(store), store.personaTextByAgent(), store.allRecipes());
    for (const PersonaBindings::SeatRecord &seat : seats)
        store.setSeat(seat.recipeId, seat.scopeId, seat.agentId);

    QSet<QString> inUse;
    for (const DeployedTeam &team : store.deployedTeams()) {
        for (const QString &agent : team.agentIds)
            inUse.insert(agent);
    }
    int retired = 0;
    for (const DiscussionAgent &orphan : PersonaBindings::orphanedAgents(roster, inUse)) {
        const QString id = orphan.agentId;
        if (const std::optional<QString> recipeId = PersonaBindings::recipeIdMatchingPersonaText(
                id, store.personaTextByAgent(), store.allRecipes()))
            store.bindRetiredAgent(id, *recipeId);
        if (!store.personaByRetiredAgent().contains(id))
            continue;
        const APIResult<void> deleted = co_await admin.remove(id);
        if (!alive || !settings)
            co_return;
        if (deleted)
            ++retired;
    }

    int ghosts = 0;
    for (const DiscussionAgent &row : std::as_const(roster)) {
        if (row.kind || reservedRosterIds.contains(row.agentId.toLower()))
            continue;
        const APIResult<void> deleted = co_await admin.remove(row.agentId);
        if (!alive || !settings)
            co_return;
        if (deleted)
            ++ghosts;
    }

    defaults.setValue(completedKey, true);
    logToStandardError(QStringLiteral("persona migration: %1 seats, %2 instances retired, %3 "
                                      "ghosts removed")
                           .arg(seats.size())
                           .arg(retired)
                           .arg(ghosts));
}

} // namespace PersonaMigration
