// Saved-team edits and the deployment record over the store in a temporary recipes folder: what
// each edit writes, which team becomes current, and who a re-deployment retires.
#include "teams/catalog/cli_catalog.h"
#include "teams/personas/builtin_personas.h"
#include "teams/recipe_store.h"
#include "teams/retirement/retirement_planners.h"
#include "teams/store/team_edits.h"
#include "teams/team_casting.h"

#include "fixed_cli_catalog.h"
#include "manual_clock.h"
#include "room_and_team_doubles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace team_edits_test {

namespace {

using RecipeLookups::seatKey;

// Starts from a built-in so that fields no test cares about hold real values, then makes it a user
// persona. The built-in "quick-coder" must exist, as the lookup is dereferenced unchecked. An
// owner makes it one team's own persona; without one it belongs to the library.
AgentRecipe persona(const QString &id, const QString &text,
                    std::optional<QString> owner = std::nullopt)
{
    AgentRecipe p = *findRecipe("quick-coder", bundledPersonas());
    p.id = id;
    p.name = id;
    p.persona = text;
    p.origin = AgentRecipe::Origin::User;
    p.ownerTeamId = std::move(owner);
    return p;
}

struct Handed
{
    TeamRetirement::Plan plan;
    QString reason;
};

// Drives the real store over files in a temporary folder. Tests look at two things: the store's
// lists in memory, and which files an edit writes. Plans that the store passes to its retirement
// hook are collected in handed, in call order, instead of retiring anyone.
class TeamEdits : public testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<RecipeStore>(
            RecipeStore::Around {folder(), clock, catalog, boards, nullptr, overrides});
        store->retireAgentsHook = [this](const TeamRetirement::Plan &plan, const QString &reason) {
            handed.append({plan, reason});
        };
    }

    QString folder() const { return dir.path() + QStringLiteral("/recipes"); }
    QString path(const QString &name) const { return folder() + QLatin1Char('/') + name; }
    QByteArray bytes(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Clears the disk but not the store's memory. Whatever files() lists afterwards was written by
    // the edits that followed, which is how the tests tell a written file from an untouched one.
    void removeFiles() const
    {
        for (const QString &name : QDir(folder()).entryList(QDir::Files))
            QFile::remove(path(name));
    }
    // QDir sorts by name unless told otherwise, so expected lists have to be alphabetical.
    QStringList files() const { return QDir(folder()).entryList(QDir::Files); }

    // The team "night" with lead "lead-p" and members; personas with texts.
    void saveNight(const QStringList &members = {"tester", "builder"})
    {
        store->saveCustom(persona("lead-p", "You lead."));
        store->saveCustom(persona("tester", "You test."));
        store->saveCustom(persona("builder", "You build."));
        store->saveTeam(
            {.id = "night", .name = "Night", .leadRecipeId = "lead-p", .memberRecipeIds = members});
    }

    RecipeStore::Deployment deployment(const QString &teamId, QStringList agents,
                                       QStringList recipeIds = {},
                                       std::optional<QString> roomId = std::nullopt) const
    {
        // Members of a braced list are initialised in order, so the first agent and first recipe
        // are read before their lists are moved away. An empty list gives an empty lead id.
        return {.teamId = teamId,
                .teamName = teamId,
                .leadAgentId = agents.value(0),
                .mintedAgentIds = std::move(agents),
                .leadRecipeId = recipeIds.value(0),
                .recipeIds = std::move(recipeIds),
                .roomId = std::move(roomId)};
    }

    QTemporaryDir dir;
    TestSupport::ManualClock clock;
    FixedCLICatalog catalog {CLICatalog::builtIn().kinds};
    FakeRoomBoardIndex boards;
    FakeRoomOverrides overrides;
    std::unique_ptr<RecipeStore> store;
    QList<Handed> handed;
};

} // namespace

// "night" keeps its first place ahead of "day" when saved again. Its snapshots are taken anew for
// the current lead and members, so builder, no longer a member, has none.
TEST_F(TeamEdits, SavingATeamReplacesItInPlaceWithSnapshotsOrAppendsIt)
{
    saveNight();
    store->saveTeam({.id = "day", .name = "Day", .leadRecipeId = "lead-p"});
    store->saveTeam({.id = "night",
                     .name = "Night 2",
                     .leadRecipeId = "lead-p",
                     .memberRecipeIds = {"tester"}});
    ASSERT_EQ(store->savedTeamList().size(), 2);
    const SavedTeam &night = store->savedTeamList().first();
    EXPECT_EQ(night.name, "Night 2");
    ASSERT_TRUE(night.personaSnapshots);
    EXPECT_EQ(night.personaSnapshots->keys(), (QStringList {"lead-p", "tester"}));
}

