// Every reader of a coding tool's row answers for every row of the table, so a tool added there
// is probed, launched, installed and run once without a list of its own to extend.
#include "agents/adapters/cli_agent_adapter.h"
#include "agents/adapters/cli_installer.h"
#include "agents/adapters/cli_invoke.h"
#include "agents/adapters/cli_one_shot.h"
#include "agents/adapters/cli_probes.h"
#include "agents/adapters/coding_tools.h"
#include "agents/adapters/launch_flag_screening.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/agent_routing.h"
#include "tallowin_kit/coding_tool_aliases.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace coding_tools_test {

namespace {

class ToolRowTest : public testing::TestWithParam<CodingTool>
{
};

TEST_P(ToolRowTest, EveryReaderAnswersFromTheRow)
{
    const CodingTool &tool = GetParam();
    const std::unique_ptr<CLIAgentAdapter> adapter
        = cliAgentAdapter(tool.kind, AdapterDependencies::defaults());
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->kind(), tool.kind);

    EXPECT_FALSE(tool.executable.isEmpty());
    EXPECT_EQ(cliExecutableName(tool.kind), tool.executable);

    EXPECT_EQ(LaunchSpec::bundledDefault(tool.kind), tool.launch);
    EXPECT_EQ(tool.launch.modelFlag, QStringLiteral("--model"));

    // A tool a person signs in to is asked whether they are.
    const std::optional<QString> status = CLIAuthProbe::statusCommand(tool.kind);
    EXPECT_EQ(status.has_value(), tool.signInCommand.has_value());
    if (status)
        EXPECT_TRUE(status->startsWith(tool.executable + QLatin1Char(' ')))
            << status->toStdString();

    // What the setup page offers it installs and updates.
    if (tool.setUpOnFirstRun) {
        const std::optional<QString> install = CLIInstaller::installCommand(tool.kind);
        ASSERT_TRUE(install.has_value());
        EXPECT_TRUE(install->contains(*tool.installerURL)) << install->toStdString();
        EXPECT_FALSE(install->contains(QLatin1Char('<'))) << install->toStdString();
        EXPECT_TRUE(CLIInstaller::updateScript(tool.kind).has_value());
    }
    EXPECT_EQ(CLIInstaller::installerSource(tool.kind).has_value(), tool.installerURL.has_value());

    // A print mode gives a one-shot command; a text that begins with a dash follows "--" only
    // where the tool's parser reads it as text.
    const auto oneShot
        = CLIOneShot::command(tool.kind, {}, {}, {}, QStringLiteral("hello"), tool.launch);
    EXPECT_EQ(oneShot.has_value(), tool.printMode.has_value());
    if (oneShot)
        EXPECT_TRUE(oneShot->line.contains(tool.printMode->argument))
            << oneShot->line.toStdString();
    EXPECT_EQ(finalTextWords(tool.kind, QStringLiteral("-x"), std::nullopt).has_value(),
              tool.textAfterEndOfOptions);
}

QStringList offeredIds(const QList<CLICatalogOption> &options)
{
    QStringList ids;
    for (const CLICatalogOption &option : options) {
        ids.append(option.id);
        if (option.versions)
            ids += offeredIds(*option.versions);
    }
    return ids;
}

