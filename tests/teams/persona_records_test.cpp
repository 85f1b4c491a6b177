// The persona and team records: their JSON, equality, the built-in table, model resolution,
// the lead name and refresh, slugs, seat renames, the merge and the snapshots.
#include "realtime/managed_coordinator_name.h"
#include "teams/personas/builtin_personas.h"
#include "teams/personas/model_resolution.h"
#include "teams/personas/recipe_json.h"
#include "teams/personas/team_records.h"
#include "teams/recipe_store.h"
#include "teams/room_team_adoption.h"
#include "teams/team_casting.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace persona_records_test {

namespace {

// The kind stays unset and the model is fixed, so records made here differ just in id and name
// unless a test changes more.
AgentRecipe persona(const QString &id, const QString &name = {})
{
    AgentRecipe p;
    p.id = id;
    p.name = name.isEmpty() ? id : name;
    p.model.prefers = QStringLiteral("claude-sonnet-5");
    return p;
}

// Starts from a properly encoded record, so a test that spoils one value knows that this value is
// the reason for a refusal.
QJsonObject minimalJson()
{
    return encodeAgentRecipe(persona("p"));
}

TEST(AgentRecipeJsonTest, OptionalKeysStayOutAndRoundTrip)
{
    const QJsonObject json = minimalJson();
    // An unset optional must leave its key out, rather than write a null or an empty value.
    for (const char *key : {"kind", "retired", "needs", "ownerTeamId", "sourceTemplateId"})
        EXPECT_FALSE(json.contains(QLatin1String(key))) << key;
    EXPECT_FALSE(json.value("model").toObject().contains("family"));
    const std::optional<AgentRecipe> back = decodeAgentRecipe(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, persona("p"));

    AgentRecipe full = persona("q");
    full.kind = "codex";
    // These values sit close to "unset" on purpose: false and the empty owner id must come back as
    // set values, and the needs must keep the order b, a. A decoder that treated empty as missing
    // would fail the comparison below.
    full.retired = false;
    full.needs = QStringList {"b", "a"};
    full.ownerTeamId = "";
    full.sourceTemplateId = "reviewer";
    full.model.family = "sonnet";
    full.model.version = "latest";
    EXPECT_EQ(decodeAgentRecipe(encodeAgentRecipe(full)), full);
}

// A name for the test and one edit that must make a valid record unreadable.
struct RefusedRecipe
{
    const char *name;
    // Edits the object in place; the test passes in its own fresh copy, so rows don't affect one
    // another.
    std::function<void(QJsonObject &)> change;
};

class RefusedRecipeTest : public testing::TestWithParam<RefusedRecipe>
{
};

TEST_P(RefusedRecipeTest, FailsToDecode)
{
    QJsonObject json = minimalJson();
    GetParam().change(json);
    EXPECT_FALSE(decodeAgentRecipe(json));
}

// Decoding is strict: a missing part, an unknown word or a value of the wrong JSON type refuses
// the whole record instead of putting a default in its place. "3" as text is not taken for the
// number 3.
INSTANTIATE_TEST_SUITE_P(
    Records, RefusedRecipeTest,
    testing::Values(
        RefusedRecipe {"NoStrength", [](QJsonObject &j) { j.remove("strength"); }},
        RefusedRecipe {"NoStats", [](QJsonObject &j) { j.remove("stats"); }},
        RefusedRecipe {"UnknownOrigin", [](QJsonObject &j) { j.insert("origin", "server"); }},
        RefusedRecipe {"UnknownTier",
                       [](QJsonObject &j) {
                           // value() returns a copy, so the changed model must be inserted again;
                           // without that the record would stay valid and the test would fail.
                           QJsonObject m = j.value("model").toObject();
                           m.insert("requires", "extreme");
                           j.insert("model", m);
                       }},
        RefusedRecipe {"AvatarAsText", [](QJsonObject &j) { j.insert("avatar", "3"); }},
        // A number past any integer was converted before its range was checked (undefined).
        RefusedRecipe {"AvatarPastAnyInteger", [](QJsonObject &j) { j.insert("avatar", 3.3e21); }},
        RefusedRecipe {"AStatPastAnyInteger",
                       [](QJsonObject &j) {
                           // The size, about 3.3e21, is far beyond a 64-bit integer, which ends
                           // near 9.2e18. The minus sign covers the lower end, as the avatar row
                           // covers the upper.
                           QJsonObject stats = j.value("stats").toObject();
                           stats.insert("cre", -3.3e21);
                           j.insert("stats", stats);
                       }},
        RefusedRecipe {"RetiredAsText", [](QJsonObject &j) { j.insert("retired", "yes"); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AgentRecipeTest, EqualityTellsRetiredStatesAndNeedsOrderApart)
{
    AgentRecipe a = persona("p");
    AgentRecipe b = a;
    // Unset and false are different stored states, so the records are unequal, yet both mean "not
    // retired" to isRetired().
    b.retired = false;
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.isRetired());
    EXPECT_FALSE(b.isRetired());
    a.needs = QStringList {"x", "y"};
    b = a;
    b.needs = QStringList {"y", "x"};
    EXPECT_NE(a, b);
    AgentRecipe gemini = persona("g");
    gemini.model.prefers = "gemini-3";
    // The effective kind is worked out from the model on request; the stored kind stays unset, as
    // the next line checks, so it wouldn't be written to JSON.
    EXPECT_EQ(gemini.effectiveKind(), "antigravity");
    EXPECT_FALSE(gemini.kind);
}

// The family and version of a spec, the installed tool's version if known, and the model id that
// must be launched.
struct ResolveCase
{
    const char *name;
    std::optional<QString> family;
    std::optional<QString> version;
    std::optional<QString> installed;
    QString resolved;
};

class ResolvedModelTest : public testing::TestWithParam<ResolveCase>
{
};

TEST_P(ResolvedModelTest, PicksTheModelToLaunch)
{
    // The preferred model, the fallback and the catalog's "claude-fable-6" are three different
    // ids, so the result shows which route was taken.
    ModelSpec spec {"claude-fable-5-1", "claude-opus-5", ReasoningTier::Low, GetParam().family,
                    GetParam().version};
    // A copy, because the loop below rewrites the fable versions and the built-in catalog must
    // stay as it is for other tests.
    CLICatalog catalog = CLICatalog::builtIn();
    // Every fable version needs a tool newer than the one installed in the "TooOld" rows.
    for (CLICatalogOption &model : catalog.kinds["claude"].models) {
        if (model.id == "fable")
            model.versions = QList<CLICatalogOption> {{"claude-fable-6", "Fable 6", {}, "9.0"}};
    }
    EXPECT_EQ(resolvedModel(spec, "claude", catalog, GetParam().installed), GetParam().resolved);
}

INSTANTIATE_TEST_SUITE_P(
    Specs, ResolvedModelTest,
    testing::Values(
        ResolveCase {"PinnedVersion", "fable", "claude-fable-5-1", "1.0", "claude-fable-5-1"},
        ResolveCase {"CapitalLatestIsAPin", "fable", "Latest", "1.0", "Latest"},
        ResolveCase {"TooOldDegrades", "fable", "latest", "2.0", "claude-opus-5"},
        ResolveCase {"UnknownToolTakesTheFirst", "fable", "latest", std::nullopt, "claude-fable-6"},
        ResolveCase {"NewEnoughTool", "fable", std::nullopt, "9.1", "claude-fable-6"},
        ResolveCase {"UnlistedFamily", "mystery", "latest", "1.0", "claude-fable-5-1"},
        ResolveCase {"EmptyFamily", "", "latest", "1.0", "claude-fable-5-1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ResolvedModelTest, TheManagedCoordinatorResolvesToNothing)
{
    // An empty result is the expected answer here, not a failed lookup: this persona names no
    // model to launch.
    EXPECT_EQ(resolvedModel(managedCoordinatorPersona().model, "claude", CLICatalog::builtIn(),
                            "2.1.300"),
              "");
}

TEST(BuiltInPersonasTest, KeepTheirTextsAndOrder)
{
    const QList<AgentRecipe> &all = bundledPersonas();
    // ASSERT rather than EXPECT, because the lines below index into the list and a shorter one
    // must stop the test first.
    ASSERT_EQ(all.size(), 9);
    EXPECT_EQ(all.first().name, "Ondrel Falcon");
    EXPECT_EQ(all.first().weakness, QString::fromUtf8("Won\u2019t grind deep solo work"));
    EXPECT_EQ(all.at(7).tagline,
              QString::fromUtf8("Diverges fast \u2014 only options, no bad ideas yet."));
    // The apostrophes are compared exactly: this text and the next use the straight one, while the
    // text at index 4 uses the curly one. Unifying them would break these checks.
    EXPECT_TRUE(all.at(2).persona.contains("the card's edge"));
    EXPECT_TRUE(all.at(3).persona.contains("the card doesn't name"));
    EXPECT_TRUE(all.at(4).persona.contains(QString::fromUtf8("author\u2019s voice")));
    QStringList retired;
    for (const AgentRecipe &p : all) {
        EXPECT_EQ(p.origin, AgentRecipe::Origin::Bundled);
        EXPECT_EQ(p.model.version, "latest");
        if (p.isRetired())
            retired.append(p.id);
    }
    // The ids were gathered in table order, so this checks both which personas are retired and the
    // order they stand in.
    EXPECT_EQ(retired, QStringList({"coder", "skeptic"}));
    EXPECT_EQ(CrewPreset::all().size(), 5);
    EXPECT_EQ(CrewPreset::all().first().name, QString::fromUtf8("Writers\u2019 Room"));
    EXPECT_EQ(CrewPreset::all().at(1).memberRecipeIds, QStringList({"quick-coder", "reviewer"}));
}

TEST(BuiltInPersonasTest, FindsTheManagedCoordinatorUnderItsLiveName)
{
    // Before a name is set, the live name is "Ondrel". The lookups take a pointer to this object,
    // so a later set() shows in the next lookup.
    ManagedCoordinatorName live;
    EXPECT_EQ(findRecipe("ondrel-managed", {}, &live)->name, "Ondrel");
    EXPECT_EQ(findRecipe("ondrel-managed", {})->kind, "tallowin");
    live.set("Atlas");
    EXPECT_EQ(findRecipe("ondrel-managed", {}, &live)->name, "Atlas");
    // Clearing the name brings the default back; it doesn't leave the persona nameless.
    live.set(std::nullopt);
    EXPECT_EQ(findRecipe("ondrel-managed", {}, &live)->name, "Ondrel");
    EXPECT_FALSE(findRecipe("Lead-Coordinator", bundledPersonas()));
    // Retired personas can still be found by id; being retired doesn't hide them from this lookup.
    EXPECT_TRUE(findRecipe("skeptic", bundledPersonas())->isRetired());
    // A record in the given list beats the managed one with the same id, and keeps its own name
    // even though a live name is passed.
    AgentRecipe own = persona("ondrel-managed", "Mine");
    EXPECT_EQ(findRecipe("ondrel-managed", {own}, &live)->name, "Mine");
}

// A model id and the name that a lead running it is shown under.
struct LeadNameCase
{
    const char *name;
    QString model;
    QString display;
};

class LeadNameTest : public testing::TestWithParam<LeadNameCase>
{
};

TEST_P(LeadNameTest, NamesTheLeadAfterItsModel)
{
    EXPECT_EQ(leadDisplayName(GetParam().model), GetParam().display);
}

// The first known word decides, after blanks and capitals are evened out: " GPT-opus " holds two
// known words and takes the one for gpt. Without a known word, an initial is used, and for
// "claude-haiku-4" it is the H of haiku, not the C of claude. "42" has no letter and gives X.
INSTANTIATE_TEST_SUITE_P(
    Models, LeadNameTest,
    testing::Values(LeadNameCase {"Fable", "claude-fable-5-1", "Ondrel Falcon"},
                    LeadNameCase {"Opus", "claude-opus-5", "Ondrel Orca"},
                    LeadNameCase {"FirstWordWins", " GPT-opus ", "Ondrel Goose"},
                    LeadNameCase {"Composer", "composer-2.5", "Ondrel Condor"},
                    LeadNameCase {"Initial", "claude-haiku-4", "Ondrel-H"},
                    LeadNameCase {"NoLetter", "42", "Ondrel-X"}),
    [](const auto &info) { return std::string(info.param.name); });

// The refresh returns a record when it changed something and nothing otherwise. It looks at the
// fields separately, so a lead can keep its own model while its old default name is replaced.
TEST(LeadRefreshTest, ReplacesOnlyOldDefaults)
{
    const AgentRecipe builtIn = bundledPersonas().first();
    AgentRecipe stored = builtIn;
    stored.name = "Ada";
    stored.model = {"claude-opus-5", "x", ReasoningTier::High, std::nullopt, std::nullopt};
    stored.reasoningEffort = "high";
    stored.persona = "my own words";
    const std::optional<AgentRecipe> refreshed = refreshingLeadDefaults(stored);
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->name, "Ondrel Falcon");
    EXPECT_EQ(refreshed->model, builtIn.model);
    EXPECT_EQ(refreshed->reasoningEffort, "low");
    // Text that the user wrote survives, although the name, model and effort around it were
    // replaced.
    EXPECT_EQ(refreshed->persona, "my own words");

    AgentRecipe boss = builtIn;
    boss.name = "Boss";
    boss.model.prefers = "claude-sonnet-5";
    boss.reasoningEffort = "max";
    // None of these three values counts as an old default, so there is nothing to refresh.
    EXPECT_FALSE(refreshingLeadDefaults(boss));

    AgentRecipe onlyName = boss;
    onlyName.name = "Ada";
    EXPECT_EQ(refreshingLeadDefaults(onlyName)->model, boss.model);
    // The name "Ada" is replaced on the lead alone; another persona may carry it.
    EXPECT_FALSE(refreshingLeadDefaults(persona("reviewer", "Ada")));
}

struct SlugCase
{
    const char *name;
    QString text;
    QString slug;
};

class TeamSlugTest : public testing::TestWithParam<SlugCase>
{
};

TEST_P(TeamSlugTest, MakesTheTeamId)
{
    EXPECT_EQ(teamSlug(GetParam().text), GetParam().slug);
}

// A run of other characters becomes one hyphen and none is left at the ends: "  Dev  Pod!! " gives
// "dev-pod". Letters and digits outside ASCII are kept, with letters lowered, so ids aren't
// limited to a to z. If nothing remains, the id is "team", never empty.
INSTANTIATE_TEST_SUITE_P(
    Names, TeamSlugTest,
    testing::Values(
        SlugCase {"Apostrophe", QString::fromUtf8("Writers\u2019 Room"), "writers-room"},
        SlugCase {"OuterSpaces", "  Dev  Pod!! ", "dev-pod"},
        SlugCase {"Accents", QString::fromUtf8("\u00c9quipe 2"),
                  QString::fromUtf8("\u00e9quipe-2")},
        SlugCase {"ArabicDigit", QString::fromUtf8("T \u0663"), QString::fromUtf8("t-\u0663")},
        SlugCase {"Bangs", "!!!", "team"}, SlugCase {"Hyphens", "---", "team"},
        SlugCase {"Empty", "", "team"}, SlugCase {"Underscore", "A_B", "a-b"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AgentSlugTest, NumbersTakenIds)
{
    EXPECT_EQ(agentSlug("  Kit Carson! ", {}), "kit-carson");
    EXPECT_EQ(agentSlug("!!", {}), "agent");
    EXPECT_EQ(agentSlug(QString::fromUtf8("S\u00e9an"), {}), QString::fromUtf8("s\u00e9an"));
    // Numbering starts at 2 and goes on to the first free number: "writer" and "writer-2" are
    // taken, so the result is "writer-3".
    EXPECT_EQ(agentSlug("Writer", {"writer", "writer-2"}), "writer-3");
}

TEST(NewPersonaTest, StartsBlankWithAFreeIdAndTheNextFace)
{
    const AgentRecipe first = AgentRecipe::newPersona({});
    EXPECT_EQ(first.id, "persona");
    EXPECT_EQ(first.avatar, 1);
    EXPECT_EQ(first.name, "");
    EXPECT_EQ(first.role, "Specialist");
    EXPECT_EQ(first.colorHex, "#3B82F6");
    EXPECT_EQ(first.model,
              (ModelSpec {"claude-opus-4-8", "claude-sonnet-5", ReasoningTier::High,
                          QStringLiteral("opus"), QStringLiteral("latest")}));
    EXPECT_EQ(first.reasoningEffort, "high");
    EXPECT_EQ(first.stats, (RecipeStats {50, 85, 60, 85, 60}));
    EXPECT_EQ(first.origin, AgentRecipe::Origin::User);
    EXPECT_EQ(first.kind, "claude");
    // These are optionals, so the test is whether they are set, not what they hold: a retired flag
    // stored as false would fail here too.
    EXPECT_FALSE(first.retired || first.needs || first.ownerTeamId || first.sourceTemplateId);

    // Eight fillers and one record that already owns the id "persona" make nine. The next face is
    // then 2 rather than 10, because the faces start over, and the id must move on to "persona-2".
    QList<AgentRecipe> nine;
    for (int i = 0; i < 8; ++i)
        nine << persona("p" + QString::number(i));
    nine << persona("persona");
    const AgentRecipe next = AgentRecipe::newPersona(nine);
    EXPECT_EQ(next.avatar, 2);
    EXPECT_EQ(next.id, "persona-2");
}

// A hyphen followed by digits at the end is a seat number. One such tail is cut, so "a-1-2" gives
// "a-1", while "coder-" and "coder-x" have no digits there and stay whole. The result is also in
// lower case.
TEST(SeatBaseIdTest, CutsOnlyANumberedTail)
{
    EXPECT_EQ(seatBaseId("Coder-12"), "coder");
    EXPECT_EQ(seatBaseId("coder"), "coder");
    EXPECT_EQ(seatBaseId("coder-x"), "coder-x");
    EXPECT_EQ(seatBaseId("coder-"), "coder-");
    EXPECT_EQ(seatBaseId("a-1-2"), "a-1");
}

TEST(SeatNameFollowTest, RenamesOnlyAgentsWhoseIdWitnessesTheirName)
{
    // Maps an agent id to its persona id. "ghost" has no entry in the agent names below, which
    // must simply leave it out.
    const QHash<QString, QString> seats {{"kit", "coder"},         {"gordon-2", "editor"},
                                         {"kitty", "coder"},       {"blank", "nameless"},
                                         {"same", "same-persona"}, {"ghost", "coder"}};
    const QHash<QString, QString> agentNames {{"kit", "Kit"},
                                              {"gordon-2", "Gordon"},
                                              {"kitty", "Kit"},
                                              {"blank", "Blank"},
                                              {"same", "Same"}};
    const QHash<QString, QString> personaNames {{"coder", " Kit Carson "},
                                                {"editor", "Gordon Lee"},
                                                {"nameless", "  "},
                                                {"same-persona", "Same"}};
    // "kit" and "gordon-2" match their names once the seat number is cut, so they follow their
    // personas, with outer blanks trimmed. "kitty" is called Kit, which its id doesn't bear out,
    // so it keeps that name. A blank persona name or an unchanged one gives no rename. The result
    // is in id order, which the hash itself doesn't provide.
    EXPECT_EQ(SeatNameFollow::renames(seats, agentNames, personaNames),
              (QList<SeatNameFollow::Rename> {{"gordon-2", "Gordon Lee"}, {"kit", "Kit Carson"}}));
}

TEST(TeamChangedTest, NeedsTwoDifferentNonBlankIds)
{
    // Blanks around an id are ignored, so " t1 " and "t1" are the same team and nothing has
    // changed.
    EXPECT_FALSE(RoomTeamAdoptionNotice::shouldAdopt(QString(" t1 "), QString("t1")));
    EXPECT_FALSE(RoomTeamAdoptionNotice::shouldAdopt(QString("t1"), std::nullopt));
    EXPECT_TRUE(RoomTeamAdoptionNotice::shouldAdopt(QString("t1"), QString("t2")));
}

TEST(TeamRecordJsonTest, OptionalsAndStrictSnapshots)
{
    SavedTeam saved {"t", "T", "lead", {"m"}, std::nullopt};
    QJsonObject json = encodeSavedTeam(saved);
    EXPECT_FALSE(json.contains("personaSnapshots"));
    EXPECT_EQ(decodeSavedTeam(json), saved);
    // An empty map is not the same as no snapshots: it must be written and come back as an empty
    // map, not as unset.
    saved.personaSnapshots = QMap<QString, AgentRecipe>();
    // A named value, because the comma in the QMap type would split the macro's arguments below.
    const QMap<QString, AgentRecipe> none;
    EXPECT_EQ(decodeSavedTeam(encodeSavedTeam(saved))->personaSnapshots, none);
    // The single snapshot has an id and nothing else. That one bad entry refuses the whole team
    // instead of being dropped.
    json.insert("personaSnapshots", QJsonObject {{"m", QJsonObject {{"id", "m"}}}});
    EXPECT_FALSE(decodeSavedTeam(json));

    DeployedTeam deployed {"t", "T", "a", {"a"}, std::nullopt, std::nullopt};
    QJsonObject cast = encodeDeployedTeam(deployed);
    EXPECT_FALSE(cast.contains("leadRecipeId"));
    EXPECT_EQ(decodeDeployedTeam(cast), deployed);
    // The agent ids are required, unlike the lead's recipe id, which was left out above and still
    // decoded.
    cast.remove("agentIds");
    EXPECT_FALSE(decodeDeployedTeam(cast));
}

TEST(MergedPersonasTest, UserRecordsTakeTheBuiltInsPlaces)
{
    const AgentRecipe b1 = persona("b", "first"), b2 = persona("b", "second");
    // "b" stays second, where the built-in stood, and of its two user records the later one wins.
    // "x" and "y" match no built-in and follow at the end in their own order.
    EXPECT_EQ(mergedPersonas({persona("a"), persona("b"), persona("c")},
                             {persona("x"), b1, persona("y"), b2}),
              QList<AgentRecipe>({persona("a"), b2, persona("c"), persona("x"), persona("y")}));
    const AgentRecipe x2 = persona("x", "again");
    // Repeated ids are folded just when they replace a built-in; here both "x" records remain.
    EXPECT_EQ(mergedPersonas({}, {persona("x"), x2}), QList<AgentRecipe>({persona("x"), x2}));
}

TEST(SnapshotsTest, FollowTheMembersWithoutReplacingKeptCopies)
{
    const QList<AgentRecipe> library {persona("L"), persona("M")};
    // "M" is listed twice, yet gets one snapshot, since the map is keyed by id. The lead is stored
    // as well, although it isn't among the members.
    SavedTeam team {"t", "T", "L", {"M", "M"}, std::nullopt};
    team = team.refreshingSnapshots(library);
    ASSERT_TRUE(team.personaSnapshots);
    EXPECT_EQ(team.personaSnapshots->keys(), QStringList({"L", "M"}));

    const QList<AgentRecipe> edited {persona("L"), persona("M", "Edited")};
    // A refresh fills in missing copies but keeps one that exists, so editing the library doesn't
    // alter a saved team. replacingSnapshots, called next, is the way to push an edit through.
    EXPECT_EQ(team.refreshingSnapshots(edited).personaSnapshots->value("M").name, "M");
    EXPECT_EQ(replacingSnapshots({team}, persona("M", "Edited"))
                  .first()
                  .personaSnapshots->value("M")
                  .name,
              "Edited");

    // "M" has left the team, so its copy must go, and the blank id must not create an entry. "L"
    // is both lead and member and is still stored once.
    team.memberRecipeIds = {"", "L"};
    team = team.refreshingSnapshots(library);
    EXPECT_EQ(team.personaSnapshots->keys(), QStringList({"L"}));
    team.leadRecipeId = "";
    team.memberRecipeIds = {};
    // With no ids left, the snapshots become unset again rather than an empty map, so the key
    // stays out of the team's JSON.
    EXPECT_FALSE(team.refreshingSnapshots(library).personaSnapshots);
}

} // namespace

} // namespace persona_records_test
