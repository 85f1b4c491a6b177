/*
 * Talks line-based JSON-RPC with a child process, numbering requests from 1. request() writes a
 * line and reads until its own id comes back, setting other messages aside in m_kept, which
 * nextReply() empties before it reads the pipe again. start() comes first, then initialize()
 * before any tool call; closeInput() lets the server end by itself, and the destructor kills one
 * that is still running.
 */
#include "mcp_session.h"

#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace std::chrono_literals;

namespace TestSupport {

McpSession::~McpSession()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
}

bool McpSession::start(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments);
    return m_process.waitForStarted(30'000);
}

void McpSession::sendLine(const QByteArray &line)
{
    m_process.write(line + '\n');
}

std::optional<QJsonObject> McpSession::nextReply()
{
    if (!m_kept.isEmpty())
        return m_kept.takeFirst();
    return nextLine();
}

std::optional<QJsonObject> McpSession::nextLine()
{
    // Waiting for a complete line keeps half a message from being parsed.
    if (!waitUntil([&] { return m_process.canReadLine(); }, 30s))
        return std::nullopt;
    // A line that is not a JSON object comes back as an empty object, not as none; none means the
    // wait ran out.
    return QJsonDocument::fromJson(m_process.readLine()).object();
}

std::optional<QJsonObject> McpSession::request(const QString &method, const QJsonObject &params)
{
    const int id = m_nextId++;
    QJsonObject message {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.isEmpty())
        message.insert("params", params);
    // Compact output has no line breaks, which matters because a line break ends the message.
    sendLine(QJsonDocument(message).toJson(QJsonDocument::Compact));
    QList<QJsonObject> others;
    std::optional<QJsonObject> found;
    while (!found) {
        const std::optional<QJsonObject> reply = nextLine();
        if (!reply)
            break;
        // A notification has no id and so never matches. If id 3 is awaited and id 2, a
        // notification and id 3 arrive, the first two are kept in that order. The 30 s wait starts
        // anew for each line.
        if (reply->value("id") == QJsonValue(id))
            found = reply;
        else
            others.append(*reply);
    }
    // Also reached when no reply came, so messages read meanwhile are not lost.
    m_kept.append(others);
    return found;
}

void McpSession::notify(const QString &method, const QJsonObject &params)
{
    QJsonObject message {{"jsonrpc", "2.0"}, {"method", method}};
    if (!params.isEmpty())
        message.insert("params", params);
    sendLine(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> McpSession::initialize()
{
    const std::optional<QJsonObject> reply
        = request("initialize",
                  {{"protocolVersion", "2025-06-18"},
                   {"capabilities", QJsonObject {}},
                   {"clientInfo", QJsonObject {{"name", "test"}, {"version", "1"}}}});
    notify("notifications/initialized");
    if (!reply)
        return std::nullopt;
    // An error reply has no "result" and gives an empty object here, whereas callTool() gives none
    // for it.
    return reply->value("result").toObject();
}

QStringList McpSession::toolNames()
{
    QStringList names;
    const std::optional<QJsonObject> reply = request("tools/list");
    if (!reply)
        return names;
    for (const QJsonValue &tool : reply->value("result").toObject().value("tools").toArray())
        names.append(tool.toObject().value("name").toString());
    return names;
}

std::optional<QJsonObject> McpSession::callTool(const QString &name, const QJsonObject &arguments)
{
    const std::optional<QJsonObject> reply
        = request("tools/call", {{"name", name}, {"arguments", arguments}});
    if (!reply || !reply->contains("result"))
        return std::nullopt;
    return reply->value("result").toObject();
}

QJsonValue McpSession::resultData(const QJsonObject &result)
{
    // With no content items each step yields an empty value, and the result is an empty string.
    const QString text
        = result.value("content").toArray().first().toObject().value("text").toString();
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    // Plain text such as "done" does not parse as JSON and is returned unchanged.
    return text;
}

std::optional<int> McpSession::closeInput()
{
    // The server sees the end of its input, its cue to exit.
    m_process.closeWriteChannel();
    if (!waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 30s))
        return std::nullopt;
    return m_process.exitCode();
}

QByteArray McpSession::standardError()
{
    // Reading empties the buffer, so each call gives only what arrived since the last.
    return m_process.readAllStandardError();
}

} // namespace TestSupport
