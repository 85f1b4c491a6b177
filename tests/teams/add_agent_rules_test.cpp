/*
 * Pins down the rules for building a new agent step by step: the order of the steps, the check of
 * the name, the values a draft starts with, when each step is complete and how the instructions
 * are worded. Two further groups cover finding JSON inside a free-text reply and choosing which
 * personas on a bench may lead a team. The completion test changes one draft as it goes, so its
 * statements depend on their order. The other tests build their input afresh and share only the
 * persona() helper.
 */
#include "teams/personas/add_agent.h"
#include "teams/recommend/team_recommend.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace add_agent_rules_test {

using AddAgent::Step;

namespace {

// Raw values run from 1 to 4, and the numbers just outside, 0 and 5, give no step. previous and
// next stop at the ends and do not wrap round.
TEST(AddAgentRules, StepsRunFromPurposeToReview)
{
    EXPECT_EQ(AddAgent::stepFromRaw(1), Step::Purpose);
    EXPECT_EQ(AddAgent::stepFromRaw(4), Step::Review);
    EXPECT_EQ(AddAgent::stepFromRaw(0), std::nullopt);
    EXPECT_EQ(AddAgent::stepFromRaw(5), std::nullopt);
    EXPECT_EQ(AddAgent::previous(Step::Purpose), std::nullopt);
    EXPECT_EQ(AddAgent::previous(Step::Identity), Step::Purpose);
    EXPECT_EQ(AddAgent::next(Step::Model), Step::Review);
    EXPECT_EQ(AddAgent::next(Step::Review), std::nullopt);
    EXPECT_EQ(AddAgent::stepTitle(Step::Model), "Model");
}

struct NameCase
{
    const char *name;
    QString proposed;
    QStringList teammates;
    // No value means that the name can be used; otherwise this is the exact message, suggestion
    // included.
    std::optional<QString> problem;
};

class NameProblemTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(NameProblemTest, TrimsAndComparesIgnoringCase)
{
    EXPECT_EQ(AddAgent::nameProblem(GetParam().proposed, GetParam().teammates), GetParam().problem);
}

// The typed name is trimmed before anything else, so a name of blanks counts as empty. " Ada "
// becomes "Ada", which clashes with "ada", and the suggestion counts up from 2 until a name is
// free: with "ada 2" taken as well, it is "Ada 3".
INSTANTIATE_TEST_SUITE_P(
    Names, NameProblemTest,
    testing::Values(NameCase {"Empty", "", {}, "Give this agent a name."},
                    NameCase {"Spaces", "   \n", {"Ada"}, "Give this agent a name."},
                    NameCase {"Clash",
                              " Ada ",
                              {"ada"},
                              "Another agent on this team is called Ada. Try \u201CAda 2\u201D."},
                    NameCase {"SecondNumberTaken",
                              "Ada",
                              {"Ada", "ada 2"},
                              "Another agent on this team is called Ada. Try \u201CAda 3\u201D."},
                    NameCase {"KeepsTheTypedCase",
                              "ada ",
                              {"Ada", "Max"},
                              "Another agent on this team is called ada. Try \u201Cada 2\u201D."},
                    // Teammates' names are not trimmed.
                    NameCase {"TeammateWithBlank", "Ada", {"Ada "}, std::nullopt},
                    NameCase {"Free", "Grace", {"Ada", "Max"}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AddAgentRules, ReasoningLabelsAndOfferedEfforts)
{
    // The result follows its own order, low before high, not the order of the input. "xhigh" is
    // left out, and "Medium" on the next line is not recognised because the case must match.
    EXPECT_EQ(AddAgent::offeredEfforts({"xhigh", "high", "low"}), QStringList({"low", "high"}));
    EXPECT_EQ(AddAgent::offeredEfforts({"Medium"}), QStringList());
    EXPECT_EQ(AddAgent::reasoningLabel("", {}), "Model default");
    // With no efforts to choose from, a stored "high" does not show. "Default" needs a list of
    // efforts and an empty choice.
    EXPECT_EQ(AddAgent::reasoningLabel("high", {}), "Model default");
    EXPECT_EQ(AddAgent::reasoningLabel("", {"low", "high"}), "Default");
    EXPECT_EQ(AddAgent::reasoningLabel("medium", {"low", "medium", "high", "xhigh"}), "Medium");
    // A value that offeredEfforts leaves out still gets a label.
    EXPECT_EQ(AddAgent::reasoningLabel("xhigh", {"xhigh"}), "Xhigh");
}

TEST(AddAgentRules, TheFirstDraftTakesItsFaceFromTheSeed)
{
    const AgentRecipe draft = AddAgent::newDraft("codex", {"low", "high"}, 9);
    EXPECT_EQ(draft.avatar, 2);
    EXPECT_EQ(draft.colorHex, "#A855F7");
    // Stays empty because {"low", "high"} holds no "medium". The draft with {"low", "medium"}
    // further down starts on "medium".
    EXPECT_EQ(draft.reasoningEffort, "");
    EXPECT_EQ(draft.kind, "codex");
    EXPECT_EQ(draft.id, "persona");
    EXPECT_EQ(draft.name, "");
    EXPECT_EQ(draft.role, "");
    // The tool passed in sets only the kind: a codex draft starts with the same Claude model pair.
    EXPECT_EQ(draft.model,
              (ModelSpec {"claude-opus-4-8", "claude-sonnet-5", ReasoningTier::High,
                          QString("opus"), QString("latest")}));
    EXPECT_EQ(draft.stats, (RecipeStats {50, 85, 60, 85, 60}));
    EXPECT_EQ(draft.origin, AgentRecipe::Origin::User);
    EXPECT_FALSE(draft.ownerTeamId);
    EXPECT_EQ(AddAgent::newDraft("claude", {"low", "medium"}, 0).reasoningEffort, "medium");
    EXPECT_EQ(AddAgent::newDraft("claude", {}, 7).colorHex, "#7C6FF0");
    EXPECT_EQ(AddAgent::paletteColor(1), "#F5B31E");
    // The palette wraps round, so index 9 gives the same colour as index 1 and any larger seed
    // still finds one.
    EXPECT_EQ(AddAgent::paletteColor(9), "#F5B31E");
}

TEST(AddAgentRules, EachStepIsCompleteOnItsOwnCondition)
{
    AgentRecipe draft = AddAgent::newDraft("claude", {}, 0);
    const QStringList mates {"Ada"};
    EXPECT_TRUE(AddAgent::canContinue(Step::Purpose, draft, mates));
    // The draft has no name yet. That blocks Identity, and Review with it, while Purpose and Model
    // do not look at the name.
    EXPECT_FALSE(AddAgent::canContinue(Step::Identity, draft, mates));
    EXPECT_TRUE(AddAgent::canContinue(Step::Model, draft, mates));
    EXPECT_FALSE(AddAgent::canContinue(Step::Review, draft, mates));
    draft.name = "ada";
    EXPECT_FALSE(AddAgent::canContinue(Step::Identity, draft, mates));
    draft.name = "Grace";
    EXPECT_TRUE(AddAgent::canContinue(Step::Review, draft, mates));
    draft.kind = QString(); // set but empty, whatever the model
    EXPECT_FALSE(AddAgent::canContinue(Step::Model, draft, mates));
    EXPECT_FALSE(AddAgent::canContinue(Step::Review, draft, mates));
    // No kind at all is accepted, while the empty text above is not, so the two must not be merged
    // into one.
    draft.kind.reset();
    EXPECT_TRUE(AddAgent::canContinue(Step::Model, draft, mates));
}

TEST(AddAgentRules, InstructionsComposeNameRoleAndJob)
{
    const QString closing
        = "Say what you changed and why, and ask when a choice is the person's to make.";
    // The role is trimmed and lower-cased to fit into the sentence; the job keeps its case.
    EXPECT_EQ(AddAgent::instructions("Ada", "Code Reviewer ", "Review every pull request."),
              "You are Ada, the team's code reviewer. Your job: Review every pull request. "
                  + closing);
    // An empty part takes its whole phrase with it, and a role of blanks counts as empty, as the
    // next case shows.
    EXPECT_EQ(AddAgent::instructions("Ada", "", ""), "You are Ada. " + closing);
    EXPECT_EQ(AddAgent::instructions("", "  ", "  fix bugs "),
              "You are a teammate. Your job: fix bugs " + closing);
}

struct JsonCase
{
    const char *name;
    QString reply;
    std::optional<QJsonValue> found;
};

class ExtractJsonTest : public testing::TestWithParam<JsonCase>
{
};

TEST_P(ExtractJsonTest, FindsTheFirstSpanThatParses)
{
    EXPECT_EQ(extractJSONObject(GetParam().reply), GetParam().found);
}

// The span that opens first is tried first. In ArrayFirst the object inside would parse on its
// own, but the bracket comes before the brace, so the whole array is the result. A closing brace
// that comes before the opening one makes no span.
INSTANTIATE_TEST_SUITE_P(
    Replies, ExtractJsonTest,
    testing::Values(
        JsonCase {"Bare", R"({"name":"Ada"})", QJsonObject {{"name", "Ada"}}},
        JsonCase {"ProseAround", "Here it is: {\"a\": 1} hope that helps", QJsonObject {{"a", 1}}},
        JsonCase {"Fenced", "```json\n{\"a\": [1, 2]}\n```",
                  QJsonObject {{"a", QJsonArray {1, 2}}}},
        JsonCase {"ArrayFirst", "[1, {\"a\": 2}]", QJsonArray {1, QJsonObject {{"a", 2}}}},
        // The brace span runs to the last brace and breaks; the bracket span holds.
        JsonCase {"BracesInTrailingProse", "{\"teams\": [{\"n\": 1}]} and {not json}",
                  QJsonArray {QJsonObject {{"n", 1}}}},
        JsonCase {"Nothing", "no json here", std::nullopt},
        JsonCase {"Unbalanced", "{\"a\": ", std::nullopt},
        JsonCase {"ClosingBeforeOpening", "} {", std::nullopt},
        JsonCase {"Empty", "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

AgentRecipe persona(const QString &id, std::optional<QString> kind, const QString &model = {})
{
    AgentRecipe p;
    p.id = id;
    p.name = id;
    p.kind = std::move(kind);
    p.model.prefers = model;
    return p;
}

TEST(LeadCandidates, OnlyReadyPrintModeToolsLeadInBenchOrder)
{
    // Would pass on its tool, since claude is ready below; only the flag keeps it out.
    AgentRecipe retired = persona("retired", "claude");
    retired.retired = true;
    const QList<AgentRecipe> bench {persona("c", "codex", "gpt-6"),
                                    persona("local", "ollama"),
                                    persona("gem", "antigravity"),
                                    retired,
                                    persona("out", "cursor"),
                                    persona("a", std::nullopt, "claude-opus-4-8"),
                                    persona("model", "codex", "gpt-missing"),
                                    persona("api", "openai")};
    // UnknownAuth is enough to lead, SignedOut is not: "c" stays and "out" goes. "local" is left
    // out although its tool is ready, so readiness alone does not qualify a persona.
    const CLIReadinessMap readiness {{"claude", CLIReadiness::Ready},
                                     {"codex", CLIReadiness::UnknownAuth},
                                     {"cursor", CLIReadiness::SignedOut},
                                     {"ollama", CLIReadiness::Ready}};
    // Only codex has a model list here. It drops "model", whose "gpt-missing" is not on it, and
    // keeps "c" with "gpt-6"; "a" has no list to fail against.
    const CLIModelMap live {{"codex", {"gpt-6"}}};
    QStringList ids;
    for (const AgentRecipe &lead : TeamRecommend::leadCandidates(bench, readiness, live))
        ids << lead.id;
    EXPECT_EQ(ids, QStringList({"c", "a"}));
    // With nothing known about readiness every print-mode tool may lead.
    ids.clear();
    for (const AgentRecipe &lead : TeamRecommend::leadCandidates(bench, {}, {}))
        ids << lead.id;
    // "out" and "model" return because nothing speaks against their tool or model any more.
    // "local", "gem", "api" and the retired persona stay out whatever the maps say.
    EXPECT_EQ(ids, QStringList({"c", "out", "a", "model"}));
}

} // namespace

} // namespace add_agent_rules_test
