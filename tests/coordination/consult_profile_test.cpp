/*
 * Checks how outside experts are picked from a library of recipes, described in prompts and
 * notices, and stored with an answer. The list of consultable experts leaves out team members and
 * repeats; the briefing and the lookup by name or id follow the same exclusions. A profile is
 * written to a flat map of strings and read back, and the reading side has to cope with incomplete
 * or odd values. The attribution line is then formed from the profile.
 */
#include "coordination/supervision/consult_profile.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace consult_profile_test {

namespace {

// Role and persona may be left out, which gives the blank cases below. Colour and avatar are the
// same for all recipes, as no test here tells recipes apart by them.
AgentRecipe recipe(const QString &id, const QString &name, const QString &role = {},
                   const QString &persona = {})
{
    AgentRecipe r;
    r.id = id;
    r.name = name;
    r.role = role;
    r.persona = persona;
    r.colorHex = QStringLiteral("#A855F7");
    r.avatar = 3;
    return r;
}

QStringList ids(const QList<AgentRecipe> &recipes)
{
    QStringList list;
    for (const AgentRecipe &r : recipes)
        list.append(r.id);
    return list;
}

// The order matters: results keep it, and of two repeats the earlier one stays.
const QList<AgentRecipe> library {
    recipe("kit", "Kit", "Reviewer"),  recipe("kit-2", "KIT", "Designer"), // shares a member's name
    recipe("ada", "Ada", "Architect"), recipe("ada-copy", "ada", "architect"), // a repeat of Ada
    recipe("blank", "  ", "Ghost"),    recipe("lin", "Lin"),
};

// With kit on the team, "kit" goes by id and "kit-2" by its name, as "KIT" equals "Kit" without
// regard to case. Without a team both stay, because a shared name with different roles is no
// repeat. "ada-copy" matches Ada in name and role, so it goes either way.
TEST(ConsultProfileTest, ConsultableLeavesOutTheTeamByIdAndNameAndRepeats)
{
    EXPECT_EQ(ids(ConsultProfile::consultable(library, {"kit"})),
              (QStringList {"ada", "blank", "lin"}));
    EXPECT_EQ(ids(ConsultProfile::consultable(library, {})),
              (QStringList {"kit", "kit-2", "ada", "blank", "lin"}));
}

// The blank persona passes consultable() but has no name to print, so it is left out here. Lin has
// no role and gets no parentheses. If nobody with a name remains, the result is none, not a
// sentence with an empty list.
TEST(ConsultProfileTest, BriefingListsNamedExpertsOnly)
{
    EXPECT_EQ(ConsultProfile::briefing(library, {"kit"}),
              " Consultable experts — one-shot specialists, NOT team members and not present in "
              "the room: Ada (Architect); Lin.");
    EXPECT_EQ(
        ConsultProfile::briefing({recipe("blank", " ", "Ghost"), recipe("kit", "Kit")}, {"kit"}),
        std::nullopt);
    EXPECT_EQ(ConsultProfile::briefing({}, {}), std::nullopt);
}

// The query is trimmed and compared without case, and the exclusions still hold: the id "ada-copy"
// finds nothing, nor does a team member. A blank query gives none even though the library has a
// persona with a blank name.
TEST(ConsultProfileTest, FindMatchesNamesThenIdsOfConsultablePersonas)
{
    EXPECT_EQ(ConsultProfile::find(" ADA ", library, {"kit"})->id, "ada");
    EXPECT_EQ(ConsultProfile::find("ada-copy", library, {"kit"}), std::nullopt) << "a repeat";
    EXPECT_EQ(ConsultProfile::find("LIN", library, {"kit"})->id, "lin");
    EXPECT_EQ(ConsultProfile::find("kit", library, {"kit"}), std::nullopt);
    EXPECT_EQ(ConsultProfile::find("  ", library, {}), std::nullopt);
    // The first recipe matches by id and the second by name. The earlier recipe wins, so a change
    // to searching the names first would return "x".
    const QList<AgentRecipe> byId {recipe("planner", "Pat"), recipe("x", "planner")};
    EXPECT_EQ(ConsultProfile::find("planner", byId, {})->id, "planner")
        << "names and ids in one pass, recipe by recipe";
}

TEST(ConsultProfileTest, ExpertPrompt)
{
    // The part that doesn't depend on the recipe. Name, role and persona are trimmed around it: a
    // blank role drops the ", a ..." part, and a blank persona drops the closing paragraph with
    // its empty line.
    const QString rest = QStringLiteral(
        ", brought into another team's discussion as an outside expert to answer ONE question. "
        "You are not a member of this team and will not be in the room afterward, so answer the "
        "question fully in a single reply — no clarifying questions, no offers to follow up, no "
        "promises to look into it. Be concrete and specific; name the tradeoff you'd take and "
        "why. Keep it to a few short paragraphs. If the question is outside your expertise, say "
        "so plainly in one line rather than guessing.");
    EXPECT_EQ(ConsultProfile::expertPrompt(recipe("ada", " Ada ", " Architect ", "\n Be terse.\n")),
              "You are Ada, a Architect" + rest + "\n\nBe terse.");
    EXPECT_EQ(ConsultProfile::expertPrompt(recipe("lin", "Lin", "  ", "  ")), "You are Lin" + rest);
}

// An empty role removes the parentheses, but a role of one space is printed as it stands. The
// notice doesn't trim, unlike expertPrompt().
TEST(ConsultProfileTest, ConsultingNotice)
{
    EXPECT_EQ(ConsultProfile::consultingNotice("Ada", "Architect"),
              "Consulting Ada (Architect) — their answer will post here shortly.");
    EXPECT_EQ(ConsultProfile::consultingNotice("Lin", ""),
              "Consulting Lin — their answer will post here shortly.");
    EXPECT_EQ(ConsultProfile::consultingNotice("Lin", " "),
              "Consulting Lin ( ) — their answer will post here shortly.");
}

TEST(ConsultProfileTest, PayloadReadsBack)
{
    // The avatar number and the degraded flag become the strings "3" and "1". The question travels
    // in the same map but is no part of the profile, so reading back ignores it and still gives an
    // equal profile.
    const ConsultProfile profile {"ada", "Ada", "Architect", "#A855F7", 3, "Kit", "gpt-5", true};
    const QHash<QString, QString> payload = ConsultProfile::payload(profile, "Which queue?");
    EXPECT_EQ(payload,
              (QHash<QString, QString> {{"consult_expert_id", "ada"},
                                        {"consult_expert_name", "Ada"},
                                        {"consult_expert_role", "Architect"},
                                        {"consult_expert_color", "#A855F7"},
                                        {"consult_expert_avatar", "3"},
                                        {"consult_by", "Kit"},
                                        {"consult_model", "gpt-5"},
                                        {"consult_degraded", "1"},
                                        {"consult_question", "Which queue?"}}));
    EXPECT_EQ(ConsultProfile::fromPayload(payload), profile);
}

struct FromPayloadCase
{
    const char *name;
    QHash<QString, QString> payload;
    // None when the payload has no usable name; other bad values fall back to defaults and keep
    // the profile.
    std::optional<ConsultProfile> expected;
};

class FromPayloadTest : public testing::TestWithParam<FromPayloadCase>
{
};

TEST_P(FromPayloadTest, Reads)
{
    EXPECT_EQ(ConsultProfile::fromPayload(GetParam().payload), GetParam().expected);
}

// Avatar 8 is accepted, while 12 and "two" both become 0. The degraded flag is set by "1" alone,
// so "true" leaves it off. Text fields are trimmed except id and colour, which keep their spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromPayloadTest,
    testing::Values(
        FromPayloadCase {"NoName", {{"consult_expert_id", "ada"}}, std::nullopt},
        FromPayloadCase {"BlankName", {{"consult_expert_name", "  "}}, std::nullopt},
        FromPayloadCase {"AvatarOutOfRange",
                         {{"consult_expert_name", "Ada"}, {"consult_expert_avatar", "12"}},
                         ConsultProfile {"", "Ada", "", "", 0, "", "", false}},
        FromPayloadCase {"AvatarUnreadable",
                         {{"consult_expert_name", "Ada"}, {"consult_expert_avatar", "two"}},
                         ConsultProfile {"", "Ada", "", "", 0, "", "", false}},
        FromPayloadCase {"DegradedOnlyForOne",
                         {{"consult_expert_name", "Ada"}, {"consult_degraded", "true"}},
                         ConsultProfile {"", "Ada", "", "", 0, "", "", false}},
        FromPayloadCase {
            "TrimmedExceptIdAndColour",
            {{"consult_expert_name", " Ada "},
             {"consult_expert_id", " ada "},
             {"consult_expert_color", " #fff "},
             {"consult_expert_role", " Architect "},
             {"consult_by", " Kit "},
             {"consult_model", " gpt-5 "},
             {"consult_expert_avatar", "8"}},
            ConsultProfile {" ada ", "Ada", "Architect", " #fff ", 8, "Kit", "gpt-5", false}}),
    [](const auto &info) { return std::string(info.param.name); });

// The same profile is filled in step by step, so each expectation builds on the one before. Naming
// who brought the expert in replaces "One-off consult", and the degraded flag replaces the model
// name even though "gpt-5" is still set.
TEST(ConsultProfileTest, Attribution)
{
    ConsultProfile profile;
    EXPECT_EQ(ConsultProfile::attribution(profile), "One-off consult · not a member of this room");
    profile.model = "gpt-5";
    EXPECT_EQ(ConsultProfile::attribution(profile),
              "One-off consult · not a member of this room · gpt-5");
    profile.by = "Kit";
    profile.degraded = true;
    EXPECT_EQ(ConsultProfile::attribution(profile),
              "Brought in by Kit · not a member of this room · answered by the local model");
}

} // namespace

} // namespace consult_profile_test
