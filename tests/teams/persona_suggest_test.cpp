/*
 * Checks the parts of persona suggestion that need no running tool: which connections are offered,
 * how they are put into the prompt, how a reply is read and which fields of two personas differ. A
 * connection serves both ends: the prompt lists its models and efforts, and the parser keeps only
 * a kind, model and effort that fit it. The parser drops a bad field and keeps the others, and
 * gives nothing when no field is left. The two ends differ in places, as the prompt shows twelve
 * models while the parser accepts those past the twelfth too.
 */
#include "teams/suggest/persona_suggest.h"
#include "teams/suggest/persona_suggest_service.h"

#include "teams/catalog/cli_catalog_store.h"

#include "manual_clock.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace persona_suggest_test {

namespace {

using PersonaSuggest::Connection;
using PersonaSuggest::Field;
using PersonaSuggest::Suggestion;

// Offers "xhigh" as an effort, which the prompt shows but the parser refuses in a reply.
Connection claude()
{
    return {"claude",
            "Claude Code",
            {{"claude-opus-4-8", "Opus"}, {"claude-sonnet-5", "Sonnet"}},
            {"low", "medium", "high", "xhigh"}};
}

// Has no efforts, so a reply's reasoning cannot apply to it. The ids run from m1 up to the count
// given; the tests pass 20 to go past the twelve shown in the prompt.
Connection cursor(int models = 2)
{
    Connection c {"cursor", "Cursor", {}, {}};
    for (int i = 1; i <= models; ++i)
        c.models.append({QStringLiteral("m%1").arg(i), QStringLiteral("Model %1").arg(i)});
    return c;
}

// The name ends up in the test's own name, so it must be unique and hold only letters, digits and
// underscores. An expected value of nullopt means that the reply holds nothing usable.
struct ParseCase
{
    const char *name;
    QString reply;
    QStringList teammates;
    std::optional<Suggestion> expected;
};

// The other fields stay unset, so comparing with it also proves that nothing else was taken from
// the reply.
Suggestion named(const QString &name)
{
    Suggestion s;
    s.name = name;
    return s;
}

// Also the expected result where a blank name is dropped and the avatar beside it is kept.
Suggestion avatarOnly(int avatar)
{
    Suggestion s;
    s.avatar = avatar;
    return s;
}

class ParseTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseTest, ReadsTheReply)
{
    // Each case is read against the same two connections, which is why a reply of kind "codex"
    // counts as not offered.
    EXPECT_EQ(PersonaSuggest::parse(GetParam().reply, {claude(), cursor(20)}, GetParam().teammates),
              GetParam().expected);
}

// The values as they look after cleaning: the reply has " Rhea " with blanks around it and "HIGH"
// in capitals.
Suggestion full()
{
    Suggestion s;
    s.name = "Rhea";
    s.role = "Reviewer";
    s.description = "Reads every change.";
    s.instructions = "Review carefully.";
    s.kind = "claude";
    s.model = "claude-sonnet-5";
    s.reasoning = "high";
    s.avatar = 3;
    return s;
}

// With the defaults it stands for a reply whose kind was accepted while its model or reasoning was
// dropped.
Suggestion kindOnly(const QString &kind, std::optional<QString> model = {},
                    std::optional<QString> reasoning = {})
{
    Suggestion s;
    s.kind = kind;
    s.model = std::move(model);
    s.reasoning = std::move(reasoning);
    return s;
}

