/*
 * Declares the abstract interface through which background code reaches the workspace services, so
 * that callers depend on it and not on one implementation. Every operation is a coroutine that
 * yields an APIResult, which keeps a failed call apart from a successful one with nothing to
 * return. Arguments are taken by value, so a suspended coroutine can own them after the caller's
 * variables are gone. The interface holds no state; the workspace, subscriber and host are named
 * anew in each call.
 */
#pragma once

#include "subscription_records.h"

#include "api/api_result.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QStringList>

// The workspace services the background machinery reaches: cursor subscriptions on the event
// log, hosts and presence, facts, roles, diagnosis, tasks, work-package links, event publishing
// and permission decisions. Every operation takes the workspace id first.
class SubscriptionServicing
{
public:
    // Virtual so that an implementation can be destroyed through a pointer to this interface.
    virtual ~SubscriptionServicing() = default;

    // Subscriber and topic together name the subscription, so pass the same pair to poll and
    // commit. An unset topic is distinct from an empty string at this level.
    virtual QCoro::Task<APIResult<void>> registerSubscriber(QString workspaceId, QString subscriber,
                                                            std::optional<QString> topic)
        = 0;
    // The page carries both the cursor it was read from and the next one. Polling and committing
    // are separate calls, which lets a caller handle the events before it moves the committed
    // cursor.
    virtual QCoro::Task<APIResult<SubscriptionPage>> poll(QString workspaceId, QString subscriber,
                                                          std::optional<QString> topic, int limit)
        = 0;
    virtual QCoro::Task<APIResult<void>> commit(QString workspaceId, QString subscriber,
                                                std::optional<QString> topic, qint64 cursor)
        = 0;

    virtual QCoro::Task<APIResult<QList<PresenceConflict>>>
    syncPresence(QString workspaceId, QStringList agentIds, QString hostSessionId,
                 QList<AgentUsageSnapshot> usage, QList<LaunchableAgentPayload> launchable)
        = 0;
    virtual QCoro::Task<APIResult<QList<HostRowDto>>> listHosts(QString workspaceId) = 0;
    virtual QCoro::Task<APIResult<QList<HostCommandDto>>> pendingHostCommands(QString workspaceId,
                                                                              QString hostId)
        = 0;
    // The command id comes from a HostCommandDto that pendingHostCommands returned; error is for a
    // status that needs an explanation and stays unset otherwise.
    virtual QCoro::Task<APIResult<void>>
    reportHostCommandStatus(QString workspaceId, QString hostId, QString commandId, QString status,
                            std::optional<QString> error)
        = 0;
    virtual QCoro::Task<APIResult<void>> sendHostCommand(QString workspaceId, QString hostId,
                                                         QString agentId, QString action)
        = 0;
    // Unlike sendHostCommand, this names no host, only the agent.
    virtual QCoro::Task<APIResult<void>> sendPresenceCommand(QString workspaceId, QString agentId,
                                                             QString action)
        = 0;

    virtual QCoro::Task<APIResult<void>> putFact(QString workspaceId, QString key, QString value)
        = 0;
    // Two layers of absence: a failed result means the read did not work, while a successful
    // result holding no value means there is no text for the key. Check the outer one first.
    virtual QCoro::Task<APIResult<std::optional<QString>>> readFact(QString workspaceId,
                                                                    QString key)
        = 0;
    // Check truncated before treating a missing key as absent, since a cut listing holds only the
    // first facts.
    virtual QCoro::Task<APIResult<FactListing>> listFacts(QString workspaceId, QString prefix) = 0;
    virtual QCoro::Task<APIResult<void>> setRoles(QString workspaceId, QString agentId,
                                                  QStringList roles)
        = 0;
    virtual QCoro::Task<APIResult<DiagnoseSummary>>
    diagnose(QString workspaceId, std::optional<QString> scope, std::optional<QString> agentId) = 0;

    // Success does not promise an id: the inner optional is empty when the reply carries none, so
    // do not dereference it on success alone.
    virtual QCoro::Task<APIResult<std::optional<QString>>>
    createTask(QString workspaceId, QString title, std::optional<QString> summary) = 0;
    virtual QCoro::Task<APIResult<void>>
    attachToWorkPackage(QString workspaceId, QString workPackageId, QString targetObjectId,
                        QString edgeType)
        = 0;
    // The short form: topic, type, text, a subject and free payload members.
    virtual QCoro::Task<APIResult<std::optional<QString>>>
    publishPayload(QString workspaceId, QString topic, QString type, QString text,
                   std::optional<QString> subjectObjectId, QJsonObject payloadFields)
        = 0;

    // The full form, posted on behalf of an agent from this host's session.
    struct EventPost
    {
        // The first five members are all strings, so positional initialisation can swap them
        // unnoticed; assigning by name is less fragile.
        QString senderAgentId;
        QString hostSessionId;
        QString topic;
        QString type;
        QString text;
        std::optional<QString> parentEventId;
        std::optional<QString> subjectObjectId;
        QStringList mentions;
        QList<ArtifactRef> attachments;
        // A list of pairs keeps the order given and can hold a key twice, unlike the QJsonObject
        // publishPayload takes; values here are text only.
        QList<std::pair<QString, QString>> payloadFields;
    };
    virtual QCoro::Task<APIResult<std::optional<QString>>> publishEvent(QString workspaceId,
                                                                        EventPost post)
        = 0;
    virtual QCoro::Task<APIResult<void>> decidePermission(QString workspaceId, QString requestId,
                                                          QString decision)
        = 0;
};
