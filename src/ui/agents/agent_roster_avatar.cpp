#include "ui/agents/agent_roster_avatar.h"

#include "ui/agents/agent_avatar.h"

#include <QPainter>

AgentRosterAvatar::AgentRosterAvatar(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
}

void AgentRosterAvatar::setEntry(const AgentRosterEntry &entry)
{
    Q_UNUSED(entry)
}

void AgentRosterAvatar::setRecipes(const RecipeStore *recipes)
{
    Q_UNUSED(recipes)
}

std::optional<int> AgentRosterAvatar::personaAvatar() const
{
    return m_persona ? std::optional(m_persona->avatar) : std::nullopt;
}

void AgentRosterAvatar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
}
