/*
 * Keeps the wizard's draft, step and outcome, and reports changes by signal. Draft, purpose and
 * step are each compared with the old value first, so a view that writes back what it was just
 * told ends the exchange there. Moving forward with go() may fill in draft texts before the step
 * changes, while back() and jump() leave the draft alone. add() and cancel() share one finished
 * flag, so finished goes out at most once.
 */
#include "ui/teams/add_agent/add_agent_wizard_model.h"

#include "teams/catalog/cli_catalog_store.h"
#include "teams/recipe_store.h"

AddAgentWizardModel::AddAgentWizardModel(Setup setup, RecipeStore &store,
                                         const CLICatalogStore &catalog, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_store(store)
    , m_catalog(catalog)
    , m_draft(m_setup.draft)
    , m_baseline(m_setup.draft)
{ }

QStringList AddAgentWizardModel::teammateNames() const
{
    QStringList names;
    for (const AgentRecipe &teammate : m_setup.teammates)
        names << teammate.name;
    return names;
}

QStringList AddAgentWizardModel::effortIds() const
{
    return m_catalog.effortIds(m_draft.effectiveKind());
}

bool AddAgentWizardModel::canContinue() const
{
    return canContinue(m_step);
}

bool AddAgentWizardModel::canContinue(Step step) const
{
    return AddAgent::canContinue(step, m_draft, teammateNames());
}

void AddAgentWizardModel::setDraft(const AgentRecipe &draft)
{
    if (draft == m_draft)
        return;
    m_draft = draft;
    Q_EMIT draftChanged();
}

void AddAgentWizardModel::editInstructions(const QString &text)
{
    // Set before setDraft(), so a draftChanged listener already sees the mark; it also holds when
    // the text equals the draft's and no signal follows.
    m_instructionsEdited = true;
    AgentRecipe edited = m_draft;
    edited.persona = text;
    setDraft(edited);
}

void AddAgentWizardModel::setPurpose(const QString &purpose)
{
    if (purpose == m_purpose)
        return;
    m_purpose = purpose;
    Q_EMIT purposeChanged(m_purpose);
}

void AddAgentWizardModel::setBaseline(const AgentRecipe &baseline)
{
    m_baseline = baseline;
}

void AddAgentWizardModel::markInstructionsEdited()
{
    m_instructionsEdited = true;
}

void AddAgentWizardModel::go(Step target)
{
    AgentRecipe hooked = m_draft;
    if (m_step == Step::Purpose && hooked.tagline.isEmpty())
        hooked.tagline = m_purpose.trimmed();
    // Composed afresh on each arrival until the text is edited, so a name or role changed after
    // going back still reaches it.
    if (target == Step::Review && !m_instructionsEdited)
        hooked.persona = AddAgent::instructions(hooked.name, hooked.role, m_purpose);
    // The draft comes before the step, so a stepChanged listener reads the filled-in texts.
    setDraft(hooked);
    jump(target);
}

void AddAgentWizardModel::back()
{
    if (const std::optional<Step> before = AddAgent::previous(m_step))
        jump(*before);
}

void AddAgentWizardModel::jump(Step target)
{
    if (target == m_step)
        return;
    m_step = target;
    Q_EMIT stepChanged(m_step);
}

std::optional<QString> AddAgentWizardModel::add()
{
    if (m_finished || !canContinue(Step::Review))
        return std::nullopt;
    const std::optional<QString> id = m_store.createPersona(m_draft, m_setup.teamId);
    if (!id) {
        // Closing as if the agent had joined would hide that nothing was stored.
        m_failure = teamGoneText;
        Q_EMIT failureChanged();
        return std::nullopt;
    }
    if (m_failure) {
        m_failure.reset();
        Q_EMIT failureChanged();
    }
    // Set before the signal, so a listener that calls cancel() in response does nothing.
    m_finished = true;
    Q_EMIT finished(id);
    return id;
}

void AddAgentWizardModel::cancel()
{
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT finished(std::nullopt);
}

void AddAgentWizardModel::close()
{
    Q_EMIT closing();
}
