/*
 * Parses Claude and Codex session logs, line by line, into token totals, the live context, the
 * model and plan windows. Each format has a cheap byte test that passes over most other lines, a
 * strict decoding into small records, and a parse state that lines are fed into in file order.
 * Claude replies are added up, and a reply waits in the state until the next one begins, so
 * finishClaude() must run after the last line. Codex lines state running totals, so a later one
 * replaces the earlier. The task ledger divides Claude's tokens among the tasks that tool calls
 * take and drop.
 */
#include "usage/usage_log_parser.h"

#include "foundation/json_decoding.h"
#include "tallowin_kit/iso8601_date_parser.h"

#include <QJsonDocument>
#include <QStringList>

namespace {

// The narrow records a line is read into: only the keys read, each optional, each strict.

struct ClaudeToolInput
{
    // Tool calls may spell the argument either way; readClaudeLine() prefers this spelling when
    // both are present.
    std::optional<QString> taskId;
    std::optional<QString> task_id;
    static std::optional<ClaudeToolInput> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader reader(value);
        ClaudeToolInput input {reader.optional<QString>(QLatin1String("taskId")),
                               reader.optional<QString>(QLatin1String("task_id"))};
        return reader.finish(input);
    }
};

// One part of a reply's content. Only blocks of type "tool_use" with a name matter here, for the
// task events they may carry.
struct ClaudeBlock
{
    std::optional<QString> type;
    std::optional<QString> name;
    std::optional<ClaudeToolInput> input;
    static std::optional<ClaudeBlock> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader reader(value);
        ClaudeBlock block {reader.optional<QString>(QLatin1String("type")),
                           reader.optional<QString>(QLatin1String("name")),
                           reader.optional<ClaudeToolInput>(QLatin1String("input"))};
        return reader.finish(block);
    }
};

// The token counts of one reply. Input is counted apart from the two cache counts, which is why
// countReply() adds all three to get the context's fill.
struct ClaudeUsage
{
    std::optional<qint64> input_tokens;
    std::optional<qint64> output_tokens;
    std::optional<qint64> cache_read_input_tokens;
    std::optional<qint64> cache_creation_input_tokens;
    static std::optional<ClaudeUsage> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader reader(value);
        // The values fill the fields by position, so their order must follow the declaration; as
        // the four have one type, a swap would compile and mix up the counts.
        ClaudeUsage usage {reader.optional<qint64>(QLatin1String("input_tokens")),
                           reader.optional<qint64>(QLatin1String("output_tokens")),
                           reader.optional<qint64>(QLatin1String("cache_read_input_tokens")),
                           reader.optional<qint64>(QLatin1String("cache_creation_input_tokens"))};
        return reader.finish(usage);
    }
};

// The id, together with the line's request id, tells which lines belong to one reply.
struct ClaudeMessage
{
    std::optional<QString> id;
    std::optional<ClaudeUsage> usage;
    std::optional<QString> model;
    std::optional<QList<ClaudeBlock>> content;
    static std::optional<ClaudeMessage> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader reader(value);
        ClaudeMessage message {reader.optional<QString>(QLatin1String("id")),
                               reader.optional<ClaudeUsage>(QLatin1String("usage")),
                               reader.optional<QString>(QLatin1String("model")),
                               reader.optional<QList<ClaudeBlock>>(QLatin1String("content"))};
        return reader.finish(message);
    }
};

struct ClaudeLine
{
    std::optional<QString> type;
    std::optional<QString> requestId;
    std::optional<ClaudeMessage> message;
    static std::optional<ClaudeLine> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader reader(value);
        ClaudeLine line {reader.optional<QString>(QLatin1String("type")),
                         reader.optional<QString>(QLatin1String("requestId")),
                         reader.optional<ClaudeMessage>(QLatin1String("message"))};
        return reader.finish(line);
    }
};

// Unlike Claude's, the input count here includes the cached tokens, so readCodexLine() subtracts
// them.
struct CodexUsage
{
    std::optional<qint64> input_tokens;
    std::optional<qint64> cached_input_tokens;
    std::optional<qint64> output_tokens;
    std::optional<qint64> reasoning_output_tokens;
    static std::optional<CodexUsage> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader reader(value);
        CodexUsage usage {reader.optional<qint64>(QLatin1String("input_tokens")),
                          reader.optional<qint64>(QLatin1String("cached_input_tokens")),
                          reader.optional<qint64>(QLatin1String("output_tokens")),
                          reader.optional<qint64>(QLatin1String("reasoning_output_tokens"))};
        return reader.finish(usage);
    }
};

