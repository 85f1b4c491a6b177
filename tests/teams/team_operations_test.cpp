// The recipe store's team operations over real files: team-owned personas and the bench lists,
// teams made, duplicated and removed, the lead change and a member's CLI kind, and persona
// removal with the plans it hands to the retirement hook.
#include "recipe_folder_fixture.h"

#include "teams/store/team_lead.h"
#include "teams/store/team_names.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace team_operations_test {

namespace {

using namespace recipe_folder_fixture;
using TeamRetirement::Plan;
using TeamRetirement::Retiree;

// The name is the id in capitals, so design("night-desk", ...) is called "NIGHT-DESK". It has no
// persona snapshots; a test that needs them sets them before loading.
SavedTeam design(const QString &id, const QString &lead, const QStringList &members)
{
    return SavedTeam {id, id.toUpper(), lead, members, std::nullopt};
}

class TeamOperationsTest : public RecipeStoreTest
{
protected:
    // Loads the store with these saved and deployed teams, room bindings and seats on disk.
    RecipeStore &loadWith(const QList<SavedTeam> &saved, const QList<DeployedTeam> &deployed,
                          const QJsonObject &rooms = {}, const QJsonObject &seats = {},
                          const std::optional<QString> &current = std::nullopt)
    {
        // Records go through the store's own encoders, so the tests start from the format the
        // store itself uses. A list or map that is empty writes no file, and the store then loads
        // as if that record had not been saved yet. The current team is stored inside
        // deployments.json, so passing one without a deployed team has no effect.
        QList<QJsonObject> savedJson;
        for (const SavedTeam &team : saved)
            savedJson.append(encodeSavedTeam(team));
        QList<QJsonObject> deployedJson;
        for (const DeployedTeam &team : deployed)
            deployedJson.append(encodeDeployedTeam(team));
        if (!saved.isEmpty())
            writeRecord("teams.json", "teams", array(savedJson));
        if (!deployed.isEmpty())
            writeRecord("deployments.json", "teams", array(deployedJson),
                        current ? QJsonObject {{"currentTeamId", *current}} : QJsonObject {});
        if (!rooms.isEmpty())
            writeRecord("room-teams.json", "rooms", rooms);
        if (!seats.isEmpty())
            writeRecord("seats.json", "bindings", seats);
        RecipeStore &s = load();
        // Set after the load, so the list holds just the plans handed over by the test's own
        // calls.
        s.retireAgentsHook = [this](const Plan &plan, const QString &reason) {
            handed.append({plan, reason});
        };
        return s;
    }
    std::optional<AgentRecipe> find(const QString &id) const
    {
        return findRecipe(id, store->allRecipes());
    }
    // The pointer leads into the store's list, so read it before the next call that changes the
    // saved teams. A test that needs the team for longer copies it, as the duplicate test does.
    // Null means no such design.
    const SavedTeam *saved(const QString &id) const
    {
        for (const SavedTeam &team : store->savedTeamList()) {
            if (team.id == id)
                return &team;
        }
        return nullptr;
    }
    // Unlike saved(), this gives a copy, which stays as it was when the store changes later.
    std::optional<DeployedTeam> deployed(const QString &id) const
    {
        for (const DeployedTeam &team : store->deployedTeamList()) {
            if (team.id == id)
                return team;
        }
        return std::nullopt;
    }

