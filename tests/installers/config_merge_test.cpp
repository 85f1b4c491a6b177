// The pure edits of the tools' configuration: hook tables and command lines, hook merges and
// removals, the MCP entry, project approval, the Cursor marker, Codex TOML text and the
// update prompt, and the agents' texts.
#include "installer_test_support.h"
#include "installers/agent_texts.h"
#include "installers/config_merge.h"
#include "terminal_doubles.h"
#include "test_environment.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace config_merge_test {

using namespace ConfigMerge;
using InstallerTests::objectIn;

namespace {

Object object(const QByteArray &json)
{
    return objectIn(json);
}

// The written form has sorted keys and escaped slashes, so expected texts in these tests list keys
// alphabetically and spell a path as \/w\/p, whatever order the input had.
QByteArray compact(const Object &root)
{
    return ConfigJSON::writeCompact(Value(root));
}

// The path contains "tallowin-mcp", the text by which the removal tests recognise the system's own
// entries. Without it a repeated merge couldn't find what the previous one wrote.
const QString helper = QStringLiteral("/opt/tallowin/bin/tallowin-mcp-helper");

} // namespace

// ---- hook command line

struct CommandLineCase
{
    const char *name;
    QString helperPath;
    QString workspace;
    ClientID client;
    // No agent and an empty agent give the same line, without an --agent word.
    std::optional<QString> agent;
    // The group becomes an environment assignment in front of the helper, run through
    // /usr/bin/env. Absent and empty both leave that prefix out.
    std::optional<QString> group;
    QString expected;
};

class HookCommandLine : public testing::TestWithParam<CommandLineCase>
{
};

TEST_P(HookCommandLine, IsBuiltWordByWord)
{
    // Comparing the whole line fixes the order of its words: the optional env prefix, the helper,
    // --workspace, --client, the optional --agent and the subcommand last.
    const CommandLineCase &c = GetParam();
    EXPECT_EQ(hookCommandLine(c.helperPath, c.workspace, c.client, c.agent, c.group,
                              QStringLiteral("recall-hook")),
              c.expected);
}

// An agent that merely repeats the tool is left out, whatever its case or outer spaces: " Codex "
// adds nothing for Codex, while "claude-7" is kept for Claude. The desktop client counts as the
// claude tool here, though --client still says claude-desktop. A word with spaces goes in double
// quotes, where a quote, dollar sign, backtick or backslash needs a backslash, or the shell would
// expand or end the word.
INSTANTIATE_TEST_SUITE_P(
    Cases, HookCommandLine,
    testing::Values(
        CommandLineCase {"Plain", QStringLiteral("/h/tallowin-mcp-helper"), QStringLiteral("ws_1"),
                         ClientID::Claude, QStringLiteral("claude-7"), std::nullopt,
                         QStringLiteral("/h/tallowin-mcp-helper --workspace ws_1 --client claude "
                                        "--agent claude-7 recall-hook")},
        CommandLineCase {"WithGroup", QStringLiteral("/h/tallowin-mcp-helper"),
                         QStringLiteral("ws_1"), ClientID::Codex, std::nullopt,
                         QStringLiteral("TEAM.com.tallowin.shared"),
                         QStringLiteral("/usr/bin/env TALLOWIN_KEYCHAIN_GROUP=TEAM.com.tallowin."
                                        "shared /h/tallowin-mcp-helper --workspace ws_1 --client "
                                        "codex recall-hook")},
        CommandLineCase {"EmptyGroup", QStringLiteral("/h/x"), QStringLiteral("ws"),
                         ClientID::Cursor, std::nullopt, QString(),
                         QStringLiteral("/h/x --workspace ws --client cursor recall-hook")},
        CommandLineCase {"AgentRepeatingTheTool", QStringLiteral("/h/x"), QStringLiteral("ws"),
                         ClientID::Codex, QStringLiteral(" Codex "), std::nullopt,
                         QStringLiteral("/h/x --workspace ws --client codex recall-hook")},
        CommandLineCase {"DesktopClientUsesClaudeAsToolKind", QStringLiteral("/h/x"),
                         QStringLiteral("ws"), ClientID::ClaudeDesktop, QStringLiteral("claude"),
                         std::nullopt,
                         QStringLiteral("/h/x --workspace ws --client claude-desktop "
                                        "recall-hook")},
        CommandLineCase {"EmptyAgent", QStringLiteral("/h/x"), QStringLiteral("ws"),
                         ClientID::Claude, QString(), std::nullopt,
                         QStringLiteral("/h/x --workspace ws --client claude recall-hook")},
        CommandLineCase {
            "QuotedPathAndWorkspace", QStringLiteral("/home/ann/My Apps/tallowin-mcp-helper"),
            QStringLiteral("ws \"1\" $HOME `x` \\"), ClientID::Claude, std::nullopt, std::nullopt,
            QStringLiteral("\"/home/ann/My Apps/tallowin-mcp-helper\" --workspace "
                           "\"ws \\\"1\\\" \\$HOME \\`x\\` \\\\\" --client claude "
                           "recall-hook")}),
    [](const testing::TestParamInfo<CommandLineCase> &info) { return info.param.name; });

