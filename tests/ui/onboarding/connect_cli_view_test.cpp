/*
 * Covers the connect screen from its lookup tables up to a real installation. The table tests turn
 * a readiness into a status pill and a row state without any widget. The script tests write
 * sign-in scripts to disk and examine their text, folder and permissions through a console that
 * only records paths. The screen tests take the full path: a click on Install runs a script served
 * on loopback in a script window, and Check again then probes through the login shell. What that
 * shell can find depends on ~/.profile, so a test writes the profile before it shows the view.
 */
#include "fixed_cli_catalog.h"
#include "ui/onboarding/connect_cli_view.h"

#include "agents/adapters/cli_invoke.h"
#include "agents/terminal/terminal_session.h"
#include "http_message.h"
#include "http_server.h"
#include "manual_clock.h"
#include "onboarding/script_console.h"
#include "onboarding/tool_scripts.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/kit/help_link.h"
#include "ui/onboarding/script_console_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace connect_cli_view_test {

using TestSupport::testHome;
using TestSupport::waitUntil;

namespace {

struct RowCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    // Unset means that no probe has answered yet, which is a different case from Missing.
    std::optional<CLIReadiness> readiness;
    CLIStatusPill pill;
    CLIInstallRowState state;
};

class ConnectRow : public testing::TestWithParam<RowCase>
{
};

TEST_P(ConnectRow, FollowsTheReadinessTable)
{
    EXPECT_EQ(cliStatusPill(GetParam().readiness), GetParam().pill);
    // The kind stays the same for all rows of the table, so a difference in the result comes from
    // the readiness alone.
    EXPECT_EQ(cliInstallRowState("claude", GetParam().readiness), GetParam().state);
}

// NotProbed and Missing share the pill and both step symbols and differ only in the third field of
// the row state. UnknownAuth is the one case with a question mark for step two. CannotRun keeps
// the checkmark of step one, because the tool is there, and leaves step two pending.
INSTANTIATE_TEST_SUITE_P(
    Readiness, ConnectRow,
    testing::Values(
        RowCase {"NotProbed",
                 std::nullopt,
                 {"not installed", TWStatus::Neutral},
                 {false, "1.circle", false, "2.circle", false, false}},
        RowCase {"Missing",
                 CLIReadiness::Missing,
                 {"not installed", TWStatus::Neutral},
                 {false, "1.circle", true, "2.circle", false, false}},
        RowCase {"SignedOut",
                 CLIReadiness::SignedOut,
                 {"signed out", TWStatus::Warning},
                 {true, "checkmark.circle.fill", false, "2.circle", false, true}},
        RowCase {"UnknownAuth",
                 CLIReadiness::UnknownAuth,
                 {"installed", TWStatus::Info},
                 {true, "checkmark.circle.fill", false, "questionmark.circle", true, true}},
        RowCase {"Ready",
                 CLIReadiness::Ready,
                 {"ready", TWStatus::Success},
                 {true, "checkmark.circle.fill", false, "checkmark.circle.fill", false, false}},
        RowCase {"CannotRun",
                 CLIReadiness::CannotRun,
                 {"can\u2019t run", TWStatus::Error},
                 {true, "checkmark.circle.fill", false, "2.circle", false, false}}),
    [](const testing::TestParamInfo<RowCase> &info) { return info.param.name; });

// A console that records what it was asked to open, and may refuse.
class RecordingConsole final : public ScriptConsole
{
public:
    bool open(const QString &scriptPath) override
    {
        // Recorded before the answer is given, so a refused path is in the list too.
        opened.append(scriptPath);
        return accept;
    }
    QStringList opened;
    bool accept = true;
};

