#pragma once

#include "installers/sources/sources_viewing.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CredentialPresence;
class SourcesService;
class SourcesViewModel;
class UserDefaults;

// The sources view model of the selected workspace: one at a time, replaced at each workspace
// selection. It is also what the setup wizard connects the AI tools through, forwarding to the
// model of the moment. A row tells whether its tool's credential is stored from the last keyring
// read, which can land after the row was built (after a connect's check, on a busy machine): a
// read of the model's workspace that finds otherwise builds its rows again. Main thread.
class SourcesModels final
    : public QObject
    , public SourcesViewing
{
    Q_OBJECT
public:
    // `service`, `defaults` and `credentials` (what the service's credential answers come from)
    // must outlive this.
    SourcesModels(SourcesService &service, UserDefaults &defaults, std::function<QDateTime()> now,
                  CredentialPresence &credentials, QObject *parent = nullptr);
    ~SourcesModels() override;

    // The model of the selected workspace (of no workspace until the first selection).
    SourcesViewModel &current() const { return *m_current; }
    // Builds the model of `workspaceId` (empty: none selected) in place of the current one,
    // which is deleted once its running work has let go of it.
    void replace(const QString &workspaceId);

    QList<Row> rows() const override;
    QCoro::Task<> connect(ClientID client) override;
    QCoro::Task<> decided(ClientID client) override;
    QCoro::Task<> refresh() override;

Q_SIGNALS:
    void replaced();
    // The rows of the model of the moment changed, or another model took its place.
    void rowsChanged();

private:
    // The credentials of `workspaceId` read anew, finding otherwise than the read before.
    void credentialsRead(const QString &workspaceId);

    SourcesService &m_service;
    UserDefaults &m_defaults;
    std::function<QDateTime()> m_now;
    SourcesViewModel *m_current = nullptr;
};
