/*
 * Checks the install commands, messages and shell scripts that CLIInstaller produces. The text
 * tests compare strings and fixed script lines without running anything. The update tests run the
 * generated script under sh in the test home, where fake package managers, tools and an installer
 * take the place of real ones. The fakes that do the updating append to one log, and the tests
 * judge a run by that log and by what the script printed. The fixture has to set the shell, the
 * PATH and the installer URLs before a script is made and run.
 */
#include "agents/adapters/cli_installer.h"

#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace cli_installer_test {

using TestSupport::testHome;

namespace {

// Creates the parent folder first, because QFile does not, and replaces an existing file. A failed
// ASSERT leaves just this helper; the calling test goes on.
void writeExecutable(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

struct CommandCase
{
    const char *name;
    QString kind;
    // Empty for a kind without an installer; openInstallScript must then return false and never
    // call the opener.
    std::optional<QString> command;
    QString runsWith; // the installer line of the script
};

class InstallCommands : public testing::TestWithParam<CommandCase>
{
};

TEST_P(InstallCommands, NameTheVendorInstallerAndItsShell)
{
    const CommandCase &c = GetParam();
    EXPECT_EQ(CLIInstaller::installCommand(c.kind), c.command);
    QStringList opened;
    // The opener records the name and then the script, so first() is the name and last() the
    // script text. Its true result stands for a script that was opened.
    const bool ok
        = CLIInstaller::openInstallScript(c.kind, [&](const QString &name, const QString &script) {
              opened << name << script;
              return true;
          });
    EXPECT_EQ(ok, c.command.has_value());
    // Has to return here, since first() and last() need a non-empty list.
    if (!c.command) {
        EXPECT_TRUE(opened.isEmpty()) << "nothing written";
        return;
    }
    EXPECT_EQ(opened.first(), "install-" + c.kind);
    const QStringList lines = opened.last().split('\n');
    // Lines are picked by zero-based position, so a line added to the script's header shifts this
    // check and the ones below.
    EXPECT_EQ(lines.at(2), "# (the same as: " + *c.command + ").");
    // The script downloads to a temporary file and runs it inside the "if", so a failed download
    // is not executed. Cursor's displayed command has -fsS, yet its script must still use -fsSL,
    // which also follows redirects.
    EXPECT_EQ(lines.at(4),
              "if curl -fsSL \"" + CLIInstaller::installerSource(c.kind)->url
                  + "\" -o \"$tmp\"; then")
        << "always -fsSL";
    EXPECT_EQ(lines.at(5), c.runsWith);
    EXPECT_EQ(lines.last(), "exit \"$status\"");
    EXPECT_FALSE(opened.last().endsWith('\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InstallCommands,
    testing::Values(CommandCase {"Claude", "claude",
                                 "curl -fsSL https://claude.ai/install.sh | bash",
                                 "  bash \"$tmp\""},
                    CommandCase {"Codex", "codex",
                                 "curl -fsSL https://chatgpt.com/codex/install.sh | sh",
                                 "  sh \"$tmp\""},
                    CommandCase {"Cursor", "cursor", "curl https://cursor.com/install -fsS | bash",
                                 "  bash \"$tmp\""},
                    CommandCase {"Ollama", "ollama", std::nullopt, ""}),
    [](const testing::TestParamInfo<CommandCase> &info) { return info.param.name; });

TEST(CLIInstallerTexts, NotOnPathNamesTheExecutableAndTheShellsStartUpFile)
{
    using CLIInstaller::Outcome;
    // Any outcome but NotOnPath, an unknown one included, gives no message.
    for (const std::optional<Outcome> outcome :
         {std::optional(Outcome::Installed), std::optional(Outcome::Missing),
          std::optional<Outcome>()})
        EXPECT_EQ(CLIInstaller::notOnPathMessage(outcome, "antigravity", "/bin/zsh"), std::nullopt);
    // The message names the executable, agy, not the kind, antigravity. The start-up file follows
    // the shell: ~/.zshrc for zsh, ~/.profile for bash.
    EXPECT_EQ(CLIInstaller::notOnPathMessage(Outcome::NotOnPath, "antigravity", "/usr/bin/zsh"),
              "\u201cagy\u201d is installed in ~/.local/bin, but your shell can\u2019t find it "
              "there. Open a new console window, or add ~/.local/bin to the PATH in your shell "
              "profile (~/.zshrc), then choose Check again.");
    EXPECT_TRUE(CLIInstaller::notOnPathMessage(Outcome::NotOnPath, "codex", "/bin/bash")
                    ->contains("(~/.profile)"));
    EXPECT_EQ(CLIInstaller::notOnPathMessage(Outcome::NotOnPath, "ollama", "/bin/bash"),
              std::nullopt);
    EXPECT_EQ(CLIInstaller::installedBinaryPath("cursor"),
              QDir::homePath() + "/.local/bin/cursor-agent");
    // A single quote cannot be escaped inside single quotes, so it's becomes 'it'\''s': close, add
    // an escaped quote, reopen. The shell falls back to /bin/zsh when SHELL is unset or empty.
    EXPECT_EQ(CLIInstaller::loginShellCommand("echo it's"),
              "\"${SHELL:-/bin/zsh}\" -ilc 'echo it'\\''s'");
}

TEST(CLIInstallerTexts, UpdateScriptsUseTheToolsUpdaterOrQuoteTheInstaller)
{
    const QString claude = *CLIInstaller::updateScript("claude");
    EXPECT_FALSE(claude.contains("https://"));
    EXPECT_EQ(claude.split('\n').at(2), "# (the same as: claude update).");
    // The header names all three ways because the choice is made when the script runs, from where
    // the tool is found.
    const QString codex = *CLIInstaller::updateScript("codex");
    EXPECT_EQ(codex.split('\n').at(2),
              "# (Homebrew, npm, or its own installer: " + *CLIInstaller::installCommand("codex")
                  + ").");
    EXPECT_EQ(CLIInstaller::updateScript("ollama"), std::nullopt);
}

// The update scripts run under sh against a temporary home whose login shell finds fake
// `brew`, `npm` and tools; every call lands in calls.log.
class UpdateScriptRun : public testing::Test
{
protected:
    void SetUp() override
    {
        // A bash login shell reads ~/.profile, which puts tools first on the PATH, so the fakes
        // win over a real brew or npm.
        TestSupport::setTestEnv("SHELL", "/bin/bash");
        writeExecutable(testHome() + "/.profile", "PATH=\"$HOME/tools:$PATH\"; export PATH\n");
        // Each fake logs its own name and arguments as one line, such as "brew upgrade codex", and
        // succeeds.
        for (const char *tool : {"brew", "npm"})
            writeExecutable(testHome() + "/tools/" + tool,
                            QByteArray("#!/bin/sh\necho \"") + tool
                                + " $*\" >> \"$HOME/calls.log\"\n");
        writeExecutable(testHome() + "/installer.sh",
                        "#!/bin/sh\necho \"installer ran\" >> \"$HOME/calls.log\"\n");
        CLIInstaller::setInstallerURLs({{"codex", "file://" + testHome() + "/installer.sh"},
                                        {"cursor", "file://" + testHome() + "/installer.sh"}});
    }
    // The URLs are static state that outlives the fixture, so the override is emptied for later
    // tests.
    void TearDown() override { CLIInstaller::setInstallerURLs({}); }

    // A fake tool at `realPath`, reached through a link on the PATH.
    void installAt(const QString &executable, const QString &realPath, const QByteArray &body = {})
    {
        // The default body prints 1.0.0 before and after an update; that still counts as done,
        // because no other version was announced.
        writeExecutable(testHome() + "/" + realPath,
                        "#!/bin/sh\n" + (body.isEmpty() ? QByteArray("echo 1.0.0\n") : body));
        QFile::link(testHome() + "/" + realPath, testHome() + "/tools/" + executable);
    }

    // Runs the script and returns the log's lines, or an empty list if no log exists. The log is
    // appended to, so a second run in the same home would also return the first run's calls.
    QStringList run(const QString &script)
    {
        writeExecutable(testHome() + "/update.command", script.toUtf8());
        QProcess sh;
        sh.setWorkingDirectory(testHome());
        sh.start("/bin/sh", {testHome() + "/update.command"});
        EXPECT_TRUE(sh.waitForFinished(30000));
        // Holds standard output alone; QProcess keeps standard error on a separate channel by
        // default.
        output = QString::fromUtf8(sh.readAll());
        QFile log(testHome() + "/calls.log");
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QString output;
};

struct ManagerCase
{
    const char *name;
    QString realPath;
    QString call;
};

// UpdateScriptRun already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class ManagerAwareUpdate
    : public UpdateScriptRun
    , public testing::WithParamInterface<ManagerCase>
{
};

// The PATH entry is the same link in each case, so the script must follow it to tell the cases
// apart. Comparing the whole log also proves that no second updater ran.
TEST_P(ManagerAwareUpdate, PicksTheUpdaterFromWhereTheToolReallyLives)
{
    installAt("codex", GetParam().realPath);
    EXPECT_EQ(run(*CLIInstaller::updateScript("codex")), QStringList {GetParam().call})
        << output.toStdString();
    EXPECT_TRUE(output.contains("Done \u2014 the tool is up to date.")) << output.toStdString();
}

// The npm package name must come from the path: node_modules/@openai/codex keeps its scope, and
// codex-cli differs from the executable's name. A path with no manager's folder in it falls back
// to the installer.
INSTANTIATE_TEST_SUITE_P(
    Installs, ManagerAwareUpdate,
    testing::Values(
        ManagerCase {"HomebrewFormula", "brew/Cellar/codex/1.0/bin/codex", "brew upgrade codex"},
        ManagerCase {"HomebrewCask", "brew/Caskroom/codex/1.0/codex", "brew upgrade --cask codex"},
        ManagerCase {"ScopedNpmPackage", "npm/lib/node_modules/@openai/codex/bin/codex",
                     "npm install -g @openai/codex@latest"},
        ManagerCase {"PlainNpmPackage", "npm/lib/node_modules/codex-cli/bin/codex",
                     "npm install -g codex-cli@latest"},
        ManagerCase {"VendorInstaller", ".local/bin/codex", "installer ran"}),
    [](const testing::TestParamInfo<ManagerCase> &info) { return info.param.name; });

TEST_F(UpdateScriptRun, ClaudesUpdaterHandsOffToThePackageManagerThatOwnsIt)
{
    // The fake updater changes nothing and just prints the command to use. The script has to pick
    // that indented line out of the output and run it, which is why brew appears in the log.
    installAt("claude", "bin/claude",
              "case \"$1\" in\n"
              "update) echo 'Claude Code is managed by Homebrew.'; echo 'To update, run:';"
              " echo '  brew upgrade claude-code' ;;\n"
              "*) echo '2.0.1 (Claude Code)' ;;\n"
              "esac\n");
    EXPECT_EQ(run(*CLIInstaller::updateScript("claude")), QStringList {"brew upgrade claude-code"})
        << output.toStdString();
    EXPECT_TRUE(output.contains("Running: brew upgrade claude-code"));
    EXPECT_TRUE(output.contains("Done \u2014 the tool is up to date.")) << output.toStdString();
}

TEST_F(UpdateScriptRun, AnAnnouncedVersionThatDidNotArriveFailsTheUpdate)
{
    // The fake announces 2.0.5 but keeps reporting 2.0.1, so the version check after the update
    // must fail.
    installAt("claude", "bin/claude",
              "case \"$1\" in\n"
              "update) echo 'Updating 2.0.1 \u2192 2.0.5' ;;\n"
              "*) echo '2.0.1 (Claude Code)' ;;\n"
              "esac\n");
    // The returned calls are ignored, as this fake logs nothing; the printed message is what
    // counts.
    run(*CLIInstaller::updateScript("claude"));
    EXPECT_TRUE(output.contains("The update did not take: the tool is not on the version it "
                                "announced, 2.0.5 (installed: 2.0.1 (Claude Code); was: 2.0.1 "
                                "(Claude Code))."))
        << output.toStdString();
}

} // namespace

} // namespace cli_installer_test
