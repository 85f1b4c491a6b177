#pragma once

#include "api/api_result.h"
#include "api/client_id.h"
#include "installers/client_installer.h"
#include "installers/install_plan.h"
#include "installers/sources/source_values.h"
#include "installers/sources/sources_service_rules.h"
#include "memory/workspace_source_activity.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

// The outcome of a sources operation: a value, or the failure it ended with.
template<typename T> class SourcesResult
{
public:
    SourcesResult(T value)
        : m_outcome(std::in_place_index<0>, std::move(value))
    { }
    SourcesResult(SourcesError error)
        : m_outcome(std::in_place_index<1>, std::move(error))
    { }

    bool ok() const { return m_outcome.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return std::get<0>(m_outcome); }
    T &&value() && { return std::get<0>(std::move(m_outcome)); }
    const SourcesError &error() const { return std::get<1>(m_outcome); }

private:
    std::variant<T, SourcesError> m_outcome;
};

// The one place through which the program looks at and changes the AI tools that reach the
// selected workspace through MCP: their configuration, their keyring credential, a live check of
// the whole path, the workspace's write activity and the deployed helper's version. Keeps no
// state: the selected workspace, the files, the keyring and the server are read on every call.
// Main thread; blocking work runs on worker threads.
class SourcesService
{
public:
    virtual ~SourcesService() = default;

    // The tool's configuration check; notInstalled without a selected workspace.
    virtual QCoro::Task<ClientInstallStatus> configurationStatus(ClientID client) = 0;
    // Where the tool is installed on this computer; none when it is not. Reads files.
    virtual std::optional<QString> detectedInstallPath(ClientID client) const = 0;
    // Whether the tool's credential for the selected workspace is stored, as last read (never
    // waits on the keyring).
    virtual bool hasCredential(ClientID client) const = 0;
    // The plan that connects or repairs the tool; fails with "client not detected" when the tool
    // is not on this computer.
    virtual QCoro::Task<SourcesResult<ConfigPlan>> repairPlan(ClientID client) = 0;
    // The plan that takes this program's entries out of the tool's files.
    virtual QCoro::Task<SourcesResult<ConfigPlan>> disconnectPlan(ClientID client) = 0;
    virtual QCoro::Task<std::optional<SourcesError>> applyPlan(ConfigPlan plan) = 0;
    // Deploys the helper and makes sure the tool's workspace key is stored.
    virtual QCoro::Task<std::optional<SourcesError>> provisionCredential(ClientID client) = 0;
    // Provisions and checks the tool's key live against the workspace; never fails (a failure
    // is a failed verification).
    virtual QCoro::Task<SourceVerification> verifyConnection(ClientID client) = 0;
    // Retires the tool's key at the server, then deletes its keyring item; a key the server
    // would not retire stays stored.
    virtual QCoro::Task<std::optional<SourcesError>> revokeCredential(QString workspaceId,
                                                                      ClientID client)
        = 0;
    virtual QCoro::Task<APIResult<QList<WorkspaceSourceActivityDTO>>>
    sourceActivity(QString workspaceId) = 0;
    // The deployed helper's version; none when unknown.
    virtual std::optional<QString> helperVersion() const = 0;
    virtual QCoro::Task<std::optional<SourcesError>> provisionAgentCredential(ClientID client,
                                                                              QString agentId)
        = 0;
    // Every configured tool gets its credential; the legacy workspace credential is retired.
    virtual QCoro::Task<std::optional<SourcesError>> ensureClientCredentials() = 0;
    virtual QString sourcesErrorMessage(const SourcesError &error) const
    {
        return ::sourcesErrorMessage(error);
    }
};
