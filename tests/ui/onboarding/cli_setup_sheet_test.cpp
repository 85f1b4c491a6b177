#include "ui/onboarding/cli_setup_sheet.h"
#include "ui/onboarding/cli_sign_in_offer.h"

#include "manual_clock.h"
#include "onboarding/script_console.h"
#include "task_runner.h"
#include "teams/recipe_store.h"
#include "ui/help/help_link.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace cli_setup_sheet_test {

using TestSupport::runTask;

namespace {

AgentRecipe persona(const QString &id, const QString &name, const QString &kind)
{
    AgentRecipe recipe;
    recipe.id = id;
    recipe.name = name;
    recipe.kind = kind;
    return recipe;
}

struct TitleCase
{
    const char *name;
    std::optional<CLIReadiness> readiness;
    QStringList personas;
    QString title;
};

class SetupSheetTitle : public testing::TestWithParam<TitleCase>
{
};

TEST_P(SetupSheetTitle, NamesThePersonasOrTheTool)
{
    EXPECT_EQ(CLISetupText::title("claude", GetParam().readiness, GetParam().personas),
              GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, SetupSheetTitle,
    testing::Values(
        TitleCase {"OneMissing", CLIReadiness::Missing, {"Ada"}, "Ada needs Claude Code"},
        TitleCase {
            "TwoMissing", CLIReadiness::Missing, {"Ada", "Bo"}, "Ada and Bo need Claude Code"},
        TitleCase {"FourSignedOut",
                   CLIReadiness::SignedOut,
                   {"A", "B", "C", "D"},
                   "4 of your team need you to sign in to Claude Code"},
        TitleCase {
            "OneCannotRun", CLIReadiness::CannotRun, {"Ada"}, "Ada can\u2019t run Claude Code"},
        TitleCase {"NoneYet", std::nullopt, {"Ada"}, "Ada needs you to sign in to Claude Code"},
        TitleCase {"ReadyWithPersonas", CLIReadiness::Ready, {"Ada"}, "Sign in to Claude Code"},
        TitleCase {"MissingAlone", CLIReadiness::Missing, {}, "Set up Claude Code"},
        TitleCase {"CannotRunAlone",
                   CLIReadiness::CannotRun,
                   {},
                   "Claude Code can\u2019t run on this computer"}),
    [](const testing::TestParamInfo<TitleCase> &info) { return info.param.name; });

// Probes that answer at once from a table.
class TableProbes final : public CLIReadinessProbes
{
public:
    QCoro::Task<QSet<QString>> presence(TallowinKit::Milliseconds) override
    {
        QSet<QString> answer;
        for (auto it = states.cbegin(); it != states.cend(); ++it)
            answer.insert(it.key());
        co_return answer;
    }
    QCoro::Task<QHash<QString, CLIAuthProbe::AuthState>> signIn(QSet<QString> kinds,
                                                                TallowinKit::Milliseconds) override
    {
        QHash<QString, CLIAuthProbe::AuthState> answer;
        for (const QString &kind : kinds)
            answer.insert(kind, states.value(kind));
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> version(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QStringList>> models(QString, std::optional<QStringList>) override
    {
        co_return std::nullopt;
    }

    QHash<QString, CLIAuthProbe::AuthState> states; // present tools and their sign-in
};

class Recipes final : public RecipeStore
{
public:
    QList<AgentRecipe> seatedPersonas() const override { return seated; }
    void saveCustom(const AgentRecipe &recipe) override { saved.append(recipe); }
    QList<AgentRecipe> seated;
    QList<AgentRecipe> saved;
};

class SetupSheet : public testing::Test
{
protected:
    void setStates(QHash<QString, CLIAuthProbe::AuthState> states)
    {
        probes.states = std::move(states);
        runTask(store.refresh());
    }
    CLISetupSheet::Services services() { return {store, console, help, recipes, "/bin/bash"}; }
    QStringList buttons(const QWidget &sheet) const
    {
        QStringList names;
        for (const QPushButton *button : sheet.findChildren<QPushButton *>())
            if (!button->objectName().isEmpty() && button->isVisibleTo(&sheet))
                names.append(button->objectName());
        names.sort();
        return names;
    }

    TestSupport::ManualClock clock;
    TableProbes probes;
    FixedCLICatalog catalog;
    CLIReadinessStore store {probes, catalog, clock};
    ScriptConsole console;
    NoHelpLinks help;
    Recipes recipes;
};

using AuthState = CLIAuthProbe::AuthState;

TEST_F(SetupSheet, AnnouncesReadyOnceAndOffersTheStepsOfEachState)
{
    setStates({{"claude", AuthState::SignedOut}});
    int ready = 0;
    CLISetupSheet sheet(
        "claude", [&] { ++ready; }, {}, {}, services());
    sheet.show();
    EXPECT_EQ(
        buttons(sheet),
        (QStringList {"setup.client.claude.recheck", "setup.client.claude.signIn", "setup.later"}));
    EXPECT_EQ(sheet.findChild<QPushButton *>("setup.later")->text(), "Close");
    for (AuthState state : {AuthState::SignedIn, AuthState::SignedOut, AuthState::SignedIn})
        setStates({{"claude", state}});
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(sheet.findChild<QPushButton *>("setup.later")->text(), "Done");

    CLISetupSheet already(
        "claude", [&] { ++ready; }, {}, {}, services());
    setStates({{"claude", AuthState::SignedIn}, {"codex", AuthState::SignedIn}});
    EXPECT_EQ(ready, 1) << "already usable when shown";

    setStates({});
    CLISetupSheet missing("claude", {}, {}, {}, services());
    EXPECT_EQ(buttons(missing),
              (QStringList {"setup.client.claude.install", "setup.client.claude.recheck",
                            "setup.later"}));
}

TEST_F(SetupSheet, RecastsAffectedPersonasOntoAToolThatWorks)
{
    setStates({{"claude", AuthState::SignedOut}, {"codex", AuthState::SignedIn}});
    const QList<AgentRecipe> blocked {persona("p1", "Ada", "claude"), persona("p2", "Bo", "codex")};
    CLISetupSheet sheet("claude", {}, blocked, {}, services());
    EXPECT_EQ(sheet.affectedPersonas().size(), 1) << "only this tool's personas";
    EXPECT_EQ(sheet.findChild<QLabel *>("sheetTitle")->text(),
              "Ada needs you to sign in to Claude Code");
    auto *use = sheet.findChild<QPushButton *>("recast.p1.codex");
    ASSERT_TRUE(use);
    EXPECT_EQ(use->text(), "Use Codex");
    use->click();
    ASSERT_EQ(recipes.saved.size(), 1);
    EXPECT_EQ(recipes.saved.first().kind, "codex");

    setStates({{"claude", AuthState::SignedOut}});
    CLISetupSheet alone("claude", {}, blocked, {}, services());
    bool found = false;
    for (const QLabel *label : alone.findChildren<QLabel *>())
        found = found
            || label->text() == "Ada \u2014 no other coding tool is ready on this computer yet.";
    EXPECT_TRUE(found);
}

TEST_F(SetupSheet, TheOfferComesOncePerSignedOutStretchClaudeFirst)
{
    QWidget host;
    recipes.seated = {persona("p1", "Ada", "codex"), persona("p2", "Bo", "claude")};
    setStates({{"claude", AuthState::SignedOut}, {"codex", AuthState::SignedOut}});
    CLISignInOffer offer(
        &host, [this] { return recipes.seated; }, services());
    runTask(offer.start());
    EXPECT_EQ(offer.offer(), "claude");
    offer.sheet()->findChild<QPushButton *>("setup.later")->click();
    EXPECT_EQ(offer.offer(), std::nullopt);
    offer.evaluate(store.readiness());
    EXPECT_EQ(offer.offer(), "codex") << "the next signed-out tool";
    offer.sheet()->findChild<QPushButton *>("setup.later")->click();
    offer.evaluate(store.readiness());
    EXPECT_EQ(offer.offer(), std::nullopt) << "not again while still signed out";

    setStates({{"claude", AuthState::SignedIn}, {"codex", AuthState::SignedOut}});
    setStates({{"claude", AuthState::SignedOut}, {"codex", AuthState::SignedOut}});
    EXPECT_EQ(offer.offer(), "claude") << "signed in, then out again";

    recipes.seated.clear();
    CLISignInOffer none(
        &host, [this] { return recipes.seated; }, services());
    runTask(none.start());
    EXPECT_EQ(none.offer(), std::nullopt) << "nobody cast";
}

} // namespace

} // namespace cli_setup_sheet_test
