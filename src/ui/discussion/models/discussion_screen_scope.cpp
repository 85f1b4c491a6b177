/*
 * Answers questions about the conversation on screen by combining the embedding screen's inputs
 * with the view model's current agents and events. Nothing is cached: each lookup walks the
 * model's lists again, so an answer can change as the roster or feed changes. The inputs are
 * swapped whole, and handOver then copies them into the model's send scope, which replaceInputs
 * leaves untouched.
 */
#include "ui/discussion/models/discussion_screen_scope.h"

#include "discussion/discussion_view_model.h"
#include "foundation/agent_id.h"

using TallowinKit::CoordinationEvent;

namespace {

const QString directMessagePrefix = QStringLiteral("dm_");

} // namespace

DiscussionScreenScope::DiscussionScreenScope(DiscussionViewModel &model,
                                             DiscussionScreenInputs inputs)
    : m_model(model)
    , m_inputs(std::move(inputs))
{ }

DiscussionScreenInputs DiscussionScreenScope::replaceInputs(DiscussionScreenInputs inputs)
{
    // The old inputs go back to the caller, who can compare them with the new ones to see what
    // changed.
    return std::exchange(m_inputs, std::move(inputs));
}

const QString &DiscussionScreenScope::workspaceId() const
{
    return m_model.workspaceId();
}

bool DiscussionScreenScope::isDirectMessage() const
{
    // The kind is tested first because scopeId() is dereferenced without a check of its own.
    return m_inputs.mode.kind() == DiscussionMode::Kind::Discussion
        && m_inputs.mode.scopeId()->startsWith(directMessagePrefix);
}

QString DiscussionScreenScope::name() const
{
    switch (m_inputs.mode.kind()) {
    case DiscussionMode::Kind::Workspace:
        return QStringLiteral("Lobby");
    case DiscussionMode::Kind::Discussion:
        if (isDirectMessage()) {
            // The roster's display name wins over the given one. While the agent is not in the
            // roster, the title falls back to discussionName.
            if (const std::optional<DiscussionAgent> counterpart = dmCounterpart())
                return counterpart->displayName;
            return m_inputs.discussionName.value_or(QStringLiteral("this DM"));
        }
        return m_inputs.discussionName.value_or(QStringLiteral("this thread"));
    case DiscussionMode::Kind::Object:
        return m_inputs.discussionName.value_or(QStringLiteral("this object"));
    }
    return {};
}

std::optional<DiscussionAgent> DiscussionScreenScope::dmCounterpart() const
{
    // An object's conversation counts as one with a single agent here, although isDirectMessage()
    // is false for it.
    const bool dmLike = m_inputs.mode.kind() == DiscussionMode::Kind::Object || isDirectMessage();
    if (!dmLike)
        return std::nullopt;
    return coordinatorAgent();
}

std::optional<DiscussionAgent> DiscussionScreenScope::coordinatorAgent() const
{
    if (!m_inputs.coordinatorAgentId)
        return std::nullopt;
    for (const DiscussionAgent &agent : m_model.agents()) {
        if (agent.agentId == *m_inputs.coordinatorAgentId)
            return agent;
    }
    return std::nullopt;
}

std::optional<CoordinationEvent>
DiscussionScreenScope::parentEvent(const CoordinationEvent &message) const
{
    if (!message.parent_id)
        return std::nullopt;
    for (const CoordinationEvent &event : m_model.events()) {
        if (event.id == *message.parent_id)
            return event;
    }
    return std::nullopt;
}

bool DiscussionScreenScope::isAgentOnline(const QString &canonicalId) const
{
    for (const DiscussionAgent &agent : m_model.agents()) {
        // Only the roster's side is converted, so the caller must pass an id that is already
        // canonical.
        if (agent.isOnline() && canonicalAgentID(agent.agentId) == canonicalId)
            return true;
    }
    return false;
}

QString DiscussionScreenScope::key() const
{
    return m_inputs.mode.scopeId().value_or(QString());
}

QString DiscussionScreenScope::probeKey() const
{
    return m_inputs.mode.scopeId().value_or(QStringLiteral("general"));
}

QString DiscussionScreenScope::stepsKey() const
{
    // An empty board does not fall back to the room.
    const QString chosen = m_inputs.boardID.value_or(m_inputs.roomID.value_or(QString()));
    // With room "r1" and no board the key is "r1"; with room "r1" and board "" it is
    // "__general__".
    return chosen.isEmpty() ? QStringLiteral("__general__") : chosen;
}

std::optional<QString> DiscussionScreenScope::roomScope() const
{
    if (!m_inputs.roomID)
        return std::nullopt;
    // The room decides whether there is a scope at all: a board without a room gives none. Unlike
    // stepsKey(), an empty board id is returned as it is.
    return m_inputs.boardID.value_or(*m_inputs.roomID);
}

std::optional<QString> DiscussionScreenScope::orchestratedDiscussionId() const
{
    if (m_inputs.mode.kind() != DiscussionMode::Kind::Discussion || isDirectMessage())
        return std::nullopt;
    return m_inputs.mode.scopeId();
}

void DiscussionScreenScope::handOver(bool includingRoom) const
{
    // Starts from the model's present scope, so fields not assigned below keep their values.
    // Without includingRoom that covers the room, board, task and room coordinator.
    SendScope scope = m_model.scope();
    scope.mode = m_inputs.mode;
    scope.discussionName = m_inputs.discussionName;
    scope.coordinatorAgentId = m_inputs.coordinatorAgentId;
    scope.coordinatorResolved = m_inputs.coordinatorResolved;
    if (includingRoom) {
        scope.roomID = m_inputs.roomID;
        scope.boardID = m_inputs.boardID;
        scope.taskID = m_inputs.taskID;
        scope.roomCoordinatorAgentId = m_inputs.roomCoordinatorAgentId;
    }
    m_model.setScope(std::move(scope));
}
