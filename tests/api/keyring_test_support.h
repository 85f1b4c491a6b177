#pragma once

#include "api/credentials/keyring.h"

#include <QUuid>

// A keyring under a schema of the test's own, so tests running at once never see each other's
// items in the shared Secret Service.
inline Keyring privateTestKeyring()
{
    return Keyring(QStringLiteral("com.tallowin.Test.")
                   + QUuid::createUuid().toString(QUuid::Id128));
}

// The label of the one item of the service and account, read straight from the Secret Service.
QString keyringItemLabel(const Keyring &keyring, const QString &service, const QString &account);