TEST(HookEntriesTest, RecognisesTheSystemsEntriesByTheirCommand)
{
    // The first command has "tallowin-mcp" only as a folder in its path and is still taken as the
    // system's, so the match isn't on the helper's file name. An entry whose command is a number
    // or absent can't match and stays.
    const Object root = object(R"({"l":[{"command":"~/scripts/tallowin-mcp/run.sh"},{"command":5},
        {"other":1},{"command":"mine"}]})");
    EXPECT_EQ(compact({{QStringLiteral("l"),
                        Value(entriesWithoutHelper(&root.at(QStringLiteral("l"))))}}),
              QByteArray(R"({"l":[{"command":5},{"other":1},{"command":"mine"}]})"));
    // One item that isn't an object spoils the whole list: the valid entry beside "text" is
    // dropped as well, and the result is empty.
    const Object mixed = object(R"({"l":[{"command":"x"},"text"]})");
    EXPECT_TRUE(entriesWithoutHelper(&mixed.at(QStringLiteral("l"))).empty());
    // A null pointer stands for an event that has no list yet and gives an empty one, so a caller
    // needs no check of its own.
    EXPECT_TRUE(entriesWithoutHelper(nullptr).empty());
    const Object groups
        = object(R"({"l":[{"hooks":[{"command":"mine"},{"command":"/x/tallowin-mcp-helper a"}]},
        {"hooks":"not a list"},{"matcher":"m"}]})");
    EXPECT_EQ(groupsWithoutHelper(&groups.at(QStringLiteral("l"))).size(), size_t(2));
}

// ---- hook merges and removals

TEST(HookMergeTest, ClaudeWithPermissionHooksOnAnEmptyRoot)
{
    // Even on an empty root the merge does two things: it adds the hooks, and it creates the list
    // of enabled servers with "tallowin" in it.
    const Object merged = mergeClaudeHooks({}, helper, QStringLiteral("ws_1"), ClientID::Claude,
                                           std::nullopt, recallHookEvents(), permissionHookEvents(),
                                           replyGuardHookEvents(), std::nullopt);
    const QString line = helper + QStringLiteral(" --workspace ws_1 --client claude ");
    // Builds the expected list for one event. Keys are sorted, so a timeout falls between
    // "command" and "type"; it is passed with its trailing comma, and an empty string leaves no
    // gap. The slashes are escaped because the writer escapes them.
    const auto group = [&](const QString &word, const char *timeout) {
        return QStringLiteral("[{\"hooks\":[{\"command\":\"%1%2\",%3\"type\":\"command\"}]}]")
            .arg(QString(line).replace(QLatin1Char('/'), QStringLiteral("\\/")), word,
                 QLatin1String(timeout));
    };
    // Events come out in name order, not in the order of the tables passed in. Only the permission
    // hook (600) and the reply guard (10) carry a timeout.
    EXPECT_EQ(QString::fromUtf8(compact(merged)),
              QStringLiteral("{\"enabledMcpjsonServers\":[\"tallowin\"],\"hooks\":{\"PreToolUse\":")
                  + group(QStringLiteral("permission-hook"), "\"timeout\":600,")
                  + QStringLiteral(",\"SessionStart\":") + group(QStringLiteral("context-hook"), "")
                  + QStringLiteral(",\"Stop\":")
                  + group(QStringLiteral("reply-guard-hook"), "\"timeout\":10,")
                  + QStringLiteral(",\"UserPromptSubmit\":")
                  + group(QStringLiteral("recall-hook"), "") + QStringLiteral("}}"));
}

TEST(HookMergeTest, ClaudeKeepsTheUsersOwnAndReplacesItsOld)
{
    // Each part of this root tests one rule: a hook of the user's own, an old helper entry under
    // another path, an event holding text instead of a list, a server name that is a number, and a
    // key the merge has nothing to do with.
    const Object root = object(R"({
        "hooks": {
            "UserPromptSubmit": [{"hooks":[{"type":"command","command":"mine"}]}],
            "PreToolUse": [{"hooks":[{"type":"command","command":"/old/tallowin-mcp-helper x permission-hook"}]}],
            "Notification": "text"
        },
        "enabledMcpjsonServers": ["github", 5],
        "model": "opus"
    })");
    // The permission table is empty this time. Old helper entries must go from every event, not
    // just from those about to be written, or a permission hook that was switched off would keep
    // running.
    const Object merged
        = mergeClaudeHooks(root, helper, QStringLiteral("ws_1"), ClientID::Claude, std::nullopt,
                           recallHookEvents(), {}, replyGuardHookEvents(), std::nullopt);
    const Object &hooks = merged.at(QStringLiteral("hooks")).object();
    // PreToolUse held nothing but the old helper entry, so its key disappears instead of staying
    // with an empty list. Notification isn't a list of groups and is dropped by the merge, whereas
    // a plain removal leaves such a value alone.
    EXPECT_FALSE(hooks.count(QStringLiteral("PreToolUse")));
    EXPECT_FALSE(hooks.count(QStringLiteral("Notification")));
    const Array &prompt = hooks.at(QStringLiteral("UserPromptSubmit")).array();
    // The user's group stays first and the system's is added after it. ASSERT stops the test here,
    // before the list is indexed.
    ASSERT_EQ(prompt.size(), size_t(2));
    EXPECT_EQ(compact(prompt[0].object()),
              QByteArray(R"({"hooks":[{"command":"mine","type":"command"}]})"));
    // The number is dropped and "tallowin" goes to the end. compact() takes an object, so the
    // array is wrapped under a throwaway key.
    EXPECT_EQ(compact({{QStringLiteral("s"), merged.at(QStringLiteral("enabledMcpjsonServers"))}}),
              QByteArray(R"({"s":["github","tallowin"]})"));
    EXPECT_EQ(merged.at(QStringLiteral("model")).text(), QStringLiteral("opus"));
    // Merging into its own result must change nothing. If the old entries weren't taken out first,
    // UserPromptSubmit would grow by one group on each run.
    EXPECT_EQ(mergeClaudeHooks(merged, helper, QStringLiteral("ws_1"), ClientID::Claude,
                               std::nullopt, recallHookEvents(), {}, replyGuardHookEvents(),
                               std::nullopt),
              merged);
}

