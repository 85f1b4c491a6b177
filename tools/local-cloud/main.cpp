// tallowin-local-cloud: the local stand-in of the cloud server, for running the application
// without the cloud. Prints its base URL on the first line of standard output.
#include "local_cloud_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tallowin-local-cloud"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-in of the Tallowin cloud server."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption workspaceOption(
        QStringLiteral("workspace"),
        QStringLiteral("Name of the workspace the development user starts with."),
        QStringLiteral("name"), QStringLiteral("Local workspace"));
    const QCommandLineOption emptyOption(QStringLiteral("empty"),
                                         QStringLiteral("Start without any workspace."));
    parser.addOptions({portOption, workspaceOption, emptyOption});
    parser.process(app);

    bool numeric = false;
    const uint port = parser.value(portOption).toUInt(&numeric);
    if (!numeric || port > 65535) {
        QTextStream(stderr) << "tallowin-local-cloud: --port takes a number from 0 to 65535\n";
        return 2;
    }

    LocalCloud::LocalCloudServer server;
    if (!server.listen(quint16(port))) {
        QTextStream(stderr) << "tallowin-local-cloud: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    if (!parser.isSet(emptyOption)) {
        server.state().createWorkspace(parser.value(workspaceOption), QStringLiteral("local"),
                                       LocalCloud::LocalCloudServer::developmentUser.id);
    }
    QTextStream(stdout) << server.baseUrl().toString() << Qt::endl;
    return app.exec();
}
