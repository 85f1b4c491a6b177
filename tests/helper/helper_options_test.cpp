/*
 * Checks the steps that take the helper from its command line to a runtime it can start, calling
 * each function directly, with no child process and no Secret Service. Words become HelperOptions
 * or nothing, the client in them picks a source provider, options and credential are laid over the
 * inherited environment, and the helper's folder gives the places to look for the runtime. The
 * tables compare whole results, so a field set by mistake fails as much as a missing one.
 */
#include "helper/helper_options.h"
#include "helper/helper_run.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace helper_options_test {

namespace {

// The fields left alone keep their defaults, so comparing with this also shows that the parser set
// nothing else.
HelperOptions workspaceOnly(const QString &workspace)
{
    HelperOptions options;
    options.workspace = workspace;
    return options;
}

// Builds an expected value from the defaults; change gets the new object by reference and edits
// just the fields a case is about.
template<typename Change> HelperOptions with(const QString &workspace, Change change)
{
    HelperOptions options = workspaceOnly(workspace);
    change(options);
    return options;
}

// An empty options means that the parser must refuse the words altogether.
struct ParseCase
{
    const char *name;
    QStringList arguments;
    std::optional<HelperOptions> options;
};

class ParseHelperArgumentsTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseHelperArgumentsTest, Parses)
{
    EXPECT_EQ(parseHelperArguments(GetParam().arguments), GetParam().options);
}

// An option takes the next word whatever it is: in "--workspace --client x" the workspace is
// "--client" and x is ignored. As the last word it has no value and falls back to its default, so
// the final "--agent" in RepeatedOptionOverwrites wipes out the earlier "x". The workspace has no
// usable default, so without one the result is empty. "--recall-only" doesn't undo
// "--full-access".
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHelperArgumentsTest,
    testing::Values(
        ParseCase {"NoWords", {}, std::nullopt},
        ParseCase {"NoWorkspace", {"--client", "codex"}, std::nullopt},
        ParseCase {"WorkspaceAsLastWord", {"--workspace"}, std::nullopt},
        ParseCase {"EmptyWorkspace", {"--workspace", ""}, std::nullopt},
        ParseCase {"WorkspaceNotTrimmed", {"--workspace", " ws "}, workspaceOnly(" ws ")},
        ParseCase {"AllOptions",
                   {"--workspace", "ws", "--client", "Codex", "--agent", "Rev", "--scope", "room",
                    "--scope-file", "/s.json", "--full-access", "permission-hook"},
                   with("ws",
                        [](HelperOptions &o) {
                            // "Codex" and "Rev" keep their capitals: the parser hands values on as
                            // typed, without trimming or lowering them.
                            o.client = "Codex";
                            o.agent = "Rev";
                            o.scope = "room";
                            o.scopeFile = "/s.json";
                            o.fullAccess = true;
                            o.hookWord = "permission-hook";
                        })},
        ParseCase {"ClientAsLastWordIsUnknown",
                   {"--workspace", "ws", "--client", "codex", "--client"},
                   workspaceOnly("ws")},
        ParseCase {"OptionTakesAnOptionAsValue",
                   {"--workspace", "--client", "x"},
                   workspaceOnly("--client")},
        ParseCase {"OptionTakesAHookWordAsValue",
                   {"--workspace", "ws", "--client", "context-hook"},
                   with("ws", [](HelperOptions &o) { o.client = "context-hook"; })},
        ParseCase {"FirstHookWordWins",
                   {"recall-hook", "--workspace", "ws", "context-hook"},
                   with("ws", [](HelperOptions &o) { o.hookWord = "recall-hook"; })},
        ParseCase {"RecallOnlyKeepsFullAccess",
                   {"--full-access", "--workspace", "ws", "--recall-only"},
                   with("ws", [](HelperOptions &o) { o.fullAccess = true; })},
        ParseCase {"RepeatedOptionOverwrites",
                   {"--workspace", "a", "--agent", "x", "--workspace", "b", "--agent"},
                   workspaceOnly("b")},
        ParseCase {"OtherWordsAndCaseIgnored",
                   {"--Workspace", "w", "--workspace", "ws", "Context-Hook", "--verbose", "serve"},
                   workspaceOnly("ws")}),
    [](const testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

struct ProviderCase
{
    const char *name;
    const char *client;
    const char *provider;
};

class SourceProviderTest : public testing::TestWithParam<ProviderCase>
{
};

TEST_P(SourceProviderTest, Provider)
{
    EXPECT_EQ(sourceProvider(GetParam().client), GetParam().provider);
}

// Case is ignored but spaces are not: "CURSOR" gives cursor-mcp, while " codex" matches no known
// client and gets claude-mcp, like other names that aren't recognised.
INSTANTIATE_TEST_SUITE_P(
    Clients, SourceProviderTest,
    testing::Values(ProviderCase {"Claude", "claude", "claude-mcp"},
                    ProviderCase {"ClaudeCode", "Claude-Code", "claude-mcp"},
                    ProviderCase {"Cursor", "CURSOR", "cursor-mcp"},
                    ProviderCase {"Codex", "codex", "codex-mcp"},
                    ProviderCase {"ClaudeDesktop", "claude-desktop", "claude-mcp"},
                    ProviderCase {"Unknown", "unknown", "claude-mcp"},
                    ProviderCase {"Padded", " codex", "claude-mcp"}),
    [](const testing::TestParamInfo<ProviderCase> &info) { return std::string(info.param.name); });

TEST(RuntimeEnvironmentTest, ANameTheHelperSetsIsPassedOnOnce)
{
    HelperOptions options;
    options.workspace = QStringLiteral("ws_1");
    options.client = QStringLiteral("claude");
    WorkspaceCredential credential;
    credential.apiKey = QStringLiteral("key");
    credential.apiUrl = QStringLiteral("https://api.example");
    credential.workspaceId = QStringLiteral("ws_1");
    // The inherited list names the URL twice, so replacing only the first match would leave one
    // old entry behind.
    const EnvironmentEntries environment
        = runtimeEnvironment({"TALLOWIN_API_URL=https://evil.example", "HOME=/h",
                              "TALLOWIN_API_URL=https://evil2.example", "TALLOWIN_API_KEY=x"},
                             options, credential);
    // The exact entry must be there once, and the count by prefix below shows that no entry with
    // another value stands beside it.
    EXPECT_EQ(environment.count("TALLOWIN_API_URL=https://api.example"), 1);
    EXPECT_EQ(std::count_if(environment.cbegin(), environment.cend(),
                            [](const QByteArray &e) { return e.startsWith("TALLOWIN_API_URL="); }),
              1);
    EXPECT_EQ(std::count_if(environment.cbegin(), environment.cend(),
                            [](const QByteArray &e) { return e.startsWith("TALLOWIN_API_KEY="); }),
              1);
    EXPECT_TRUE(environment.contains("HOME=/h"));
}

TEST(RuntimeCandidatesTest, DeployedLayoutFirstThenTheInstalledDataFolder)
{
    // List equality checks the order too. The second path is made from the folder's parent:
    // "/opt/tallowin/bin" leads to "/opt/tallowin/lib/tallowin/runtime".
    EXPECT_EQ(mcpRuntimeCandidates("/opt/tallowin/bin"),
              (QStringList {"/opt/tallowin/bin/runtime/tallowin-mcp",
                            "/opt/tallowin/lib/tallowin/runtime/tallowin-mcp"}));
}

} // namespace

} // namespace helper_options_test
