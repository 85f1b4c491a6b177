#pragma once

#include "foundation/hook.h"
#include "ui/teams/add_agent/add_agent_wizard_model.h"

#include <QDialog>

#include <functional>

class AgentIdentityFields;
class AgentModelFields;
class CLICatalogStore;
class CLIReadinessStore;
class PersonaFaceView;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class TWText;

// The numbered steps over the wizard, drawn: the current one in the accent colour, earlier
// ones paler, later ones on the raised surface, hairlines between.
class AddAgentStepStrip final : public QWidget
{
    Q_OBJECT
public:
    explicit AddAgentStepStrip(QWidget *parent = nullptr);
    void setStep(AddAgent::Step step);
    AddAgent::Step step() const { return m_step; }
    // "Step 2 of 4, Identity, current".
    static QString spokenLabel(AddAgent::Step step, AddAgent::Step current);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect stepRect(int index) const;

    AddAgent::Step m_step = AddAgent::Step::Purpose;
    QList<QWidget *> m_marks;
};

// The sheet that adds one new persona to a saved team: purpose, identity, model and review,
// ending with "Add agent". It never closes itself; its presenter does when the model finishes.
class AddAgentWizard final : public QDialog
{
    Q_OBJECT
public:
    AddAgentWizard(AddAgentWizardModel &model, CLICatalogStore &catalog,
                   const CLIReadinessStore &readiness,
                   const AddAgentPurposeStep &purposeStep = plainPurposeStep(),
                   QWidget *parent = nullptr);
    ~AddAgentWizard() override;

    // The purpose step without a suggestion: the question and the purpose field.
    static AddAgentPurposeStep plainPurposeStep();

    AddAgentWizardModel &model() const { return m_model; }
    AddAgentStepStrip *stepStrip() const { return m_strip; }
    QStackedWidget *pages() const { return m_pages; }
    AgentIdentityFields *identityFields() const { return m_identity; }
    AgentModelFields *modelFields() const { return m_modelFields; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *continueButton() const { return m_next; }
    QPushButton *addButton() const { return m_add; }
    TWText *failureText() const { return m_failure; }
    QPlainTextEdit *instructionsEditor() const { return m_instructions; }

    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildReview();
    void refresh();
    void refreshReview();

    AddAgentWizardModel &m_model;
    CLICatalogStore &m_catalog;
    TWText *m_title;
    AddAgentStepStrip *m_strip;
    QStackedWidget *m_pages;
    AgentIdentityFields *m_identity;
    AgentModelFields *m_modelFields;
    PersonaFaceView *m_reviewFace = nullptr;
    TWText *m_meet = nullptr;
    TWText *m_reviewRole = nullptr;
    TWText *m_description = nullptr;
    TWText *m_modelValue = nullptr;
    TWText *m_reasoningValue = nullptr;
    TWText *m_applies = nullptr;
    QPlainTextEdit *m_instructions = nullptr;
    TWText *m_failure;
    QPushButton *m_cancel;
    QPushButton *m_back;
    QPushButton *m_next;
    QWidget *m_addColumn;
    QPushButton *m_add;
};

// What the team page hands over to open the wizard for one of its saved teams.
struct AddAgentOpening
{
    RecipeStore &recipes;
    CLICatalogStore &catalog;
    const CLIReadinessStore &readiness;
    QString teamId;
    AddAgentPurposeStep purposeStep = AddAgentWizard::plainPurposeStep();
    // The new persona's id, or none after "Cancel"; the sheet is closed by then.
    Required<void(const std::optional<QString> &)> onDone;
    // The coding tool the first draft is on; none: the lead's (else Claude Code).
    std::optional<QString> kind;
};

// Opens the wizard over `parent` for a saved team: the lead first among the teammates, a draft
// on the lead's coding tool (else Claude Code). None when no saved team has the id. The sheet
// deletes itself once closed.
AddAgentWizard *openAddAgentWizard(const AddAgentOpening &opening, QWidget *parent);