    // Each plan with the reason given for it, in the order of the hook's calls. Empty means that
    // the hook was not called.
    QList<QPair<Plan, QString>> handed;
};

// Team-owned personas -------------------------------------------------------------------------

TEST_F(TeamOperationsTest, ATeamKeepsItsOwnPersonaClaimsAFreeOneAndCopiesAUsedOne)
{
    RecipeStore &s = loadWith({design("alpha", "lead", {}), design("beta", "lead", {})}, {});
    // The managed persona and an unknown id come back as they are. Neither is claimed or copied,
    // so a team can list them without a record in custom.json.
    EXPECT_EQ(s.teamPersonaId("ondrel-managed", "alpha"), "ondrel-managed");
    EXPECT_EQ(s.teamPersonaId("nobody", "alpha"), "nobody");
    EXPECT_TRUE(s.custom().isEmpty()) << "neither saves a persona";

    AgentRecipe owned = userPersona("owned", "Owned");
    owned.ownerTeamId = "alpha";
    s.saveCustom(owned);
    EXPECT_EQ(s.teamPersonaId("owned", "alpha"), "owned");
    EXPECT_EQ(s.custom().size(), 1);

    // "p" has no owner and is in no team's design, which makes it free: the team takes over the
    // record itself and the id stays the same.
    s.saveCustom(userPersona("p", "P"));
    EXPECT_EQ(s.teamPersonaId("p", "alpha"), "p");
    EXPECT_EQ(find("p")->ownerTeamId, "alpha") << "claimed";
    EXPECT_EQ(s.custom().size(), 2) << "no copy";

    // "q" has no owner either, but beta lists it as a member. Use in a design is enough to rule
    // out claiming, since a claim would take the persona away from beta.
    s.saveCustom(userPersona("q", "Q"));
    s.saveTeam(design("beta", "lead", {"q"}));
    EXPECT_EQ(s.teamPersonaId("q", "alpha"), "q-alpha");
    const AgentRecipe copy = *find("q-alpha");
    EXPECT_EQ(copy.ownerTeamId, "alpha");
    EXPECT_EQ(copy.sourceTemplateId, "q");
    EXPECT_EQ(copy.origin, AgentRecipe::Origin::User);
    EXPECT_FALSE(find("q")->ownerTeamId) << "the used persona is unchanged";
    // The call does not look for an earlier copy: "q" is still not alpha's, so each call makes
    // another with the next free number. A caller must therefore resolve each persona once and
    // keep the id it gets.
    EXPECT_EQ(s.teamPersonaId("q", "alpha"), "q-alpha-2") << "q-alpha is taken";
    EXPECT_EQ(s.teamPersonaId("q", "alpha"), "q-alpha-3");
}

TEST_F(TeamOperationsTest, ABuiltInIsCopiedForEachTeamAndARetiredOneIsNeverClaimed)
{
    RecipeStore &s = loadWith({design("alpha", "lead", {})}, {});
    // Taken by value before the call, so that the comparison below can show that the built-in
    // itself did not change.
    const AgentRecipe builtIn = *findRecipe("reviewer", s.bundled());
    EXPECT_EQ(s.teamPersonaId("reviewer", "alpha"), "reviewer-alpha");
    const AgentRecipe copy = *find("reviewer-alpha");
    EXPECT_EQ(copy.origin, AgentRecipe::Origin::User);
    EXPECT_EQ(copy.ownerTeamId, "alpha");
    EXPECT_EQ(copy.sourceTemplateId, "reviewer");
    EXPECT_FALSE(copy.retired);
    EXPECT_EQ(*findRecipe("reviewer", s.bundled()), builtIn);

    // Without the retired mark this persona would be free and claimed under its own id. Because it
    // is retired, the team gets a live copy, and the original stays retired and without an owner.
    AgentRecipe retired = userPersona("old", "Old");
    retired.retired = true;
    s.saveCustom(retired);
    EXPECT_EQ(s.teamPersonaId("old", "alpha"), "old-alpha");
    EXPECT_FALSE(find("old-alpha")->retired);
    EXPECT_TRUE(find("old")->isRetired());
    EXPECT_FALSE(find("old")->ownerTeamId);
}

// The owning team's snapshot is preferred to the library record, so alpha gets the persona as
// beta's design holds it and not with later edits.
TEST_F(TeamOperationsTest, APersonaOwnedByAnotherTeamIsCopiedFromThatTeamsSnapshot)
{
    AgentRecipe asDesigned = userPersona("p", "As designed");
    asDesigned.ownerTeamId = "beta";
    SavedTeam beta = design("beta", "lead", {"p"});
    beta.personaSnapshots = QMap<QString, AgentRecipe> {{"p", asDesigned}};
    AgentRecipe current = asDesigned;
    current.name = "Edited since";
    // The library record must be on disk before loadWith(), which loads the store. It differs from
    // the snapshot in name alone, and that name tells which of the two was copied.
    writeRecord("custom.json", "recipes", array({encodeAgentRecipe(current)}));
    RecipeStore &s = loadWith({design("alpha", "lead", {}), beta}, {});
    ASSERT_EQ(find("p")->name, "Edited since");

    EXPECT_EQ(s.teamPersonaId("p", "alpha"), "p-alpha");
    EXPECT_EQ(find("p-alpha")->name, "As designed");
}

// Where teamPersonaId() may hand back the same id, copyPersona() makes a copy even of a persona
// that is free or already copied, and it also adds the copy to the target team's members.
TEST_F(TeamOperationsTest, CopyingIntoAnotherTeamAlwaysMakesANewCopyFromTheSourcesSnapshot)
{
    AgentRecipe asDesigned = userPersona("p", "As designed");
    SavedTeam alpha = design("alpha", "lead", {"p"});
    alpha.personaSnapshots = QMap<QString, AgentRecipe> {{"p", asDesigned}};
    AgentRecipe current = asDesigned;
    current.name = "Edited since";
    current.ownerTeamId = "alpha";
    writeRecord("custom.json", "recipes", array({encodeAgentRecipe(current)}));
    RecipeStore &s = loadWith({alpha, design("beta", "lead", {})}, {});

    EXPECT_EQ(s.copyPersona("p", "alpha", "beta"), "p-beta");
    EXPECT_EQ(find("p-beta")->name, "As designed");
    EXPECT_EQ(s.copyPersona("p", "alpha", "beta"), "p-beta-2");
    EXPECT_EQ(saved("beta")->memberRecipeIds, QStringList({"p-beta", "p-beta-2"}));
    // Nothing is returned for the managed persona or an unknown id, and beta's member list stays
    // at two. teamPersonaId() returns such ids unchanged instead.
    EXPECT_FALSE(s.copyPersona("ondrel-managed", "alpha", "beta"));
    EXPECT_FALSE(s.copyPersona("nobody", "alpha", "beta"));
    EXPECT_EQ(saved("beta")->memberRecipeIds.size(), 2);
}

TEST_F(TeamOperationsTest, APersonaCreatedInATeamTakesAFreeSlugAndJoinsIt)
{
    RecipeStore &s = loadWith({design("alpha", "lead", {})}, {});
    s.saveCustom(userPersona("code-reviewer", "Code Reviewer"));
    // Both the id and the origin given here are replaced. The id comes from the name: "Code
    // Reviewer" becomes "code-reviewer", which is taken, so the new persona is "code-reviewer-2".
    // The origin becomes User, whatever the caller passed.
    AgentRecipe fresh = userPersona("ignored", "Code Reviewer");
    fresh.origin = AgentRecipe::Origin::Bundled;

    EXPECT_EQ(s.createPersona(fresh, "alpha"), "code-reviewer-2");
    const AgentRecipe made = *find("code-reviewer-2");
    EXPECT_EQ(made.ownerTeamId, "alpha");
    EXPECT_EQ(made.origin, AgentRecipe::Origin::User);
    EXPECT_EQ(saved("alpha")->memberRecipeIds, QStringList {"code-reviewer-2"});
}

TEST_F(TeamOperationsTest, APersonaCreatedForATeamThatIsGoneIsNotSaved)
{
    RecipeStore &s = loadWith({design("alpha", "lead", {})}, {});
    // Comparing the bytes of the files shows that the call wrote nothing at all, which a look at
    // the loaded lists could miss. The team has to be checked before the persona is saved, or a
    // persona with no team would be left behind.
    const QHash<QString, QByteArray> before = allBytes();
    EXPECT_FALSE(s.createPersona(userPersona("x", "Stray"), "gone"));
    EXPECT_TRUE(s.custom().isEmpty());
    EXPECT_EQ(allBytes(), before);
}

TEST_F(TeamOperationsTest, TheBenchOffersLiveBuiltInsAndFreeUserPersonas)
{
    // The design names "used" before a persona with that id exists. Once it is saved below, the
    // mention alone keeps it off the bench.
    RecipeStore &s = loadWith({design("alpha", "lead", {"used"})}, {});
    const QList<AgentRecipe> bench = s.benchBuiltInPersonas();
    EXPECT_EQ(bench.size(), 7) << "coder and skeptic are retired";
    for (const AgentRecipe &persona : bench) {
        EXPECT_FALSE(persona.isRetired());
        EXPECT_NE(persona.id, "ondrel-managed");
    }
    s.saveCustom(userPersona("used", "Used"));
    s.saveCustom(userPersona("free", "Free"));
    // Of the four saved personas, "used" is in a design, "owned" has an owner although no design
    // lists it, and "old" is retired. That leaves "free".
    AgentRecipe owned = userPersona("owned", "Owned");
    owned.ownerTeamId = "alpha";
    s.saveCustom(owned);
    AgentRecipe retired = userPersona("old", "Old");
    retired.retired = true;
    s.saveCustom(retired);
    ASSERT_EQ(s.unusedPersonas().size(), 1);
    EXPECT_EQ(s.unusedPersonas().first().id, "free");
}

// Teams made, copied and removed --------------------------------------------------------------

TEST_F(TeamOperationsTest, ATeamWithoutANameGetsARandomOne)
{
    RecipeStore &s = loadWith({}, {});
    // Sixteen first words and sixteen second words give 256 names, so two draws can well be equal.
    // A word added to the generator has to be added here too, or the test fails now and then.
    const QString words = QStringLiteral(
        "^The (Night|Late|Crimson|Neon|Iron|Quiet|Golden|Midnight|Paper|Signal|Ghost|Velvet|Amber|"
        "Cobalt|Wired|Feral) (Desk|Shift|Room|Crew|Bureau|Foundry|Syndicate|Press|Circuit|Draft|"
        "Table|Works|Guild|Wing|Order|Lab)");
    // The number belongs to createTeam(), which adds it when a name is taken. randomTeamName()
    // gives the bare words, so its own check at the end uses the pattern without the number.
    const QRegularExpression pattern(words + "( [0-9]+)?$");
    // The second may draw the first's name, which is then numbered.
    for (const std::optional<QString> &name :
         {std::optional<QString>(), std::optional<QString>(" \n")}) {
        // A name of blanks and line breaks counts as no name, so both rounds get a random one.
        const std::optional<QString> id = s.createTeam(name, "ondrel-managed", {});
        ASSERT_TRUE(id);
        const SavedTeam *team = saved(*id);
        ASSERT_TRUE(team);
        EXPECT_TRUE(pattern.match(team->name).hasMatch()) << team->name.toStdString();
        EXPECT_EQ(*id, teamSlug(team->name));
        EXPECT_EQ(team->leadRecipeId, "ondrel-managed");
    }
    EXPECT_TRUE(QRegularExpression(words + "$").match(randomTeamName()).hasMatch());
}

TEST_F(TeamOperationsTest, ANameTakenBySavedOrDeployedTeamsIsNumbered)
{
    // The saved team is called "NIGHT-DESK", so it is the slug that collides with "Night Desk" and
    // not the name as written. The late shift exists just as a deployed team, and its slug is
    // taken all the same.
    RecipeStore &s
        = loadWith({design("night-desk", "lead", {})},
                   {{"late-shift", "Late Shift", "a", {"a"}, std::nullopt, std::nullopt}});
    // The blanks around the name are trimmed first. The number then goes into the name, and the id
    // follows from it: "Night Desk 2" gives "night-desk-2". The third request finds both taken and
    // gets 3.
    EXPECT_EQ(s.createTeam(QString("  Night Desk "), "ondrel-managed", {}), "night-desk-2");
    EXPECT_EQ(saved("night-desk-2")->name, "Night Desk 2");
    EXPECT_EQ(s.createTeam(QString("Late Shift"), "ondrel-managed", {}), "late-shift-2");
    EXPECT_EQ(s.createTeam(QString("Night Desk"), "ondrel-managed", {}), "night-desk-3");
    EXPECT_EQ(TeamsHome::uniqueName("Free", {"night-desk"}), "Free");
}

TEST_F(TeamOperationsTest, ANewTeamListsEachResolvedPersonaOnceAndNeverTheLead)
{
    RecipeStore &s = loadWith({}, {});
    s.saveCustom(userPersona("mine", "Mine"));
    // Repeats and the lead have to be dropped by the ids given here, before they are resolved,
    // because resolving a built-in twice makes two copies. Of the seven entries, "reviewer" is the
    // lead and goes; "mine" is claimed, "researcher" is copied once and the managed persona stays
    // as it is.
    const std::optional<QString> id = s.createTeam(
        QString("Alpha"), "reviewer",
        {"reviewer", "mine", "researcher", "mine", "researcher", "ondrel-managed", "reviewer"});
    ASSERT_EQ(id, "alpha");
    const SavedTeam *team = saved("alpha");
    EXPECT_EQ(team->leadRecipeId, "reviewer-alpha");
    EXPECT_EQ(team->memberRecipeIds, QStringList({"mine", "researcher-alpha", "ondrel-managed"}));
    EXPECT_EQ(find("mine")->ownerTeamId, "alpha");
    EXPECT_FALSE(find("reviewer-alpha-2")) << "the lead is copied once";
    ASSERT_TRUE(team->personaSnapshots);
    // The snapshots cover the lead as well as the members, so the design holds its own record of
    // each persona it had to copy.
    EXPECT_TRUE(team->personaSnapshots->contains("reviewer-alpha"));
}

TEST_F(TeamOperationsTest, DuplicatingGivesACopyWithItsOwnPersonasUnderACopyName)
{
    AgentRecipe templated = userPersona("p", "P");
    // The persona already names a template. Its copy keeps "researcher" as the source instead of
    // naming "p", while the copy of the built-in, which is a template itself, names "reviewer".
    templated.sourceTemplateId = "researcher";
    templated.ownerTeamId = "alpha";
    writeRecord("custom.json", "recipes", array({encodeAgentRecipe(templated)}));
    SavedTeam alpha {"alpha", "Alpha", "ondrel-managed", {"p", "reviewer", "nobody"}, std::nullopt};
    RecipeStore &s = loadWith({alpha}, {});

    EXPECT_EQ(s.duplicateTeam("alpha"), "alpha-copy");
    const SavedTeam copy = *saved("alpha-copy");
    EXPECT_EQ(copy.name, "Alpha Copy");
    EXPECT_EQ(copy.leadRecipeId, "ondrel-managed");
    // Each persona is copied even though alpha owns "p", since two teams may not share an owned
    // one. The managed lead and the id without a persona are carried over as they are.
    EXPECT_EQ(copy.memberRecipeIds, QStringList({"p-alpha-copy", "reviewer-alpha-copy", "nobody"}));
    EXPECT_EQ(find("p-alpha-copy")->sourceTemplateId, "researcher");
    EXPECT_EQ(find("p-alpha-copy")->ownerTeamId, "alpha-copy");
    EXPECT_EQ(find("reviewer-alpha-copy")->sourceTemplateId, "reviewer");
    EXPECT_EQ(find("reviewer-alpha-copy")->origin, AgentRecipe::Origin::User);
    EXPECT_TRUE(copy.personaSnapshots);
    EXPECT_TRUE(s.deployedTeamList().isEmpty()) << "a saved design only";

    // A taken copy name gets another "Copy" and not a number, unlike the names given to
    // createTeam().
    EXPECT_EQ(s.duplicateTeam("alpha"), "alpha-copy-copy");
    EXPECT_EQ(saved("alpha-copy-copy")->name, "Alpha Copy Copy");

    const QHash<QString, QByteArray> before = allBytes();
    EXPECT_FALSE(s.duplicateTeam("gone"));
    EXPECT_EQ(allBytes(), before);
}

// Bound to two rooms, with Claude and a shared agent; another team keeps "sam".
class TeamRemovalTest : public TeamOperationsTest
{
protected:
    void SetUp() override
    {
        // The texts tie agents to personas: ada has the lead's text, sam and Claude the tester's.
        // The text of ghost belongs to neither persona and ghost has no seat, so the plan can list
        // it as unexplained.
        writeFile("persona-bindings.json",
                  QJsonDocument(QJsonObject {{"schemaVersion", 1},
                                             {"bindings",
                                              QJsonObject {{"ada", "You lead."},
                                                           {"sam", "You test."},
                                                           {"Claude", "You test."},
                                                           {"ghost", "Unknown."}}}})
                      .toJson());
        AgentRecipe lead = userPersona("lead", "Lead", "You lead.");
        lead.ownerTeamId = "blue";
        AgentRecipe tester = userPersona("tester", "Tester", "You test.");
        tester.ownerTeamId = "blue";
        writeRecord("custom.json", "recipes",
                    array({encodeAgentRecipe(lead), encodeAgentRecipe(tester)}));
        // Set before the load, so the store finds the room coordinators in place from the start.
        // Room-2 has none, although it is bound to blue.
        overrides.resolved = true;
        overrides.byRoom = {{"room-1", "ada"}, {"room-3", "milo"}};
        // Blue is both a saved design and a deployed team, green is deployed only. Sam works in
        // both teams, and Claude is listed in blue alone, so each is kept for a different reason
        // when blue goes.
        loadWith({design("blue", "lead", {"tester"})},
                 {{"blue",
                   "Blue",
                   "ada",
                   {"ada", "Claude", "sam", "ghost"},
                   QString("lead"),
                   QStringList {"lead", "tester"}},
                  {"green", "Green", "sam", {"sam", "milo"}, std::nullopt, std::nullopt}},
                 QJsonObject {{"room-1", "blue"}, {"room-2", "blue"}, {"room-3", "green"}},
                 QJsonObject {{seatKey("lead", "room-1"), "ada"},
                              {seatKey("tester", "blue"), "sam"},
                              {seatKey("tester", "room-2"), "Claude"},
                              {seatKey("lead", "blue"), "ada"},
                              {seatKey("tester", "green"), "sam"}},
                 QString("blue"));
    }
};

TEST_F(TeamRemovalTest, RemovingATeamRetiresOnlyItsOwnAgentsAndHandsOverThePlan)
{
    RecipeStore &s = *store;
    // The preview is taken while the team still exists and is compared with the plan of the real
    // removal, so what a user confirms is what happens.
    const Plan preview = s.retirementPlan("blue");
    // Ada is the only retiree: sam is still in green, Claude is never retired, and ghost cannot be
    // tied to a persona.
    EXPECT_EQ(preview.retirees, QList<Retiree>({{"ada", "lead"}}));
    EXPECT_EQ(s.savedTeamList().size(), 1) << "the preview changes nothing";

    const Plan plan = s.retireTeam("blue");
    EXPECT_EQ(plan, preview);
    EXPECT_EQ(plan.unexplainedAgentIds, QStringList {"ghost"});
    EXPECT_TRUE(plan.teamFound);
    EXPECT_EQ(s.personaByRetiredAgent(), (QMap<QString, QString> {{"ada", "lead"}}));
    // Of five seats two remain. Both seats with the scope blue go, even sam's, who lives on in
    // green. Ada's seat in room-1 goes because ada is retired.
    EXPECT_EQ(s.seats(),
              (QMap<QString, QString> {{seatKey("tester", "room-2"), "Claude"},
                                       {seatKey("tester", "green"), "sam"}}))
        << "the team's own seats go, whoever holds them; Claude's room seat stays";
    EXPECT_FALSE(saved("blue"));
    EXPECT_FALSE(deployed("blue"));
    EXPECT_TRUE(deployed("green"));
    EXPECT_FALSE(s.currentTeamId());
    EXPECT_EQ(s.roomTeams(), (QMap<QString, QString> {{"room-3", "green"}}));
    // One write is enough: room-2 had no coordinator to clear, and room-3 belongs to green.
    EXPECT_EQ(overrides.writes,
              QList<FakeRoomOverrides::Write>(
                  {{"room-1", std::nullopt, RoomCoordinatorChangeReason::Reseed}}))
        << "room-1 had ada and lost its team: cleared rather than given the retired lead";
    EXPECT_EQ(overrides.byRoom.value("room-3"), "milo");
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first().first, plan);
    EXPECT_EQ(handed.first().second, "team deleted");
    // Green is still deployed, so the file stays. It goes with the last deployed team, as the next
    // test shows.
    EXPECT_TRUE(QFileInfo::exists(path("deployments.json")));
}

