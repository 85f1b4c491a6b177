/*
 * Pins the coordination vocabulary and the wording of its rules, so that a change to either shows
 * up as a failed case. Each table pairs a struct of inputs and expected results with a fixture
 * that receives it and one test body that runs once per row. After the tables, two plain tests
 * look at the vocabulary as a whole: its sizes, how its sets refer to each other, and whether the
 * rule texts still quote the constants they are meant to quote.
 */
#include "tallowin_kit/coding_tool_kinds.h"
#include "tallowin_kit/coordination_contract.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace coordination_contract_test {

using namespace TallowinKit;
namespace Contract = TallowinKit::CoordinationContract;

// The flags are not exclusive: "claude" is a CLI kind, a known kind and a local one, while
// "ollama-cloud" is known but not CLI. In these rows remote and local are opposites, so whatever
// is not exactly "remote" is local, even an absent kind.
struct KindCase
{
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // characters gtest accepts there.
    const char *name;
    // Optional so that a missing kind and an empty one are separate rows.
    std::optional<QString> kind;
    bool cli, known, serverHosted, remote, local;
};

// gtest builds a new fixture for each row, so the scope is made before the body runs and destroyed
// after it. The body never mentions it; it has to be a member to last that long.
class ContractKinds : public ::testing::TestWithParam<KindCase>
{
    // The coding tools' kinds these cases name.
    const CodingToolKinds::Scope m_kinds {{"claude", "codex", "ollama"}};
};

