/*
 * Checks how a persona's tool and model decide whether it can run on this computer, and what the
 * user reads when it can't. The tool kind comes from the persona or its model prefix, and is
 * looked up in a readiness map and a list of live models to give an availability. Blocked personas
 * are then grouped by tool, and those groups feed the summary and the recruit notice. The same
 * readings decide where a persona could be recast and which personas sort last. The inputs are
 * small hand-built maps, and the tests don't depend on one another's order; the label test reads
 * the built-in catalog.
 */
#include "teams/persona_readiness.h"

#include "teams/catalog/cli_catalog.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace persona_readiness_test {

using Case = PersonaAvailability::Case;
using PersonaReadiness::Blocker;

namespace {

// One row of the prefix table. The name becomes the test's suffix, so it must be unique in the
// suite and made of characters GoogleTest accepts, with no blanks or hyphens.
struct KindCase
{
    const char *name;
    QString model;
    QString kind;
};

class CliKindForModelTest : public testing::TestWithParam<KindCase>
{
};

TEST_P(CliKindForModelTest, ReadsTheKindFromTheModelPrefix)
{
    EXPECT_EQ(cliKindForModel(GetParam().model), GetParam().kind);
}

// Capitals don't matter, but blanks do: " gpt-4o-mini" starts with a space, matches no prefix and
// ends up as "claude". That is also the result for an empty or unknown model, and for "o4-mini",
// although "o1" and "o3-pro" give "codex".
INSTANTIATE_TEST_SUITE_P(
    Models, CliKindForModelTest,
    testing::Values(KindCase {"GptMini", "gpt-4o-mini", "codex"},
                    KindCase {"GptOss", "gpt-oss-120b-medium", "codex"},
                    KindCase {"Capitals", "GPT-4O-MINI", "codex"},
                    KindCase {"ExactlyO1", "o1", "codex"}, KindCase {"O3Prefix", "o3-pro", "codex"},
                    KindCase {"O4IsNotCodex", "o4-mini", "claude"},
                    KindCase {"CodexPrefix", "codex-mini", "codex"},
                    KindCase {"GeminiPro", "gemini-3.1-pro-high", "antigravity"},
                    KindCase {"GeminiFlash", "gemini-2.0-flash", "antigravity"},
                    KindCase {"Claude", "claude-haiku-4-5-20251001", "claude"},
                    KindCase {"Empty", "", "claude"}, KindCase {"Llama", "llama3.2", "claude"},
                    KindCase {"LeadingBlankIsNotTrimmed", " gpt-4o-mini", "claude"}),
    [](const auto &info) { return std::string(info.param.name); });

// The kind has no default value, so a caller must choose between a kind of its own and
// std::nullopt, which leaves it to the model. The name repeats the id.
AgentRecipe persona(const QString &id, std::optional<QString> kind, const QString &model = {},
                    QString fallback = {})
{
    AgentRecipe p;
    p.id = id;
    p.name = id;
    p.kind = std::move(kind);
    p.model = ModelSpec {model, std::move(fallback)};
    return p;
}

// Cursor is deliberately not Ready here: the recast cases still expect it in their lists, which
// shows that UnknownAuth counts as usable.
const CLIReadinessMap allReady {{"claude", CLIReadiness::Ready},
                                {"codex", CLIReadiness::Ready},
                                {"cursor", CLIReadiness::UnknownAuth},
                                {"antigravity", CLIReadiness::Ready},
                                {"ollama", CLIReadiness::Ready}};

TEST(PersonaReadiness, TheToolKindIsTheOwnKindElseTheModels)
{
    EXPECT_EQ(PersonaReadiness::toolKind(persona("a", "cursor", "gpt-4o-mini")), "cursor");
    EXPECT_EQ(PersonaReadiness::toolKind(persona("a", std::nullopt, "gpt-4o-mini")), "codex");
    // An optional holding a null string still has a value, so the model isn't consulted: the
    // result is empty, not "codex". Testing the string for emptiness instead of the optional for a
    // value would change this.
    EXPECT_EQ(PersonaReadiness::toolKind(persona("a", QString(), "gpt-4o-mini")), "");
}

// One call of recastOptions and the list it must return. The whole list is compared, so a wrong
// order fails just as a wrong tool does.
struct RecastCase
{
    const char *name;
    AgentRecipe persona;
    CLIReadinessMap readiness;
    // When true, "ollama" is left out of the options even if it is ready; the first two rows
    // differ in nothing else.
    bool codingToolsOnly;
    QStringList options;
};

class RecastOptionsTest : public testing::TestWithParam<RecastCase>
{
};

TEST_P(RecastOptionsTest, ListsOtherUsableToolsInAscendingOrder)
{
    EXPECT_EQ(PersonaReadiness::recastOptions(GetParam().persona, GetParam().readiness,
                                              GetParam().codingToolsOnly),
              GetParam().options);
}

// The persona's present tool isn't offered: "gemini-2.0-flash" means antigravity, so that row
// lists claude, codex and cursor. SignedOut, Missing and CannotRun rule a tool out, and a tool
// with no entry in the map isn't offered either, so an empty map gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Personas, RecastOptionsTest,
    testing::Values(RecastCase {"EveryToolReady",
                                persona("p", "codex"),
                                allReady,
                                false,
                                {"antigravity", "claude", "cursor", "ollama"}},
                    RecastCase {"CodingToolsOnly",
                                persona("p", "codex"),
                                allReady,
                                true,
                                {"antigravity", "claude", "cursor"}},
                    RecastCase {"KindFromTheModel",
                                persona("p", std::nullopt, "gemini-2.0-flash"),
                                allReady,
                                true,
                                {"claude", "codex", "cursor"}},
                    RecastCase {"OnlyUsableTools",
                                persona("p", "claude"),
                                {{"claude", CLIReadiness::SignedOut},
                                 {"codex", CLIReadiness::Missing},
                                 {"cursor", CLIReadiness::CannotRun},
                                 {"antigravity", CLIReadiness::SignedOut}},
                                true,
                                {}},
                    RecastCase {"EmptyReadiness", persona("p", "claude"), {}, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PersonaReadiness, AvailabilityFollowsTheToolAndTheLiveModels)
{
    // Antigravity is left out on purpose, to tell a tool without a reading from one with a bad
    // reading.
    const CLIReadinessMap readiness {{"claude", CLIReadiness::SignedOut},
                                     {"codex", CLIReadiness::UnknownAuth},
                                     {"cursor", CLIReadiness::CannotRun}};
    const CLIModelMap live {{"codex", {"gpt-5", "gpt-5-mini"}}, {"claude", {}}};
    // Fixes the two maps so that the lines below differ in the persona alone. It captures them by
    // reference, which is fine while both live in this test body.
    const auto of
        = [&](const AgentRecipe &p) { return PersonaReadiness::availability(p, readiness, live); };
    // The extra parentheses are needed: the preprocessor doesn't treat braces as grouping, so the
    // commas inside would otherwise split the macro's arguments.
    EXPECT_EQ(of(persona("a", "claude")), (PersonaAvailability {Case::NeedsSignIn, "claude", {}}));
    // CannotRun is reported as NeedsInstall, the same case that a Missing tool gets.
    EXPECT_EQ(of(persona("a", "cursor")), (PersonaAvailability {Case::NeedsInstall, "cursor", {}}));
    // Codex has UnknownAuth here, and that doesn't block the persona: with its model in the live
    // list it is Ready.
    EXPECT_EQ(of(persona("a", "codex", "gpt-5")).kase, Case::Ready);
    // "o3" isn't in the live list, but the fallback "gpt-5-mini" is, and one of the two is enough.
    EXPECT_EQ(of(persona("a", "codex", "o3", "gpt-5-mini")).kase, Case::Ready);
    // With neither model listed, the result carries the preferred "o3", not the fallback "o1", so
    // messages speak of the model the persona asked for.
    EXPECT_EQ(of(persona("a", "codex", "o3", "o1")),
              (PersonaAvailability {Case::ModelUnavailable, "codex", "o3"}));
    EXPECT_EQ(of(persona("a", "antigravity")).kase, Case::Unknown) << "no reading yet";
    EXPECT_EQ(of(persona("a", "remote")).kase, Case::Unknown) << "not a tool kind";
    EXPECT_EQ(PersonaReadiness::availability(persona("a", "claude"), {}, {}).kase, Case::Unknown);
}

TEST(PersonaReadiness, BlockersGroupByToolInAscendingOrderKeepingTheFirstAvailability)
{
    // The codex persona comes first so that ascending order can't be mistaken for input order.
    // "a2" has no kind and joins the claude group through its model prefix.
    const QList<AgentRecipe> personas {
        persona("c1", "codex", "o3"),
        persona("a1", "claude"),
        persona("a2", std::nullopt, "claude-sonnet"),
        persona("c2", "codex", "o1"),
        persona("r", "cursor"),
        persona("x", "remote"),
    };
    const CLIReadinessMap readiness {{"claude", CLIReadiness::SignedOut},
                                     {"codex", CLIReadiness::Ready},
                                     {"cursor", CLIReadiness::Ready}};
    const CLIModelMap live {{"codex", {"gpt-5"}}};
    // "c1" and "c2" lack different models but share one blocker: the count is 2 and the
    // availability stays that of "c1", with "o3". Cursor is ready and has no live list, which
    // doesn't block "r"; "remote" is Unknown, and Unknown is no blocker.
    EXPECT_EQ(PersonaReadiness::blockers(personas, readiness, live),
              (QList<Blocker> {{"claude", {Case::NeedsSignIn, "claude", {}}, 2},
                               {"codex", {Case::ModelUnavailable, "codex", "o3"}, 2}}));
    // Without readings the availabilities are Unknown, so nothing is reported before the tools
    // have been checked.
    EXPECT_TRUE(PersonaReadiness::blockers(personas, {}, live).isEmpty());
}

TEST(PersonaReadiness, ASignedOutClaudeAndAMissingCodexGiveTwoBlockers)
{
    const QList<AgentRecipe> personas {persona("a", "claude"), persona("b", "claude"),
                                       persona("c", "codex")};
    const CLIReadinessMap readiness {{"claude", CLIReadiness::SignedOut},
                                     {"codex", CLIReadiness::Missing}};
    EXPECT_EQ(PersonaReadiness::blockers(personas, readiness, {}),
              (QList<Blocker> {{"claude", {Case::NeedsSignIn, "claude", {}}, 2},
                               {"codex", {Case::NeedsInstall, "codex", {}}, 1}}));
}

TEST(PersonaReadiness, TheSummaryJoinsTheBlockerSentencesWithAndBeforeTheLast)
{
    // A blocker holds the tool, the availability and the number of personas. The counts 1 and 2
    // make the sentences below use both "needs" and "need".
    const Blocker signIn {"claude", {Case::NeedsSignIn, "claude", {}}, 1};
    const Blocker install {"codex", {Case::NeedsInstall, "codex", {}}, 2};
    const Blocker model {"cursor", {Case::ModelUnavailable, "cursor", "o3"}, 2};
    // No blockers gives no text at all, which callers can tell apart from an empty string.
    EXPECT_EQ(PersonaReadiness::summary({}), std::nullopt);
    EXPECT_EQ(PersonaReadiness::summary({signIn}),
              "1 persona needs Claude Code, which isn’t signed in.");
    // Two sentences are already joined with "; and "; a plain "; " appears once there are three.
    // The full stop comes once, at the end.
    EXPECT_EQ(PersonaReadiness::summary({signIn, install}),
              "1 persona needs Claude Code, which isn’t signed in; and 2 personas need Codex, "
              "which isn’t installed.");
    EXPECT_EQ(PersonaReadiness::summary({signIn, install, model}),
              "1 persona needs Claude Code, which isn’t signed in; 2 personas need Codex, which "
              "isn’t installed; and 2 personas need a model Cursor doesn’t offer on this "
              "computer.");
}

// One list of blockers and its notice. An unset notice means there is nothing to show, as in the
// "None" row.
struct NoticeCase
{
    const char *name;
    QList<Blocker> blockers;
    std::optional<QString> notice;
};

class RecruitNoticeTest : public testing::TestWithParam<NoticeCase>
{
};

TEST_P(RecruitNoticeTest, CountsThePersonasAndNamesTheOneTool)
{
    EXPECT_EQ(PersonaReadiness::recruitNotice(GetParam().blockers), GetParam().notice);
}

// A single blocker picks its wording by case, and its count picks the singular or plural verb.
// With several blockers the tools aren't named and the counts are added: 2 for claude and 1 for
// codex give "3 personas need setup".
INSTANTIATE_TEST_SUITE_P(
    Notices, RecruitNoticeTest,
    testing::Values(NoticeCase {"None", {}, std::nullopt},
                    NoticeCase {"OneMissing",
                                {{"codex", {Case::NeedsInstall, "codex", {}}, 1}},
                                "1 persona needs Codex"},
                    NoticeCase {"TwoMissing",
                                {{"antigravity", {Case::NeedsInstall, "antigravity", {}}, 2}},
                                "2 personas need Antigravity"},
                    NoticeCase {"OneModel",
                                {{"codex", {Case::ModelUnavailable, "codex", "gpt-x"}, 1}},
                                "1 persona wants a model Codex doesn\u2019t offer"},
                    NoticeCase {"TwoModels",
                                {{"codex", {Case::ModelUnavailable, "codex", "gpt-x"}, 2}},
                                "2 personas want a model Codex doesn\u2019t offer"},
                    NoticeCase {"SignIn",
                                {{"cursor", {Case::NeedsSignIn, "cursor", {}}, 3}},
                                "3 personas must sign in to Cursor"},
                    NoticeCase {"SeveralTools",
                                {{"claude", {Case::NeedsSignIn, "claude", {}}, 2},
                                 {"codex", {Case::NeedsInstall, "codex", {}}, 1}},
                                "3 personas need setup before they can join your team"}),
    [](const auto &info) { return std::string(info.param.name); });

// A persona is stranded when its tool is blocked and recasting has no other usable tool to offer.
// Both conditions matter, and the cases below switch them one at a time.
TEST(PersonaReadiness, StrandedPersonasGoLastInTheirOwnOrder)
{
    const CLIReadinessMap readiness {{"claude", CLIReadiness::SignedOut},
                                     {"codex", CLIReadiness::Missing},
                                     {"cursor", CLIReadiness::Ready}};
    const QList<AgentRecipe> team {persona("a", "claude"), persona("b", "cursor"),
                                   persona("c", "codex"), persona("d", "cursor", "missing-model")};
    // Reduces a list to its ids, so a failure prints a short sequence instead of whole records.
    auto ids = [](const QList<AgentRecipe> &list) {
        QStringList out;
        for (const AgentRecipe &p : list)
            out << p.id;
        return out;
    };
    // Cursor is ready, so the blocked ones could move there: nobody is stranded.
    EXPECT_EQ(ids(PersonaReadiness::sorted(team, readiness, true)),
              QStringList({"a", "b", "c", "d"}));
    const CLIReadinessMap onlyBlocked {{"claude", CLIReadiness::SignedOut},
                                       {"codex", CLIReadiness::Missing},
                                       {"cursor", CLIReadiness::CannotRun}};
    EXPECT_EQ(ids(PersonaReadiness::sorted(team, onlyBlocked, true)),
              QStringList({"a", "b", "c", "d"})); // all stranded: input order
    // Cursor is ready in this map as well as Ollama, and it is Cursor that gives the Claude
    // personas somewhere to go while coding tools only are asked for.
    const CLIReadinessMap ollamaOnly {{"claude", CLIReadiness::SignedOut},
                                      {"cursor", CLIReadiness::Ready},
                                      {"ollama", CLIReadiness::Ready}};
    const QList<AgentRecipe> mixed {persona("a", "claude"), persona("b", "cursor"),
                                    persona("c", "claude")};
    // The Claude ones could still move to Cursor.
    EXPECT_EQ(ids(PersonaReadiness::sorted(mixed, ollamaOnly, true)), QStringList({"a", "b", "c"}));
    const CLIReadinessMap claudeOut {{"claude", CLIReadiness::SignedOut},
                                     {"ollama", CLIReadiness::Ready}};
    const QList<AgentRecipe> strandedFirst {persona("a", "claude"), persona("b", "ollama"),
                                            persona("c", "claude")};
    // Ollama is no coding tool, so with coding tools only the Claude ones have nowhere to go.
    EXPECT_EQ(ids(PersonaReadiness::sorted(strandedFirst, claudeOut, true)),
              QStringList({"b", "a", "c"}));
    // With other tools allowed, Ollama becomes an option for "a" and "c", so they are no longer
    // stranded and keep their places.
    EXPECT_EQ(ids(PersonaReadiness::sorted(strandedFirst, claudeOut, false)),
              QStringList({"a", "b", "c"}));
    // An empty map offers no options either, but the personas are Unknown rather than blocked, so
    // the order stays.
    EXPECT_EQ(ids(PersonaReadiness::sorted(strandedFirst, {}, true)), QStringList({"a", "b", "c"}));
}

TEST(PersonaReadiness, TheFallbackIsRunWhenOnlyItIsListed)
{
    // The preferred model comes first and the fallback second. A result is expected just when the
    // live list lacks the first and has the second.
    const AgentRecipe p = persona("a", "codex", "gpt-new", "gpt-old");
    EXPECT_EQ(PersonaReadiness::degradedModel(p, {{"codex", {"gpt-old"}}}), "gpt-old");
    EXPECT_EQ(PersonaReadiness::degradedModel(p, {{"codex", {"gpt-new", "gpt-old"}}}),
              std::nullopt);
    EXPECT_EQ(PersonaReadiness::degradedModel(p, {{"codex", {"other"}}}), std::nullopt);
    // An empty list says nothing about which models exist, so it is treated like a missing entry
    // and reports no downgrade.
    EXPECT_EQ(PersonaReadiness::degradedModel(p, {{"codex", {}}}), std::nullopt);
    EXPECT_EQ(PersonaReadiness::degradedModel(p, {}), std::nullopt);
}

TEST(PersonaReadiness, ShortReasonsNameTheTool)
{
    EXPECT_EQ((PersonaAvailability {Case::NeedsSignIn, "claude", {}}).shortReason(),
              "Sign in to Claude Code");
    EXPECT_EQ((PersonaAvailability {Case::NeedsInstall, "codex", {}}).shortReason(), "Needs Codex");
    EXPECT_EQ((PersonaAvailability {Case::ModelUnavailable, "codex", "gpt-x"}).shortReason(),
              "No gpt-x in Codex");
    EXPECT_EQ((PersonaAvailability {Case::Ready, {}, {}}).shortReason(), std::nullopt);
    // A default-built availability has no reason to show, just like Ready.
    EXPECT_EQ(PersonaAvailability {}.shortReason(), std::nullopt);
}

TEST(PersonaReadiness, OnDeviceAndRemotePersonasCannotLead)
{
    EXPECT_FALSE(canLead(persona("a", "ollama")));
    EXPECT_FALSE(canLead(persona("a", "remote")));
    EXPECT_TRUE(canLead(persona("a", "Ollama"))); // exact comparison
    // The kind is worked out first: "llama3.2" without a kind counts as "claude", so a model name
    // that sounds on-device doesn't stop the persona from leading.
    EXPECT_TRUE(canLead(persona("a", std::nullopt, "llama3.2")));
    EXPECT_TRUE(canLead(persona("a", "codex")));
}

TEST(PersonaReadiness, TheModelLabelFollowsTheFamilyThroughTheCatalog)
{
    // This is the real catalog, so the expected labels follow its contents: adding a newer first
    // Opus version changes the "latest" label below.
    const CLICatalog &catalog = CLICatalog::builtIn();
    // The steps below change this one record in turn, so each expectation depends on the lines
    // before it.
    AgentRecipe p = persona("a", "claude", "claude-opus-4-8");
    EXPECT_EQ(modelLabel(p, catalog), "Opus 4.8"); // no family: the preferred model
    p.model.version = "claude-opus-5";
    EXPECT_EQ(modelLabel(p, catalog), "Opus 4.8"); // a version without a family changes nothing
    p.model.family = "opus";
    EXPECT_EQ(modelLabel(p, catalog), "Opus 5"); // pinned
    p.model.version = "latest";
    EXPECT_EQ(modelLabel(p, catalog), "Opus 5.5"); // the catalog's first version
    // The version is still "latest", but an unknown family can't be looked up, so the label goes
    // back to the preferred model.
    p.model.family = "unlisted";
    EXPECT_EQ(modelLabel(p, catalog), "Opus 4.8");
    // A model that the catalog doesn't know is shown by its raw id.
    EXPECT_EQ(modelLabel(persona("b", std::nullopt, "some-model"), catalog), "some-model");
}

} // namespace

} // namespace persona_readiness_test