// A leading "[note: here]" is no JSON and is passed over, but "[1, 2]" is, and ends the search. A
// name is cut to its first line and 40 characters, and numbered past taken names: "Ada" beside
// "ada" and "Ada 2" becomes "Ada 3". A kind must match exactly; "Claude" is refused and takes its
// model with it, leaving the name. An avatar is a whole number from 1 to 8, also as text such as
// "+2", but not " 3", 3.5, 0 or 9.
INSTANTIATE_TEST_SUITE_P(
    Replies, ParseTest,
    testing::Values(
        ParseCase {"whole_reply_in_prose",
                   "Sure! {\"name\": \" Rhea \", \"role\": \"Reviewer\", \"description\": \"Reads "
                   "every change.\", \"instructions\": \"Review carefully.\", \"kind\": "
                   "\"claude\", \"model\": \"claude-sonnet-5\", \"reasoning\": \"HIGH\", "
                   "\"avatar\": 3} Hope that helps.",
                   {},
                   full()},
        ParseCase {
            "bracketed_remark_first", "[note: here] {\"name\": \"Rhea\"}", {}, named("Rhea")},
        ParseCase {"list_first", "[1, 2] {\"name\": \"Rhea\"}", {}, std::nullopt},
        ParseCase {"no_braces", "I cannot help.", {}, std::nullopt},
        ParseCase {"empty_object", "{}", {}, std::nullopt},
        ParseCase {"numbers_only", "{\"name\": 1, \"role\": 2, \"avatar\": 12}", {}, std::nullopt},
        ParseCase {
            "unoffered_kind_only", "{\"kind\": \"codex\", \"model\": \"gpt-5\"}", {}, std::nullopt},
        ParseCase {"two_line_name", "{\"name\": \"Ada\\nLovelace\"}", {}, named("Ada")},
        ParseCase {"teammate_name", "{\"name\": \"Ada\"}", {"ada"}, named("Ada 2")},
        ParseCase {"teammate_name_twice", "{\"name\": \"Ada\"}", {"ada", "Ada 2"}, named("Ada 3")},
        ParseCase {"long_name_cut",
                   "{\"name\": \"" + QString(50, 'n') + "\"}",
                   {},
                   named(QString(40, 'n'))},
        ParseCase {"blank_name", "{\"name\": \"   \", \"avatar\": 1}", {}, avatarOnly(1)},
        ParseCase {"model_of_another_tool",
                   "{\"kind\": \"claude\", \"model\": \"gpt-4o-mini\"}",
                   {},
                   kindOnly("claude")},
        ParseCase {"kind_case_matters",
                   "{\"kind\": \"Claude\", \"model\": \"claude-sonnet-5\", \"name\": \"X\"}",
                   {},
                   named("X")},
        ParseCase {"no_efforts_no_reasoning",
                   "{\"kind\": \"cursor\", \"reasoning\": \"high\"}",
                   {},
                   kindOnly("cursor")},
        ParseCase {"xhigh_never",
                   "{\"kind\": \"claude\", \"reasoning\": \"xhigh\"}",
                   {},
                   kindOnly("claude")},
        ParseCase {"fifteenth_model_accepted",
                   "{\"kind\": \"cursor\", \"model\": \"m15\"}",
                   {},
                   kindOnly("cursor", "m15")},
        ParseCase {"avatar_number", "{\"avatar\": 8}", {}, avatarOnly(8)},
        ParseCase {"avatar_text", "{\"avatar\": \"8\"}", {}, avatarOnly(8)},
        ParseCase {"avatar_signed_text", "{\"avatar\": \"+2\"}", {}, avatarOnly(2)},
        ParseCase {"avatar_zero", "{\"avatar\": 0}", {}, std::nullopt},
        ParseCase {"avatar_nine", "{\"avatar\": 9}", {}, std::nullopt},
        ParseCase {"avatar_word", "{\"avatar\": \"eight\"}", {}, std::nullopt},
        ParseCase {"avatar_leading_blank", "{\"avatar\": \" 3\"}", {}, std::nullopt},
        ParseCase {"avatar_fraction", "{\"avatar\": 3.5}", {}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PersonaSuggestTest, PromptLineShowsTwelveModelsAndTheReasoning)
{
    EXPECT_EQ(claude().promptLine(),
              "- kind \"claude\" (Claude Code): models \"claude-opus-4-8\", \"claude-sonnet-5\"; "
              "reasoning one of low, medium, high, xhigh");
    const QString line = cursor(20).promptLine();
    // Ties the twelfth model to the end of the list: the next words follow it directly.
    EXPECT_TRUE(line.contains("\"m12\"; no reasoning setting"));
    EXPECT_FALSE(line.contains("\"m13\""));
    // Models are listed by id, the form a reply has to use, and not by label.
    EXPECT_FALSE(line.contains("Model 1"));
}

// Labels are for display, so a renamed tool or model does not count as a change, while one effort
// less does.
TEST(PersonaSuggestTest, ConnectionsAreEqualByKindModelIdsAndEfforts)
{
    Connection relabelled = claude();
    relabelled.label = "Other";
    relabelled.models[0].second = "Other";
    EXPECT_EQ(relabelled, claude());
    Connection fewer = claude();
    fewer.efforts.removeLast();
    EXPECT_NE(fewer, claude());
}

TEST(PersonaSuggestTest, ConnectionsAreTheUsableToolsInTheContractsOrder)
{
    TestSupport::ManualClock clock;
    QNetworkAccessManager network;
    CLICatalogStore catalog {QUrl(), network, {}, clock};
    // A tool whose sign-in state is unknown is still offered; one that is signed out or missing is
    // not. That leaves claude and codex, in this order although codex is named first here.
    const CLIReadinessMap readiness {{"codex", CLIReadiness::UnknownAuth},
                                     {"claude", CLIReadiness::Ready},
                                     {"cursor", CLIReadiness::SignedOut},
                                     {"ollama", CLIReadiness::Missing}};
    const QList<Connection> connections = PersonaSuggest::availableConnections(readiness, catalog);
    ASSERT_EQ(connections.size(), 2);
    EXPECT_EQ(connections.at(0).kind, "claude");
    EXPECT_EQ(connections.at(0).label, "Claude Code");
    EXPECT_EQ(connections.at(1).kind, "codex");
    EXPECT_FALSE(connections.at(0).models.isEmpty());
    // The expected efforts are read from the catalog, so a change in its contents does not break
    // the test.
    QStringList efforts;
    for (const CLICatalogOption &effort : catalog.catalog().kinds.value("claude").efforts)
        efforts.append(effort.id);
    EXPECT_EQ(connections.at(0).efforts, efforts);

    EXPECT_TRUE(PersonaSuggest::availableConnections({}, catalog).isEmpty());
    // Readiness alone is not enough: with an empty catalog a ready tool has nothing to offer and
    // is left out.
    catalog.setCatalog(CLICatalog {});
    EXPECT_TRUE(PersonaSuggest::availableConnections(readiness, catalog).isEmpty());
}

TEST(PersonaSuggestTest, ChangedFieldsCompareTheEditedParts)
{
    AgentRecipe a;
    a.name = "Ada";
    a.model.prefers = "gpt-5";
    a.kind = "codex";
    AgentRecipe b = a;
    b.kind.reset(); // the model implies the same kind
    EXPECT_TRUE(PersonaSuggest::changedFields(a, b).isEmpty());
    // Kind and model are compared as one field: another kind with the same model shows up as a
    // changed model.
    b.kind = "cursor";
    EXPECT_EQ(PersonaSuggest::changedFields(a, b), PersonaSuggest::Fields {Field::Model});
    // The tagline is reported as the description and the persona text as the instructions. A
    // change of letter case alone, "Ada" to "ada", counts as a change of name.
    AgentRecipe c = a;
    c.name = "ada";
    c.role = "r";
    c.tagline = "t";
    c.persona = "p";
    c.reasoningEffort = "high";
    c.avatar = 4;
    c.colorHex = "#fff"; // not compared
    EXPECT_EQ(PersonaSuggest::changedFields(a, c),
              (PersonaSuggest::Fields {Field::Name, Field::Role, Field::Description,
                                       Field::Instructions, Field::Reasoning, Field::Avatar}));
}

TEST(PersonaSuggestServiceTest, UserPromptNamesTheTeamTheJobAndTheConnections)
{
    // The purpose is trimmed, and a teammate without a role is shown as "specialist".
    const QString prompt = PersonaSuggestService::userPrompt(
        "  Test the API \n", "Core", {{"Ada", "Lead"}, {"Bo", ""}}, {claude()});
    const QStringList lines = prompt.split('\n');
    // The checks below go by position, so the count comes first; it grows by one for each further
    // connection.
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines.at(0), "Team: Core. Already on it: Ada (Lead), Bo (specialist).");
    EXPECT_EQ(lines.at(1), "What the new agent should help with: Test the API");
    EXPECT_EQ(lines.at(2), "");
    EXPECT_EQ(lines.at(3), "Connections available:");
    EXPECT_EQ(lines.at(4), claude().promptLine());
    EXPECT_EQ(lines.at(5), "");
    EXPECT_EQ(lines.at(6), "Reply as JSON with these keys:");
    EXPECT_EQ(lines.at(7), "{\"name\": short first name, not one already on the team,");
    EXPECT_EQ(lines.at(13), " \"avatar\": a number 1-8}");

    // A purpose of 2500 characters is cut to 2000 and gets an ellipsis to show it.
    const QString empty = PersonaSuggestService::userPrompt(QString(2500, 'x'), "T", {}, {});
    const QStringList emptyLines = empty.split('\n');
    EXPECT_EQ(emptyLines.at(0), "Team: T. Already on it: nobody yet.");
    EXPECT_EQ(emptyLines.at(1), "What the new agent should help with: " + QString(2000, 'x') + "…");
    // Without connections their place is an empty line, and the usual blank line follows it, hence
    // two in a row.
    EXPECT_EQ(emptyLines.mid(3, 4),
              (QStringList {"Connections available:", "", "", "Reply as JSON with these keys:"}));
}

} // namespace

} // namespace persona_suggest_test
