#pragma once

#include "json_rpc.h"
#include "workspace_tools.h"

#include <QByteArray>
#include <QList>

#include <functional>

// The MCP server over one stream of lines: "initialize", "notifications/initialized", "ping",
// "tools/list" and "tools/call". Messages are answered in the order they came; a malformed line,
// an unknown method or an unknown tool gets a JSON-RPC error and the server goes on.
class McpServer
{
public:
    using Write = std::function<void(const QByteArray &line)>;

    McpServer(WorkspaceTools &tools, Write write);

    // One line read from the client.
    void receive(const QByteArray &line);
    // True while a tool call is still out.
    bool isBusy() const { return m_busy; }
    // Called whenever the server becomes idle.
    std::function<void()> idle;

private:
    void serveNext();
    void serve(const JsonRpc::Message &message);
    void reply(const QByteArray &line);

    WorkspaceTools &m_tools;
    Write m_write;
    QList<QByteArray> m_waiting;
    bool m_busy = false;
    bool m_serving = false;
};
