#pragma once

#include "api/api_error.h"
#include "coordination/supervision/coordinator_note.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

// Posts coordinator notes as "coordinator.note" events on topic "agent.message", for the host.
// `publish` is fire-and-forget; `post` answers the failure of its request to a caller that
// waits for it. The workspace graph builds the
// workspace's publisher (WorkspaceNotePublisher); this default posts nothing.
class HostNotePublisher
{
public:
    virtual ~HostNotePublisher() = default;
    // Returns at once; the post runs in a task of its own.
    virtual void publish(const Supervision::CoordinatorNote &note) { Q_UNUSED(note) }
    // A host-originated note whose text, scope and payload the caller composes, always posted
    // as the host; the scope goes out unchanged. None once posted, else why it was not.
    virtual QCoro::Task<std::optional<APIError>> post(QString text, std::optional<QString> scope,
                                                      QJsonObject payload)
    {
        Q_UNUSED(text)
        Q_UNUSED(scope)
        Q_UNUSED(payload)
        co_return std::nullopt;
    }

    // "kind", "target_agent_id", an empty "coordinator_agent_id", "detail" when not empty and
    // "final": true only when final.
    static QJsonObject makePayload(const QString &kind, const QString &targetAgentId,
                                   const QString &detail, bool final)
    {
        QJsonObject payload {{QStringLiteral("kind"), kind},
                             {QStringLiteral("target_agent_id"), targetAgentId},
                             {QStringLiteral("coordinator_agent_id"), QString()}};
        if (!detail.isEmpty())
            payload.insert(QStringLiteral("detail"), detail);
        if (final)
            payload.insert(QStringLiteral("final"), true);
        return payload;
    }
};