TEST(HookMergeTest, CodexOnlyTheSessionStartGroupHasAMatcherAndNoTimeouts)
{
    // Codex takes its hooks as one table, so the recall and permission events are joined before
    // the merge; Claude's merge gets them separately.
    HookTable events = recallHookEvents();
    events += codexPermissionHookEvents();
    const Object merged = mergeCodexHooks({}, helper, QStringLiteral("ws"), ClientID::Codex,
                                          std::nullopt, events, std::nullopt);
    const Object &hooks = merged.at(QStringLiteral("hooks")).object();
    EXPECT_EQ(hooks.size(), size_t(3));
    for (const auto &[event, groups] : hooks) {
        const Object &group = groups.array().at(0).object();
        // Both sides are booleans, so this fails in two ways: when SessionStart lacks a matcher,
        // and when any other event has one.
        EXPECT_EQ(group.count(QStringLiteral("matcher")) == 1,
                  event == QLatin1String("SessionStart"));
        const Object &command = group.at(QStringLiteral("hooks")).array().at(0).object();
        EXPECT_FALSE(command.count(QStringLiteral("timeout")));
    }
    EXPECT_EQ(hooks.at(QStringLiteral("SessionStart"))
                  .array()[0]
                  .object()
                  .at(QStringLiteral("matcher"))
                  .text(),
              QStringLiteral("startup|resume|clear|compact"));
}

TEST(HookMergeTest, CursorWritesFlatFailClosedEntriesAndAVersion)
{
    // The root has no version, so the merge must supply one. It is written as a number, not as
    // text.
    const Object merged
        = mergeCursorHooks({}, helper, QStringLiteral("ws"), ClientID::Cursor, std::nullopt,
                           cursorPermissionHookEvents(), std::nullopt);
    EXPECT_EQ(merged.at(QStringLiteral("version")).numberText(), QStringLiteral("1"));
    for (const QString &event : cursorPermissionHookEvents()) {
        // Cursor's events hold the entries directly, with no group and inner "hooks" list around
        // them as for Claude and Codex.
        const Array &list = merged.at(QStringLiteral("hooks")).object().at(event).array();
        ASSERT_EQ(list.size(), size_t(1));
        // The space at the start of the expected ending proves that the subcommand is a word of
        // its own.
        EXPECT_TRUE(list[0]
                        .object()
                        .at(QStringLiteral("command"))
                        .text()
                        .endsWith(QStringLiteral(" permission-hook")));
        EXPECT_TRUE(list[0].object().at(QStringLiteral("failClosed")).toBool());
    }
    // Gives the version found after merging into the given root. A number already there is kept,
    // so 2 stays 2; the text "2" isn't a number and is replaced by 1.
    const auto version = [&](const QByteArray &root) {
        return mergeCursorHooks(object(root), helper, QStringLiteral("ws"), ClientID::Cursor,
                                std::nullopt, cursorPermissionHookEvents(), std::nullopt)
            .at(QStringLiteral("version"));
    };
    EXPECT_EQ(version(R"({"version":2})").numberText(), QStringLiteral("2"));
    EXPECT_EQ(version(R"({"version":"2"})").numberText(), QStringLiteral("1"));
}

TEST(HookRemovalTest, TakesOutOnlyTheSystemsEntries)
{
    // Nothing of the system's shares a list with anything else here, so each list runs empty. The
    // emptied Stop event and the emptied server list lose their keys, while the text under
    // Notification is left as it is.
    const Object claude = object(R"({"enabledMcpjsonServers":["tallowin"],
        "hooks":{"Stop":[{"hooks":[{"command":"/x/tallowin-mcp-helper reply-guard-hook"}]}],
                 "Notification":"text"}})");
    EXPECT_EQ(compact(removeClaudeHooks(claude)),
              QByteArray(R"({"hooks":{"Notification":"text"}})"));
    // The outer "hooks" object stays even when its last event goes. The bare name "tallowin-mcp"
    // is enough for an entry to count as the system's.
    const Object onlyOurs
        = object(R"({"hooks":{"Stop":[{"hooks":[{"command":"tallowin-mcp"}]}]}})");
    EXPECT_EQ(compact(removeCodexHooks(onlyOurs)), QByteArray(R"({"hooks":{}})"));
    // With no hooks in the root, none are added. The list of servers is still cleaned: "tallowin"
    // goes, and so does the 7, which isn't text.
    const Object noHooks = object(R"({"enabledMcpjsonServers":["a","tallowin",7],"x":1})");
    EXPECT_EQ(compact(removeClaudeHooks(noHooks)),
              QByteArray(R"({"enabledMcpjsonServers":["a"],"x":1})"));
    // Removal works entry by entry in Cursor's flat lists, so the user's command under the same
    // event survives, and the version keeps its value.
    const Object cursor
        = object(R"({"version":3,"hooks":{"beforeShellExecution":[{"command":"mine"},
        {"command":"/x/tallowin-mcp-helper permission-hook"}]}})");
    const Object removed = removeCursorHooks(cursor);
    EXPECT_EQ(compact(removed),
              QByteArray(R"({"hooks":{"beforeShellExecution":[{"command":"mine"}]},"version":3})"));
    EXPECT_EQ(removeCursorHooks(removed), removed);
}

