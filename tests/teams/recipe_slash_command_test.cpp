/*
 * Checks the slash commands that put a workflow recipe into a message: finding the command being
 * typed, filtering and sorting the choices, inserting the chosen one and finding the command in
 * the finished text. The recipe's id is the command word and its name is what the list is sorted
 * by.
 */
#include "teams/steps/recipe_slash_command.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace recipe_slash_command_test {

namespace {

WorkflowRecipe recipe(const QString &id, const QString &name)
{
    return {id, name, {}, {}};
}

// An empty query and no query differ: the first means that a slash was just typed, and an empty
// query lists every recipe, while nullopt means that no command is being typed.
struct QueryCase
{
    const char *name;
    QString text;
    std::optional<QString> query;
};

class RecipeSlashQueryTest : public testing::TestWithParam<QueryCase>
{
};

TEST_P(RecipeSlashQueryTest, EndsInACommand)
{
    EXPECT_EQ(recipeSlashQuery(GetParam().text), GetParam().query);
}

// A command starts at the beginning of the text or after white space, so "and/or" has none. It
// must run to the end of the text in lower case; a blank after it means that it is finished.
INSTANTIATE_TEST_SUITE_P(Table, RecipeSlashQueryTest,
                         testing::Values(QueryCase {"JustASlash", "run this /", QString("")},
                                         QueryCase {"Partial", "run this /pl", QString("pl")},
                                         QueryCase {"AtTheStart", "/plan-a", QString("plan-a")},
                                         QueryCase {"AfterALineBreak", "first\n/pl", QString("pl")},
                                         QueryCase {"SpaceAfterToken", "run /pl ", std::nullopt},
                                         QueryCase {"UpperCaseInToken", "run /Pl", std::nullopt},
                                         QueryCase {"AfterALetter", "and/or", std::nullopt},
                                         QueryCase {"NoSlash", "plain", std::nullopt}),
                         [](const testing::TestParamInfo<QueryCase> &info) {
                             return info.param.name;
                         });

TEST(RecipeSlashCommands, InsertReplacesThePartialCommandOrAppends)
{
    const WorkflowRecipe plan = recipe("plan-a", "Plan A");
    // The partial "/pl" is replaced from its slash on. Without one the command is appended as it
    // stands, with no blank before it. The blank at its end finishes the command, so it no longer
    // reads as one being typed.
    EXPECT_EQ(insertRecipeCommand("let's go /pl", plan), QString("let's go /plan-a "));
    EXPECT_EQ(insertRecipeCommand("let's go", plan), QString("let's go/plan-a "));
    EXPECT_EQ(insertRecipeCommand("", plan), QString("/plan-a "));
}

TEST(RecipeSlashCommands, FilterTrimsLowerCasesAndSortsByName)
{
    // The last two names are equal but for letter case, so their order in the results must be the
    // order given here.
    const QList<WorkflowRecipe> lists {recipe("zeta", "bug bash"), recipe("plan-a", "Plan A"),
                                       recipe("review", "Code review"),
                                       recipe("other", "code Review")};
    const auto ids = [](const QList<WorkflowRecipe> &found) {
        QStringList list;
        for (const WorkflowRecipe &r : found)
            list << r.id;
        return list;
    };
    EXPECT_EQ(ids(filterRecipes("  PLAN \n", lists)), QStringList {"plan-a"});
    EXPECT_EQ(ids(filterRecipes("review", lists)), (QStringList {"review", "other"}));
    // An empty query keeps all four: "bug bash", the two code reviews, then "Plan A".
    EXPECT_EQ(ids(filterRecipes("", lists)), (QStringList {"zeta", "review", "other", "plan-a"}));
}

TEST(RecipeSlashCommands, SortByNameIgnoresCaseAndKeepsEqualNamesInOrder)
{
    QList<WorkflowRecipe> lists {recipe("b", "beta"), recipe("A", "Alpha"), recipe("a", "alpha")};
    // "Alpha" and "alpha" compare as equal, so "A" stays before "a"; a sort that is not stable
    // could swap them.
    sortRecipesByName(lists);
    ASSERT_EQ(lists.size(), 3);
    EXPECT_EQ(lists.at(0).id, "A");
    EXPECT_EQ(lists.at(1).id, "a");
    EXPECT_EQ(lists.at(2).id, "b");
}

TEST(RecipeSlashCommands, ParseFindsTheFirstInvokingCommand)
{
    // Two recipes share one id, and the first in the list is the one found.
    const QList<WorkflowRecipe> lists {recipe("plan-a", "First"), recipe("plan-a", "Second"),
                                       recipe("ship", "Ship")};
    EXPECT_EQ(parseRecipeSlashCommand("do /nothing then /plan-a now", lists)->name,
              QString("First"));
    // The position in the text decides, not the order of the list, where "ship" comes last.
    EXPECT_EQ(parseRecipeSlashCommand("/ship and /plan-a", lists)->id, QString("ship"));
    EXPECT_EQ(parseRecipeSlashCommand("run /plan-a.", lists)->id, QString("plan-a"));
    // A command needs a boundary before it and its exact letter case, so neither of these two
    // invokes anything.
    EXPECT_FALSE(parseRecipeSlashCommand("x/plan-a", lists));
    EXPECT_FALSE(parseRecipeSlashCommand("/Plan-a", lists));
}

TEST(RecipeSlashCommands, SlugsKeepLettersAndDigitsJoinedByOneDash)
{
    // Each run of other characters becomes one dash, and none is left at either end: "  --Ship__it
    // now-- " gives "ship-it-now". Letters outside ASCII are kept in lower case, and a text with
    // no letter or digit gives an empty slug.
    const struct
    {
        QString text, slug;
    } cases[] = {
        {"plan-review", "plan-review"},
        {"Plan Review", "plan-review"},
        {"  --Ship__it  now-- ", "ship-it-now"},
        {"a @ b!", "a-b"},
        {"Ünïcode 2", "ünïcode-2"},
        {"", ""},
        {"-_ ", ""},
        {"pla", "pla"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(recipeSlug(c.text), c.slug) << c.text.toStdString();
}

} // namespace

} // namespace recipe_slash_command_test