// The total runs over the whole session and replaces what an earlier line stated; the last usage
// serves only to measure how full the context is.
struct CodexInfo
{
    std::optional<CodexUsage> total_token_usage;
    std::optional<CodexUsage> last_token_usage;
    std::optional<qint64> model_context_window;
    static std::optional<CodexInfo> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader reader(value);
        CodexInfo info {reader.optional<CodexUsage>(QLatin1String("total_token_usage")),
                        reader.optional<CodexUsage>(QLatin1String("last_token_usage")),
                        reader.optional<qint64>(QLatin1String("model_context_window"))};
        return reader.finish(info);
    }
};

// One record for all payload types: a model is accepted from any of them, while the info and the
// rate limits are used only when the type is "token_count".
struct CodexPayload
{
    std::optional<QString> type;
    std::optional<CodexInfo> info;
    std::optional<QString> model;
    std::optional<CodexRateLimits> rate_limits;
    static std::optional<CodexPayload> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader reader(value);
        CodexPayload payload {reader.optional<QString>(QLatin1String("type")),
                              reader.optional<CodexInfo>(QLatin1String("info")),
                              reader.optional<QString>(QLatin1String("model")),
                              reader.optional<CodexRateLimits>(QLatin1String("rate_limits"))};
        return reader.finish(payload);
    }
};

// The timestamp stays text here. It is parsed once at the end, and only that of the line whose
// rate limits were kept.
struct CodexLine
{
    std::optional<QString> timestamp;
    std::optional<CodexPayload> payload;
    static std::optional<CodexLine> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader reader(value);
        CodexLine line {reader.optional<QString>(QLatin1String("timestamp")),
                        reader.optional<CodexPayload>(QLatin1String("payload"))};
        return reader.finish(line);
    }
};

// One line as T; none when it is not a JSON object or any value read has another type.
template<typename T> std::optional<T> decodeLine(QByteArrayView line)
{
    QJsonParseError error {};
    // fromRawData() wraps the line without copying it, so the bytes behind the view must stay
    // alive during the parse.
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return T::fromJson(document.object());
}

// The CLI's own stand-in reply for a failed request: no tokens, no model of the agent's.
const QString syntheticModel = QStringLiteral("<synthetic>");

// Books one complete reply. The order of calls matters, because parse.currentTask carries over
// from reply to reply and decides who is credited.
void countReply(ClaudeFileParse::Reply reply, ClaudeFileParse &parse)
{
    ClaudeFileReading &reading = parse.reading;
    if (!reply.usage) {
        // A reply without usage can still take or drop a task, so its events are applied with no
        // tokens.
        if (!reply.events.isEmpty())
            reading.ledger.apply(reply.events, TokenUsage {}, parse.currentTask);
        return;
    }
    const TokenUsage &usage = *reply.usage;
    reading.usage += usage;
    reading.ledger.apply(reply.events, usage, parse.currentTask);
    // Overwritten by each reply with usage, so the last one stands. Input 10, cache read 5,000 and
    // cache creation 300 give 5,310 in use; output is left out.
    reading.latest
        = ClaudeLatestContext {usage.input + usage.cacheRead + usage.cacheCreate, reply.model};
}

} // namespace

// The reset may be given as a point in time or as seconds from when the line was written;
// codexSnapshot() brings the two together.
std::optional<CodexRateWindow> CodexRateWindow::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    CodexRateWindow window {reader.optional<double>(QLatin1String("used_percent")),
                            reader.optional<qint64>(QLatin1String("window_minutes")),
                            reader.optional<double>(QLatin1String("resets_at")),
                            reader.optional<double>(QLatin1String("resets_in_seconds"))};
    return reader.finish(window);
}

std::optional<CodexRateLimits> CodexRateLimits::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    CodexRateLimits limits {reader.optional<CodexRateWindow>(QLatin1String("primary")),
                            reader.optional<CodexRateWindow>(QLatin1String("secondary"))};
    return reader.finish(limits);
}

// Credits one reply's tokens to a task and moves currentTask on. A reply that drops the held task
// is still charged to it; otherwise takes come first and the reply is charged to the task it took.
// Holding A, a reply that drops A and takes B is credited to A and leaves B held. Holding nothing,
// one that takes and drops A is credited to A and leaves nothing held.
void ClaudeTaskLedger::apply(const QList<TaskLedgerEvent> &events, const TokenUsage &usage,
                             std::optional<QString> &currentTask)
{
    if (events.isEmpty()) {
        credit(usage, currentTask);
        return;
    }
    // Reads currentTask when called, so the same question can have another answer after takeAll().
    // Drops of a task that is not held change nothing.
    const auto dropsHeld = [&] {
        return currentTask && std::any_of(events.cbegin(), events.cend(), [&](const auto &event) {
                   return event.kind == TaskLedgerEvent::Kind::Drop && event.taskId == *currentTask;
               });
    };
    const auto takeAll = [&] {
        // With several takes in one reply the last one is held.
        for (const TaskLedgerEvent &event : events) {
            if (event.kind == TaskLedgerEvent::Kind::Take)
                currentTask = event.taskId;
        }
    };
    if (dropsHeld()) {
        credit(usage, currentTask);
        // Reset before the takes, so a reply that only drops leaves nothing held and one that also
        // takes a task ends up holding it.
        currentTask.reset();
        takeAll();
        return;
    }
    takeAll();
    credit(usage, currentTask);
    // Asked again because the takes may have brought in a task that this same reply drops.
    if (dropsHeld())
        currentTask.reset();
}

