/*
 * Keeps verification results as one compact JSON value in the user defaults, grouped by workspace
 * and then by tool. Each call to load or save goes through loadAll, which reads and decodes the
 * whole value again, so nothing is cached between calls.
 */
#include "source_verification_store.h"

#include "foundation/user_defaults.h"

#include <QJsonDocument>
#include <QJsonObject>

// Held as a pointer, which lets the const save still write through it.
SourceVerificationStore::SourceVerificationStore(UserDefaults &defaults, QString key)
    : m_defaults(&defaults)
    , m_key(std::move(key))
{ }

SourceVerificationStore::StoredMap SourceVerificationStore::loadAll() const
{
    const QVariant stored = m_defaults->value(m_key);
    if (!stored.isValid())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    StoredMap all;
    const QJsonObject outer = document.object();
    for (auto workspace = outer.begin(); workspace != outer.end(); ++workspace) {
        // Returning here also drops the workspaces already gathered, so a caller never sees part
        // of a map.
        if (!workspace.value().isObject())
            return {};
        QMap<QString, SourceVerification> results;
        const QJsonObject inner = workspace.value().toObject();
        for (auto tool = inner.begin(); tool != inner.end(); ++tool) {
            std::optional<SourceVerification> verification
                = SourceVerification::fromJson(tool.value());
            // One bad result makes the whole entry unreadable.
            if (!verification)
                return {};
            results.insert(tool.key(), *verification);
        }
        all.insert(workspace.key(), results);
    }
    return all;
}

SourceVerificationStore::WorkspaceResults
SourceVerificationStore::load(const QString &workspaceId) const
{
    WorkspaceResults results;
    // An unknown workspace yields an empty map, and so empty results.
    const QMap<QString, SourceVerification> stored = loadAll().value(workspaceId);
    for (auto entry = stored.begin(); entry != stored.end(); ++entry) {
        if (const std::optional<ClientID> client = clientIDFromText(entry.key()))
            results.emplace(*client, entry.value());
    }
    return results;
}

void SourceVerificationStore::save(const WorkspaceResults &results,
                                   const QString &workspaceId) const
{
    // The value is written as a whole, so the other workspaces must be read first to be carried
    // over.
    StoredMap all = loadAll();
    QMap<QString, SourceVerification> inner;
    for (const auto &[client, verification] : results)
        inner.insert(clientIDText(client), verification);
    // Replaces the inner map and does not merge: a tool absent from the given results loses its
    // stored entry.
    all.insert(workspaceId, inner);

    QJsonObject outer;
    for (auto workspace = all.begin(); workspace != all.end(); ++workspace) {
        QJsonObject tools;
        for (auto tool = workspace.value().begin(); tool != workspace.value().end(); ++tool)
            tools.insert(tool.key(), tool.value().toJson());
        outer.insert(workspace.key(), tools);
    }
    // Stored as UTF-8 bytes, the form loadAll reads back with toByteArray.
    m_defaults->setValue(m_key, QJsonDocument(outer).toJson(QJsonDocument::Compact));
}
