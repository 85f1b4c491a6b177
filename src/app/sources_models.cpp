#include "sources_models.h"

#include "credential_presence.h"
#include "installers/sources/source_verification_store.h"
#include "installers/sources/sources_view_model.h"

#include <QCoroTask>
#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

SourcesModels::SourcesModels(SourcesService &service, UserDefaults &defaults,
                             std::function<QDateTime()> now, CredentialPresence &credentials,
                             QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_defaults(defaults)
    , m_now(std::move(now))
{
    replace(QString());
    QObject::connect(&credentials, &CredentialPresence::changed, this,
                     &SourcesModels::credentialsRead);
}

SourcesModels::~SourcesModels() = default;

void SourcesModels::replace(const QString &workspaceId)
{
    SourcesViewModel *old = m_current;
    m_current = new SourcesViewModel(m_service, workspaceId, m_now,
                                     SourceVerificationStore(m_defaults), this);
    QObject::connect(m_current, &SourcesViewModel::rowsChanged, this, &SourcesModels::rowsChanged);
    // Its coroutines check for it after each wait, so a later delete is safe.
    if (old) {
        QObject::disconnect(old, nullptr, this, nullptr);
        old->deleteLater();
    }
    Q_EMIT replaced();
    Q_EMIT rowsChanged();
}

void SourcesModels::credentialsRead(const QString &workspaceId)
{
    // Rows not built yet read the credentials as they are built.
    if (m_current->workspaceId() != workspaceId || m_current->sourceRows().isEmpty())
        return;
    QCoro::connect(m_current->refresh(), this, [] {});
}

QList<SourcesViewing::Row> SourcesModels::rows() const
{
    return m_current->rows();
}

QCoro::Task<> SourcesModels::connect(ClientID client)
{
    QPointer<SourcesViewModel> model = m_current;
    co_await model->connect(client);
}

QCoro::Task<> SourcesModels::decided(ClientID client)
{
    // The model of the moment; a replaced one resumes its waiters as it goes.
    QPointer<SourcesViewModel> model = m_current;
    co_await model->decided(client);
}

QCoro::Task<> SourcesModels::refresh()
{
    QPointer<SourcesViewModel> model = m_current;
    co_await model->refresh();
}
