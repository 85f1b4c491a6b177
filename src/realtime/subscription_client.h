#pragma once

#include "foundation/hook.h"
#include "subscription_servicing.h"

#include "api/api_client.h"
#include "api/list_pages.h"
#include "api/list_records.h"

#include <QJsonValue>

#include <functional>

// The one implementation of SubscriptionServicing: each operation is one typed request under
// "/api/workspaces/<id>". Holds only the API client; any task may call it at once.
class SubscriptionClient final : public SubscriptionServicing
{
public:
    // `hostName` gives this computer's name as the system reports it (empty when it has none).
    explicit SubscriptionClient(APIClient &api, std::function<QString()> hostName = {});
    static QString localHostName();

    QCoro::Task<APIResult<void>> registerSubscriber(QString workspaceId, QString subscriber,
                                                    std::optional<QString> topic) override;
    QCoro::Task<APIResult<SubscriptionPage>> poll(QString workspaceId, QString subscriber,
                                                  std::optional<QString> topic, int limit) override;
    QCoro::Task<APIResult<void>> commit(QString workspaceId, QString subscriber,
                                        std::optional<QString> topic, qint64 cursor) override;

    QCoro::Task<APIResult<QList<PresenceConflict>>>
    syncPresence(QString workspaceId, QStringList agentIds, QString hostSessionId,
                 QList<AgentUsageSnapshot> usage,
                 QList<LaunchableAgentPayload> launchable) override;
    QCoro::Task<APIResult<QList<HostRowDto>>> listHosts(QString workspaceId) override;
    QCoro::Task<APIResult<QList<HostCommandDto>>> pendingHostCommands(QString workspaceId,
                                                                      QString hostId) override;
    QCoro::Task<APIResult<void>> reportHostCommandStatus(QString workspaceId, QString hostId,
                                                         QString commandId, QString status,
                                                         std::optional<QString> error) override;
    QCoro::Task<APIResult<void>> sendHostCommand(QString workspaceId, QString hostId,
                                                 QString agentId, QString action) override;
    QCoro::Task<APIResult<void>> sendPresenceCommand(QString workspaceId, QString agentId,
                                                     QString action) override;

    QCoro::Task<APIResult<void>> putFact(QString workspaceId, QString key, QString value) override;
    QCoro::Task<APIResult<std::optional<QString>>> readFact(QString workspaceId,
                                                            QString key) override;
    QCoro::Task<APIResult<FactListing>> listFacts(QString workspaceId, QString prefix) override;
    QCoro::Task<APIResult<void>> setRoles(QString workspaceId, QString agentId,
                                          QStringList roles) override;
    QCoro::Task<APIResult<DiagnoseSummary>> diagnose(QString workspaceId,
                                                     std::optional<QString> scope,
                                                     std::optional<QString> agentId) override;

    QCoro::Task<APIResult<std::optional<QString>>>
    createTask(QString workspaceId, QString title, std::optional<QString> summary) override;
    QCoro::Task<APIResult<void>> attachToWorkPackage(QString workspaceId, QString workPackageId,
                                                     QString targetObjectId,
                                                     QString edgeType) override;
    QCoro::Task<APIResult<std::optional<QString>>>
    publishPayload(QString workspaceId, QString topic, QString type, QString text,
                   std::optional<QString> subjectObjectId, QJsonObject payloadFields) override;
    QCoro::Task<APIResult<std::optional<QString>>> publishEvent(QString workspaceId,
                                                                EventPost post) override;
    QCoro::Task<APIResult<void>> decidePermission(QString workspaceId, QString requestId,
                                                  QString decision) override;

    // The most pages one prefix listing reads.
    static constexpr int maxFactPages = 40;
    static constexpr int factPageSize = 250;
    // A fact row of a prefix listing: "key" required, "value" any JSON or none.
    struct FactRow
    {
        QString key;
        QJsonValue value;
        static std::optional<FactRow> fromJson(const QJsonValue &json);
    };
    // The facts under `prefix`, as `listFacts` reads them: in smaller pages while a page is
    // larger than the program reads, from the server's own next cursor.
    static CursorList factList(const QString &workspaceId, const QString &prefix);

    // The hosts a page asks for at most.
    static constexpr int hostsPage = 100;
    // The workspace's hosts as `listHosts` reads them: every one, in pages of `hostsPage`.
    static RecordsReading hostsReading(const QString &workspaceId);
    // The commands of host `hostId` still waiting for it, as `pendingHostCommands` reads them:
    // every one, in pages of `hostsPage`.
    static RecordsReading pendingCommandsReading(const QString &workspaceId, const QString &hostId);

    // The presence body's host name: the system's name trimmed, or "This computer".
    static QString hostDisplayName(const QString &systemName);
    // The platform word reported with presence.
    static inline const QString platformWord = QStringLiteral("linux");

private:
    APIClient &m_api;
    Hook<QString()> m_hostName {localHostName};
};
