/*
 * Checks how a bench of personas is grouped, ranked, sorted and offered for adding to a team. Most
 * cases feed personas together with a map of tool readiness and a map of the models each tool
 * lists, and the same two maps decide the bucket, the row's readiness line, the add control and
 * the hint. For a row the path is BenchRowFacts::of, then BenchAddChoice::of on its result. Drag
 * payloads and the search for a coordinator seat are covered as well. Results are mostly flattened
 * to lists of ids or titles, so one comparison checks both content and order.
 */
#include "teams/bench/bench_grouping.h"
#include "teams/bench/bench_row_facts.h"
#include "teams/bench/managed_coordinator_seat.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace bench_grouping_test {

using BenchGrouping::Bucket;
using BenchGrouping::CompareSort;
using BenchGrouping::Scheme;
using Action = BenchAddChoice::Item::Action;
using Tone = BenchRowFacts::Line::Tone;

namespace {

// The id doubles as the name, so the "Ada" in the expected messages further down is the id passed
// here. Without a kind the tool has to be worked out from the model, and the default model is a
// Claude one; a kind that is given wins over the model.
AgentRecipe persona(const QString &id, const QString &role = {}, std::optional<QString> kind = {},
                    const QString &model = QStringLiteral("claude-opus-4"),
                    const QString &fallback = {})
{
    AgentRecipe p;
    p.id = id;
    p.name = id;
    p.role = role;
    p.kind = std::move(kind);
    p.model = ModelSpec {model, fallback};
    return p;
}

QStringList ids(const QList<AgentRecipe> &personas)
{
    QStringList result;
    for (const AgentRecipe &p : personas)
        result.append(p.id);
    return result;
}

// Joins key and label, as in "coding=Build", so that one comparison covers the keys, the labels
// and the order of the buckets.
QStringList keys(const QList<Bucket> &buckets)
{
    QStringList result;
    for (const Bucket &b : buckets)
        result.append(b.key + QLatin1Char('=') + b.label);
    return result;
}

struct RoleCase
{
    const char *name;
    QString role;
    QString label;
};

class FunctionOfRoleTest : public testing::TestWithParam<RoleCase>
{
};

TEST_P(FunctionOfRoleTest, TheFirstMatchingKeywordListDecides)
{
    // A bench of one persona can fill only one bucket, so the label of that bucket tells which
    // function the role was given.
    const QList<Bucket> found
        = BenchGrouping::buckets({persona("p", GetParam().role)}, Scheme::Function, {}, {});
    // first() below needs a non-empty list, so a wrong count must end the test here.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().label, GetParam().label);
}

// Many roles match more than one keyword list, and these rows fix which list wins. "Design
// Reviewer" is Design although "Reviewer" alone is Quality, and "Code Editor" is Build although
// "Editor" alone is Quality. "Build Engineer" goes to Ship, not to Build, where a plain "Engineer"
// lands. A role that matches nothing, like an empty one, falls to Other. Reordering the lists or
// adding a keyword can move roles that are not being looked at, so add a row for each new overlap.
INSTANTIATE_TEST_SUITE_P(
    Roles, FunctionOfRoleTest,
    testing::Values(RoleCase {"TechnicalWriter", "Technical Writer", "Docs & Comms"},
                    RoleCase {"LaunchWriter", "Launch Writer", "Docs & Comms"},
                    RoleCase {"Writer", "Writer", "Write"},
                    RoleCase {"DesignReviewer", "Design Reviewer", "Design"},
                    RoleCase {"Reviewer", "Reviewer", "Quality"},
                    RoleCase {"CodeEditor", "Code Editor", "Build"},
                    RoleCase {"Editor", "Editor", "Quality"},
                    RoleCase {"BuildEngineer", "Build Engineer", "Ship"},
                    RoleCase {"Engineer", "Engineer", "Build"},
                    RoleCase {"TeamLead", "Team Lead", "Lead"},
                    RoleCase {"Coordinator", "Coordinator", "Lead"},
                    RoleCase {"DataAnalyst", "Data Analyst", "Research"},
                    RoleCase {"DevOpsLowerCased", "DevOps", "Ship"},
                    RoleCase {"CiWithoutBlank", "Magic", "Other"},
                    RoleCase {"CiWithBlank", "ci runner", "Ship"},
                    RoleCase {"Planner", "Product Planner", "Plan"},
                    RoleCase {"Ideas", "Strategist", "Ideas"}, RoleCase {"Empty", "", "Other"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BenchGroupingTest, AnEmptyBenchHasNoBucketsUnderAnyScheme)
{
    // A function with no persona gets no bucket, so an empty bench leaves an empty list and not a
    // row of empty buckets.
    for (Scheme scheme : {Scheme::Function, Scheme::Provider, Scheme::ReadyHere})
        EXPECT_TRUE(BenchGrouping::buckets({}, scheme, {}, {}).isEmpty());
}

TEST(BenchGroupingTest, FunctionBucketsFollowTheTableOrderAndKeepInputOrder)
{
    // The reviewer comes first here but its bucket comes last, so the order of the buckets does
    // not come from the input. Inside the Quality bucket "r1" still precedes "r2".
    const QList<AgentRecipe> bench {persona("r1", "Reviewer"), persona("c1", "Coder"),
                                    persona("l1", "Lead"), persona("r2", "QA")};
    const QList<Bucket> found = BenchGrouping::buckets(bench, Scheme::Function, {}, {});
    EXPECT_EQ(keys(found), (QStringList {"lead=Lead", "coding=Build", "review=Quality"}));
    EXPECT_EQ(ids(found.at(2).agents), (QStringList {"r1", "r2"}));
}

TEST(BenchGroupingTest, ProviderBucketsPutTheKnownToolsFirstAndOthersByLabel)
{
    // "x" has the default Claude model but the kind "x-tool", and is grouped by the kind. "g" and
    // "m" have no kind, so their models place them: gpt-5 under codex and gemini-2.5-pro under
    // antigravity. "x-tool" comes before "a-tool" here, and the result shows them the other way
    // round.
    const QList<AgentRecipe> bench {persona("x", {}, "x-tool"),
                                    persona("o", {}, "ollama"),
                                    persona("c", {}, "claude"),
                                    persona("a", {}, "a-tool"),
                                    persona("g", {}, std::nullopt, "gpt-5"),
                                    persona("m", {}, std::nullopt, "gemini-2.5-pro"),
                                    persona("l", {}, std::nullopt, "llama3")};
    const QList<Bucket> found = BenchGrouping::buckets(bench, Scheme::Provider, {}, {});
    EXPECT_EQ(keys(found),
              (QStringList {"claude=Claude", "codex=Codex", "antigravity=Antigravity",
                            "ollama=Local", "a-tool=a-tool", "x-tool=x-tool"}));
    // "l" has no kind, and llama3 points to none of the other tools, so it falls back to Claude
    // and not to the Local bucket.
    EXPECT_EQ(ids(found.first().agents), (QStringList {"c", "l"}));
}

TEST(BenchGroupingTest, ReadyHereClassesByReadinessModelsAndTheOneRecastOption)
{
    const AgentRecipe signedOut = persona("so", {}, "cursor");
    const AgentRecipe missingModel = persona("mm", {}, "claude", "claude-x", "claude-y");
    const AgentRecipe fallbackListed = persona("fb", {}, "claude", "claude-x", "claude-z");
    const AgentRecipe unverified = persona("uv", {}, "x-tool");
    const AgentRecipe noEntry = persona("ne", {}, "ollama");
    const QList<AgentRecipe> bench {signedOut, missingModel, fallbackListed, unverified, noEntry};
    // claude offers only claude-z. "mm" asks for claude-x with claude-y as its fallback and finds
    // neither, while "fb" is saved by its fallback claude-z.
    const CLIModelMap models {{"claude", {"claude-z"}}};

    // Two or more other tools ready: nobody is re-cast in one click.
    const CLIReadinessMap twoReady {{"claude", CLIReadiness::Ready},
                                    {"codex", CLIReadiness::UnknownAuth},
                                    {"antigravity", CLIReadiness::Ready},
                                    {"cursor", CLIReadiness::SignedOut}};
    QList<Bucket> found = BenchGrouping::buckets(bench, Scheme::ReadyHere, twoReady, models);
    EXPECT_EQ(keys(found),
              (QStringList {"ready=Ready", "needsSignIn=Needs sign-in",
                            "needsInstall=Not installed", "unverified=Unverified"}));
    EXPECT_EQ(ids(found.at(0).agents), (QStringList {"fb"}));
    EXPECT_EQ(ids(found.at(1).agents), (QStringList {"so"}));
    // The tool itself is ready here. A persona that finds neither of its models shares the bucket
    // of tools that are not installed.
    EXPECT_EQ(ids(found.at(2).agents), (QStringList {"mm"}));
    // A tool without an entry in the readiness map is unknown, not missing, and so gets a bucket
    // of its own.
    EXPECT_EQ(ids(found.at(3).agents), (QStringList {"uv", "ne"}));

    // One tool ready besides Cursor: it can be re-cast in one click, so it is ready.
    const CLIReadinessMap oneReady {{"claude", CLIReadiness::Ready},
                                    {"cursor", CLIReadiness::SignedOut}};
    // Cursor is still signed out in this map. The same persona was under Needs sign-in a moment
    // ago; only the number of other ready tools has changed.
    found = BenchGrouping::buckets({signedOut}, Scheme::ReadyHere, oneReady, {});
    EXPECT_EQ(keys(found), (QStringList {"ready=Ready"}));
}

TEST(BenchGroupingTest, RankingScoresLeadsThreeAndMembersOneAndKeepsTies)
{
    const QList<AgentRecipe> bench {persona("none1"), persona("member5"), persona("lead2"),
                                    persona("none2")};
    QList<SavedTeam> teams;
    for (int i = 0; i < 5; ++i)
        teams.append(SavedTeam {.id = QString::number(i), .memberRecipeIds = {"member5"}});
    // Leading counts three and membership one. "lead2" leads two teams and scores 2 x 3 = 6, ahead
    // of "member5" with 5 x 1 = 5, although it is in fewer teams. "none1" and "none2" tie at 0 and
    // keep the order of the bench.
    teams[0].leadRecipeId = "lead2";
    teams[1].leadRecipeId = "lead2";
    EXPECT_EQ(ids(BenchGrouping::rankByTeamUse(bench, teams)),
              (QStringList {"lead2", "member5", "none1", "none2"}));
    // Counts teams without the weights: "lead2" gives 2 here, not 6.
    EXPECT_EQ(BenchGrouping::teamUseCount("member5", teams), 5);
    EXPECT_EQ(BenchGrouping::teamUseCount("lead2", teams), 2);
    EXPECT_EQ(BenchGrouping::teamUseCount("none1", teams), 0);
}

TEST(BenchGroupingTest, TabMembersFallBackToEveryPersonaForAllAndUnknownKeys)
{
    const QList<AgentRecipe> bench {persona("l", "Lead"), persona("c", "Coder")};
    const QList<Bucket> found = BenchGrouping::buckets(bench, Scheme::Function, {}, {});
    EXPECT_EQ(ids(BenchGrouping::members("all", bench, found)), (QStringList {"l", "c"}));
    EXPECT_EQ(ids(BenchGrouping::members("coding", bench, found)), (QStringList {"c"}));
    // "claude" is a key of the provider scheme and matches no function bucket. A tab key left over
    // from another scheme therefore shows the whole bench and not an empty page.
    EXPECT_EQ(ids(BenchGrouping::members("claude", bench, found)), (QStringList {"l", "c"}));
}

TEST(BenchGroupingTest, SchemesReadOnlyTheirExactRawValues)
{
    EXPECT_EQ(BenchGrouping::schemeFromRaw("provider"), Scheme::Provider);
    EXPECT_EQ(BenchGrouping::schemeFromRaw("readyHere"), Scheme::ReadyHere);
    // Function is the fallback, so its own name "function" and an unknown text give the same
    // result. Capitals matter: "Provider" is not "provider".
    for (const char *raw : {"Provider", "readyhere", "", "other", "function"})
        EXPECT_EQ(BenchGrouping::schemeFromRaw(raw), Scheme::Function) << raw;
}

struct CanonicalCase
{
    const char *name;
    QString role;
    QString canonical;
};

class CanonicalRoleTest : public testing::TestWithParam<CanonicalCase>
{
};

TEST_P(CanonicalRoleTest, DropsTheToolNameAndMapsOldNames)
{
    EXPECT_EQ(BenchGrouping::canonicalRole(GetParam().role), GetParam().canonical);
}

// A bracket at the end is dropped only when it names a tool or an alias of one, in any case:
// "(CODEX)" and "(claude-code)" go, "(Opus)" stays. Renaming then needs an exact match. " Coder "
// loses its blanks and becomes "Feature Coder", while "coder" stays as it is, and "Coder\n" keeps
// its line break and so matches no old name.
INSTANTIATE_TEST_SUITE_P(
    Roles, CanonicalRoleTest,
    testing::Values(CanonicalCase {"Claude", "Reviewer (Claude)", "Reviewer"},
                    CanonicalCase {"CodexCapitals", "Reviewer (CODEX)", "Reviewer"},
                    CanonicalCase {"Gemini", "Reviewer (gemini)", "Reviewer"},
                    CanonicalCase {"Antigravity", "Reviewer (Antigravity)", "Reviewer"},
                    CanonicalCase {"Ollama", "Reviewer (ollama)", "Reviewer"},
                    CanonicalCase {"Alias", "Reviewer (claude-code)", "Reviewer"},
                    CanonicalCase {"OtherBracket", "Reviewer (Opus)", "Reviewer (Opus)"},
                    CanonicalCase {"CoderTrimmed", " Coder ", "Feature Coder"},
                    CanonicalCase {"LowerCoder", "coder", "coder"},
                    CanonicalCase {"Brainstormer", "Brainstormer", "Option Generator"},
                    CanonicalCase {"LineBreakKept", "Coder\n", "Coder\n"},
                    CanonicalCase {"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BenchGroupingTest, AlternativesShareTheCanonicalRoleInLibraryOrder)
{
    // Its role comes down to "Reviewer", which "c" and "d" share once their own brackets are
    // dropped. The persona itself is in the library too and must not be offered as its own
    // alternative.
    const AgentRecipe own = persona("a", "Reviewer (Claude)");
    const QList<AgentRecipe> library {own, persona("b", "Writer"), persona("c", "Reviewer (Codex)"),
                                      persona("d", "Reviewer")};
    EXPECT_EQ(ids(BenchGrouping::alternatives(own, library)), (QStringList {"c", "d"}));
}

TEST(BenchGroupingTest, CompareSortIsCodePointOrderWithTiesKept)
{
    QList<BenchRowFacts> rows;
    // The last name is a plain E followed by the combining accent U+0301. Compared as typed, its E
    // (U+0045) would sort before the Z of "Zed"; composed to U+00C9 it sorts after the "a" of
    // "alice" (U+0061). The two rows named "alice" check that ties keep their order.
    for (const auto &[id, name, model] :
         {std::tuple {"1", "alice", "gpt-5"}, std::tuple {"2", "Zed", "claude-b"},
          std::tuple {"3", "alice", "claude-a"}, std::tuple {"4", "E\u0301mile", "o3"}}) {
        BenchRowFacts row;
        row.recipe = persona(id);
        row.recipe.name = QString::fromUtf8(name);
        row.recipe.model.prefers = model;
        rows.append(row);
    }
    const auto order = [](const QList<BenchRowFacts> &sorted) {
        QStringList result;
        for (const BenchRowFacts &row : sorted)
            result.append(row.recipe.id);
        return result;
    };
    EXPECT_EQ(order(BenchGrouping::sorted(rows, CompareSort::None)),
              (QStringList {"1", "2", "3", "4"}));
    // Upper case before lower case; the composed "É" after both.
    EXPECT_EQ(order(BenchGrouping::sorted(rows, CompareSort::Name)),
              (QStringList {"2", "1", "3", "4"}));
    EXPECT_EQ(order(BenchGrouping::sorted(rows, CompareSort::Model)),
              (QStringList {"3", "2", "1", "4"}));
}

TEST(BenchCandidatesTest, LeaveOutTheTeamAndRetiredAndPutStrandedLast)
{
    AgentRecipe retired = persona("retired");
    retired.retired = true;
    // Holds one persona for each reason to be left out: the lead, a member and a retired one. Only
    // "stranded" and "free" can remain, so the checks below are about their order alone.
    const QList<AgentRecipe> library {persona("lead"), persona("stranded", {}, "cursor"),
                                      persona("member"), retired, persona("free", {}, "ollama")};
    const SavedTeam team {.id = "t", .leadRecipeId = "lead", .memberRecipeIds = {"member"}};
    // ollama has no entry here, and that does not count as stranded: "free" simply keeps its place
    // in the library order.
    const CLIReadinessMap readiness {{"claude", CLIReadiness::Ready},
                                     {"cursor", CLIReadiness::Missing}};
    // Cursor could be re-cast to Claude: not stranded.
    EXPECT_EQ(ids(TeamsHome::benchCandidates(library, team, readiness)),
              (QStringList {"stranded", "free"}));
    // The local model is no coding tool to re-cast onto.
    const CLIReadinessMap nothingElse {{"claude", CLIReadiness::Missing},
                                       {"cursor", CLIReadiness::Missing},
                                       {"ollama", CLIReadiness::Ready}};
    // Now no tool is left that "stranded" could move to, so it drops behind "free", whose own tool
    // is ready. It is still listed, only last.
    EXPECT_EQ(ids(TeamsHome::benchCandidates(library, team, nothingElse)),
              (QStringList {"free", "stranded"}));
}

TEST(TeamDragTest, PayloadsRoundTripAndOtherTextsAreRefused)
{
    EXPECT_EQ(TeamsHome::Drag::benchPersona("critic-2").text(), "tallowin.bench:critic-2");
    EXPECT_EQ(TeamsHome::Drag::member("ada").text(), "tallowin.member:ada");
    // Everything after the prefix is the id, dots and blanks included, so ids need no escaping.
    EXPECT_EQ(TeamsHome::Drag::decode("tallowin.bench:a.b c"),
              TeamsHome::Drag::benchPersona("a.b c"));
    EXPECT_EQ(TeamsHome::Drag::decode("tallowin.member:ada"), TeamsHome::Drag::member("ada"));
    // A prefix with no id behind it is refused, and so is one with a capital letter. Text dragged
    // in from elsewhere must give no value, not a payload with an odd id.
    for (const char *text :
         {"tallowin.member:", "tallowin.bench:", "Tallowin.member:ada", "ada", ""})
        EXPECT_EQ(TeamsHome::Drag::decode(text), std::nullopt) << text;
    const QStringList dropped {"tallowin.bench:x", "tallowin.member:y", "hello",
                               "tallowin.member:z", "tallowin.member:y"};
    // Each of the two functions passes over the other kind and foreign text. Order and repeats are
    // kept, so a caller that needs each id once has to remove the second "y" itself.
    EXPECT_EQ(TeamsHome::droppedMemberIds(dropped), (QStringList {"y", "z", "y"}));
    EXPECT_EQ(TeamsHome::droppedBenchIds(dropped), (QStringList {"x"}));
}

struct FactsCase
{
    const char *name;
    AgentRecipe persona;
    CLIReadinessMap readiness;
    CLIModelMap models;
    BenchRowFacts::Line line;
    BenchAddChoice::Form form;
    QString toolTip;
    QStringList menu; // item titles, "-" for the divider
};

class BenchRowFactsTest : public testing::TestWithParam<FactsCase>
{
};

TEST_P(BenchRowFactsTest, LineAndAddControlFollowTheReadiness)
{
    const FactsCase &c = GetParam();
    // The line and the add control are both derived from this one value, which is why each row of
    // the table states the two together.
    const BenchRowFacts facts = BenchRowFacts::of(c.persona, c.readiness, c.models, {});
    EXPECT_EQ(facts.readinessLine(), c.line);
    const BenchAddChoice choice = BenchAddChoice::of(facts);
    EXPECT_EQ(choice.form, c.form);
    EXPECT_EQ(choice.toolTip, c.toolTip);
    QStringList titles;
    for (const BenchAddChoice::Item &item : choice.items)
        titles.append(item.action == Action::Divider ? QStringLiteral("-") : item.title);
    EXPECT_EQ(titles, c.menu);
}

// With one other usable tool there is a single way to re-cast, so the control does it directly.
const CLIReadinessMap codexSignedOutOneOther {{"codex", CLIReadiness::SignedOut},
                                              {"claude", CLIReadiness::Ready}};
// Cursor counts as usable although its sign-in is unknown. That makes two ways to re-cast, and the
// choice moves into a menu.
const CLIReadinessMap codexSignedOutTwoOthers {{"codex", CLIReadiness::SignedOut},
                                               {"claude", CLIReadiness::Ready},
                                               {"cursor", CLIReadiness::UnknownAuth}};

// A tool without a readiness entry reads as ready here, although the ReadyHere buckets call it
// Unverified. Where the models map is empty, the model is not checked: the codex rows with the
// default Claude model are judged by their tool alone. ModelUnavailable has no fallback and gets a
// menu, whereas FallbackModel finds gpt-5 in the list and keeps the plain Add, with a warning
// line. Each menu ends with "Add anyway", so a warning does not block adding.
INSTANTIATE_TEST_SUITE_P(
    Cases, BenchRowFactsTest,
    testing::Values(FactsCase {"UnknownIsReady",
                               persona("Ada", {}, "x-tool"),
                               {},
                               {},
                               {"Ready on this computer", Tone::Success},
                               BenchAddChoice::Form::Add,
                               "Add Ada to the crew",
                               {}},
                    FactsCase {"OneOtherToolIsPortable",
                               persona("Ada", {}, "codex"),
                               codexSignedOutOneOther,
                               {},
                               {"Runs on Claude Code here", Tone::Secondary},
                               BenchAddChoice::Form::RecastAndAdd,
                               "Runs on Claude Code here — re-cast from Codex, same tier of model",
                               {}},
                    FactsCase {"TwoOtherToolsGiveTheMenu",
                               persona("Ada", {}, "codex"),
                               codexSignedOutTwoOthers,
                               {},
                               {"Sign in to Codex", Tone::Warning},
                               BenchAddChoice::Form::WarningMenu,
                               "Sign in to Codex",
                               {"Run on Claude Code instead, and add",
                                "Run on Cursor instead, and add", "Sign in to Codex…", "-",
                                "Add anyway"}},
                    FactsCase {"NotInstalledNothingElse",
                               persona("Ada", {}, "codex"),
                               {{"codex", CLIReadiness::Missing}},
                               {},
                               {"Needs Codex", Tone::Warning},
                               BenchAddChoice::Form::WarningMenu,
                               "Needs Codex",
                               {"Install Codex…", "-", "Add anyway"}},
                    FactsCase {"ModelUnavailable",
                               persona("Ada", {}, "codex", "gpt-9"),
                               {{"codex", CLIReadiness::Ready}},
                               {{"codex", {"gpt-5"}}},
                               {"No gpt-9 in Codex", Tone::Warning},
                               BenchAddChoice::Form::WarningMenu,
                               "No gpt-9 in Codex",
                               {"Choose another model on the card", "-", "Add anyway"}},
                    FactsCase {"FallbackModel",
                               persona("Ada", {}, "codex", "gpt-9", "gpt-5"),
                               {{"codex", CLIReadiness::Ready}},
                               {{"codex", {"gpt-5"}}},
                               {"Runs on gpt-5 here", Tone::Warning},
                               BenchAddChoice::Form::Add,
                               "Ada will run on gpt-5 here",
                               {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BenchAddChoiceTest, TheModelSetUpItemPassesTheToolKind)
{
    const BenchRowFacts facts
        = BenchRowFacts::of(persona("Ada", {}, "codex", "gpt-9"), {{"codex", CLIReadiness::Ready}},
                            {{"codex", {"gpt-5"}}}, {});
    const BenchAddChoice choice = BenchAddChoice::of(facts);
    // The item titled "Choose another model on the card" in the table above. It is a set-up action
    // like any other, so whoever handles it learns the tool only from its kind.
    EXPECT_EQ(choice.items.first().action, Action::SetUp);
    EXPECT_EQ(choice.items.first().kind, "codex");
}

TEST(BenchAddHintTest, NamesTheFirstStuckCandidateAndCountsTheRest)
{
    const QString opening
        = QStringLiteral("Click or drag onto the crew to add. Hover a face for the full card.");
    // Claude Code is signed out and three other tools are ready. That is more than the single one
    // a one-click re-cast needs, so a Claude persona counts as stuck.
    const CLIReadinessMap readiness {{"claude", CLIReadiness::SignedOut},
                                     {"codex", CLIReadiness::Ready},
                                     {"cursor", CLIReadiness::Ready},
                                     {"antigravity", CLIReadiness::Ready}};
    const AgentRecipe ada = persona("Ada", {}, "claude");
    EXPECT_EQ(benchAddHint({persona("Bo", {}, "codex")}, readiness, {}), opening);
    // "Bo" comes first but can run, so the hint passes over him and names Ada without counting
    // anyone else.
    EXPECT_EQ(benchAddHint({persona("Bo", {}, "codex"), ada}, readiness, {}),
              opening + " Ada needs Claude Code, which isn't ready on this computer.");
    const AgentRecipe wantsModel = persona("Ada", {}, "codex", "M");
    const CLIModelMap models {{"codex", {"gpt-5"}}};
    // All three are stuck, but not for the same reason: the first lacks a model, the other two a
    // tool. The sentence takes its reason from the first and only counts the rest, hence "2 more".
    // Putting another persona first would change the wording.
    EXPECT_EQ(benchAddHint({wantsModel, ada, persona("Cy", {}, "claude")}, readiness, models),
              opening + " Ada and 2 more want M, which Codex doesn’t offer on this computer.");
    // Not installed, but one other tool is ready: not stuck.
    const CLIReadinessMap oneOther {{"claude", CLIReadiness::Missing},
                                    {"codex", CLIReadiness::Ready}};
    EXPECT_EQ(benchAddHint({ada}, oneOther, {}), opening);
}

TEST(ManagedCoordinatorSeatTest, FindsTheFirstServerHostedKindTrimmedAndLowerCased)
{
    const auto agent = [](const char *id, std::optional<QString> kind) {
        return DiscussionAgent {.agentId = id, .displayName = id, .kind = std::move(kind)};
    };
    EXPECT_EQ(managedCoordinatorSeat({agent("a", std::nullopt), agent("b", "claude")}),
              std::nullopt);
    // The kind must match as a whole once trimmed and lower-cased: "a" only begins with the right
    // word and is passed over. "b" matches despite its blank, capital and line break, and wins
    // over "c" by coming first.
    EXPECT_EQ(managedCoordinatorSeat(
                  {agent("a", "tallowin-ish"), agent("b", " Tallowin\n"), agent("c", "tallowin")})
                  ->agentId,
              "b");
    EXPECT_EQ(managedCoordinatorSeat({}), std::nullopt);
}

} // namespace

} // namespace bench_grouping_test
