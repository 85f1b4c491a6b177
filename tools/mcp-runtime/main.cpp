// tallowin-mcp: a local stand-in of the MCP runtime that tallowin-mcp-helper starts. It speaks
// MCP over standard input and output (JSON-RPC 2.0, one message a line) and serves the
// workspace's tools as calls of the cloud API, with what the helper hands it in its
// environment. Standard output carries protocol messages only. Started with a hook word, it
// answers that one hook of the AI tool instead and ends.
#include "cloud_calls.h"
#include "hook_run.h"
#include "line_reader.h"
#include "mcp_server.h"
#include "runtime_settings.h"
#include "workspace_tools.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <unistd.h>

namespace {

void writeLine(const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written
            = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0)
            return;
        done += written;
    }
}

} // namespace

// A hook: the tool's JSON on standard input, one JSON answer on standard output.
int runHook(CloudCalls &cloud, TallowinKit::SystemClock &clock, const QString &hookWord)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    const QByteArray request = input.readAll();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    HookRun::Options options;
    options.hookWord = hookWord;
    options.approvalMode = environment.value(QStringLiteral("TALLOWIN_APPROVAL_MODE")).trimmed();
    options.gateProbe
        = environment.value(QStringLiteral("TALLOWIN_GATE_PROBE")) == QLatin1String("1");
    HookRun hook(cloud, clock, clock, options, [](const QJsonObject &answer) {
        writeLine(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(0, &hook, [&hook, &request] { hook.start(request); });
    return QCoreApplication::exec();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TallowinKit::SystemClock clock;
    CloudCalls cloud(RuntimeSettings::fromEnvironment(QProcessEnvironment::systemEnvironment()),
                     clock);
    // The helper passes the tool's hook word as the only argument.
    if (const QStringList arguments = QCoreApplication::arguments();
        arguments.size() >= 2 && HookAnswers::hookWords().contains(arguments.at(1)))
        return runHook(cloud, clock, arguments.at(1));
    WorkspaceTools tools(cloud);
    // The client closing its end ends the runtime once the calls still out are answered.
    bool inputEnded = false;
    const RuntimeSettings &settings = cloud.settings();
    McpServer server(
        tools, clock, writeLine,
        [&inputEnded] {
            if (inputEnded)
                QCoreApplication::quit();
        },
        RetryKeyFile::forAgent(settings.baseUrl().toString(), settings.workspaceId,
                               settings.agentId));
    // An overlong request is answered for its id, so the client's call fails at once rather
    // than at its time-out.
    JsonRpc::OverlongIdReader overlongId;
    LineReader lines(
        JsonRpc::maxMessageBytes,
        [&server, &overlongId](const QByteArray &line, bool overlong) {
            if (overlong) {
                writeLine(JsonRpc::overlongMessageError(overlongId.id()));
                overlongId.reset();
            } else {
                server.receive(line);
            }
        },
        [&overlongId](const char *bytes, qsizetype count) { overlongId.feed(bytes, count); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[65536];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            return;
        if (count <= 0) {
            input.setEnabled(false);
            inputEnded = true;
            lines.finish();
            if (!server.isBusy())
                QCoreApplication::quit();
            return;
        }
        lines.append(buffer, count);
    });
    return app.exec();
}
