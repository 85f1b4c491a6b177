/*
 * Turns a tool's kind into install and update text: one-line commands and /bin/sh scripts. A
 * lookup starts from the address table, goes through installerSource and installCommand, and ends
 * in a script builder; a kind without an address drops out at the first step and gives no value.
 * Script builders collect lines, fill placeholders in angle brackets through sub and join the
 * lines, so nothing is run here. The address table is the only state that changes, and each lookup
 * reads it afresh.
 */
#include "agents/adapters/cli_installer.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/cli_invoke.h"
#include "agents/adapters/coding_tools.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Starts as a copy of the defaults at first use and is returned by reference, so setInstallerURLs
// can assign to it without touching the defaults.
QHash<QString, QString> &installerURLTable()
{
    static QHash<QString, QString> urls = CLIInstaller::defaultInstallerURLs();
    return urls;
}

// Replaces every "<name>" in its own copy of the line. The value goes in exactly as given, so the
// caller must pass text that already fits the quoting around the placeholder.
QString sub(QString line, const QString &name, const QString &value)
{
    return line.replace(QLatin1Char('<') + name + QLatin1Char('>'), value);
}

} // namespace

namespace CLIInstaller {

// A tool without an installer address gets no entry, so later lookups treat it just like an
// unknown kind.
const QHash<QString, QString> &defaultInstallerURLs()
{
    static const QHash<QString, QString> urls = [] {
        QHash<QString, QString> table;
        for (const CodingTool &tool : CodingTools::all()) {
            if (tool.installerURL)
                table.insert(tool.kind, *tool.installerURL);
        }
        return table;
    }();
    return urls;
}

// The whole table is replaced, not merged: a kind left out of a non-empty table has no installer
// until the table is set again.
void setInstallerURLs(QHash<QString, QString> urls)
{
    installerURLTable() = urls.isEmpty() ? defaultInstallerURLs() : std::move(urls);
}

std::optional<Source> installerSource(const QString &kind)
{
    // value() gives an empty string for an absent kind, so an absent entry and an empty address
    // both end at the check below.
    const QString url = installerURLTable().value(kind);
    const CodingTool *tool = CodingTools::withKind(kind);
    if (url.isEmpty())
        return std::nullopt;
    // A kind may stand in a replaced table without being a known coding tool; it still gets a
    // source, run by bash.
    return Source {url, tool ? tool->installerShell : QStringLiteral("bash")};
}

std::optional<QString> installCommand(const QString &kind)
{
    const std::optional<Source> source = installerSource(kind);
    if (!source)
        return std::nullopt;
    const CodingTool *tool = CodingTools::withKind(kind);
    // A kind that is no known tool falls back to the general pattern. With address U and shell
    // bash it becomes "curl -fsSL U | bash".
    const QString line = tool ? tool->installLine : QStringLiteral("curl -fsSL <url> | <shell>");
    return sub(sub(line, QStringLiteral("url"), source->url), QStringLiteral("shell"),
               source->shell);
}

std::optional<QString> installedBinaryPath(const QString &kind)
{
    const std::optional<QString> executable = cliExecutableName(kind);
    // The path is only composed, not looked up on disk; outcomeAfterReprobe does that check.
    if (!installCommand(kind) || !executable)
        return std::nullopt;
    return QDir::homePath() + QStringLiteral("/.local/bin/") + *executable;
}

std::optional<Outcome> outcomeAfterReprobe(const QString &kind, bool stillMissing)
{
    // Asked before stillMissing, so a kind without an installer gives no outcome even when its
    // tool was found.
    const std::optional<QString> path = installedBinaryPath(kind);
    if (!path)
        return std::nullopt;
    if (!stillMissing)
        return Outcome::Installed;
    const QFileInfo file(*path);
    // isFile is needed beside isExecutable because a folder usually carries execute permission
    // too.
    return file.isFile() && file.isExecutable() ? Outcome::NotOnPath : Outcome::Missing;
}

QString shellProfileName(const QString &loginShell)
{
    // Only the last part of the path counts: "/bin/zsh" and "/usr/local/bin/zsh" both give
    // ~/.zshrc, while an empty path gives ~/.profile.
    return QFileInfo(loginShell).fileName() == QLatin1String("zsh") ? QStringLiteral("~/.zshrc")
                                                                    : QStringLiteral("~/.profile");
}

std::optional<QString> notOnPathMessage(std::optional<Outcome> outcome, const QString &kind,
                                        const QString &loginShell)
{
    const std::optional<QString> executable = cliExecutableName(kind);
    // An empty outcome compares unequal to NotOnPath, so it gives no message either.
    if (outcome != Outcome::NotOnPath || !installCommand(kind) || !executable)
        return std::nullopt;
    return QStringLiteral("\u201c") + *executable
        + QStringLiteral("\u201d is installed in ~/.local/bin, but your shell can\u2019t find it "
                         "there. Open a new console window, or add ~/.local/bin to the PATH in "
                         "your shell profile (")
        + shellProfileName(loginShell) + QStringLiteral("), then choose Check again.");
}

QString loginShellCommand(const QString &command)
{
    QString escaped = command;
    // A single quote cannot be escaped inside single quotes. Each one becomes '\'' instead: close
    // the string, add a literal quote, open it again. So echo 'a' is passed as 'echo '\''a'\'''.
    escaped.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    // The options -i and -l make the shell read its interactive and login start-up files, so the
    // command sees the PATH those files set. SHELL is expanded when the script runs, not here.
    return QStringLiteral("\"${SHELL:-/bin/zsh}\" -ilc '") + escaped + QLatin1Char('\'');
}

QString downloadFailureMessage(const QString &status)
{
    // downloadAndRunLines puts this text inside a double-quoted echo so that $status expands
    // there. Keep plain double quotes and backticks out of the wording, or the script line breaks.
    return QStringLiteral("Couldn\u2019t download the installer (curl exit ") + status
        + QStringLiteral("). Check your connection and try again, or run the command by hand and "
                         "choose Check again.");
}

QStringList downloadAndRunLines(const QString &url, const QString &shell, const QString &indent,
                                bool reportResult)
{
    // The installer is saved to a temporary file instead of being piped into the shell. That keeps
    // curl's failure apart from the installer's, runs nothing from a broken download, and leaves
    // standard input free for the installer's prompts. Both branches leave their result in
    // $status, which the surrounding script reads.
    QStringList lines {
        QStringLiteral(R"~(tmp="$(mktemp)" || exit 1)~"),
        sub(QStringLiteral(R"~(if curl -fsSL "<url>" -o "$tmp"; then)~"), "url", url),
        sub(QStringLiteral(R"~(  <shell> "$tmp")~"), "shell", shell),
        QStringLiteral(R"~(  status=$?)~"),
    };
    // The status was saved on the line before, because the echo here resets $?.
    if (reportResult)
        lines << QStringLiteral("  echo") << QStringLiteral(R"~(  if [ "$status" -eq 0 ]; then)~")
              << QStringLiteral(R"~(    echo "Done. Return to Dizuri and choose Check again.")~")
              << QStringLiteral("  else")
              << QStringLiteral("    echo \"Install failed (exit $status). Scroll up for the "
                                "installer\u2019s own message, then try again or run the command "
                                "by hand and choose Check again.\"")
              << QStringLiteral("  fi");
    // At the start of the else branch $? still holds curl's exit code, so it must be saved before
    // any other command. An HTTP error such as 404 makes curl -f exit with 22, and the message
    // then says "curl exit 22".
    lines << QStringLiteral("else") << QStringLiteral(R"~(  status=$?)~")
          << QStringLiteral("  echo")
          << QStringLiteral("  echo \"") + downloadFailureMessage(QStringLiteral("$status"))
            + QLatin1Char('"')
          << QStringLiteral("fi") << QStringLiteral(R"~(rm -f "$tmp")~");
    for (QString &line : lines)
        line.prepend(indent);
    return lines;
}

// installCommand appears only in a shell comment and must stay on one line; the lines that do the
// work come from downloadAndRunLines.
QString installScript(const QString &url, const QString &shell, const QString &displayName,
                      const QString &installCommand)
{
    QStringList lines {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("# Dizuri \u2014 install ") + displayName
            + QStringLiteral(" using its own installer"),
        QStringLiteral("# (the same as: ") + installCommand + QStringLiteral(")."),
    };
    lines << downloadAndRunLines(url, shell, QString(), true);
    // Without this the script would end with the status of rm and hide a failed install.
    lines << QStringLiteral(R"~(exit "$status")~");
    return lines.join(QLatin1Char('\n'));
}

namespace {

// The script of a tool with an updater of its own, which hands off to the package manager that
// installed it by printing the line to run after "To update, run:".
QString ownUpdaterScript(const CodingTool &tool)
{
    // tool.updateCommand must hold a value, since it is dereferenced below; updateScript checks it
    // before calling.
    const QString name = clientDisplayName(tool.kind);
    const QString version = loginShellCommand(tool.executable + QStringLiteral(" --version"));
    // A pipeline reports the status of its last command, here tee, so the updater's own status
    // travels through "$log.status"; if that cannot be read it counts as 1. The hand-off is the
    // line after "To update, run:", accepted only when it starts with brew, npm or curl, and its
    // status then replaces the updater's. A zero status is also checked against the announced
    // version: "1.2.0 → 1.3.0" in the log sets target to 1.3.0, and a tool still printing 1.2.0
    // afterwards turns the status into 1.
    const QStringList lines {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("# Dizuri \u2014 update ") + name + QStringLiteral(" using its own updater"),
        QStringLiteral("# (the same as: ") + *tool.updateCommand + QStringLiteral(")."),
        QStringLiteral(R"~(log="$(mktemp)" || exit 1)~"),
        sub(QStringLiteral(R"~(before="$(<v> 2>/dev/null | head -n 1)")~"), "v", version),
        sub(QStringLiteral(R"~(( <u>; echo "$?" > "$log.status" ) 2>&1 | tee "$log")~"), "u",
            loginShellCommand(*tool.updateCommand)),
        QStringLiteral(R"~(status="$(cat "$log.status" 2>/dev/null || echo 1)")~"),
        QStringLiteral(
            R"~(handoff="$(sed -n '/^To update, run:/{n;s/^[[:space:]]*//;p;q;}' "$log" | grep -E '^(brew|npm|curl) ' | head -n 1)")~"),
        QStringLiteral(R"~(if [ -n "$handoff" ]; then)~"),
        QStringLiteral("  echo"),
        sub(QStringLiteral(
                R"~(  echo "<n> was installed by a package manager, so its updater hands off to it. Running: $handoff")~"),
            "n", name),
        QStringLiteral(R"~(  "${SHELL:-/bin/zsh}" -ilc "$handoff")~"),
        QStringLiteral(R"~(  status=$?)~"),
        QStringLiteral("fi"),
        QStringLiteral("target=\"$(sed -n 's/.*\u2192 \\([0-9][0-9.]*\\).*/\\1/p' \"$log\" | head "
                       "-n 1)\""),
        sub(QStringLiteral(R"~(after="$(<v> 2>/dev/null | head -n 1)")~"), "v", version),
        QStringLiteral(R"~(rm -f "$log" "$log.status")~"),
        QStringLiteral("echo"),
        QStringLiteral(R"~(if [ "$status" -ne 0 ]; then)~"),
        QStringLiteral(
            R"~(  echo "The update did not finish. Read the lines above, fix what they name, and run it again.")~"),
        QStringLiteral(
            R"~(elif [ -n "$target" ] && ! printf '%s' "$after" | grep -q "$target"; then)~"),
        QStringLiteral(
            R"~(  echo "The update did not take: the tool is not on the version it announced, $target (installed: ${after:-unknown}; was: ${before:-unknown}).")~"),
        QStringLiteral(R"~(  status=1)~"),
        QStringLiteral("else"),
        QStringLiteral("  echo \"Done \u2014 the tool is up to date. Wake the agent again in "
                       "Dizuri. (${after:-version unknown})\""),
        QStringLiteral("fi"),
        QStringLiteral(R"~(exit "$status")~"),
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString managerAwareUpdateScript(const QString &kind, const QString &executable, const QString &url,
                                 const QString &shell, const QString &installCommand)
{
    const QString name = clientDisplayName(kind);
    const QString version = loginShellCommand(executable + QStringLiteral(" --version"));
    // Follows symbolic links from the command to the real file, resolving a relative link against
    // its own folder, and reads the package manager from that path. ".../Cellar/foo/1.2/bin/foo"
    // gives "brew upgrade foo", and ".../node_modules/@a/b/cli.js" gives "npm install -g
    // @a/b@latest". A tool that is not found leaves the path empty, skips the loop and ends at the
    // installer branch. tail keeps the last line, since start-up files may print before it.
    QStringList lines {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("# Dizuri \u2014 update ") + name
            + QStringLiteral(" the way it was installed"),
        QStringLiteral("# (Homebrew, npm, or its own installer: ") + installCommand
            + QStringLiteral(")."),
        sub(QStringLiteral(R"~(bin="$(<w> 2>/dev/null | tail -n 1)")~"), "w",
            loginShellCommand(QStringLiteral("command -v ") + executable)),
        QStringLiteral(R"~(real="$bin")~"),
        QStringLiteral(R"~(while [ -n "$real" ] && [ -L "$real" ]; do)~"),
        QStringLiteral(R"~(  link="$(readlink "$real")")~"),
        QStringLiteral(
            R"~(  case "$link" in /*) real="$link";; *) real="$(dirname "$real")/$link";; esac)~"),
        QStringLiteral("done"),
        sub(QStringLiteral(R"~(before="$(<v> 2>/dev/null | head -n 1)")~"), "v", version),
        QStringLiteral(
            R"~(manager="$(printf '%s' "$real" | sed -n -e 's|.*/Cellar/\([^/]*\)/.*|brew upgrade \1|p' -e 's|.*/Caskroom/\([^/]*\)/.*|brew upgrade --cask \1|p' -e 's|.*/node_modules/\(@[^/]*/[^/]*\)/.*|npm install -g \1@latest|p' -e 's|.*/node_modules/\([^@][^/]*\)/.*|npm install -g \1@latest|p' | head -n 1)")~"),
        QStringLiteral(R"~(if [ -n "$manager" ]; then)~"),
        sub(QStringLiteral(
                R"~(  echo "<n> is installed by a package manager (${real}). Running: $manager")~"),
            "n", name),
        QStringLiteral(R"~(  "${SHELL:-/bin/zsh}" -ilc "$manager")~"),
        QStringLiteral(R"~(  status=$?)~"),
        QStringLiteral("else"),
        sub(QStringLiteral(
                R"~(  echo "<n> is not from Homebrew or npm; running its own installer, which updates in place.")~"),
            "n", name),
    };
    // Indented because these lines sit in the else branch. Their own report is off, as the closing
    // lines below speak for both branches through $status.
    lines << downloadAndRunLines(url, shell, QStringLiteral("  "), false);
    lines
        << QStringLiteral("fi")
        << sub(QStringLiteral(R"~(after="$(<v> 2>/dev/null | head -n 1)")~"), "v", version)
        << QStringLiteral("echo") << QStringLiteral(R"~(if [ "$status" -eq 0 ]; then)~")
        << QStringLiteral("  echo \"Done \u2014 the tool is up to date. Wake the agent again in "
                          "Dizuri. (${after:-version unknown}; was: ${before:-not "
                          "installed})\"")
        << QStringLiteral("else")
        << QStringLiteral(
               R"~(  echo "The update did not finish. Read the lines above, fix what they name, and run it again.")~")
        << QStringLiteral("fi") << QStringLiteral(R"~(exit "$status")~");
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> updateScript(const QString &kind)
{
    // A tool's own updater comes first, so such a tool gets a script even without an installer
    // address.
    if (const CodingTool *tool = CodingTools::withKind(kind); tool && tool->updateCommand)
        return ownUpdaterScript(*tool);
    const std::optional<QString> command = installCommand(kind);
    const std::optional<Source> source = installerSource(kind);
    const std::optional<QString> executable = cliExecutableName(kind);
    // The executable comes from the tool list, not the address table, so a kind known only to a
    // replaced table stops here.
    if (!command || !source || !executable)
        return std::nullopt;
    return managerAwareUpdateScript(kind, *executable, source->url, source->shell, *command);
}

bool openInstallScript(const QString &kind, const ScriptOpener &open)
{
    const std::optional<QString> command = installCommand(kind);
    const std::optional<Source> source = installerSource(kind);
    if (!command || !source)
        return false;
    // The opener's answer is passed on, so false can also mean that the opener reported failure.
    return open(QStringLiteral("install-") + kind,
                installScript(source->url, source->shell, clientDisplayName(kind), *command));
}

} // namespace CLIInstaller
