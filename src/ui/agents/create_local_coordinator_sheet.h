#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class AppPreferences;
class EmbeddedModelCleanupDialog;
class LocalCoordinatorSetup;
class LocalModels;
class ManageAgentsViewModel;
class QComboBox;
class QPushButton;
class TWProgressBar;
class TWSymbolView;
class TWText;

// The "Create Local Coordinator" sheet: a model picker, the run's status line and progress, and
// "Close" / "Create & Download" (then "Done"). Each sheet makes its own setup, so an opening
// starts idle with the first model; closing it does not stop a run, which keeps the setup alive
// until it ends. Choosing another model raises "Free disk space?" through the shell's clean-up
// dialog when other models are downloaded.
class CreateLocalCoordinatorSheet final : public QDialog
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Create Local Coordinator");

    CreateLocalCoordinatorSheet(ManageAgentsViewModel &vm, AppPreferences &preferences,
                                LocalModels &models, EmbeddedModelCleanupDialog *cleanup,
                                QWidget *parent = nullptr);
    ~CreateLocalCoordinatorSheet() override;

    LocalCoordinatorSetup &setup() const { return *m_setup; }
    QComboBox *modelPicker() const { return m_picker; }
    TWText *statusText() const { return m_status; }
    TWProgressBar *progressBar() const { return m_progress; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *closeButton() const { return m_close; }

private:
    void start();
    void update();

    QPointer<ManageAgentsViewModel> m_vm;
    std::shared_ptr<LocalCoordinatorSetup> m_setup;
    QPointer<EmbeddedModelCleanupDialog> m_cleanup;
    QComboBox *m_picker = nullptr;
    QWidget *m_statusRow = nullptr;
    TWSymbolView *m_statusSymbol = nullptr;
    TWText *m_status = nullptr;
    TWProgressBar *m_progress = nullptr;
    QPushButton *m_primary = nullptr;
    QPushButton *m_close = nullptr;
};
