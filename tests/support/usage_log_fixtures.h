/*
 * Builds single log lines for both CLIs as compact JSON and writes them to files, so tests can
 * feed usage readers known input. Small builders make content blocks and usage objects, the claude
 * and codex functions wrap these in a whole record, and line turns the record into bytes. The
 * lines carry no line feed until writeLog or appendLog adds one. Ids and times are mostly fixed,
 * so a test that needs lines to differ passes its own where a parameter allows it. setModified
 * comes after the writes, since a later write moves the file's time again.
 */
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

// Log lines as today's Claude Code and Codex CLIs write them, and the files that hold them.
namespace UsageLogFixtures {

// One reply's token counts as Claude reports them.
struct ClaudeCounts
{
    // Cached tokens are counted beside input, not within it: claudeUsage writes the four numbers
    // separately and gives no total.
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheRead = 0;
    qint64 cacheCreate = 0;
};

// The compact form puts no line breaks between members, and JSON escapes those inside strings, so
// one object stays one line. QJsonObject keeps its keys sorted, so the bytes do not follow the
// order written in the builders.
inline QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QJsonObject text(const QString &words)
{
    return {{"type", "text"}, {"text", words}};
}

inline QJsonObject thinking(const QString &words)
{
    return {{"type", "thinking"}, {"thinking", words}, {"signature", "EqQBCkYIBxgCKkB"}};
}

// A tool call; the app's board tools are logged with the CLI's server prefix.
inline QJsonObject toolUse(const QString &name, const QJsonObject &input,
                           const QString &id = "toolu_01")
{
    return {{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", input}};
}

// The cache creation count appears twice for the same tokens, once flat and once split by
// lifetime. With cacheCreate = 300 the flat field and the five-minute field both say 300 and the
// one-hour field 0, so adding them all up would give 600.
inline QJsonObject claudeUsage(const ClaudeCounts &counts)
{
    return {{"input_tokens", counts.input},
            {"cache_creation_input_tokens", counts.cacheCreate},
            {"cache_read_input_tokens", counts.cacheRead},
            {"cache_creation",
             QJsonObject {{"ephemeral_5m_input_tokens", counts.cacheCreate},
                          {"ephemeral_1h_input_tokens", 0}}},
            {"output_tokens", counts.output},
            {"service_tier", "standard"}};
}

// One content block of a reply: the CLI writes a line per block, each with the whole reply's
// usage under the reply's message id and request id.
inline QByteArray claudeAssistant(const QString &messageId, const QJsonObject &block,
                                  const ClaudeCounts &counts,
                                  const QString &model = "claude-sonnet-4-5-20250929",
                                  const QString &requestId = "req_011CT")
{
    // A default QJsonValue is JSON null, so both stop fields are present with no value. To imitate
    // one reply split over several lines, call this once per block with the same messageId,
    // requestId and counts; separate replies need a messageId of their own, as the default
    // requestId is shared.
    const QJsonObject message {{"id", messageId},
                               {"type", "message"},
                               {"role", "assistant"},
                               {"model", model},
                               {"content", QJsonArray {block}},
                               {"stop_reason", QJsonValue()},
                               {"stop_sequence", QJsonValue()},
                               {"usage", claudeUsage(counts)}};
    return line({{"parentUuid", "9a7c2f00-1d2e-4c4b-9d3f-1c2b3a4d5e6f"},
                 {"isSidechain", false},
                 {"userType", "external"},
                 {"cwd", "/home/me/proj"},
                 {"sessionId", "2f1c8a44-7b7e-4c55-a0a4-0d4f1b2c3d4e"},
                 {"version", "2.0.14"},
                 {"gitBranch", "main"},
                 {"message", message},
                 {"requestId", requestId},
                 {"type", "assistant"},
                 {"uuid", "5d6e7f80-1a2b-4c3d-8e9f-0a1b2c3d4e5f"},
                 {"timestamp", "2026-03-01T10:00:00.000Z"}});
}

// The person's prompt, or a tool's result handed back.
inline QByteArray claudeUser(const QString &words)
{
    // Here the content is a plain string, while claudeToolResult gives an array of blocks under
    // the same key and role; a reader has to accept both.
    return line({{"type", "user"},
                 {"message", QJsonObject {{"role", "user"}, {"content", words}}},
                 {"uuid", "0b1c2d3e-4f50-4617-8293-a4b5c6d7e8f9"},
                 {"timestamp", "2026-03-01T09:59:58.000Z"}});
}

// The default id is the one toolUse defaults to, so a call and its result pair up without naming
// it. This record has no timestamp or uuid.
inline QByteArray claudeToolResult(const QString &toolUseId = "toolu_01")
{
    const QJsonArray content {
        QJsonObject {{"tool_use_id", toolUseId}, {"type", "tool_result"}, {"content", "ok"}}};
    return line({{"type", "user"},
                 {"message", QJsonObject {{"role", "user"}, {"content", content}}},
                 {"toolUseResult", "ok"}});
}

// The CLI's own reply to a request that failed: no tokens, model "<synthetic>".
inline QByteArray claudeApiError()
{
    // Empty counts still write a full usage object with every number 0, so a reader meets the
    // usual fields and must tell this line by its model or its error flag.
    const QJsonObject message {{"id", "7e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b"},
                               {"model", "<synthetic>"},
                               {"role", "assistant"},
                               {"type", "message"},
                               {"stop_reason", "stop_sequence"},
                               {"usage", claudeUsage({})},
                               {"content", QJsonArray {text("API Error: Connection error.")}}};
    return line({{"type", "assistant"}, {"message", message}, {"isApiErrorMessage", true}});
}

// Cached tokens are part of the input and reasoning tokens part of the output, so neither is added
// to the total: codexUsage(1000, 400, 200, 50) gives 1200. This differs from Claude's counts,
// where cache tokens stand apart.
inline QJsonObject codexUsage(qint64 input, qint64 cached, qint64 output, qint64 reasoning)
{
    return {{"input_tokens", input},
            {"cached_input_tokens", cached},
            {"output_tokens", output},
            {"reasoning_output_tokens", reasoning},
            {"total_tokens", input + output}};
}

// The envelope shared by all Codex records: the outer type names the kind of record, and a payload
// may carry a type of its own, as token_count does inside event_msg.
inline QByteArray codexLine(const QString &timestamp, const QString &type,
                            const QJsonObject &payload)
{
    return line({{"timestamp", timestamp}, {"type", type}, {"payload", payload}});
}

// The session's first line; `cwd` is the folder the session began in.
inline QByteArray codexSessionMeta(const QString &timestamp = "2026-03-01T09:00:00.000Z",
                                   const QString &cwd = "/home/me/proj")
{
    // The same moment is written twice, on the envelope and in the payload.
    return codexLine(timestamp, "session_meta",
                     {{"id", "0199a2b3-c4d5-7e6f-8a9b-0c1d2e3f4a5b"},
                      {"timestamp", timestamp},
                      {"cwd", cwd},
                      {"originator", "codex_cli_rs"},
                      {"cli_version", "0.46.0"},
                      {"instructions", QJsonValue()}});
}

// Among the Codex builders only this one names a model. Token counts carry none, so a log that
// should tie usage to a model needs this line ahead of them.
inline QByteArray codexTurnContext(const QString &model,
                                   const QString &timestamp = "2026-03-01T09:00:01.000Z")
{
    return codexLine(timestamp, "turn_context",
                     {{"cwd", "/home/me/proj"},
                      {"approval_policy", "on-request"},
                      {"sandbox_policy", QJsonObject {{"mode", "workspace-write"}}},
                      {"model", model},
                      {"effort", "medium"},
                      {"summary", "auto"}});
}

// A rate window as the CLI reports it: reset moment in seconds since 1970, or in seconds from
// the line.
inline QJsonObject codexWindow(double usedPercent, qint64 minutes, std::optional<qint64> resetsAt,
                               std::optional<qint64> resetsInSeconds = std::nullopt)
{
    QJsonObject window {{"used_percent", usedPercent}, {"window_minutes", minutes}};
    // An absent value leaves its key out rather than writing null. codexWindow(42.5, 300,
    // std::nullopt, 600) has resets_in_seconds 600 and no resets_at; giving both values writes
    // both keys.
    if (resetsAt)
        window.insert("resets_at", *resetsAt);
    if (resetsInSeconds)
        window.insert("resets_in_seconds", *resetsInSeconds);
    return window;
}

// The windows are plain JSON values, so a test can pass an object from codexWindow or a null for a
// window that is not reported. Total and last are written as given, with no check that they agree.
inline QByteArray codexTokenCount(const QString &timestamp, const QJsonObject &total,
                                  const QJsonObject &last, qint64 contextWindow,
                                  const QJsonValue &primary, const QJsonValue &secondary)
{
    const QJsonObject info {{"total_token_usage", total},
                            {"last_token_usage", last},
                            {"model_context_window", contextWindow}};
    return codexLine(
        timestamp, "event_msg",
        {{"type", "token_count"},
         {"info", info},
         {"rate_limits", QJsonObject {{"primary", primary}, {"secondary", secondary}}}});
}

inline QByteArray codexAgentMessage(const QString &words,
                                    const QString &timestamp = "2026-03-01T09:00:05.000Z")
{
    return codexLine(
        timestamp, "response_item",
        {{"type", "message"},
         {"role", "assistant"},
         {"content", QJsonArray {QJsonObject {{"type", "output_text"}, {"text", words}}}}});
}

// Writes the lines, each ended by a line feed, making the folders on the way.
inline void writeLog(const QString &path, const QByteArrayList &lines)
{
    // Opening a file for writing does not create its folders, so they come first. An existing log
    // is replaced.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const QByteArray &entry : lines)
        file.write(entry + '\n');
}

// Adds after what the file holds and creates the file if needed, but not its folder. The file is
// closed on return, so the lines are then there for a reader.
inline void appendLog(const QString &path, const QByteArrayList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    for (const QByteArray &entry : lines)
        file.write(entry + '\n');
}

// Sets the file's modification time, as a later write by the CLI would.
inline bool setModified(const QString &path, const QDateTime &at)
{
    const qint64 ms = at.toMSecsSinceEpoch();
    // The first entry is the access time, the second the modification time, each as seconds plus
    // nanoseconds: 1700000000123 ms becomes 1700000000 s and 123000000 ns.
    const timespec times[2] {{ms / 1000, (ms % 1000) * 1000000},
                             {ms / 1000, (ms % 1000) * 1000000}};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace UsageLogFixtures
