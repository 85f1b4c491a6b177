#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

// The agent side of the fake CLI: like a real CLI it starts the "tallowin" MCP server its
// persona's configuration names (command, arguments and environment as written, in the
// environment the real CLI gives its servers), speaks MCP to
// it over pipes, and answers each dispatch through the tools: it claims, starts, heartbeats and
// completes the card it was handed, if any, then publishes its reply quoting the request.
class McpAgent
{
public:
    using Log = std::function<void(const std::string &kind, const std::string &text)>;

    explicit McpAgent(Log log);
    ~McpAgent();
    McpAgent(const McpAgent &) = delete;
    McpAgent &operator=(const McpAgent &) = delete;

    // The configuration file the persona reads in its working folder, "" when it has none.
    static QString configFile(const std::string &persona);
    // The variables of its own environment the persona hands the server, as the real CLI does
    // (Codex keeps a fixed few); empty: all of them.
    static const QStringList &serverVariables(const std::string &persona);

    // Starts the server and shakes hands; false (with the reason logged) when it cannot.
    bool connect(const std::string &persona);
    bool isConnected() const { return m_pid > 0; }
    const QStringList &tools() const { return m_tools; }

    // One dispatch typed into the CLI; the line shown on screen for its outcome. The fields of
    // `payloadTemplate` (a JSON object, "{parent}" for the thread's event id) join the reply's
    // payload. With `records`, it records what came of the work before it replies, as the start
    // prompt tells an agent to: a note, a page attached to the card's room, and a decision.
    std::string answer(const std::string &dispatch, const std::string &replyTemplate,
                       const std::string &payloadTemplate = {}, bool records = false);

    // What the dispatch text says, for a reply: the request itself (before the protocol note),
    // the card handed over, the thread and the scope.
    struct Dispatch
    {
        QString request;
        QString card;
        QString parentId;
        QString subjectObjectId;
    };
    static Dispatch read(const QString &text);

private:
    std::optional<QJsonObject> request(const QString &method, const QJsonObject &params);
    // A tool call; the error text when the call or the tool failed. `data`, when given, takes
    // the tool's answer.
    std::optional<QString> callTool(const QString &name, const QJsonObject &arguments,
                                    QJsonObject *data = nullptr);
    // The note, the page and the decision of `answer`'s `records`; the error text of the first
    // that failed.
    std::optional<QString> record(const Dispatch &dispatch);
    bool readLine(QByteArray &line);

    Log m_log;
    int m_pid = -1;
    int m_toServer = -1;
    int m_fromServer = -1;
    QByteArray m_pending;
    int m_nextId = 1;
    QStringList m_tools;
};
