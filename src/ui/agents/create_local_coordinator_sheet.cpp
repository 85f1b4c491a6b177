/*
 * Shows a dialog that lets the user pick a model and then follows a setup object as it creates the
 * agent, downloads the model and makes it coordinator. The work and its state lie in the setup;
 * the sheet only passes on the choice, starts the run and redraws from the phase at each signal.
 * The setup is shared with the running task, so it can outlive the sheet. A clean-up offer is
 * passed both ways between the setup and a separate dialog, which may be absent.
 */
#include "ui/agents/create_local_coordinator_sheet.h"

#include "agents/admin/local_coordinator_setup.h"
#include "agents/admin/manage_agents_view_model.h"
#include "ui/agents/embedded_model_cleanup_dialog.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using Step = LocalCoordinatorSetup::Phase::Step;

CreateLocalCoordinatorSheet::CreateLocalCoordinatorSheet(ManageAgentsViewModel &vm,
                                                         AppPreferences &preferences,
                                                         LocalModels &models,
                                                         EmbeddedModelCleanupDialog *cleanup,
                                                         QWidget *parent)
    : QDialog(parent)
    , m_vm(&vm)
    , m_setup(std::make_shared<LocalCoordinatorSetup>(preferences, models))
    , m_cleanup(cleanup)
{
    setObjectName(QStringLiteral("settings.agents.localCoordinator"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(440);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);
    root->addWidget(new TWText(title, Tokens::typeHeadline, Tokens::ink, this));
    auto *about = new TWText(
        QStringLiteral(
            "Runs a model on this computer (no cloud, no Ollama) as the discussion coordinator."),
        Tokens::typeCallout, Tokens::inkSecondary, this);
    about->setWordWrap(true);
    root->addWidget(about);

    auto *pickerRow = new QHBoxLayout;
    pickerRow->addWidget(
        new TWText(QStringLiteral("Model"), Tokens::typeCallout, Tokens::ink, this));
    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("settings.agents.localCoordinator.model"));
    // Rows are added in the order of models(), and the handler below uses the row index to find
    // the model in that list, so the two must stay in step.
    for (const EmbeddedModelInfo &model : m_setup->models())
        m_picker->addItem(LocalCoordinatorSetup::rowText(model), model.repoId);
    m_picker->setCurrentIndex(0);
    pickerRow->addWidget(m_picker, 1);
    root->addLayout(pickerRow);
    // activated fires for a user's choice only, so filling the list and setting the index above do
    // not reach the setup. The bounds check covers an index of -1.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_setup->models().size())
            m_setup->setSelected(m_setup->models().at(index));
    });

    m_statusRow = new QWidget(this);
    auto *status = new QVBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(4);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    m_statusSymbol = new TWSymbolView({}, 14, m_statusRow);
    line->addWidget(m_statusSymbol);
    m_status = new TWText({}, Tokens::typeCallout, Tokens::ink, m_statusRow);
    m_status->setObjectName(QStringLiteral("settings.agents.localCoordinator.status"));
    m_status->setWordWrap(true);
    line->addWidget(m_status, 1);
    status->addLayout(line);
    m_progress = new TWProgressBar(0, Tokens::accent, m_statusRow);
    status->addWidget(m_progress);
    root->addWidget(m_statusRow);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("settings.agents.localCoordinator.close"));
    // In a QDialog a focused auto-default button takes over the Return key; turning that off for
    // Close keeps Return with the primary button.
    m_close->setAutoDefault(false);
    buttons->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    m_primary = new QPushButton(this);
    m_primary->setObjectName(QStringLiteral("settings.agents.localCoordinator.primary"));
    m_primary->setDefault(true);
    // Qt reads an eight-digit colour as alpha first: 66 is 102 of 255, so the disabled button is
    // the same blue at 40 percent.
    m_primary->setStyleSheet(QStringLiteral(
        "QPushButton { background: #3B82F6; color: white; border-radius: 6px; padding: 4px 14px; }"
        " QPushButton:disabled { background: #663B82F6; }"));
    buttons->addWidget(m_primary);
    // One button serves two purposes: it starts the run, and once the phase is Done it closes the
    // sheet as accepted.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (m_setup->phase().step == Step::Done)
            accept();
        else
            start();
    });
    root->addLayout(buttons);

    LocalCoordinatorSetup *setup = m_setup.get();
    // Each phase change redraws everything, while progress moves only the bar, so the sheet is not
    // laid out again at every step of a download.
    connect(setup, &LocalCoordinatorSetup::phaseChanged, this, [this] { update(); });
    connect(setup, &LocalCoordinatorSetup::progressChanged, this,
            [this] { m_progress->setFraction(m_setup->progress()); });
    if (m_cleanup) {
        // The setup's offer, or its absence, goes to the dialog as it is. Only an absence comes
        // back, so the dialog can end an offer but not replace it.
        connect(setup, &LocalCoordinatorSetup::cleanupOfferChanged, this,
                [this] { m_cleanup->setOffer(m_setup->cleanupOffer()); });
        // The dialog's end clears the offer here too.
        connect(m_cleanup, &EmbeddedModelCleanupDialog::offerChanged, this, [this] {
            if (!m_cleanup->offer())
                m_setup->setCleanupOffer(std::nullopt);
        });
    }
    update();
}