// Nothing is trimmed or case-folded before comparing: "Claude" and " remote" match no kind and end
// up merely local.
TEST_P(ContractKinds, ComparesExactly)
{
    const auto &c = GetParam();
    EXPECT_EQ(Contract::isCLIAgentKind(c.kind), c.cli);
    EXPECT_EQ(Contract::isKnownAgentKind(c.kind), c.known);
    EXPECT_EQ(Contract::isServerHostedKind(c.kind), c.serverHosted);
    EXPECT_EQ(Contract::isRemoteKind(c.kind), c.remote);
    EXPECT_EQ(Contract::isLocalKind(c.kind), c.local);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(CoordinationContract, ContractKinds, ::testing::Values(
    KindCase{"Absent", std::nullopt, false, false, false, false, true},
    KindCase{"Claude", "claude", true, true, false, false, true},
    KindCase{"ClaudeCapital", "Claude", false, false, false, false, true},
    KindCase{"Ollama", "ollama", true, true, false, false, true},
    KindCase{"OllamaCloud", "ollama-cloud", false, true, false, false, true},
    KindCase{"Tallowin", "tallowin", false, false, true, false, true},
    KindCase{"Remote", "remote", false, false, false, true, false},
    KindCase{"RemotePadded", " remote", false, false, false, false, true},
    KindCase{"Empty", "", false, false, false, false, true}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

struct FindingCase
{
    const char *name;
    QString code;
    bool actionable;
    bool host;
    // Empty for a code with no text, which the comparison keeps apart from a text that is blank.
    std::optional<QString> text;
};

class ContractFindings : public ::testing::TestWithParam<FindingCase>
{
};

// Being actionable and being a host code are independent: "lost_sight" is only a host code,
// "defects_escaped" only actionable, "stale_workspace" both, and "agent_offline" neither, though
// it still has a text. An unknown code gives false twice and no text.
TEST_P(ContractFindings, TextAndFlags)
{
    const auto &c = GetParam();
    EXPECT_EQ(Contract::isActionableFinding(c.code), c.actionable);
    EXPECT_EQ(Contract::hostFindingCodes().contains(c.code), c.host);
    EXPECT_EQ(Contract::findingText(c.code), c.text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(CoordinationContract, ContractFindings, ::testing::Values(
    FindingCase{"LostSight", "lost_sight", false, true, "went out of view mid-turn (may still be working)"},
    FindingCase{"DefectsEscaped", "defects_escaped", true, false, "has shipped defects on this kind of work before"},
    FindingCase{"StaleWorkspace", "stale_workspace", true, true, "is bound to a workspace this app has left — its writes fail silently"},
    FindingCase{"AgentOffline", "agent_offline", false, false, "is offline"},
    FindingCase{"Unknown", "no_such_code", false, false, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

struct WeightCase
{
    const char *name;
    std::optional<QString> severity;
    double weight;
};

class ContractSeverity : public ::testing::TestWithParam<WeightCase>
{
};

// An unknown severity ("fatal") and an absent one both weigh 2.0, the same as "rework". Exact
// comparison of doubles is fine here because 5.0, 2.0 and 0.5 are represented exactly in binary.
TEST_P(ContractSeverity, WeightFallsBackToRework)
{
    EXPECT_EQ(Contract::severityWeight(GetParam().severity), GetParam().weight);
}

INSTANTIATE_TEST_SUITE_P(CoordinationContract, ContractSeverity,
                         ::testing::Values(WeightCase {"Blocking", "blocking", 5.0},
                                           WeightCase {"Cosmetic", "cosmetic", 0.5},
                                           WeightCase {"Rework", "rework", 2.0},
                                           WeightCase {"Unknown", "fatal", 2.0},
                                           WeightCase {"Absent", std::nullopt, 2.0}),
                         [](const auto &info) { return std::string(info.param.name); });

struct PhaseCase
{
    const char *name;
    std::optional<QString> phase;
    bool escaped;
};

class ContractEscapedPhase : public ::testing::TestWithParam<PhaseCase>
{
};

// Matching is exact here too: "Downstream" with a capital does not count as escaped, nor does an
// empty or absent phase.
TEST_P(ContractEscapedPhase, OnlyPhasesAfterCompletionEscaped)
{
    EXPECT_EQ(Contract::isEscapedDefectPhase(GetParam().phase), GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(CoordinationContract, ContractEscapedPhase,
                         ::testing::Values(PhaseCase {"PostCompletion", "post_completion", true},
                                           PhaseCase {"Downstream", "downstream", true},
                                           PhaseCase {"AtReview", "at_review", false},
                                           PhaseCase {"Capitalised", "Downstream", false},
                                           PhaseCase {"Empty", "", false},
                                           PhaseCase {"Absent", std::nullopt, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The sizes are written out, so adding or removing a word means changing its number here as well.
TEST(CoordinationContractTest, VocabularyShapes)
{
    EXPECT_EQ(Contract::roleVocabulary().size(), 31);
    EXPECT_EQ(Contract::coordinatorNoteKinds().size(), 21);
    EXPECT_EQ(Contract::diagnosticFindingCodes().size(), 17);
    EXPECT_EQ(Contract::hostFindingCodes().size(), 9);
    EXPECT_EQ(Contract::actionableFindingCodes().size(), 11);
    EXPECT_EQ(Contract::workKindByRole().size(), 25);
    EXPECT_TRUE(Contract::roleVocabulary().contains("coordinator"));
    EXPECT_FALSE(Contract::workKindByRole().contains("coordinator"));
    // Iterating this container gives its values, the work kinds, not the roles that are its keys.
    // A role mapped to a misspelt kind would fail here and be printed.
    for (const auto &kind : Contract::workKindByRole())
        EXPECT_TRUE(Contract::workKinds().contains(kind)) << kind.toStdString();
}

// Guards against drift between prose and constants: wherever a constant exists the expected text
// is built from it, so changing one without the other fails.
TEST(CoordinationContractTest, RuleTextsAgreeWithTheVocabulary)
{
    const QList<const QString *> rules
        = {&Contract::cardGranularityRule, &Contract::evidenceRule,   &Contract::askingHumanRule,
           &Contract::staffingRule,        &Contract::diagnosingRule, &Contract::completingCardRule,
           &Contract::filingDefectRule};
    // A rule must be one line without outer blanks, with an upper-case heading before its first
    // colon. Were there no colon, `section` would return the whole rule, and all of it would have
    // to be upper case.
    for (const auto *rule : rules) {
        EXPECT_FALSE(rule->contains(u'\n') || rule->contains(u'\r')) << rule->toStdString();
        EXPECT_EQ(*rule, rule->trimmed());
        EXPECT_TRUE(rule->section(u':', 0, 0) == rule->section(u':', 0, 0).toUpper());
    }
    const QString &asking = Contract::askingHumanRule;
    // `arg` fills the lowest-numbered marker first, so the minimum lands before the dash and the
    // maximum after it.
    EXPECT_TRUE(asking.contains(QStringLiteral("%1-%2 options")
                                    .arg(Contract::minDecisionOptions)
                                    .arg(Contract::maxDecisionOptions)));
    // The words before the list and the semicolon after it pin both ends, so a need that only the
    // text names, or only the list holds, fails.
    EXPECT_TRUE(asking.contains("needs one of " + Contract::decisionNeeds().join(", ") + ";"));
    EXPECT_TRUE(asking.contains('"' + Contract::delegateOptionLabel + '"'));
    EXPECT_TRUE(asking.contains("payload." + Contract::decisionRequestKey));
    EXPECT_TRUE(asking.contains(QStringLiteral("[{id, label, detail}, …]")));
    EXPECT_TRUE(asking.contains(QStringLiteral("(a 🔐 question in your name)")));
    EXPECT_TRUE(asking.contains(QStringLiteral("to: \"human\"")));
    EXPECT_TRUE(Contract::staffingRule.contains(QStringLiteral("%1-%2 rows")
                                                    .arg(Contract::minStaffingRows)
                                                    .arg(Contract::maxStaffingRows)));
    EXPECT_TRUE(Contract::staffingRule.contains("payload." + Contract::staffingPlanKey));
    EXPECT_TRUE(Contract::completingCardRule.contains(
        QStringLiteral(R"({"0": "evt_… or obj_… or a one-line note", "1": …})")));
    EXPECT_TRUE(
        Contract::cardGranularityRule.contains(QStringLiteral("ONE verifiable outcome — verb")));
    EXPECT_TRUE(Contract::filingDefectRule.endsWith(
        QStringLiteral("One defect = one specific missed thing.")));
    EXPECT_TRUE(
        Contract::diagnosingRule.startsWith(QStringLiteral("DIAGNOSING A STUCK ROOM OR AGENT: ")));
}

} // namespace coordination_contract_test
