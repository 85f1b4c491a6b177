#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// One log file as listed; it counts as changed when any field differs.
struct UsageLogFile
{
    QString path;
    QDateTime mtime; // the distant past when unreadable
    qint64 size = -1; // -1 when unreadable
    bool operator==(const UsageLogFile &) const = default;
};

// The log source of one agent: its canonical id and where its usage comes from.
struct UsageSourceRef
{
    enum class Kind { ClaudeProject, CodexSession, Cursor, Unsupported };

    QString agentID;
    Kind kind = Kind::Unsupported;
    // The Claude project folder's name under the Claude root (ClaudeProject only).
    QString encodedDir;
    // The working directory whose sessions are the agent's (CodexSession only), cleaned.
    QString workingDirectory;

    // By the `usageLogs` of the row of exactly the pane's CLI kind: a project folder is that of
    // the working directory (the home folder when none or empty), a session rollout the newest
    // of a session begun in that directory (the agent's own, not another agent's or an older
    // session's), a status line nothing the meter reads, and any other kind nothing.
    static UsageSourceRef forAgent(const QString &agentId, const QString &cliKind,
                                   const std::optional<QString> &workingDirectory);
    bool operator==(const UsageSourceRef &) const = default;
};
size_t qHash(const UsageSourceRef &source, size_t seed = 0);

// The folders the CLIs keep their logs in: one folder per working directory under the Claude
// root, rollouts at any depth under the Codex root.
struct UsageLogRoots
{
    QString claude;
    QString codex;
};

// The name Claude Code gives a working directory's project folder: every UTF-16 unit that is not
// an ASCII letter or digit becomes "-" (an emoji gives "--"); a name past 200 units is its first
// 200, "-" and the base-36 absolute value of the path's 32-bit string hash.
QString encodedProjectDir(const QString &path);

// Listing and reading of the logs; hidden entries (a leading ".") are never listed or walked.
// Blocking; called off the main thread.
class UsageLogFS
{
public:
    // A Claude project folder's logs: its own session files, and the logs its sessions'
    // subagents write ("<session>/subagents/agent-*.jsonl").
    struct ClaudeLogs
    {
        QList<UsageLogFile> sessions;
        QList<UsageLogFile> subagents;
    };

    virtual ~UsageLogFS() = default;
    // The folder's "jsonl" entries (an upper-case extension does not match) and its subagent
    // logs, in listing order; none when the folder cannot be listed.
    virtual std::optional<ClaudeLogs> listClaudeLogs(const QString &folder) const = 0;
    // Every rollout log ("rollout-*.jsonl") at any depth below the root; each entry passed,
    // folder or file, adds one to `entriesVisited`.
    virtual QList<UsageLogFile> walkRollouts(const QString &root, qint64 &entriesVisited) const = 0;
    // The rollout logs directly in the folder; empty when it cannot be listed.
    virtual QList<UsageLogFile> listRollouts(const QString &folder) const = 0;
    // The file's first `bytes` bytes at most; none when it cannot be read.
    virtual std::optional<QByteArray> readHead(const QString &path, qint64 bytes) const = 0;
    // The file's whole contents; none when it cannot be read.
    virtual std::optional<QByteArray> read(const QString &path) const = 0;
};

// Over the local file system: regular files only, symbolic links to folders not followed, a file
// of more than `maxReadBytes` not read.
class LocalUsageLogFS final : public UsageLogFS
{
public:
    static constexpr qint64 maxReadBytes = qint64(1) << 30;

    std::optional<ClaudeLogs> listClaudeLogs(const QString &folder) const override;
    QList<UsageLogFile> walkRollouts(const QString &root, qint64 &entriesVisited) const override;
    QList<UsageLogFile> listRollouts(const QString &folder) const override;
    std::optional<QByteArray> readHead(const QString &path, qint64 bytes) const override;
    std::optional<QByteArray> read(const QString &path) const override;
};
