#pragma once

#include "ui/agents/models/agent_roster.h"

#include <QWidget>

class AgentAvatar;
class PersonaReading;

// The round picture of a roster entry: a persona's portrait ringed in its colour, a workspace
// agent's avatar, or nothing.
class AgentRosterAvatar final : public QWidget
{
    Q_OBJECT
public:
    explicit AgentRosterAvatar(int size, QWidget *parent = nullptr);

    void setEntry(const AgentRosterEntry &entry);
    // The persona store the agent avatar binds pictures through; none binds nothing.
    void setRecipes(const PersonaReading *recipes);

    int side() const { return m_size; }
    // The portrait index shown for a persona entry; none otherwise.
    std::optional<int> personaAvatar() const;
    // The agent avatar, shown for an agent entry.
    AgentAvatar *agentAvatar() const { return m_agentAvatar; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    std::optional<AgentRecipe> m_persona;
    AgentAvatar *m_agentAvatar = nullptr;
};
