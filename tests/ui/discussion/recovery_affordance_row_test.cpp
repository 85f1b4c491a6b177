// The recovery row: its controls, the tool of its targets, the update through the script
// console and the manual command when the update cannot start.
#include "../fake_help_links.h"
#include "agents/terminal/terminal_session.h"
#include "manual_clock.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "roster_agents.h"
#include "test_environment.h"
#include "ui/discussion/models/recovery_row_model.h"
#include "ui/discussion/recovery_affordance_row.h"
#include "ui/kit/dialog_center.h"
#include "ui/onboarding/script_console_window.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace recovery_affordance_row_test {

using Action = RecoveryControl::Action;
using TestSupport::testHome;
using TestSupport::waitUntil;

namespace {

// The targets are agent ids in order of preference, and kind is the name of the tool expected for
// them.
struct KindCase
{
    const char *name;
    QStringList targets;
    QString kind;
};

class RecoveryToolKindTest : public testing::TestWithParam<KindCase>
{
};

TEST_P(RecoveryToolKindTest, FirstKnownCommandLineTool)
{
    // Four ways an agent can be listed: a kind with stray capitals and whitespace, which must come
    // out as "codex"; a kind that is no command line tool; no kind at all; and a clean one.
    const QList<DiscussionAgent> roster {rosterAgent("codex-7", "codex-7", {.kind = " Codex\n"}),
                                         rosterAgent("local", "local", {.kind = "inapp"}),
                                         rosterAgent("bare", "bare"),
                                         rosterAgent("cur", "cur", {.kind = "cursor"})};
    EXPECT_EQ(recoveryToolKind(GetParam().targets, roster), GetParam().kind);
}

// Targets are tried in order and those without a usable tool are passed over: local and bare are
// skipped, so cur decides and gives "cursor". When none is left the result is "claude", also for
// an empty list. Ids are matched with their case, so "CODEX-7" does not find codex-7 and ends at
// that fallback.
INSTANTIATE_TEST_SUITE_P(
    Table, RecoveryToolKindTest,
    testing::Values(KindCase {"UnknownThenCodex", {"ghost", "codex-7"}, "codex"},
                    KindCase {"NoMatch", {"ghost"}, "claude"}, KindCase {"NoTargets", {}, "claude"},
                    KindCase {"SkipsNonToolAndBlank", {"local", "bare", "cur"}, "cursor"},
                    KindCase {"IdsAreExact", {"CODEX-7"}, "claude"}),
    [](const testing::TestParamInfo<KindCase> &info) { return info.param.name; });

TEST(RecoveryControls, PerKind)
{
    // Reduces the controls to their actions, so the checks cover which controls appear and in what
    // order, apart from their titles.
    const auto actions = [](const QString &kind, QStringList targets) {
        QList<Action> list;
        for (const RecoveryControl &c : recoveryControls({kind, targets}))
            list.append(c.action);
        return list;
    };
    EXPECT_EQ(actions("tool_too_old", {}),
              (QList<Action> {Action::UpdateTool, Action::ChangeModel, Action::Help}));
    // The terminal is offered when there is a target whose terminal could be shown. The same kind
    // without targets, checked next, loses that one control and keeps the rest.
    EXPECT_EQ(actions("tool_update_prompt", {"codex"}),
              (QList<Action> {Action::UpdateTool, Action::ShowTerminal, Action::Help}));
    EXPECT_EQ(actions("tool_update_prompt", {}),
              (QList<Action> {Action::UpdateTool, Action::Help}));
    EXPECT_EQ(actions("tool_usage_limit", {}), (QList<Action> {Action::ChangeModel, Action::Help}));
    // Kinds are matched with their case. An unknown one gives no controls at all, not a default
    // set.
    EXPECT_TRUE(actions("Tool_Too_Old", {}).isEmpty());
    EXPECT_EQ(recoveryControls({"tool_usage_limit", {}}).last().title, QString("What ran out?"));
    EXPECT_EQ(recoveryManualCommand("claude"), QString("claude update"));
    // For a tool without a known update command the result is a phrase, not something to run. The
    // failure dialog inserts it in the same place as a command.
    EXPECT_EQ(recoveryManualCommand("ollama"), QString("the tool's own updater"));
}

// A script console that cannot open anything.
struct RefusingConsole final : ScriptConsole
{
    // Counts attempts, although none succeeds. A test can thus tell an update that never reached
    // the console from one that the console refused.
    int opened = 0;
    bool open(const QString &) override
    {
        ++opened;
        return false;
    }
};

// Returns nothing because the ASSERT inside needs a void function. A failure there leaves this
// helper, not the test that called it.
void writeExecutable(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    // The owner's execute permission is added once the content is written and the file closed, so
    // the login shell can run the fake tool by name.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class RecoveryRow : public testing::Test
{
protected:
    // The console is a parameter because the tests differ in it, while the rest comes from the
    // fixture. The two callbacks keep a pointer to the fixture, so rows must not outlive it.
    RecoveryAffordanceRow::Services services(ScriptConsole &console)
    {
        return {roster,
                console,
                dialogs,
                help,
                [this] { ++modelChanges; },
                [this](const QString &id) { revealed.append(id); }};
    }

    TestSupport::ManualClock clock;
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    TWDialogCenter dialogs;
    FakeHelpLinks help;
    int modelChanges = 0;
    QStringList revealed;
};

} // namespace

TEST_F(RecoveryRow, UpdateToolRunsItsScriptInTheConsoleWhichShowsItsOutput)
{
    // A fake claude on the login shell's PATH whose updater reports itself.
    TestSupport::setTestEnv("SHELL", "/bin/bash");
    // A bash login shell reads this file if the home has no .bash_profile or .bash_login. Putting
    // the tools folder first makes the fake claude win over one installed on the machine.
    writeExecutable(testHome() + "/.profile", "PATH=\"$HOME/tools:$PATH\"; export PATH\n");
    writeExecutable(testHome() + "/tools/claude",
                    "#!/bin/sh\nif [ \"$1\" = update ]; then echo \"claude updated to 9.9.9\";"
                    " else echo 9.9.9; fi\n");
    DescriptorWatch watch;
    WindowScriptConsole console {watch};
    // The roster is empty, so "ghost" resolves to no agent and the update falls back to claude,
    // the tool faked above.
    RecoveryAffordanceRow row({"tool_too_old", {"ghost"}}, services(console));
    row.show();
    row.button("chat.recovery.toolTooOld")->click();
    ScriptConsoleWindow *window = console.lastWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QString("tallowin-update-claude.command"));
    // A real shell process runs in this window, so the end is awaited with a limit of a whole
    // minute.
    ASSERT_TRUE(waitUntil([&] { return window->hasEnded(); }, std::chrono::seconds(60)));
    // The check reads what the terminal displays. The fake prints this sentence for the argument
    // "update" alone, so finding it shows that the updater itself was run.
    const QString screen = window->session().visibleRows().join('\n');
    EXPECT_TRUE(screen.contains("claude updated to 9.9.9")) << screen.toStdString();
    EXPECT_FALSE(row.updateFailedCommand());
    EXPECT_FALSE(dialogs.hasRequest());
    window->close();

