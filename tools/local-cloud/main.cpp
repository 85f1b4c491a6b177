// tallowin-local-cloud: the local stand-in of the cloud server, for running the application
// without the cloud. Prints its base URL on the first line of standard output and, when asked,
// the publishable key of its hosted-authentication stand-in on the second. With a state file it
// keeps the workspace between runs (and comes back on the port it had); without one its state
// lives in memory only. A new state holds the development user's workspace; with a demo agent,
// the workspace's roster holds one agent to try the program with.
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "roster.h"
#include "state_file.h"

#include "tallowin_kit/connection_limits.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

const QString demoAgentId = QStringLiteral("coder");

// The development user's first workspace, or null.
LocalCloud::Workspace *developmentWorkspace(LocalCloud::CloudState &state)
{
    for (LocalCloud::Workspace &workspace : state.workspaces()) {
        if (state.roleOf(workspace, LocalCloud::LocalCloudServer::developmentUser.id))
            return &workspace;
    }
    return nullptr;
}

// "Coder" on the workspace's roster, run by the tool of `kind` (a kept roster's Coder takes the
// tool asked for now).
void putDemoAgent(LocalCloud::CloudState &state, const QString &workspaceId, const QString &kind)
{
    QList<QJsonObject> &agents = state.area<LocalCloud::Roster>().workspaces[workspaceId].agents;
    for (QJsonObject &agent : agents) {
        if (agent.value(QStringLiteral("agent_id")).toString() == demoAgentId) {
            agent.insert(QStringLiteral("kind"), kind);
            return;
        }
    }
    agents << QJsonObject {{QStringLiteral("id"), QStringLiteral("agt_coder")},
                           {QStringLiteral("agent_id"), demoAgentId},
                           {QStringLiteral("display_name"), QStringLiteral("Coder")},
                           {QStringLiteral("kind"), kind},
                           {QStringLiteral("created_at"), state.timestamp()}};
}

// The development user's account at the sign-in stand-in, with the password of this run.
void putDeveloperAccount(LocalCloud::HostedAuthStandIn &auth, const QString &password)
{
    const LocalCloud::User &user = LocalCloud::LocalCloudServer::developmentUser;
    if (LocalCloud::HostedAuthStandIn::UserRecord *kept = auth.userByEmail(user.email)) {
        kept->account.password = password;
        kept->account.passwordDigest.reset();
        return;
    }
    LocalCloud::AuthAccount developer;
    developer.id = user.id;
    developer.email = user.email;
    developer.password = password;
    auth.addAccount(developer);
}

} // namespace

