#pragma once

#include "agents/ports/agent_usage.h"
#include "usage/usage_readings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The tokens in the context at the last reply that carried usage, and that reply's model.
struct ClaudeLatestContext
{
    qint64 used = 0;
    std::optional<QString> model;
    bool operator==(const ClaudeLatestContext &) const = default;
};

// A board-tool call seen in a reply: the agent takes a task or gives it up.
struct TaskLedgerEvent
{
    enum class Kind { Take, Drop };
    Kind kind = Kind::Take;
    QString taskId;
    bool operator==(const TaskLedgerEvent &) const = default;
};

// Usage credited to the task the agent held when it was spent, and usage spent holding none.
struct ClaudeTaskLedger
{
    QHash<QString, TokenUsage> byTask;
    TokenUsage unattributed;

    // One reply's events with its usage: a reply that gives up the held task pays into it, one
    // that takes a task pays into the task it takes.
    void apply(const QList<TaskLedgerEvent> &events, const TokenUsage &usage,
               std::optional<QString> &currentTask);
    // Into the task's entry (made even for zero usage), or `unattributed` without a task.
    void credit(const TokenUsage &usage, const std::optional<QString> &taskId);
    bool operator==(const ClaudeTaskLedger &) const = default;
};

// All one Claude session file yields.
struct ClaudeFileReading
{
    TokenUsage usage;
    ClaudeTaskLedger ledger;
    std::optional<ClaudeLatestContext> latest;
    bool operator==(const ClaudeFileReading &) const = default;
};

// One Claude file's parse under way. The CLI writes a reply as one line per content block
// (text, thinking, each tool call), every line carrying the whole reply's usage under one
// message id: the lines of one reply gather here until another reply begins or the file ends.
struct ClaudeFileParse
{
    struct Reply
    {
        QString key; // message id and request id; empty: a line of its own
        QList<TaskLedgerEvent> events;
        std::optional<TokenUsage> usage; // the last line's that had any
        std::optional<QString> model;
    };

    ClaudeFileReading reading;
    std::optional<QString> currentTask;
    std::optional<Reply> pending;
};

// All one Codex rollout file yields.
struct CodexSnapshot
{
    std::optional<TokenUsage> lifetime;
    std::optional<ContextFill> context;
    std::optional<QString> model;
    QList<RawPlanWindow> rawWindows;
    bool operator==(const CodexSnapshot &) const = default;
};

// One plan window and the pair of them, as a rollout line reports them.
struct CodexRateWindow
{
    std::optional<double> usedPercent;
    std::optional<qint64> windowMinutes;
    std::optional<double> resetsAt;
    std::optional<double> resetsInSeconds;
    static std::optional<CodexRateWindow> fromJson(const QJsonValue &value);
};
struct CodexRateLimits
{
    std::optional<CodexRateWindow> primary;
    std::optional<CodexRateWindow> secondary;
    static std::optional<CodexRateLimits> fromJson(const QJsonValue &value);
};

// One rollout file's parse under way: the snapshot, and the last rate limits seen with the
// timestamp of their line.
struct CodexFileParse
{
    CodexSnapshot snapshot;
    std::optional<CodexRateLimits> rateLimits;
    std::optional<QString> rateLimitsTimestamp;
};

// Turns the bytes of one log file into what it says; opens nothing, keeps nothing. Each line is
// one JSON object read strictly: a line that is not an object, holds a present value of another
// JSON type than the one read, or a fraction where an integer is read, is skipped alone.
namespace UsageLogParser {

// Calls `body` once per non-empty line, in file order, split at line feeds on the raw bytes; a
// last line without one counts too.
template<typename Body> void forEachLine(QByteArrayView data, Body &&body)
{
    qsizetype start = 0;
    const qsizetype size = data.size();
    while (start < size) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = size;
        if (end > start)
            body(data.sliced(start, end - start));
        start = end + 1;
    }
}

void readClaudeLine(QByteArrayView line, ClaudeFileParse &parse);
// The reading once the last line is in (the last reply counted).
ClaudeFileReading finishClaude(ClaudeFileParse parse);
// A whole Claude session file, from the empty reading and no held task.
ClaudeFileReading claudeReading(QByteArrayView data);

// The board-tool event of a call: its name reduced to its last two "_" words ("claim_task").
std::optional<TaskLedgerEvent> ledgerEvent(const QString &toolName,
                                           const std::optional<QString> &taskId);

void readCodexLine(QByteArrayView line, CodexFileParse &parse);
// A whole rollout file, its relative reset times made absolute from their line's timestamp.
CodexSnapshot codexSnapshot(QByteArrayView data);

} // namespace UsageLogParser