// A successful rename returns the team's id. A blank name or an unknown team gives nullopt and
// leaves the disk alone.
TEST_F(TeamEdits, RenamingTrimsRefusesABlankNameAndFollowsADeployedCopy)
{
    saveNight();
    removeFiles();
    EXPECT_EQ(store->renameTeam("night", "  \n"), std::nullopt);
    EXPECT_EQ(store->renameTeam("nobody", "Dawn"), std::nullopt);
    EXPECT_TRUE(files().isEmpty());

    EXPECT_EQ(store->renameTeam("night", " Dusk\n"), "night");
    EXPECT_EQ(store->savedTeamList().first().name, "Dusk");
    EXPECT_EQ(files(), QStringList {"teams.json"}) << "no deployed copy";

    store->recordDeployment(deployment("night", {"ada"}));
    removeFiles();
    EXPECT_EQ(store->renameTeam("night", "Dawn"), "night");
    EXPECT_EQ(store->deployedTeamList().first().name, "Dawn");
    EXPECT_EQ(files(), (QStringList {"deployments.json", "teams.json"}));
    removeFiles();
    // Same name again: the saved list is written regardless, whereas the deployed list is written
    // only when its name really changes.
    EXPECT_EQ(store->renameTeam("night", "Dawn"), "night");
    EXPECT_EQ(files(), QStringList {"teams.json"}) << "the deployed name stood";
}

TEST_F(TeamEdits, AddingAMemberRefusesTheLeadAndAMemberAndAddsABuiltInAsTheTeamsCopy)
{
    saveNight({"tester"});
    EXPECT_EQ(store->addTeamMember("night", "lead-p"), std::nullopt);
    EXPECT_EQ(store->addTeamMember("night", "tester"), std::nullopt);
    EXPECT_EQ(store->addTeamMember("nobody", "builder"), std::nullopt);
    const QString builtIn = bundledPersonas().first().id;
    // The returned id is that of the new copy. Callers have to go on with it, since the member
    // list and the snapshots know the copy and not the built-in.
    const std::optional<QString> added = store->addTeamMember("night", builtIn);
    ASSERT_TRUE(added);
    EXPECT_NE(*added, builtIn) << "a built-in joins as the team's own copy";
    EXPECT_EQ(store->savedTeamList().first().memberRecipeIds, (QStringList {"tester", *added}));
    EXPECT_TRUE(store->savedTeamList().first().personaSnapshots->contains(*added));
}

TEST_F(TeamEdits, RemovingAMemberDropsEveryEntryFreesItsOwnPersonaAndKeepsTheLead)
{
    saveNight({"tester", "mine", "tester"});
    // Owned by "night", so that leaving the team has an owner to clear. The other personas have
    // none.
    store->saveCustom(persona("mine", "Mine.", QStringLiteral("night")));
    store->removeTeamMember("night", "lead-p");
    EXPECT_EQ(store->savedTeamList().first().leadRecipeId, "lead-p");
    // "tester" is listed twice, and one call removes both entries. Asking to remove the lead, just
    // before, changed nothing.
    store->removeTeamMember("night", "tester");
    EXPECT_EQ(store->savedTeamList().first().memberRecipeIds, QStringList {"mine"});
    store->removeTeamMember("night", "mine");
    EXPECT_TRUE(store->savedTeamList().first().memberRecipeIds.isEmpty());
    const auto mine = std::find_if(store->custom().cbegin(), store->custom().cend(),
                                   [](const AgentRecipe &p) { return p.id == "mine"; });
    ASSERT_NE(mine, store->custom().cend()) << "the persona stays in the library";
    EXPECT_EQ(mine->ownerTeamId, std::nullopt);
}

TEST_F(TeamEdits, RemovingTheManagedSeatStripsItFromTheDeployedCopyOnlyWhenItHeldIt)
{
    saveNight({managedCoordinatorPersonaId, "tester"});
    // The deployed copy holds agent ids, not persona ids, so removing the managed persona has to
    // take out its agent "ondrel" and leave ada and sam in order.
    store->recordDeployment(deployment("night", {"ada", "ondrel", "sam"}));
    removeFiles();
    store->removeTeamMember("night", managedCoordinatorPersonaId);
    EXPECT_EQ(store->deployedTeamList().first().agentIds, (QStringList {"ada", "sam"}));
    EXPECT_EQ(files(), (QStringList {"deployments.json", "teams.json"}));
    // On the second call the deployed copy has no "ondrel" left, so only the saved list is
    // written.
    removeFiles();
    store->removeTeamMember("night", managedCoordinatorPersonaId);
    EXPECT_EQ(files(), QStringList {"teams.json"});
}

