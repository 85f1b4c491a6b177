// The team texts (the composed team name, names in prose, the roster summary of a team's page)
// and the lead caution grade of a persona as its model resolves through the catalog.
#include "teams/catalog/cli_catalog.h"
#include "teams/lead_model_caution.h"
#include "teams/store/team_names.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

namespace team_texts_test {

namespace {

// The indexes are plain ints and may lie outside the word lists, on either side.
struct NameCase
{
    const char *name;
    int adjective;
    int noun;
    QString expected;
};

class ComposeTeamNameTest : public testing::TestWithParam<NameCase>
{
};

// Both indexes go through the same wrapping, so a caller may pass any int without a range check.
TEST_P(ComposeTeamNameTest, TakesEachIndexModuloSixteen)
{
    EXPECT_EQ(composeTeamName(GetParam().adjective, GetParam().noun), GetParam().expected);
}

// 16 wraps to 0 ("Night") and 17 to 1 ("Shift"). For negative numbers C++ gives a remainder of -1
// for -1 % 16, so the result must be shifted up: -1 lands on 15 ("Feral") and -16 on 0 ("Desk").
INSTANTIATE_TEST_SUITE_P(Indexes, ComposeTeamNameTest,
                         testing::Values(NameCase {"First", 0, 0, "The Night Desk"},
                                         NameCase {"Last", 15, 15, "The Feral Lab"},
                                         NameCase {"WrapsPastTheEnd", 16, 17, "The Night Shift"},
                                         NameCase {"Middle", 7, 9, "The Midnight Draft"},
                                         NameCase {"NegativeStaysInTheList", -1, -16,
                                                   "The Feral Desk"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The generator is passed in by reference, so a test can fix the seed and the outcome is the same
// on each run.
TEST(RandomTeamNameTest, DrawsBothWordsFromTheInjectedSource)
{
    QRandomGenerator first(42);
    QRandomGenerator second(42);
    EXPECT_EQ(randomTeamName(first), randomTeamName(second)) << "the same seed, the same name";

    // 16 adjectives times 16 nouns make 256 names. After 2000 draws nearly all should have turned
    // up; if one number picked both words, there could be no more than 16, far below the limit of
    // 200.
    QRandomGenerator random(7);
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert(randomTeamName(random));
    EXPECT_GT(seen.size(), 200) << "adjective and noun are drawn independently";
    for (const QString &name : seen)
        EXPECT_TRUE(name.startsWith("The ")) << name.toStdString();
}

// `name` labels the test, while `names` is the input that gets joined.
struct JoinCase
{
    const char *name;
    QStringList names;
    QString expected;
};

class JoinedNamesTest : public testing::TestWithParam<JoinCase>
{
};

TEST_P(JoinedNamesTest, JoinsInProse)
{
    EXPECT_EQ(joinedNames(GetParam().names), GetParam().expected);
}

// Up to four names are written out. From five on, the first three stay and the rest are counted: 5
// - 3 gives "2 others", 7 - 3 gives "4 others". The count therefore starts at 2 and "1 other" does
// not arise.
INSTANTIATE_TEST_SUITE_P(
    Counts, JoinedNamesTest,
    testing::Values(JoinCase {"None", {}, ""}, JoinCase {"One", {"Ada"}, "Ada"},
                    JoinCase {"Two", {"Ada", "Bo"}, "Ada and Bo"},
                    JoinCase {"Four", {"A", "B", "C", "D"}, "A, B, C and D"},
                    JoinCase {"Five", {"A", "B", "C", "D", "E"}, "A, B, C and 2 others"},
                    JoinCase {
                        "Seven", {"A", "B", "C", "D", "E", "F", "G"}, "A, B, C and 4 others"}),
    [](const auto &info) { return std::string(info.param.name); });

// The lead can be missing or empty; the table expects both to read as a team without a lead.
struct SummaryCase
{
    const char *name;
    std::optional<QString> lead;
    QStringList members;
    QString expected;
};

class RosterSummaryTest : public testing::TestWithParam<SummaryCase>
{
};

TEST_P(RosterSummaryTest, SaysWhoLeadsWhom)
{
    EXPECT_EQ(rosterSummary(GetParam().lead, GetParam().members), GetParam().expected);
}

// Empty names are dropped before the wording is chosen, so two empty members count as no one. A
// name of one space is kept, which gives "Ada leads  ." with two spaces. Long member lists are
// shortened in the same way as in the table above.
INSTANTIATE_TEST_SUITE_P(
    Teams, RosterSummaryTest,
    testing::Values(
        SummaryCase {
            "LeadAndMembersEmptyNamesDropped", "Ada", {"Bo", "", "Cy"}, "Ada leads Bo and Cy."},
        SummaryCase {"LeadAlone",
                     "Ada",
                     {},
                     "Ada leads this team alone. Add a specialist to give them someone to hand "
                     "work to."},
        SummaryCase {"EmptyLeadNameIsNoLead",
                     "",
                     {"Bo"},
                     "Bo on this team. Deploy it to give them a room to work in."},
        SummaryCase {"NoLeadOnlyEmptyMembers",
                     std::nullopt,
                     {"", ""},
                     "No one on this team yet. Add a member to get started."},
        SummaryCase {"BlankNamesAreNotTrimmed", "Ada", {" "}, "Ada leads  ."},
        SummaryCase {
            "ManyMembers", "Ada", {"A", "B", "C", "D", "E"}, "Ada leads A, B, C and 2 others."}),
    [](const auto &info) { return std::string(info.param.name); });

// The grades expected here run from 0, no caution, to 2.
struct GradeCase
{
    const char *name;
    std::optional<QString> kind;
    QString prefers;
    std::optional<QString> family;
    int grade;
};

class LeadCautionGradeTest : public testing::TestWithParam<GradeCase>
{
};

// The built-in catalog takes part in the result, so a change to its models can change the grades
// expected below.
TEST_P(LeadCautionGradeTest, GradesTheModelThePersonaResolvesTo)
{
    const GradeCase &c = GetParam();
    AgentRecipe persona {.id = "p", .name = "Ada"};
    persona.kind = c.kind;
    persona.model.prefers = c.prefers;
    persona.model.family = c.family;
    // Version and family are set together. Rows without a family leave both empty and rest on the
    // preferred model id alone.
    persona.model.version = c.family ? std::optional<QString>("latest") : std::nullopt;
    EXPECT_EQ(leadCautionGrade(persona, CLICatalog::builtIn()), c.grade);
}

// "claude-fable-5-1" gets 0 with no kind and 2 under "OLLama", so there the kind decides, in any
// letter case. An unset or empty kind leaves the grade to the model: "claude-sonnet-5" gets 1 both
// ways. A model of unknown family, or none, gets 0, so a missing match raises no caution.
INSTANTIATE_TEST_SUITE_P(
    Personas, LeadCautionGradeTest,
    testing::Values(
        GradeCase {"ClaudeSonnetIsTwoStepsBehind", std::nullopt, "claude-sonnet-5", "sonnet", 1},
        GradeCase {"ClaudeOpusMayLead", std::nullopt, "claude-opus-5", std::nullopt, 0},
        GradeCase {"NewestMayLead", std::nullopt, "claude-fable-5-1", "fable", 0},
        GradeCase {"OllamaInAnyCaseRunsHere", QString("OLLama"), "claude-fable-5-1", std::nullopt,
                   2},
        GradeCase {"CodexGpt54", QString("codex"), "gpt-5.4", std::nullopt, 1},
        GradeCase {"UnknownFamily", QString("codex"), "mistral-large", std::nullopt, 0},
        GradeCase {"EmptyModel", QString("claude"), "", std::nullopt, 0},
        GradeCase {"EmptyKindIsItsOwn", QString(""), "claude-sonnet-5", std::nullopt, 1}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace team_texts_test
