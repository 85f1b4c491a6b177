/*
 * Keeps at most one intake dialog open over a window. `open` creates a model and a dialog as a
 * pair, and the dialog's callback leads to `close`, which lets go of both and records that the
 * intake was seen.
 */
#include "decision_intake_presenter.h"

#include "decision_intake_view.h"
#include "foundation/settings/app_preferences.h"
#include "models/decision_intake_model.h"

DecisionIntakePresenter::DecisionIntakePresenter(Services services, QWidget *window)
    : QObject(window)
    , m_services(services)
    , m_window(window)
{ }

void DecisionIntakePresenter::open(bool shortRun)
{
    if (m_sheet || !m_window)
        return;
    auto *model = new DecisionIntakeModel(
        m_services.random,
        shortRun ? std::optional(DecisionIntakeModel::buildDeck(1, m_services.random))
                 : std::nullopt);
    m_sheet = new DecisionIntakeView(
        *model, m_services.store, [this] { close(); }, m_window);
    // The dialog refers to this model, so it also owns it and the two are deleted together.
    model->setParent(m_sheet);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
}

void DecisionIntakePresenter::close()
{
    if (!m_sheet)
        return;
    DecisionIntakeView *sheet = m_sheet;
    // Cleared first, so a new sheet can be opened at once. The deletion is deferred because this
    // call comes from inside the dialog.
    m_sheet = nullptr;
    sheet->hide();
    sheet->deleteLater();
    m_services.preferences.setDecisionIntakeSeen(true);
}