TEST_F(TeamRemovalTest, RemovingTheLastBoundTeamDeletesTheRoomBindingsFile)
{
    store->removeDeployedTeam("blue");
    store->removeDeployedTeam("green");
    // An unknown id is accepted and changes nothing, even when no team is left.
    store->removeDeployedTeam("gone");
    EXPECT_TRUE(store->deployedTeamList().isEmpty());
    EXPECT_FALSE(store->currentTeamId());
    // Empty lists are stored as missing files, not as records with nothing in them.
    EXPECT_FALSE(QFileInfo::exists(path("room-teams.json")));
    EXPECT_FALSE(QFileInfo::exists(path("deployments.json")));
}

TEST_F(TeamRemovalTest, RemovingAnOnlySavedTeamDeletesTheDesignAndRetiresNobody)
{
    store->saveTeam(design("draft", "lead", {}));
    // The draft was never deployed, so there are no agents to look at: the plan is a default one
    // and the hook is not called.
    const Plan plan = store->retireTeam("draft");
    EXPECT_EQ(plan, Plan {});
    EXPECT_FALSE(saved("draft"));
    EXPECT_EQ(store->deployedTeamList().size(), 2);
    EXPECT_TRUE(handed.isEmpty());
}

// Persona removal -----------------------------------------------------------------------------