// m_setup is still held while this body runs, so the offerChanged handler can use it if clearing
// the offer sets it off.
CreateLocalCoordinatorSheet::~CreateLocalCoordinatorSheet()
{
    // A shown offer belongs to this sheet's choice: it goes with it.
    if (m_cleanup && m_setup->cleanupOffer())
        m_cleanup->setOffer(std::nullopt);
}

// Starts the run without waiting for it. A press while the setup is busy is ignored, so two runs
// do not overlap on one setup.
void CreateLocalCoordinatorSheet::start()
{
    if (!m_vm || m_setup->phase().busy())
        return;
    // The task holds the setup, so closing the sheet leaves the run going to its end.
    [](std::shared_ptr<LocalCoordinatorSetup> setup,
       QPointer<ManageAgentsViewModel> vm) -> QCoro::Task<> {
        if (vm)
            co_await setup->run(*vm);
    }(m_setup, m_vm);
}

// Hides QWidget::update() within this class: a call here sets the widgets from the phase and does
// not merely ask for a repaint. It reads everything from the setup, so it can be called at any
// time after the constructor has made the widgets.
void CreateLocalCoordinatorSheet::update()
{
    const LocalCoordinatorSetup::Phase &phase = m_setup->phase();
    const QString model = m_setup->selected().displayName;
    QString symbol;
    QString text;
    DynamicColor color = Tokens::ink;
    switch (phase.step) {
    // Symbol and text stay empty, which is not seen because the whole status row is hidden in this
    // step.
    case Step::Idle:
        break;
    case Step::Creating:
        symbol = QStringLiteral("person.badge.plus");
        text = QStringLiteral("Creating agent\u2026");
        break;
    case Step::Downloading:
        symbol = QStringLiteral("arrow.down.circle");
        text = QStringLiteral("Downloading %1\u2026").arg(model);
        break;
    case Step::SettingCoordinator:
        symbol = QStringLiteral("megaphone");
        text = QStringLiteral("Setting as coordinator\u2026");
        break;
    case Step::Done:
        symbol = QStringLiteral("checkmark.circle");
        text = QStringLiteral("Ready \u2014 %1 is your local coordinator.").arg(model);
        color = Tokens::success;
        break;
    case Step::Failed:
        symbol = QStringLiteral("exclamationmark.triangle");
        // The only text that comes from the setup itself, as it alone knows what failed.
        text = phase.message;
        color = Tokens::warning;
        break;
    }
    m_statusRow->setVisible(phase.step != Step::Idle);
    m_statusSymbol->setSymbol(symbol);
    m_statusSymbol->setColor(color);
    m_status->setText(text);
    m_status->setColor(color);
    m_progress->setVisible(phase.step == Step::Downloading);
    // Set here as well as by progressChanged, so the bar shows the present value as soon as it
    // appears.
    m_progress->setFraction(m_setup->progress());
    // The model is fixed during a run and after success; after a failure that has left the setup
    // idle again, another can be picked.
    m_picker->setEnabled(!phase.busy() && phase.step != Step::Done);
    // Button text treats a single ampersand as a shortcut mark, so the doubled one shows as
    // "Create & Download".
    m_primary->setText(phase.step == Step::Done ? QStringLiteral("Done")
                                                : QStringLiteral("Create && Download"));
    m_primary->setEnabled(!phase.busy());
    // The height follows the sections shown; the width stays fixed.
    adjustSize();
}
