#include "teams/persona_readiness.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace persona_readiness_test {

using Case = PersonaAvailability::Case;
using PersonaReadiness::Blocker;

namespace {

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

const CLIReadinessMap allReady {{"claude", CLIReadiness::Ready},
                                {"codex", CLIReadiness::Ready},
                                {"cursor", CLIReadiness::UnknownAuth},
                                {"antigravity", CLIReadiness::Ready},
                                {"ollama", CLIReadiness::Ready}};

TEST(PersonaReadiness, TheToolKindIsTheOwnKindElseTheModels)
{
    EXPECT_EQ(PersonaReadiness::toolKind(persona("a", "cursor", "gpt-4o-mini")), "cursor");
    EXPECT_EQ(PersonaReadiness::toolKind(persona("a", std::nullopt, "gpt-4o-mini")), "codex");
    EXPECT_EQ(PersonaReadiness::toolKind(persona("a", QString(), "gpt-4o-mini")), "");
}

struct RecastCase
{
    const char *name;
    AgentRecipe persona;
    CLIReadinessMap readiness;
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
    const CLIReadinessMap readiness {{"claude", CLIReadiness::SignedOut},
                                     {"codex", CLIReadiness::UnknownAuth},
                                     {"cursor", CLIReadiness::CannotRun}};
    const CLIModelMap live {{"codex", {"gpt-5", "gpt-5-mini"}}, {"claude", {}}};
    const auto of
        = [&](const AgentRecipe &p) { return PersonaReadiness::availability(p, readiness, live); };
    EXPECT_EQ(of(persona("a", "claude")), (PersonaAvailability {Case::NeedsSignIn, "claude", {}}));
    EXPECT_EQ(of(persona("a", "cursor")), (PersonaAvailability {Case::NeedsInstall, "cursor", {}}));
    EXPECT_EQ(of(persona("a", "codex", "gpt-5")).kase, Case::Ready);
    EXPECT_EQ(of(persona("a", "codex", "o3", "gpt-5-mini")).kase, Case::Ready);
    EXPECT_EQ(of(persona("a", "codex", "o3", "o1")),
              (PersonaAvailability {Case::ModelUnavailable, "codex", "o3"}));
    EXPECT_EQ(of(persona("a", "antigravity")).kase, Case::Unknown) << "no reading yet";
    EXPECT_EQ(of(persona("a", "remote")).kase, Case::Unknown) << "not a tool kind";
    EXPECT_EQ(PersonaReadiness::availability(persona("a", "claude"), {}, {}).kase, Case::Unknown);
}

TEST(PersonaReadiness, BlockersGroupByToolInAscendingOrderKeepingTheFirstAvailability)
{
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
    EXPECT_EQ(PersonaReadiness::blockers(personas, readiness, live),
              (QList<Blocker> {{"claude", {Case::NeedsSignIn, "claude", {}}, 2},
                               {"codex", {Case::ModelUnavailable, "codex", "o3"}, 2}}));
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
    const Blocker signIn {"claude", {Case::NeedsSignIn, "claude", {}}, 1};
    const Blocker install {"codex", {Case::NeedsInstall, "codex", {}}, 2};
    const Blocker model {"cursor", {Case::ModelUnavailable, "cursor", "o3"}, 2};
    EXPECT_EQ(PersonaReadiness::summary({}), std::nullopt);
    EXPECT_EQ(PersonaReadiness::summary({signIn}),
              "1 persona needs Claude Code, which isn’t signed in.");
    EXPECT_EQ(PersonaReadiness::summary({signIn, install}),
              "1 persona needs Claude Code, which isn’t signed in; and 2 personas need Codex, "
              "which isn’t installed.");
    EXPECT_EQ(PersonaReadiness::summary({signIn, install, model}),
              "1 persona needs Claude Code, which isn’t signed in; 2 personas need Codex, which "
              "isn’t installed; and 2 personas need a model Cursor doesn’t offer on this "
              "computer.");
}

} // namespace

} // namespace persona_readiness_test