TEST_F(TeamRemovalTest, RemovingAPersonaRetiresItsAgentsButNeverClaude)
{
    RecipeStore &s = *store;
    // Kit-7 is in no deployed team and room-9 is bound to none. The seat alone makes it an agent
    // of the tester, so it must be retired as well.
    s.setSeat("tester", "room-9", "kit-7");
    s.saveTeam(design("other", "tester", {"lead"}));
    // The tester is listed twice, and both entries have to go for "x" to be left alone.
    s.saveTeam(design("third", "lead", {"tester", "x", "tester"}));

    const Plan plan = s.removePersona("tester");
    // Sam is retired here although green lists it. Removing a persona goes by who holds its seats,
    // while removing a team spares agents that another team uses.
    EXPECT_EQ(plan.retirees, QList<Retiree>({{"kit-7", "tester"}, {"sam", "tester"}}));
    EXPECT_FALSE(plan.teamFound);
    EXPECT_TRUE(find("tester")->isRetired());
    EXPECT_EQ(s.personaByRetiredAgent().value("kit-7"), "tester");
    // The tester's seats of sam and kit-7 go in every scope. Claude is not retired and so keeps
    // its seat, even though the persona in it is.
    EXPECT_EQ(s.seats(),
              (QMap<QString, QString> {{seatKey("lead", "blue"), "ada"},
                                       {seatKey("lead", "room-1"), "ada"},
                                       {seatKey("tester", "room-2"), "Claude"}}));
    EXPECT_EQ(saved("blue")->memberRecipeIds, QStringList {});
    EXPECT_EQ(saved("third")->memberRecipeIds, QStringList {"x"});
    // A team must have a lead, and no replacement is chosen here, so the retired persona stays in
    // that place. The same holds for a deployed team: green keeps sam as its lead agent after sam
    // has left its agents.
    EXPECT_EQ(saved("other")->leadRecipeId, "tester") << "a lead stays";
    EXPECT_EQ(deployed("blue")->agentIds, QStringList({"ada", "Claude", "ghost"}));
    EXPECT_EQ(deployed("blue")->memberRecipeIds, QStringList {"lead"});
    EXPECT_EQ(deployed("green")->agentIds, QStringList {"milo"});
    EXPECT_EQ(deployed("green")->leadAgentId, "sam") << "the lead agent is not touched";
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first().second, "persona removed");
}