// ---- MCP entry, approval, Cursor marker

TEST(MCPServerTest, SetsAndRemovesOnlyItsOwnEntry)
{
    const Object entry = object(R"({"command":"/h","args":["--workspace","ws"]})");
    // The new entry is placed beside the user's github server; replacing the whole "mcpServers"
    // object would lose that one.
    const Object set = setMCPServer(object(R"({"mcpServers":{"github":{"command":"gh"}}})"), entry);
    EXPECT_EQ(
        compact(set),
        QByteArray(
            R"({"mcpServers":{"github":{"command":"gh"},"tallowin":{"args":["--workspace","ws"],"command":"\/h"}}})"));
    EXPECT_EQ(setMCPServer(set, entry), set);
    // A "mcpServers" that isn't an object can't take a named entry, so it is replaced by a new
    // object and the list [1] is lost.
    EXPECT_EQ(
        compact(setMCPServer(object(R"({"mcpServers":[1]})"), entry)),
        QByteArray(R"({"mcpServers":{"tallowin":{"args":["--workspace","ws"],"command":"\/h"}}})"));
    // Taking out the last server leaves an empty "mcpServers", and a root without that key doesn't
    // gain one.
    EXPECT_EQ(compact(removeMCPServer(object(R"({"mcpServers":{"tallowin":{}}})"))),
              QByteArray(R"({"mcpServers":{}})"));
    EXPECT_EQ(compact(removeMCPServer(object(R"({"a":1})"))), QByteArray(R"({"a":1})"));
}

struct CheckCase
{
    const char *name;
    const char *root;
    // A kind and, where the file held a readable but different value, that value. It is empty when
    // there was nothing to report, as with a flag that has no word after it.
    ServerEntryCheck expected;
};

class CheckServerEntry : public testing::TestWithParam<CheckCase>
{
};

TEST_P(CheckServerEntry, ReadsTheEntryBack)
{
    // The entry is checked against workspace ws_1 and the command /h/helper; the cases differ only
    // in the root.
    EXPECT_EQ(checkMCPServer(object(GetParam().root), QStringLiteral("ws_1"),
                             {QStringLiteral("/h/helper")}),
              GetParam().expected);
}

using Check = ServerEntryCheck::Kind;
// The workspace is judged before the command: several WorkspaceDiffers cases have no command at
// all, yet aren't reported as CommandDiffers. Only the first --workspace counts, so ws_0 is
// reported although ws_1 follows it. A single number among the args makes the whole list
// unreadable, and no workspace is found even though ws_1 stands in it. Commands are compared with
// regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckServerEntry,
    testing::Values(
        CheckCase {
            "Matches",
            R"({"mcpServers":{"tallowin":{"command":"/h/helper","args":["--workspace","ws_1"]}}})",
            {Check::EntryMatches, std::nullopt}},
        CheckCase {
            "NoEntry", R"({"mcpServers":{"other":{}}})", {Check::EntryMissing, std::nullopt}},
        CheckCase {"EntryNotAnObject",
                   R"({"mcpServers":{"tallowin":[]}})",
                   {Check::EntryMissing, std::nullopt}},
        CheckCase {"NoWorkspaceFlag",
                   R"({"mcpServers":{"tallowin":{"args":["--client","codex"]}}})",
                   {Check::WorkspaceDiffers, std::nullopt}},
        CheckCase {"FlagLast",
                   R"({"mcpServers":{"tallowin":{"args":["--workspace"]}}})",
                   {Check::WorkspaceDiffers, std::nullopt}},
        CheckCase {
            "FirstFlagCounts",
            R"({"mcpServers":{"tallowin":{"args":["--workspace","ws_0","--workspace","ws_1"]}}})",
            {Check::WorkspaceDiffers, QStringLiteral("ws_0")}},
        CheckCase {"ArgsWithANumber",
                   R"({"mcpServers":{"tallowin":{"args":["--workspace","ws_1",3]}}})",
                   {Check::WorkspaceDiffers, std::nullopt}},
        CheckCase {
            "CommandInOtherCase",
            R"({"mcpServers":{"tallowin":{"command":"/H/helper","args":["--workspace","ws_1"]}}})",
            {Check::CommandDiffers, QStringLiteral("/H/helper")}},
        CheckCase {"NoCommand",
                   R"({"mcpServers":{"tallowin":{"args":["--workspace","ws_1"]}}})",
                   {Check::CommandDiffers, std::nullopt}}),
    [](const testing::TestParamInfo<CheckCase> &info) { return info.param.name; });

TEST(PermissionRuleTest, AddsTheRuleOnceKeepingTextRules)
{
    // The 3 is dropped because only text rules are kept, and the deny list isn't touched. The
    // second call finds the rule already there and must return an equal root.
    const Object once
        = addPermissionAllow(object(R"({"permissions":{"allow":["Read",3],"deny":["x"]}})"),
                             QStringLiteral("mcp__tallowin"));
    EXPECT_EQ(addPermissionAllow(once, QStringLiteral("mcp__tallowin")), once);
    EXPECT_EQ(compact(once),
              QByteArray(R"({"permissions":{"allow":["Read","mcp__tallowin"],"deny":["x"]}})"));
}

