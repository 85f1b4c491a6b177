// The MCP runtime's readers of what its client sends, wired as its program wires them: the byte
// stream cut into lines (read in pieces the input decides, at a line cap from it), each line a
// JSON-RPC message served by the MCP server, a tool call's arguments checked against the tool's
// own schema, and a hook's input from the AI tool. The oracle is Qt's JSON reader on each line and
// the schemas "tools/list" gives: each request is answered exactly once, for its id, in one line
// of JSON-RPC; a notification never is; an overlong line is answered for the id it began with; a
// call whose arguments its schema refuses is refused; a hook answers once and allows nothing no
// one decided.
#include "cloud_calls.h"
#include "hook_run.h"
#include "json_rpc.h"
#include "line_reader.h"
#include "mcp_server.h"
#include "workspace_tools.h"

#include "fuzz_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>

namespace {

struct Runtime
{
    // No workspace key or address: every call that passes its checks fails before sending.
    TallowinKit::SystemClock clock;
    CloudCalls cloud {RuntimeSettings {}, clock};
    WorkspaceTools tools {cloud};
    QJsonArray listed = tools.list();
};

Runtime &runtime()
{
    static Runtime *made = new Runtime;
    return *made;
}

// --- The schemas, as a client reads "tools/list" ---

bool fits(const QJsonValue &value, const QJsonObject &schema);

bool typeFits(const QJsonValue &value, const QString &type)
{
    if (type == QLatin1String("string"))
        return value.isString();
    if (type == QLatin1String("boolean"))
        return value.isBool();
    if (type == QLatin1String("object"))
        return value.isObject();
    if (type == QLatin1String("array"))
        return value.isArray();
    if (type == QLatin1String("number"))
        return value.isDouble();
    if (type == QLatin1String("integer"))
        return value.isDouble() && std::isfinite(value.toDouble())
            && std::trunc(value.toDouble()) == value.toDouble();
    return true;
}

// The subset of JSON Schema the tools' schemas are written in: type, properties, required,
// additionalProperties, items and enum.
bool fits(const QJsonValue &value, const QJsonObject &schema)
{
    if (schema.contains(QLatin1String("type"))
        && !typeFits(value, schema.value(QLatin1String("type")).toString()))
        return false;
    if (schema.contains(QLatin1String("enum"))
        && !schema.value(QLatin1String("enum")).toArray().contains(value))
        return false;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QJsonObject properties = schema.value(QLatin1String("properties")).toObject();
        for (const QJsonValue &name : schema.value(QLatin1String("required")).toArray()) {
            if (!object.contains(name.toString()))
                return false;
        }
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (properties.contains(it.key())) {
                if (!fits(it.value(), properties.value(it.key()).toObject()))
                    return false;
            } else if (schema.value(QLatin1String("additionalProperties")) == QJsonValue(false)) {
                return false;
            }
        }
    }
    if (value.isArray() && schema.contains(QLatin1String("items"))) {
        for (const QJsonValue &item : value.toArray()) {
            if (!fits(item, schema.value(QLatin1String("items")).toObject()))
                return false;
        }
    }
    return true;
}

std::optional<QJsonObject> schemaOf(const QString &tool)
{
    for (const QJsonValue &listed : runtime().listed) {
        if (listed.toObject().value(QLatin1String("name")).toString() == tool)
            return listed.toObject().value(QLatin1String("inputSchema")).toObject();
    }
    return std::nullopt;
}

// A call's arguments, as the server refuses or runs them: what fits the schema is never refused
// for its arguments, and what does not is never run.
void checkArguments(const QString &tool, const QJsonObject &arguments)
{
    const std::optional<QJsonObject> schema = schemaOf(tool);
    if (!schema)
        return;
    const bool fitting = fits(arguments, *schema);
    const std::optional<QString> refusal = runtime().tools.argumentsRefusal(tool, arguments);
    const std::string shown = tool.toStdString() + " "
        + QJsonDocument(arguments).toJson(QJsonDocument::Compact).toStdString();
    Fuzz::ensure(!fitting || !refusal, "arguments that fit the schema are refused: " + shown);
    Fuzz::ensure(fitting || refusal, "arguments the schema refuses are taken: " + shown);
}

