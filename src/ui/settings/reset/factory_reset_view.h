#pragma once

#include "app/reset/factory_reset_plan.h"
#include "ui/settings/typed_confirm_sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class FactoryResetRunner;
class QCheckBox;
class QPushButton;
class QVBoxLayout;
class TWSymbolView;
class TWText;

// The factory reset's screen: what a reset does for the options chosen, the two options, the
// button behind the typed "reset everything", and the run of the runner it is given (the step
// under way, the warnings, and the two endings that need the person). The runner outlives the
// screen, so a screen opened again during a run shows that run; the options start on each time.
class FactoryResetView final : public QWidget
{
    Q_OBJECT
public:
    using RunPlan = std::function<QCoro::Task<>(FactoryResetPlan plan)>;

    FactoryResetView(std::optional<QString> workspaceName, RunPlan onReset,
                     FactoryResetRunner &runner, QWidget *parent = nullptr);

    // The typed confirmation's message for these options.
    static QString confirmMessage(bool deleteRemote, const std::optional<QString> &workspaceName);

    FactoryResetPlan plan() const;
    QCheckBox *deleteRemoteBox() const { return m_deleteRemote; }
    QCheckBox *disconnectClientsBox() const { return m_disconnectClients; }
    QPushButton *resetButton() const { return m_reset; }
    // The "What this does" sentences shown.
    QStringList summaryShown() const;
    QWidget *progressRow() const { return m_progressRow; }
    TWText *progressLabel() const { return m_progressLabel; }
    QWidget *outcomeBlock() const { return m_outcomeBlock; }
    TWText *outcomeLabel() const { return m_outcomeLabel; }
    QPushButton *dismissButton() const { return m_dismiss; }
    QPushButton *restartButton() const { return m_restart; }
    QList<TWText *> warningLabels() const;
    // The typed confirmation on screen, none when closed.
    TypedConfirmSheet *confirmSheet() const { return m_confirmSheet; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildSummaryGroup();
    QWidget *buildScopeGroup();
    QWidget *buildDangerGroup();
    QCheckBox *addOption(QVBoxLayout *column, const QString &title, const QString &description,
                         const QString &objectName);
    void rebuildSummary();
    void rebuildWarnings();
    void refresh();
    void openConfirm();

    std::optional<QString> m_workspaceName;
    RunPlan m_onReset;
    FactoryResetRunner &m_runner;

    QVBoxLayout *m_summaryRows = nullptr;
    QStringList m_summaryShown;
    QCheckBox *m_deleteRemote = nullptr;
    QCheckBox *m_disconnectClients = nullptr;
    QPushButton *m_reset = nullptr;
    QWidget *m_progressRow = nullptr;
    TWText *m_progressLabel = nullptr;
    QWidget *m_outcomeBlock = nullptr;
    TWSymbolView *m_outcomeSymbol = nullptr;
    TWText *m_outcomeLabel = nullptr;
    QPushButton *m_dismiss = nullptr;
    QPushButton *m_restart = nullptr;
    QWidget *m_warnings = nullptr;
    QVBoxLayout *m_warningRows = nullptr;
    QPointer<TypedConfirmSheet> m_confirmSheet;
};
