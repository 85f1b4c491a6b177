#include "ui/agents/agent_inspector_view.h"

AgentInspectorView::AgentInspectorView(AgentRosterActions actions, QWidget *parent)
    : QFrame(parent)
    , m_actions(std::move(actions))
{
    setFixedWidth(cardWidth);
}

void AgentInspectorView::setEntry(const AgentRosterEntry &entry)
{
    m_entry = entry;
}

void AgentInspectorView::setActions(AgentRosterActions actions)
{
    m_actions = std::move(actions);
}

void AgentInspectorView::setRecipes(const RecipeStore *recipes)
{
    Q_UNUSED(recipes)
}

AgentInspectorView::Slots AgentInspectorView::slotsFor(const AgentRosterEntry &entry)
{
    Q_UNUSED(entry)
    return {};
}

void AgentInspectorView::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
}
