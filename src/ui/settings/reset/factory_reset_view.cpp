/*
 * Lays the reset screen out as three stacked groups and keeps them in step with the runner's
 * state. The check boxes are the only source of the plan: plan() reads them, and each toggle
 * redraws the summary sentences. Everything about a run comes from the runner, whose signals lead
 * to refresh(), so the view keeps no run state itself and can be built while a run is under way.
 * The reset button only opens the typed confirmation, and it is the sheet's handler that starts
 * the run. The groups have to be built before the rebuild and refresh methods are called, because
 * those use the widgets the groups create.
 */
#include "factory_reset_view.h"

#include "app/reset/factory_reset_runner.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/settings/settings_primitives.h"
#include "ui/settings/typed_confirm_sheet.h"

#include <QCheckBox>
#include <QCoroCore>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The margins are zeroed so that nested columns line up with their container; the spacing applies
// only between children. The layout belongs to the owner widget and goes away with it.
QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A symbol beside wrapping text, the symbol on the text's first line.
QWidget *symbolLine(const QString &symbol, int side, TWText *text, TWSymbolView **symbolView,
                    QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *view = new TWSymbolView(symbol, side, line);
    // Centred on the first line of the text.
    const int lead = qMax(0, (text->fontMetrics().height() - side) / 2);
    // With a 20-pixel line height, a 14-pixel symbol gets a lead of 3 and a 4-pixel dot a lead of
    // 8. A symbol taller than the line gets 0 instead of a negative margin.
    auto *holder = new QVBoxLayout;
    holder->setContentsMargins(0, lead, 0, 0);
    holder->addWidget(view);
    // The stretch takes up the extra height when the text wraps to several lines, so the symbol
    // stays beside the first one.
    holder->addStretch();
    row->addLayout(holder);
    // Callers make the text without a parent. From here the line owns it, so deleting the line
    // deletes the text too.
    text->setParent(line);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(text, 1, Qt::AlignTop);
    // Pass null when the symbol need not be kept; the warnings do so because refresh() finds their
    // symbols by type.
    if (symbolView)
        *symbolView = view;
    return line;
}

} // namespace

FactoryResetView::FactoryResetView(std::optional<QString> workspaceName, RunPlan onReset,
                                   FactoryResetRunner &runner, QWidget *parent)
    : QWidget(parent)
    , m_workspaceName(std::move(workspaceName))
    , m_onReset(std::move(onReset))
    , m_runner(runner)
{
    setObjectName(QStringLiteral("settings.factoryReset"));
    auto *layout = column(this, 24);
    layout->addWidget(buildSummaryGroup());
    layout->addWidget(buildScopeGroup());
    layout->addWidget(buildDangerGroup());

    connect(&runner, &FactoryResetRunner::outcomeChanged, this, &FactoryResetView::refresh);
    connect(&runner, &FactoryResetRunner::currentChanged, this, &FactoryResetView::refresh);
    // The rows have to exist before refresh() runs, since it colours the warning lines it finds
    // and shows or hides their container.
    connect(&runner, &FactoryResetRunner::warningsChanged, this, [this] {
        rebuildWarnings();
        refresh();
    });
    // The signals report only later changes, so these three calls pick up whatever the runner
    // already holds, such as a step in progress or warnings from a run started earlier.
    rebuildSummary();
    rebuildWarnings();
    refresh();
}

// The server sentence needs both the option and a name to quote. Otherwise the message consists of
// the two parts about this computer.
QString FactoryResetView::confirmMessage(bool deleteRemote,
                                         const std::optional<QString> &workspaceName)
{
    QString message = QStringLiteral("This erases Tallowin from this computer and signs you out. ");
    if (deleteRemote && workspaceName)
        message += QStringLiteral("It also schedules the workspace “") + *workspaceName
            + QStringLiteral("” for deletion on the server, for every device and member — "
                             "removed after 7 days, restorable until then. ");
    message += QStringLiteral("The app will restart into setup. Everything on this computer is "
                              "erased and cannot be recovered.");
    return message;
}

// Reads the boxes as they stand now, so it can be called only once buildScopeGroup() has assigned
// both. The values are positional: remote deletion first, then disconnecting the clients.
FactoryResetPlan FactoryResetView::plan() const
{
    return {m_deleteRemote->isChecked(), m_disconnectClients->isChecked()};
}

