#pragma once

#include "json_rpc.h"
#include "retry_keys.h"
#include "workspace_tools.h"

#include <QByteArray>
#include <QHash>

#include <functional>
#include <memory>

// The MCP server over one stream of lines: "initialize", "notifications/initialized", "ping",
// "tools/list" and "tools/call". Every message is served as it comes: tool calls run side by
// side and each is answered when it ends, so a slow call holds up neither the others nor a
// ping. A malformed line, an unknown method or an unknown tool gets a JSON-RPC error and the
// server goes on, and so do arguments the tool's schema does not take. A call named by
// "notifications/cancelled" is never answered, as MCP asks; when none of its requests has left
// for the workspace yet it is stopped, else it runs on, and a call that writes leaves its
// idempotency key to the agent's retry (`RetryKeys`).
class McpServer
{
public:
    using Write = std::function<void(const QByteArray &line)>;

    // `idle` runs whenever the last call still out is answered; `retryKeys`, when given, keeps
    // the keys of cancelled calls for the agent's next runtime.
    McpServer(WorkspaceTools &tools, const TallowinKit::Clock &clock, Write write,
              std::function<void()> idle, std::optional<RetryKeyFile> retryKeys = std::nullopt);

    // One line read from the client.
    void receive(const QByteArray &line);
    // True while a tool call is still out.
    bool isBusy() const { return m_callsOut > 0; }

private:
    void serve(const JsonRpc::Message &message);
    void reply(const QByteArray &line);

    void cancel(const QJsonValue &requestId);

    WorkspaceTools &m_tools;
    RetryKeys m_retryKeys;
    Write m_write;
    std::function<void()> m_idle;
    int m_callsOut = 0;
    // The calls still out by their id's JSON text ("7" and "\"7\"" are two ids).
    QHash<QByteArray, std::shared_ptr<CloudCalls::Call>> m_calls;
};
