/*
 * Runs one MCP server as a child process and talks to it over two pipes in JSON-RPC, one message
 * per line. connect() comes first: it starts the child, stores its pid and pipe ends and does the
 * handshake, and the destructor ends the child. answer() splits a dispatch with read(), then goes
 * through callTool(), request() and readLine() for its tool calls. Calls run one at a time, each
 * waiting for its own reply. Below answer(), failures travel as optional strings, empty meaning
 * success.
 */
#include "mcp_agent.h"

#include "mcp_server_entry.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

extern char **environ;

namespace {

// How long the server gets for each answer.
constexpr int answerTimeoutMs = 30'000;

// Monotonic, so a change of the wall clock can't stretch or cut a deadline.
long long steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The pattern needs a capture group, as group 1 is what comes back. No match gives an empty
// string, which callers test with isEmpty().
QString firstMatch(const QString &text, const char *pattern)
{
    const QRegularExpressionMatch match
        = QRegularExpression(QString::fromLatin1(pattern)).match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

McpAgent::McpAgent(Log log)
    : m_log(std::move(log))
{ }

McpAgent::~McpAgent()
{
    // The descriptors and the pid start at -1, so an agent that never started a server closes
    // nothing and waits for nothing.
    if (m_toServer >= 0)
        ::close(m_toServer);
    if (m_fromServer >= 0)
        ::close(m_fromServer);
    if (m_pid > 0) {
        // Standard input closed ends the server; a stuck one is stopped.
        const long long deadline = steadyMs() + 2'000;
        // WNOHANG makes waitpid return 0 only while the child still runs; once it has ended, this
        // same call reaps it.
        while (waitpid(m_pid, nullptr, WNOHANG) == 0) {
            if (steadyMs() > deadline) {
                kill(m_pid, SIGKILL);
                // SIGKILL can't be ignored, so this blocking wait ends and leaves no zombie.
                waitpid(m_pid, nullptr, 0);
                break;
            }
            usleep(10'000);
        }
    }
}

QString McpAgent::configFile(const std::string &persona)
{
    if (persona == "claude")
        return QStringLiteral(".mcp.json");
    if (persona == "codex")
        return QStringLiteral(".codex/config.toml");
    if (persona == "cursor-agent")
        return QStringLiteral(".cursor/mcp.json");
    return {};
}

const QStringList &McpAgent::serverVariables(const std::string &persona)
{
    // Static because the function returns a reference, which must outlive the call.
    static const QStringList all;
    return persona == "codex" ? TestSupport::codexServerVariables() : all;
}

bool McpAgent::connect(const std::string &persona)
{
    const QString file = configFile(persona);
    // The file is looked up from the current directory, so the process must run in the folder that
    // holds the configuration. A persona without a file takes the same exit as a missing entry.
    const std::optional<TestSupport::McpServerEntry> entry = file.isEmpty()
        ? std::nullopt
        : TestSupport::readMcpServerEntry(QDir::current().filePath(file));
    if (!entry) {
        m_log("mcp", "no tallowin server in " + utf8(file));
        return false;
    }
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) {
        m_log("mcp", "no pipes");
        return false;
    }
    // These byte arrays own the characters argv points to, so they must stay alive and unchanged
    // until the child has called execve. The same holds for environmentBytes and envp below.
    std::vector<QByteArray> argumentBytes {entry->command.toLocal8Bit()};
    for (const QString &arg : entry->args)
        argumentBytes.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : argumentBytes)
        argv.push_back(arg.data());
    // execve finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    // Made before the fork: the child only swaps itself for the server.
    const QProcessEnvironment server = TestSupport::serverEnvironment(
        QProcessEnvironment::systemEnvironment(), serverVariables(persona), *entry);
    std::vector<QByteArray> environmentBytes;
    for (const QString &name : server.keys())
        environmentBytes.push_back((name + QLatin1Char('=') + server.value(name)).toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &variable : environmentBytes)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const QByteArray errors
        = qgetenv("FAKE_CLI_HOME") + "/" + QByteArray::fromStdString(persona) + ".mcp-stderr";

    const pid_t pid = fork();
    if (pid == 0) {
        // The child reads requests from the first pipe and writes answers to the second, so
        // anything the server prints on standard output arrives as protocol lines.
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        // Append mode keeps the errors of earlier servers. If the file can't be opened, the server
        // shares this process's standard error.
        if (FILE *err = std::fopen(errors.constData(), "a"))
            dup2(fileno(err), STDERR_FILENO);
        ::close(input[1]);
        ::close(output[0]);
        // execve doesn't search PATH, and it returns only on failure.
        execve(argv.front(), argv.data(), envp.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or flush twice. The parent notices a failed start as end of file, so the
        // handshake gets no answer.
        _exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    // The parent has dropped the server's two ends by now. Had it kept the write end of the output
    // pipe, a dead server would never show as end of file.
    if (pid < 0) {
        ::close(input[1]);
        ::close(output[0]);
        m_log("mcp", "could not start " + utf8(entry->command));
        return false;
    }
    // Set before the handshake because request() works on these members; from here on the
    // destructor cleans up.
    m_pid = pid;
    m_toServer = input[1];
    m_fromServer = output[0];

    const std::optional<QJsonObject> init
        = request(QStringLiteral("initialize"),
                  {{"protocolVersion", "2025-06-18"},
                   {"capabilities", QJsonObject {}},
                   {"clientInfo",
                    QJsonObject {{"name", QString::fromStdString(persona)}, {"version", "1"}}}});
    // An error reply has no "result", so a refused handshake ends here just like silence.
    if (!init || !init->contains(QLatin1String("result"))) {
        m_log("mcp", "no answer to initialize");
        return false;
    }
    // A notification carries no id and gets no reply. Sent through request(), it would wait until
    // the timeout.
    const QByteArray initialized = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
    ::write(m_toServer, (initialized + '\n').constData(), size_t(initialized.size() + 1));
    const std::optional<QJsonObject> listed = request(QStringLiteral("tools/list"), {});
    for (const QJsonValue &tool :
         listed ? listed->value("result").toObject().value("tools").toArray() : QJsonArray())
        m_tools.append(tool.toObject().value("name").toString());
    m_log("mcp", "connected " + std::to_string(m_tools.size()) + " tools");
    return !m_tools.isEmpty();
}

// Takes one line without its line feed and keeps the rest for the next call: with "A\nB" pending,
// the line is "A" and "B" stays in m_pending.
bool McpAgent::readLine(QByteArray &line)
{
    // One deadline covers the whole line, so a server that trickles bytes can't renew it.
    const long long deadline = steadyMs() + answerTimeoutMs;
    while (true) {
        const qsizetype end = m_pending.indexOf('\n');
        if (end >= 0) {
            line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            return true;
        }
        const long long left = deadline - steadyMs();
        if (left <= 0)
            return false;
        pollfd p {m_fromServer, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0)
            return false;
        char buffer[65536];
        const ssize_t count = ::read(m_fromServer, buffer, sizeof buffer);
        // Zero means the server closed its output, a negative count an error; either ends the wait
        // at once.
        if (count <= 0)
            return false;
        m_pending.append(buffer, count);
    }
}

std::optional<QJsonObject> McpAgent::request(const QString &method, const QJsonObject &params)
{
    if (m_toServer < 0)
        return std::nullopt;
    const int id = m_nextId++;
    // Compact JSON holds no raw line feed, since those inside strings are escaped, so the one
    // added here is the only message boundary.
    const QByteArray line
        = QJsonDocument(
              QJsonObject {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}})
              .toJson(QJsonDocument::Compact)
        + '\n';
    if (::write(m_toServer, line.constData(), size_t(line.size())) != line.size())
        return std::nullopt;
    QByteArray reply;
    // Lines with another id, such as notifications, are dropped, as are lines that aren't JSON:
    // they parse to an empty object without an id. Each line read gets a fresh timeout.
    while (readLine(reply)) {
        const QJsonObject object = QJsonDocument::fromJson(reply).object();
        if (object.value("id") == QJsonValue(id))
            return object;
    }
    return std::nullopt;
}

std::optional<QString> McpAgent::callTool(const QString &name, const QJsonObject &arguments,
                                          QJsonObject *data)
{
    const std::optional<QJsonObject> reply
        = request(QStringLiteral("tools/call"), {{"name", name}, {"arguments", arguments}});
    // The tool's answer: its error's words, or its data as JSON text.
    const QString answer = reply ? reply->value("result")
                                       .toObject()
                                       .value("content")
                                       .toArray()
                                       .first()
                                       .toObject()
                                       .value("text")
                                       .toString()
                                 : QString();
    QString failure;
    if (!reply)
        failure = QStringLiteral("no answer");
    else if (reply->contains("error"))
        failure = reply->value("error").toObject().value("message").toString();
    else if (reply->value("result").toObject().value("isError").toBool())
        failure = answer;
    m_log("mcp-call", utf8(name) + (failure.isEmpty() ? " ok" : " failed: " + utf8(failure)));
    if (failure.isEmpty()) {
        // Filled only on success; an answer that isn't a JSON object leaves it empty.
        if (data)
            *data = QJsonDocument::fromJson(answer.toUtf8()).object();
        return std::nullopt;
    }
    return failure;
}

std::optional<QString> McpAgent::record(const Dispatch &dispatch)
{
    const QString about = dispatch.request.left(60);
    if (std::optional<QString> failure
        = callTool(QStringLiteral("tallowin_save_memory"),
                   {{"title", QStringLiteral("Notes on: ") + about},
                    {"content", QStringLiteral("What I found while answering.")}}))
        return failure;
    // Receives the created page's answer, whose object_id the attach call needs, so creating must
    // come first.
    QJsonObject page;
    if (std::optional<QString> failure
        = callTool(QStringLiteral("tallowin_create_artifact"),
                   {{"filename", QStringLiteral("report.html")},
                    {"content",
                     QStringLiteral("<!doctype html><h1>Report</h1><p>") + about
                         + QStringLiteral("</p>")}},
                   &page))
        return failure;
    // Only a card's room takes the page: a reply outside a room leaves it with the files.
    if (!dispatch.card.isEmpty()) {
        if (std::optional<QString> failure
            = callTool(QStringLiteral("tallowin_attach_to_work_package"),
                       {{"objectId", page.value("object_id").toString()},
                        {"edgeType", QStringLiteral("produced")},
                        {"metadata", QJsonObject {{"task_id", dispatch.card}}}}))
            return failure;
    }
    return callTool(QStringLiteral("tallowin_record_decision"),
                    {{"title", QStringLiteral("Decided: ") + about},
                     {"rationale", QStringLiteral("The request asked for it.")}});
}

McpAgent::Dispatch McpAgent::read(const QString &text)
{
    Dispatch dispatch;
    // The request ends at the first em dash with two spaces on each side; without one, the whole
    // text is the request.
    const qsizetype note = text.indexOf(QStringLiteral("  \u2014  "));
    dispatch.request = (note >= 0 ? text.left(note) : text).trimmed();
    // The patterns search the whole text, note included. `taskId: "T7"` gives T7, and failing that
    // `(task_id T7)` does.
    dispatch.card = firstMatch(text, R"(taskId: \"([^\"]+)\")");
    if (dispatch.card.isEmpty())
        dispatch.card = firstMatch(text, R"(\(task_id ([^)\s]+)\))");
    dispatch.parentId = firstMatch(text, R"(set parentId \"([^\"]+)\")");
    dispatch.subjectObjectId = firstMatch(text, R"(pass subjectObjectId \"([^\"]+)\")");
    return dispatch;
}

std::string McpAgent::answer(const std::string &dispatchText, const std::string &replyTemplate,
                             const std::string &payloadTemplate, bool records)
{
    const Dispatch dispatch = read(QString::fromStdString(dispatchText));
    if (!isConnected())
        return "No tallowin MCP server: cannot reply on the channel.";
    if (!dispatch.card.isEmpty()) {
        // The order is the card's life cycle, and the first refusal ends the answer, so nothing is
        // published for a card that couldn't be completed.
        for (const char *tool : {"tallowin_claim_task", "tallowin_start_task",
                                 "tallowin_heartbeat_task", "tallowin_complete_task"}) {
            QJsonObject arguments {{"taskId", dispatch.card}};
            if (QLatin1String(tool) == QLatin1String("tallowin_complete_task"))
                arguments.insert("result", QJsonObject {{"summary", "Answered the request."}});
            if (const std::optional<QString> failure
                = callTool(QString::fromLatin1(tool), arguments))
                return "Could not move card " + utf8(dispatch.card) + ": " + utf8(*failure);
        }
    }
    if (records) {
        if (const std::optional<QString> failure = record(dispatch))
            return "Could not record the work: " + utf8(*failure);
    }
    QString reply = QString::fromStdString(replyTemplate);
    reply.replace(QStringLiteral("{request}"), dispatch.request);
    QJsonObject arguments {{"text", reply}};
    // Without a thread or a scope the key is left out, not sent empty.
    if (!dispatch.parentId.isEmpty())
        arguments.insert("parentId", dispatch.parentId);
    if (!dispatch.subjectObjectId.isEmpty())
        arguments.insert("subjectObjectId", dispatch.subjectObjectId);
    if (!payloadTemplate.empty()) {
        QString payload = QString::fromStdString(payloadTemplate);
        // Replaced as plain text before parsing, so the template must put {parent} inside quotes;
        // without a thread it becomes an empty string.
        payload.replace(QStringLiteral("{parent}"), dispatch.parentId);
        const QJsonDocument fields = QJsonDocument::fromJson(payload.toUtf8());
        // Text that fails to parse gives a null document, which is no object either. The card has
        // already been moved by this point.
        if (!fields.isObject())
            return "The scenario's turn.payload is no JSON object.";
        arguments.insert("payload", fields.object());
    }
    if (const std::optional<QString> failure
        = callTool(QStringLiteral("tallowin_publish_event"), arguments))
        return "Could not publish the reply: " + utf8(*failure);
    return utf8(reply);
}
