#include "credential_presence.h"

#include "installers/background_work.h"

#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

QCoro::Task<> readPresence(QPointer<CredentialPresence> self, CredentialPresence::Lookup lookup,
                           QString workspaceId, std::function<void(QSet<ClientID>)> settle)
{
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    std::function<QSet<ClientID>()> work = [lookup, workspaceId] { return lookup(workspaceId); };
    const QSet<ClientID> present = co_await runInBackground<QSet<ClientID>>(std::move(work));
    if (self)
        settle(present);
}

} // namespace

CredentialPresence::CredentialPresence(Lookup lookup, QObject *parent)
    : QObject(parent)
    , m_lookup(std::move(lookup))
{ }

bool CredentialPresence::has(const std::optional<QString> &workspaceId, ClientID client) const
{
    return workspaceId && m_present.value(*workspaceId).contains(client);
}

void CredentialPresence::refresh(const QString &workspaceId)
{
    const quint64 read = ++m_generation;
    m_reads.insert(workspaceId, read);
    readPresence(this, m_lookup, workspaceId, [this, workspaceId, read](QSet<ClientID> present) {
        if (m_reads.value(workspaceId) != read)
            return;
        m_reads.remove(workspaceId);
        if (m_present.value(workspaceId) == present && m_present.contains(workspaceId))
            return;
        m_present.insert(workspaceId, present);
        Q_EMIT changed(workspaceId);
    });
}

void CredentialPresence::clear()
{
    ++m_generation;
    m_reads.clear();
    m_present.clear();
}
