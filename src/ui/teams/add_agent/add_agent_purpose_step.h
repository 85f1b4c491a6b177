#pragma once

#include "teams/suggest/persona_suggest_service.h"
#include "ui/teams/add_agent/add_agent_wizard_model.h"

#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QPushButton;
class StepsTextButton;
class TWLoader;
class TWText;
class PersonaFaceView;

// The add-agent wizard's first step: what the new agent should help with, and a suggested
// setup the person may take ("Use suggestion"), take over their own edits ("Replace my edits
// too") or drop. A suggestion never overwrites a field the person made their own unless asked.
// Owns the suggestion service for the wizard's life. Built once; redrawn from the model and the
// service.
class AddAgentPurposeStepView final : public QWidget
{
    Q_OBJECT
public:
    AddAgentPurposeStepView(AddAgentWizardModel &model, PersonaSuggestService::Around around,
                            QWidget *parent = nullptr);

    PersonaSuggestService &service() { return *m_service; }
    // The fields that are the person's own now: those remembered and those changed since the
    // baseline.
    PersonaSuggest::Fields editedFields() const;
    // The draft with the suggestion applied; changes nothing.
    AgentRecipe applied(const PersonaSuggest::Suggestion &suggestion, bool replacingEdits) const;
    void requestSuggestion();
    void stopSuggestion();
    void dismissSuggestion();
    void use(const PersonaSuggest::Suggestion &suggestion, bool replacingEdits);

private:
    void purposeEdited();
    void refresh();

    AddAgentWizardModel &m_model;
    PersonaSuggestService *m_service;
    PersonaSuggest::Fields m_handEdited;
    QPlainTextEdit *m_purpose;
    QPushButton *m_suggest;
    StepsTextButton *m_manual;
    TWLoader *m_spinner;
    StepsTextButton *m_stop;
    TWText *m_failure;
    QWidget *m_card;
    PersonaFaceView *m_face;
    TWText *m_name;
    TWText *m_role;
    TWText *m_tagline;
    TWText *m_modelLine;
    TWText *m_degraded;
    QPushButton *m_use;
    QPushButton *m_replace;
    StepsTextButton *m_dismiss;
};

// The wizard's purpose step with the setup suggestion, over the stores `around` gives when the
// step is built.
AddAgentPurposeStep::Callback
suggestingPurposeStep(std::function<PersonaSuggestService::Around()> around);
