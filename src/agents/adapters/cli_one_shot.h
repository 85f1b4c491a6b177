#pragma once

#include "agents/adapters/cli_invoke.h"
#include "tallowin_kit/cancellation.h"

// One prompt sent to a coding tool in its non-interactive print mode (Claude Code, Codex,
// cursor-agent), answered as text.
namespace CLIOneShot {

// The kernel's limit for one argument (MAX_ARG_STRLEN); the whole command line is one argument
// of the login shell.
inline constexpr qsizetype maxArgumentBytes = 128 * 1024;

// The print-mode command line with the prompt as its last quoted word, or none when the kind
// has no print mode, the launch settings fail their screen, or there is nothing to send.
std::optional<QString> commandLine(const QString &kind, const QString &model, const QString &effort,
                                   const QString &identity, const QString &prompt,
                                   const LaunchSpec &spec);

// What run() starts: the command line without any prompt, and the identity and prompt on
// standard input.
struct Command
{
    QString line;
    std::optional<QByteArray> standardInput;
    bool operator==(const Command &) const = default;
};
std::optional<Command> command(const QString &kind, const QString &model, const QString &effort,
                               const QString &identity, const QString &prompt,
                               const LaunchSpec &spec);

// The tool's trimmed answer, or none (no print mode, non-zero exit, 180 s passed, empty answer,
// or cancelled). Cancelling ends the child, also one that is only just starting.
QCoro::Task<std::optional<QString>> run(CLIInvoke &invoke, QString kind, QString model,
                                        QString effort, QString identity, QString prompt,
                                        LaunchSpec spec,
                                        TallowinKit::CancellationToken cancellation = {});

inline constexpr TallowinKit::Milliseconds runTimeout = std::chrono::seconds(180);

// The cancel handle of one run, shared by the run, its launch observer and its cancellation.
class ProcessBox
{
public:
    void attach(const CLIChild &child);
    void cancel();
    bool isCancelled() const { return m_cancelled; }

private:
    std::optional<CLIChild> m_child;
    bool m_cancelled = false;
};

} // namespace CLIOneShot

// The words that switch off the tool of exactly the kind's own memories where the workspace
// forbids them (its `memorySwitches`' off flags); none for a tool its environment switches.
QStringList memoryOffFlags(const QString &kind, bool read, bool write);
