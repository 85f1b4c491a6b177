// The log parser over lines as the CLIs write them: Claude's token sums, latest context and task
// ledger (a reply split over one line per block counted once, the CLI's stand-in replies for
// failed requests left out), Codex's totals, context, model and plan windows, and every line
// that cannot be read skipped alone.
#include "usage/usage_log_parser.h"
#include "usage_log_fixtures.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace usage_log_parser_test {

namespace {

using namespace UsageLogFixtures;
using Kind = TaskLedgerEvent::Kind;

// Both names carry a server prefix before the tool's own name; the ledger must see through it, as
// LedgerEvents checks.
const QString claim = "mcp__tallowin__tallowin_claim_task";
const QString complete = "mcp__tallowin__tallowin_complete_task";

// Ends the last line with a line feed too, as in a finished log. Tests of an unfinished last line
// build their bytes by hand instead.
QByteArray joined(const QByteArrayList &lines)
{
    return lines.join('\n') + '\n';
}

ClaudeFileReading claude(const QByteArrayList &lines)
{
    return UsageLogParser::claudeReading(joined(lines));
}

// A reply of one text block, its own message id.
QByteArray reply(const char *id, const ClaudeCounts &counts,
                 const QString &model = "claude-opus-4-1")
{
    return claudeAssistant(id, text("Done."), counts, model, QString("req_") + id);
}

// The id also makes the request id, so calls with different ids are separate replies. Two lines
// with the same id would stand for one reply and be counted once.
QByteArray call(const char *id, const QString &tool, const QJsonObject &input,
                const ClaudeCounts &counts)
{
    return claudeAssistant(id, toolUse(tool, input), counts, "claude-opus-4-1",
                           QString("req_") + id);
}

// Covers no bytes, blank lines with either line ending, broken JSON, and valid JSON that is an
// array or a string rather than an object. None of them may leave a trace in the reading.
TEST(ClaudeLog, NothingReadableGivesTheEmptyReading)
{
    const ClaudeFileReading empty;
    EXPECT_EQ(UsageLogParser::claudeReading(""), empty);
    EXPECT_EQ(UsageLogParser::claudeReading("\n\n\r\n"), empty);
    EXPECT_EQ(UsageLogParser::claudeReading("{not json\n[1,2]\n\"text\"\n"), empty);
}

TEST(ClaudeLog, ABadLineBetweenGoodOnesIsSkippedAlone)
{
    const ClaudeFileReading reading = claude(
        {reply("msg_a", {10, 5, 100, 0}), "{\"type\":\"assist", reply("msg_b", {20, 7, 200, 30})});
    // The counts stand in the order input, output, cache read, cache creation, so the sums are
    // 10+20, 5+7, 100+200 and 0+30. The context is that of the last reply alone: 20+200+30 = 250.
    EXPECT_EQ(reading.usage, (TokenUsage {30, 12, 300, 30}));
    EXPECT_EQ(reading.latest, (ClaudeLatestContext {250, QString("claude-opus-4-1")}));
}

// A log may be read while its CLI is still writing it. What decides is whether the last line
// parses, not whether a line feed ends it: the whole second reply brings the sum to 3 and 3, half
// of it leaves 1 and 1.
TEST(ClaudeLog, ALastLineWithoutLineFeedCountsAndAHalfWrittenOneDoesNot)
{
    const QByteArray whole = reply("msg_a", {1, 1, 0, 0}) + '\n' + reply("msg_b", {2, 2, 0, 0});
    EXPECT_EQ(UsageLogParser::claudeReading(whole).usage, (TokenUsage {3, 3, 0, 0}));
    const QByteArray cut = reply("msg_b", {2, 2, 0, 0});
    const QByteArray half = reply("msg_a", {1, 1, 0, 0}) + '\n' + cut.left(cut.size() / 2);
    EXPECT_EQ(UsageLogParser::claudeReading(half).usage, (TokenUsage {1, 1, 0, 0}));
}

// The user line is given a full usage object, so it would add 100 to each count if the parser
// looked at the usage without checking the line's type.
TEST(ClaudeLog, OnlyAssistantLinesCount)
{
    QJsonObject user = QJsonDocument::fromJson(claudeUser("hi")).object();
    QJsonObject message = user.value("message").toObject();
    message.insert("usage", claudeUsage({100, 100, 100, 100}));
    user.insert("message", message);
    EXPECT_EQ(claude({line(user), claudeUser("again")}), ClaudeFileReading {});
}

TEST(ClaudeLog, ContextCountsInputAndCacheButNeverOutput)
{
    const ClaudeFileReading reading = claude({reply("msg_a", {3, 900, 15000, 1200})});
    // 3 input, 15000 cache read and 1200 cache creation make 16203; the 900 output tokens stay
    // out.
    EXPECT_EQ(reading.latest->used, 16203);
    QJsonObject bare = QJsonDocument::fromJson(reply("msg_b", {})).object();
    QJsonObject message = bare.value("message").toObject();
    // The usage object is present but empty, which differs from a missing one: its counts read as
    // zero, and the line still becomes the latest context.
    message.insert("usage", QJsonObject {});
    bare.insert("message", message);
    EXPECT_EQ(claude({reply("msg_a", {3, 900, 15000, 1200}), line(bare)}).latest->used, 0)
        << "a usage object without counts still replaces the latest context";
}

// path picks the object in which key is replaced: the line itself, its message, the message's
// usage, or the input of its tool call. An unknown path would be treated as the input.
struct StrictCase
{
    const char *name;
    const char *path; // member of the message to replace, "" for the line
    const char *key;
    QJsonValue value;
};

class StrictClaudeLines : public testing::TestWithParam<StrictCase>
{
};

// A present value of another type (or a fraction where an integer is read) skips the whole
// line, usage included.
TEST_P(StrictClaudeLines, SkipTheWholeLine)
{
    // The line starts out as a readable claim with 10 input and 10 output tokens, so reading any
    // part of it would show in the usage, the context or the ledger and differ from the empty
    // reading.
    QJsonObject object
        = QJsonDocument::fromJson(call("msg_a", claim, {{"taskId", "T1"}}, {10, 10, 0, 0}))
              .object();
    QJsonObject message = object.value("message").toObject();
    const QString path = GetParam().path;
    if (path.isEmpty()) {
        object.insert(GetParam().key, GetParam().value);
    } else if (path == "message") {
        message.insert(GetParam().key, GetParam().value);
    } else if (path == "usage") {
        QJsonObject usage = message.value("usage").toObject();
        usage.insert(GetParam().key, GetParam().value);
        message.insert("usage", usage);
    } else {
        // Qt's toObject and toArray hand back values, not references into the document, so the
        // changed input has to be put back into its block, the block into the content, and the
        // message into the line.
        QJsonObject block = message.value("content").toArray().first().toObject();
        QJsonObject input = block.value("input").toObject();
        input.insert(GetParam().key, GetParam().value);
        block.insert("input", input);
        message.insert("content", QJsonArray {block});
    }
    if (!path.isEmpty())
        object.insert("message", message);
    EXPECT_EQ(claude({line(object)}), ClaudeFileReading {});
}

// One bad value is enough at any depth: a task id of 42 also costs the line its usage, although
// the counts themselves are readable. Token counts must be whole numbers, so both 2.5 and the text
// "10" are refused.
INSTANTIATE_TEST_SUITE_P(
    Values, StrictClaudeLines,
    testing::Values(StrictCase {"ContentAsText", "message", "content", "Done."},
                    StrictCase {"NumberAsTaskId", "input", "taskId", 42},
                    StrictCase {"FractionOfTokens", "usage", "output_tokens", 2.5},
                    StrictCase {"TokensAsText", "usage", "input_tokens", "10"},
                    StrictCase {"ModelAsNumber", "message", "model", 4},
                    StrictCase {"TypeAsObject", "", "type", QJsonObject {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Null is not a value of the wrong type. The model is merely unknown and the line still counts,
// with a context of 4, whereas the number 4 as a model skips the line in StrictClaudeLines.
TEST(ClaudeLog, NullReadsAsAbsent)
{
    QJsonObject object = QJsonDocument::fromJson(reply("msg_a", {4, 4, 0, 0})).object();
    QJsonObject message = object.value("message").toObject();
    message.insert("model", QJsonValue());
    object.insert("message", message);
    EXPECT_EQ(claude({line(object)}).latest, (ClaudeLatestContext {4, std::nullopt}));
}

TEST(ClaudeLog, AReplyWrittenOneLinePerBlockCountsOnceWithAllItsToolCalls)
{
    // As the CLI writes one reply: thinking, text and a tool call, each line with the reply's
    // usage so far, the tool's result handed back between blocks; the last line's is the reply's.
    const QString model = "claude-sonnet-4-5-20250929";
    const ClaudeFileReading reading = claude(
        {claudeUser("Take the card"),
         claudeAssistant("msg_1", thinking("Plan"), {3, 8, 15000, 1200}),
         claudeAssistant("msg_1", text("Claiming it."), {3, 8, 15000, 1200}),
         claudeAssistant("msg_1", toolUse(claim, {{"taskId", "T1"}}), {3, 120, 15000, 1200}),
         claudeToolResult(),
         claudeAssistant("msg_1", toolUse(complete, {{"taskId", "T1"}}, "toolu_02"),
                         {3, 150, 15000, 1200}),
         claudeToolResult("toolu_02"),
         claudeAssistant("msg_2", text("Finished."), {5, 40, 16500, 300}, model, "req_2")});
    const TokenUsage first {3, 150, 15000, 1200};
    const TokenUsage second {5, 40, 16500, 300};
    // The four msg_1 lines repeat a running usage, so the last one replaces those before it:
    // output is 150, not 8+8+120+150 = 286. The tool result between two of the lines must not
    // split the reply in two.
    EXPECT_EQ(reading.usage, first + second);
    // The reply took and gave up T1: it paid into it, and the next reply holds no task.
    EXPECT_EQ(reading.ledger.byTask, (QHash<QString, TokenUsage> {{"T1", first}}));
    EXPECT_EQ(reading.ledger.unattributed, second);
    // The context is taken from msg_2: 5 input, 16500 cache read and 300 cache creation make
    // 16805.
    EXPECT_EQ(reading.latest, (ClaudeLatestContext {16805, model}));
}

TEST(ClaudeLog, AFailedRequestsStandInReplyAddsNothingAndKeepsTheLatestContext)
{
    const ClaudeFileReading reading
        = claude({reply("msg_a", {10, 20, 5000, 0}), claudeApiError(), claudeApiError()});
    EXPECT_EQ(reading.usage, (TokenUsage {10, 20, 5000, 0}));
    EXPECT_EQ(reading.latest, (ClaudeLatestContext {5010, QString("claude-opus-4-1")}));
}

// T1 is held from the reply that claims it to the reply that completes it, and both of these pay
// into it as well. With the distinct counts used here the task gets 111, 222, 333 and 444; the
// last reply finds no task held and goes to unattributed.
TEST(ClaudeLog, TheLedgerFollowsTheHeldTask)
{
    const ClaudeCounts u {1, 2, 3, 4}, w {10, 20, 30, 40}, v {100, 200, 300, 400};
    const ClaudeCounts after {7, 7, 7, 7};
    const ClaudeFileReading reading
        = claude({call("m1", "tallowin_claim_task", {{"taskId", "T1"}}, u), reply("m2", w),
                  call("m3", complete, {{"taskId", "T1"}}, v), reply("m4", after)});
    // Spells out the order of the fields, so that the expected sums are in the same order as the
    // counts written to the log.
    const auto tokens = [](const ClaudeCounts &c) {
        return TokenUsage {c.input, c.output, c.cacheRead, c.cacheCreate};
    };
    EXPECT_EQ(reading.ledger.byTask.value("T1"), tokens(u) + tokens(w) + tokens(v));
    EXPECT_EQ(reading.ledger.unattributed, tokens(after));
}

// Attribution and token counting are separate: the claim has no usage to add, yet the reply after
// it pays its 5 tokens of each sort into T9.
TEST(ClaudeLog, ACallWithoutUsageStillMovesTheHeldTask)
{
    QJsonObject object
        = QJsonDocument::fromJson(call("m1", claim, {{"taskId", "T9"}}, {})).object();
    QJsonObject message = object.value("message").toObject();
    message.remove("usage");
    object.insert("message", message);
    const ClaudeFileReading reading = claude({line(object), reply("m2", {5, 5, 5, 5})});
    EXPECT_EQ(reading.ledger.byTask, (QHash<QString, TokenUsage> {{"T9", {5, 5, 5, 5}}}));
    // Read alone, the claim still leaves T9 in the ledger with nothing paid, so a task can appear
    // there before it has cost any tokens.
    EXPECT_EQ(claude({line(object)}).ledger.byTask,
              (QHash<QString, TokenUsage> {{"T9", TokenUsage {}}}))
        << "the take makes a zero entry";
}

// event stays empty where the call must not touch the ledger, either because the tool is no task
// event or because no usable task id came with it.
struct LedgerEventCase
{
    const char *name;
    QString tool;
    std::optional<QString> taskId;
    std::optional<TaskLedgerEvent> event;
};

class LedgerEvents : public testing::TestWithParam<LedgerEventCase>
{
};

TEST_P(LedgerEvents, ReduceTheToolNameToItsLastTwoWords)
{
    EXPECT_EQ(UsageLogParser::ledgerEvent(GetParam().tool, GetParam().taskId), GetParam().event);
}

// Words are compared whole, so "unblock_task" takes a task while "block_task" drops it. Doubled
// and trailing underscores make no empty words: "a__release_task_" still ends in release and task.
// An empty task id counts as none, so a claim without an id gives no event.
INSTANTIATE_TEST_SUITE_P(
    Tools, LedgerEvents,
    testing::Values(
        LedgerEventCase {"ServerPrefixed", claim, "T1", TaskLedgerEvent {Kind::Take, "T1"}},
        LedgerEventCase {"OwnName", "tallowin_start_task", "T1",
                         TaskLedgerEvent {Kind::Take, "T1"}},
        LedgerEventCase {"Bare", "heartbeat_task", "T1", TaskLedgerEvent {Kind::Take, "T1"}},
        LedgerEventCase {"Unblock", "x_unblock_task", "T1", TaskLedgerEvent {Kind::Take, "T1"}},
        LedgerEventCase {"Reopen", "x_reopen_task", "T1", TaskLedgerEvent {Kind::Take, "T1"}},
        LedgerEventCase {"Complete", complete, "T1", TaskLedgerEvent {Kind::Drop, "T1"}},
        LedgerEventCase {"Fail", "a_fail_task", "T1", TaskLedgerEvent {Kind::Drop, "T1"}},
        LedgerEventCase {"Release", "a__release_task_", "T1", TaskLedgerEvent {Kind::Drop, "T1"}},
        LedgerEventCase {"Block", "block_task", "T1", TaskLedgerEvent {Kind::Drop, "T1"}},
        LedgerEventCase {"OtherTool", "tallowin_create_task", "T1", std::nullopt},
        LedgerEventCase {"OneWord", "task", "T1", std::nullopt},
        LedgerEventCase {"NoTask", claim, std::nullopt, std::nullopt},
        LedgerEventCase {"EmptyTask", claim, "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ClaudeLog, TheTaskIdComesFromTaskIdThenTaskUnderscoreId)
{
    // Reads back which task a claim with this input took: the reply's one input token is paid into
    // the task, whose id is then the ledger's key.
    const auto held = [](const QJsonObject &input) {
        return claude({call("m1", claim, input, {1, 0, 0, 0})}).ledger.byTask.keys();
    };
    EXPECT_EQ(held({{"task_id", "T2"}}), QStringList {"T2"});
    // With both spellings present, taskId wins and T2 gets no entry.
    EXPECT_EQ(held({{"taskId", "T1"}, {"task_id", "T2"}}), QStringList {"T1"});
    EXPECT_TRUE(held({{"taskId", ""}}).isEmpty());
}

// held is the task before the reply and heldAfter the one after it; no value means that no task is
// held.
struct ApplyCase
{
    const char *name;
    QList<TaskLedgerEvent> events;
    std::optional<QString> held;
    QStringList paidInto; // "" for unattributed
    std::optional<QString> heldAfter;
};

class LedgerApply : public testing::TestWithParam<ApplyCase>
{
};

TEST_P(LedgerApply, PaysTheTaskTakenOrGivenUp)
{
    ClaudeTaskLedger ledger;
    std::optional<QString> held = GetParam().held;
    // held is passed in and changed by the call, which is how one reply hands its task on to the
    // next. The usage is not zero, so a payment into unattributed can be told from none.
    ledger.apply(GetParam().events, {1, 1, 1, 1}, held);
    // What is compared is which tasks have an entry, not the amounts. QHash gives its keys in no
    // fixed order, so a case that expects two tasks would need a sort here.
    QStringList paid = ledger.byTask.keys();
    if (ledger.unattributed != TokenUsage {})
        paid << "";
    EXPECT_EQ(paid, GetParam().paidInto);
    EXPECT_EQ(held, GetParam().heldAfter);
}

const TaskLedgerEvent take1 {Kind::Take, "T1"}, take2 {Kind::Take, "T2"}, drop1 {Kind::Drop, "T1"};

// Giving up the held task decides who pays, even when another is taken in the same reply: with T1
// held, dropping T1 and taking T2 charges T1 and leaves T2 held. Taking T2 without dropping T1
// charges T2 at once. A drop of a task that is not held is ignored, and of two takes the first
// leaves no entry.
INSTANTIATE_TEST_SUITE_P(
    Replies, LedgerApply,
    testing::Values(ApplyCase {"NoEventsPayTheHeldTask", {}, "T1", {"T1"}, "T1"},
                    ApplyCase {"NoEventsNoTask", {}, std::nullopt, {""}, std::nullopt},
                    ApplyCase {"GivingUpPaysTheOldTask", {drop1, take2}, "T1", {"T1"}, "T2"},
                    ApplyCase {"TakingPaysTheNewTask", {take2}, "T1", {"T2"}, "T2"},
                    ApplyCase {
                        "TakeAndGiveUpTheSame", {take1, drop1}, std::nullopt, {"T1"}, std::nullopt},
                    ApplyCase {"ReleasingAnotherChangesNothing",
                               {TaskLedgerEvent {Kind::Drop, "T7"}},
                               "T1",
                               {"T1"},
                               "T1"},
                    ApplyCase {"TheLastTakeWins", {take1, take2}, std::nullopt, {"T2"}, "T2"}),
    [](const auto &info) { return std::string(info.param.name); });

CodexSnapshot codex(const QByteArrayList &lines)
{
    return UsageLogParser::codexSnapshot(joined(lines));
}

const QString stamp = "2026-03-01T10:00:00.000Z";
// This is the moment of stamp in seconds since the epoch, worked out from the date in UTC so that
// the machine's time zone plays no part. The two constants must be changed together.
const double stampEpoch
    = double(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC).toSecsSinceEpoch());

TEST(CodexLog, NothingReadableGivesTheEmptySnapshot)
{
    EXPECT_EQ(UsageLogParser::codexSnapshot(""), CodexSnapshot {});
    EXPECT_EQ(UsageLogParser::codexSnapshot("\n\nnot json\n"), CodexSnapshot {});
}

TEST(CodexLog, ASessionGivesItsTotalsContextModelAndWindows)
{
    // The unreadable line sits before the token count, so the session's figures also show that
    // reading goes on after it.
    const CodexSnapshot snapshot = codex(
        {codexSessionMeta(), codexTurnContext("gpt-5-codex"), codexAgentMessage("Working on it"),
         "{broken",
         codexTokenCount(stamp, codexUsage(12000, 8000, 900, 600), codexUsage(6000, 4000, 300, 100),
                         272000, codexWindow(12, 300, std::nullopt, 9000),
                         codexWindow(40.5, 10080, 1772900000))});
    // The output count already holds the reasoning tokens.
    EXPECT_EQ(snapshot.lifetime, (TokenUsage {4000, 900, 8000, 0}));
    // The context comes from the last request's usage, not from the session's totals: 6000 input
    // tokens, the cached ones among them, of a window of 272000.
    EXPECT_EQ(snapshot.context, (ContextFill {6000, 272000}));
    EXPECT_EQ(snapshot.model, QString("gpt-5-codex"));
    // The primary window comes first. Its reset was given as 9000 seconds from the line, so it
    // becomes the line's time plus 9000; the secondary one already has an absolute time and keeps
    // it.
    EXPECT_EQ(snapshot.rawWindows,
              (QList<RawPlanWindow> {{12, 300, stampEpoch + 9000, std::nullopt},
                                     {40.5, 10080, 1772900000, std::nullopt}}));
}

// Codex's input count normally includes the cached tokens, so the parser subtracts them: 12000
// less 8000 gave 4000 in the session above. Here 100 less 300 would be -200 and is held at 0,
// while the cached count stays at 300.
TEST(CodexLog, CachedInputAboveInputGivesNoNegativeInput)
{
    const CodexSnapshot snapshot
        = codex({codexTokenCount(stamp, codexUsage(100, 300, 5, 0), codexUsage(100, 0, 5, 0), 1000,
                                 QJsonValue(), QJsonValue())});
    EXPECT_EQ(snapshot.lifetime, (TokenUsage {0, 5, 300, 0}));
}

TEST(CodexLog, AContextWindowOfZeroOrNoneKeepsTheEarlierContext)
{
    // The total and the last usage get the same input, so a context wrongly taken from the second
    // line would show up as 20.
    const auto count = [](qint64 window, qint64 input) {
        return codexTokenCount(stamp, codexUsage(input, 0, 1, 0), codexUsage(input, 0, 1, 0),
                               window, QJsonValue(), QJsonValue());
    };
    EXPECT_EQ(codex({count(1000, 10), count(0, 20)}).context, (ContextFill {10, 1000}));
    QJsonObject noWindow = QJsonDocument::fromJson(count(1000, 30)).object();
    QJsonObject payload = noWindow.value("payload").toObject();
    QJsonObject info = payload.value("info").toObject();
    // Here the window's size and the last usage are both missing rather than zero. The line is
    // still readable: it keeps the earlier context, and read alone it gives its totals of 30 and
    // 1.
    info.remove("model_context_window");
    info.remove("last_token_usage");
    payload.insert("info", info);
    noWindow.insert("payload", payload);
    EXPECT_EQ(codex({count(1000, 10), line(noWindow)}).context, (ContextFill {10, 1000}));
    EXPECT_EQ(codex({line(noWindow)}).lifetime, (TokenUsage {30, 1, 0, 0}));
}

TEST(CodexLog, WindowsComeFromTheLastCountThatHasOne)
{
    const auto count
        = [](const QString &at, const QJsonValue &primary, const QJsonValue &secondary) {
              return codexTokenCount(at, codexUsage(1, 0, 1, 0), codexUsage(1, 0, 1, 0), 100,
                                     primary, secondary);
          };
    const CodexSnapshot snapshot = codex(
        {count("2026-03-01T09:00:00.000Z", codexWindow(5, 300, std::nullopt, 60), QJsonValue()),
         count(stamp, codexWindow(9, 300, std::nullopt, 3600), QJsonValue()),
         count("2026-03-01T11:00:00.000Z", QJsonValue(), QJsonValue())});
    // The middle line's window is the latest one, and its 3600 seconds count from that line's own
    // time: 10:00 plus an hour is 11:00. Counting from the last line would give 12:00.
    EXPECT_EQ(snapshot.rawWindows,
              (QList<RawPlanWindow> {{9, 300, stampEpoch + 3600, std::nullopt}}))
        << "both windows null keep the earlier ones and their timestamp";
}

// The last two fields of window are the absolute reset and the relative one; the cases expect one
// of them to be set and the other empty.
struct StampCase
{
    const char *name;
    QString timestamp;
    RawPlanWindow window;
};

class CodexRelativeResets : public testing::TestWithParam<StampCase>
{
};

TEST_P(CodexRelativeResets, BecomeAbsoluteFromTheLinesTimestamp)
{
    // The primary window is null, so the result must be a list of one and not hold an empty place
    // for it.
    const CodexSnapshot snapshot = codex(
        {codexTokenCount(GetParam().timestamp, codexUsage(1, 0, 1, 0), codexUsage(1, 0, 1, 0), 100,
                         QJsonValue(), codexWindow(30, 10080, std::nullopt, 3600))});
    EXPECT_EQ(snapshot.rawWindows, QList<RawPlanWindow> {GetParam().window})
        << "the secondary window alone";
}

// Without a readable timestamp there is nothing to count from, so the relative 3600 is kept as it
// came and the absolute time stays empty. The window itself is not lost.
INSTANTIATE_TEST_SUITE_P(
    Stamps, CodexRelativeResets,
    testing::Values(StampCase {"WithFraction", stamp, {30, 10080, stampEpoch + 3600, std::nullopt}},
                    StampCase {"WithoutFraction",
                               "2026-03-01T10:00:00Z",
                               {30, 10080, stampEpoch + 3600, std::nullopt}},
                    StampCase {"Unreadable", "yesterday", {30, 10080, std::nullopt, 3600}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CodexLog, AWindowWithoutItsShareIsLeftOut)
{
    QJsonObject primary = codexWindow(0, 300, 1772900000);
    // A null share reads as absent, so this drops one window and not the line: the secondary
    // window beside it is still returned. It is not taken for a share of 0.
    primary.insert("used_percent", QJsonValue());
    const CodexSnapshot snapshot
        = codex({codexTokenCount(stamp, codexUsage(1, 0, 1, 0), codexUsage(1, 0, 1, 0), 100,
                                 primary, codexWindow(2, 10080, 1772900000))});
    EXPECT_EQ(snapshot.rawWindows, (QList<RawPlanWindow> {{2, 10080, 1772900000, std::nullopt}}));
}

// An empty name must not wipe out the model already known, although it comes last; "gpt-5-codex"
// still replaces the earlier "gpt-5".
TEST(CodexLog, TheLastNamedModelWinsAndAnEmptyNameIsIgnored)
{
    EXPECT_EQ(
        codex({codexTurnContext("gpt-5"), codexTurnContext("gpt-5-codex"), codexTurnContext("")})
            .model,
        QString("gpt-5-codex"));
}

TEST(CodexLog, AStrictValueSkipsItsLineAlone)
{
    QJsonObject bad = QJsonDocument::fromJson(codexTokenCount(stamp, codexUsage(1, 0, 1, 0),
                                                              codexUsage(1, 0, 1, 0), 100,
                                                              QJsonValue(), QJsonValue()))
                          .object();
    QJsonObject payload = bad.value("payload").toObject();
    // Text stands where an object is expected, which makes the whole line unreadable. Its totals
    // are lost with it, so lifetime has no value at all rather than zeros, while the model from
    // the line before stays.
    payload.insert("rate_limits", "none");
    bad.insert("payload", payload);
    EXPECT_EQ(codex({codexTurnContext("gpt-5"), line(bad)}).lifetime, std::nullopt);
    EXPECT_EQ(codex({codexTurnContext("gpt-5"), line(bad)}).model, QString("gpt-5"));
}

} // namespace

} // namespace usage_log_parser_test
