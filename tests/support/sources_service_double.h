/*
 * Stands in for the sources service with answers a test puts in public maps, looked up by client
 * at each call. An answer is not used up: it repeats until the test changes it. The operations
 * returning a task write to `calls` first, so a refused operation is in the log too, while the
 * plain const reads leave no entry. Only provisioning and revoking change what a later read
 * answers, through `credentials`; applying a plan records it but leaves `statuses` as the test set
 * them.
 */
#pragma once

#include "installers/sources/sources_service.h"
#include "signal_gate.h"

#include <qcorosignal.h>

#include <QDateTime>
#include <QMap>
#include <QStringList>

#include <functional>
#include <map>

// A sources service in memory: each answer is set per tool beforehand, and every call is
// logged as "<operation> <tool>" (tool by raw id) in `calls`. Answers resolve at once, but for
// the next read of `holdStatusOf`'s files, which answers what they held when it began once
// `statusGate` opens.
class SourcesServiceDouble final : public SourcesService
{
public:
    QMap<ClientID, ClientInstallStatus> statuses; // missing: notInstalled
    QMap<ClientID, QString> installPaths; // missing: not installed
    QMap<ClientID, bool> credentials; // missing: false
    // When set, what `hasCredential` answers instead: the program's answer is its last keyring
    // read, which lands when it lands.
    std::function<bool(ClientID)> credentialsAsRead;
    // A SourcesResult holds a plan or an error, so a refusal to plan is set here as well.
    std::map<ClientID, SourcesResult<ConfigPlan>> repairPlans; // missing: an empty plan
    std::map<ClientID, SourcesResult<ConfigPlan>> disconnectPlans; // missing: an empty plan
    // Looked up by the client named in the plan, whether the plan repairs or disconnects.
    std::map<ClientID, SourcesError> applyFailures; // by the plan's client
    // Shared by provisionCredential and provisionAgentCredential: one entry fails both for that
    // client.
    std::map<ClientID, SourcesError> provisionFailures;
    std::map<ClientID, SourcesError> revokeFailures;
    std::map<ClientID, SourceVerification> verifications; // missing: verified now
    // A success with no activity until a test sets rows or an error.
    APIResult<QList<WorkspaceSourceActivityDTO>> activity = QList<WorkspaceSourceActivityDTO>();
    std::optional<QString> version = QStringLiteral("1.0.0");
    std::optional<SourcesError> ensureFailure;
    // Holds only the plans that went through; a plan met by an entry in `applyFailures` shows in
    // `calls` alone.
    QList<ConfigPlan> appliedPlans;
    QStringList calls;
    // Good for one read: the read that matches clears it, and a test sets it again to hold
    // another.
    std::optional<ClientID> holdStatusOf;
    // A signal is not remembered, so open the gate after the held read has begun; opened earlier,
    // it wakes nobody and the read goes on waiting.
    SignalGate statusGate;

    QCoro::Task<ClientInstallStatus> configurationStatus(ClientID client) override
    {
        log(u"configurationStatus", client);
        // Taken before the wait, so a test can change `statuses` while the read is held and still
        // get the old answer from it, as from a slow read of a file.
        const ClientInstallStatus status
            = statuses.value(client, ClientInstallStatus::notInstalled());
        if (holdStatusOf == client) {
            // Cleared before the wait, not after: a second read of the same client, made while the
            // first is held, then answers at once with the current status.
            holdStatusOf.reset();
            co_await qCoro(&statusGate, &SignalGate::opened);
        }
        co_return status;
    }
    std::optional<QString> detectedInstallPath(ClientID client) const override
    {
        return installPaths.contains(client) ? std::optional(installPaths.value(client))
                                             : std::nullopt;
    }
    bool hasCredential(ClientID client) const override
    {
        // While `credentialsAsRead` is set, provisioning and revoking still change `credentials`,
        // but this answer does not follow them.
        return credentialsAsRead ? credentialsAsRead(client) : credentials.value(client);
    }
    QCoro::Task<SourcesResult<ConfigPlan>> repairPlan(ClientID client) override
    {
        log(u"repairPlan", client);
        // The empty plan still names its client, so applying it is logged and can fail under that
        // client.
        co_return find(repairPlans, client).value_or(ConfigPlan {client, {}});
    }
    QCoro::Task<SourcesResult<ConfigPlan>> disconnectPlan(ClientID client) override
    {
        log(u"disconnectPlan", client);
        co_return find(disconnectPlans, client).value_or(ConfigPlan {client, {}});
    }
    QCoro::Task<std::optional<SourcesError>> applyPlan(ConfigPlan plan) override
    {
        log(u"applyPlan", plan.client);
        // Checked before the plan is recorded, which keeps refused plans out of `appliedPlans`.
        if (auto failure = find(applyFailures, plan.client))
            co_return failure;
        appliedPlans.append(plan);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<SourcesError>> provisionCredential(ClientID client) override
    {
        log(u"provisionCredential", client);
        if (auto failure = find(provisionFailures, client))
            co_return failure;
        // Reached only on success; a failed provisioning leaves the earlier value, so a key that
        // was there stays.
        credentials[client] = true;
        co_return std::nullopt;
    }
    QCoro::Task<SourceVerification> verifyConnection(ClientID client) override
    {
        log(u"verifyConnection", client);
        // The default time is the system clock's at the call, not a test clock's; a test that
        // compares times sets its own entry.
        co_return find(verifications, client)
            .value_or(SourceVerification::verified(QDateTime::currentDateTimeUtc()));
    }
    // The first argument is neither logged nor used, so a test cannot tell from `calls` what was
    // passed.
    QCoro::Task<std::optional<SourcesError>> revokeCredential(QString, ClientID client) override
    {
        log(u"revokeCredential", client);
        if (auto failure = find(revokeFailures, client))
            co_return failure;
        credentials[client] = false;
        co_return std::nullopt;
    }
    QCoro::Task<APIResult<QList<WorkspaceSourceActivityDTO>>>
    sourceActivity(QString workspaceId) override
    {
        // Logged with the workspace's id, as this call has no client.
        calls.append(QStringLiteral("sourceActivity ") + workspaceId);
        co_return activity;
    }
    std::optional<QString> helperVersion() const override { return version; }
    QCoro::Task<std::optional<SourcesError>> provisionAgentCredential(ClientID client,
                                                                      QString agentId) override
    {
        // Three parts, the agent's id last. Unlike provisionCredential, it leaves `credentials`
        // untouched, so hasCredential does not change.
        calls.append(QStringLiteral("provisionAgentCredential ") + clientIDText(client)
                     + QLatin1Char(' ') + agentId);
        co_return find(provisionFailures, client);
    }
    QCoro::Task<std::optional<SourcesError>> ensureClientCredentials() override
    {
        calls.append(QStringLiteral("ensureClientCredentials"));
        co_return ensureFailure;
    }

private:
    template<typename T>
    static std::optional<T> find(const std::map<ClientID, T> &answers, ClientID client)
    {
        const auto found = answers.find(client);
        // Hands out a copy and keeps the entry; none means that the caller falls back to its
        // default or goes on to succeed.
        return found == answers.end() ? std::nullopt : std::optional<T>(found->second);
    }
    void log(QStringView operation, ClientID client)
    {
        calls.append(operation.toString() + QLatin1Char(' ') + clientIDText(client));
    }
};
