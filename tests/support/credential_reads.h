#pragma once

#include "app/credential_presence.h"
#include "task_runner.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSignalSpy>

// A credential presence over what the test says the keyring holds for each workspace, which its
// lookup reads on the presence's pool thread as the program's reads the keyring.
class CredentialReads
{
public:
    // `clients` stored for `workspace`, then read once; true when the read landed (every first
    // read of a workspace does, and any that finds otherwise than the one before).
    bool land(const QString &workspace, QSet<ClientID> clients)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_stored.insert(workspace, std::move(clients));
        }
        QSignalSpy landed(&presence, &CredentialPresence::changed);
        presence.refresh(workspace);
        return TestSupport::waitUntil([&] { return !landed.isEmpty(); });
    }

private:
    QSet<ClientID> read(const QString &workspace) const
    {
        QMutexLocker lock(&m_mutex);
        return m_stored.value(workspace);
    }

    mutable QMutex m_mutex;
    QHash<QString, QSet<ClientID>> m_stored;

public:
    CredentialPresence presence {[this](const QString &workspace) { return read(workspace); }};
};