TEST(CursorTrustTest, MarkerAndFolderName)
{
    // The marker has the pretty form with no line break at its end. The time is UTC with three
    // digits of milliseconds, so 250 ms after 09:15:00 is written as 09:15:00.250Z.
    EXPECT_EQ(cursorTrustMarker(QStringLiteral("/w/p"),
                                QDateTime(QDate(2026, 1, 31), QTime(9, 15, 0, 250), Qt::UTC)),
              QStringLiteral("{\n  \"trustedAt\" : \"2026-01-31T09:15:00.250Z\",\n  "
                             "\"workspacePath\" : \"\\/w\\/p\"\n}"));
    EXPECT_EQ(cursorProjectFolderName(QStringLiteral("/Users/ann/My Projects/site_1")),
              QStringLiteral("Users-ann-My-Projects-site-1"));
    EXPECT_EQ(cursorProjectFolderName(QStringLiteral("/Users/ann/dev/caf\u00e9")),
              QStringLiteral("Users-ann-dev-caf"));
    EXPECT_EQ(cursorProjectFolderName(QStringLiteral("//.a..b__c//")), QStringLiteral("a-b-c"));
}

TEST(ClaudeApprovalTest, ApprovesAndTakesBackOnlyTheServer)
{
    const QString folder = QStringLiteral("/w/ws_1");
    // Approval writes three things: the server in the project's enabled list, the project's trust
    // flag, and the dismissed flag, which lies outside the projects at the root. A disabled list
    // isn't created.
    EXPECT_EQ(
        compact(approveClaudeProject({}, folder)),
        QByteArray(
            R"({"autoModeEnvSetup":{"dismissed":true},"projects":{"\/w\/ws_1":{"enabledMcpjsonServers":["tallowin"],"hasTrustDialogAccepted":true}}})"));
    // The server starts out on the disabled list, beside a history, a second project and another
    // key in "autoModeEnvSetup", none of which may be lost.
    const Object existing
        = object(R"({"projects":{"/w/ws_1":{"history":[1],"disabledMcpjsonServers":["tallowin"],
        "enabledMcpjsonServers":["gh",2]},"/other":{"x":1}},"autoModeEnvSetup":{"seen":1}})");
    // Being on both lists would contradict itself, so approval takes the name off the disabled
    // list as well as adding it to the enabled one. The 2 goes because it isn't text.
    const Object approved = approveClaudeProject(existing, folder);
    EXPECT_EQ(approveClaudeProject(approved, folder), approved);
    EXPECT_EQ(
        compact(approved),
        QByteArray(
            R"({"autoModeEnvSetup":{"dismissed":true,"seen":1},"projects":{"\/other":{"x":1},"\/w\/ws_1":{"disabledMcpjsonServers":[],"enabledMcpjsonServers":["gh","tallowin"],"hasTrustDialogAccepted":true,"history":[1]}}})"));
    // Taking approval back isn't an exact undo: the name leaves the enabled list, but the trust
    // flag stays and the name doesn't return to the disabled list.
    const Object removed = unapproveClaudeProject(approved, folder);
    EXPECT_EQ(
        compact(removed.at(QStringLiteral("projects")).object().at(folder).object()),
        QByteArray(
            R"({"disabledMcpjsonServers":[],"enabledMcpjsonServers":["gh"],"hasTrustDialogAccepted":true,"history":[1]})"));
    // The enabled list stays as an empty array here, unlike in removeClaudeHooks(), which drops
    // the key with its last name.
    EXPECT_EQ(compact(unapproveClaudeProject(approveClaudeProject({}, folder), folder)
                          .at(QStringLiteral("projects"))
                          .object()
                          .at(folder)
                          .object()),
              QByteArray(R"({"enabledMcpjsonServers":[],"hasTrustDialogAccepted":true})"));
    // A folder with no project entry isn't given one, so the root comes back equal.
    EXPECT_EQ(unapproveClaudeProject(existing, QStringLiteral("/nowhere")), existing);
}

// ---- Codex TOML

