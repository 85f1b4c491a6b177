// tallowin-local-cloud: the local stand-in of the cloud server, for running the application
// without the cloud. Prints its base URL on the first line of standard output and, when asked,
// the publishable key of its hosted-authentication stand-in on the second. With a demo agent,
// the workspace's roster holds one agent to try the program with.
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "roster.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonObject>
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
    const QCommandLineOption keyOption(
        QStringLiteral("print-publishable-key"),
        QStringLiteral("Print the publishable key of the sign-in stand-in on the second line."));
    const QCommandLineOption passwordOption(
        QStringLiteral("dev-password"),
        QStringLiteral("Password of the development user at the sign-in stand-in."),
        QStringLiteral("password"), QStringLiteral("tallowin-local"));
    const QCommandLineOption demoAgentOption(
        QStringLiteral("demo-agent"),
        QStringLiteral("Put the agent \"Coder\" on the workspace's roster, run by the coding tool "
                       "of this kind (claude, codex, cursor, antigravity, ollama)."),
        QStringLiteral("kind"));
    parser.addOptions(
        {portOption, workspaceOption, emptyOption, keyOption, passwordOption, demoAgentOption});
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
    static const QStringList demoKinds {QStringLiteral("claude"), QStringLiteral("codex"),
                                        QStringLiteral("cursor"), QStringLiteral("antigravity"),
                                        QStringLiteral("ollama")};
    const QString demoKind = parser.value(demoAgentOption).trimmed().toLower();
    if (parser.isSet(demoAgentOption) && !demoKinds.contains(demoKind)) {
        QTextStream(stderr) << "tallowin-local-cloud: --demo-agent takes one of "
                            << demoKinds.join(QStringLiteral(", ")) << "\n";
        return 2;
    }
    if (!parser.isSet(emptyOption)) {
        const LocalCloud::Workspace &workspace
            = server.state().createWorkspace(parser.value(workspaceOption), QStringLiteral("local"),
                                             LocalCloud::LocalCloudServer::developmentUser.id);
        QList<QJsonObject> &agents
            = server.state().area<LocalCloud::Roster>().workspaces[workspace.id].agents;
        agents << LocalCloud::Roster::serverRows(server.state().timestamp());
        if (!demoKind.isEmpty())
            agents << QJsonObject {{QStringLiteral("id"), QStringLiteral("agt_coder")},
                                   {QStringLiteral("agent_id"), QStringLiteral("coder")},
                                   {QStringLiteral("display_name"), QStringLiteral("Coder")},
                                   {QStringLiteral("kind"), demoKind},
                                   {QStringLiteral("created_at"), server.state().timestamp()}};
    }
    // The development user can also sign in through the hosted-authentication stand-in.
    LocalCloud::AuthAccount developer;
    developer.id = LocalCloud::LocalCloudServer::developmentUser.id;
    developer.email = LocalCloud::LocalCloudServer::developmentUser.email;
    developer.password = parser.value(passwordOption);
    server.auth().addAccount(developer);
    QTextStream out(stdout);
    out << server.baseUrl().toString() << Qt::endl;
    if (parser.isSet(keyOption))
        out << server.publishableKey() << Qt::endl;
    return app.exec();
}
