#pragma once

#include "coordination/ports/agent_recipe.h"
#include "foundation/hook.h"
#include "teams/personas/add_agent.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class CLICatalogStore;
class QWidget;
class RecipeStore;

// The state of the add-agent wizard, without a window: the step, the draft and the baseline it
// is compared with, the purpose text, whether the instructions are the person's own, and the
// outcome of adding. The dialog and the purpose step's suggestion both read and write it.
class AddAgentWizardModel final : public QObject
{
    Q_OBJECT

public:
    using Step = AddAgent::Step;

    struct Setup
    {
        QString teamId;
        QString teamName;
        QList<AgentRecipe> teammates; // the lead first, then the members
        std::optional<AgentRecipe> lead;
        AgentRecipe draft; // also the first baseline
    };

    static inline const QString teamGoneText
        = QStringLiteral("This team no longer exists, so the agent was not added.");

    AddAgentWizardModel(Setup setup, RecipeStore &store, const CLICatalogStore &catalog,
                        QObject *parent = nullptr);

    const QString &teamId() const { return m_setup.teamId; }
    const QString &teamName() const { return m_setup.teamName; }
    const QList<AgentRecipe> &teammates() const { return m_setup.teammates; }
    QStringList teammateNames() const;
    const std::optional<AgentRecipe> &lead() const { return m_setup.lead; }
    const CLICatalogStore &catalog() const { return m_catalog; }

    Step step() const { return m_step; }
    const AgentRecipe &draft() const { return m_draft; }
    const AgentRecipe &baseline() const { return m_baseline; }
    const QString &purpose() const { return m_purpose; }
    bool instructionsEdited() const { return m_instructionsEdited; }
    // Why the last "Add agent" stored nothing; none otherwise.
    const std::optional<QString> &failure() const { return m_failure; }
    bool isFinished() const { return m_finished; }

    // The effort ids the catalog lists for the draft's effective kind.
    QStringList effortIds() const;
    bool canContinue() const;
    bool canContinue(Step step) const;

    // Every edit of the form; each announces draftChanged when the draft differs.
    void setDraft(const AgentRecipe &draft);
    // The instructions editor: the text is the person's from now on.
    void editInstructions(const QString &text);
    void setPurpose(const QString &purpose);
    // For a suggestion taken: the new comparison point and instructions that are no longer to
    // be composed.
    void setBaseline(const AgentRecipe &baseline);
    void markInstructionsEdited();

    // "Continue" and "Continue manually": with the step hooks (tagline from the purpose when
    // leaving it, composed instructions on arriving at review).
    void go(Step target);
    // "Back" and the review's "Edit" links: no hooks.
    void back();
    void jump(Step target);

    // Stores the draft on the team and finishes with its id; a team that is gone keeps the
    // wizard open with `teamGoneText`. The id, or none.
    std::optional<QString> add();
    void cancel();
    // The sheet goes away: a running suggestion stops.
    void close();

Q_SIGNALS:
    void draftChanged();
    void stepChanged(AddAgent::Step step);
    void purposeChanged(const QString &purpose);
    void failureChanged();
    // Once: the new persona's id after adding, none after cancelling.
    void finished(const std::optional<QString> &personaId);
    void closing();

private:
    Setup m_setup;
    RecipeStore &m_store;
    const CLICatalogStore &m_catalog;
    Step m_step = Step::Purpose;
    AgentRecipe m_draft;
    AgentRecipe m_baseline;
    QString m_purpose;
    bool m_instructionsEdited = false;
    std::optional<QString> m_failure;
    bool m_finished = false;
};

// Builds the wizard's purpose step over its model; the default shows the purpose field only,
// and the setup suggestion installs the full step.
using AddAgentPurposeStep = Hook<QWidget *(AddAgentWizardModel &model, QWidget *parent)>;
