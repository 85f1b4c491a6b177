// A second process that looks up one item with a given bound on the wait for the Secret Service
// (a test's private session bus cannot be swapped in once a process has used its own). Prints
// "status <keyring status>".
#include "api/credentials/keyring.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool valid = args.size() == 2;
    const int waitMs = valid ? args[1].toInt(&valid) : 0;
    if (!valid) {
        QTextStream(stderr) << "usage: keyring_status <wait in ms>\n";
        return 2;
    }
    const Keyring keyring(Keyring::defaultSchemaName, std::chrono::milliseconds(waitMs));
    const KeyringLookup found
        = keyring.find(QStringLiteral("com.tallowin.test.wait"), QStringLiteral("account"));
    QTextStream(stdout) << "status " << found.status << '\n';
    return 0;
}
