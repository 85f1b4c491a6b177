#pragma once

#include "api/client_id.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// Which AI tools hold a workspace credential, per workspace. The dashboard asks while it draws,
// and a keyring lookup can wait on an unlock prompt, so answers come from what the last read
// found, and reads run off the main thread. Main thread.
class CredentialPresence final : public QObject
{
    Q_OBJECT
public:
    // The clients whose credential for the workspace is stored; blocking, run on a pool thread.
    using Lookup = std::function<QSet<ClientID>(const QString &workspaceId)>;

    explicit CredentialPresence(Lookup lookup, QObject *parent = nullptr);

    // What the last finished read of the workspace found; false before any read.
    bool has(const std::optional<QString> &workspaceId, ClientID client) const;
    // Reads the workspace again; a read overtaken by a later one (or by `clear`) changes nothing.
    void refresh(const QString &workspaceId);
    // Every workspace forgotten (the credentials were deleted).
    void clear();

Q_SIGNALS:
    void changed(const QString &workspaceId);

private:
    Lookup m_lookup;
    QHash<QString, QSet<ClientID>> m_present;
    QHash<QString, quint64> m_reads;
    quint64 m_generation = 0;
};