QStringList FactoryResetView::summaryShown() const
{
    return m_summaryShown;
}

// The search goes through all levels because each label sits inside its own symbol line. It relies
// on the object name that rebuildWarnings() gives the labels.
QList<TWText *> FactoryResetView::warningLabels() const
{
    return m_warnings->findChildren<TWText *>(QStringLiteral("settings.factoryResetWarning"));
}

// Leaves the column empty. The sentences depend on the options, which are created after this
// group, so rebuildSummary() fills it at the end of the constructor.
QWidget *FactoryResetView::buildSummaryGroup()
{
    auto *group = new SettingsGroup(
        {QStringLiteral("What this does"),
         QStringLiteral("This is the same state a fresh install starts from. There is no undo."),
         nullptr},
        this);
    auto *rows = new QWidget(group);
    rows->setObjectName(QStringLiteral("settings.factoryResetSummary"));
    m_summaryRows = column(rows, 8);
    group->addWidget(rows);
    return group;
}

QCheckBox *FactoryResetView::addOption(QVBoxLayout *options, const QString &title,
                                       const QString &description, const QString &objectName)
{
    auto *option = new QWidget;
    auto *stack = column(option, 2);
    auto *box = new QCheckBox(title, option);
    box->setObjectName(objectName);
    box->setChecked(true);
    // The visible description is a separate label, so it is also attached to the box for assistive
    // technology to read with it.
    box->setAccessibleDescription(description);
    stack->addWidget(box);
    // The description sits under the title, past the box.
    auto *text = makeSettingsText(description, Tokens::typeCaption, Tokens::inkTertiary, option);
    // The indent follows the current style: an indicator 16 pixels wide with a label spacing of 6
    // puts the description 22 pixels in, level with the title's text.
    const int indent = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
        + box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    text->setContentsMargins(indent, 0, 0, 0);
    stack->addWidget(text);
    options->addWidget(option);
    // Connected only after the box has been checked. A toggle signal before that would reach
    // plan() through rebuildSummary() while the box members are still null.
    connect(box, &QCheckBox::toggled, this, &FactoryResetView::rebuildSummary);
    return box;
}

QWidget *FactoryResetView::buildScopeGroup()
{
    auto *group
        = new SettingsGroup({QStringLiteral("Scope"),
                             QStringLiteral("Your Tallowin account itself is never deleted — you "
                                            "can sign back in afterwards."),
                             nullptr},
                            this);
    auto *options = new QWidget(group);
    auto *stack = column(options, 12);
    m_deleteRemote = addOption(
        stack, QStringLiteral("Delete the workspace on the server"),
        QStringLiteral("Removes its agents, rooms, tasks and memory for every device and member. "
                       "Leave this off to wipe only this computer."),
        QStringLiteral("settings.factoryResetDeleteRemote"));
    m_disconnectClients = addOption(
        stack, QStringLiteral("Disconnect Claude, Cursor and Codex"),
        QStringLiteral("Removes the tallowin MCP entries and hooks this app wrote into their "
                       "config files. Leaving them behind means those hooks point at credentials "
                       "that no longer exist."),
        QStringLiteral("settings.factoryResetDisconnect"));
    group->addWidget(options);
    return group;
}

