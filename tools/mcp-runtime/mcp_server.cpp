/*
 * Parses each line from the client and answers the requests, at once for all but a tool call that
 * passes its checks. Such a call is counted, listed under its id and handed to the tools with a
 * callback that holds the shared `Call`. A cancellation finds that same `Call` through the id, and
 * the callback reads it to decide whether to answer. The count, not the list, tells when the
 * server is idle, as two calls may share one id.
 */
#include "mcp_server.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QStringList protocolVersions {QStringLiteral("2025-06-18"), QStringLiteral("2025-03-26"),
                                    QStringLiteral("2024-11-05")};

QJsonObject initializeResult(const QJsonObject &params)
{
    // A listed version is echoed, so "2025-03-26" gets itself back; an unknown or absent one gets
    // the list's first, "2025-06-18", so the list's order matters.
    const QString asked = params.value(QLatin1String("protocolVersion")).toString();
    return {{QStringLiteral("protocolVersion"),
             protocolVersions.contains(asked) ? asked : protocolVersions.first()},
            {QStringLiteral("capabilities"),
             QJsonObject {
                 {QStringLiteral("tools"), QJsonObject {{QStringLiteral("listChanged"), false}}}}},
            {QStringLiteral("serverInfo"),
             QJsonObject {{QStringLiteral("name"), QStringLiteral("tallowin-mcp")},
                          {QStringLiteral("version"), QStringLiteral(TALLOWIN_MCP_VERSION)}}},
            {QStringLiteral("instructions"),
             QStringLiteral("Local stand-in of the Tallowin MCP runtime: the workspace's tools "
                            "over the cloud API.")}};
}

// An id as a key: its JSON text, so a number and a string of the same digits differ.
QByteArray idKey(const QJsonValue &id)
{
    // A JSON document holds an array or an object, not a bare value, so the id is wrapped: 7 gives
    // [7] and "7" gives ["7"].
    return QJsonDocument(QJsonArray {id}).toJson(QJsonDocument::Compact);
}

} // namespace

McpServer::McpServer(WorkspaceTools &tools, const TallowinKit::Clock &clock, Write write,
                     std::function<void()> idle, std::optional<RetryKeyFile> retryKeys)
    : m_tools(tools)
    , m_retryKeys(clock, RetryKeys::defaultNewKey, std::move(retryKeys))
    , m_write(std::move(write))
    , m_idle(std::move(idle))
{ }

void McpServer::receive(const QByteArray &line)
{
    if (line.trimmed().isEmpty())
        return;
    serve(JsonRpc::parse(line));
}

void McpServer::reply(const QByteArray &line)
{
    m_write(line);
}

void McpServer::serve(const JsonRpc::Message &message)
{
    using Kind = JsonRpc::Message::Kind;
    if (message.kind == Kind::Invalid) {
        reply(JsonRpc::error(message.id, message.errorCode, message.errorMessage));
        return;
    }
    // Notifications ("notifications/initialized", cancellations) need no answer.
    if (message.kind == Kind::Notification) {
        if (message.method == QLatin1String("notifications/cancelled"))
            cancel(message.params.value(QLatin1String("requestId")));
        return;
    }
    const QString &method = message.method;
    if (method == QLatin1String("initialize")) {
        reply(JsonRpc::result(message.id, initializeResult(message.params)));
    } else if (method == QLatin1String("ping")) {
        reply(JsonRpc::result(message.id, QJsonObject {}));
    } else if (method == QLatin1String("tools/list")) {
        reply(JsonRpc::result(message.id, QJsonObject {{QStringLiteral("tools"), m_tools.list()}}));
    } else if (method == QLatin1String("tools/call")) {
        const QString name = message.params.value(QLatin1String("name")).toString();
        const QJsonValue arguments = message.params.value(QLatin1String("arguments"));
        if (!m_tools.serves(name)) {
            reply(JsonRpc::error(message.id, JsonRpc::InvalidParams,
                                 QStringLiteral("Unknown tool: ") + name));
            return;
        }
        // Absent and null arguments pass as an empty object, but an array or a string must be
        // stopped here: toObject() would quietly make it an empty object as well.
        if (!arguments.isUndefined() && !arguments.isNull() && !arguments.isObject()) {
            reply(JsonRpc::error(message.id, JsonRpc::InvalidParams,
                                 QStringLiteral("Invalid params: \"arguments\" must be an "
                                                "object.")));
            return;
        }
        if (const std::optional<QString> refusal
            = m_tools.argumentsRefusal(name, arguments.toObject())) {
            reply(JsonRpc::error(message.id, JsonRpc::InvalidParams,
                                 QStringLiteral("Invalid params: ") + *refusal));
            return;
        }
        const QByteArray key = idKey(message.id);
        auto call = std::make_shared<CloudCalls::Call>();
        if (m_tools.writes(name))
            call->idempotencyKey = m_retryKeys.begin(name, arguments.toObject());
        // A second call under an id still out is served, but only the first can be cancelled.
        if (!m_calls.contains(key))
            m_calls.insert(key, call);
        // Counted before the tool starts, since one that refuses its input, as createArtifact does
        // for "..", calls back before it returns; counted afterwards, the callback would reach -1
        // and miss the idle call.
        ++m_callsOut;
        m_tools.call(
            name, arguments.toObject(),
            [this, key, call, id = message.id](const WorkspaceTools::Outcome &outcome) {
                // With two calls under one id the list holds the first; the second's end must not
                // take that entry away, or the first could no longer be cancelled.
                if (m_calls.value(key) == call)
                    m_calls.remove(key);
                if (!call->idempotencyKey.isEmpty())
                    m_retryKeys.ended(call->idempotencyKey, !call->cancelled);
                // A cancelled call sends nothing but still counts down, else isBusy() would stay
                // true and main would not quit once its input had closed.
                if (call->cancelled) {
                    if (--m_callsOut == 0)
                        m_idle();
                    return;
                }
                const QJsonObject content {{QStringLiteral("type"), QStringLiteral("text")},
                                           {QStringLiteral("text"), outcome.text}};
                reply(
                    JsonRpc::result(id,
                                    QJsonObject {{QStringLiteral("content"), QJsonArray {content}},
                                                 {QStringLiteral("isError"), outcome.isError}}));
                if (--m_callsOut == 0)
                    m_idle();
            },
            call);
    } else {
        reply(JsonRpc::error(message.id, JsonRpc::MethodNotFound,
                             QStringLiteral("Method not found: ") + method));
    }
}

void McpServer::cancel(const QJsonValue &requestId)
{
    // An unknown or finished request is no error: the cancellation crossed its answer.
    if (!requestId.isString() && !requestId.isDouble())
        return;
    // An id not in the list gives a null pointer, and nothing more is done. The key is left to a
    // retry only when cancel() returns false and the call has one.
    const std::shared_ptr<CloudCalls::Call> call = m_calls.value(idKey(requestId));
    // What has left may have been done: the agent's retry of it is answered what it did.
    if (call && !CloudCalls::cancel(*call) && !call->idempotencyKey.isEmpty())
        m_retryKeys.cancelledAfterSending(call->idempotencyKey);
}
