#include "signed_in_permission_approvals.h"

#include <QWidget>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

SignedInPermissionApprovals::SignedInPermissionApprovals(
    PermissionApprovalPresenter::Services services, QWidget *host)
    : QObject(host)
    , m_services(services)
    , m_host(host)
{ }

SignedInPermissionApprovals::~SignedInPermissionApprovals()
{
    delete m_presenter;
}

void SignedInPermissionApprovals::setEnabled(bool enabled)
{
    if (!enabled) {
        delete m_presenter;
        return;
    }
    if (m_presenter || !m_host)
        return;
    m_presenter = new PermissionApprovalPresenter(m_services, m_host, m_holdForSetup);
}

void SignedInPermissionApprovals::setHoldForSetup(bool hold)
{
    m_holdForSetup = hold;
    if (m_presenter)
        m_presenter->setHoldForSetup(hold);
}
