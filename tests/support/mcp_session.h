#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <optional>

namespace TestSupport {

// An MCP server started as a real child process and spoken to over its pipes, one JSON-RPC
// message a line, as an AI tool speaks to it.
class McpSession
{
public:
    McpSession() = default;
    ~McpSession();
    McpSession(const McpSession &) = delete;
    McpSession &operator=(const McpSession &) = delete;

    // Starts `program` with `arguments` in `environment`; false when it does not start.
    bool start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment);

    // Sends one line as it is.
    void sendLine(const QByteArray &line);
    // Sends a request with the next id and returns the reply that carries that id, or none
    // when none came within 30 s (each reply of another id is kept for `nextReply`).
    std::optional<QJsonObject> request(const QString &method, const QJsonObject &params = {});
    void notify(const QString &method, const QJsonObject &params = {});
    // The next reply (one kept by `request` first) as an object, or none within 30 s.
    std::optional<QJsonObject> nextReply();

    // "initialize" then "notifications/initialized"; the initialize result.
    std::optional<QJsonObject> initialize();
    // The names "tools/list" gives.
    QStringList toolNames();
    // "tools/call": the result {content, isError}, or none.
    std::optional<QJsonObject> callTool(const QString &name, const QJsonObject &arguments);
    // The text of a call's first content item, parsed as JSON when it is.
    static QJsonValue resultData(const QJsonObject &result);

    // Closes standard input and waits for the exit; the exit code, or none.
    std::optional<int> closeInput();
    QByteArray standardError();
    QProcess &process() { return m_process; }

private:
    std::optional<QJsonObject> nextLine();

    QProcess m_process;
    QList<QJsonObject> m_kept;
    int m_nextId = 1;
};

} // namespace TestSupport
