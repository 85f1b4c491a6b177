// The load-time team passes: pairing saved and deployed teams, and splitting personas that
// several teams share into team-owned copies; and the small helpers they share.
#include "teams/personas/builtin_personas.h"
#include "teams/store/recipe_lookups.h"
#include "teams/store/team_reconcile.h"

#include <gtest/gtest.h>

namespace team_reconcile_test {

namespace {

using RecipeLookups::seatKey;

// Two personas made here differ in nothing but id and owner, so a comparison between them turns on
// those fields. Without an owner the persona belongs to no team yet.
AgentRecipe user(const QString &id, std::optional<QString> owner = std::nullopt)
{
    // The bundled list must hold "reviewer": the result is dereferenced without a check.
    AgentRecipe p = *findRecipe("reviewer", bundledPersonas());
    p.id = id;
    p.origin = AgentRecipe::Origin::User;
    p.ownerTeamId = std::move(owner);
    return p;
}

// The name is the id in capitals ("design" becomes "DESIGN"), which lets a test tell a saved
// team's name from a deployed one's.
SavedTeam design(const QString &id, const QString &lead, const QStringList &members)
{
    return {id, id.toUpper(), lead, members, std::nullopt};
}

// Adoption runs before the split, so the split sees saved teams under the ids of their deployed
// counterparts. `rooms` maps a room to its team, and `current` names the team that has first claim
// on a shared id.
TeamLists splitOnce(const TeamLists &lists, const QMap<QString, QString> &rooms = {},
                    const std::optional<QString> &current = std::nullopt)
{
    return splitSharedPersonas(adoptDeployedTeamIds(lists), bundledPersonas(), rooms, current);
}

// The pointer reaches into `list`, so it holds only while that list lives unchanged. Callers keep
// the result of the split in a local for that reason.
const AgentRecipe *find(const QList<AgentRecipe> &list, const QString &id)
{
    for (const AgentRecipe &p : list)
        if (p.id == id)
            return &p;
    // Null means no persona has this id; tests assert on it before they rely on a copy they expect
    // to be new.
    return nullptr;
}

// Even without a second user the bundled persona is copied into the custom list, because a bundled
// one carries no owner. The copy keeps the id "reviewer", so the team's member list needs no
// rewrite.
TEST(SplitSharedPersonasTest, APersonaOfOneTeamGetsAUserCopyOwnedByIt)
{
    const TeamLists after
        = splitOnce({{}, {design("a", "lead-coordinator", {"reviewer"})}, {}, {}});
    // ASSERT rather than EXPECT, since the next lines dereference the pointer.
    ASSERT_TRUE(find(after.custom, "reviewer"));
    EXPECT_EQ(find(after.custom, "reviewer")->ownerTeamId, "a");
    EXPECT_EQ(find(after.custom, "reviewer")->origin, AgentRecipe::Origin::User);
    EXPECT_EQ(after.saved.first().memberRecipeIds, QStringList({"reviewer"}));
}

// Team a comes first and no team is current, so a keeps "reviewer" and b moves to "reviewer-b".
// The move must reach b's member list, the keys of its snapshots and its seats together, or one of
// them would still point at a's persona.
TEST(SplitSharedPersonasTest, ASecondTeamMovesToItsOwnCopyWithItsSnapshotAndSeats)
{
    SavedTeam b = design("b", "lead-coordinator", {"reviewer"});
    AgentRecipe snapshot = *findRecipe("reviewer", bundledPersonas());
    // This name differs from the bundled one, so finding it on the copy proves the copy was made
    // from b's snapshot.
    snapshot.name = "Verity as b knew her";
    b.personaSnapshots = QMap<QString, AgentRecipe> {{"reviewer", snapshot}};
    // A seat key names a room, not a team, so this map is what tells that the seat in "room-b"
    // belongs to b.
    const QMap<QString, QString> rooms {{"room-b", "b"}, {"room-a", "a"}};
    // The fields are custom personas, saved teams, deployed teams and seats. The third seat has
    // the team id "b" itself as its scope, so it must move without help from the room map.
    TeamLists lists {{},
                     {design("a", "lead-coordinator", {"reviewer"}), b},
                     {},
                     {{seatKey("reviewer", "room-b"), "verity-2"},
                      {seatKey("reviewer", "room-a"), "verity"},
                      {seatKey("reviewer", "b"), "verity-3"}}};

    const TeamLists after = splitOnce(lists, rooms);

    EXPECT_EQ(find(after.custom, "reviewer")->ownerTeamId, "a");
    // The new id is the shared id, a hyphen and the team id: "reviewer" and "b" give "reviewer-b".
    const AgentRecipe *copy = find(after.custom, "reviewer-b");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->ownerTeamId, "b");
    EXPECT_EQ(copy->sourceTemplateId, "reviewer");
    EXPECT_EQ(copy->name, "Verity as b knew her");
    EXPECT_EQ(after.saved.at(1).memberRecipeIds, QStringList({"reviewer-b"}));
    EXPECT_EQ(after.saved.at(1).personaSnapshots->keys(), QStringList({"reviewer-b"}));
    EXPECT_EQ(after.saved.at(1).personaSnapshots->value("reviewer-b").ownerTeamId, "b");
    // Just the persona half of a key changes. Agent "verity-2" keeps its seat in "room-b", now as
    // "reviewer-b", while the seat in a's room stays as it was.
    EXPECT_EQ(after.seats,
              (QMap<QString, QString> {{seatKey("reviewer-b", "room-b"), "verity-2"},
                                       {seatKey("reviewer", "room-a"), "verity"},
                                       {seatKey("reviewer-b", "b"), "verity-3"}}));
    // The repaired lists are their own fixed point.
    EXPECT_EQ(splitOnce(after, rooms), after);
}

// Being current outranks list order: b is second but keeps "reviewer", and the first team a is the
// one that moves to "reviewer-a".
TEST(SplitSharedPersonasTest, TheCurrentTeamKeepsTheSharedId)
{
    const TeamLists after
        = splitOnce({{}, {design("a", "x", {"reviewer"}), design("b", "x", {"reviewer"})}, {}, {}},
                    {}, QString("b"));
    EXPECT_EQ(find(after.custom, "reviewer")->ownerTeamId, "b");
    EXPECT_EQ(after.saved.first().memberRecipeIds, QStringList({"reviewer-a"}));
}

// Team c already owns a persona called "reviewer-b", the id b's copy would get, so the copy
// becomes "reviewer-b-2" and c's persona is not overwritten.
TEST(SplitSharedPersonasTest, ATakenCopyIdIsNumbered)
{
    const TeamLists after
        = splitOnce({{user("reviewer-b", QString("c"))},
                     {design("a", "x", {"reviewer"}), design("b", "x", {"reviewer"}),
                      design("c", "x", {"reviewer-b"})},
                     {},
                     {}});
    EXPECT_EQ(after.saved.at(1).memberRecipeIds, QStringList({"reviewer-b-2"}));
}

// Both personas are shared by a and b, which would normally cause a split. "old" is exempt because
// it is retired, "kept" because its owner c still exists.
TEST(SplitSharedPersonasTest, RetiredAndForeignOwnedPersonasAreLeftAlone)
{
    AgentRecipe retired = user("old");
    retired.retired = true;
    // Team c has no members, so it is the presence of the owner among the saved teams that counts,
    // not whether it uses the persona.
    const TeamLists lists {{retired, user("kept", QString("c"))},
                           {design("a", "x", {"old", "kept"}), design("b", "x", {"old", "kept"}),
                            design("c", "x", {})},
                           {},
                           {}};
    const TeamLists after = splitOnce(lists);
    EXPECT_EQ(after.saved.at(0).memberRecipeIds, QStringList({"old", "kept"}));
    EXPECT_EQ(after.saved.at(1).memberRecipeIds, QStringList({"old", "kept"}));
}

// No saved team is called "gone", so the owner field is treated as free: a takes over "mine" and b
// gets "mine-b".
TEST(SplitSharedPersonasTest, AnOwnerThatIsGoneGivesWayToTheFirstUser)
{
    const TeamLists after = splitOnce({{user("mine", QString("gone"))},
                                       {design("a", "x", {"mine"}), design("b", "x", {"mine"})},
                                       {},
                                       {}});
    EXPECT_EQ(find(after.custom, "mine")->ownerTeamId, "a");
    EXPECT_EQ(after.saved.at(1).memberRecipeIds, QStringList({"mine-b"}));
}

// Both teams have the same lead id, yet no copy is made and the id stays as it is.
TEST(SplitSharedPersonasTest, TheManagedSeatIsNeverAPersonaOfATeam)
{
    const TeamLists after = splitOnce(
        {{}, {design("a", "ondrel-managed", {}), design("b", "ondrel-managed", {})}, {}, {}});
    EXPECT_TRUE(after.custom.isEmpty());
    EXPECT_EQ(after.saved.at(1).leadRecipeId, "ondrel-managed");
}

// The cast lists its lead among the members too and the design does not, but they still count as
// the same composition. The design takes the cast's id, the cast takes the design's name, and
// owners that named the old id follow.
TEST(AdoptDeployedTeamIdsTest, PairsOneDesignWithOneCastOfTheSameComposition)
{
    DeployedTeam cast {"cast-1",        "Old name",
                       "ag-lead",       {"ag-lead", "ag-r"},
                       QString("lead"), QStringList {"reviewer", "lead"}};
    TeamLists lists {{user("own", QString("design"))},
                     {design("design", "lead", {"reviewer"})},
                     {cast},
                     {{seatKey("lead", "design"), "ag-lead"}}};
    const TeamLists after = adoptDeployedTeamIds(lists);
    EXPECT_EQ(after.saved.first().id, "cast-1");
    EXPECT_EQ(after.deployed.first().name, "DESIGN");
    EXPECT_EQ(after.custom.first().ownerTeamId, "cast-1");
    // Seats are not rekeyed here: the one under "design" keeps that scope after the team has
    // become "cast-1".
    EXPECT_EQ(after.seats, lists.seats);
    EXPECT_EQ(adoptDeployedTeamIds(after), after);

    // With a second design of the same composition the cast could belong to either, so neither is
    // paired.
    lists.saved.append(design("twin", "lead", {"reviewer"}));
    EXPECT_EQ(adoptDeployedTeamIds(lists).saved, lists.saved);

    // Lead "lead" matches on both sides, but a pair without members is not enough to adopt an id.
    TeamLists noMembers {{}, {design("design", "lead", {})}, {cast}, {}};
    noMembers.deployed.first().memberRecipeIds = QStringList();
    EXPECT_EQ(adoptDeployedTeamIds(noMembers), noMembers);
}

TEST(TeamHelpersTest, DeduplicateAndNumber)
{
    // Both start from the same persona, so after the edits below they differ in id and in the
    // letter case of name and role. That still makes them duplicates, and the first one stays.
    AgentRecipe a = user("a"), b = user("b");
    a.name = "Reviewer";
    a.role = "Critic";
    b.name = "reviewer";
    b.role = "critic";
    EXPECT_EQ(uniqueRecipes({a, b}), QList<AgentRecipe>({a}));
    // "Dev Pod" becomes "dev-pod"; that and "dev-pod-2" are taken, so counting goes on to 3.
    EXPECT_EQ(uniqueTeamSlug("Dev Pod", {"dev-pod", "dev-pod-2"}), "dev-pod-3");
    // The lead comes first, then the members without the empty id, the repeated "m" and the
    // managed seat.
    EXPECT_EQ(teamMemberRecipeIds("t", {design("t", "l", {"m", "", "m", "ondrel-managed"})}, {}),
              QStringList({"l", "m"}));
    // "owned" drops out through its owner and "m" through its place in design t, which leaves
    // "free".
    EXPECT_EQ(unusedPersonas({user("free"), user("owned", QString("t")), user("m")},
                             {design("t", "l", {"m"})}, {}),
              QList<AgentRecipe>({user("free")}));
    const std::optional<AgentRecipe> copy
        = teamCopyOfBuiltInPersona("reviewer", "alpha", bundledPersonas(), {});
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->id, "reviewer-alpha");
    EXPECT_EQ(copy->sourceTemplateId, "reviewer");
    EXPECT_FALSE(teamCopyOfBuiltInPersona("nobody", "alpha", bundledPersonas(), {}));
}

