// How an in-app coordinator's reply is read: fences, CALL lines, directives, rendered results.
#include "coordination/delivery/delivery_predicates.h"
#include "coordination/delivery/directive_grammar.h"

#include "generated_replies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace directive_grammar_test {

using namespace DirectiveGrammar;

namespace {

// Text that is not a JSON object parses to an empty object here, so a row that expects no
// arguments checks only that none were read, not the exact text.
QJsonObject parsed(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// The tool and arguments of a CALL line, as the executor reads it.
std::optional<std::pair<QString, QString>> callOf(const QString &line)
{
    // The same pattern the reader uses, so these tests cover the pattern and the argument
    // conversion together: the first capture is the tool name, the second the rest of the line.
    const QRegularExpressionMatch match = callLinePattern().match(line);
    if (!match.hasMatch())
        return std::nullopt;
    // The rest is trimmed before conversion, so an update_task line ending in "block | " hands
    // over "obj_1 | block |", and the empty third piece must still be dropped there.
    return std::pair {match.captured(1),
                      toolCallArguments(match.captured(1), match.captured(2).trimmed())};
}

} // namespace

// A closed fence goes with all it holds, while the spaces around it stay, hence the two between a
// and b. An opening fence without its end is kept as text. Fences pair up from the left with the
// nearest end, so the y between two fences survives.
TEST(StripToolFencesTest, RemovesClosedFencesOnly)
{
    EXPECT_EQ(stripToolFences("Sure.\n```tool_call\nwake_agents(all)\n```\n"), "Sure.");
    EXPECT_EQ(stripToolFences("a ```python\nprint(1)\n``` b"), "a  b");
    EXPECT_EQ(stripToolFences("  ```json\n{}\n"), "```json\n{}");
    EXPECT_EQ(stripToolFences("x```1```y```2```z"), "xyz");
}

struct CallCase
{
    const char *name;
    QString line;
    QString tool;
    // Compared as a parsed object, so key order and spacing in the produced JSON don't matter.
    QJsonObject arguments;
};

class CallLineTest : public testing::TestWithParam<CallCase>
{
};

TEST_P(CallLineTest, Arguments)
{
    const auto call = callOf(GetParam().line);
    // A fatal check, because the lines below dereference the result.
    ASSERT_TRUE(call);
    EXPECT_EQ(call->first, GetParam().tool);
    EXPECT_EQ(parsed(call->second), GetParam().arguments) << qPrintable(call->second);
}

// Text after the tool name is turned into named arguments by the tool's own rule. update_task
// splits at the first two bars, so a|b|c|d leaves c|d as the reason; consult_expert splits at the
// first bar and keeps later ones in the question. Missing or empty pieces add no key. Text that is
// already an object keeps its own keys, and assign_role takes nothing from plain words.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallLineTest,
    testing::Values(
        CallCase {"WakeNames",
                  "CALL: wake_agents Gemma, Codex",
                  "wake_agents",
                  {{"agents", "Gemma, Codex"}}},
        CallCase {"NoArguments", "CALL: list_tasks", "list_tasks", {}},
        CallCase {"ObjectPassesThrough",
                  "CALL: list_tasks {\"status\": \"completed\"}",
                  "list_tasks",
                  {{"status", "completed"}}},
        CallCase {"UpdateTwoPieces",
                  "CALL: update_task obj_1 | block",
                  "update_task",
                  {{"task_id", "obj_1"}, {"action", "block"}}},
        CallCase {"UpdateWithReason",
                  "CALL: update_task obj_1 | block | waiting on review",
                  "update_task",
                  {{"task_id", "obj_1"}, {"action", "block"}, {"reason", "waiting on review"}}},
        CallCase {"UpdateEmptyReason",
                  "CALL: update_task obj_1 | block | ",
                  "update_task",
                  {{"task_id", "obj_1"}, {"action", "block"}}},
        CallCase {"UpdateBarsStayInReason",
                  "CALL: update_task a|b|c|d",
                  "update_task",
                  {{"task_id", "a"}, {"action", "b"}, {"reason", "c|d"}}},
        CallCase {"UpdateIdOnly", "CALL: update_task obj_1", "update_task", {{"task_id", "obj_1"}}},
        CallCase {"Consult",
                  "CALL: consult_expert Vega | How do leases expire? | really",
                  "consult_expert",
                  {{"expert", "Vega"}, {"question", "How do leases expire? | really"}}},
        CallCase {"ConsultExpertOnly",
                  "CALL: consult_expert Vega",
                  "consult_expert",
                  {{"expert", "Vega"}}},
        CallCase {
            "AssignHasNoPositionalForm", "CALL: assign_role Gemma writing", "assign_role", {}},
        CallCase {"TitleTools",
                  "CALL:record_decision  Use Postgres",
                  "record_decision",
                  {{"title", "Use Postgres"}}},
        CallCase {"Room",
                  "CALL: create_room Rebuild the site",
                  "create_room",
                  {{"objective", "Rebuild the site"}}},
        CallCase {"Query",
                  "CALL: get_workspace_context leases",
                  "get_workspace_context",
                  {{"query", "leases"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The word CALL must be in capitals and a tool name can't begin with a digit. The space after the
// colon is optional, so CALL:_x is a call.
TEST(CallLineTest, ToolNamesStartWithALetterOrUnderscore)
{
    EXPECT_FALSE(callOf("CALL: 9tools"));
    EXPECT_FALSE(callOf("call: list_tasks"));
    EXPECT_TRUE(callOf("CALL:_x"));
}

struct DirectiveCase
{
    const char *name;
    QString line;
    // Empty when the line is ordinary prose and must not be acted on.
    std::optional<Directive> directive;
};

class ParseDirectiveTest : public testing::TestWithParam<DirectiveCase>
{
};

TEST_P(ParseDirectiveTest, Reads)
{
    EXPECT_EQ(parseDirective(GetParam().line), GetParam().directive);
}

// The keyword is read in any case, with or without a space before the colon, and comes back in
// capitals. Only the first colon splits, so "Kit -> a: b" stays whole. RESTART: is a directive
// with an empty argument, while TASKS: is none, because the whole word must match.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDirectiveTest,
    testing::Values(DirectiveCase {"AnyCase", "wake : all", Directive {"WAKE", "all"}},
                    DirectiveCase {"Stop", "stop: Kit", Directive {"STOP", "Kit"}},
                    DirectiveCase {"Restart", "RESTART:", Directive {"RESTART", ""}},
                    DirectiveCase {"NotAPrefix", "TASKS: x", std::nullopt},
                    DirectiveCase {"Prose", "Stopping now", std::nullopt},
                    DirectiveCase {"AssignKeepsTheRest", "ASSIGN: Kit -> a: b",
                                   Directive {"ASSIGN", "Kit -> a: b"}},
                    DirectiveCase {"Task", "Task:\tFix it | now",
                                   Directive {"TASK", "Fix it | now"}}),
    [](const auto &info) { return std::string(info.param.name); });

struct RenderCase
{
    const char *name;
    QString tool;
    QString result;
    // Empty when the result should add nothing to the reply; this is distinct from an empty text.
    std::optional<QString> text;
};

class RenderToolResultTest : public testing::TestWithParam<RenderCase>
{
};

TEST_P(RenderToolResultTest, Renders)
{
    EXPECT_EQ(renderToolResult(GetParam().tool, GetParam().result), GetParam().text);
}

// Missing values are filled in or left out by field: no name, presence or status gives a question
// mark, an empty role is skipped, and an empty claimant drops the arrow. The saving tools speak
// only on an error. For the other tools a message comes first with its warning after a dash, and
// an array is shown as raw trimmed text. Raw text is cut as well: 4000 letters become 1500 and an
// ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderToolResultTest,
    testing::Values(
        RenderCase {
            "TeamStatus", "list_agents",
            R"({"agents":[{"name":"Kit","presence":"online","roles":["writing","","review"],"model":"gpt-5"},{"roles":[],"model":""}]})",
            QStringLiteral("Team status:\n• Kit — online, writing/review · gpt-5\n• ? — "
                           "?, no roles · ")},
        RenderCase {"NoAgents", "list_agents", "not json",
                    QStringLiteral("No other agents in this workspace yet.")},
        RenderCase {
            "Board", "list_tasks",
            R"({"tasks":[{"title":"A","status":"open","claimant":"kit"},{"title":"B","claimant":""}]})",
            QStringLiteral("Task board:\n• A — open → kit\n• B — ?")},
        RenderCase {"EmptyBoard", "list_tasks", R"({"tasks":[]})",
                    QStringLiteral("No tasks on the board.")},
        RenderCase {"SavedSilently", "save_memory", R"({"ok":true,"message":"saved"})",
                    std::nullopt},
        RenderCase {"SaveFailed", "record_decision", R"({"error":"denied"})",
                    QStringLiteral("⚠️ denied")},
        RenderCase {"SaveNotJson", "save_memory", "oops", std::nullopt},
        RenderCase {"Message", "wake_agents", R"({"message":"Woke Kit","warning":""})",
                    QStringLiteral("Woke Kit")},
        RenderCase {"Warning", "wake_agents", R"({"message":"Woke Kit","warning":"Eve is paused"})",
                    QStringLiteral("Woke Kit — Eve is paused")},
        RenderCase {"Error", "stop_agents", R"({"message":"","error":"no agent matched"})",
                    QStringLiteral("⚠️ no agent matched")},
        RenderCase {"EmptyObject", "diagnose", " {} ", std::nullopt},
        RenderCase {"Raw", "search_memory", " [1,2] ", QStringLiteral("[1,2]")},
        RenderCase {"Long", "search_memory", QString(4000, u'r'),
                    QString(1500, u'r') + QStringLiteral("…")}),
    [](const auto &info) { return std::string(info.param.name); });

// Receipts are joined with semicolons into one closing sentence, set off by a blank line when
// there is text before it. With no receipts the text must come back unchanged, without a bare
// tick.
TEST(ActionReceiptsTest, AppendsOneLine)
{
    EXPECT_EQ(appendActionReceipts("", {"woke Kit", "stopped Vega"}), "✅ woke Kit; stopped Vega.");
    EXPECT_EQ(appendActionReceipts("On it.", {"woke Kit"}), "On it.\n\n✅ woke Kit.");
    EXPECT_EQ(appendActionReceipts("On it.", {}), "On it.");
}

// Matching ignores case but needs a whole phrase: "up and running" claims that an agent was
// started, while "running" in a sentence about a build does not.
TEST(LifecycleClaimTest, Phrases)
{
    EXPECT_TRUE(claimsLifecycleAction("The team is now UP AND RUNNING"));
    EXPECT_TRUE(claimsLifecycleAction("Kit has been taken offline."));
    EXPECT_FALSE(claimsLifecycleAction("the build is running"));
}

TEST(JsonTextTest, CompactOrTheFixedError)
{
    EXPECT_EQ(jsonText({{"a", "x\"y"}}), R"({"a":"x\"y"})");
    // JSON has no way to write NaN, so the whole text is replaced by the fixed error instead of
    // carrying a changed value.
    EXPECT_EQ(jsonText({{"n", qQNaN()}}), jsonEncodingFailedText);
    EXPECT_EQ(jsonEncodingFailedText, R"({"error":"encoding failed"})");
}

struct SuccessCase
{
    const char *name;
    QString text;
    bool succeeded;
};

class ToolResultSucceededTest : public testing::TestWithParam<SuccessCase>
{
};

TEST_P(ToolResultSucceededTest, Reads)
{
    EXPECT_EQ(toolResultSucceeded(GetParam().text), GetParam().succeeded);
}

// Success needs an object whose ok is the boolean true and which has no non-empty error string. So
// the number 1 is not enough for ok, an error of 5 doesn't count as an error, and an object inside
// an array is not looked at.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolResultSucceededTest,
    testing::Values(SuccessCase {"Ok", R"({"ok":true})", true},
                    SuccessCase {"EmptyError", R"({"ok":true,"error":""})", true},
                    SuccessCase {"NonStringError", R"({"ok":true,"error":5})", true},
                    SuccessCase {"Error", R"({"ok":true,"error":"x"})", false},
                    SuccessCase {"NotOk", R"({"ok":1})", false},
                    SuccessCase {"Array", R"([{"ok":true}])", false},
                    SuccessCase {"Garbage", "ok", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JsonIntValueTest, StringsAndNumbers)
{
    using TallowinKit::JSONValue;
    // A bare number or string is wrapped in an array and taken out again, since a JSON document is
    // built around an array or object.
    const auto from = [](const char *json) {
        return JSONValue::fromJson(
            QJsonDocument::fromJson(QByteArray("[") + json + "]").array().first());
    };
    // A string must be a whole integer with an optional sign; one leading space or a value too
    // large to hold makes it unreadable.
    EXPECT_EQ(jsonIntValue(from("\"-12\"")), -12);
    EXPECT_EQ(jsonIntValue(from("\"+7\"")), 7);
    EXPECT_EQ(jsonIntValue(from("\" 7\"")), std::nullopt);
    EXPECT_EQ(jsonIntValue(from("\"99999999999999999999\"")), std::nullopt);
    // Numbers lose their fraction towards zero, so -2.9 gives -2, not -3. One beyond the integer
    // range, like 1e300, gives nothing, as a plain conversion would be undefined.
    EXPECT_EQ(jsonIntValue(from("2.9")), 2);
    EXPECT_EQ(jsonIntValue(from("-2.9")), -2);
    EXPECT_EQ(jsonIntValue(from("1e300")), std::nullopt);
    EXPECT_EQ(jsonIntValue(from("true")), std::nullopt);
    EXPECT_EQ(jsonIntValue(std::nullopt), std::nullopt);
}

// Many generated and mutated replies through the whole reading, with a fixed seed: nothing
// crashes and the grammar's invariants hold.
TEST(GrammarFuzzTest, GeneratedRepliesKeepTheInvariants)
{
    // With the same seed each run sees the same replies, so a failing round can be repeated.
    TestSupport::GeneratedReplies replies(20251217);
    for (int round = 0; round < 20000; ++round) {
        const QString reply = replies.next();
        const QString stripped = stripToolFences(reply);
        // Stripping may only take text away and must leave nothing to trim at either end.
        ASSERT_LE(stripped.size(), reply.size());
        ASSERT_EQ(stripped, stripped.trimmed());
        for (const QString &raw : stripped.split(u'\n')) {
            const QString line = raw.trimmed();
            if (const auto call = callOf(line)) {
                const QString arguments = call->second;
                const QString given = callLinePattern().match(line).captured(2).trimmed();
                // Arguments that differ from the given text were built by the conversion, so they
                // must form an object of strings: "obj_1 | block" becomes a task_id and an action.
                // Unchanged arguments are not checked, because they are whatever the reply held.
                if (arguments != given) {
                    const QJsonDocument document = QJsonDocument::fromJson(arguments.toUtf8());
                    ASSERT_TRUE(document.isObject()) << qPrintable(arguments);
                    for (const QJsonValue &value : document.object())
                        ASSERT_TRUE(value.isString());
                }
                (void)renderToolResult(call->first, arguments);
                // A line read as a call is not tried as a directive, so one line leads to at most
                // one of the two.
                continue;
            }
            if (const std::optional<Directive> directive = parseDirective(line)) {
                // The keyword must be one from the known list, in the capitals that callers can
                // compare with directly.
                ASSERT_TRUE(directiveKeywords().contains(directive->keyword));
                ASSERT_EQ(directive->keyword, directive->keyword.toUpper());
            }
        }
        (void)claimsLifecycleAction(reply);
        (void)appendActionReceipts(stripped, {"woke Kit"});
    }
}

} // namespace directive_grammar_test
