#pragma once

#include "source_values.h"

#include <QMap>
#include <QString>

#include <map>

class UserDefaults;

// The last live check of every AI tool, per workspace, across launches: one data value in the
// user defaults holding the JSON object {workspace id: {tool raw id: SourceVerification}}. An
// entry that does not decode as a whole reads as empty. Main thread; holds no state.
class SourceVerificationStore
{
public:
    static inline const QString defaultKey = QStringLiteral("tallowin.sources.verifications.v1");

    using WorkspaceResults = std::map<ClientID, SourceVerification>;
    using StoredMap = QMap<QString, QMap<QString, SourceVerification>>;

    // `defaults` must outlive the store.
    explicit SourceVerificationStore(UserDefaults &defaults, QString key = defaultKey);

    // The whole stored map; empty when nothing is stored or anything in it does not decode.
    StoredMap loadAll() const;
    // One workspace's results; tool keys that are not a tool's exact raw id are left out.
    WorkspaceResults load(const QString &workspaceId) const;
    // Replaces one workspace's results, keeping every other workspace's as stored.
    void save(const WorkspaceResults &results, const QString &workspaceId) const;

    const QString &key() const { return m_key; }

private:
    UserDefaults *m_defaults;
    QString m_key;
};