// The facts the layers above read of a row are filled, and agree with the row's other facts.
TEST_P(ToolRowTest, EveryFactTheOtherAreasReadIsFilled)
{
    const CodingTool &tool = GetParam();
    EXPECT_FALSE(tool.providerName.isEmpty());
    EXPECT_FALSE(tool.usageProviderName.isEmpty());
    EXPECT_FALSE(tool.usageNote.isEmpty());
    EXPECT_EQ(CodingTools::measuresContext(tool.kind.toUpper()), tool.measuresContext);
    // The bundled catalogue offers every tool of its own CLI, and the efforts its launch takes.
    EXPECT_EQ(tool.bundledModels.isEmpty(), tool.runsLocalModels);
    EXPECT_EQ(tool.bundledEfforts.isEmpty(), tool.launch.effortStyle == QLatin1String("none"));
    if (tool.launch.effortCap)
        EXPECT_TRUE(offeredIds(tool.bundledEfforts).contains(*tool.launch.effortCap));
    // A persona moved to it starts on models the bundled catalogue offers.
    if (tool.defaultModels) {
        const QString tier = tool.defaultModels->effortInModelId ? QStringLiteral("-high") : "";
        const QStringList offered = offeredIds(tool.bundledModels);
        for (const PersonaModels &models :
             {tool.defaultModels->strong, tool.defaultModels->light}) {
            EXPECT_TRUE(offered.contains(models.preferred + tier))
                << models.preferred.toStdString();
            EXPECT_TRUE(offered.contains(models.fallback + tier)) << models.fallback.toStdString();
            if (models.family)
                EXPECT_TRUE(offered.contains(*models.family)) << models.family->toStdString();
        }
    }
    for (const double component : tool.avatarTint.value_or(std::array {0.0, 0.0, 0.0})) {
        EXPECT_GE(component, 0.0);
        EXPECT_LE(component, 1.0);
    }
    for (const ModelContextWindow &family : tool.modelContextWindows) {
        EXPECT_FALSE(family.familyWords.isEmpty());
        EXPECT_GT(family.tokens, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolRowTest, testing::ValuesIn(CodingTools::all()),
                         [](const testing::TestParamInfo<CodingTool> &info) {
                             return info.param.kind.toStdString();
                         });

// An alias stands for a row, and the foundation, the kit and the table fold it alike.
TEST(ToolRows, EveryAliasFoldsIntoItsRowAtEveryLayer)
{
    ASSERT_FALSE(TallowinKit::CodingToolAliases::all().isEmpty());
    for (const auto &alias : TallowinKit::CodingToolAliases::all()) {
        SCOPED_TRACE(alias.name.toStdString());
        ASSERT_NE(CodingTools::withKind(alias.kind), nullptr);
        EXPECT_EQ(CodingTools::find(alias.name.toUpper()), CodingTools::withKind(alias.kind));
        EXPECT_EQ(canonicalAgentID(alias.name.toUpper()), alias.kind);
        EXPECT_EQ(TallowinKit::AgentRouting::canonicalKind(alias.name), alias.kind);
        EXPECT_EQ(CodingTools::withKind(alias.name), nullptr);
        EXPECT_EQ(TallowinKit::CodingToolAliases::foldedClientName(alias.name.toUpper()),
                  alias.clientName ? alias.kind : alias.name);
    }
}

TEST(ToolRows, AKindOfNoRowGetsNoToolsAnswers)
{
    for (const QString &kind : {QStringLiteral("shell"), QStringLiteral(""),
                                QStringLiteral("Codex"), QStringLiteral("gemini")}) {
        SCOPED_TRACE(kind.toStdString());
        EXPECT_EQ(cliExecutableName(kind), std::nullopt);
        EXPECT_EQ(CLIAuthProbe::statusCommand(kind), std::nullopt);
        EXPECT_EQ(CLIInstaller::installerSource(kind), std::nullopt);
        EXPECT_EQ(CLIOneShot::command(kind, {}, {}, {}, QStringLiteral("hello"),
                                      LaunchSpec::bundledDefault(kind)),
                  std::nullopt);
        EXPECT_EQ(finalTextWords(kind, QStringLiteral("-x"), std::nullopt), std::nullopt);
        LaunchSpec modelOnly;
        modelOnly.modelFlag = QStringLiteral("--model");
        EXPECT_EQ(LaunchSpec::bundledDefault(kind), modelOnly);
    }
    EXPECT_EQ(cliAgentAdapter(QStringLiteral("shell"), AdapterDependencies::defaults()), nullptr);
}

struct FlagsCase
{
    const char *name;
    QString kind;
    QStringList flags;
};

class FullAccessFlagsTest : public testing::TestWithParam<FlagsCase>
{
};

// In order, and where the launch line writes them, right after the tool's command.
TEST_P(FullAccessFlagsTest, EachToolIsLaunchedWithItsOwn)
{
    EXPECT_EQ(CodingTools::fullAccessFlags(GetParam().kind), GetParam().flags);
    const LaunchSpec spec = LaunchSpec::bundledDefault(GetParam().kind);
    AgentLaunchRequest request;
    request.kind = GetParam().kind;
    request.launchSpec = spec;
    const auto result = composeCommandLine(GetParam().kind, QStringLiteral("tool"), spec, request);
    const AgentLaunchPlan *plan = std::get_if<AgentLaunchPlan>(&result);
    ASSERT_NE(plan, nullptr);
    ASSERT_TRUE(plan->execCommand.has_value());
    const QStringList words = plan->execCommand->split(QLatin1Char(' '));
    EXPECT_EQ(words.mid(1, GetParam().flags.size()), GetParam().flags)
        << plan->execCommand->toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Tools, FullAccessFlagsTest,
    testing::Values(FlagsCase {"Claude", "claude", {}}, FlagsCase {"Ollama", "ollama", {}},
                    FlagsCase {"Unknown", "gemini", {}}, FlagsCase {"OtherLetters", "Cursor", {}},
                    FlagsCase {"Cursor", "cursor", {"--force"}},
                    FlagsCase {"Antigravity", "antigravity", {"--dangerously-skip-permissions"}},
                    FlagsCase {"Codex",
                               "codex",
                               {"--sandbox", "danger-full-access", "-a", "on-request",
                                "--dangerously-bypass-hook-trust"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace coding_tools_test
