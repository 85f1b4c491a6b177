#pragma once

#include "host_note_publisher.h"

#include <QObject>
#include <QPointer>

class ServiceStatusReading;
class SubscriptionServicing;

// The workspace's note publisher: a note on an agent's behalf (without a gate question) goes out
// in the full form from this host's session, every other one in the plain form; a reply-timeout
// note first waits for a fresh service-status reading and mentions an incident. A publisher
// dropped before its task runs posts nothing. Main thread.
class WorkspaceNotePublisher final
    : public QObject
    , public HostNotePublisher
{
    Q_OBJECT
public:
    WorkspaceNotePublisher(SubscriptionServicing &subscriptions, QString workspaceId,
                           QString subscriber, ServiceStatusReading *status = nullptr,
                           QObject *parent = nullptr);

    void publish(const Supervision::CoordinatorNote &note) override;
    QCoro::Task<std::optional<APIError>> post(QString text, std::optional<QString> scope,
                                              QJsonObject payload) override;

    static inline const QString incidentSentence
        = QStringLiteral(" Cloudflare is reporting an incident right now — this may be the "
                         "platform, not the agent.");

private:
    static QCoro::Task<> send(QPointer<WorkspaceNotePublisher> self,
                              Supervision::CoordinatorNote note);

    SubscriptionServicing &m_subscriptions;
    const QString m_workspaceId;
    const QString m_subscriber;
    ServiceStatusReading *m_status = nullptr;
};
