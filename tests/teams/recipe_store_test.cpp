// The recipe store over real files in a temporary folder: the load and its repairs, the write
// procedure, refused files set aside, the persona, seat and room operations, and the lookups.
#include "recipe_folder_fixture.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace recipe_store_test {

namespace {

using RecipeLookups::seatKey;

using namespace recipe_folder_fixture;

TEST_F(RecipeStoreTest, WithoutAFolderItStartsFromTheBuiltInsAndMakesTheFolderOnItsFirstWrite)
{
    RecipeStore &s = load();
    EXPECT_FALSE(QFileInfo::exists(folder())) << "reading creates nothing";
    EXPECT_EQ(s.bundled(), bundledPersonas());
    EXPECT_TRUE(s.custom().isEmpty());
    // Without custom personas the full list is just the bundled ones.
    EXPECT_EQ(s.allRecipes().size(), 9);
    EXPECT_FALSE(s.currentTeamId());
    EXPECT_TRUE(allBytes().isEmpty());
    // Any write will do to make the folder; an avatar is the smallest.
    s.setAvatar(2, "agent");
    EXPECT_TRUE(QFileInfo(folder()).isDir());
}

TEST_F(RecipeStoreTest, EveryFileIsCompactSortedOwnerOnlyAndGoesWhenItsPayloadEmpties)
{
    RecipeStore &s = load();
    // Each of these five calls fills one of the five files checked below.
    s.saveCustom(userPersona("mine", "Mine", " Do the thing.\n"));
    s.setSeat("mine", "room-1", "mine-agent");
    s.setPersonaText("  Do the thing.\n", "mine-agent");
    s.setAvatar(4, "mine-agent");
    s.bindRetiredAgent("old-agent", "mine");

    for (const QString &name : QStringList {"custom.json", "seats.json", "persona-bindings.json",
                                            "avatar-bindings.json", "retired-agents.json"}) {
        // Qt reports the rights of the owner and of the current user separately. The test owns the
        // files, so both pairs are set, and any right for group or others would make the values
        // differ.
        EXPECT_EQ(QFileInfo(path(name)).permissions(),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                      | QFileDevice::WriteUser)
            << name.toStdString();
        // Indented JSON would have line breaks, so their absence shows the compact form.
        EXPECT_FALSE(bytes(name).contains('\n')) << name.toStdString();
    }
    // A seat's key is the persona id and the room id joined by the control character 0x1f, which
    // JSON has to write as an escape; the replace turns the raw byte into that form. The keys are
    // in sorted order, "bindings" before "schemaVersion".
    EXPECT_EQ(bytes("seats.json"),
              QByteArray("{\"bindings\":{\"mine\x1froom-1\":\"mine-agent\"},"
                         "\"schemaVersion\":1}")
                  .replace("\x1f", "\\u001f"));
    EXPECT_EQ(s.personaText("mine-agent"), "Do the thing.");
    EXPECT_EQ(s.personaText("MINE-AGENT"), "Do the thing.") << "letter case of the id ignored";

    // What the store wrote loads back as it was and a load writes nothing.
    const QHash<QString, QByteArray> written = allBytes();
    // Copies, not references, since the next load destroys the store they come from.
    const QList<AgentRecipe> custom = s.custom();
    const RecipeStore::SeatMap seats = s.seats();
    RecipeStore &again = load();
    EXPECT_EQ(again.custom(), custom);
    EXPECT_EQ(again.seats(), seats);
    EXPECT_EQ(allBytes(), written);

    // This was the only seat, so the file is removed and not left with an empty map.
    again.removeSeats({seatKey("mine", "room-1")});
    EXPECT_FALSE(QFileInfo::exists(path("seats.json")));
}

TEST_F(RecipeStoreTest, RefusedFilesReadAsEmptyAndAreSetAsideBeforeTheirNameIsWritten)
{
    // One record without a required key is enough to refuse the whole file: the good persona
    // beside it is not loaded either.
    QJsonObject bad = encodeAgentRecipe(userPersona("broken", "Broken"));
    bad.remove("strength");
    writeRecord("custom.json", "recipes",
                array({encodeAgentRecipe(userPersona("good", "Good")), bad}));
    writeFile("teams.json", R"({"schemaVersion": 1, "teams": [{"id": "t")");
    // The extra argument replaces the version 1 that the helper writes, so this file is well
    // formed but of a version the store does not read.
    writeRecord("seats.json", "bindings", QJsonObject {{"x\x1froom", "agent"}},
                {{"schemaVersion", 2}});
    const QByteArray customBefore = bytes("custom.json");
    const QByteArray seatsBefore = bytes("seats.json");

    RecipeStore &s = load();
    EXPECT_TRUE(s.custom().isEmpty());
    EXPECT_TRUE(s.savedTeams().isEmpty());
    EXPECT_TRUE(s.seats().isEmpty());
    // Loading only reads: a refused file stays under its own name until something has to be
    // written there.
    EXPECT_EQ(bytes("custom.json"), customBefore);

    // These two calls write custom.json and seats.json, and each moves the refused file away
    // first, so its contents are not lost.
    s.saveCustom(userPersona("new", "New"));
    s.setSeat("new", "room", "agent");

    const QStringList aside = QDir(folder()).entryList({"*.unreadable-*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(aside.size(), 2);
    // The time in the name comes from the manual clock, which makes the date part predictable.
    EXPECT_TRUE(aside.at(0).startsWith("custom.json.unreadable-20260101T"));
    EXPECT_EQ(bytes(aside.at(0)), customBefore);
    EXPECT_EQ(bytes(aside.at(1)), seatsBefore);
    // The new file holds only the persona just saved; nothing is taken over from the refused one.
    EXPECT_EQ(load().custom().size(), 1);
    // The truncated file is left as it was: nothing wrote its name.
    EXPECT_TRUE(bytes("teams.json").endsWith("\"t\""));
}

// Found by fuzzing take files, whose readers share the rule: a number past any integer was
// converted before its range was checked (undefined); the file is refused as any other that does
// not read.
TEST_F(RecipeStoreTest, AnAvatarPastAnyIntegerRefusesItsFile)
{
    // The number is larger than a 64-bit integer can hold. The valid avatar of "bo" in the same
    // file is lost with it, as the whole file counts as unread.
    writeRecord("avatar-bindings.json", "avatars", QJsonObject {{"ada", 3.3e21}, {"bo", 2}});
    EXPECT_TRUE(load().avatarBindings().isEmpty());
    writeRecord("avatar-bindings.json", "avatars", QJsonObject {{"ada", 4}, {"bo", 2}});
    EXPECT_EQ(load().avatarBindings().value("ada"), 4);
}

TEST_F(RecipeStoreTest, TheLoadRepairsItsFilesOnceAndASecondLoadChangesNoByte)
{
    // A stored copy of the lead persona under another name; the load puts its name back, from
    // "Ada" to "Ondrel Falcon".
    AgentRecipe lead = *findRecipe("lead-coordinator", bundledPersonas());
    lead.name = "Ada";
    lead.origin = AgentRecipe::Origin::User;
    writeRecord("custom.json", "recipes", array({encodeAgentRecipe(lead)}));
    // Two teams share the member "reviewer". The first keeps it and the second gets a copy of its
    // own under the id "reviewer-b", made from the persona's id and the team's.
    writeRecord("teams.json", "teams",
                array({encodeSavedTeam({"a", "A", "x", {"reviewer"}, std::nullopt}),
                       encodeSavedTeam({"b", "B", "x", {"reviewer"}, std::nullopt})}));
    // The deployed form of team b, which has to follow to the same copy. The current team "gone"
    // is not among the deployed ones, so the load drops it.
    writeRecord("deployments.json", "teams",
                array({encodeDeployedTeam(
                    {"b", "B", "verity", {"verity"}, std::nullopt, QStringList {"reviewer"}})}),
                {{"current", "gone"}});
    // The second room names a team that is not deployed, so its binding is removed.
    writeRecord("room-teams.json", "rooms",
                QJsonObject {{"room-b", "b"}, {"room-old", "removed-team"}});
    // Room b runs team b, so this seat moves with the copy: its key changes from "reviewer" to
    // "reviewer-b" and the agent stays.
    writeRecord("seats.json", "bindings", QJsonObject {{QString("reviewer\x1froom-b"), "verity"}});
    writeRecord("persona-bindings.json", "bindings",
                QJsonObject {{"verity", findRecipe("reviewer", bundledPersonas())->persona}});

    RecipeStore &s = load();
    EXPECT_EQ(s.custom().first().name, "Ondrel Falcon");
    EXPECT_FALSE(s.currentTeamId());
    EXPECT_EQ(s.roomTeams(), (RecipeStore::RoomTeams {{"room-b", "b"}}));
    EXPECT_EQ(s.savedTeams().at(1).memberRecipeIds, QStringList({"reviewer-b"}));
    EXPECT_EQ(s.seats(), (RecipeStore::SeatMap {{seatKey("reviewer-b", "room-b"), "verity"}}));
    EXPECT_EQ(s.deployedTeams().first().memberRecipeIds, QStringList({"reviewer-b"}));
    // No avatar file was written before the load: this binding was filled in by it.
    EXPECT_EQ(s.avatarBindings().value("verity"), 6);
    EXPECT_EQ(s.recipe("Verity")->id, "reviewer-b");

    // Taken after the first load, so it holds the repaired files. If a repair did not recognise
    // its own result, it would change the bytes again, for instance by copying the copy.
    const QHash<QString, QByteArray> repaired = allBytes();
    load();
    EXPECT_EQ(allBytes(), repaired);
    // Goes through the fixture's pointer, because the load above replaced the store that "s"
    // refers to.
    store->reload();
    EXPECT_EQ(allBytes(), repaired);
}

TEST_F(RecipeStoreTest, SavingAPersonaRecordsItAndFollowsItsSeatsAndSnapshots)
{
    // The saved team carries a snapshot of the persona under its old name, which the save below
    // has to renew.
    writeRecord("teams.json", "teams",
                array({encodeSavedTeam(
                    {"t",
                     "T",
                     "x",
                     {"mine"},
                     QMap<QString, AgentRecipe> {{"mine", userPersona("mine", "Old")}}})}));
    // The id "mine2" begins with "mine" but is another persona. Its agent must not get the text,
    // so seats have to be matched by the whole id.
    writeRecord("seats.json", "bindings",
                QJsonObject {{QString("mine\x1froom"), "ag"}, {QString("mine2\x1froom"), "other"}});
    RecipeStore &s = load();
    QList<AgentRecipe> saved;
    s.onPersonaSaved = [&](const AgentRecipe &p) { saved.append(p); };

    AgentRecipe edited = userPersona("mine", "New", "  Fresh words ");
    // A saved persona belongs to the user whatever origin it comes with.
    edited.origin = AgentRecipe::Origin::Bundled;
    s.saveCustom(edited);

    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().origin, AgentRecipe::Origin::User);
    EXPECT_EQ(s.savedTeams().first().personaSnapshots->value("mine").name, "New");
    // Only the agent seated as "mine" gets the text, and gets it trimmed.
    EXPECT_EQ(s.personaTextByAgent(), (QMap<QString, QString> {{"ag", "Fresh words"}}));
    // The same id replaces the stored persona and does not add a second one; the callback runs
    // again.
    s.saveCustom(userPersona("mine", "Newer"));
    EXPECT_EQ(s.custom().size(), 1);
    EXPECT_EQ(saved.size(), 2);
}

TEST_F(RecipeStoreTest, RetiredNamesFollowThePersonaAndCountTheirChanges)
{
    RecipeStore &s = load();
    s.saveCustom(userPersona("p", "Pat"));
    s.bindRetiredAgent("Claude-MCP", "p");
    // The agent's id is reduced to a key: lower case and without its "-mcp" ending, so
    // "Claude-MCP" becomes "claude".
    EXPECT_EQ(s.retiredNamesByAgentKey(), (QHash<QString, QString> {{"claude", "Pat"}}));
    // The version counts changes of the names, not saves: Pat to Patricia adds one, and saving
    // Patricia again adds none.
    const qint64 version = s.retiredNamesVersion();
    s.saveCustom(userPersona("p", "Patricia"));
    EXPECT_EQ(s.retiredNamesByAgentKey().value("claude"), "Patricia");
    EXPECT_EQ(s.retiredNamesVersion(), version + 1);
    s.saveCustom(userPersona("p", "Patricia"));
    EXPECT_EQ(s.retiredNamesVersion(), version + 1);
}

TEST_F(RecipeStoreTest, CurrentTeamChangesRewriteTheDeployments)
{
    writeRecord("deployments.json", "teams",
                array({encodeDeployedTeam({"t", "T", "a", {"a"}, std::nullopt, std::nullopt})}));
    RecipeStore &s = load();
    const QByteArray before = bytes("deployments.json");
    // No team was current, so this changes nothing and must not write; a rewrite in compact form
    // would change the helper's indented bytes.
    s.setCurrentTeamId(std::nullopt);
    EXPECT_EQ(bytes("deployments.json"), before);
    s.setCurrentTeamId(QString("t"));
    EXPECT_TRUE(bytes("deployments.json").contains("\"current\":\"t\""));
    EXPECT_EQ(s.currentDeployedTeam()->id, "t");
    s.setCurrentTeamId(std::nullopt);
    // Without a current team the key is left out, not written as null.
    EXPECT_FALSE(bytes("deployments.json").contains("current"));
}

// A world of two rooms and two deployed teams for the lookups.
class LookupsTest : public RecipeStoreTest
{
protected:
    // The data holds traps on purpose: blanks around a team's name and lead id, an agent id that
    // has a shorter key ("Claude-Code" is known as "claude"), and a team that records neither lead
    // nor member personas. The files must be written before load, which reads them.
    void SetUp() override
    {
        writeRecord("deployments.json", "teams",
                    array({encodeDeployedTeam({"alpha",
                                               " Alpha ",
                                               " lead-a ",
                                               {"x", "lead-a", "Claude-Code"},
                                               QString("lead"),
                                               QStringList {"member", "other"}}),
                           encodeDeployedTeam({"beta",
                                               "Beta",
                                               "b1",
                                               {"b1", "antigravity", "m-agent"},
                                               std::nullopt,
                                               std::nullopt})}));
        writeRecord("room-teams.json", "rooms",
                    QJsonObject {{"room-a", "alpha"}, {"room-b", "beta"}});
        // The blank seat in room a must give way to the same persona's seat for team alpha,
        // "m-agent". The room "xroom-a" only ends like room a and must not match it. Some literals
        // are split because a hex escape takes in the hex digits after it, so the "a" of "alpha"
        // would become part of the character.
        writeRecord("seats.json", "bindings",
                    QJsonObject {{QString("member\x1froom-a"), "   "},
                                 {QString("member\x1f"
                                          "alpha"),
                                  "m-agent"},
                                 {QString("other\x1froom-a"), "Claude-Code"},
                                 {QString("lead\x1f"
                                          "alpha"),
                                  "lead-seat"},
                                 {QString("other\x1fxroom-a"), "elsewhere"}});
        writeRecord("retired-agents.json", "bindings",
                    QJsonObject {{"claude-mcp", "lead"}, {"gone", "quick-coder"}});
        // A board inside room a, so a lookup by the board's id can lead to the room's team.
        boards.parents.insert("board-a", "room-a");
        load();
    }
};

TEST_F(LookupsTest, PersonasOfAgents)
{
    // The seat holds "Claude-Code", but the map is keyed by the agent's short form.
    EXPECT_EQ(store->personaIdByAgent().value("claude"), "other");
    EXPECT_EQ(store->personaIdByAgent().value("gone"), "quick-coder");
    // The retired agent "gone" is bound to this persona; letter case is ignored.
    EXPECT_EQ(store->recipe("GONE")->id, "quick-coder");
    // The agent leads to the persona id "other", but no persona of that id is in the library, so
    // nothing is returned.
    EXPECT_FALSE(store->recipe("claude"));
    EXPECT_EQ(store->personaIds("room-a"), (QSet<QString> {"member", "other"}));
    EXPECT_TRUE(store->personaIds("").isEmpty());
    // The seats are given as stored, the blank one included; it is left to the team lookups to
    // pass over it.
    EXPECT_EQ(store->seats("room-a"),
              (QMap<QString, QString> {{"member", "   "}, {"other", "Claude-Code"}}));
}

TEST_F(LookupsTest, TeamsOfRooms)
{
    const DeployedTeam alpha = *store->deployedTeam("room-a");
    // For "member" the room's seat is blank, so the team's seat "m-agent" counts; "other" has a
    // seat in the room itself.
    EXPECT_EQ(RecipeLookups::seatedMemberAgentIds(alpha, "room-a", store->seats()),
              QStringList({"m-agent", "Claude-Code"}));
    EXPECT_EQ(store->seatedAgentIds("room-a"), QStringList({"m-agent", "Claude-Code"}));
    // The lead persona has no seat in room a, so its seat for the team is used, before the lead
    // agent recorded with the team.
    EXPECT_EQ(store->leadAgentId("room-a"), "lead-seat");
    // Team beta records no member personas, so there are no seats to look up and its own agent
    // list is used.
    EXPECT_EQ(RecipeLookups::seatedAgentIds(*store->deployedTeam("room-b"), QString("room-b"),
                                            store->seats()),
              QStringList({"b1", "antigravity", "m-agent"}));
    // Without a room the seats play no part, and the agents recorded with the team are given.
    EXPECT_EQ(RecipeLookups::seatedAgentIds(alpha, std::nullopt, store->seats()),
              QStringList({"x", "lead-a", "Claude-Code"}));
    // The id is trimmed and the board is traced to room a. The set holds short keys, where the
    // ordered lists above keep the ids as written.
    EXPECT_EQ(store->roomTeamAgentIds(QString(" board-a ")), (QSet<QString> {"m-agent", "claude"}));
    // "agy" is another name for the agent "antigravity", which sits only in team beta.
    EXPECT_EQ(store->roomId("agy"), "room-b");
    EXPECT_FALSE(store->roomId("M-Agent")); // in the teams of both rooms
    EXPECT_EQ(store->roomId("B1"), "room-b");
    EXPECT_FALSE(store->roomId("x")); // room a's team seats others
    EXPECT_EQ(store->teamName(QString("board-a")), "Alpha");
    EXPECT_FALSE(store->teamName(QString("room-c")));
}

TEST_F(LookupsTest, TheCurrentTeamSpeaksFirst)
{
    // As yet no team is current, so the room's own team answers.
    EXPECT_EQ(store->activeTeamAgentIds(QString("room-b")),
              (QSet<QString> {"b1", "antigravity", "m-agent"}));
    store->setCurrentTeamId(QString("alpha"));
    // Room b runs its own team, in which the current team has no seat.
    EXPECT_EQ(store->teamName(QString("room-b")), "Beta");
    // Alpha's persona "member" does have a seat for the team, "m-agent", but only a seat in room b
    // itself would let alpha speak there.
    EXPECT_EQ(store->activeTeamAgentIds(QString("room-b")),
              (QSet<QString> {"b1", "antigravity", "m-agent"}));
    EXPECT_EQ(store->orderedActiveAgentIds(QString("room-b")),
              QStringList({"b1", "antigravity", "m-agent"}));
    EXPECT_EQ(store->teamAgentIds(QString("room-b"), QString("beta"), {}),
              (QSet<QString> {"b1", "antigravity", "m-agent"}));
    // A room bound to no team: the current team's own agents, lead first.
    EXPECT_EQ(store->activeTeamAgentIds(QString("room-c")),
              (QSet<QString> {"x", "lead-a", "claude"}));
    // Shown without the blanks that the stored name has around it.
    EXPECT_EQ(store->teamName(QString("room-c")), "Alpha");
    // Its lead id holds blanks, so it is not found among its agents to go first.
    EXPECT_EQ(store->orderedActiveAgentIds(QString("board-a")),
              QStringList({"x", "lead-a", "Claude-Code"}));
    // The current team also goes before a team asked for by id: beta is named here, but alpha
    // answers.
    EXPECT_EQ(store->teamAgentIds(std::nullopt, QString("beta"), {}),
              (QSet<QString> {"x", "lead-a", "claude"}));
    store->setCurrentTeamId(std::nullopt);
    // No deployed team has this id, and the agent passed along does not make up for it: there is
    // no result, as distinct from an empty set.
    EXPECT_FALSE(store->teamAgentIds(std::nullopt, QString("nobody"), {"a"}));
    EXPECT_EQ(store->teamAgentIds(std::nullopt, QString("beta"), {}),
              (QSet<QString> {"b1", "antigravity", "m-agent"}));
}

// Where the current team has a seat in a room bound to another team, it speaks there first.
TEST_F(LookupsTest, TheCurrentTeamSeatedInAnotherTeamsRoomSpeaksThere)
{
    // Gives the current team's persona a seat in room b, which is bound to beta; this one seat
    // makes alpha the team that speaks there.
    store->setSeat("member", "room-b", "m-b");
    store->setCurrentTeamId(QString("alpha"));
    // Alpha's other member has no seat in room b and none for the team, so it is left out.
    EXPECT_EQ(store->activeTeamAgentIds(QString("room-b")), (QSet<QString> {"m-b"}));
    EXPECT_EQ(store->orderedActiveAgentIds(QString("room-b")), QStringList({"m-b"}));
    EXPECT_EQ(store->teamName(QString("room-b")), "Alpha");
}

TEST_F(LookupsTest, ModelFamiliesAreFilledFromTheCatalog)
{
    AgentRecipe gpt = userPersona("gpt", "G");
    // Family and version are left unset, for the list of all recipes to fill in.
    gpt.model = {"claude-opus-5", "", ReasoningTier::Low, std::nullopt, std::nullopt};
    AgentRecipe spaced = gpt;
    spaced.id = "spaced";
    // The blank in front must not keep the model from being found in the catalog.
    spaced.model.prefers = " claude-opus-5";
    AgentRecipe pinned = gpt;
    pinned.id = "pinned";
    // A family that is already set is kept, even one the catalog does not know for this model.
    pinned.model.family = "own";
    store->saveCustom(gpt);
    store->saveCustom(spaced);
    store->saveCustom(pinned);
    const QList<AgentRecipe> all = store->allRecipes();
    // Takes for granted that the id is in the list; an unknown one would read past its end.
    const auto byId = [&](const QString &id) {
        return *std::find_if(all.cbegin(), all.cend(), [&](const auto &p) { return p.id == id; });
    };
    EXPECT_EQ(byId("gpt").model.family, "opus");
    EXPECT_EQ(byId("gpt").model.version, "latest");
    // The kind stays unset, although the model was found in the catalog.
    EXPECT_FALSE(byId("gpt").kind);
    EXPECT_EQ(byId("spaced").model.family, "opus");
    EXPECT_EQ(byId("pinned").model.family, "own");
    // The family is filled in only on the way out: the stored persona keeps it unset.
    EXPECT_FALSE(store->custom().first().model.family);
}

TEST_F(LookupsTest, RoomBindingsAndSeatRenames)
{
    QSignalSpy rooms(store.get(), &PersonaReading::teamByRoomChanged);
    // This team is not deployed and the next call names no room, so neither binds anything or
    // sends the signal.
    store->assignTeam("saved-only", "room-c");
    store->assignTeam("alpha", "");
    EXPECT_EQ(rooms.count(), 0);
    store->assignTeam("beta", "room-c");
    EXPECT_EQ(store->roomTeams().value("room-c"), "beta");
    // Clearing a room that has no team is no change, so the count stays at the one signal from the
    // binding.
    store->clearTeam("room-none");
    EXPECT_EQ(rooms.count(), 1);
    store->clearTeam("room-c");
    EXPECT_FALSE(store->roomTeams().contains("room-c"));
    // Removes the last bindings, and an empty map takes its file with it.
    store->clearAllRoomTeams();
    EXPECT_FALSE(QFileInfo::exists(path("room-teams.json")));

    // The persona "member" was so far known only by its seats; it must be in the library to give
    // its agent a name.
    store->saveCustom(userPersona("member", "Morgan Lee"));
    const QList<DiscussionAgent> roster {
        DiscussionAgent {.agentId = "m-agent", .displayName = "M Agent"},
        DiscussionAgent {.agentId = "gone", .displayName = "Gone"}};
    // A seated agent takes the name of its persona, and the retired agent "gone" that of the
    // bundled persona it is bound to. The order is not that of the roster.
    EXPECT_EQ(store->pendingSeatRenames(roster),
              (QList<SeatNameFollow::Rename> {{"gone", "Milo"}, {"m-agent", "Morgan Lee"}}));
    EXPECT_TRUE(store->pendingSeatRenames({}).isEmpty());
}

// Team t, led by the persona "lead" (seated for the team as lead-team and in room 1 as
// lead-room), with the member "m"; team u records no lead persona. Rooms 1 and 2 run t, room 3
// runs u.
class CoordinatorFollowUpTest : public RecipeStoreTest
{
protected:
    using Write = FakeRoomOverrides::Write;
    using Reason = RoomCoordinatorChangeReason;

    // The lead has two seats: its seat in room 1, "lead-room", is used there, while room 2 falls
    // back to "lead-team". Team u has a blank lead agent, so room 3 has no one to seed. The
    // overrides count as resolved before the load, which by itself writes none.
    void SetUp() override
    {
        writeRecord(
            "deployments.json", "teams",
            array({encodeDeployedTeam({"t",
                                       "T",
                                       "lead-team",
                                       {"lead-team", "m-agent"},
                                       QString("lead"),
                                       QStringList {"lead", "m"}}),
                   encodeDeployedTeam({"u", "U", " ", {"u-agent"}, std::nullopt, std::nullopt})}));
        writeRecord("room-teams.json", "rooms",
                    QJsonObject {{"room-1", "t"}, {"room-2", "t"}, {"room-3", "u"}});
        writeRecord("seats.json", "bindings",
                    QJsonObject {{QString("lead\x1ft"), "lead-team"},
                                 {QString("lead\x1froom-1"), "lead-room"},
                                 {QString("m\x1ft"), "m-agent"}});
        overrides.resolved = true;
        load();
    }
};

TEST_F(CoordinatorFollowUpTest, BindingSeedsTheLeadOnceResolvedEvenWhereClearedBefore)
{
    // Until the overrides are resolved, the store cannot tell whether a room already has one, so
    // the binding writes nothing.
    overrides.resolved = false;
    store->assignTeam("t", "room-5");
    EXPECT_TRUE(overrides.writes.isEmpty());

    overrides.resolved = true;
    // Binding a team is a fresh choice, so a coordinator cleared earlier is seeded again; the
    // general reconcile in the next test respects the clearing.
    overrides.cleared.insert("room-6");
    store->assignTeam("t", "room-6");
    EXPECT_EQ(overrides.writes, QList<Write>({{"room-6", "lead-team", Reason::Seed}}));
}

TEST_F(CoordinatorFollowUpTest, TheFirstResolveSeedsBoundRoomsButLeavesClearedOnesCleared)
{
    overrides.cleared.insert("room-2");
    store->reconcileRoomTeams();
    // Only room 1 is seeded: room 2 was cleared and the team of room 3 has no lead.
    EXPECT_EQ(overrides.writes, QList<Write>({{"room-1", "lead-room", Reason::Seed}}));

    overrides.resolved = false;
    overrides.writes.clear();
    store->reconcileRoomTeams();
    EXPECT_TRUE(overrides.writes.isEmpty());
}

TEST_F(CoordinatorFollowUpTest, AnOverrideOnTheLeadsTeamSeatFollowsItIntoTheRoom)
{
    // The override names the lead by its seat for the team, but room 1 has a seat of its own for
    // the same persona, so the override moves to that agent.
    overrides.byRoom.insert("room-1", "lead-team");
    store->assignTeam("t", "room-1");
    EXPECT_EQ(overrides.writes, QList<Write>({{"room-1", "lead-room", Reason::CastFollow}}));
    // Bound again: nothing drifted, nothing is written.
    store->assignTeam("t", "room-1");
    // Still only the write from the first binding.
    EXPECT_EQ(overrides.writes.size(), 1);
}

TEST_F(CoordinatorFollowUpTest, AMemberOfTheTeamGivesWayToTheLeadButAnOutsiderStays)
{
    // The override is matched to the team's agent "m-agent" without regard to letter case. Room 2
    // has no lead seat of its own, so the lead's team seat takes over.
    overrides.byRoom.insert("room-2", "M-Agent");
    store->assignTeam("t", "room-2");
    EXPECT_EQ(overrides.writes, QList<Write>({{"room-2", "lead-team", Reason::CastFollow}}));

    overrides.writes.clear();
    // An agent from outside the team was not put there by its line-up, so the binding leaves it in
    // place.
    overrides.byRoom.insert("room-2", "outsider");
    store->assignTeam("t", "room-2");
    EXPECT_TRUE(overrides.writes.isEmpty());
}

TEST_F(CoordinatorFollowUpTest, UnbindingClearsTheOverrideOfABoundRoomOnly)
{
    // Room 9 has no team, so there is no binding to end and no override to clear.
    store->clearTeam("room-9");
    EXPECT_TRUE(overrides.writes.isEmpty());
    overrides.byRoom.insert("room-1", "lead-room");
    store->clearTeam("room-1");
    // A write without an agent clears the override.
    EXPECT_EQ(overrides.writes, QList<Write>({{"room-1", std::nullopt, Reason::Unbind}}));
    // Ending the binding leaves the seats alone, so binding the team again finds the same lead
    // agent.
    EXPECT_EQ(store->seat("lead", "room-1"), "lead-room");
}

TEST_F(CoordinatorFollowUpTest, RetiringACoordinatorGivesEachRoomItsLeadOrNone)
{
    // Rooms 1 and 3 name the agent to be retired, room 2 another one that must stay.
    overrides.byRoom = {{"room-1", "gone"}, {"room-3", "gone"}, {"room-2", "kept"}};
    store->reseedCoordinators({});
    EXPECT_TRUE(overrides.writes.isEmpty());
    // The agent is matched without regard to letter case. Room 1 gets its lead's seat; room 3 is
    // cleared, since its team has no lead to take over.
    store->reseedCoordinators({"GONE"});
    EXPECT_EQ(overrides.writes,
              QList<Write>({{"room-1", "lead-room", Reason::Reseed},
                            {"room-3", std::nullopt, Reason::Reseed}}));
}

TEST_F(CoordinatorFollowUpTest, StaleOverridesAreRepairedAgainstTheRosterAgents)
{
    overrides.byRoom = {{"room-1", "ghost"}, {"room-9", "x"}, {"room-2", "lead-team"}};
    // An empty roster says nothing about who exists. Taken at its word it would make every
    // override look stale, so nothing is repaired.
    store->repairStaleCoordinators({});
    EXPECT_TRUE(overrides.writes.isEmpty());
    // A row without a kind is no agent, so the override naming it is stale.
    store->repairStaleCoordinators(
        {DiscussionAgent {.agentId = "lead-team", .kind = QString("claude")},
         DiscussionAgent {.agentId = "ghost"}});
    // Room 9 has no team and so no lead to fall back on: its override is cleared. Room 2 names an
    // agent that the roster does hold and is left alone.
    EXPECT_EQ(overrides.writes,
              QList<Write>({{"room-1", "lead-room", Reason::Reseed},
                            {"room-9", std::nullopt, Reason::Reseed}}));
}

TEST_F(CoordinatorFollowUpTest, ALeadChangeMovesOnlyOverridesOnThePreviousLead)
{
    overrides.byRoom = {{"room-1", "old-lead"}, {"room-2", "someone"}};
    // The lead agent of each room before the change. Room 2 has an override on someone else, which
    // was not following the lead and must not move.
    const QHash<QString, std::optional<QString>> previous {{"room-1", QString("old-lead")},
                                                           {"room-2", QString("old-lead")}};
    // The new lead persona has no seat in either room or for the team, so there is no agent to
    // move to and the override stays.
    store->moveLeadCoordinators({"room-1", "room-2"}, "t", "unseated", previous);
    EXPECT_TRUE(overrides.writes.isEmpty());
    store->moveLeadCoordinators({"room-1", "room-2"}, "t", "m", previous);
    // The persona "m" has no seat in room 1, so its seat for the team, "m-agent", is the one
    // written.
    EXPECT_EQ(overrides.writes, QList<Write>({{"room-1", "m-agent", Reason::LeadEdit}}));
}

} // namespace

} // namespace recipe_store_test
