#pragma once

#include "json_rpc.h"
#include "workspace_tools.h"

#include <QByteArray>

#include <functional>

// The MCP server over one stream of lines: "initialize", "notifications/initialized", "ping",
// "tools/list" and "tools/call". Every message is served as it comes: tool calls run side by
// side and each is answered when it ends, so a slow call holds up neither the others nor a
// ping. A malformed line, an unknown method or an unknown tool gets a JSON-RPC error and the
// server goes on.
class McpServer
{
public:
    using Write = std::function<void(const QByteArray &line)>;

    // `idle` runs whenever the last call still out is answered.
    McpServer(WorkspaceTools &tools, Write write, std::function<void()> idle);

    // One line read from the client.
    void receive(const QByteArray &line);
    // True while a tool call is still out.
    bool isBusy() const { return m_callsOut > 0; }

private:
    void serve(const JsonRpc::Message &message);
    void reply(const QByteArray &line);

    WorkspaceTools &m_tools;
    Write m_write;
    std::function<void()> m_idle;
    int m_callsOut = 0;
};
