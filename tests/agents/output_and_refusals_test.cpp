/*
 * Checks how terminal output becomes effects and how a failed start becomes a sentence for the
 * user. The consumers first run on scripted parsers, so a test fixes what each chunk yields and
 * the chunk text itself does not matter. The usage consumer reports on changes as chunks arrive,
 * whereas the reply consumer holds a block back until an idle tick finds the pane quiet long
 * enough. The remaining tests take real adapters by kind and feed them literal output.
 */
#include "agents/adapters/agent_output_consumers.h"
#include "agents/adapters/cli_agent_adapter.h"
#include "agents/adapters/startup_refusals.h"

#include <gtest/gtest.h>

#include <deque>

// The file's own namespace: test programs compile several files as one unit.
namespace output_and_refusals_test {

namespace {

using namespace std::chrono_literals;

// Test doubles of the terminal host's parsers: they answer from a script, one answer per chunk.
class ScriptedCursorParser final : public CursorUsageParsing
{
public:
    explicit ScriptedCursorParser(std::deque<std::optional<CursorUsageSample>> answers)
        : m_answers(std::move(answers))
    { }
    std::optional<CursorUsageSample> feed(const QString &) override
    {
        // The script needs one answer for each chunk consumed, since front() on an empty deque is
        // undefined. An empty optional stands for a chunk without a reading.
        auto answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

private:
    std::deque<std::optional<CursorUsageSample>> m_answers;
};

class ScriptedOllamaParser final : public OllamaEgressParsing
{
public:
    struct Answer
    {
        QList<OllamaEnvelope> blocks;
        QStringList requests;
    };
    explicit ScriptedOllamaParser(std::deque<Answer> answers)
        : m_answers(std::move(answers))
    { }
    QList<OllamaEnvelope> consume(const QString &) override
    {
        // This replaces the pending requests instead of adding to them, so requests not taken
        // before the next chunk are lost. Both parts are copied before the pop destroys the
        // answer.
        m_pending = m_answers.front().requests;
        auto blocks = m_answers.front().blocks;
        m_answers.pop_front();
        return blocks;
    }
    // Taking also empties the list, so the same request is not handed out twice.
    QStringList takePendingFileRequests() override { return std::exchange(m_pending, {}); }

private:
    std::deque<Answer> m_answers;
    QStringList m_pending;
};

class FixedWindows final : public ContextWindowTable
{
public:
    std::optional<qint64> contextWindowTokens(const QString &kind,
                                              const std::optional<QString> &model) const override
    {
        // An empty optional compares unequal to the string, so a missing model falls through to
        // the unknown window.
        if (kind == "cursor" && model == "gemini-big")
            return 2000000;
        return std::nullopt;
    }
};

std::optional<ContextFill> contextOf(const QList<AgentOutputEffect> &effects)
{
    // No effect and several effects both give an empty result. A single effect of another kind
    // makes std::get throw, which fails the test.
    if (effects.size() != 1)
        return std::nullopt;
    return std::get<AgentUsageReading>(effects.first()).context;
}

TEST(CursorOutputConsumerTest, ReportsEachChangeOnce)
{
    CursorOutputConsumer consumer(
        std::make_unique<ScriptedCursorParser>(std::deque<std::optional<CursorUsageSample>> {
            std::nullopt, CursorUsageSample {12.5, std::nullopt},
            CursorUsageSample {12.5, std::nullopt}, CursorUsageSample {12.5, QString("gemini-big")},
            CursorUsageSample {12.5, QString("gemini-big")},
            CursorUsageSample {0.0003, QString("other")}}),
        std::make_shared<FixedWindows>(), "cursor");
    EXPECT_TRUE(consumer.consume("a").isEmpty());
    // With no model named, the window falls back to 200000 tokens, and 12.5 percent of that is
    // 25000.
    EXPECT_EQ(contextOf(consumer.consume("b")), (ContextFill {25000, 200000}));
    EXPECT_TRUE(consumer.consume("c").isEmpty());
    const auto withModel = consumer.consume("d");
    // The percentage is unchanged, but the model now has a window of 2000000, so the fill becomes
    // 250000 and counts as a change.
    EXPECT_EQ(contextOf(withModel), (ContextFill {250000, 2000000}));
    EXPECT_EQ(std::get<AgentUsageReading>(withModel.first()).model, "gemini-big");
    EXPECT_EQ(std::get<AgentUsageReading>(withModel.first()).lifetime, TokenUsage {});
    EXPECT_TRUE(consumer.consume("e").isEmpty());
    // 0.0003 percent of 200000 is 0.6 tokens, which comes out as 1 and is not cut to 0. The model
    // "other" is not in the table, so the fallback window applies again.
    EXPECT_EQ(contextOf(consumer.consume("f")), (ContextFill {1, 200000}));
    EXPECT_TRUE(consumer.idleTick(10s, 0s).isEmpty());
}

OllamaEnvelope block(QString text)
{
    OllamaEnvelope envelope;
    envelope.text = std::move(text);
    return envelope;
}

TEST(OllamaOutputConsumerTest, PublishesTheLastBlockOnceThePaneSettles)
{
    OllamaOutputConsumer consumer(
        std::make_unique<ScriptedOllamaParser>(std::deque<ScriptedOllamaParser::Answer> {
            {{block("one"), block("two")}, {}}, {{}, {"notes.md", "plan.md"}}}));
    // Two finished blocks arrive in one chunk, yet nothing is published while output may still
    // follow.
    EXPECT_TRUE(consumer.consume("x").isEmpty());
    // File requests do not wait for the pane to settle; they come out with the chunk that brought
    // them, in order.
    const auto requests = consumer.consume("y");
    EXPECT_EQ(
        requests,
        (QList<AgentOutputEffect> {AgentFileRequest {"notes.md"}, AgentFileRequest {"plan.md"}}));
    // The two times are 2.9 seconds apart, just short of the 3 seconds at which the next tick
    // publishes. Only "two" comes out then, as the later block replaces "one", and the third tick
    // finds nothing left to publish.
    EXPECT_TRUE(consumer.idleTick(12900ms, 10000ms).isEmpty());
    EXPECT_EQ(consumer.idleTick(13000ms, 10000ms), QList<AgentOutputEffect> {block("two")});
    EXPECT_TRUE(consumer.idleTick(20000ms, 10000ms).isEmpty());
}

TEST(OllamaOutputConsumerTest, TheAdaptersOwnParserReadsReplyBlocks)
{
    // Here the parser is the one the adapter supplies, so the markers are really read and the
    // spaces around "hi" trimmed.
    const auto consumer = cliAgentAdapter("ollama")->makeOutputConsumer();
    EXPECT_TRUE(consumer->consume("<<<TW>>> hi <<<END>>>").isEmpty());
    const auto effects = consumer->idleTick(60s, 0s);
    // This must stop the test on a wrong count, because the next line reads the first element.
    ASSERT_EQ(effects.size(), 1);
    const auto *reply = std::get_if<OllamaEnvelope>(&effects[0]);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->text, "hi");
    EXPECT_TRUE(consumer->idleTick(120s, 0s).isEmpty());
}

// ---- refusals ----

struct RefusalCase
{
    const char *name;
    QString kind;
    QString output;
    std::optional<QString> sentence;
};

class StartupRefusalTest : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(StartupRefusalTest, ExplainsWhyTheCLIStopped)
{
    // An empty optional means that the output is not recognised as a refusal, so no explanation is
    // given.
    EXPECT_EQ(cliAgentAdapter(GetParam().kind)->startupRefusal(GetParam().output),
              GetParam().sentence);
}

const QString esc = QString(QChar(0x1b));

// Terminal escapes are removed before matching, so the coloured 'gpt-9' is still found, and the
// quoted launch error ends without its carriage return. A model message without a quoted name, or
// an unexpected argument other than the known one, gives no sentence. An empty model list selects
// the signed-out wording. The literal after \x07 is kept separate because a hex escape would
// otherwise swallow the "Ca" of "Cannot".
INSTANTIATE_TEST_SUITE_P(
    Outputs, StartupRefusalTest,
    testing::Values(
        RefusalCase {"codex_too_old", "codex",
                     "error: the '" + esc + "[1mgpt-9" + esc
                         + "[0m' model requires a newer version of Codex.",
                     "Its coding tool refused to start: this version of Codex is too old for the "
                     "model “gpt-9”. Update Codex, then wake the agent again — or choose another "
                     "model for it on its team card."},
        RefusalCase {"codex_not_offered", "codex", "'o5' model is not supported\n",
                     "Its coding tool refused to start: Codex does not offer the model “o5”. "
                     "Choose another model for this agent on its team card, then wake it again."},
        RefusalCase {"codex_unquoted_model", "codex", "this model is not supported", std::nullopt},
        RefusalCase {
            "codex_launch_line", "codex",
            "noise\n" + esc + "[31merror: unexpected argument '--sandbox' found" + esc
                + "[0m\r\nUsage: codex",
            "Its coding tool refused to start: Codex rejected the way it was launched "
            "(error: unexpected argument '--sandbox' found). Codex and Tallowin are out of "
            "step — update Tallowin, or Codex, then wake the agent again."},
        RefusalCase {"codex_other_flag", "codex", "error: unexpected argument '--frobnicate' found",
                     std::nullopt},
        RefusalCase {"cursor_not_offered", "cursor",
                     "Cannot use this model: gpt-4. Available models: auto, sonnet-4,\nmore",
                     "Its coding tool refused to start: it no longer offers the model “gpt-4”. "
                     "Choose another model for this agent on its team card, then wake it again."},
        RefusalCase {
            "cursor_signed_out", "cursor",
            esc + "]0;title\x07" + "Cannot use this model: gpt-4. Available models:\r\n",
            "Its coding tool refused to start: it rejected the model “gpt-4” and could not "
            "list any models at all — it is probably signed out on this computer. Sign in "
            "to the tool again, then wake the agent."},
        RefusalCase {"cursor_nothing", "cursor", "Bye", std::nullopt},
        RefusalCase {"claude_never", "claude", "'x' model is not supported", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StartupRefusalTest, CursorListIsCutAtCommas)
{
    // The model name may hold a space and ends at the full stop. The list is cut at commas,
    // trimmed, and its blank entry dropped, leaving x and y.
    const auto rejection
        = cursorModelRejection("Cannot use this model: a b. Available models: x, ,y");
    EXPECT_EQ(rejection, (CursorModelRejection {"a b", {"x", "y"}}));
}

} // namespace

} // namespace output_and_refusals_test
