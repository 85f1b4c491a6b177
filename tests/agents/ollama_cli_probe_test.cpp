// The Ollama command-line probes: the pure parsing and filtering steps, then the fake `ollama`
// through a real login shell, with a show that ignores SIGTERM ending at the deadline.
#include "agents/adapters/cli_invoke.h"
#include "agents/providers/ollama_cli_probe.h"

#include "fake_cli_folder.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace ollama_cli_probe_test {

namespace {

using namespace std::chrono_literals;

// The expected value is a list, not a set, so a case also checks the order of the names and keeps
// repeats.
struct ListCase
{
    const char *name;
    const char *text;
    QStringList expected;
};

class ModelListParsing : public testing::TestWithParam<ListCase>
{
};

// The first line is dropped as the header whatever columns it has, and a name ends at the first
// space or tab, so "qwen3:8b\tabc" gives "qwen3:8b".
TEST_P(ModelListParsing, TakesTheFirstColumnAfterTheHeader)
{
    EXPECT_EQ(OllamaCLIProbe::parseModelList(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ModelListParsing,
    testing::Values(
        ListCase {"Empty", "", {}}, ListCase {"HeaderOnly", "NAME ID SIZE MODIFIED\n", {}},
        ListCase {"SpacedColumns",
                  "NAME    ID    SIZE    MODIFIED\nllama3.2:latest    a80c4f17acd5    2.0 GB    "
                  "2 days ago\n",
                  {"llama3.2:latest"}},
        ListCase {"TabbedColumns", "NAME\tID\nqwen3:8b\tabc\t5 GB\tnow\n", {"qwen3:8b"}},
        ListCase {"BlankLinesAreIgnored", "NAME\n   \n\t\nmistral x\n", {"mistral"}},
        ListCase {"DuplicatesStayInOrder", "NAME\nb 1\na 2\nb 3\n", {"b", "a", "b"}}),
    [](const auto &info) { return std::string(info.param.name); });

struct CapabilityCase
{
    const char *name;
    const char *text;
    QSet<QString> expected;
};

class CapabilityParsing : public testing::TestWithParam<CapabilityCase>
{
};

// A word outside the block must not count: in the first case "stop" stands under Parameters, after
// the empty line that closed the block.
TEST_P(CapabilityParsing, ReadsTheCapabilitiesBlockOnly)
{
    EXPECT_EQ(OllamaCLIProbe::parseCapabilities(GetParam().text), GetParam().expected);
}

// In the third case "not a word" is skipped for its spaces and "v2" for its digit, while the
// underscore in "vision_beta" is accepted. Neither skipped line ends the block, since
// "vision_beta" after them is still read.
INSTANTIATE_TEST_SUITE_P(
    Outputs, CapabilityParsing,
    testing::Values(
        CapabilityCase {"IndentedBlockEndsAtAnEmptyLine",
                        "  Model\n    arch llama\n\n  Capabilities\n    tools\n    thinking\n\n"
                        "  Parameters\n    stop\n",
                        {"tools", "thinking"}},
        CapabilityCase {"HeaderInCapitals", "CAPABILITIES\ncompletion\n", {"completion"}},
        CapabilityCase {"WordsAreLowercasedAndOddLinesSkipped",
                        "Capabilities\n  TOOLS\n  not a word\n  v2\n  vision_beta\n",
                        {"tools", "vision_beta"}},
        CapabilityCase {"NoBlock", "Model\n  arch llama\n", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// An empty set means that nothing was learned about a model, which is no reason to drop it. Here
// "plain" goes because its known capabilities hold neither tools nor thinking, while "unknown"
// stays.
TEST(OllamaCLIProbeSteps, FiltersByToolsOrThinkingUnlessNothingIsKnown)
{
    const QStringList names {"plain", "agent", "unknown"};
    EXPECT_EQ(
        OllamaCLIProbe::filterAgentCapable(
            names, {{"plain", {"completion", "vision"}}, {"agent", {"tools"}}, {"unknown", {}}}),
        (QStringList {"agent", "unknown"}));
    // The name "unknown" is missing from this map altogether and is kept just like the names with
    // empty sets.
    EXPECT_EQ(OllamaCLIProbe::filterAgentCapable(names, {{"plain", {}}, {"agent", {}}}), names);
    // Inside single quotes a shell has no escape, so the quote is closed, an escaped one added and
    // the quoting opened again.
    EXPECT_EQ(OllamaCLIProbe::showCommand("it's"), "ollama show 'it'\\''s'");
}

// Whether any process's command line holds the argument.
bool running(const QByteArray &argument)
{
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        // Entries of /proc that are not processes have no such file, and a process may end between
        // the listing and the open; both are passed over.
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = cmdline.readAll();
        // The arguments in cmdline are separated by NUL bytes, so the text sought has to lie
        // within one argument.
        if (line.contains(argument))
            return true;
    }
    return false;
}

class OllamaCLIProbeShell : public testing::Test
{
protected:
    void SetUp() override { TestSupport::setTestEnv("SHELL", "/bin/bash"); }

    TestSupport::FakeCliFolder fake;
    TestSupport::ManualClock clock;
    // The clock must be declared before the invoker, and the invoker before the probe, because
    // each is built from the one above it and destroyed before it.
    CLIInvoke invoke {clock};
    OllamaCLIProbe probe {invoke};
};

TEST_F(OllamaCLIProbeShell, ListsTheModelsThatCanActAsAgents)
{
    // A doubled backslash leaves a literal \n inside one scripted answer, while a plain \n ends
    // the scenario entry.
    fake.setScenario("ollama",
                     "ollama.list = NAME  ID  SIZE  MODIFIED\\nqwen3:8b  a1  5 GB  now\\n"
                     "llava:7b  b2  4 GB  now\\nit's:1  c3  1 GB  now\\nodd:1  d4  1 GB  now\n"
                     "ollama.show.qwen3:8b = Capabilities\\n  completion\\n  tools\\n\n"
                     "ollama.show.llava:7b = Capabilities\\n  completion\\n  vision\\n\n"
                     "ollama.show.it's:1 = Capabilities\\n  thinking\\n\n");
    const auto names = TestSupport::runTask(probe.listModels(8s), 30s);
    ASSERT_TRUE(names);
    // llava reports neither tools nor thinking; odd:1's show fails and tells nothing.
    EXPECT_EQ(*names, (QStringList {"qwen3:8b", "it's:1", "odd:1"}));

    // An empty listing is still an answer: the result holds an empty list, which differs from an
    // empty optional.
    fake.setScenario("ollama", "");
    EXPECT_EQ(TestSupport::runTask(probe.listModels(8s), 30s), QStringList());
}

TEST_F(OllamaCLIProbeShell, AShowThatIgnoresTheDeadlineEndsWithNothingLeftRunning)
{
    fake.setScenario("ollama",
                     "ollama.list = NAME\\nslow:1 x\\nquick:1 y\n"
                     "ollama.show.quick:1 = Capabilities\\n  tools\\n\n"
                     "ollama.show.hang = slow:1\n");
    std::optional<QStringList> names;
    // The lambda stays in a named variable because its captures live in the closure, not in the
    // coroutine frame; a temporary would be gone when the coroutine resumes.
    auto task = [&]() -> QCoro::Task<> { names = co_await probe.listModels(8s); };
    auto started = task();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return running("slow:1"); }, 30s));
    // Time may move only once a sleeper is registered, or the advance would pass before there was
    // a deadline to reach.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.pendingSleepers() >= 1; }));
    clock.advance(8s);
    clock.advance(CLIInvoke::killGrace);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            // The wait for the kill may begin only after the advances above, so time is moved on
            // by another grace period at each poll until the result comes.
            if (!names)
                clock.advance(CLIInvoke::killGrace);
            return names.has_value();
        },
        30s));
    EXPECT_EQ(*names, (QStringList {"slow:1", "quick:1"})) << "the silent model is kept";
    // The process may take a moment to vanish from /proc after the result is there, hence the
    // wait.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !running("slow:1"); }));
}

} // namespace

} // namespace ollama_cli_probe_test