TEST_F(TeamOperationsTest, RemovingABuiltInRetiresItInItsPlace)
{
    RecipeStore &s = loadWith({}, {});
    // Noted before the removal. Retiring a built-in saves a user record under the same id, and
    // that record must take the built-in's place in the combined list, or the order would jump.
    const qsizetype at = s.allRecipes().indexOf(*find("reviewer"));
    s.saveCustom(userPersona("mine", "Mine"));

    EXPECT_EQ(s.removePersona("reviewer"), Plan {});
    const AgentRecipe retired = s.allRecipes().at(at);
    EXPECT_EQ(retired.id, "reviewer");
    EXPECT_TRUE(retired.isRetired());
    EXPECT_EQ(retired.origin, AgentRecipe::Origin::User);
    // In the user's own list the record is simply the newest, behind "mine".
    EXPECT_EQ(s.custom().last().id, "reviewer");

    s.removePersona("mine");
    EXPECT_TRUE(find("mine")->isRetired());
    EXPECT_EQ(s.custom().size(), 2) << "never deleted";
    // No agent holds a seat for either persona, so there is nobody to hand over.
    EXPECT_TRUE(handed.isEmpty());

    // An unknown id must not create a retired record.
    s.removePersona("nobody");
    EXPECT_EQ(s.custom().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(path("custom.json")));
}

