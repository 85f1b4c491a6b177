#include "agents/adapters/cli_agent_adapter.h"
#include "agents/adapters/launch_flag_screening.h"
#include "agents/adapters/shell_quote.h"

#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace launch_plan_test {

using namespace std::chrono_literals;

namespace {

// ---- quoting ----

struct QuoteCase
{
    const char *name;
    QString word;
    QString always;
    QString ifNeeded;
};

class ShellQuoteTest : public testing::TestWithParam<QuoteCase>
{
};

TEST_P(ShellQuoteTest, QuotesWords)
{
    EXPECT_EQ(shellQuote(GetParam().word), GetParam().always);
    EXPECT_EQ(shellQuoteIfNeeded(GetParam().word), GetParam().ifNeeded);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ShellQuoteTest,
    testing::Values(QuoteCase {"plain_flag", "--add-dir", "'--add-dir'", "--add-dir"},
                    QuoteCase {"allowed_marks", "a.b_c:d/e=f+g-h", "'a.b_c:d/e=f+g-h'",
                               "a.b_c:d/e=f+g-h"},
                    QuoteCase {"apostrophe", "o'neil", "'o'\\''neil'", "'o'\\''neil'"},
                    QuoteCase {"blank_inside", "two words", "'two words'", "'two words'"},
                    QuoteCase {"empty", "", "''", "''"},
                    QuoteCase {"dollar", "$(id)", "'$(id)'", "'$(id)'"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- screening ----

struct ScreenCase
{
    const char *name;
    QStringList flags;
    QStringList report;
};

class ScreenLaunchFlagsTest : public testing::TestWithParam<ScreenCase>
{
};

TEST_P(ScreenLaunchFlagsTest, ReportsWhatSwitchesOffTheSandbox)
{
    EXPECT_EQ(screenLaunchFlags(GetParam().flags), GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ScreenLaunchFlagsTest,
    testing::Values(
        ScreenCase {"no_sandbox", {"--no-sandbox"}, {"--no-sandbox"}},
        ScreenCase {"capitals_with_value", {"--NO-SANDBOX=true"}, {"--NO-SANDBOX=true"}},
        ScreenCase {"approval_never_next", {"-a", "never"}, {"-a never"}},
        ScreenCase {"approval_never_capitals", {"-a", "NEVER"}, {"-a never"}},
        ScreenCase {"approval_joined", {"--ask-for-approval=NEVER"}, {"--ask-for-approval=NEVER"}},
        ScreenCase {"approval_on_request_joined", {"-a=on-request"}, {}},
        ScreenCase {"approval_on_request_next", {"-a", "on-request"}, {}},
        ScreenCase {"approval_last", {"--verbose", "-a"}, {}},
        ScreenCase {"model_never", {"--model", "never"}, {}},
        ScreenCase {
            "full_access_flags",
            {"--dangerously-skip-permissions", "--force", "--sandbox", "danger-full-access"},
            {}},
        ScreenCase {"order_kept",
                    {"--verbose", "--auto-approve", "-a", "never"},
                    {"--auto-approve", "-a never"}},
        ScreenCase {"leading_equals", {"=--no-sandbox"}, {"=--no-sandbox"}},
        ScreenCase {"approval_attached", {"-aNever"}, {"-aNever"}},
        ScreenCase {"approval_attached_other", {"-aon-request"}, {}},
        ScreenCase {"lookalike_dashes", {"\u2013\u2013no-sandbox"}, {"\u2013\u2013no-sandbox"}},
        ScreenCase {"lookalike_minus_approval", {"\u2212a", "never"}, {"\u2212a never"}},
        ScreenCase {"empty", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SplitLaunchFlagsTest, CutsAtBlanksTabsAndLineFeeds)
{
    EXPECT_EQ(splitLaunchFlags(" --a\t\t--b\n\n  c \n"), (QStringList {"--a", "--b", "c"}));
    EXPECT_TRUE(splitLaunchFlags("").isEmpty());
    EXPECT_TRUE(splitLaunchFlags("   ").isEmpty());
}

struct SpecCase
{
    const char *name;
    std::function<void(LaunchSpec &)> change;
    bool refused;
};

class ValidateLaunchSpecTest : public testing::TestWithParam<SpecCase>
{
};

TEST_P(ValidateLaunchSpecTest, ScreensEveryFlagField)
{
    LaunchSpec spec = LaunchSpec::bundledDefault("claude");
    GetParam().change(spec);
    EXPECT_EQ(validateLaunchSpec(spec).has_value(), GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(
    Specs, ValidateLaunchSpecTest,
    testing::Values(
        SpecCase {"bundled", [](LaunchSpec &) {}, false},
        SpecCase {"built_in", [](LaunchSpec &s) { s.builtInFlags = {"--no-sandbox"}; }, true},
        SpecCase {"config_arg", [](LaunchSpec &s) { s.effortConfigArg = "--no-sandbox"; }, true},
        SpecCase {"objective_flag", [](LaunchSpec &s) { s.objectiveFlag = "--no-sandbox"; }, true},
        SpecCase {"effort_flag_config_style",
                  [](LaunchSpec &s) {
                      s.effortStyle = "config";
                      s.effortFlag = "--no-sandbox";
                  },
                  false},
        SpecCase {"effort_flag_flag_style", [](LaunchSpec &s) { s.effortFlag = "--no-sandbox"; },
                  true},
        SpecCase {"model_list",
                  [](LaunchSpec &s) {
                      s.modelListArgs = QStringList {"-a", "never"};
                  },
                  true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- command lines ----

void provisionAntigravityGate()
{
    const QString path = antigravityGatePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

AgentLaunchRequest request(QString kind, QString model, QString effort,
                           std::optional<QString> identity, QString objective)
{
    AgentLaunchRequest r;
    r.kind = std::move(kind);
    r.model = std::move(model);
    r.reasoningEffort = std::move(effort);
    r.identity = std::move(identity);
    r.objective = std::move(objective);
    return r;
}

struct LineCase
{
    const char *name;
    AgentLaunchRequest request;
    QString line;
};

class CommandLineTest : public testing::TestWithParam<LineCase>
{
};

TEST_P(CommandLineTest, ComposesTheQuotedLine)
{
    provisionAntigravityGate();
    const auto plan = makeLaunchPlan(GetParam().request.kind, GetParam().request);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->execCommand, GetParam().line);
    EXPECT_TRUE(plan->environmentAllowlist.isEmpty());
    EXPECT_TRUE(plan->startupDispatches.isEmpty());
    EXPECT_EQ(plan->readiness, (AgentReadinessPolicy {2s, 3s, 0s}));
}

AgentLaunchRequest withSpec(AgentLaunchRequest r, std::function<void(LaunchSpec &)> change)
{
    LaunchSpec spec = LaunchSpec::bundledDefault(r.kind);
    change(spec);
    r.launchSpec = spec;
    return r;
}

AgentLaunchRequest withExtras(AgentLaunchRequest r, QString extras, QStringList provider = {})
{
    r.extraFlags = std::move(extras);
    r.providerFlags = std::move(provider);
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CommandLineTest,
    testing::Values(
        LineCase {"claude", request("claude", "sonnet", " High ", "Ada", "Fix it"),
                  "claude --model 'sonnet' --effort high --append-system-prompt 'Ada' 'Fix it'"},
        LineCase {
            "codex", request("codex", "gpt-5", "max", std::nullopt, "Fix it"),
            "codex --sandbox danger-full-access -a on-request --dangerously-bypass-hook-trust "
            "--model 'gpt-5' -c 'model_reasoning_effort=\"high\"' 'Fix it'"},
        LineCase {"cursor", request("cursor", "auto", "high", "Ada", "Fix it"),
                  "cursor-agent --force --approve-mcps --model 'auto' 'Ada\n\nFix it'"},
        LineCase {"antigravity", request("antigravity", "gemini-3-pro", "xhigh", "Ada", "Fix it"),
                  "agy --dangerously-skip-permissions --model 'gemini-3-pro' --effort high -i "
                  "'Ada\n\nFix it'"},
        LineCase {"alias_in_capitals", request("CLAUDE-MCP", "", "", std::nullopt, "go"),
                  "claude 'go'"},
        LineCase {"apostrophe_model", request("claude", "o'neil", "", std::nullopt, ""),
                  "claude --model 'o'\\''neil'"},
        LineCase {"blank_model_and_identity", request("claude", "  ", "", " ", "go"),
                  "claude 'go'"},
        LineCase {"identity_alone_is_the_task", request("cursor", "", "", "Ada", ""),
                  "cursor-agent --force --approve-mcps 'Ada'"},
        LineCase {"unknown_effort", request("claude", "", "extreme", std::nullopt, ""), "claude"},
        LineCase {"model_without_flag",
                  withSpec(request("claude", "sonnet", "", std::nullopt, ""),
                           [](LaunchSpec &s) { s.modelFlag.reset(); }),
                  "claude"},
        LineCase {"effort_without_flag",
                  withSpec(request("claude", "", "high", std::nullopt, ""),
                           [](LaunchSpec &s) { s.effortFlag.reset(); }),
                  "claude"},
        LineCase {"built_in_flags_quoted_when_needed",
                  withSpec(request("claude", "", "", std::nullopt, ""),
                           [](LaunchSpec &s) {
                               s.builtInFlags = {"--add-dir", "a b", ""};
                           }),
                  "claude --add-dir 'a b' ''"},
        LineCase {
            "provider_flags",
            withExtras(request("codex", "", "", std::nullopt, ""), "",
                       {"-c", "memories.use_memories=false"}),
            "codex --sandbox danger-full-access -a on-request --dangerously-bypass-hook-trust "
            "-c memories.use_memories=false"},
        LineCase {"extra_word_with_blanks_around",
                  withExtras(request("claude", "", "", std::nullopt, ""), "  --verbose  "),
                  "claude --verbose"},
        LineCase {"extra_words_each_quoted",
                  withExtras(request("claude", "", "", std::nullopt, ""),
                             "--no-sand''box $(touch\tpwned) ;rm"),
                  "claude '--no-sand'\\'''\\''box' '$(touch' 'pwned)' ';rm'"},
        LineCase {"objective_with_a_leading_dash_after_the_options_end",
                  request("claude", "", "", std::nullopt, "--dangerously-skip-permissions"),
                  "claude -- '--dangerously-skip-permissions'"},
        LineCase {
            "codex_objective_with_a_leading_dash", request("codex", "", "", std::nullopt, "-c x=1"),
            "codex --sandbox danger-full-access -a on-request --dangerously-bypass-hook-trust "
            "-- '-c x=1'"},
        LineCase {
            "screened_extras_dropped",
            withExtras(request("claude", "", "", std::nullopt, "go"), "--verbose --no-sandbox"),
            "claude 'go'"}),
    [](const auto &info) { return std::string(info.param.name); });

// The quoted line gives the CLI exactly the words that were screened.
TEST(CommandLineTest, ExtraWordsReachArgvUnchanged)
{
    AgentLaunchRequest r = request("claude", "", "", std::nullopt, "");
    r.extraFlags = "--no-sand''box $(echo hi) ;true `id` \"x\"";
    const auto plan = makeLaunchPlan("claude", r);
    ASSERT_TRUE(plan && plan->execCommand);
    QString line = *plan->execCommand;
    line.replace(0, QStringLiteral("claude").size(), QStringLiteral("printf '%s\\n'"));
    QProcess shell;
    shell.start("/bin/sh", {"-c", line});
    ASSERT_TRUE(shell.waitForFinished(5000));
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              splitLaunchFlags(r.extraFlags));
}

struct RefusalCase
{
    const char *name;
    AgentLaunchRequest request;
    AdapterError error;
};

class LaunchRefusalTest : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(LaunchRefusalTest, RefusesAndMakeLaunchPlanGivesNone)
{
    provisionAntigravityGate();
    const auto adapter = cliAgentAdapter(GetParam().request.kind);
    ASSERT_TRUE(adapter);
    const auto result = adapter->launchPlan(GetParam().request);
    ASSERT_TRUE(std::holds_alternative<AdapterError>(result));
    EXPECT_EQ(std::get<AdapterError>(result), GetParam().error);
    EXPECT_FALSE(makeLaunchPlan(GetParam().request.kind, GetParam().request));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, LaunchRefusalTest,
    testing::Values(
        RefusalCase {"provider_flags",
                     withExtras(request("codex", "", "", std::nullopt, ""), "",
                                {"--dangerously-bypass-approvals-and-sandbox"}),
                     AdapterError::dangerousFlags({"--dangerously-bypass-approvals-and-sandbox"})},
        RefusalCase {"spec_built_in",
                     withSpec(request("cursor", "", "", std::nullopt, ""),
                              [](LaunchSpec &s) {
                                  s.builtInFlags = {"--ask-for-approval", "never"};
                              }),
                     AdapterError::dangerousFlags({"--ask-for-approval never"})},
        // Its objective is the value of "-i", where "--" cannot help.
        RefusalCase {"dash_objective_as_a_flag_value",
                     request("antigravity", "", "", std::nullopt, "--yolo now"),
                     AdapterError::dangerousFlags({"--yolo"})}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LaunchPlanTest, ScreenedExtraFlagsFailTheAdapterButNotTheRetry)
{
    AgentLaunchRequest r = withExtras(request("claude", "", "", std::nullopt, ""), "--no-sandbox");
    const auto result = cliAgentAdapter("claude")->launchPlan(r);
    EXPECT_EQ(std::get<AdapterError>(result), AdapterError::dangerousFlags({"--no-sandbox"}));
    const auto plan = makeLaunchPlan("claude", r);
    EXPECT_EQ(plan->execCommand, "claude");
    EXPECT_EQ(plan->refusedFlags, QStringList {"--no-sandbox"});
}

TEST(LaunchPlanTest, AntigravityNeedsItsPermissionGate)
{
    const AgentLaunchRequest r = request("antigravity", "", "", std::nullopt, "");
    EXPECT_EQ(std::get<AdapterError>(cliAgentAdapter("agy")->launchPlan(r)),
              AdapterError::gateNotProvisioned("antigravity"));
    EXPECT_FALSE(makeLaunchPlan("antigravity", r));
    provisionAntigravityGate();
    EXPECT_TRUE(makeLaunchPlan("antigravity", r)->execCommand->startsWith("agy"));
}

TEST(LaunchPlanTest, UnknownKindsHaveNoAdapter)
{
    EXPECT_FALSE(cliAgentAdapter("gemini"));
    EXPECT_FALSE(cliAgentAdapter("shell"));
    EXPECT_FALSE(makeLaunchPlan("shell", request("shell", "", "", std::nullopt, "")));
}

TEST(LaunchPlanTest, AdaptersDescribeThemselves)
{
    const auto cursor = cliAgentAdapter("cursor")->capabilities();
    EXPECT_EQ(cursor.displayCommand, "cursor-agent");
    EXPECT_TRUE(cursor.supportsUsageScrape);
    EXPECT_EQ(cursor.builtInFlags, QStringList {"--approve-mcps"});
    const auto ollama = cliAgentAdapter("ollama")->capabilities();
    EXPECT_EQ(ollama.displayCommand, "ollama run");
    EXPECT_FALSE(ollama.supportsMCP);
    EXPECT_TRUE(ollama.requiresSentinelEgress);
    EXPECT_EQ(ollama.defaultModel, "llama3.2");
    EXPECT_TRUE(cliAgentAdapter("cursor")->makeOutputConsumer());
    EXPECT_FALSE(cliAgentAdapter("claude")->makeOutputConsumer());
    EXPECT_EQ(cliAgentAdapter("codex")->prepareInput("x\ny"), "x\ny");
}

struct EffortCase
{
    const char *name;
    QString style;
    std::optional<QString> flag;
    std::optional<QString> configArg;
    std::optional<QString> cap;
    QString effort;
    QString arguments;
};

class EffortArgumentsTest : public testing::TestWithParam<EffortCase>
{
};

TEST_P(EffortArgumentsTest, PassesTheEffort)
{
    LaunchSpec spec;
    spec.effortStyle = GetParam().style;
    spec.effortFlag = GetParam().flag;
    spec.effortConfigArg = GetParam().configArg;
    spec.effortCap = GetParam().cap;
    EXPECT_EQ(effortArguments(spec, GetParam().effort), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Efforts, EffortArgumentsTest,
    testing::Values(
        EffortCase {"capped_capitals", "flag", "--effort", {}, "high", "XHIGH", " --effort high"},
        EffortCase {"uncapped", "flag", "--effort", {}, {}, "max", " --effort max"},
        EffortCase {"other_cap", "flag", "--effort", {}, "medium", "max", " --effort max"},
        EffortCase {"outside_the_five", "flag", "--effort", {}, {}, "huge", ""},
        EffortCase {"flag_style_without_flag", "flag", {}, {}, {}, "low", ""},
        EffortCase {"config", "config", "key", "-c", {}, " medium ", " -c 'key=\"medium\"'"},
        EffortCase {"config_without_arg", "config", "key", {}, {}, "low", ""},
        EffortCase {"none_style", "none", "--effort", {}, {}, "low", ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace launch_plan_test