TEST_F(TeamEdits, DeletingATeamWritesTheListEvenForAnUnknownId)
{
    saveNight();
    store->saveTeam({.id = "day", .name = "Day", .leadRecipeId = "lead-p"});
    removeFiles();
    // Nothing matches, yet teams.json reappears with both teams: the store writes its list from
    // memory without checking for a change.
    store->deleteTeam("nobody");
    EXPECT_EQ(files(), QStringList {"teams.json"});
    store->deleteTeam("night");
    store->deleteTeam("day");
    EXPECT_TRUE(store->savedTeamList().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("teams.json"))) << "an empty list deletes the file";
}

// "blue" and then "green" become current because they are new. Deploying "blue" again updates its
// agents but leaves "green" current, until makeCurrent asks for the switch. Once the current id is
// cleared, even a known team takes the place.
TEST_F(TeamEdits, ANewTeamBecomesCurrentAndAKnownOneOnlyWhenAskedOrNoneIs)
{
    store->recordDeployment(deployment("blue", {"ada"}));
    EXPECT_EQ(store->currentTeamId(), "blue");
    store->recordDeployment(deployment("green", {"milo"}));
    EXPECT_EQ(store->currentTeamId(), "green");
    store->recordDeployment(deployment("blue", {"ada", "bea"}));
    EXPECT_EQ(store->currentTeamId(), "green");
    EXPECT_EQ(store->deployedTeamList().first().agentIds, (QStringList {"ada", "bea"}));
    RecipeStore::Deployment asked = deployment("blue", {"ada"});
    asked.makeCurrent = true;
    store->recordDeployment(asked);
    EXPECT_EQ(store->currentTeamId(), "blue");
    store->setCurrentTeamId(QString());
    store->recordDeployment(deployment("green", {"milo"}));
    EXPECT_EQ(store->currentTeamId(), "green");
    EXPECT_EQ(store->deployedTeamList().size(), 2) << "each id kept its place";
    EXPECT_EQ(store->deployedTeamList().first().id, "blue");
}

TEST_F(TeamEdits, ARedeployFromTheSeatsRetiresTheAgentItDroppedAndHandsThePlanOver)
{
    saveNight();
    // All three seats are under room-1, the scope of the first deployment. They are what the agent
    // list is built from, so the id "given" never enters it.
    store->setSeat("lead-p", "room-1", "ada");
    store->setSeat("tester", "room-1", "sam");
    store->setSeat("builder", "room-1", "milo");
    store->setPersonaText("You build.", "milo");
    store->recordDeployment(
        deployment("night", {"given"}, {"lead-p", "tester", "builder"}, QStringLiteral("room-1")));
    EXPECT_EQ(store->deployedTeamList().first().agentIds, (QStringList {"ada", "sam", "milo"}))
        << "the seats replace the given ids";
    // The second deployment names no room. This binding is what still leads the store to the seats
    // under room-1.
    store->assignTeam("night", "room-1");
    overrides.resolved = true;
    // Points the room at the very agent that is about to be dropped. Left alone, the room would
    // keep a retired coordinator, so the redeploy has to put the lead's agent ada there.
    overrides.byRoom.insert("room-1", "milo");

    // builder is no longer in the crew, so milo falls out of the agent list. Its seat names the
    // persona it served, which gives the retiree pair milo and builder.
    store->recordDeployment(deployment("night", {"given"}, {"lead-p", "tester"}));
    EXPECT_EQ(store->deployedTeamList().first().agentIds, (QStringList {"ada", "sam"}));
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first().reason, "removed from team on re-deploy");
    EXPECT_EQ(handed.first().plan.retirees, (QList<TeamRetirement::Retiree> {{"milo", "builder"}}));
    // Retiring removes builder's seat, so the agent's persona is remembered here; afterwards the
    // seat can no longer tell it. Seats of the remaining crew stay.
    EXPECT_EQ(store->personaByRetiredAgent().value("milo"), "builder");
    EXPECT_FALSE(store->seats().contains(seatKey("builder", "room-1")));
    EXPECT_TRUE(store->seats().contains(seatKey("tester", "room-1")));
    EXPECT_EQ(overrides.byRoom.value("room-1"), "ada") << "the room's coordinator reseeded";
}

// Without seats there is nothing to build the list from, so the given ids are kept. sam and milo
// disappear from the team, but no seat ties them to a persona, and neither is handed over for
// retirement.
TEST_F(TeamEdits, ARedeployWhosePersonasHaveNoSeatsKeepsTheGivenIdsAndRetiresNobody)
{
    saveNight();
    store->recordDeployment(deployment("night", {"ada", "sam", "milo"}, {"lead-p"}));
    store->recordDeployment(deployment("night", {"ada"}, {"lead-p", "tester"}));
    EXPECT_EQ(store->deployedTeamList().first().agentIds, QStringList {"ada"});
    EXPECT_TRUE(handed.isEmpty());
}

