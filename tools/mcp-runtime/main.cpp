// tallowin-mcp: a local stand-in of the MCP runtime that tallowin-mcp-helper starts. It speaks
// MCP over standard input and output (JSON-RPC 2.0, one message a line) and serves the
// workspace's tools as calls of the cloud API, with what the helper hands it in its
// environment. Standard output carries protocol messages only. Started with a hook word, it
// answers that one hook of the AI tool instead and ends.
#include "cloud_calls.h"
#include "hook_run.h"
#include "mcp_server.h"
#include "runtime_settings.h"
#include "workspace_tools.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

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
int runHook(CloudCalls &cloud, const QString &hookWord)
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
    HookRun hook(cloud, options, [](const QJsonObject &answer) {
        writeLine(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(0, &hook, [&hook, &request] { hook.start(request); });
    return QCoreApplication::exec();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CloudCalls cloud(RuntimeSettings::fromEnvironment(QProcessEnvironment::systemEnvironment()));
    // The helper passes the tool's hook word as the only argument.
    if (const QStringList arguments = QCoreApplication::arguments();
        arguments.size() >= 2 && HookAnswers::hookWords().contains(arguments.at(1)))
        return runHook(cloud, arguments.at(1));
    WorkspaceTools tools(cloud);
    McpServer server(tools, writeLine);

    // The client closing its end ends the runtime once the calls still out are answered.
    bool inputEnded = false;
    server.idle = [&] {
        if (inputEnded)
            QCoreApplication::quit();
    };
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[65536];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            inputEnded = true;
            if (!pending.isEmpty())
                server.receive(std::exchange(pending, {}));
            if (!server.isBusy())
                QCoreApplication::quit();
            return;
        }
        pending.append(buffer, count);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            server.receive(line);
        }
    });
    return app.exec();
}
