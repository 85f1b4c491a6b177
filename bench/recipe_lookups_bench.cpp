// How fast the recipe store answers the lookups on the delivery path over a large library: 40
// personas, 20 deployed teams, 30 bound rooms and 500 seats.
#include "coordination/ports/room_board_index.h"
#include "rooms/room_coordinator_override_registry.h"
#include "tallowin_kit/clock.h"
#include "teams/catalog/cli_catalog.h"
#include "teams/personas/builtin_personas.h"
#include "teams/personas/recipe_json.h"
#include "teams/recipe_store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

class BuiltInCatalog final : public CLICatalogSource
{
public:
    QHash<QString, CLICatalogKind> kinds() const override { return CLICatalog::builtIn().kinds; }
};

// Writes one record file: a JSON object with the schema version and the payload under `key`. The
// folder must exist already, as opening a file does not create it; a file of the same name is
// overwritten.
void writeRecord(const QString &folder, const QString &name, const QString &key,
                 const QJsonValue &payload)
{
    QFile file(folder + QLatin1Char('/') + name);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(QJsonObject {{QStringLiteral("schemaVersion"), 1}, {key, payload}})
                   .toJson(QJsonDocument::Compact));
}

// A library whose personas, teams, rooms and seats are all distinct, so the reconcile at load
// has nothing to split.
struct Library
{
    // Members are built in this order and destroyed in reverse: the folder's path needs the
    // directory, and the store, declared last, goes before the clock, catalog and registries it
    // was given.
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/recipes");
    TallowinKit::SystemClock clock;
    BuiltInCatalog catalog;
    RoomBoardIndex boards;
    RoomCoordinatorOverrideRegistry overrides;
    std::unique_ptr<RecipeStore> store;

    Library()
    {
        QDir().mkpath(folder);
        QJsonArray personas;
        for (int p = 0; p < 40; ++p) {
            // The bundled personas are taken in a cycle, so there must be at least nine. The new
            // id and owner set the copies apart: persona-27 copies the first one and belongs to
            // team-7.
            AgentRecipe recipe = bundledPersonas().at(p % 9);
            recipe.id = QStringLiteral("persona-%1").arg(p);
            recipe.origin = AgentRecipe::Origin::User;
            recipe.ownerTeamId = QStringLiteral("team-%1").arg(p % 20);
            personas.append(encodeAgentRecipe(recipe));
        }
        QJsonArray deployed;
        QJsonObject seats;
        for (int t = 0; t < 20; ++t) {
            const QString team = QStringLiteral("team-%1").arg(t);
            // The same two personas that name this team as owner above: team-7 has persona-7 and
            // persona-27. The two loops must keep agreeing on this.
            const QStringList members {QStringLiteral("persona-%1").arg(t),
                                       QStringLiteral("persona-%1").arg(t + 20)};
            QStringList agents;
            for (const QString &member : members)
                agents.append(member + QStringLiteral("-agent"));
            deployed.append(
                encodeDeployedTeam({team, team, agents.first(), agents, members.first(), members}));
        }
        QJsonObject rooms;
        // Thirty rooms over twenty teams: teams 0 to 9 have two rooms each (team-7 has room-7 and
        // room-27), the others one.
        for (int r = 0; r < 30; ++r)
            rooms.insert(QStringLiteral("room-%1").arg(r), QStringLiteral("team-%1").arg(r % 20));
        // The room's number works out to s itself, so no two keys are equal and no insert replaces
        // an earlier seat. Seat 499 is persona-19 in room-499 (19 + 16 * 30), its two parts joined
        // by U+001F.
        for (int s = 0; s < 500; ++s)
            seats.insert(QStringLiteral("persona-%1").arg(s % 40) + QChar(0x1F)
                             + QStringLiteral("room-%1").arg(s % 30 + (s / 30) * 30),
                         QStringLiteral("seat-agent-%1").arg(s));
        writeRecord(folder, QStringLiteral("custom.json"), QStringLiteral("recipes"), personas);
        writeRecord(folder, QStringLiteral("deployments.json"), QStringLiteral("teams"), deployed);
        writeRecord(folder, QStringLiteral("room-teams.json"), QStringLiteral("rooms"), rooms);
        writeRecord(folder, QStringLiteral("seats.json"), QStringLiteral("bindings"), seats);
        // Made only once all four records are on disk, since it loads them from the folder.
        store = std::make_unique<RecipeStore>(
            RecipeStore::Around {folder, clock, catalog, boards, nullptr, overrides});
    }
};

// One library for the whole run, built by whichever benchmark asks first. They all ask before
// their timed loop, so writing and loading the records is not measured.
Library &library()
{
    static Library shared;
    return shared;
}

void BM_RoomIdForAgent(benchmark::State &state)
{
    RecipeStore &store = *library().store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.roomId(QStringLiteral("persona-7-agent")));
}
BENCHMARK(BM_RoomIdForAgent);

// room-12 is bound to team-12 alone, whose agents are persona-12-agent and persona-32-agent.
void BM_ActiveTeamAgentIds(benchmark::State &state)
{
    RecipeStore &store = *library().store;
    const std::optional<QString> room = QStringLiteral("room-12");
    for (auto _ : state)
        benchmark::DoNotOptimize(store.activeTeamAgentIds(room));
}
BENCHMARK(BM_ActiveTeamAgentIds);

void BM_RecipeForAgent(benchmark::State &state)
{
    RecipeStore &store = *library().store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.recipe(QStringLiteral("seat-agent-499")));
}
BENCHMARK(BM_RecipeForAgent);

void BM_AllRecipes(benchmark::State &state)
{
    RecipeStore &store = *library().store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.allRecipes());
}
BENCHMARK(BM_AllRecipes);

} // namespace

BENCHMARK_MAIN();
