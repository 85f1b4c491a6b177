#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// How each agent CLI installs and updates itself, as shell scripts the application hands to its
// script console: the person watches the vendor's installer run, answers its prompts and reads
// its errors. Pure apart from the table of installer addresses, which tests replace.
namespace CLIInstaller {

enum class Outcome { Installed, NotOnPath, Missing };

struct Source
{
    QString url;
    QString shell; // what runs the downloaded installer: "bash" or "sh"
    bool operator==(const Source &) const = default;
};

// The vendors' installer addresses by kind ("claude", "codex", "cursor", "antigravity").
const QHash<QString, QString> &defaultInstallerURLs();
// Replaces the table (tests serve a fake installer on loopback); an empty table restores it.
void setInstallerURLs(QHash<QString, QString> urls);

// "curl -fsSL <url> | bash" and the like; none for Ollama and unknown kinds.
std::optional<QString> installCommand(const QString &kind);
std::optional<Source> installerSource(const QString &kind);
// "<home>/.local/bin/<executable>" for a kind with an installer.
std::optional<QString> installedBinaryPath(const QString &kind);
// The install outcome after a re-probe: installed unless the store still finds the tool missing
// (no entry is not missing), then notOnPath when an executable sits at the installer's path.
// None for a kind without an installer.
std::optional<Outcome> outcomeAfterReprobe(const QString &kind, bool stillMissing);
// The shell start-up file the hint names: ~/.zshrc for zsh, ~/.profile otherwise.
QString shellProfileName(const QString &loginShell);
// The hint for a tool installed where the login shell's PATH does not look.
std::optional<QString> notOnPathMessage(std::optional<Outcome> outcome, const QString &kind,
                                        const QString &loginShell);
// `"${SHELL:-/bin/zsh}" -ilc '<command>'` with the command's single quotes escaped.
QString loginShellCommand(const QString &command);

// What the install script says when curl cannot fetch the installer; `status` is its exit code
// (the script passes "$status").
QString downloadFailureMessage(const QString &status);
QStringList downloadAndRunLines(const QString &url, const QString &shell, const QString &indent,
                                bool reportResult);
QString installScript(const QString &url, const QString &shell, const QString &displayName,
                      const QString &installCommand);
std::optional<QString> updateScript(const QString &kind);
QString managerAwareUpdateScript(const QString &kind, const QString &executable, const QString &url,
                                 const QString &shell, const QString &installCommand);

// Writes a named script and shows it running (onboarding's `openCommandScript`).
using ScriptOpener = std::function<bool(const QString &name, const QString &script)>;
// The install script under "install-<kind>"; false, writing nothing, without an installer.
// `open` is required.
bool openInstallScript(const QString &kind, const ScriptOpener &open);

} // namespace CLIInstaller