// --- The stream ---

// What one line asks of the server: an answer for this id, or none.
struct Expected
{
    bool answered = false;
    QJsonValue id = QJsonValue::Null;
};

Expected expectedOf(const QByteArray &line)
{
    if (line.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {true, QJsonValue::Null};
    const QJsonObject message = document.object();
    const QJsonValue id = message.value(QLatin1String("id"));
    if (!id.isUndefined() && !id.isString() && !id.isDouble())
        return {true, QJsonValue::Null};
    const bool request = !id.isUndefined();
    const QJsonValue params = message.value(QLatin1String("params"));
    const QJsonValue method = message.value(QLatin1String("method"));
    const bool valid = message.value(QLatin1String("jsonrpc")) == QJsonValue(QStringLiteral("2.0"))
        && method.isString() && !method.toString().isEmpty()
        && (params.isUndefined() || params.isObject());
    if (valid && !request)
        return {};
    if (valid && method.toString() == QLatin1String("tools/call")) {
        const QJsonObject call = params.toObject();
        if (call.value(QLatin1String("arguments")).isObject())
            checkArguments(call.value(QLatin1String("name")).toString(),
                           call.value(QLatin1String("arguments")).toObject());
    }
    return {true, request ? id : QJsonValue(QJsonValue::Null)};
}

// The top-level id of an overlong message, as Qt reads it from the message whole; none when the
// message does not read, and then any id it seems to begin with may be answered.
std::optional<QJsonValue> overlongId(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    const QJsonValue id = document.object().value(QLatin1String("id"));
    return id.isString() || id.isDouble() ? id : QJsonValue(QJsonValue::Null);
}

void checkReply(const QByteArray &reply)
{
    Fuzz::ensure(!reply.contains('\n'), "a reply spans lines: " + Fuzz::printable(reply));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    Fuzz::ensure(error.error == QJsonParseError::NoError && document.isObject(),
                 "a reply is no JSON object: " + Fuzz::printable(reply));
    const QJsonObject object = document.object();
    Fuzz::ensure(object.value(QLatin1String("jsonrpc")) == QJsonValue(QStringLiteral("2.0")),
                 "a reply is not JSON-RPC 2.0: " + Fuzz::printable(reply));
    Fuzz::ensure(object.contains(QLatin1String("result"))
                     != object.contains(QLatin1String("error")),
                 "a reply has no result or error, or both: " + Fuzz::printable(reply));
    if (object.contains(QLatin1String("error"))) {
        const QJsonObject fault = object.value(QLatin1String("error")).toObject();
        Fuzz::ensure(fault.value(QLatin1String("code")).isDouble()
                         && fault.value(QLatin1String("message")).isString(),
                     "an error reply has no code or message: " + Fuzz::printable(reply));
    }
}

QByteArray idText(const QJsonValue &id)
{
    return QJsonDocument(QJsonArray {id}).toJson(QJsonDocument::Compact);
}

void checkStream(FuzzedDataProvider &input)
{
    const qsizetype cap = input.ConsumeBool() ? input.ConsumeIntegralInRange<qsizetype>(1, 600)
                                              : JsonRpc::maxMessageBytes;
    const bool ended = input.ConsumeBool();
    std::vector<size_t> reads;
    for (int i = input.ConsumeIntegralInRange(0, 16); i > 0; --i)
        reads.push_back(input.ConsumeIntegralInRange<size_t>(1, 256));
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray stream(rest.data(), qsizetype(rest.size()));

    QList<QByteArray> replies;
    Runtime &shared = runtime();
    McpServer server(
        shared.tools, shared.clock, [&](const QByteArray &line) { replies.append(line); }, [] {});
    JsonRpc::OverlongIdReader overlong;
    LineReader lines(
        cap,
        [&](const QByteArray &line, bool tooLong) {
            if (tooLong) {
                replies.append(JsonRpc::overlongMessageError(overlong.id()));
                overlong.reset();
            } else {
                server.receive(line);
            }
        },
        [&](const char *bytes, qsizetype count) { overlong.feed(bytes, count); });
    qsizetype at = 0;
    for (size_t i = 0; at < stream.size(); ++i) {
        const qsizetype length = i < reads.size() ? qsizetype(reads[i]) : stream.size() - at;
        const QByteArray piece = stream.mid(at, length);
        lines.append(piece.constData(), piece.size());
        at += piece.size();
    }
    if (ended)
        lines.finish();
    for (int round = 0; server.isBusy() && round < 100; ++round)
        QCoreApplication::processEvents();
    Fuzz::ensure(!server.isBusy(), "a call is still out with no workspace to call");

    // What each line asks, in order.
    QList<QByteArray> sent = stream.split('\n');
    if (!ended || sent.last().isEmpty())
        sent.removeLast();
    std::map<QByteArray, int> answersFor;
    // Overlong lines that do not read: each is answered once, for whatever id.
    int anyId = 0;
    for (const QByteArray &line : sent) {
        if (line.size() > cap) {
            if (const std::optional<QJsonValue> id = overlongId(line))
                ++answersFor[idText(*id)];
            else
                ++anyId;
            continue;
        }
        const Expected expected = expectedOf(line);
        if (expected.answered)
            ++answersFor[idText(expected.id)];
    }
    std::map<QByteArray, int> answered;
    for (const QByteArray &reply : replies) {
        checkReply(reply);
        ++answered[idText(QJsonDocument::fromJson(reply).object().value(QLatin1String("id")))];
    }
    for (const auto &[id, count] : answersFor)
        Fuzz::ensure(answered[id] >= count,
                     "the id " + id.toStdString() + " is answered " + std::to_string(answered[id])
                         + " times for " + std::to_string(count) + " messages");
    int extra = 0;
    for (const auto &[id, count] : answered)
        extra += count - answersFor[id];
    Fuzz::ensure(extra == anyId,
                 std::to_string(extra) + " answers for " + std::to_string(anyId)
                     + " unreadable overlong messages");
}

// A tool's arguments alone, as a call carries them.
void checkCall(FuzzedDataProvider &input)
{
    const QJsonArray &listed = runtime().listed;
    const QString tool = listed.at(input.ConsumeIntegralInRange<qsizetype>(0, listed.size() - 1))
                             .toObject()
                             .value(QLatin1String("name"))
                             .toString();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QJsonDocument arguments
        = QJsonDocument::fromJson(QByteArray(rest.data(), qsizetype(rest.size())));
    if (arguments.isObject())
        checkArguments(tool, arguments.object());
}

// A hook's input from the AI tool.
void checkHook(FuzzedDataProvider &input)
{
    const QStringList &words = HookAnswers::hookWords();
    HookRun::Options options;
    options.hookWord = words.at(input.ConsumeIntegralInRange<qsizetype>(0, words.size() - 1));
    options.approvalMode = input.ConsumeBool() ? QStringLiteral("off") : QString();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    int answers = 0;
    QJsonObject answer;
    Runtime &shared = runtime();
    HookRun hook(shared.cloud, shared.clock, shared.clock, options, [&](const QJsonObject &given) {
        ++answers;
        answer = given;
    });
    hook.start(QByteArray(rest.data(), qsizetype(rest.size())));
    for (int round = 0; answers == 0 && round < 100; ++round)
        QCoreApplication::processEvents();
    Fuzz::ensure(answers == 1, "a hook answers " + std::to_string(answers) + " times");
    const QByteArray text = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    for (const char *allowed :
         {"\"permission\":\"allow\"", "\"behavior\":\"allow\"", "\"permissionDecision\":\"allow\""})
        Fuzz::ensure(!text.contains(allowed),
                     "a hook allows what no one decided: " + Fuzz::printable(text));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::startApplication(Fuzz::App::Core);
    runtime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        checkStream(input);
        break;
    case 1:
        checkCall(input);
        break;
    default:
        checkHook(input);
        break;
    }
    return 0;
}