TEST(ToolScripts, SignInScriptsRunTheToolsOwnLoginThroughTheLoginShell)
{
    // The script uses the shell named in SHELL and falls back to zsh when that is unset or empty.
    // The flags -ilc make it an interactive login shell, so the tool is looked up with the PATH
    // from the user's own startup files.
    EXPECT_EQ(signInScript("claude"),
              "#!/bin/sh\n# Dizuri \u2014 sign in to Claude Code. Close this window when "
              "finished.\n\"${SHELL:-/bin/zsh}\" -ilc 'claude auth login'");
    EXPECT_TRUE(signInScript("cursor")->endsWith("-ilc 'cursor-agent login'"));
    EXPECT_EQ(signInCommand("antigravity"), "agy");
    RecordingConsole console;
    // A tool without a sign-in command fails before the console is asked, so nothing is recorded.
    EXPECT_FALSE(openSignInScript(console, "ollama"));
    EXPECT_TRUE(console.opened.isEmpty());

    // The same tool twice, to show that a second attempt does not write over a script the first
    // window may still be running.
    ASSERT_TRUE(openSignInScript(console, "codex"));
    ASSERT_TRUE(openSignInScript(console, "codex"));
    ASSERT_EQ(console.opened.size(), 2);
    EXPECT_NE(QFileInfo(console.opened[0]).path(), QFileInfo(console.opened[1]).path())
        << "each attempt writes into a fresh folder of its own";
    EXPECT_TRUE(QFileInfo::exists(console.opened[0])) << "the first script is left as it was";
    const QFileInfo file(console.opened[0]);
    EXPECT_EQ(file.fileName(), "tallowin-login-codex.command");
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // The mask adds the two write bits that 0755 must not have, so a script that group or others
    // could write to fails. It also leaves out the separate flags Qt reports for the current user.
    const QFile::Permissions modeBits = mode | QFile::WriteGroup | QFile::WriteOther;
    EXPECT_EQ(file.permissions() & modeBits, mode) << "0755";
    // The script itself is readable by everyone, so it is the folder that keeps others out.
    EXPECT_EQ(QFileInfo(file.path()).permissions()
                  & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup),
              QFile::Permissions())
        << "a folder of this user's alone";

    // The console's refusal has to come back to the caller as false.
    console.accept = false;
    EXPECT_FALSE(openSignInScript(console, "codex"));
    EXPECT_EQ(setupStepSymbol(2, SetupStepMark::Pending), "2.circle");
}

const QByteArray fakeInstaller = R"~(#!/bin/sh
mkdir -p "$HOME/.local/bin"
cat > "$HOME/.local/bin/claude" <<'EOF'
#!/bin/sh
if [ "$1" = auth ]; then echo '{"loggedIn":false}'; exit 1; fi
echo "1.0.0 (Claude Code)"
EOF
chmod +x "$HOME/.local/bin/claude"
echo "fake claude installed"
)~";

