#pragma once

#include "ui/discussion/permission_approval_presenter.h"

#include <QObject>
#include <QPointer>

// The approval sheets over the main window: the presenter exists only while enabled (signed in
// and no sign-in sheet up), and holds its sheet back while the setup is in front.
class SignedInPermissionApprovals final : public QObject
{
    Q_OBJECT
public:
    SignedInPermissionApprovals(PermissionApprovalPresenter::Services services, QWidget *host);
    ~SignedInPermissionApprovals() override;

    void setEnabled(bool enabled);
    void setHoldForSetup(bool hold);
    bool isEnabled() const { return m_presenter != nullptr; }
    PermissionApprovalPresenter *presenter() const { return m_presenter; }

private:
    PermissionApprovalPresenter::Services m_services;
    QPointer<QWidget> m_host;
    bool m_holdForSetup = false;
    QPointer<PermissionApprovalPresenter> m_presenter;
};
