/*
 * Decides which pending permission request is on screen and owns the sheet showing it. Changes in
 * the approval centre, the end of a hold and a recorded decision all lead to presentNext, which
 * compares the oldest request with the shown one and queues the switch. The queued present call
 * then replaces the sheet and announces the change.
 */
#include "ui/discussion/permission_approval_presenter.h"

#include "discussion/approvals/permission_approval_center.h"
#include "ui/discussion/permission_approval_sheet.h"

#include <QTimer>
#include <QWidget>

PermissionPresentationStep
nextPermissionPresentation(bool holdForSetup, const std::optional<PermissionRequest> &oldest,
                           const std::optional<QString> &presentedId)
{
    // A hold also leaves an already open sheet in place, rather than closing it.
    if (holdForSetup)
        return {};
    if (!oldest && !presentedId)
        return {};
    if (oldest && presentedId && oldest->id == *presentedId)
        return {};
    // With "a" shown and "b" oldest this asks for "b"; with "a" shown and nothing pending the
    // request is empty, which means close.
    return {true, oldest};
}

PermissionApprovalPresenter::PermissionApprovalPresenter(Services services, QWidget *host,
                                                         bool holdForSetup)
    : QObject(host)
    , m_services(services)
    , m_host(host)
    , m_holdForSetup(holdForSetup)
{
    connect(&m_services.center, &PermissionApprovalCenter::pendingChanged, this,
            &PermissionApprovalPresenter::presentNext);
    // As the host's content first shows.
    presentNext();
}

PermissionApprovalPresenter::~PermissionApprovalPresenter()
{
    // The host is the parent of both this object and the sheet, so the sheet may already be gone;
    // the QPointer is then null.
    if (m_sheet) {
        m_sheet->dismiss();
        delete m_sheet;
    }
}

void PermissionApprovalPresenter::setHoldForSetup(bool hold)
{
    if (m_holdForSetup == hold)
        return;
    m_holdForSetup = hold;
    presentNext();
}

void PermissionApprovalPresenter::presentNext()
{
    const std::optional<QString> presentedId
        = m_presented ? std::optional<QString>(m_presented->id) : std::nullopt;
    const PermissionPresentationStep step = nextPermissionPresentation(
        m_holdForSetup, m_services.center.oldestPending(), presentedId);
    if (!step.change)
        return;
    // The switch lands one turn later, as a sheet bound to the choice would.
    QTimer::singleShot(0, this, [this, request = step.request] { present(request); });
}

void PermissionApprovalPresenter::present(std::optional<PermissionRequest> request)
{
    // Checked again because several calls to presentNext within one turn can queue the same
    // request before m_presented changes.
    const bool sameId = request && m_presented && request->id == m_presented->id;
    if (sameId || (!request && !m_presented))
        return;
    m_presented = std::move(request);
    if (m_sheet) {
        m_sheet->dismiss();
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    if (m_presented && m_host) {
        // Every request gets a sheet of its own, with fresh state.
        QPointer<PermissionApprovalPresenter> self = this;
        const PermissionRequest shown = *m_presented;
        m_sheet = new PermissionApprovalSheet(
            shown,
            [self, shown](QString decision, std::optional<QString> reason) -> QCoro::Task<bool> {
                // The sheet's callback can run after the presenter has gone; it then gets a
                // finished task reporting failure.
                if (!self)
                    return []() -> QCoro::Task<bool> { co_return false; }();
                return self->decide(shown, std::move(decision), std::move(reason));
            },
            m_services.roster, m_services.help, m_host);
        m_sheet->open();
    }
    Q_EMIT presentedChanged();
}

QCoro::Task<bool> PermissionApprovalPresenter::decide(PermissionRequest request, QString decision,
                                                      std::optional<QString> reason)
{
    QPointer<PermissionApprovalPresenter> self = this;
    const bool recorded = co_await m_services.center.decide(std::move(request), std::move(decision),
                                                            std::move(reason));
    // The presenter may have been destroyed during the await. An unrecorded decision keeps the
    // current sheet, so the person can try again.
    if (self && recorded)
        self->presentNext();
    co_return recorded;
}

PermissionApprovalSheet *PermissionApprovalPresenter::sheet() const
{
    return m_sheet;
}
