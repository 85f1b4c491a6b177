// A second process that reads one workspace credential the way the helper program does: same
// keyring schema, same scopes and search order. Prints "found <workspace> <key id>" or
// "missing"; never the key itself.
#include "api/credentials/credential_broker.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: credential_reader <schema> <account> [access group]\n";
        return 2;
    }
    const std::optional<QString> group
        = args.size() > 3 ? std::optional<QString>(args[3]) : std::nullopt;
    const CredentialBroker broker(KeychainStore::forAccessGroup(group), Keyring(args[1]));
    const CredentialLoad loaded = broker.load(args[2]);
    QTextStream out(stdout);
    if (const auto *credential = std::get_if<WorkspaceCredential>(&loaded))
        out << "found " << credential->workspaceId << ' ' << credential->keyId.value_or(QString())
            << '\n';
    else
        out << "missing\n";
    return 0;
}
