/*
 * Checks the TeamRecommend functions that turn personas, a purpose and an answer into prompts, and
 * that turn a model's reply back into a question or a list of teams. They are called directly with
 * values, with no event loop or process behind them. Prompt texts are compared character for
 * character, so a changed dash or ellipsis fails here. The parsers run mostly on tables of
 * replies, and team replies are resolved against a small shared bench of personas.
 */
#include "teams/recommend/team_recommend.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace team_recommend_test {

namespace {

using TeamRecommend::PurposeType;
using TeamRecommend::Recommendation;

// The strength is empty by default, so castList writes no "best at" part. The preferred model is
// the one that the casting test lists as live for claude.
AgentRecipe persona(const QString &id, const QString &name, const QString &role = "Builder",
                    const QString &strength = {})
{
    AgentRecipe p;
    p.id = id;
    p.name = name;
    p.role = role;
    p.strength = strength;
    p.model.prefers = "claude-sonnet-5";
    return p;
}

// Grace Hopper is the one persona whose name differs from its id by more than letter case, so a
// case that uses her full name shows a lookup by name.
const QList<AgentRecipe> bench {persona("ada", "Ada"), persona("grace", "Grace Hopper"),
                                persona("linus", "Linus"), persona("mia", "Mia")};

TEST(TeamRecommendPrompts, TheCastListHasOneLinePerPersonaAndABestAtOnlyWithAStrength)
{
    // Lines are joined by a break with none after the last, so an empty cast gives an empty
    // string.
    EXPECT_EQ(TeamRecommend::castList({}), "");
    // The strength is trimmed before it is tested: "  tests first " loses its outer blanks, while
    // a strength of blanks alone drops the whole "best at" part.
    EXPECT_EQ(TeamRecommend::castList({persona("ada", "Ada", "Coder", "  tests first "),
                                       persona("bo", "Bo", "Critic", " \n ")}),
              "- ada: Ada, Coder — best at: tests first\n- bo: Bo, Critic");
}

TEST(TeamRecommendPrompts, TheSystemPromptNamesTheLeadAndAddsItsInstructions)
{
    // Begins with the comma, because it follows the role when there is one and the name otherwise.
    const QString fixed
        = ", the lead of a small team of AI agents in Tallowin Dizuri. The person you work for is "
          "about to start a new team and wants your recommendation for who should be on it. You "
          "will be asked two things in turn: first, one question to ask them; then, three teams "
          "to recommend. Answer each in the exact form requested and nothing else — no greeting, "
          "no preamble, no closing offer. You have no tools and no memory of earlier turns; "
          "everything you need is in the message.";
    // Name, role and persona are padded to show that each is trimmed.
    AgentRecipe lead = persona("ada", " Ada ", " Lead ");
    lead.persona = "  Be brief. \n";
    EXPECT_EQ(TeamRecommend::systemPrompt(lead), "You are Ada, Lead" + fixed + "\n\nBe brief.");
    // A blank role takes its own comma with it, giving "You are Ada, the lead of" and so on, and
    // an empty persona drops the blank line that would come before it.
    lead.role = " ";
    lead.persona.clear();
    EXPECT_EQ(TeamRecommend::systemPrompt(lead), "You are Ada" + fixed);
}

TEST(TeamRecommendPrompts, TheQuestionPromptQuotesTypePurposeAndCast)
{
    // The tagline appears in brackets with a small first letter: "Gather, compare, report" becomes
    // "(gather, compare, report)". The purpose is trimmed, but its own line and the blank line
    // after it stay.
    EXPECT_EQ(
        TeamRecommend::questionPrompt(PurposeType::Research, "  Compare vector stores \n",
                                      {persona("ada", "Ada", "Coder")}),
        "A new team is being started.\nType: Research (gather, compare, report).\nPurpose, in "
        "their words:\nCompare vector stores\n\nThe people you could cast, by id:\n- ada: Ada, "
        "Coder\n\nBefore you recommend anyone, ask the ONE question whose answer would most "
        "change who belongs on this team — the thing the purpose leaves open that decides "
        "between different casts. Be concrete and name what the answer would decide. Reply with "
        "the question only: one or two sentences, no options list, no preamble.");
}

TEST(TeamRecommendPrompts, TheRecommendationPromptAsksForThreeTeamsAsJson)
{
    const QString prompt = TeamRecommend::recommendationPrompt(
        PurposeType::Writing, "A blog", " Who reads it? ", " Engineers\n", {persona("ada", "Ada")});
    // Start, member limits and end are compared separately, so the rules between them can be
    // reworded without touching this test. The question and the answer are both trimmed here.
    EXPECT_TRUE(prompt.startsWith("A new team is being started.\nType: Writing (draft, edit, "
                                  "publish).\nPurpose, in their words:\nA blog\n\nYou asked: Who "
                                  "reads it?\nThey answered:\nEngineers\n\nThe people you could "
                                  "cast, by id:\n- ada: Ada, Builder\n\nRecommend exactly 3 teams "
                                  "that are genuinely different CASTS, not three sizes of the "
                                  "same one. Rules:"))
        << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("and 2–5 members in total. Keep \"why\" to two or three short "
                                "sentences"));
    // The shape shown to the model is the one parseRecommendations reads: a "teams" array of
    // objects with name, label, why, lead and members. Renaming a key means changing the prompt
    // and the parser together.
    EXPECT_TRUE(prompt.endsWith("(\"Recommended\", \"Fastest\", \"Thorough\", …).\n\nReply with "
                                "JSON only, no prose and no code fence, in exactly this "
                                "shape:\n{\"teams\":[{\"name\":\"…\",\"label\":\"…\",\"why\":\"…"
                                "\",\"lead\":\"<id>\",\"members\":[\"<id>\",\"<id>\"]}]}"));
}