// Stacks the button, progress row, outcome block and warnings in one column. All of them are
// created up front, and refresh() decides which are visible, so the parts never have to be rebuilt
// when the outcome changes.
QWidget *FactoryResetView::buildDangerGroup()
{
    SettingsGroup *group
        = makeSettingsDangerGroup(QStringLiteral("Erase everything"), std::nullopt, this);
    auto *parts = new QWidget(group);
    auto *stack = column(parts, 12);

    m_reset = new QPushButton(QStringLiteral("Reset everything…"), parts);
    m_reset->setObjectName(QStringLiteral("settings.factoryResetButton"));
    // Inside a dialog a push button is auto-default, and Enter could then press it. Turning that
    // off means the reset has to be chosen deliberately.
    m_reset->setAutoDefault(false);
    tintSettingsButton(m_reset, Tokens::danger, false);
    stack->addWidget(m_reset, 0, Qt::AlignLeft);
    connect(m_reset, &QPushButton::clicked, this, &FactoryResetView::openConfirm);

    m_progressRow = new QWidget(parts);
    m_progressRow->setObjectName(QStringLiteral("settings.factoryResetProgress"));
    auto *progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    progress->addWidget(
        new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, m_progressRow), 0,
        Qt::AlignVCenter);
    m_progressLabel
        = makeSettingsText({}, Tokens::typeCaption, Tokens::inkSecondary, m_progressRow);
    progress->addWidget(m_progressLabel, 1, Qt::AlignVCenter);
    stack->addWidget(m_progressRow);

    m_outcomeBlock = new QWidget(parts);
    m_outcomeBlock->setObjectName(QStringLiteral("settings.factoryResetOutcome"));
    auto *outcome = column(m_outcomeBlock, 8);
    m_outcomeLabel = makeSettingsText({}, Tokens::typeBody, Tokens::danger, nullptr);
    // This symbol's pointer is kept, unlike those of the warnings, because refresh() swaps both
    // its shape and its colour.
    outcome->addWidget(symbolLine(QStringLiteral("xmark.octagon"), 14, m_outcomeLabel,
                                  &m_outcomeSymbol, m_outcomeBlock));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    m_dismiss = new QPushButton(QStringLiteral("OK"), m_outcomeBlock);
    m_dismiss->setObjectName(QStringLiteral("settings.factoryResetDismiss"));
    m_dismiss->setAutoDefault(false);
    buttons->addWidget(m_dismiss);
    m_restart = new QPushButton(QStringLiteral("Restart now"), m_outcomeBlock);
    m_restart->setObjectName(QStringLiteral("settings.factoryResetRestart"));
    m_restart->setAutoDefault(false);
    tintSettingsButton(m_restart, Tokens::accent, true);
    buttons->addWidget(m_restart);
    buttons->addStretch();
    outcome->addLayout(buttons);
    stack->addWidget(m_outcomeBlock);
    // The handlers capture the runner alone and use it as their context, so they do not depend on
    // the view once the runner has begun to act.
    FactoryResetRunner *runner = &m_runner;
    connect(m_dismiss, &QPushButton::clicked, runner, [runner] { runner->dismissAbort(); });
    connect(m_restart, &QPushButton::clicked, runner, [runner] { runner->restartAfterReview(); });

    m_warnings = new QWidget(parts);
    m_warnings->setObjectName(QStringLiteral("settings.factoryResetWarnings"));
    m_warningRows = column(m_warnings, 8);
    stack->addWidget(m_warnings);

    group->addWidget(parts);
    return group;
}

void FactoryResetView::rebuildSummary()
{
    const QStringList lines = plan().summaryLines();
    // A toggle that leaves the sentences unchanged keeps the existing rows. On the first call the
    // remembered list is empty, so any sentence at all causes a build.
    if (lines == m_summaryShown)
        return;
    m_summaryShown = lines;
    QWidget *owner = m_summaryRows->parentWidget();
    clearLayout(*m_summaryRows, ClearedWidgets::DeleteNow);
    for (const QString &line : lines) {
        auto *text = makeSettingsText(line, Tokens::typeBody, Tokens::inkSecondary, nullptr);
        text->setObjectName(QStringLiteral("settings.factoryResetSummaryLine"));
        TWSymbolView *dot = nullptr;
        m_summaryRows->addWidget(symbolLine(QStringLiteral("circle.fill"), 4, text, &dot, owner));
        dot->setColor(Tokens::inkTertiary);
    }
}

void FactoryResetView::rebuildWarnings()
{
    // Rows with a deferred deletion would still be children of the container, and warningLabels()
    // and refresh() would find them beside the new ones.
    clearLayout(*m_warningRows, ClearedWidgets::DeleteNow);
    for (const QString &warning : m_runner.warnings()) {
        auto *text = makeSettingsText(warning, Tokens::typeCaption, Tokens::warning, nullptr);
        text->setObjectName(QStringLiteral("settings.factoryResetWarning"));
        m_warningRows->addWidget(
            symbolLine(QStringLiteral("exclamationmark.triangle"), 12, text, nullptr, m_warnings));
    }
}

