/*
 * Keeps one approval sheet in step with the model's pending plan. A plan change, a new model, a
 * new host or a change of activity ends in update, which closes, swaps or opens the sheet. The
 * model also knows which presenter shows its plans: closeSheet gives that claim up, while
 * dropSheet removes only the sheet and keeps the claim for the next plan. The sheet's signals lead
 * back to the model, through approve or dismissPending.
 */
#include "source_approval_presenter.h"

#include "installers/sources/sources_service.h"
#include "sources_view.h"

#include <QCoroCore>

SourceApprovalPresenter::SourceApprovalPresenter(SourcesViewModel &model, QWidget *host,
                                                 bool developmentBuild, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_host(host)
    , m_developmentBuild(developmentBuild)
{
    follow();
}

SourceApprovalPresenter::~SourceApprovalPresenter()
{
    // The sheet is a child of the host's window, not of this object, so it has to be deleted here.
    if (m_sheet)
        delete m_sheet.data();
    if (m_model)
        m_model->endPresentingApproval(this);
}

SourceApprovalSheet *SourceApprovalPresenter::sheet() const
{
    return m_sheet;
}

void SourceApprovalPresenter::follow()
{
    QObject::connect(m_model, &SourcesViewModel::pendingApprovalChanged, this,
                     &SourceApprovalPresenter::update);
}

void SourceApprovalPresenter::setModel(SourcesViewModel &model)
{
    if (m_model == &model)
        return;
    if (m_model) {
        QObject::disconnect(m_model, nullptr, this, nullptr);
        // Must run before m_model changes, since it gives the claim back to the old model.
        closeSheet();
    }
    m_model = &model;
    follow();
    update();
}

void SourceApprovalPresenter::setHost(QWidget *host)
{
    if (m_host == host)
        return;
    closeSheet();
    m_host = host;
    update();
}

void SourceApprovalPresenter::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void SourceApprovalPresenter::closeSheet()
{
    dropSheet();
    // Another place may show the plan now.
    if (m_model)
        m_model->endPresentingApproval(this);
}

void SourceApprovalPresenter::dropSheet()
{
    if (!m_sheet)
        return;
    SourceApprovalSheet *old = m_sheet.data();
    m_sheet.clear();
    // hide() does not emit rejected, so taking the sheet away leaves its plan waiting; reject()
    // would dismiss the plan.
    old->hide();
    old->deleteLater();
}

void SourceApprovalPresenter::update()
{
    const std::optional<SourcesViewModel::PendingPlan> pending
        = m_model && m_active && m_host ? m_model->pendingApproval() : std::nullopt;
    if (!pending) {
        closeSheet();
        return;
    }
    // The next plan comes up where the last one was.
    if (m_sheet && m_sheet->pending().id != pending->id)
        dropSheet();
    if (m_sheet || !m_model->presentsApproval(this))
        return;
    auto *sheet = new SourceApprovalSheet(*pending, m_developmentBuild, m_host->window());
    m_sheet = sheet;
    const QUuid id = pending->id;
    QObject::connect(sheet, &SourceApprovalSheet::approveClicked, this, [this, sheet](bool revoke) {
        QCoro::connect(approve(QPointer<SourceApprovalSheet>(sheet), revoke), this, [] {});
    });
    // Cancel, Escape or closing the window: the plan is dropped and the next one comes up.
    QObject::connect(sheet, &QDialog::rejected, this, [this, id] {
        if (!m_model)
            return;
        // Dismisses only the plan this sheet was made for, not one that has taken its place.
        const auto shown = m_model->pendingApproval();
        if (shown && shown->id == id)
            m_model->dismissPending();
    });
    sheet->open();
}

QCoro::Task<> SourceApprovalPresenter::approve(QPointer<SourceApprovalSheet> sheet, bool revoke)
{
    // A local copy, because setModel may switch m_model during the wait; the sheet may go too and
    // is checked after it.
    QPointer<SourcesViewModel> model = m_model;
    if (!model || !sheet)
        co_return;
    SourcesService *service = &model->service();
    sheet->setFailure(std::nullopt);
    sheet->setBusy(true);
    const std::optional<SourcesError> failure = co_await model->approvePending(revoke);
    if (!sheet)
        co_return;
    sheet->setBusy(false);
    if (failure)
        sheet->setFailure(service->sourcesErrorMessage(*failure));
}
