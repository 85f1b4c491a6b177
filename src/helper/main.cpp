// tallowin-mcp-helper: started by AI tools as their MCP server and as their hook command. It
// reads the workspace credential from the keyring and starts the MCP runtime with it.
// Standard output belongs to the tool and the runtime: the helper itself never writes to it.
#include "helper_error_report.h"
#include "helper_run.h"

#include <QtGlobal>

extern char **environ;

int main(int argc, char **argv)
{
    // Standard error carries only the one error line the tools read; library warnings stay out.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    EnvironmentEntries environment;
    for (char **entry = environ; entry && *entry; ++entry)
        environment.append(QByteArray(*entry));

    const HelperPreparation prepared
        = prepareRuntimeLaunch(arguments, environment, runningProgramFolder(), Keyring());
    if (const auto *error = std::get_if<BrokerError>(&prepared))
        reportHelperError(*error);
    if (std::holds_alternative<QuietExit>(prepared))
        return 0;
    const auto status = runRuntime(std::get<RuntimeLaunch>(prepared));
    if (!status)
        reportHelperError(BrokerError(BrokerError::Kind::HelperMissingRuntime));
    return *status;
}