TEST(CodexTOMLTest, ServerTableWithAndWithoutEnvironment)
{
    // The table's own text ends without a line break; appendingTOMLBlock() adds it, and puts no
    // blank line in front when the text was empty. The flag passed as false gives --full-access,
    // and true gives --recall-only.
    EXPECT_EQ(
        appendingTOMLBlock(QString(),
                           codexServerTable(QStringLiteral("/h/helper"), QStringLiteral("ws"),
                                            ClientID::Codex, std::nullopt, std::nullopt,
                                            std::nullopt, false,
                                            QStringLiteral("G.com.tallowin.shared"))),
        QStringLiteral("[mcp_servers.tallowin]\ncommand = \"/h/helper\"\nargs = [\"--workspace\", "
                       "\"ws\", \"--client\", \"codex\", \"--full-access\"]\n\n"
                       "[mcp_servers.tallowin.env]\nTALLOWIN_KEYCHAIN_GROUP = "
                       "\"G.com.tallowin.shared\"\n"));
    // Three inputs are tidied on the way: the agent "codex" repeats the tool and is dropped, a
    // scope of nothing but white space counts as none, and the scope file's path is trimmed. That
    // path then appears both as an argument and as a variable.
    EXPECT_EQ(codexServerTable(QStringLiteral("C:\\a\"b"), QStringLiteral("ws"), ClientID::Codex,
                               QStringLiteral("codex"), QStringLiteral("  \n"),
                               QStringLiteral(" /s/scope.json\n"), true, std::nullopt),
              QStringLiteral(
                  "[mcp_servers.tallowin]\ncommand = \"C:\\\\a\\\"b\"\nargs = [\"--workspace\", "
                  "\"ws\", \"--client\", \"codex\", \"--scope-file\", \"/s/scope.json\", "
                  "\"--recall-only\"]\n\n[mcp_servers.tallowin.env]\nTALLOWIN_SCOPE_FILE = "
                  "\"/s/scope.json\""));
    // Agent and scope are written twice too, as arguments and as variables. The variables stand in
    // name order, which puts the keychain group between them.
    EXPECT_EQ(codexServerTable(QStringLiteral("/h"), QStringLiteral("ws"), ClientID::Codex,
                               QStringLiteral("agent_7"), QStringLiteral("room_1"), std::nullopt,
                               true, QStringLiteral("G")),
              QStringLiteral(
                  "[mcp_servers.tallowin]\ncommand = \"/h\"\nargs = [\"--workspace\", \"ws\", "
                  "\"--client\", \"codex\", \"--agent\", \"agent_7\", \"--scope\", \"room_1\", "
                  "\"--recall-only\"]\n\n[mcp_servers.tallowin.env]\nTALLOWIN_AGENT_ID = "
                  "\"agent_7\"\nTALLOWIN_KEYCHAIN_GROUP = \"G\"\nTALLOWIN_SCOPE_ID = \"room_1\""));
    // The session bus goes with the table's own variables, in the sub-table's name order.
    EXPECT_EQ(codexServerTable(QStringLiteral("/h"), QStringLiteral("ws"), ClientID::Codex,
                               std::nullopt, std::nullopt, std::nullopt, true, QStringLiteral("G"),
                               {{QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/7")},
                                {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                 QStringLiteral("unix:abstract=/tmp/d,guid=\"1\"")}}),
              QStringLiteral("[mcp_servers.tallowin]\ncommand = \"/h\"\nargs = [\"--workspace\", "
                             "\"ws\", \"--client\", \"codex\", \"--recall-only\"]\n\n"
                             "[mcp_servers.tallowin.env]\nDBUS_SESSION_BUS_ADDRESS = "
                             "\"unix:abstract=/tmp/d,guid=\\\"1\\\"\"\nTALLOWIN_KEYCHAIN_GROUP = "
                             "\"G\"\nXDG_RUNTIME_DIR = \"/run/user/7\""));
}

TEST(CodexTOMLTest, QuotingEscapesLineBreaksAndControlCharacters)
{
    EXPECT_EQ(tomlQuoted(QStringLiteral("a\nb\tc\r\x01\x7f\\\"")),
              QStringLiteral("\"a\\nb\\tc\\r\\u0001\\u007F\\\\\\\"\""));
}

TEST(CodexTOMLTest, TheTableIsFoundInEveryFormTOMLGivesIt)
{
    // TOML can define the same table by a header with spaces, a quoted key or a trailing comment,
    // by a sub-table alone, by an inline table or by a dotted key. Missing one of them would lead
    // to a second definition being added, which TOML forbids.
    for (const char *text :
         {"[mcp_servers.tallowin]", "  [mcp_servers.tallowin]\t", "[mcp_servers.tallowin]\r\n",
          "[mcp_servers.tallowin] # ours", "[ mcp_servers . \"tallowin\" ]",
          "[mcp_servers.tallowin.env]", "[mcp_servers]\ntallowin = { command = \"x\" }",
          "mcp_servers.tallowin.command = \"x\""})
        EXPECT_TRUE(holdsTOMLTable(QString::fromLatin1(text), codexServerTableName)) << text;
    // Here a plain text search would go wrong: the name is only the start of a longer one, or
    // stands in a comment or inside a multi-line string. A parent table without the entry, and
    // text that isn't TOML, count as not holding it.
    for (const char *text : {"[mcp_servers.tallowinx]", "# [mcp_servers.tallowin]", "[mcp_servers]",
                             "s = \"\"\"\n[mcp_servers.tallowin]\n\"\"\"", "[not toml"})
        EXPECT_FALSE(holdsTOMLTable(QString::fromLatin1(text), codexServerTableName)) << text;
}

TEST(CodexTOMLTest, RemovingTheTableKeepsEverythingElse)
{
    const QString text = QString::fromUtf8(InstallerTests::fixture(QStringLiteral("config.toml")));
    // Should the removal refuse the text, "failed" takes the place of the result, and the checks
    // for kept text below report it.
    const QString removed = removingTOMLTable(text, codexServerTableName).value_or("failed");
    EXPECT_FALSE(removed.contains(QStringLiteral("ws_old")));
    EXPECT_FALSE(removed.contains(QStringLiteral("a comment inside the old table")));
    // The old table ends where the next header begins; the neighbour's sub-table and the array of
    // tables after it must still follow each other as before.
    EXPECT_TRUE(removed.contains(QStringLiteral(
        "[mcp_servers.github.env]\nGITHUB_TOKEN = \"ghp_abc\"\n\n[[profiles.list]]")));
    EXPECT_TRUE(removed.contains(QStringLiteral("[mcp_servers.tallowinx]")));
    // Cutting a table out brings the blank lines before and after it together, so they have to be
    // reduced to one.
    EXPECT_FALSE(removed.contains(QStringLiteral("\n\n\n")));
    EXPECT_TRUE(removed.startsWith(QStringLiteral("# Codex settings, edited by hand.\n")));

    // CRLF line ends: the old table still goes, so no second one is ever appended.
    EXPECT_EQ(removingTOMLTable(QStringLiteral("a = 1\r\n[mcp_servers.tallowin]\r\ncommand = "
                                               "\"x\"\r\n[b]\r\n"),
                                codexServerTableName),
              QStringLiteral("a = 1\r\n[b]\r\n"));
    // A file that held only this table becomes empty text. That is a result to be written, unlike
    // nullopt, which means the text couldn't be edited.
    EXPECT_EQ(removingTOMLTable(QStringLiteral("[mcp_servers.tallowin]\ncommand = \"x\"\n"),
                                codexServerTableName),
              QString());
    // Blank lines are tidied even when the table isn't there: the leading ones go, and the four
    // between the two keys become one.
    EXPECT_EQ(removingTOMLTable(QStringLiteral("\n\na = 1\n\n\n\n\nb = 2"), codexServerTableName),
              QStringLiteral("a = 1\n\nb = 2"));
    // Text that is no TOML is never edited.
    EXPECT_EQ(removingTOMLTable(QStringLiteral("[mcp_servers.tallowin\n"), codexServerTableName),
              std::nullopt);
}

TEST(CodexTOMLTest, ReplacingTheTableIsIdempotentFromTheSecondRun)
{
    const QString table
        = codexServerTable(QStringLiteral("/h"), QStringLiteral("ws"), ClientID::Codex,
                           std::nullopt, std::nullopt, std::nullopt, true, QStringLiteral("G"));
    // Takes the old table out wherever it stands and puts the new one in, with "failed" standing
    // for a refused text.
    const auto replace = [&](const QString &text) {
        return replacingTOMLTable(text, codexServerTableName, table).value_or("failed");
    };
    const QString once
        = replace(QString::fromUtf8(InstallerTests::fixture(QStringLiteral("config.toml"))));
    // The first run may move the table and tidy blank lines, so only its result is a fixed point.
    // From then on the table is already last, and taking it out and adding it again gives the same
    // text.
    EXPECT_EQ(replace(once), once);
    // The new table goes to the end of the file, after one blank line, and not back to where the
    // old one stood.
    EXPECT_TRUE(
        once.endsWith(QStringLiteral("command = \"not-ours\"\n\n") + table + QLatin1Char('\n')));
}

TEST(CodexTOMLTest, TrustingAFolderOnce)
{
    // The folder is part of the table's name, so it is written as a quoted key with its own quotes
    // escaped: /w/a "b" becomes "/w/a \"b\"".
    const QString trusted
        = trustingCodexProject(QStringLiteral("model = \"x\"\n"), QStringLiteral("/w/a \"b\""))
              .value_or("failed");
    EXPECT_EQ(trusted,
              QStringLiteral(
                  "model = \"x\"\n\n[projects.\"/w/a \\\"b\\\"\"]\ntrust_level = \"trusted\"\n"));
    EXPECT_EQ(trustingCodexProject(trusted, QStringLiteral("/w/a \"b\"")), trusted);
    // Any existing entry for the folder settles the matter, whatever its level. A folder marked
    // untrusted isn't turned into a trusted one.
    const QString untrusted = QStringLiteral("[projects.\"/w/c\"]\ntrust_level = \"untrusted\"\n");
    EXPECT_EQ(trustingCodexProject(untrusted, QStringLiteral("/w/c")), untrusted);
    // A header with a trailing comment, or in another spelling, is the same folder's.
    const QString commented
        = QStringLiteral("[projects.'/w/d'] # mine\ntrust_level = \"trusted\"\n");
    EXPECT_EQ(trustingCodexProject(commented, QStringLiteral("/w/d")), commented);
    // Broken TOML gives nullopt and no text, so that a caller can leave the file alone.
    EXPECT_EQ(trustingCodexProject(QStringLiteral("[projects\n"), QStringLiteral("/w/d")),
              std::nullopt);
}

// ---- Codex update prompt

struct DismissCase
{
    const char *name;
    const char *text;
    // The complete new text, or nullopt when there is nothing to write.
    std::optional<QString> expected;
};

class DismissUpdate : public testing::TestWithParam<DismissCase>
{
};

TEST_P(DismissUpdate, SetsTheDismissedVersionToTheLatest)
{
    EXPECT_EQ(dismissingCodexUpdate(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Only the dismissed version changes: "0.9" becomes the latest "1.0", and the time of the last
// check is carried over, though keys are sorted and slashes escaped. Nullopt covers two situations
// alike: nothing left to dismiss, because the versions already agree or the latest is empty, and
// text that isn't a JSON object.
INSTANTIATE_TEST_SUITE_P(
    Cases, DismissUpdate,
    testing::Values(
        DismissCase {"OnlyLatest", R"({"latest_version":"0.46.0"})",
                     QStringLiteral(R"({"dismissed_version":"0.46.0","latest_version":"0.46.0"})")},
        DismissCase {
            "OlderDismissed",
            R"({"latest_version":"1.0","dismissed_version":"0.9","last_checked_at":"t/1"})",
            QStringLiteral(
                R"({"dismissed_version":"1.0","last_checked_at":"t\/1","latest_version":"1.0"})")},
        DismissCase {"AlreadyDismissed", R"({"latest_version":"1.0","dismissed_version":"1.0"})",
                     std::nullopt},
        DismissCase {"EmptyLatest", R"({"latest_version":""})", std::nullopt},
        DismissCase {"TopLevelList", R"(["latest_version"])", std::nullopt},
        DismissCase {"NotJSON", "latest", std::nullopt}),
    [](const testing::TestParamInfo<DismissCase> &info) { return info.param.name; });

TEST(DismissUpdateTest, TheDirectOperationRewritesOnceAndLogs)
{
    // The file is placed under the test support's home folder and filled from the fixture, so that
    // the operation has something to rewrite.
    const QString path = TestSupport::testHome() + QStringLiteral("/.codex/version.json");
    InstallerTests::writeBytes(path, InstallerTests::fixture(QStringLiteral("version.json")));
    RecordingTelemetry telemetry;
    // True means that the file was rewritten. The first call does that, the second finds the
    // versions equal, and the third is given a path with no file; neither of the last two is an
    // error.
    EXPECT_TRUE(dismissCodexUpdatePrompt(path, telemetry));
    EXPECT_FALSE(dismissCodexUpdatePrompt(path, telemetry));
    EXPECT_FALSE(dismissCodexUpdatePrompt(path + QStringLiteral(".missing"), telemetry));
    // Three calls leave a single line, so nothing is logged when nothing is written.
    EXPECT_EQ(telemetry.lines,
              QStringList {
                  QStringLiteral("[wake] codex: dismissed a pending update prompt before launch")});
    EXPECT_EQ(InstallerTests::objectAt(path).at(QStringLiteral("dismissed_version")).text(),
              QStringLiteral("0.46.0"));
}

// ---- agents' texts

TEST(AgentTextsTest, SkillsRuleAndCommandTexts)
{
    const QString claude = AgentTexts::claudeSkill();
    // The front matter has to be the very first thing in the text, since a tool reading the skill
    // looks for it there. Each allowed tool is named with its server prefix, mcp__tallowin__.
    EXPECT_TRUE(claude.startsWith(QStringLiteral(
        "---\nname: twx\ndescription: >-\n  Tallowin workspace memory recall (twx). Use when the "
        "user mentions twx, Tallowin,\n  shared/workspace memory, or recalling prior decisions, "
        "facts, rooms or boards. Read-only here.\nallowed-tools: "
        "mcp__tallowin__tallowin_search_memory, ")));
    // The last tool closes the front matter, and the marker comment comes directly after it, ahead
    // of the heading.
    EXPECT_TRUE(
        claude.contains(QStringLiteral("mcp__tallowin__tallowin_get_work_package\n---\n<!-- "
                                       "tallowin-mode -->\n\n# Tallowin recall (`/twx`)\n\n"
                                       "In **Claude Code** or the **Claude desktop app**")));
    EXPECT_EQ(AgentTexts::recallTools().size(), 13);
    EXPECT_TRUE(claude.endsWith(QStringLiteral("tell them to do it in Tallowin Dizuri.\n\n")));

    // Codex's skill shares the ending but has no allowed-tools line, and its description also
    // lists /twx as a word to react to.
    const QString codex = AgentTexts::codexSkill();
    EXPECT_FALSE(codex.contains(QStringLiteral("allowed-tools")));
    EXPECT_TRUE(codex.contains(QStringLiteral("mentions twx, /twx, Tallowin,")));
    EXPECT_TRUE(codex.contains(QStringLiteral("`/skills` \u2192 twx")));
    EXPECT_TRUE(codex.endsWith(QStringLiteral("Dizuri.\n\n")));

    // The flag chooses the rule's wording. With true, the name of the saving tool may not appear
    // at all, or the agent would be told of a tool that a recall-only setup isn't meant to use.
    const QString recallOnly = AgentTexts::cursorRule(true);
    EXPECT_TRUE(recallOnly.contains(QStringLiteral("it is recall-only here too.")));
    EXPECT_FALSE(recallOnly.contains(QStringLiteral("tallowin_save_memory")));
    EXPECT_TRUE(recallOnly.startsWith(
        QStringLiteral("---\ndescription: Use Tallowin workspace memory\nalwaysApply: "
                       "true\n---\n<!-- tallowin-rule -->\n\n# Tallowin memory\n\n")));
    // Unlike the two skills, which end with a blank line, the rule ends without any line break.
    EXPECT_FALSE(recallOnly.endsWith(QLatin1Char('\n')));
    const QString full = AgentTexts::cursorRule(false);
    EXPECT_TRUE(full.contains(QStringLiteral("save it with `tallowin_save_memory`.")));
    EXPECT_TRUE(full.contains(QStringLiteral("For explicit recall or inter-agent handoff")));
    // The body joins a paragraph of the client's own to the shared text, so the check spans the
    // seam between them.
    EXPECT_TRUE(AgentTexts::recallBody(ClientID::Cursor)
                    .contains(QStringLiteral(
                        "\nIn the **Cursor IDE** or **`cursor-agent` CLI**, type `/twx` in chat "
                        "(`/twx`, `/twx rooms`).\n\n**Tallowin is the shared memory")));
}

} // namespace config_merge_test
