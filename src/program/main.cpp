// The desktop program.
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/reset/restart_in_place.h"
#include "app/single_instance.h"
#include "foundation/application_info.h"
#include "program/loaded_libraries.h"
#include "tallowin_kit/connection_limits.h"
#include "ui/shell/tallowin_app.h"

#include <QApplication>

namespace {

// The program's whole run: everything it made is gone when this returns.
int runProgram(int argc, char **argv, QString &program)
{
    QApplication app(argc, argv);
    program = QCoreApplication::applicationFilePath();
    QCoreApplication::setOrganizationName(QStringLiteral("Tallowin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tallowin"));
    QApplication::setQuitOnLastWindowClosed(false);
    ApplicationInfo info = ApplicationInfo::forRunningProgram();
    QCoreApplication::setApplicationVersion(info.version());
    const QStringList arguments = QCoreApplication::arguments();

    // A launch that only carries links hands them to the running copy and ends.
    SingleInstance instance(SingleInstance::socketPath(info.bundleIdentifier()));
    const QList<QUrl> urls = SingleInstance::urlsFromArguments(arguments, info.bundleIdentifier());
    if (!urls.isEmpty() && instance.handOver(urls))
        return 0;

    AppContext::Environment environment {std::move(info), {}};
    TallowinApp tallowin(AppContext::makeDefault(std::move(environment)), &instance, arguments);
    tallowin.launch();
    if (!urls.isEmpty())
        tallowin.delegate().openURLs(urls);
    return tallowin.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // The loopback server holds a descriptor a connection, beside the panes and the files.
    TallowinKit::raiseDescriptorLimit();
    QString program;
    const int code = runProgram(argc, argv, program);
#if defined(__SANITIZE_ADDRESS__)
    // What the libraries leak is reported at exit, under their names.
    keepLoadedLibrariesUntilExit();
#endif
    // A factory reset starts the program again in this same process: whatever waits on it waits on.
    return RestartInPlace::afterRun(code, program);
}
