#pragma once

#include "foundation/app_paths.h"
#include "teams/recipe_store.h"
#include "teams/store/recipe_files.h"

#include "manual_clock.h"

#include <QMap>

namespace TestSupport {

// The records of a recipes folder as the test sets them, written as the program writes them
// (an empty record deletes its file).
struct RecipeRecords
{
    QList<AgentRecipe> custom; // the person's own personas
    QList<SavedTeam> saved;
    QList<DeployedTeam> deployed;
    std::optional<QString> current; // the current deployed team
    QMap<QString, QString> seats; // seat key (persona, U+001F, scope) -> agent id
    QMap<QString, QString> roomTeams; // room id -> deployed team id
    QMap<QString, QString> personaTexts; // agent id -> persona text
    QMap<QString, int> avatars; // agent id -> picture index
    QMap<QString, QString> retiredAgents; // agent id -> persona id

    void writeTo(const QString &folder) const
    {
        const ManualClock clock;
        RecipeFiles files(folder, clock);
        files.writeRecipes(RecipeFiles::customFile, custom);
        files.writeSavedTeams(RecipeFiles::teamsFile, saved);
        files.writeDeployments(RecipeFiles::deploymentsFile, deployed, current);
        files.writeBindings(RecipeFiles::seatsFile, seats);
        files.writeBindings(RecipeFiles::roomTeamsFile, roomTeams);
        files.writeBindings(RecipeFiles::personaBindingsFile, personaTexts);
        files.writeAvatars(RecipeFiles::avatarBindingsFile, avatars);
        files.writeBindings(RecipeFiles::retiredAgentsFile, retiredAgents);
    }

    // The program's own recipes folder.
    static QString programFolder()
    {
        return AppPaths::applicationSupportPath() + QStringLiteral("/recipes");
    }
    // Written to the program's recipes folder and read again by the program's store.
    void keep(RecipeStore &programStore) const
    {
        writeTo(programFolder());
        programStore.reload();
    }

    static QString seatKey(const QString &recipeId, const QString &scope)
    {
        return recipeId + QChar(0x1F) + scope;
    }
};

} // namespace TestSupport