// Derives every visible state from the runner, so it can be called at any time after construction
// and in any order of signals. While running, the button and both boxes are disabled. When a
// restart is awaited, only the button stays disabled. After an abort all three are enabled, so the
// reset can be tried again.
void FactoryResetView::refresh()
{
    using Outcome = FactoryResetRunner::Outcome;
    const Outcome outcome = m_runner.outcome();
    const bool running = outcome == Outcome::Running;
    m_reset->setEnabled(!running && outcome != Outcome::AwaitingRestart);
    // The icon is made for a given colour, so it is built anew each time; changeEvent() relies on
    // this after a palette change.
    m_reset->setIcon(kitIcon(QStringLiteral("trash"), 14, Tokens::danger));
    m_deleteRemote->setEnabled(!running);
    m_disconnectClients->setEnabled(!running);

    const std::optional<FactoryResetStep> step = m_runner.current();
    // The row follows the current step and not the outcome, so it is hidden whenever the runner
    // reports no step.
    m_progressRow->setVisible(step.has_value());
    m_progressLabel->setText(step ? FactoryResetSteps::progressLabel(*step) : QString());

    const bool aborted = outcome == Outcome::Aborted;
    m_outcomeBlock->setVisible(aborted || outcome == Outcome::AwaitingRestart);
    m_outcomeSymbol->setSymbol(aborted ? QStringLiteral("xmark.octagon")
                                       : QStringLiteral("checkmark.circle"));
    // Every outcome other than an abort takes the second choice here and below, but the block is
    // visible for only one of them, the awaited restart.
    m_outcomeSymbol->setColor(aborted ? Tokens::danger : Tokens::warning);
    m_outcomeLabel->setText(
        aborted ? QStringLiteral("Reset stopped — nothing on this computer was changed.")
                : QStringLiteral("Reset finished with issues. Review them, then restart."));
    m_outcomeLabel->setColor(aborted ? Tokens::danger : Tokens::warning);
    m_dismiss->setVisible(aborted);
    m_restart->setVisible(!aborted);

    m_warnings->setVisible(!m_runner.warnings().isEmpty());
    // The direct children are the symbol lines, one per warning. The symbols and texts are nested
    // deeper and are looked up within each line.
    for (QWidget *line : m_warnings->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const DynamicColor &colour = aborted ? Tokens::danger : Tokens::warning;
        for (auto *symbol : line->findChildren<TWSymbolView *>())
            symbol->setColor(colour);
        for (auto *text : line->findChildren<TWText *>())
            text->setColor(colour);
    }
}

void FactoryResetView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive before the danger group exists; the null check then leaves the
    // event to the base class alone.
    if (event->type() == QEvent::PaletteChange && m_reset)
        refresh();
}

void FactoryResetView::openConfirm()
{
    // The pointer is guarded and the sheet deletes itself on close, so this becomes null again and
    // the button can open a new sheet.
    if (m_confirmSheet)
        return;
    QPointer<FactoryResetView> self(this);
    const RunPlan onReset = m_onReset;
    // Fixed when the sheet opens, so the message the person confirms and the plan that runs
    // describe the same choices.
    const FactoryResetPlan chosen = plan();
    m_confirmSheet = new TypedConfirmSheet(
        {QStringLiteral("Reset everything"), Tokens::danger,
         confirmMessage(chosen.deletesRemoteWorkspace, m_workspaceName),
         QStringLiteral("Reset everything"), QStringLiteral("reset everything"),
         QStringLiteral("Type “reset everything” to confirm"), std::nullopt,
         [self, onReset, chosen]() -> QCoro::Task<> {
             // The sheet closes first; the run goes on after it, and after this screen.
             if (self && self->m_confirmSheet)
                 self->m_confirmSheet->accept();
             // The captures are last read here, before the suspension. They belong to the lambda
             // object, which may go with the closed sheet, while the task is held in the
             // coroutine's own frame.
             QCoro::Task<> running = onReset(chosen);
             co_await running;
         }},
        this);
    m_confirmSheet->setObjectName(QStringLiteral("settings.factoryResetConfirm"));
    m_confirmSheet->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once, unlike exec(), so no nested event loop runs while the person types.
    m_confirmSheet->open();
}