void ClaudeTaskLedger::credit(const TokenUsage &usage, const std::optional<QString> &taskId)
{
    // The index operator creates a missing entry, so a task taken by a reply without usage appears
    // in the ledger too.
    if (taskId)
        byTask[*taskId] += usage;
    else
        unattributed += usage;
}

namespace UsageLogParser {

// Feeds one line into the parse. A reply can span several lines, so it is collected in
// parse.pending and booked only when a line of another reply arrives or finishClaude() is called.
void readClaudeLine(QByteArrayView line, ClaudeFileParse &parse)
{
    // Only assistant lines count, and they name their type in plain bytes: any other line is
    // passed over without building its document.
    if (!line.contains(QByteArrayView("assistant")))
        return;
    const std::optional<ClaudeLine> decoded = decodeLine<ClaudeLine>(line);
    // The byte test also lets through lines that merely mention the word, so the decoded type
    // decides.
    if (!decoded || decoded->type != QStringLiteral("assistant"))
        return;
    const std::optional<ClaudeMessage> &message = decoded->message;
    if (message && message->model == syntheticModel)
        return;
    ClaudeFileParse::Reply reply;
    // The line break keeps the two ids apart: "ab" with "c" and "a" with "bc" give different keys.
    // A message without an id has an empty key and is not joined with any other.
    if (message && message->id)
        reply.key = *message->id + QLatin1Char('\n') + decoded->requestId.value_or(QString());
    if (message && message->content) {
        for (const ClaudeBlock &block : *message->content) {
            if (block.type != QStringLiteral("tool_use") || !block.name)
                continue;
            std::optional<QString> taskId;
            if (block.input)
                taskId = block.input->taskId ? block.input->taskId : block.input->task_id;
            if (auto event = ledgerEvent(*block.name, taskId))
                reply.events.append(std::move(*event));
        }
    }
    if (message && message->usage) {
        const ClaudeUsage &u = *message->usage;
        reply.usage = TokenUsage {u.input_tokens.value_or(0), u.output_tokens.value_or(0),
                                  u.cache_read_input_tokens.value_or(0),
                                  u.cache_creation_input_tokens.value_or(0)};
        reply.model = message->model;
    }
    std::optional<ClaudeFileParse::Reply> &pending = parse.pending;
    if (pending && !reply.key.isEmpty() && pending->key == reply.key) {
        // Another block of the same reply: its tool calls join, its usage is the reply's again.
        pending->events.append(reply.events);
        // Replaced, not added: two lines of one reply that each state 500 output tokens count 500.
        // A line without usage keeps what an earlier line gave.
        if (reply.usage) {
            pending->usage = reply.usage;
            pending->model = reply.model;
        }
        return;
    }
    // The finished reply is booked before the new one takes its place, so the ledger sees replies
    // in file order.
    if (pending)
        countReply(std::move(*pending), parse);
    pending = std::move(reply);
}

// Books the reply still waiting, which no later line has closed; without this the last reply of
// each file would be lost.
ClaudeFileReading finishClaude(ClaudeFileParse parse)
{
    if (parse.pending) {
        ClaudeFileParse::Reply last = std::move(*parse.pending);
        parse.pending.reset();
        countReply(std::move(last), parse);
    }
    // A member is not moved on return by itself, so the move is spelled out to spare a copy of the
    // ledger.
    return std::move(parse.reading);
}

// The parse starts fresh for each file, so a task taken in one log is not held in the next.
ClaudeFileReading claudeReading(QByteArrayView data)
{
    ClaudeFileParse parse;
    forEachLine(data, [&parse](QByteArrayView line) { readClaudeLine(line, parse); });
    return finishClaude(std::move(parse));
}

// Maps a tool name to a take or a drop by its last two words, so server prefixes do not matter:
// "mcp__board__claim_task" splits into mcp, board, claim and task and becomes "claim_task". A call
// without a task id, or with another name, gives none.
std::optional<TaskLedgerEvent> ledgerEvent(const QString &toolName,
                                           const std::optional<QString> &taskId)
{
    if (!taskId || taskId->isEmpty())
        return std::nullopt;
    const QStringList pieces = toolName.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    // The lower bound of 0 keeps a name of fewer than two words whole instead of starting at a
    // negative index.
    const QString reduced
        = pieces.mid(std::max<qsizetype>(0, pieces.size() - 2)).join(QLatin1Char('_'));
    static const QStringList takes {QStringLiteral("claim_task"), QStringLiteral("start_task"),
                                    QStringLiteral("heartbeat_task"),
                                    QStringLiteral("unblock_task"), QStringLiteral("reopen_task")};
    static const QStringList drops {QStringLiteral("complete_task"), QStringLiteral("fail_task"),
                                    QStringLiteral("release_task"), QStringLiteral("block_task")};
    if (takes.contains(reduced))
        return TaskLedgerEvent {TaskLedgerEvent::Kind::Take, *taskId};
    if (drops.contains(reduced))
        return TaskLedgerEvent {TaskLedgerEvent::Kind::Drop, *taskId};
    return std::nullopt;
}

void readCodexLine(QByteArrayView line, CodexFileParse &parse)
{
    // Only lines naming a model or carrying token counts are read; others are passed over
    // without building their document.
    if (!line.contains(QByteArrayView("\"model\""))
        && !line.contains(QByteArrayView("token_count")))
        return;
    const std::optional<CodexLine> decoded = decodeLine<CodexLine>(line);
    if (!decoded || !decoded->payload)
        return;
    const CodexPayload &payload = *decoded->payload;
    CodexSnapshot &snapshot = parse.snapshot;
    // Stands before the type check because a model may come on lines without token counts. The
    // last one that is not empty wins.
    if (payload.model && !payload.model->isEmpty())
        snapshot.model = payload.model;
    if (payload.type != QStringLiteral("token_count"))
        return;
    // Limits without either window do not erase those seen earlier. The timestamp is kept with
    // them, since a relative reset counts from that same line.
    if (payload.rate_limits && (payload.rate_limits->primary || payload.rate_limits->secondary)) {
        parse.rateLimits = payload.rate_limits;
        parse.rateLimitsTimestamp = decoded->timestamp;
    }
    // A line may carry limits alone; they are stored by now, and the totals so far stay.
    if (!payload.info || !payload.info->total_token_usage)
        return;
    const CodexUsage &total = *payload.info->total_token_usage;
    // With 1,000 input tokens, 800 of them cached, and 50 output tokens, the lifetime becomes
    // input 200, output 50 and cache read 800. The lower bound of 0 covers a cached count larger
    // than the input.
    const qint64 in = total.input_tokens.value_or(0);
    const qint64 cached = total.cached_input_tokens.value_or(0);
    // The CLI's output count already holds its reasoning tokens (its total is input plus
    // output): adding them again would count them twice.
    snapshot.lifetime
        = TokenUsage {std::max<qint64>(in - cached, 0), total.output_tokens.value_or(0), cached, 0};
    const std::optional<qint64> window = payload.info->model_context_window;
    if (window && *window > 0) {
        const std::optional<CodexUsage> &last = payload.info->last_token_usage;
        // The last request's input is what the context holds now; the session's total, which keeps
        // growing, stands in only when that count is missing.
        const qint64 used = last && last->input_tokens ? *last->input_tokens : in;
        snapshot.context = ContextFill {used, *window};
    }
}

// Reads the whole log first and resolves the plan windows afterwards, so only the last stated
// limits are converted.
CodexSnapshot codexSnapshot(QByteArrayView data)
{
    CodexFileParse parse;
    forEachLine(data, [&parse](QByteArrayView line) { readCodexLine(line, parse); });
    CodexSnapshot snapshot = std::move(parse.snapshot);
    if (!parse.rateLimits)
        return snapshot;
    // Stays none when the timestamp is missing or cannot be parsed; a relative reset is then
    // handed on as it is.
    std::optional<double> reference;
    if (parse.rateLimitsTimestamp) {
        if (const auto at
            = TallowinKit::ISO8601DateParser::parse(QStringView(*parse.rateLimitsTimestamp)))
            reference = double(at->toMSecsSinceEpoch()) / 1000.0;
    }
    for (const std::optional<CodexRateWindow> &window :
         {parse.rateLimits->primary, parse.rateLimits->secondary}) {
        // A window without a percentage has nothing to show and is left out; the other one is
        // still added.
        if (!window || !window->usedPercent)
            continue;
        RawPlanWindow raw {*window->usedPercent, window->windowMinutes, window->resetsAt,
                           window->resetsInSeconds};
        // A reset 600 s after a line written at epoch second 1,000,000 becomes 1,000,600. The
        // snapshot is kept across polls, so a fixed time stays right where a relative one would
        // drift. A stated point in time takes precedence.
        if (!raw.resetsAtEpoch && raw.resetsInSeconds && reference) {
            raw.resetsAtEpoch = *reference + *raw.resetsInSeconds;
            raw.resetsInSeconds.reset();
        }
        snapshot.rawWindows.append(raw);
    }
    return snapshot;
}

} // namespace UsageLogParser
