/*
 * Checks how an agent is matched to one persona of a list, and how colour text is normalised for
 * that match. Each table case builds an agent and its candidates with two helpers, then asks
 * PersonaMatch for the persona and for the avatar, and the two answers must agree. Colour decides
 * first; kind and then name settle a tie between personas of one colour, and name decides alone
 * when no colour fits.
 */
#include "tallowin_kit/persona_library.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace persona_library_test {

using namespace TallowinKit;

namespace {

PersonaRecipe persona(const QString &id, const QString &name, std::optional<QString> colour,
                      std::optional<QString> kind = std::nullopt)
{
    // The last character of the id is read as a number, so "p2" gives 2 and the personas within a
    // case differ in it. An id not ending in a digit would give 0.
    return PersonaRecipe {id, name, {}, {}, id.right(1).toLongLong(), colour, kind};
}

AgentDTO agent(const QString &name, std::optional<QString> colour,
               std::optional<QString> kind = std::nullopt)
{
    AgentDTO a;
    // Both ids are the same for every agent, so a case can differ only in name, colour and kind.
    a.id = "row";
    a.agent_id = "agent";
    a.display_name = name;
    a.avatar_color = std::move(colour);
    a.kind = std::move(kind);
    return a;
}

} // namespace

struct MatchCase
{
    const char *name;
    AgentDTO agent;
    QList<PersonaRecipe> personas;
    // The id of the persona to be picked, or nullopt when none may be.
    std::optional<QString> match;
};

class PersonaMatching : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(PersonaMatching, PicksThePersonaOfTheAgent)
{
    const auto &c = GetParam();
    const auto found = PersonaMatch::persona(c.agent, c.personas);
    EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.match);
    // An avatar is given exactly when a persona is found; its value is compared only inside the
    // check below, as `found` may be empty.
    EXPECT_EQ(PersonaMatch::avatarIndex(c.agent, c.personas).has_value(), found.has_value());
    if (found) {
        EXPECT_EQ(PersonaMatch::avatarIndex(c.agent, c.personas), found->avatar);
    }
}

// " #AaBbCc " is trimmed, loses one hash and is lowercased to "aabbcc", which is p2. In
// KindBreaksAColourTie p1 has the agent's name, yet p2 wins by kind. In FirstOfTheColourOtherwise
// p0 has the name but another colour, so the first persona coloured 112233 wins. Two empty names
// do not count as equal.
INSTANTIATE_TEST_SUITE_P(
    Tables, PersonaMatching,
    ::testing::Values(
        MatchCase {"ColourNormalised",
                   agent("X", " #AaBbCc "),
                   {persona("p1", "Y", "ffffff"), persona("p2", "Z", "aabbcc")},
                   "p2"},
        MatchCase {"TwoHashesNeverMatch",
                   agent("X", "##aabbcc"),
                   {persona("p1", "Y", "aabbcc")},
                   std::nullopt},
        MatchCase {"ThreeDigitsNeverMatch",
                   agent("X", "#abc"),
                   {persona("p1", "Y", "#abc")},
                   std::nullopt},
        MatchCase {
            "KindBreaksAColourTie",
            agent("Ada", "#112233", "Codex"),
            {persona("p1", "Ada", "112233", "claude"), persona("p2", "Bob", "112233", " codex ")},
            "p2"},
        MatchCase {"NameBreaksAColourTie",
                   agent("bob", "#112233", "cursor"),
                   {persona("p1", "Ada", "112233", "claude"), persona("p2", " Bob", "112233")},
                   "p2"},
        MatchCase {"FirstOfTheColourOtherwise",
                   agent("Cy", "#112233", "cursor"),
                   {persona("p0", "Cy", "999999"), persona("p1", "Ada", "112233"),
                    persona("p2", "Bob", "112233")},
                   "p1"},
        MatchCase {"NameWhenNoColourMatches",
                   agent(" ADA ", "#000000", "codex"),
                   {persona("p1", "Bob", "111111", "codex"), persona("p2", "ada", "222222"),
                    persona("p3", "Ada", std::nullopt)},
                   "p2"},
        MatchCase {"KindAloneNeverMatches",
                   agent("Eve", "#000000", "codex"),
                   {persona("p1", "Bob", "111111", "codex")},
                   std::nullopt},
        MatchCase {"EmptyNameWithoutColour",
                   agent("", std::nullopt),
                   {persona("p1", "", "111111")},
                   std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PersonaMatch, NormalizesHex)
{
    EXPECT_EQ(PersonaMatch::normalizedHex(QStringLiteral("\t#A1B2C3 ")), "a1b2c3");
    // Tabs and spaces around the text are dropped, but a line break is not, so this is no colour.
    EXPECT_EQ(PersonaMatch::normalizedHex(QStringLiteral("a1b2c3\n")), std::nullopt);
    EXPECT_EQ(PersonaMatch::normalizedHex(QStringLiteral("g1b2c3")), std::nullopt);
    EXPECT_EQ(PersonaMatch::normalizedHex(std::nullopt), std::nullopt);
}

} // namespace persona_library_test