// The lead change and a member's kind -----------------------------------------------------------

struct Lead
{
    // Used as the test's name suffix, so it may hold only letters, digits and underscores and has
    // to be unique.
    const char *name;
    QStringList members;
    // The members expected once B leads instead of A.
    QStringList after;
};

class SavedLeadTest : public testing::TestWithParam<Lead>
{
};

TEST_P(SavedLeadTest, TheNewLeadLeavesTheMembersAndTheOldOneJoinsThem)
{
    const SavedTeam team {"t", "T", "A", GetParam().members, std::nullopt};
    const SavedTeam led = withLead(team, "B");
    EXPECT_EQ(led.leadRecipeId, "B");
    EXPECT_EQ(led.memberRecipeIds, GetParam().after);
    // Naming the present lead again gives the team back as it was. Otherwise A would be added to
    // its own members.
    EXPECT_EQ(withLead(team, "A"), team);
}

// A saved team lists its members without the lead. From B, C the new lead B is taken out and A is
// added at the end, giving C, A. If A is already a member it is not added again, and a repeated B
// is taken out each time it occurs.
INSTANTIATE_TEST_SUITE_P(Teams, SavedLeadTest,
                         testing::Values(Lead {"Appended", {"B", "C"}, {"C", "A"}},
                                         Lead {"AlreadyAMember", {"B", "A"}, {"A"}},
                                         Lead {"NotAMemberBefore", {"C"}, {"C", "A"}},
                                         Lead {"Repeated", {"B", "C", "B"}, {"C", "A"}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DeployedLeadTest, RecordedMembersStartWithTheNewLead)
{
    // A deployed team records its lead among the members, in first place, unlike a saved one. A,
    // B, C therefore becomes B, A, C: B moves to the front and the rest keep their order.
    const DeployedTeam team {
        "t", "T", "a-agent", {"a-agent", "b-agent"}, QString("A"), QStringList({"A", "B", "C"})};
    const DeployedTeam led = withLead(team, "B");
    EXPECT_EQ(led.memberRecipeIds, QStringList({"B", "A", "C"}));
    // withLead() changes persona ids alone. The lead agent is found from the seats, which
    // changeTeamLead() does separately.
    EXPECT_EQ(led.agentIds, team.agentIds);
    EXPECT_EQ(led.leadAgentId, "a-agent");
    DeployedTeam bare = team;
    bare.memberRecipeIds.reset();
    // A team without recorded members must stay so, and not get a list made up of the new lead.
    EXPECT_FALSE(withLead(bare, "B").memberRecipeIds);

    // "Bx" starts with "B", so a search by the bare start of the seat key would wrongly find its
    // agent. The last argument limits the answer to agents of the team.
    const QMap<QString, QString> seats {{seatKey("B", "room-1"), "b-room"},
                                        {seatKey("Bx", "room-1"), "bx-agent"}};
    EXPECT_EQ(anySeatedAgent("B", seats, {"b-room"}), "b-room");
    EXPECT_FALSE(anySeatedAgent("B", seats, {"bx-agent"})) << "another persona's seat";
}

class LeadChangeTest : public TeamOperationsTest
{
protected:
    // Three teams for three cases: "t" has a deployed copy with recorded personas, "bare" a
    // deployed copy without them, and "solo" no deployed copy. B's seat for "bare" is held by an
    // agent that the team does not list.
    void SetUp() override
    {
        overrides.resolved = true;
        overrides.byRoom = {{"room-1", "a-agent"}, {"room-2", "outsider"}};
        loadWith(
            {design("t", "A", {"B", "C"}), design("solo", "A", {"B"}), design("bare", "A", {"B"})},
            {{"t",
              "T",
              "a-agent",
              {"a-agent", "b-team", "b-room", "c-agent"},
              QString("A"),
              QStringList({"A", "B", "C"})},
             {"bare", "Bare", "a-agent", {"a-agent", "b-room"}, std::nullopt, std::nullopt}},
            QJsonObject {{"room-1", "t"}, {"room-2", "t"}},
            QJsonObject {{seatKey("A", "t"), "a-agent"},
                         {seatKey("B", "t"), "b-team"},
                         {seatKey("B", "room-1"), "b-room"},
                         {seatKey("B", "bare"), "stranger"},
                         {seatKey("B", "room-9"), "b-room"}});
    }
};

TEST_F(LeadChangeTest, TheDeployedCopyAndTheRoomsFollowTheNewLead)
{
    // B has two agents in this team: b-team in the team's own seat and b-room in room-1. The
    // team's seat decides the lead agent.
    EXPECT_EQ(store->changeTeamLead("t", "B"), "b-team") << "its team-scope seat first";
    EXPECT_EQ(saved("t")->leadRecipeId, "B");
    EXPECT_EQ(saved("t")->memberRecipeIds, QStringList({"C", "A"}));
    const DeployedTeam team = *deployed("t");
    EXPECT_EQ(team.leadRecipeId, "B");
    EXPECT_EQ(team.memberRecipeIds, QStringList({"B", "A", "C"}));
    EXPECT_EQ(team.leadAgentId, "b-team");
    EXPECT_EQ(team.agentIds, QStringList({"a-agent", "b-team", "b-room", "c-agent"}));
    // The room was coordinated by the old lead agent, so it follows the change. It gets b-room,
    // who holds B's seat there, and not the team-wide b-team.
    EXPECT_EQ(overrides.byRoom.value("room-1"), "b-room") << "the new lead's seat in the room";
    EXPECT_EQ(overrides.writes.last(),
              (FakeRoomOverrides::Write {"room-1", QString("b-room"),
                                         RoomCoordinatorChangeReason::LeadEdit}));
    EXPECT_EQ(overrides.byRoom.value("room-2"), "outsider") << "another agent keeps its room";
}

TEST_F(LeadChangeTest, WithoutRecordedMembersOnlyTheLeadAgentMovesAndItMayFindNone)
{
    // B's seat for "bare" belongs to "stranger", which is not among the team's agents and is
    // passed over. The search goes on to seats in other scopes and finds b-room.
    EXPECT_EQ(store->changeTeamLead("bare", "B"), "b-room")
        << "a seat in any scope whose agent is the team's";
    EXPECT_FALSE(deployed("bare")->leadRecipeId);
    EXPECT_EQ(deployed("bare")->leadAgentId, "b-room");

    EXPECT_FALSE(store->changeTeamLead("bare", "C"));
    EXPECT_EQ(deployed("bare")->leadAgentId, "b-room") << "unchanged without an agent";
    // No agent in the answer does not mean that nothing changed: the saved design has its new lead
    // all the same.
    EXPECT_FALSE(store->changeTeamLead("solo", "B")) << "no deployed copy";
    EXPECT_EQ(saved("solo")->leadRecipeId, "B");
}

TEST_F(LeadChangeTest, AnUnknownTeamOrTheSameLeadChangesNothing)
{
    // Neither call may touch a file or a room coordinator, so both are compared.
    const QHash<QString, QByteArray> before = allBytes();
    EXPECT_FALSE(store->changeTeamLead("gone", "B"));
    EXPECT_FALSE(store->changeTeamLead("t", "A"));
    EXPECT_EQ(allBytes(), before);
    EXPECT_TRUE(overrides.writes.isEmpty());
}

TEST_F(TeamOperationsTest, AMemberMovedToCodexKeepsAnEffortCodexAccepts)
{
    AgentRecipe strong = userPersona("p", "P");
    strong.model = ModelSpec {"claude-opus-5", "claude-opus-4-8", ReasoningTier::High,
                              QString("opus"), QString("latest")};
    // Codex does not take "max", so the change of kind has to lower it to "high" and pick a Codex
    // model too. Otherwise the member would keep settings its new CLI refuses.
    strong.reasoningEffort = "max";
    strong.ownerTeamId = "t";
    SavedTeam t = design("t", "lead", {"p"});
    AgentRecipe snapshot = strong;
    snapshot.name = "P as designed";
    t.personaSnapshots = QMap<QString, AgentRecipe> {{"p", snapshot}};
    writeRecord("custom.json", "recipes", array({encodeAgentRecipe(strong)}));
    RecipeStore &s = loadWith({t}, {});

    s.setMemberKind("t", "p", "codex");
    const AgentRecipe library = *find("p");
    EXPECT_EQ(library.kind, "codex");
    EXPECT_EQ(library.reasoningEffort, "high");
    EXPECT_EQ(library.model.prefers, "gpt-6-astra");
    // The snapshot is changed in place and not replaced by the library record, which is why it
    // keeps its own name. Both need the new kind, since copies for other teams are made from the
    // snapshot.
    const AgentRecipe copy = saved("t")->personaSnapshots->value("p");
    EXPECT_EQ(copy.name, "P as designed");
    EXPECT_EQ(copy.kind, "codex");
    EXPECT_EQ(copy.reasoningEffort, "high");

    const QHash<QString, QByteArray> before = allBytes();
    s.setMemberKind("t", "nobody", "codex");
    EXPECT_EQ(allBytes(), before);
}

} // namespace

} // namespace team_operations_test