TEST(TeamRecommendPrompts, PurposeAndAnswerAreCutAfterTwoThousandCharactersButTheQuestionIsNot)
{
    // The limit is inclusive: 2000 characters pass unchanged, while 2001 are cut to the first 2000
    // and followed by an ellipsis. The trailing q marks the character that has to disappear.
    const QString exact(2000, QLatin1Char('p'));
    const QString over = exact + QLatin1Char('q');
    // Longer than the limit, to show that the question goes into the prompt whole.
    const QString question = QString(2500, QLatin1Char('?'));
    EXPECT_TRUE(TeamRecommend::questionPrompt(PurposeType::Coding, exact, {})
                    .contains("words:\n" + exact + "\n\nThe people"));
    EXPECT_TRUE(TeamRecommend::questionPrompt(PurposeType::Coding, over, {})
                    .contains("words:\n" + exact + "…\n\nThe people"));
    const QString prompt
        = TeamRecommend::recommendationPrompt(PurposeType::Coding, over, question, over, {});
    EXPECT_TRUE(prompt.contains("You asked: " + question + "\nThey answered:\n" + exact
                                + "…\n\nThe people"));
}

TEST(TeamRecommendTypes, RawValuesTitlesAndTaglinesInPickerOrder)
{
    QStringList seen;
    for (PurposeType type : TeamRecommend::allPurposeTypes()) {
        // Each type becomes one string, so a single comparison at the end checks the texts and
        // their order together.
        seen << TeamRecommend::rawValue(type) + "|" + TeamRecommend::title(type) + "|"
                + TeamRecommend::tagline(type);
        // Reading a raw value back has to give the same type.
        EXPECT_EQ(TeamRecommend::purposeTypeNamed(TeamRecommend::rawValue(type)), type);
    }
    EXPECT_EQ(seen,
              QStringList({"coding|Coding|Ship features, fix bugs",
                           "brainstorming|Brainstorming|Explore, argue, decide",
                           "research|Research|Gather, compare, report",
                           "writing|Writing|Draft, edit, publish"}));
    // The lookup minds letter case: "coding" is a raw value, "Coding" only a title.
    EXPECT_FALSE(TeamRecommend::purposeTypeNamed("Coding"));
}

