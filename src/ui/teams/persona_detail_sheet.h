#pragma once

#include "coordination/ports/agent_recipe.h"
#include "foundation/hook.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class AgentIdentityFields;
class AgentModelFields;
class CLICatalogStore;
class CLIReadinessStore;
class QPlainTextEdit;
class QPushButton;
class TWText;

// The sheet that edits one existing persona: identity, model and instructions on a private
// copy, handed back whole on Save. It stores nothing and never closes itself; its caller does
// in `onSave` and `onCancel` (Escape cancels). Save is refused while the name is blank or a
// teammate's.
class PersonaDetailSheet final : public QDialog
{
    Q_OBJECT
public:
    struct Setup
    {
        AgentRecipe persona;
        std::optional<QString> teamName; // none: on no team
        QStringList teammateNames; // the other agents of that team
        Required<void(const AgentRecipe &)> onSave;
        Required<void()> onCancel;
    };

    static constexpr int sheetWidth = 560;

    PersonaDetailSheet(Setup setup, CLICatalogStore &catalog, const CLIReadinessStore &readiness,
                       QWidget *parent = nullptr);

    // "Changes apply to …" or the no-team text.
    static QString noticeText(const std::optional<QString> &teamName);
    // "Edit " and the name, or "Edit agent".
    static QString titleText(const AgentRecipe &persona);

    const AgentRecipe &persona() const { return m_persona; }
    AgentIdentityFields *identityFields() const { return m_identity; }
    AgentModelFields *modelFields() const { return m_model; }
    QPlainTextEdit *instructionsEditor() const { return m_instructions; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    TWText *title() const { return m_title; }
    TWText *notice() const { return m_notice; }

    void accept() override;
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void edited(const AgentRecipe &persona);
    void refresh();

    AgentRecipe m_persona;
    const Setup m_setup;
    TWText *m_title;
    AgentIdentityFields *m_identity;
    AgentModelFields *m_model;
    QPlainTextEdit *m_instructions;
    TWText *m_notice;
    QPushButton *m_cancel;
    QPushButton *m_save;
};