// The managed seat shows up twice in a deployed team, as agent "Ondrel" and as persona
// "ondrel-managed", and both entries have to go together.
TEST(ManagedSeatTest, PruningDropsTheSeatOnlyWhereTheDesignLostIt)
{
    const DeployedTeam withManaged {"t",
                                    "T",
                                    "lead",
                                    {"lead", "Ondrel", "x"},
                                    QString("lead"),
                                    QStringList {"ondrel-managed", "m"}};
    const DeployedTeam stripped = withManaged.removingManagedSeat();
    EXPECT_EQ(stripped.agentIds, QStringList({"lead", "x"}));
    EXPECT_EQ(stripped.memberRecipeIds, QStringList({"m"}));
    // When the managed persona is the lead, removal changes nothing, so the team keeps its lead.
    DeployedTeam managedLead = withManaged;
    managedLead.leadRecipeId = "ondrel-managed";
    EXPECT_EQ(managedLead.removingManagedSeat(), managedLead);

    // Without a saved design of the same id there is nothing to say the seat was dropped, so it
    // stays.
    EXPECT_EQ(RecipeLookups::pruneManagedSeats({withManaged}, {}),
              QList<DeployedTeam>({withManaged}));
    EXPECT_EQ(RecipeLookups::pruneManagedSeats({withManaged}, {design("t", "lead", {"m"})}),
              QList<DeployedTeam>({stripped}));
    EXPECT_EQ(
        RecipeLookups::pruneManagedSeats({withManaged}, {design("t", "lead", {"ondrel-managed"})}),
        QList<DeployedTeam>({withManaged}));
}

} // namespace

} // namespace team_reconcile_test
