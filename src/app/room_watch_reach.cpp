/*
 * Forwards the room watch's calls to the parts of one delivery service. The only state is a
 * QPointer, which turns null by itself when the service is destroyed, so each method tests it
 * before the call and otherwise answers false, no value or nothing at all. A false answer
 * therefore doesn't tell a service that is gone from one that declined.
 */
#include "app/room_watch_reach.h"

#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/supervision/coordinator_actions.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

DeliveryRoomWatchReach::DeliveryRoomWatchReach(AgentDeliveryService &delivery)
    : m_delivery(&delivery)
{ }

bool DeliveryRoomWatchReach::queueTerminalNudge(const QString &agentId, const QString &scope,
                                                const QString &text)
{
    return m_delivery && m_delivery->coordinatorActions().queueTerminalNudge(agentId, scope, text);
}

std::optional<qint64> DeliveryRoomWatchReach::latestPublishSeq(const QString &agentId) const
{
    return m_delivery ? m_delivery->dependencies().monitor.publishSeq(agentId) : std::nullopt;
}

// False also when the service is gone, so it doesn't prove that the agent published nothing.
bool DeliveryRoomWatchReach::hasPublishedSince(const QString &agentId, std::optional<qint64> seq,
                                               const QSet<QString> &scopes) const
{
    return m_delivery && m_delivery->dependencies().monitor.hasPublished(agentId, seq, scopes);
}

void DeliveryRoomWatchReach::postNote(const QString &text, const QString &scope,
                                      const QJsonObject &payload)
{
    if (m_delivery)
        m_delivery->notePublisher().post(text, scope, payload);
}

// The strings come by value so that the coroutine's frame owns them while it is suspended;
// references could dangle once the caller's own strings are gone.
QCoro::Task<bool> DeliveryRoomWatchReach::askResume(QString coordinatorId, QString scope,
                                                    QString roomId, QString roomLabel)
{
    // Only the copy is read across the wait: the reach may go with its graph meanwhile.
    const QPointer<AgentDeliveryService> delivery = m_delivery;
    if (!delivery)
        co_return false;
    // After this wait only the local `asked` is read, never a member, since `this` may be gone by
    // then.
    const bool asked = co_await delivery->askResume(coordinatorId, scope, roomId, roomLabel);
    co_return asked;
}
