// Every road that makes a team's personas makes them on the tools this computer has: on a
// computer with only Codex, the personas a crew, a recommendation or the bench brings (all of
// them Claude Code's in the library) come out on Codex; where no tool here can take them, they
// stay as they are and the crew's chip says, before the person picks it, what they need.
#include "teams/bench/bench_row_facts.h"
#include "teams/persona_readiness.h"
#include "teams/team_tools_here.h"
#include "ui/kit/dashboard_router.h"
#include "ui/teams/team_deployment.h"

#include "recipe_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace team_tools_roads_test {

namespace {

// A road: the team it makes in the library, the tools here given.
struct PersonaRoad
{
    const char *name;
    std::function<QString(RecipeStore &store, const ToolsHere &tools)> make;
};

void PrintTo(const PersonaRoad &road, std::ostream *out)
{
    *out << road.name;
}

QString lastTeam(const RecipeStore &store)
{
    return store.savedTeams().isEmpty() ? QString() : store.savedTeams().last().id;
}

const QList<PersonaRoad> &personaRoads()
{
    static const QList<PersonaRoad> roads {
        {"ACrewOfTheTeamsHome",
         [](RecipeStore &store, const ToolsHere &tools) {
             DashboardRouter router(AppDestination::Team);
             composeTeamFromCrew(store, router, tools, CrewPreset::all(), "dev-pod");
             return lastTeam(store);
         }},
        {"ARecommendedTeam",
         [](RecipeStore &store, const ToolsHere &tools) {
             DashboardRouter router(AppDestination::Team);
             composeTeam(store, router, tools, "Launch crew", {"quick-coder", "reviewer"}, "coder");
             return lastTeam(store);
         }},
        {"TheBenchOfATeamsPage",
         [](RecipeStore &store, const ToolsHere &tools) {
             const QString team = store.createTeam("Bench picks", managedCoordinatorPersonaId, {})
                                      .value_or(QString());
             for (const QString &id : {QStringLiteral("quick-coder"), QStringLiteral("reviewer")}) {
                 for (const AgentRecipe &persona : store.allRecipes()) {
                     if (persona.id != id)
                         continue;
                     // What the row's plus does, as the team page carries it out.
                     const BenchAddChoice add = BenchAddChoice::of(
                         BenchRowFacts::of(persona, tools.readiness, tools.models, {}));
                     const std::optional<QString> joined = store.addTeamMember(team, id);
                     if (joined && add.form == BenchAddChoice::Form::RecastAndAdd)
                         store.setMemberKind(team, *joined, add.recastKind);
                 }
             }
             return team;
         }},
    };
    return roads;
}

// The team's personas but the managed coordinator, who runs in the workspace.
QList<AgentRecipe> teamPersonas(const RecipeStore &store, const QString &teamId)
{
    QList<AgentRecipe> personas;
    for (const SavedTeam &team : store.savedTeams()) {
        if (team.id != teamId)
            continue;
        for (const QString &id : QStringList {team.leadRecipeId} + team.memberRecipeIds) {
            for (const AgentRecipe &persona : store.allRecipes())
                if (persona.id == id && id != managedCoordinatorPersonaId)
                    personas << persona;
        }
    }
    return personas;
}

class PersonaRoads : public testing::TestWithParam<PersonaRoad>
{
protected:
    TestSupport::RecipeFolder library;
};

TEST_P(PersonaRoads, MakeThePersonasOnTheToolsHere)
{
    const ToolsHere onlyCodex {{{"codex", CLIReadiness::Ready}, {"claude", CLIReadiness::Missing}},
                               {}};
    const QString team = GetParam().make(library.store, onlyCodex);
    const QList<AgentRecipe> made = teamPersonas(library.store, team);
    ASSERT_FALSE(made.isEmpty());
    for (const AgentRecipe &persona : made) {
        SCOPED_TRACE(persona.name.toStdString());
        EXPECT_EQ(PersonaReadiness::toolKind(persona), "codex");
        EXPECT_FALSE(PersonaReadiness::availability(persona, onlyCodex.readiness, {}).isBlocked());
    }
}

TEST_P(PersonaRoads, LeaveThePersonasAsTheyAreWhereNoToolHereTakesThem)
{
    const ToolsHere none {{{"codex", CLIReadiness::Missing}, {"claude", CLIReadiness::Missing}},
                          {}};
    const QString team = GetParam().make(library.store, none);
    const QList<AgentRecipe> made = teamPersonas(library.store, team);
    ASSERT_FALSE(made.isEmpty());
    for (const AgentRecipe &persona : made)
        EXPECT_EQ(PersonaReadiness::toolKind(persona), "claude") << persona.name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Roads, PersonaRoads, testing::ValuesIn(personaRoads()),
                         [](const testing::TestParamInfo<PersonaRoad> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

} // namespace team_tools_roads_test
