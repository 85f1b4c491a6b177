#pragma once

#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <optional>

class CLIInvoke;

// The folders the clean-up works in: the application's workspaces folder (agent seats run
// inside it), Claude Code's configuration folder and Codex's home folder.
struct AgentHistoryFolders
{
    QString workspaces;
    QString claudeConfig;
    QString codexHome;

    // Claude's folder from CLAUDE_CONFIG_DIR, Codex's from CODEX_HOME, each when set and not
    // empty, else ~/.claude and ~/.codex.
    static AgentHistoryFolders fromEnvironment(const QString &workspacesFolder);

    QString claudeProjects() const { return claudeConfig + QStringLiteral("/projects"); }
    // "<application folder>/agent-history/claude", beside the workspaces folder.
    QString history() const;
    QString codexSessions() const { return codexHome + QStringLiteral("/sessions"); }
};

namespace AgentHistory {

inline constexpr qint64 idleSeconds = 600;
inline constexpr qint64 keepSeconds = 14 * 24 * 3600;
inline constexpr qint64 headBytes = 256 * 1024;

// Claude Code's project folder name of a working folder: every UTF-16 unit but an ASCII letter
// or digit becomes "-". None when empty, longer than 200 or exactly "-".
std::optional<QString> claudeProjectName(const QString &cwd);
// Absolute, "." and ".." resolved, without trailing "/".
QString normalizedPath(const QString &path);
// Strictly below `root` (never the root itself; never below "/" or an empty root).
bool isStrictlyInside(const QString &path, const QString &root);
// At most 256 KiB from the file's start as UTF-8; none when unreadable or empty.
std::optional<QString> readHead(const QString &file);
// The first line's "cwd" that parses as a JSON object with a non-empty text there.
std::optional<QString> cwdFromTranscriptHead(const QString &head);
// The first ".jsonl" transcript of a project folder that names its working folder.
std::optional<QString> firstRecordedCwd(const QString &projectFolder);

// Moves the UUID-named transcripts (files or folders) of a working folder's project into the
// history folder, stamping them with `now`; `onlyIdle` leaves entries touched in the last 10
// minutes. Returns how many moved.
int moveClaudeSessions(const AgentHistoryFolders &folders, const QString &cwd, const QDateTime &now,
                       bool onlyIdle);
// Deletes history entries moved 14 days or more before `now`, and emptied project folders.
void pruneClaudeHistory(const AgentHistoryFolders &folders, const QDateTime &now);
// The Claude half of a sweep: every agent seat's project, idle transcripts only.
void sweepClaudeProjects(const AgentHistoryFolders &folders, const QDateTime &now);

// "yyyy/MM/dd" of `from`'s day and the `days` - 1 days before it, newest first.
QStringList codexDateFolders(const QDateTime &from, int days);
// The thread id, lower-case, when `firstLine` is a session record run in `cwd`.
std::optional<QString> codexSeatThreadID(const QString &firstLine, const QString &cwd);
// The thread id when `firstLine` is a session record run strictly inside the workspaces folder.
std::optional<QString> codexSeatThreadInWorkspaces(const QString &firstLine,
                                                   const QString &workspaces);
// The threads of a working folder in the last three date folders (no idle check).
QStringList codexThreadsOf(const AgentHistoryFolders &folders, const QString &cwd,
                           const QDateTime &now);
// Every idle agent-seat thread under the sessions folder.
QStringList idleCodexSeatThreads(const AgentHistoryFolders &folders, const QDateTime &now);

} // namespace AgentHistory

// Keeps agent seats' sessions out of Claude Code's and Codex's own history: after a pane ends,
// and in a sweep when a workspace starts. File-system steps run one at a time on a worker
// thread of their own; Codex's archive commands run through `CLIInvoke` one after another.
class AgentHistoryCleanup final : public QObject
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds archiveTimeout {20000};

    AgentHistoryCleanup(AgentHistoryFolders folders, std::function<bool()> keepOut,
                        CLIInvoke &invoke, const TallowinKit::Clock &clock,
                        QObject *parent = nullptr);
    ~AgentHistoryCleanup() override;

    const AgentHistoryFolders &folders() const { return m_folders; }
    bool keepOut() const { return m_keepOut(); }

    // A pane ended: cleans its folder up unless the preference is off, another pane still
    // works there, or the folder is not an agent seat's. Returns at once.
    void sessionEnded(const std::optional<QString> &cwd, const QString &kind, bool stillInUse);
    QCoro::Task<> cleanUpAfterSession(QString cwd, QString kind);
    // Every agent seat's idle sessions, and history older than 14 days.
    QCoro::Task<> sweep();
    // One archive command per distinct UUID.
    QCoro::Task<> archiveCodexThreads(QStringList ids);

Q_SIGNALS:
    // A clean-up started by sessionEnded() has finished.
    void sessionCleanedUp(const QString &cwd);

private:
    AgentHistoryFolders m_folders;
    std::function<bool()> m_keepOut;
    CLIInvoke &m_invoke;
    const TallowinKit::Clock &m_clock;
    QThreadPool m_worker; // one thread: the file-system steps never interleave
};
