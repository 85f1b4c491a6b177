#pragma once

#include "rooms/ports/room_watch_delivery.h"

#include <QPointer>

class AgentDeliveryService;

// The room watch's reach into a workspace's delivery service: its coordinator actions, note
// publisher, dispatch monitor and resume question. Holds the service weakly; once it is gone
// nothing is typed, posted or asked.
class DeliveryRoomWatchReach final : public RoomWatchDelivery
{
public:
    explicit DeliveryRoomWatchReach(AgentDeliveryService &delivery);

    bool queueTerminalNudge(const QString &agentId, const QString &scope,
                            const QString &text) override;
    std::optional<qint64> latestPublishSeq(const QString &agentId) const override;
    bool hasPublishedSince(const QString &agentId, std::optional<qint64> seq,
                           const QSet<QString> &scopes) const override;
    void postNote(const QString &text, const QString &scope, const QJsonObject &payload) override;
    QCoro::Task<bool> askResume(QString coordinatorId, QString scope, QString roomId,
                                QString roomLabel) override;

private:
    QPointer<AgentDeliveryService> m_delivery;
};
