#pragma once

#include <QString>

#include <optional>

// The workspace's default coordinator as the roster knows it: not reported yet, none, or an
// agent.
struct WorkspaceCoordinator
{
    enum class Kind { Unknown, None, Agent };
    Kind kind = Kind::Unknown;
    QString agentId; // set for Agent

    static WorkspaceCoordinator unknown() { return {}; }
    static WorkspaceCoordinator none() { return {Kind::None, {}}; }
    static WorkspaceCoordinator agent(QString id) { return {Kind::Agent, std::move(id)}; }
    // An agent for a text that is not blank once trimmed; none otherwise.
    static WorkspaceCoordinator fromText(const std::optional<QString> &text)
    {
        const QString trimmed = text.value_or(QString()).trimmed();
        return trimmed.isEmpty() ? none() : agent(trimmed);
    }
    // The agent's id when there is one.
    std::optional<QString> agentIdIfAny() const
    {
        return kind == Kind::Agent ? std::optional<QString>(agentId) : std::nullopt;
    }
    bool operator==(const WorkspaceCoordinator &) const = default;
};