int main(int argc, char **argv)
{
    // Ending by a signal is an ordinary quit: the state is saved and the file closed. Blocked
    // before any thread starts, so only the notifier below receives them.
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&quitSignals, signal);
    pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);
    const int quitSignalsFd = signalfd(-1, &quitSignals, SFD_CLOEXEC | SFD_NONBLOCK);

    // A descriptor per connection: as many as the system lets this process have.
    TallowinKit::raiseDescriptorLimit();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tallowin-local-cloud"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-in of the Tallowin cloud server."));
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (0 picks a free one; the default: the port the state "
                       "file's last run had, else a free one)."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption workspaceOption(
        QStringLiteral("workspace"),
        QStringLiteral("Name of the workspace the development user starts with."),
        QStringLiteral("name"), QStringLiteral("Local workspace"));
    const QCommandLineOption emptyOption(QStringLiteral("empty"),
                                         QStringLiteral("Start without any workspace."));
    const QCommandLineOption stateOption(
        QStringLiteral("state-file"),
        QStringLiteral("Keep the state in this file between runs (made when missing). Without "
                       "one, the state lives in memory only."),
        QStringLiteral("path"));
    const QCommandLineOption freshOption(
        QStringLiteral("fresh"),
        QStringLiteral("Discard what the state file holds and start afresh."));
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
    parser.addOptions({portOption, workspaceOption, emptyOption, stateOption, freshOption,
                       keyOption, passwordOption, demoAgentOption});
    parser.process(app);

    QTextStream err(stderr);
    bool numeric = false;
    const uint port = parser.value(portOption).toUInt(&numeric);
    if (!numeric || port > 65535) {
        err << "tallowin-local-cloud: --port takes a number from 0 to 65535\n";
        return 2;
    }
    static const QStringList demoKinds {QStringLiteral("claude"), QStringLiteral("codex"),
                                        QStringLiteral("cursor"), QStringLiteral("antigravity"),
                                        QStringLiteral("ollama")};
    const QString demoKind = parser.value(demoAgentOption).trimmed().toLower();
    if (parser.isSet(demoAgentOption) && !demoKinds.contains(demoKind)) {
        err << "tallowin-local-cloud: --demo-agent takes one of "
            << demoKinds.join(QStringLiteral(", ")) << "\n";
        return 2;
    }
    if (parser.isSet(freshOption) && !parser.isSet(stateOption)) {
        err << "tallowin-local-cloud: --fresh needs --state-file\n";
        return 2;
    }

    LocalCloud::LocalCloudServer server;
    LocalCloud::CloudState &state = server.state();
    bool fresh = true;
    if (parser.isSet(stateOption)) {
        const QString path = parser.value(stateOption);
        LocalCloud::StateFile::Opened opened
            = LocalCloud::StateFile::open(path, parser.isSet(freshOption));
        if (!opened.file) {
            err << "tallowin-local-cloud: cannot keep the state in " << path << ": "
                << opened.refusal << "\n";
            if (!opened.inUse)
                err << "Nothing in it was changed; --fresh discards it and starts afresh.\n";
            return 1;
        }
        fresh = opened.file->isNew();
        err << "tallowin-local-cloud: state " << (fresh ? "made in " : "reopened from ")
            << opened.file->path() << Qt::endl;
        state.keepIn(std::move(opened.file));
    }

    // A kept state comes back where its clients were told to reach it.
    const quint16 keptPort = quint16(state.baseUrl.port(0));
    const bool reusePort = !parser.isSet(portOption) && keptPort > 0;
    if (!server.listen(reusePort ? keptPort : quint16(port))) {
        if (!reusePort || !server.listen(0)) {
            err << "tallowin-local-cloud: cannot listen on 127.0.0.1:"
                << (reusePort ? keptPort : port) << "\n";
            return 1;
        }
        err << "tallowin-local-cloud: port " << keptPort << " of the last run is taken; "
            << "its clients' stored addresses no longer reach this one" << Qt::endl;
    }

    if (fresh && !parser.isSet(emptyOption)) {
        const LocalCloud::Workspace &workspace
            = state.createWorkspace(parser.value(workspaceOption), QStringLiteral("local"),
                                    LocalCloud::LocalCloudServer::developmentUser.id);
        state.area<LocalCloud::Roster>().workspaces[workspace.id].agents
            << LocalCloud::Roster::serverRows(state.timestamp());
    }
    if (!demoKind.isEmpty()) {
        if (const LocalCloud::Workspace *workspace = developmentWorkspace(state))
            putDemoAgent(state, workspace->id, demoKind);
    }
    // The development user can also sign in through the hosted-authentication stand-in.
    putDeveloperAccount(server.auth(), parser.value(passwordOption));
    if (const std::optional<QString> error = state.saveChanges()) {
        err << "tallowin-local-cloud: cannot write the state file: " << *error << "\n";
        return 1;
    }

    QSocketNotifier quitNotifier(quitSignalsFd, QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, [quitSignalsFd] {
        signalfd_siginfo received;
        while (read(quitSignalsFd, &received, sizeof received) == ssize_t(sizeof received)) { }
        QCoreApplication::quit();
    });

    QTextStream out(stdout);
    out << server.baseUrl().toString() << Qt::endl;
    if (parser.isSet(keyOption))
        out << server.publishableKey() << Qt::endl;
    const int status = app.exec();
    if (const std::optional<QString> error = state.saveChanges()) {
        err << "tallowin-local-cloud: cannot write the state file: " << *error << "\n";
        return 1;
    }
    close(quitSignalsFd);
    return status;
}