// The connect screen over the real probes, with an installer served on loopback and the script
// console's real windows.
class ConnectScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        // A bash login shell reads ~/.profile when no bash-specific profile exists, which is how
        // writeProfile gets to decide the PATH.
        TestSupport::setTestEnv("SHELL", "/bin/bash");
        QDir().mkpath(testHome() + "/run");
        // The XDG base directory specification wants the runtime directory open to its owner
        // alone.
        QFile::setPermissions(testHome() + "/run",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TestSupport::setTestEnv("XDG_RUNTIME_DIR", testHome() + "/run");
        // Listening comes first, because the URL below is built from the server's port.
        ASSERT_TRUE(server.listen());
        CLIInstaller::setInstallerURLs(
            {{"claude", QStringLiteral("http://127.0.0.1:%1/install.sh").arg(server.port())}});
    }
    // The URLs are shared by the whole process, so later tests would otherwise be sent to a server
    // that is gone.
    void TearDown() override { CLIInstaller::setInstallerURLs({}); }

    void writeProfile(const QByteArray &text)
    {
        // Opening for writing empties an existing file, so each call replaces the profile. The
        // file is closed when this object goes out of scope, before a shell can read it.
        QFile profile(testHome() + "/.profile");
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write(text);
    }

    // Presses "Install" on the Claude card and waits for the script window to finish.
    void installClaude(ConnectCLIView &view)
    {
        view.show();
        // The probes start real shells, hence the generous limit; the wait ends as soon as the
        // store has an answer.
        ASSERT_TRUE(waitUntil([&] { return store.hasProbed(); }, std::chrono::seconds(60)));
        auto *install = view.row("claude")->findChild<QPushButton *>("setup.client.claude.install");
        ASSERT_TRUE(install);
        install->click();
        // Read right after the click, so the window has to be opened within the click itself.
        ScriptConsoleWindow *window = console.lastWindow();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), "tallowin-install-claude.command");
        ASSERT_TRUE(waitUntil([&] { return window->hasEnded(); }, std::chrono::seconds(60)));
        const QString screen = window->session().visibleRows().join('\n');
        EXPECT_TRUE(screen.contains("fake claude installed")) << screen.toStdString();
        EXPECT_TRUE(screen.contains("[Process completed]")) << screen.toStdString();
        EXPECT_TRUE(QFileInfo(testHome() + "/.local/bin/claude").isExecutable());
        window->close();
    }

    // "Check again" pressed from the keyboard: the card's parts stay, the button its focus.
    void checkAgain(CLIInstallRow &row)
    {
        // A widget has keyboard focus only in the active window, and a test cannot count on the
        // window system to activate it.
        QApplication::setActiveWindow(row.window());
        auto *again = row.findChild<QPushButton *>("setup.client.claude.recheck");
        again->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(again->hasFocus());
        // The pointers are kept to compare after the probe: a row that rebuilt its parts would
        // give other ones, and the button would lose its focus.
        const QList<QWidget *> parts = row.findChildren<QWidget *>();
        QTest::keyClick(again, Qt::Key_Space);
        // The row must turn busy within the key press. Otherwise the wait below could end before
        // the probe had begun.
        ASSERT_TRUE(row.isBusy());
        ASSERT_TRUE(waitUntil([&] { return !row.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_EQ(row.findChildren<QWidget *>(), parts) << "nothing made again";
        EXPECT_TRUE(again->hasFocus());
    }

    // Answers every request with the installer, whatever path is asked for.
    LocalCloud::HttpServer server {[](LocalCloud::HttpRequest &) {
                                       LocalCloud::HttpResponse response;
                                       response.body = fakeInstaller;
                                       response.contentType = "text/plain";
                                       return response;
                                   },
                                   {}};
    // The order of these members matters: each is built from ones declared above it and they are
    // destroyed in reverse, so the store goes before its probes and the console before its watch.
    TestSupport::ManualClock clock;
    CLIInvoke invoke {clock};
    LoginShellCLIProbes probes {invoke};
    FixedCLICatalog catalog;
    CLIReadinessStore store {probes, catalog, clock};
    DescriptorWatch watch;
    WindowScriptConsole console {watch};
    NoHelpLinks help;
    int lookedAround = 0; // the view's way on, which the onboarding flow owns
};

TEST_F(ConnectScreen, InstallRunsInTheScriptConsoleAndCheckAgainFindsTheSignedOutTool)
{
    writeProfile("PATH=\"$HOME/.local/bin:$PATH\"; export PATH\n");
    ConnectCLIView view(store, console, help, clock, [this] { ++lookedAround; });
    installClaude(view);
    CLIInstallRow &row = *view.row("claude");
    checkAgain(row);
    EXPECT_EQ(store.readiness().value("claude"), CLIReadiness::SignedOut);
    EXPECT_EQ(row.outcome(), CLIInstaller::Outcome::Installed);
    auto *status = row.findChild<QWidget *>("setup.client.claude.status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->accessibleName(), "signed out status");
    // isVisibleTo asks whether the button would show along with its row, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(row.findChild<QPushButton *>("setup.client.claude.signIn")->isVisibleTo(&row));
    EXPECT_FALSE(row.findChild<QPushButton *>("setup.client.claude.install")->isVisibleTo(&row));
    EXPECT_TRUE(view.findChild<QWidget *>("almostThere")->isVisibleTo(&view));
}

TEST_F(ConnectScreen, AToolTheLoginShellCannotSeeGetsTheNotOnPathText)
{
    // Leaves PATH without the install folder: the file exists and can be run, yet the login shell
    // does not find it by name.
    writeProfile("export PATH\n");
    ConnectCLIView view(store, console, help, clock, [this] { ++lookedAround; });
    installClaude(view);
    CLIInstallRow &row = *view.row("claude");
    checkAgain(row);
    EXPECT_EQ(row.outcome(), CLIInstaller::Outcome::NotOnPath);
    auto *line = row.findChild<QLabel *>("outcomeLine");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->text().startsWith("\u201cclaude\u201d is installed in ~/.local/bin"));
    // The text names the startup file that belongs to the shell chosen in SetUp.
    EXPECT_TRUE(line->text().contains("(~/.profile)"));
}

TEST_F(ConnectScreen, AWindowThatCannotOpenShowsTheErrorUntilTheNextTry)
{
    RecordingConsole refusing;
    refusing.accept = false;
    ConnectCLIView view(store, refusing, help, clock, [this] { ++lookedAround; });
    view.show();
    ASSERT_TRUE(waitUntil([&] { return store.hasProbed(); }, std::chrono::seconds(60)));
    CLIInstallRow &row = *view.row("claude");
    // The row is handed the opening step as a function, and its returned bool alone decides the
    // error. A later launch that succeeds takes the old error away.
    row.launch([] { return false; });
    EXPECT_EQ(row.error(),
              "Couldn\u2019t open the window. Run the command above yourself, then "
              "choose Check again.");
    row.launch([] { return true; });
    EXPECT_EQ(row.error(), std::nullopt);
}

} // namespace

} // namespace connect_cli_view_test