TEST(TeamRecommendCast, CastablePersonasFollowReadinessAndTheToolsModels)
{
    AgentRecipe ready = persona("ready", "R");
    AgentRecipe signedOut = persona("out", "O");
    // codex is signed out in the readiness map below, which rules this persona out.
    signedOut.kind = "codex";
    AgentRecipe unlisted = persona("unlisted", "U");
    unlisted.model.prefers = "claude-old";
    AgentRecipe fallback = persona("fallback", "F");
    fallback.model.prefers = "claude-old";
    // The preferred model isn't in claude's live list but this one is, and that is enough to be
    // cast. The persona "unlisted" has no such second choice and is dropped.
    fallback.model.degradesTo = "claude-sonnet-5";
    AgentRecipe retired = persona("retired", "X");
    // Retirement alone rules a persona out, even with its tool ready and its model listed.
    retired.retired = true;
    AgentRecipe ollama = persona("ollama", "L");
    ollama.kind = "ollama";
    AgentRecipe elsewhere = persona("elsewhere", "E");
    elsewhere.kind = "tallowin";
    AgentRecipe cursor = persona("cursor", "C");
    cursor.kind = "cursor";
    const CLIReadinessMap readiness {{"claude", CLIReadiness::Ready},
                                     {"codex", CLIReadiness::SignedOut},
                                     {"ollama", CLIReadiness::Ready},
                                     {"tallowin", CLIReadiness::Missing}};
    // The ollama persona passes although its tool's list is empty, whereas claude's list, which
    // has an entry, rules out a model it doesn't contain.
    const CLIModelMap live {{"claude", {"claude-sonnet-5"}}, {"ollama", {}}};
    QStringList ids;
    for (const AgentRecipe &p : TeamRecommend::castablePersonas(
             {ready, signedOut, unlisted, fallback, retired, ollama, elsewhere, cursor}, readiness,
             live))
        ids << p.id;
    // A kind without a readiness entry (cursor) or outside the tools (tallowin) passes.
    EXPECT_EQ(ids, QStringList({"ready", "fallback", "ollama", "elsewhere", "cursor"}));
    // An ollama persona may be cast but never leads.
    ids.clear();
    for (const AgentRecipe &p : TeamRecommend::leadCandidates({ollama, ready}, readiness, live))
        ids << p.id;
    EXPECT_EQ(ids, QStringList({"ready"}));
}

struct QuestionCase
{
    // Becomes the test's name through the lambda below, so it has to be unique in its table and
    // made of letters and digits, as gtest requires.
    const char *name;
    QString reply;
    // Holds nullopt when the reply leaves no text to ask with.
    std::optional<QString> question;
};

class ParseQuestionTest : public testing::TestWithParam<QuestionCase>
{
};

// A paragraph asks when it ends in a question mark. The last such paragraph wins, so "A?", "B?"
// and "Thanks." give "B?"; when none asks, the first paragraph is taken. Line breaks within the
// chosen paragraph become spaces.
TEST_P(ParseQuestionTest, TakesTheLastAskingParagraph)
{
    EXPECT_EQ(TeamRecommend::parseQuestion(GetParam().reply), GetParam().question);
}

// In CurlyQuotesTwice the outer pair goes first, then the blanks, then the inner pair. OnlyQuotes
// still gives a question, because two quote marks are too short for unquote to strip and so remain
// as text.
INSTANTIATE_TEST_SUITE_P(
    Replies, ParseQuestionTest,
    testing::Values(
        QuestionCase {"Plain", "Who will review the code?", "Who will review the code?"},
        QuestionCase {"FriendlyOpening", "Great idea!\n\nWill it ship this week\nor next?",
                      "Will it ship this week or next?"},
        QuestionCase {"LastAskingWins", "A?\n\nB?\n\nThanks.", "B?"},
        QuestionCase {"StraightQuotes", "\"Who is it for?\"", "Who is it for?"},
        QuestionCase {"CurlyQuotesTwice", "“ ‘Who is it for?’ ”", "Who is it for?"},
        QuestionCase {"OneWordNoMark", "Deadline", "Deadline"},
        QuestionCase {"FirstWhenNoneAsks", "\t First. \n\nSecond.", "First."},
        QuestionCase {"Fenced", "```text\nWhich stack?\n```", "Which stack?"},
        QuestionCase {"Empty", "", std::nullopt},
        QuestionCase {"OnlyFences", "```\n```", std::nullopt},
        QuestionCase {"OnlyQuotes", "\n\n\"\"\n\n", "\"\""}),
    [](const auto &info) { return std::string(info.param.name); });

struct UnquoteCase
{
    const char *name;
    QString text;
    QString result;
};

class UnquoteTest : public testing::TestWithParam<UnquoteCase>
{
};

