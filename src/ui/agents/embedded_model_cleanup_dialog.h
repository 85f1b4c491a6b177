#pragma once

#include "agents/providers/provider_registry.h"
#include "foundation/hook.h"
#include "ui/kit/dialog_spec.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class EmbeddedModelManager;
class TWDialogCenter;
class QWidget;

// The offer to delete the other downloaded on-device models, as the kit's destructive dialog
// "Free disk space?" in the main window. It is bound to an optional offer: setting one shows
// the dialog, clearing it takes the dialog back, and the dialog's end clears it. "Delete others"
// deletes the offer's others through the model manager, "Keep all" (or any other end) keeps
// them; a caller may install its own action for either. One instance, made by the shell, serves
// every screen that switches models. Main thread.
class EmbeddedModelCleanupDialog final : public QObject
{
    Q_OBJECT
public:
    using Action = Hook<void(const EmbeddedModelCleanupOffer &offer)>;

    // `window` gives the window the dialog is addressed to (none: the key window).
    EmbeddedModelCleanupDialog(TWDialogCenter &dialogs, EmbeddedModelManager &models,
                               Required<QWidget *()> window);
    ~EmbeddedModelCleanupDialog() override;

    const std::optional<EmbeddedModelCleanupOffer> &offer() const { return m_offer; }
    void setOffer(std::optional<EmbeddedModelCleanupOffer> offer);

    // Run once the dialog has ended: by default, Delete deletes the others and Keep does nothing.
    Action onDelete;
    Action onKeep;

    // The dialog for an offer: its message only when the kept model is in the catalogue.
    static TWDialogSpec spec(const EmbeddedModelCleanupOffer &offer);
    static inline const QString title = QStringLiteral("Free disk space?");

Q_SIGNALS:
    void offerChanged();

private:
    void post();
    // The dialog has ended (or another took its place): clear the offer, then run the answer.
    void ended();

    QPointer<TWDialogCenter> m_dialogs;
    Required<QWidget *()> m_window;
    std::optional<EmbeddedModelCleanupOffer> m_offer;
    // The posted dialog's serial; 0 while none is shown.
    quint64 m_serial = 0;
    std::shared_ptr<bool> m_deleteChosen;
};