TEST_F(TeamEdits, ARedeployDroppingAnAgentAnotherTeamUsesRetiresNothing)
{
    saveNight();
    store->setSeat("lead-p", "night", "ada");
    store->setSeat("tester", "night", "sam");
    store->setPersonaText("You test.", "sam");
    store->recordDeployment(deployment("other", {"sam"}));
    // No ids are given: ada and sam come from the seats under the team's own scope. Removing
    // tester's seat makes the next deployment yield ada alone. sam is dropped from "night" but
    // still listed by "other", and that keeps it from being retired.
    store->recordDeployment(deployment("night", {}, {"lead-p", "tester"}));
    store->removeSeats({seatKey("tester", "night")});
    store->recordDeployment(deployment("night", {}, {"lead-p", "tester"}));
    EXPECT_EQ(store->deployedTeamList().at(1).agentIds, QStringList {"ada"});
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_TRUE(store->personaByRetiredAgent().isEmpty());
}

TEST_F(TeamEdits, TheSweepRetiresTheRostersAgentsNoTeamUsesAndReturnsThePlan)
{
    saveNight();
    store->setSeat("lead-p", "room-1", "ada");
    store->recordDeployment(deployment("night", {"ada"}, {"lead-p"}, QStringLiteral("room-1")));
    store->assignTeam("night", "room-1");
    // No team is bound to room-2, so nothing uses old-milo any more, though its seat still tells
    // which persona it was.
    store->setSeat("builder", "room-2", "old-milo");
    store->setPersonaText("You build.", "old-milo");
    overrides.resolved = true;
    overrides.byRoom.insert("room-2", "old-milo");
    const QList<DiscussionAgent> roster {
        {.agentId = "ada", .kind = QStringLiteral("claude")},
        {.agentId = "old-milo", .kind = QStringLiteral("claude")},
        {.agentId = "codex", .kind = QStringLiteral("codex")},
        {.agentId = "stray", .kind = QStringLiteral("claude")},
    };
    // ada stays because "night" uses it. old-milo is retired on the strength of its seat and text.
    // stray has neither, so it is only reported as unexplained and not retired. codex appears in
    // neither list.
    const TeamRetirement::Plan plan = store->retireSupersededSeats(roster);
    EXPECT_EQ(plan.retirees, (QList<TeamRetirement::Retiree> {{"old-milo", "builder"}}));
    EXPECT_EQ(plan.unexplainedAgentIds, QStringList {"stray"});
    EXPECT_EQ(store->personaByRetiredAgent().value("old-milo"), "builder");
    EXPECT_FALSE(store->seats().contains(seatKey("builder", "room-2")));
    EXPECT_TRUE(store->seats().contains(seatKey("lead-p", "room-1")));
    EXPECT_FALSE(overrides.byRoom.contains("room-2")) << "no team: the override is cleared";
    // Unlike recordDeployment, the sweep returns its plan and does not call the hook. A caller
    // that ignores the result loses the list of agents to retire.
    EXPECT_TRUE(handed.isEmpty()) << "the application hands the sweep's plan over itself";
}

TEST(SeatedTeamAgentIds, MembersThenSortedScopesEachCanonicalAgentOnce)
{
    const QMap<QString, QString> teamByRoom {
        {"room-b", "night"}, {"room-a", "night"}, {"room-c", "day"}};
    const QMap<QString, QString> seats {
        {seatKey("lead", "room-b"), "claude"}, {seatKey("lead", "room-a"), "claude-code"},
        {seatKey("lead", "night"), "ada"},     {seatKey("tester", "room-c"), "sam"},
        {seatKey("tester", "extra"), "sam"},   {seatKey("tester", "night"), " "},
        {seatKey("builder", "room-a"), "ada"},
    };
    // Scopes are visited as extra, night, room-a, room-b for each member in turn. tester gives sam
    // and " "; its seat in room-c belongs to "day" and is not looked at. lead gives ada and
    // claude-code, and then "claude" in room-b, the same agent by its canonical id, so it is
    // skipped. builder's ada is a repeat. Ids keep the spelling found first, and a blank one is
    // not filtered out.
    EXPECT_EQ(seatedTeamAgentIds("night", {"tester", "lead", "builder"}, QStringLiteral("extra"),
                                 teamByRoom, seats),
              (QStringList {"sam", " ", "ada", "claude-code"}));
    // Without the extra scope only tester's seat under "night" is left, so sam is gone.
    EXPECT_EQ(seatedTeamAgentIds("night", {"tester"}, QString(), teamByRoom, seats),
              QStringList {" "});
}

} // namespace team_edits_test
