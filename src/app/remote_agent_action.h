#pragma once

#include "discussion/discussion_agent.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// A start, stop or restart of an agent asked for from elsewhere in the application: the object
// of "com.tallowin.shell.remoteAgentAction". Only the delivery service's start sets the room the
// agent is woken into.
struct RemoteAgentAction
{
    enum class Action { Start, Stop, Restart };

    DiscussionAgent agent;
    Action action = Action::Start;
    std::optional<QString> wakeRoomID;

    bool operator==(const RemoteAgentAction &) const = default;

    QVariant toPayload() const;
    // The action a payload carries; none for a payload of any other type.
    static std::optional<RemoteAgentAction> fromPayload(const QVariant &payload);
};

Q_DECLARE_METATYPE(RemoteAgentAction)

inline QVariant RemoteAgentAction::toPayload() const
{
    return QVariant::fromValue(*this);
}

inline std::optional<RemoteAgentAction> RemoteAgentAction::fromPayload(const QVariant &payload)
{
    if (payload.metaType() != QMetaType::fromType<RemoteAgentAction>())
        return std::nullopt;
    return payload.value<RemoteAgentAction>();
}