    row.button("chat.recovery.toolTooOld.changeModel")->click();
    EXPECT_EQ(modelChanges, 1);
}

TEST_F(RecoveryRow, AnUpdateThatCannotStartShowsTheManualCommandEachTime)
{
    RefusingConsole console;
    roster.setAgents({rosterAgent("codex-7", "codex-7", {.kind = "codex"}),
                      rosterAgent("llama", "llama", {.kind = "ollama"})});
    RecoveryAffordanceRow row({"tool_update_prompt", {"llama"}}, services(console));
    row.show();
    row.updateTool();
    // No script and no installer for Ollama: the dialog at once, nothing opened.
    EXPECT_EQ(console.opened, 0);
    ASSERT_TRUE(dialogs.hasRequest());
    // Copied before the request is ended below, so that the checks do not depend on the request
    // still being there.
    const TWDialogSpec spec = dialogs.request()->spec;
    EXPECT_EQ(spec.key, QString("updateToolFailed"));
    EXPECT_EQ(spec.kind, TWDialogSpec::Kind::Notice);
    EXPECT_EQ(spec.body,
              QString("Run this in a terminal yourself, then wake the agent again: "
                      "the tool's own updater"));
    dialogs.endRequest();
    EXPECT_FALSE(row.updateFailedCommand());

    // No agent is called "ghost", so this row updates claude. That tool does have a script, so the
    // console is tried once, refuses, and the dialog follows with "claude update".
    RecoveryAffordanceRow claude({"tool_too_old", {"ghost"}}, services(console));
    claude.show();
    claude.updateTool();
    EXPECT_EQ(console.opened, 1);
    ASSERT_TRUE(dialogs.hasRequest());
    EXPECT_TRUE(dialogs.request()->spec.body.endsWith("claude update"));
    dialogs.endRequest();
    // The first dialog has been ended, so a request now can only come from this second attempt. An
    // earlier failure must not silence a later one.
    claude.updateTool();
    EXPECT_TRUE(dialogs.hasRequest());

    // The callback gets the target's agent id, "llama", and not its tool kind, "ollama".
    row.button("chat.recovery.toolUpdatePrompt.showTerminal")->click();
    EXPECT_EQ(revealed, QStringList {"llama"});
}

} // namespace recovery_affordance_row_test
