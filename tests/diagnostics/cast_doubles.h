#pragma once

#include "discussion/conversation_context.h"
#include "teams/recipe_store.h"

#include <QHash>
#include <QList>

namespace LoopbackTesting {

// A roster with fixed agents and coordinator.
struct RosterDouble : RosterReading
{
    QList<DiscussionAgent> rows;
    WorkspaceCoordinator chosen = WorkspaceCoordinator::unknown();
    const QList<DiscussionAgent> &agents() const override { return rows; }
    const WorkspaceCoordinator &coordinator() const override { return chosen; }
};

// A persona store with fixed personas, bindings, pictures and seats.
struct PersonaStoreDouble : PersonaReading
{
    QList<AgentRecipe> personas;
    QHash<QString, QString> bindings; // agent id as stored -> persona id
    QHash<QString, int> pictures; // agent id as stored -> avatar number
    QHash<QString, QString> rooms; // canonical agent id -> room id
    QList<AgentRecipe> allRecipes() const override { return personas; }
    QHash<QString, QString> personaByAgent() const override { return bindings; }
    QHash<QString, int> avatarByAgent() const override { return pictures; }
    std::optional<QString> roomId(const QString &agentId) const override
    {
        const auto found = rooms.constFind(agentId);
        return found == rooms.cend() ? std::nullopt : std::optional(*found);
    }
};

inline AgentRecipe castPersona(const QString &id, const QString &role, const QString &prefers,
                               int avatar, const QString &colorHex = QStringLiteral("#3B82F6"))
{
    AgentRecipe persona;
    persona.id = id;
    persona.name = id;
    persona.role = role;
    persona.tagline = role + QStringLiteral(" by nature");
    persona.avatar = avatar;
    persona.colorHex = colorHex;
    persona.model.prefers = prefers;
    persona.reasoningEffort = QStringLiteral("high");
    persona.stats = {70, 80, 60, 50, 90};
    persona.strength = QStringLiteral("Finds the edge cases");
    persona.weakness = QStringLiteral("Slow to approve");
    return persona;
}

} // namespace LoopbackTesting