// Pairs come off from the outside in, and blanks are trimmed on the way: Nested loses its double
// quotes, then its single ones, then the spaces around abc. A quoted single letter is three
// characters long and is still unwrapped, but a bare pair of marks is two and stays.
TEST_P(UnquoteTest, RemovesMatchingPairsWhileThreeOrMoreCharactersRemain)
{
    EXPECT_EQ(TeamRecommend::unquote(GetParam().text), GetParam().result);
}

// Curly marks have a direction, so a closing mark in front and an opening one behind don't form a
// pair.
INSTANTIATE_TEST_SUITE_P(Texts, UnquoteTest,
                         testing::Values(UnquoteCase {"Double", "\"abc\"", "abc"},
                                         UnquoteCase {"Single", "'abc'", "abc"},
                                         UnquoteCase {"Curly", "“abc”", "abc"},
                                         UnquoteCase {"CurlySingle", "‘abc’", "abc"},
                                         UnquoteCase {"Nested", "\"' abc '\"", "abc"},
                                         UnquoteCase {"TooShort", "\"a\"", "a"},
                                         UnquoteCase {"TwoLeft", "\"\"", "\"\""},
                                         UnquoteCase {"Mismatched", "\"abc'", "\"abc'"},
                                         UnquoteCase {"CurlyReversed", "”abc“", "”abc“"},
                                         UnquoteCase {"Unwrapped", "abc", "abc"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TeamRecommendResolve, IdsThenNamesInAnyLetterCase)
{
    // Keys are in lower case and values are ids as the bench spells them, so looking up "grace"
    // gives back "Grace".
    const QHash<QString, QString> byId {{"ada", "ada"}, {"grace", "Grace"}};
    // "ada" is a key in both maps with different values. Getting "ada" and not "other" shows that
    // ids are tried before names.
    const QHash<QString, QString> byName {{"grace hopper", "Grace"}, {"ada", "other"}};
    EXPECT_EQ(TeamRecommend::resolveID(QJsonValue(" ADA "), byId, byName), "ada");
    EXPECT_EQ(TeamRecommend::resolveID(QJsonValue("Grace HOPPER"), byId, byName), "Grace");
    EXPECT_EQ(TeamRecommend::resolveID(QJsonValue("nobody"), byId, byName), std::nullopt);
    EXPECT_EQ(TeamRecommend::resolveID(QJsonValue("  "), byId, byName), std::nullopt);
    // Only strings are read: a number gives nothing, and neither does an array, even one that
    // holds a known id.
    EXPECT_EQ(TeamRecommend::resolveID(QJsonValue(3), byId, byName), std::nullopt);
    EXPECT_EQ(TeamRecommend::resolveID(QJsonArray {"ada"}, byId, byName), std::nullopt);
}

struct TeamsCase
{
    const char *name;
    QString reply;
    // Empty both when no JSON is found and when every team in it is dropped; the parser's result
    // doesn't tell these apart.
    QList<Recommendation> teams;
};

class ParseRecommendationsTest : public testing::TestWithParam<TeamsCase>
{
};

// A team needs a lead and at least one other member. When the lead doesn't resolve, the first
// member moves up: "who" with mia and linus gives mia leading linus, but with mia alone nobody
// remains to be led and the team goes. Members that repeat the lead or an earlier member are
// skipped, as are values that don't resolve, so ada, mia, MIA, 7, an empty string and "who" under
// ada leave just mia.
TEST_P(ParseRecommendationsTest, KeepsAtMostThreeResolvableTeams)
{
    EXPECT_EQ(TeamRecommend::parseRecommendations(GetParam().reply, bench), GetParam().teams);
}

// The name and the reason carry outer blanks, which the expected value below has lost.
const QString oneTeam
    = R"({"teams":[{"name":" Core ","label":"Recommended","why":" Small. ","lead":"ada","members":["grace","linus"]}]})";
// The first value is the team's position among the kept teams, from 0. In the case with the second
// team dropped, the reply's third entry gets position 1 and the default name "Team 2"; a name that
// is empty or not a string counts as missing. The limit of three also applies after dropping, so
// the fourth entry is still kept and the fifth is cut.
const Recommendation core {0, "Core", "Recommended", "Small.", "ada", {"grace", "linus"}};

// When the text from the first to the last brace isn't valid JSON, the square brackets are tried,
// which rescues the reply with {x} behind it. One entry that isn't an object rejects the whole
// list, even with a good team beside it. Labels are trimmed first and then cut to 16 characters
// with no second trim, so "Fifteen letters x" keeps the space that is its sixteenth character.
INSTANTIATE_TEST_SUITE_P(
    Replies, ParseRecommendationsTest,
    testing::Values(
        TeamsCase {"Bare", oneTeam, {core}},
        TeamsCase {"FencedWithLanguage", "```json\n" + oneTeam + "\n```", {core}},
        TeamsCase {"ProseAround", "Here you go:\n" + oneTeam + "\nEnjoy!", {core}},
        TeamsCase {"BracesInTrailingProseFallBackToTheArray",
                   R"({"teams":[{"name":"A","lead":"ada","members":["mia"]}]} note {x})",
                   {{0, "A", "", "", "ada", {"mia"}}}},
        TeamsCase {"TopLevelArray",
                   R"([{"name":"A","lead":"ada","members":["mia"]}])",
                   {{0, "A", "", "", "ada", {"mia"}}}},
        TeamsCase {"AStringAmongTheTeams",
                   R"({"teams":[{"name":"A","lead":"ada","members":["mia"]},"B"]})",
                   {}},
        TeamsCase {"LeadByNameInAnotherCase",
                   R"({"teams":[{"name":"A","lead":"GRACE hopper","members":["Ada"]}]})",
                   {{0, "A", "", "", "grace", {"ada"}}}},
        TeamsCase {
            "LeadAmongMembersAndARepeat",
            R"({"teams":[{"name":"A","lead":"ada","members":["ada","mia","MIA",7,"","who"]}]})",
            {{0, "A", "", "", "ada", {"mia"}}}},
        TeamsCase {"NoLeadTakesTheFirstMember",
                   R"({"teams":[{"name":"A","lead":"who","members":["mia","linus"]}]})",
                   {{0, "A", "", "", "mia", {"linus"}}}},
        TeamsCase {
            "NoLeadAndOneMemberIsDropped", R"({"teams":[{"name":"A","members":["mia"]}]})", {}},
        TeamsCase {
            "FourTeamsWithTheSecondDropped",
            R"({"teams":[{"lead":"ada","members":["mia"]},{"lead":"ada","members":[]},)"
            R"({"name":"","lead":"mia","members":["ada"]},{"name":7,"lead":"linus","members":["ada"]},)"
            R"({"name":"Fifth","lead":"grace","members":["ada"]}]})",
            {{0, "Team 1", "", "", "ada", {"mia"}},
             {1, "Team 2", "", "", "mia", {"ada"}},
             {2, "Team 3", "", "", "linus", {"ada"}}}},
        TeamsCase {
            "LongLabelKeepsSixteenCharacters",
            R"({"teams":[{"name":"A","label":"  Fast and cheap!! really","lead":"ada","members":["mia"]}]})",
            {{0, "A", "Fast and cheap!!", "", "ada", {"mia"}}}},
        TeamsCase {
            "SpaceAtTheCutStays",
            R"({"teams":[{"name":"A","label":"Fifteen letters x","lead":"ada","members":["mia"]}]})",
            {{0, "A", "Fifteen letters ", "", "ada", {"mia"}}}},
        TeamsCase {"NoJson", "I'd rather not.", {}},
        TeamsCase {"TeamsNotAnArray", R"({"teams":{"lead":"ada"}})", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TeamRecommendParse, TheFirstPersonaInBenchOrderWinsASharedKey)
{
    // Names and ids are alike here except for letter case, so they share lookup keys. If a later
    // persona replaced an earlier one, "SAM" would give "two".
    const QList<AgentRecipe> twins {persona("one", "Sam"), persona("two", "sam"),
                                    persona("ONE", "Other")};
    const QList<Recommendation> teams = TeamRecommend::parseRecommendations(
        R"({"teams":[{"name":"A","lead":"SAM","members":["one","Other"]}]})", twins);
    // "sam" is the first persona's name and "one" its id; the member "one" is the lead again.
    EXPECT_EQ(teams, QList<Recommendation>({{0, "A", "", "", "one", {"ONE"}}}));
}

} // namespace

} // namespace team_recommend_test
