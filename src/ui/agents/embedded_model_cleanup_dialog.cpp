/*
 * Keeps one optional offer in step with one dialog at the shared dialog centre. setOffer() posts
 * the dialog and remembers its serial; from then on the centre's change signal is what tells that
 * it ended, and ended() clears the offer and runs the answer. A shared flag, set by the dialog's
 * primary action, tells a deletion from every other end.
 */
#include "ui/agents/embedded_model_cleanup_dialog.h"

#include "agents/providers/embedded_model_manager.h"
#include "ui/kit/dialog_center.h"

#include <QTimer>

EmbeddedModelCleanupDialog::EmbeddedModelCleanupDialog(TWDialogCenter &dialogs,
                                                       EmbeddedModelManager &models,
                                                       Required<QWidget *()> window)
    : onDelete([models = &models](const EmbeddedModelCleanupOffer &offer) {
        // The manager is held as a plain pointer and must outlive any use of this action.
        QStringList ids;
        for (const EmbeddedModelInfo &model : offer.others)
            ids << model.repoId;
        models->deleteModels(ids);
    })
    , m_dialogs(&dialogs)
    , m_window(std::move(window))
{
    // The dialog's end, and another dialog taking its place, both end the offer.
    connect(&dialogs, &TWDialogCenter::requestChanged, this, [this] {
        // The serial is known only once the centre's post() returns, so a change signalled during
        // posting finds 0 and is ignored.
        if (m_serial == 0 || !m_dialogs)
            return;
        const auto &request = m_dialogs->request();
        if (request && request->serial == m_serial)
            return;
        ended();
    });
}

EmbeddedModelCleanupDialog::~EmbeddedModelCleanupDialog()
{
    if (m_serial != 0 && m_dialogs)
        m_dialogs->takeBack(m_serial);
}

TWDialogSpec EmbeddedModelCleanupDialog::spec(const EmbeddedModelCleanupOffer &offer)
{
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("embeddedModelCleanup");
    spec.symbol = QStringLiteral("trash");
    spec.title = title;
    if (const std::optional<EmbeddedModelInfo> kept = EmbeddedModelInfo::find(offer.keepingRepoId))
        spec.body = EmbeddedModelCleanupOffer::message(kept->displayName, offer.others);
    spec.primary.title = QStringLiteral("Delete others (~%1 GB)")
                             .arg(EmbeddedModelCleanupOffer::totalGB(offer.others));
    spec.cancelTitle = QStringLiteral("Keep all");
    return spec;
}

void EmbeddedModelCleanupDialog::setOffer(std::optional<EmbeddedModelCleanupOffer> offer)
{
    // An equal offer neither signals nor posts again, so a listener may write the same offer back
    // without a loop.
    if (offer == m_offer)
        return;
    m_offer = std::move(offer);
    Q_EMIT offerChanged();
    // Forgetting the old serial first keeps the replaced dialog's end from clearing the new offer.
    if (m_offer) {
        // A changed offer while shown replaces the dialog with its own words.
        m_serial = 0;
        post();
    }
    if (!m_offer && m_serial != 0 && m_dialogs) {
        // Zeroed before the dialog is taken back, so that withdrawing an offer runs neither
        // onDelete nor onKeep.
        const quint64 serial = std::exchange(m_serial, 0);
        m_dialogs->takeBack(serial);
    }
}

void EmbeddedModelCleanupDialog::post()
{
    if (!m_dialogs)
        return;
    TWDialogSpec dialog = spec(*m_offer);
    // Each post gets its own flag, so an earlier dialog's button cannot answer for a later offer.
    auto chosen = std::make_shared<bool>(false);
    m_deleteChosen = chosen;
    dialog.primary.perform = [chosen](const QString &) { *chosen = true; };
    QWidget *window = m_window();
    std::optional<qint64> windowId = window ? dialogWindowIdOf(window) : std::nullopt;
    if (!windowId)
        windowId = keyDialogWindowId();
    // The end is seen through the centre's change, the same for a dismissal and a replacement.
    m_serial = m_dialogs->post(dialog, windowId, [] {});
}

void EmbeddedModelCleanupDialog::ended()
{
    m_serial = 0;
    if (!m_offer)
        return;
    const EmbeddedModelCleanupOffer offer = *std::exchange(m_offer, std::nullopt);
    Q_EMIT offerChanged();
    // The primary action, if chosen, runs just after the dialog ends: answer on a later turn.
    const std::shared_ptr<bool> chosen = m_deleteChosen;
    // The flag and the offer are copies, since a listener may already have set a new offer. With
    // this object as context, the answer is dropped if it is destroyed first.
    QTimer::singleShot(0, this, [this, chosen, offer] {
        if (chosen && *chosen)
            onDelete(offer);
        else
            onKeep(offer);
    });
}
